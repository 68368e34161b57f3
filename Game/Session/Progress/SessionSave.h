// The game task's save: a copy of the save data is given the running
// session's state (scores, misses, the game-over words, the camera's shake,
// the waves and the objects on the playfield) and written as the save
// document. Main thread only.
#pragma once

#include <cstdint>

class SaveData;

// Gives copy the session's state. With withState 0 (and outside a game)
// the copy carries no game snapshot.
void FillSaveCopy(SaveData& copy, int32_t withState);
// The playfield's objects as the snapshot's entities: each fruit still
// whole, each bomb and each blast.
void CollectSavedEntities(SaveData& copy);
// Copies game_work.saveData, fills the copy and writes it; the result of
// WriteSaveFile (negative when nothing was saved).
int32_t SaveSession(int32_t withState);

// Makes the game task's saveGame entry write the save document.
void InstallSessionSave();
