// The achievements: definitions read from "Config/achievementList.xml",
// sorted into one map per type, and checked whenever the game reports the
// value a type depends on. One whose condition holds is queued in the save
// data, which announces it, reports it and keeps it as unlocked; one already
// unlocked when the list is read is not loaded at all, so each is earned
// once. The manager is the save data's achievement service once loaded.
//
// Sections: the definition types; the manager (loading, the checks, the
// banner and the report). Main thread only.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"
#include "Game/Session/Progress/AchievementService.h"
#include "Render/Device/Texture.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// The achievement types, by the index the type maps use; the names are the
// values of the "type" attribute.
enum AchievementType : int32_t
{
    kAchievementTotal = 0,          // "TOTAL"
    kAchievementScore = 1,          // "SCORE"
    kAchievementScoreUnsullied = 2, // "SCORE_UNSULLIED"
    kAchievementEndScore = 3,       // "END_SCORE"
    kAchievementSpecific = 4,       // "SPECIFIC"
    kAchievementConsecutive = 5,    // "CONSECUTIVE"
    kAchievementConsecutiveAny = 6, // "CONSECUTIVE_ANY"
    kAchievementCombo = 7,          // "COMBO"
    kAchievementComboStar = 8,      // "COMBO_STAR"
    kAchievementSpecificOrder = 9,  // "SPECIFIC_ORDER"
    kAchievementBonusAchieved = 10, // "BONUS_ACHIEVED"
};
constexpr int32_t kAchievementTypeCount = 11;

// Steps of names from a "specific_type" text such as
// "banana, (apple, pear), banana": each step one name or a parenthesised
// group of alternatives, matched by HashString (case-insensitive). The
// in-order achievements walk the steps as fruit are cut; the others only
// use the first name.
struct AchievementCondition
{
    static constexpr int32_t kMaxSteps = 10;
    static constexpr int32_t kMaxNames = 10;

    struct Step
    {
        int32_t count = 0;
        uint32_t names[kMaxNames] = {};
    };

    // The step the next cut must match.
    int32_t progress = 0;
    Step steps[kMaxSteps];
    int32_t stepCount = 0;

    // Reads the comma-separated steps of text (blanks after a comma are
    // skipped, empty items dropped); steps past the tenth and names past the
    // tenth of a group are dropped with a warning. Null reads as empty.
    void Parse(const char* text);
    // Whether the step holds the name hash; false for a step not there.
    bool StepHolds(int32_t step, uint32_t nameHash) const;
};

// One achievement of the list; owned by the manager.
struct AchievementDef
{
    // Names and ids are kept in kTextSize bytes with their NUL; longer ones
    // are cut when the list is read.
    static constexpr size_t kTextSize = 64;

    // The banner text (also the source of the description key).
    char name[kTextSize] = {};
    // "idhd" when present, else "id"; a leading digit marks an achievement
    // of the achievement provider, any other id is an item code.
    char id[kTextSize] = {};
    uint32_t idHash = 0;
    // "texture" with ".tex" appended (empty without one) and the texture.
    Pelvane::AsciiString textureName;
    Pelvane::SmartPtr<Pelvane::Texture> texture;
    // The text of the description key the name gives, if it gives one.
    Pelvane::AsciiString description;
    bool hasDescription = false;
    int32_t total = 0;
    // The number the banner shows.
    int32_t score = 0;
    // An AchievementType, or -1 for a type the list names but nobody checks.
    int32_t type = -1;
    uint32_t modeMask = 0xFFFFFFFFu;
    uint8_t isGameOver = 0;
    // Always for the in-order type; for TOTAL, END_SCORE, CONSECUTIVE_ANY
    // and COMBO when "specific_type" is not empty; else null.
    std::unique_ptr<AchievementCondition> condition;

    // The description text, or null when the name gives no key.
    const char* GetDescription() const { return hasDescription ? description.CStr() : nullptr; }
};

class AchievementManager : public AchievementService
{
public:
    static constexpr const char* kListPath = "Config/achievementList.xml";

    static AchievementManager& GetInstance();
    ~AchievementManager() override;

    // Reads the list (after the save document: unlocked achievements are
    // skipped) and installs the manager as the achievement service. A list
    // read before is dropped first; a missing or unreadable list leaves the
    // manager empty.
    void Load();
    // Frees every definition and empties every map (game shutdown); puts
    // the default achievement service back if the manager was installed.
    void Clear();

    // TOTAL: every one whose total is at most the value (games played).
    void CheckTotal(int32_t total);
    // SCORE: every one whose total is at most the score, in this mode.
    void CheckScore(int32_t score);
    // SCORE_UNSULLIED: the same, while no fruit was missed.
    void CheckScoreUnsullied(int32_t score) override;
    // END_SCORE: every one of this mode whose total equals the score, or
    // whose total is negative while the score (1 or more) equals the mode's
    // high score.
    void CheckEndScore(int32_t score, int32_t modeHighScore);
    // SPECIFIC: the one of the counter, when its total is at most value.
    void CheckSpecific(int32_t value, uint32_t counterHash) override;
    // CONSECUTIVE of the fruit type (total at most count), then the
    // CONSECUTIVE_ANY whose total is exactly count.
    void CheckConsecutive(int32_t count, uint32_t fruitHash) override;
    // COMBO: every one whose total is at most count, limited by its
    // condition (that many fruit of its type among the first count types)
    // and its game-over flag (the timer ran out). types holds the fruit
    // type indices of the combo; at most 11 of them are read.
    void CheckCombo(int32_t count, const int32_t* types);
    // COMBO_STAR: the one of the fruit combination, total at most value.
    void CheckComboStar(int32_t value, uint32_t combinationHash);
    // SPECIFIC_ORDER: every condition steps on (or restarts) with the fruit
    // type cut; progress lasts until the program ends.
    void CheckSpecificOrder(uint32_t fruitHash) override;
    // BONUS_ACHIEVED: the one of the bonus hash, in this mode.
    void CheckBonusAchieved(uint32_t hash);
    // The end of a game: CheckScore with the first player's score,
    // CheckTotal with the games played, CheckEndScore against the mode's
    // high score as the save data holds it before this game counts.
    void CheckGameEnd(int32_t score);

    bool HasAchievement(uint32_t idHash) const;
    // Records a loaded achievement as unlocked without a banner (an item
    // bought in the store); it is never earned afterwards.
    void MarkUnlocked(uint32_t idHash);
    // Reports the achievement of the id to the social layer under the
    // social id the list gave it (the empty name when none).
    void ReportAchievement(const char* id) override;
    // Shows the unlock banner of a loaded achievement; false when unknown.
    bool ShowUnlockPopup(uint32_t idHash) override;

    // --- What the list gave (the item list, tests)

    const AchievementDef* FindAchievement(uint32_t idHash) const;
    // How many definitions wait in the type's map (0 for another index).
    size_t CountWaiting(int32_t type) const;
    // The id hashes in the order of the list.
    const std::vector<uint32_t>& GetIdsInOrder() const { return m_idsInOrder; }
    // The social id recorded for an id hash; null when none was.
    const char* FindSocialId(uint32_t idHash) const;

private:
    using TypeMap = std::map<uint32_t, AchievementDef*>;

    AchievementManager() = default;

    // Queues the achievement in the save data; true when it was earned now
    // (the caller then takes it out of its type map).
    bool Earn(const AchievementDef& def);
    // Earns the entry under key of a type map when pass says so.
    template <typename Pass>
    void EarnKey(int32_t type, uint32_t key, Pass pass);
    // Earns every entry of a type map that pass lets through.
    template <typename Pass>
    void EarnEach(int32_t type, Pass pass);
    // Puts a definition into the maps, replacing one of the same id.
    void Insert(std::unique_ptr<AchievementDef> def);
    void RemoveFromTypeMaps(const AchievementDef* def);

    std::map<uint32_t, std::unique_ptr<AchievementDef>> m_all;
    TypeMap m_typeMaps[kAchievementTypeCount];
    std::vector<uint32_t> m_idsInOrder;
    std::map<uint32_t, Pelvane::AsciiString> m_socialIds;
    // The keys of SCORE and SCORE_UNSULLIED: one count for both, from the
    // program's start, never reset.
    uint32_t m_scoreSequence = 0;
};
