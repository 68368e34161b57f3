// A thrown fruit (object type 0) and the fruit types it is made from.
//
// The type functions (static, FruitTypes.cpp) own the process-wide table of
// FruitInfo records read from "Config/fruitlist.xml", the models of every
// type and the textures all fruit share. LoadInfo runs once in the start-up
// sequence, UnloadInfo at shutdown; in between the table does not change,
// so the pointers handed out stay valid. Main thread only.
#pragma once

#include "Core/Colour.h"
#include "Game/Session/FruitInfo.h"
#include "Game/Session/GameObject.h"

#include <cstdint>

class Fruit : public GameObject
{
public:
    // --- Fruit types (FruitTypes.cpp)

    // The file the types come from.
    static constexpr const char* kListPath = "Config/fruitlist.xml";

    // Loads the shared textures, reads the list and loads the models.
    // False (and nothing done) when the table is loaded already; false with
    // a logged error naming the file and line when the list is missing or
    // malformed: the table then stays empty and a later call tries again.
    static bool LoadInfo();
    // The models of every type, the fruit atlases and the slice-flash
    // models; once until UnloadInfo.
    static void LoadModels();
    // Releases everything LoadInfo and LoadModels loaded.
    static void UnloadInfo();

    // The index of the type named name (case-insensitive). A missing name
    // gives -1, or with randomIfMissing a random index below count - 1
    // drawn from the wave generator (0 with one type, -1 with none).
    static int32_t FindInfoIndex(const char* name, int32_t randomIfMissing);
    // Null when i is out of range.
    static FruitInfo* GetInfoByIndex(int32_t i);
    static int32_t GetInfoCount();
    // 0, "" and black when i is out of range.
    static uint32_t GetNameHash(int32_t i);
    static const char* GetFactTexture(int32_t i);
    // i equal to the type count gives the critical colour.
    static Pelvane::Colour GetColour(int32_t i);
    static Pelvane::Colour GetFactColour(int32_t i);

    // The wave spawner's weighted choice of a type (mode 0 or 1 pick the
    // same; 1 uses the stored running sums). While the wave manager's
    // critical chance exceeds one half only may-crit types are chosen.
    static int32_t PickRandomType(int32_t mode);

    // A fruit fact for the results screen. type < 0 picks a random type
    // (never the table's last); factIndex < 0 shows the type's facts in
    // rotation through the "facts" and "<name>_facts" counters. Writes the
    // type and fact chosen (-1 for both when no type with facts can be
    // shown). Answers "" when there is no fact, or only "Invalid string"
    // ones.
    static const char* GetFact(int32_t& outType, int32_t& outFactIndex, int32_t type, int32_t factIndex);

    // Whether the "content" or "retina" file system holds path.
    static bool ModelFileExists(const char* path);

    static const CriticalSettings& GetCriticalSettings();
    // Null when i is out of range.
    static const FruitModelSet* GetModelSet(int32_t i);
    static const FruitSharedResources& GetSharedResources();
};
