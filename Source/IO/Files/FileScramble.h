// The optional byte scramble of ".xml" files.
//
// Off at start; nothing in the engine turns it on. When an embedding
// application switches it on, File::Load unscrambles and File::Write scrambles
// every file whose path contains ".xml": byte p of the file is XORed with
// entry p mod FileScrambleTableSize of the reading or writing table.
#pragma once

#include <cstdint>

namespace Pelvane
{

constexpr uint32_t FileScrambleTableSize = 255;

void SetFileScrambleEnabled(bool enabled);
bool IsFileScrambleEnabled();

// True when the scramble applies to this path (a plain substring test).
bool IsScrambledPath(const char* path);

const uint8_t* GetFileReadScrambleTable();
const uint8_t* GetFileWriteScrambleTable();

} // namespace Pelvane
