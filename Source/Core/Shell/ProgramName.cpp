/*
 * Keeps the program's name in three ready-made spellings, which SetProgramName replaces together
 * and the getters return as pointers into static storage. "My-Game" gives the title "My-Game", the
 * id "my-game" and the prefix "MY_GAME_".
 */
#include "Core/Shell/ProgramName.h"

#include <cstddef>

namespace Pelvane
{

namespace
{

constexpr std::size_t kLongest = 63;

struct ProgramNames
{
    char title[kLongest + 1] = "Pelvane";
    char id[kLongest + 1] = "pelvane";
    // One byte more than the others, for the added underscore.
    char prefix[kLongest + 2] = "PELVANE_";
};

ProgramNames names;

bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c == '-' ? '_' : c;
}

} // namespace

bool SetProgramName(const char* title)
{
    std::size_t length = 0;
    for (; title != nullptr && title[length] != '\0'; ++length)
    {
        // The whole title is checked before anything is written, so a refused name changes
        // nothing.
        if (length == kLongest || !IsNameCharacter(title[length]))
            return false;
    }
    if (length == 0)
        return false;
    for (std::size_t i = 0; i <= length; ++i)
    {
        names.title[i] = title[i];
        names.id[i] = Lower(title[i]);
        names.prefix[i] = Upper(title[i]);
    }
    // Overwrites the terminator that the loop copied.
    names.prefix[length] = '_';
    names.prefix[length + 1] = '\0';
    return true;
}

const char* ProgramTitle()
{
    return names.title;
}

const char* ProgramId()
{
    return names.id;
}

const char* ProgramEnvironmentPrefix()
{
    return names.prefix;
}

} // namespace Pelvane
