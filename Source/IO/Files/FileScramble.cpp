#include "IO/Files/FileScramble.h"

#include <array>
#include <cstring>

namespace Pelvane
{

namespace
{

bool scrambleEnabled = false;

// Reading undoes writing, so both directions share one table. Its bytes are a
// fixed pseudo-random sequence: it hides text from a casual look, no more.
std::array<uint8_t, FileScrambleTableSize> BuildTable()
{
    std::array<uint8_t, FileScrambleTableSize> table{};
    uint32_t state = 0x2F6B1C5Du;
    for (uint8_t& entry : table)
    {
        state = state * 1103515245u + 12345u;
        entry = uint8_t(state >> 16);
    }
    return table;
}

const std::array<uint8_t, FileScrambleTableSize> scrambleTable = BuildTable();

} // namespace

void SetFileScrambleEnabled(bool enabled)
{
    scrambleEnabled = enabled;
}

bool IsFileScrambleEnabled()
{
    return scrambleEnabled;
}

bool IsScrambledPath(const char* path)
{
    return path != nullptr && std::strstr(path, ".xml") != nullptr;
}

const uint8_t* GetFileReadScrambleTable()
{
    return scrambleTable.data();
}

const uint8_t* GetFileWriteScrambleTable()
{
    return scrambleTable.data();
}

} // namespace Pelvane
