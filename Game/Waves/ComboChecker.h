// The combo checker: reads a hand of sliced fruit (the fruit types of one
// blade's combo, in slicing order) the way a hand of cards is read, and
// gives it one of 26 combination codes: all of one kind, pairs, a full
// house, an alternating pattern, all different, or simply a number of fruit.
// Each code has an entry of "Config\comboChecker.xml" (the path is written
// with a backslash; the file layer reads it as '/'): its name, its reward,
// texture files and the text keys of the lines the results may show.
//
// The blades keep a game's best combo by its code; the zen results show a
// random text of the best code and report its name to the achievements.
//
// Evaluate keeps its working state on its own stack: calls may nest or
// interleave, and two checkers never share anything. The one-kind table
// (fruit names to fruit type indices) is looked up in the fruit list on the
// first one-kind hand and kept. Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <array>
#include <cstdint>
#include <vector>

// One combination code's entry of the file. An entry the file does not fill
// has an empty name, reward 0 and empty lists.
struct ComboInfo
{
    int32_t code = -1;
    Pelvane::AsciiString name;
    int32_t reward = 0;
    std::vector<Pelvane::AsciiString> textureFiles;
    std::vector<Pelvane::AsciiString> textKeys;
};

class ComboChecker
{
public:
    static constexpr const char* kFilePath = "Config\\comboChecker.xml";
    static constexpr int32_t kCodeCount = 26;
    // The blades hold at most ten fruit of a combo; the tally tracks at most
    // ten kinds (further new kinds are counted in n but not tracked).
    static constexpr int32_t kMaxKinds = 10;

    // The codes, in the file's order. kAlphabetical has an entry but no hand
    // is ever read as it.
    enum Code : int32_t
    {
        kNoCombo = -1,
        k3Fruit = 0,
        k4Fruit = 1,
        k5Fruit = 2,
        k6Fruit = 3,
        kAllDifferent = 4,
        k7FruitPlus = 5,
        kAllApples = 6,
        kAllOranges = 7,
        kAllPineapples = 8,
        kAllWatermelons = 9,
        kAllKiwis = 10,
        kAllMangoes = 11,
        kAllStrawberries = 12,
        kAllPears = 13,
        kAllBananas = 14,
        kAllLimes = 15,
        kAllLemons = 16,
        kAllCoconuts = 17,
        kAllPeaches = 18,
        kAllPassionfruits = 19,
        kAlphabetical = 20,
        kFullHouse = 21,
        kTwoPair = 22,
        kThreeOfAKind = 23,
        kFourOfAKind = 24,
        kPattern = 25,
    };

    ComboChecker();
    virtual ~ComboChecker() = default;

    // Empties every entry, then reads the file through the mounted file
    // systems. A "combo" whose "name" is no code name is skipped; a second
    // "combo" of a name writes its entry again and appends to its lists.
    // False, logged, when the file is missing, malformed or has another root:
    // the entries then stay empty.
    bool Load(const char* path = kFilePath);

    // The code of a name by exact, case-sensitive comparison; -1 for any
    // other word (and for null).
    static int32_t ParseComboName(const char* name);

    // The code of a hand of n fruit type indices; mostFrequent, when given,
    // receives the hand's most frequent type (ties to the type that reached
    // the count first, 0 for an empty hand). A null hand counts as empty.
    int32_t Evaluate(const int32_t* types, int32_t n, int32_t* mostFrequent) const;

    // The localised text of one of the code's text keys, chosen with one
    // draw of the game's generator (index = high 32 bits x key count >> 32);
    // null, drawing nothing, for a code outside 0..25 or one without keys.
    const char* GetRandomText(int32_t code) const;

    // The hash of the code's name; 0 for a code outside 0..25 (and for an
    // entry the file left empty).
    uint32_t GetNameHash(int32_t code) const;

    // The code's entry; null outside 0..25.
    const ComboInfo* GetInfo(int32_t code) const;

private:
    // The one-kind table's fruit type indices, in its order; -1 for a name
    // the fruit list does not have.
    static constexpr int32_t kOneKindCount = 15;
    int32_t OneKindCode(int32_t type) const;

    std::array<ComboInfo, kCodeCount> table;
    mutable std::array<int32_t, kOneKindCount> oneKindTypes{};
    mutable bool oneKindResolved = false;
};

// The blades' combo code through game_work's checker: its Evaluate, or 0
// while no checker is installed. The start-up installs it as the blades'
// hook when it makes the checker.
int32_t EvaluateGameCombo(const int32_t* types, int32_t count);
