// The bonus awards read from "Config/bonusAwards.xml": the end-of-game
// bonuses of arcade mode (up to three lines with points for the results
// screen), the points of a closed combo, and the bonus achievements.
//
// A bonus type adds up one or more statistics; each of its bonuses is a set
// of conditions on that total and on the single statistics, with the points
// it pays. Which bonuses of a type were ever awarded is kept as one bit per
// bonus in a lifetime statistic named after the type. Main thread only.
#pragma once

#include "Core/Math/Colour.h"
#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"
#include "Render/Device/Texture.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The statistics of a type: name hash -> current value.
using BonusStatistics = std::map<uint32_t, int32_t>;

// One "bonus" of a type.
struct BonusAward
{
    static constexpr int32_t kDefaultMax = 10000000;
    static constexpr int32_t kDefaultPerMax = 1000000;
    static constexpr int32_t kDefaultPoints = 5;

    // A statistic whose value replaces "{0}" in the shown text.
    Pelvane::AsciiString value;
    int32_t min = 0;
    int32_t max = kDefaultMax;
    // Bounds on single statistics of the type ("min-NAME", "max-NAME").
    std::map<uint32_t, int32_t> minPer;
    std::map<uint32_t, int32_t> maxPer;
    // The total must be a multiple of this when it is 1 or more.
    int32_t multiple = 0;
    // -1 for an achievement bonus that pays nothing.
    int32_t points = kDefaultPoints;
    // The translated text, whole however long; "%d" in it stands for the
    // total.
    std::string text;
    std::string shownText;
    // Statistics of the type that must all hold the same value, 1 or more.
    std::vector<uint32_t> valuesEqual;
    uint32_t achievementHash = 0;
    Pelvane::SmartPtr<Pelvane::Texture> texture;
    int32_t typeIndex = 0;
    int32_t bonusIndex = 0;

    // Whether the total and the type's statistics meet every condition.
    bool Passes(int32_t total, const BonusStatistics& statistics) const;
    // The points when the bonus passes (its achievement checked and its
    // shown text made from the total), else 0.
    int32_t Check(int32_t total, const BonusStatistics& statistics);
    // The shown text with each "{0}" replaced by the value statistic.
    const char* GetShownText();
};

// One "bonusType".
class BonusType
{
public:
    // Bonuses past this index have no awarded bit.
    static constexpr int32_t kAwardBits = 32;

    // "bonusType" followed by the "total" text: the lifetime statistic of
    // the awarded bits.
    Pelvane::AsciiString name;
    BonusStatistics statistics;
    std::vector<BonusAward> bonuses;
    uint8_t hasAchievementBonus = 0;
    int32_t index = 0;

    // Reads the statistics afresh and returns their sum.
    int32_t RefreshStatistics();
    // Every achievement bonus that passes earns its achievement; whether any
    // did.
    bool CheckAchievementBonuses();
    // The passing bonus with the most points above 0, or null.
    BonusAward* FindBestBonus();
    void MarkAwarded(int32_t bonusIndex);
    int32_t CountAwarded() const;
};

// Receives the bonus lines of an arcade end, lowest points first.
class BonusAwardListener
{
public:
    virtual ~BonusAwardListener() = default;
    virtual void OnBonusAwarded(const Pelvane::Colour& colour, const Pelvane::SmartPtr<Pelvane::Texture>& texture,
                                const char* text, int32_t points) = 0;
};

class BonusAwards
{
public:
    static constexpr uint32_t kMaxLines = 3;
    static const Pelvane::Colour kLineColours[kMaxLines];

    static BonusAwards& GetInstance();

    // Reads the file (start-up, after the achievements); a file that cannot
    // be read leaves no types and no combo bonuses. False then.
    bool Load(const char* path = "Config/bonusAwards.xml");
    void Clear();

    // The end of an arcade game: the best bonus of each type, the three with
    // the most points reported to the listener, "last_arcade_bonus" set.
    void AwardArcadeBonuses(BonusAwardListener* listener);
    // A combo of count fruit closed.
    void AwardComboBonus(int32_t count);
    // The end of every game: achievement bonuses and "arcade_bonus".
    void UpdateArcadeBonusProgress();

    std::vector<BonusType> types;
    // The bonuses chosen at the last arcade end.
    std::vector<BonusAward> awarded;
    std::vector<int32_t> comboBonuses;
};

// The value of a statistic by name hash: "score" is the first player's
// current score, any other name the save data's counter (0 without one).
int32_t ReadBonusStatistic(uint32_t nameHash);
