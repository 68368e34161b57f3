// The save document: the player's record (statistics, high scores,
// achievements, wave counts and the snapshot of an interrupted game) kept
// as "DuvozeSaveHD.xml" in the save container mounted as "saveBin".
//
// The document is XML with the root "save_file", printed by TinyXML with
// four spaces a level and read back as text or as binary XML. Numbers are
// written and read without the locale: integers as decimal digits, floats
// with six decimals, vectors as three floats joined by ",", lists as
// integers joined by ",". A document that cannot be read is kept beside it
// in the container ("DuvozeSaveHD.xml.bad", then ".bad.1"...) and is never
// replaced by a later save. A document written by another version keeps its
// statistics, scores and achievements but loses its game snapshot, wave
// counts, "rated" and "unrated_games".
//
// Sections: the file, reading, writing, the neighbours' seams.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class SaveData;
class SavedSuperFruitState;
class TiXmlElement;
class TiXmlNode;

// --- The file

constexpr const char* kSaveFileName = "DuvozeSaveHD.xml";
// The older name, read when the document is missing.
constexpr const char* kOldSaveFileName = "DuvozeSave.gfz";
// The file system the document lives in (and the only one asked).
constexpr const char* kSaveFileSystemName = "saveBin";
// The size of the buffer a path is formed in.
constexpr uint32_t kSaveFilePathSize = 512;

// Forms the document's path for name into out (size bytes with its NUL):
// the plain name, since the save container is the player's own folder.
// Returns out; an empty text (logged) when the name does not fit.
char* GetSaveFilePath(char* out, const char* name, uint32_t size);

// The running program's version text (the application's; empty without
// one) and its number by ParseVersionNumber, the form documents carry.
const char* GetRunningVersionText();
int32_t GetRunningVersionNumber();

// "1.5" -> 15000, "1.5.2" -> 15020, "1.10.12" -> 11012; null -> 10000. A
// minor or patch number of one digit counts in tens.
int32_t ParseVersionNumber(const char* text);

// --- Reading

// Reads the document into data (once at start-up, before the achievement
// list loads). 0 when a document was read; otherwise a negative value, with
// one log line saying why, and data keeps its start values (apart from the
// version reset: no snapshot, wave counts, "rated" or "unrated_games").
int32_t LoadSaveFile(SaveData& data);
// Reads a document from its bytes (text or binary XML) as LoadSaveFile does
// once it has the file, the version reset included. 0 when it was read; -1
// (one log line naming source) when it cannot be parsed, and data is then
// only given the version reset.
int32_t ReadSaveDocument(const uint8_t* bytes, uint32_t size, SaveData& data, const char* source = kSaveFileName);

// The recursive reader: a document passes its children on, an element is
// read by its name, unknown elements pass their children on.
void ReadSaveElement(const TiXmlNode* node, SaveData& data);
// The "ach" children of element into the queue (true) or the unlocked map.
void ReadAchievementList(const TiXmlElement* element, SaveData& data, bool queue);
void ReadWaveInfo(const TiXmlElement* element, SaveData& data);

// --- Writing

// Writes data as the document: printed into memory, written in one go and
// committed by the save container, which replaces its file only once the
// new one is wholly on disk. 0 on success; otherwise a negative value, a
// log line, and the previous document stays.
int32_t WriteSaveFile(SaveData& data);
// The document's text as WriteSaveFile stores it (after the day-streak
// reset it makes first).
std::string PrintSaveDocument(SaveData& data);

// --- The neighbours' seams

// What other parts write into and read from the document. Every entry
// starts as a function that writes or reads nothing; the part that owns an
// element installs its own (null entries are never left in place).
struct SaveDocumentSeams
{
    // The consumables' "consumables" element, appended to "state".
    void (*writeConsumables)(TiXmlElement& state);
    // A "consumables" element read from the document.
    void (*readConsumables)(const TiXmlElement& element);
    // The running power-ups' "powers" element, appended to the root.
    void (*writePowers)(TiXmlElement& root);
    // A "powers" element read for the saved game mode.
    void (*readPowers)(const TiXmlElement& element, int32_t savedMode);
    // A super fruit's "superFruitState" child of its "ent", and back.
    void (*writeSuperFruitState)(const SavedSuperFruitState& state, TiXmlElement& entity);
    std::unique_ptr<SavedSuperFruitState> (*readSuperFruitState)(const TiXmlElement& element);
};

SaveDocumentSeams& GetSaveDocumentSeams();
void ResetSaveDocumentSeams();
