// The save document: the player's record (statistics, high scores,
// achievements, wave counts and the snapshot of an interrupted game) kept
// as "DuvozeSaveHD.xml" in the save container mounted as "saveBin".
// Main thread only.
#pragma once

#include <cstdint>

class SaveData;

// Reads the document into data (once at start-up). 0 when a document was
// read; otherwise a negative value, with one log line saying why, and data
// keeps its start values.
int32_t LoadSaveFile(SaveData& data);
// Writes data as the document, replacing the previous one only once the
// new one is wholly stored. 0 on success; otherwise a negative value, a log
// line, and the previous document stays.
int32_t WriteSaveFile(SaveData& data);
// "1.5.2" -> 15020, "1.10.12" -> 11012; null -> 10000.
int32_t ParseVersionNumber(const char* text);
