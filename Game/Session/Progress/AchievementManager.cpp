// The achievements: reading the list, the checks of each type, the banner
// and the report.
//
// Sections, in order:
//   1. Conditions (steps of names)
//   2. Reading the list (Load, Clear)
//   3. Earning and the checks
//   4. Lookups, the banner and the report
#include "Game/Session/Progress/AchievementManager.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameModes.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameTexture.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Core/TextHelpers.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Progress/MatchmakingManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "IO/Documents/XmlFile.h"

#include <tinyxml.h>

#include <charconv>
#include <cstdio>
#include <cstring>

namespace
{

// Hashes a slice of a longer text, so Parse can hash names in place without copying them.
uint32_t Hash(const char* text, size_t length)
{
    return Pelvane::HashString(text, static_cast<unsigned>(length));
}

uint32_t Hash(const char* text)
{
    // A null text gives 0, which FindType reads as no type.
    return text != nullptr ? Hash(text, std::strlen(text)) : 0;
}

bool IsDigit(char c)
{
    // A plain range test depends on no locale and accepts a negative char, which std::isdigit does
    // not.
    return c >= '0' && c <= '9';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The type names, by index.
const char* const kTypeNames[kAchievementTypeCount] = {
    "TOTAL",           "SCORE", "SCORE_UNSULLIED", "END_SCORE",      "SPECIFIC",       "CONSECUTIVE",
    "CONSECUTIVE_ANY", "COMBO", "COMBO_STAR",      "SPECIFIC_ORDER", "BONUS_ACHIEVED",
};

// Compares hashes, not text. A missing or unknown name gives -1, and Load then places the
// definition in no type map.
int32_t FindType(const char* name)
{
    const uint32_t hash = Hash(name);
    if (hash == 0)
        return -1;
    for (int32_t i = 0; i < kAchievementTypeCount; ++i)
    {
        if (Hash(kTypeNames[i]) == hash)
            return i;
    }
    return -1;
}

// Whether the current game mode is one of the mask's.
bool AllowsMode(const AchievementDef& def)
{
    // One shared bit is enough: a mask of 5 allows a mode whose bit is 4 but not one whose bit is
    // 2. A mask of 0 allows none.
    return (def.modeMask & static_cast<uint32_t>(GetGameModeMask(game_work.gameMode))) != 0;
}

} // namespace

// ---------------------------------------------------------------------------
// 1. Conditions (steps of names)
// ---------------------------------------------------------------------------

void AchievementCondition::Parse(const char* text)
{
    // Starting from zero lets the same condition be parsed again; a null text leaves it without
    // steps. The text "apple,(lime, kiwi),,plum" gives three steps: apple, then lime or kiwi, then
    // plum. The empty place between the two commas takes no step.
    progress = 0;
    stepCount = 0;
    if (text == nullptr)
        return;

    // One warning covers the whole text, however many names or steps are dropped.
    bool warned = false;
    auto dropped = [&](const char* what) {
        if (!warned)
            PELVANE_LOG_WARNING("AchievementCondition: \"%s\": %s past the tenth are dropped", text, what);
        warned = true;
    };

    const char* p = text;
    // A name runs to the next comma (or, in a group, the closing bracket).
    auto readName = [&p](bool inGroup, const char*& start) -> size_t {
        // Leaves p on the character that ended the name, so the caller decides whether to step
        // over it. Blanks before a name are skipped by the caller, but blanks after it count as
        // part of the name.
        start = p;
        while (*p != '\0' && *p != ',' && !(inGroup && *p == ')'))
            ++p;
        return static_cast<size_t>(p - start);
    };

    while (*p != '\0')
    {
        while (IsBlank(*p))
            ++p;
        Step step;
        if (*p == '(')
        {
            ++p;
            // Each round ends on a comma, which is consumed, or on the bracket or the end of the
            // text, so the loop always finishes. A group without its closing bracket runs to the
            // end of the text.
            while (*p != '\0' && *p != ')')
            {
                while (IsBlank(*p))
                    ++p;
                const char* start = nullptr;
                const size_t length = readName(true, start);
                if (length != 0)
                {
                    if (step.count < kMaxNames)
                        step.names[step.count++] = Hash(start, length);
                    else
                        dropped("names of a group");
                }
                if (*p == ',')
                    ++p;
            }
            if (*p == ')')
                ++p;
            // What follows the bracket up to the next comma is not a name.
            while (*p != '\0' && *p != ',')
                ++p;
        }
        else
        {
            const char* start = nullptr;
            const size_t length = readName(false, start);
            if (length != 0)
                step.names[step.count++] = Hash(start, length);
        }
        if (*p == ',')
            ++p;
        // A step without names could not be met by any fruit and would block the sequence, so it
        // is left out.
        if (step.count == 0)
            continue;
        if (stepCount == kMaxSteps)
        {
            dropped("steps");
            break;
        }
        steps[stepCount++] = step;
    }
}

// True when the hash is one of the step's names. A step out of range gives false, so a caller may
// pass its progress unchecked.
bool AchievementCondition::StepHolds(int32_t step, uint32_t nameHash) const
{
    if (step < 0 || step >= stepCount)
        return false;
    const Step& s = steps[step];
    for (int32_t i = 0; i < s.count; ++i)
    {
        if (s.names[i] == nameHash)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// 2. Reading the list (Load, Clear)
// ---------------------------------------------------------------------------

namespace
{

// A whole number as atoi reads it (leading blanks, a sign, the digits that
// follow), never through the locale; fallback when absent.
int32_t ReadInt(const TiXmlElement& element, const char* name, int32_t fallback)
{
    const char* text = element.Attribute(name);
    if (text == nullptr)
        return fallback;
    while (IsBlank(*text))
        ++text;
    // from_chars accepts a minus sign but not a plus, so a plus is stepped over here.
    if (*text == '+')
        ++text;
    int32_t value = 0;
    const char* end = text + std::strlen(text);
    // Text without digits and numbers too large for 32 bits both give 0, not the fallback. "12abc"
    // gives 12, because reading stops at the first other character.
    if (std::from_chars(text, end, value).ec != std::errc())
        return 0;
    return value;
}

// Copies text into a definition's fixed field, cutting what does not fit.
void CopyBounded(char (&out)[AchievementDef::kTextSize], const char* text, const char* what, int row)
{
    const size_t length = std::strlen(text);
    // One place is reserved for the terminator, so a text of exactly kTextSize characters loses
    // its last one.
    const size_t kept = length < AchievementDef::kTextSize ? length : AchievementDef::kTextSize - 1;
    if (kept < length)
        PELVANE_LOG_WARNING("AchievementManager: %s line %d: the %s \"%.*s...\" is cut to %zu characters",
                            AchievementManager::kListPath, row, what, static_cast<int>(kept), text, kept);
    std::memcpy(out, text, kept);
    out[kept] = '\0';
}

// The description key a name gives: "LITE_ACHIEVEMENT_DESC_XX" from
// characters 17 and 18, else "ACHIEVEMENT_DESC_XX" from 12 and 13; false
// when neither position holds a digit.
bool DescriptionKey(const char* name, char (&key)[32])
{
    // The length tests come first so that a short name is not read past its end.
    // "LITE_ACHIEVEMENT_07" has 19 characters and takes 0 and 7 from positions 17 and 18;
    // "ACHIEVEMENT_07" has 14 and takes them from 12 and 13.
    const size_t length = std::strlen(name);
    if (length >= 19 && IsDigit(name[17]))
    {
        std::snprintf(key, sizeof key, "LITE_ACHIEVEMENT_DESC_%c%c", name[17], name[18]);
        return true;
    }
    if (length >= 14 && IsDigit(name[12]))
    {
        std::snprintf(key, sizeof key, "ACHIEVEMENT_DESC_%c%c", name[12], name[13]);
        return true;
    }
    return false;
}

} // namespace

AchievementManager& AchievementManager::GetInstance()
{
    static AchievementManager instance;
    return instance;
}

AchievementManager::~AchievementManager()
{
    // Besides freeing the list, this withdraws the manager as the achievement service, so no
    // pointer to it is left there.
    Clear();
}

void AchievementManager::Clear()
{
    // The type maps point into the definitions: they are emptied with them.
    for (TypeMap& map : m_typeMaps)
        map.clear();
    for (auto& [hash, def] : m_all)
        def->texture = nullptr;
    m_all.clear();
    m_idsInOrder.clear();
    // Another service set in the meantime is left in place.
    if (&GetAchievementService() == this)
        SetAchievementService(nullptr);
}

// Rebuilds the list from the file. Each definition is owned by m_all, and its type map holds a
// bare pointer to it under the key that the matching check looks up. If the file cannot be read or
// has the wrong root, the list stays empty and this manager is not set as the service.
void AchievementManager::Load()
{
    Clear();
    // Set before the file is read, so the callback is in place even when loading fails.
    MatchmakingManager::GetInstance().SetNetworkChoiceCallback(&OnMatchmakingEvent);

    TiXmlDocument document;
    if (!Pelvane::XmlFile::Load(document, kListPath))
        return;
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || std::strcmp(root->Value(), "achievementManagerFile") != 0)
    {
        PELVANE_LOG_ERROR("AchievementManager: %s line %d: the root element must be <achievementManagerFile>",
                          kListPath, root != nullptr ? root->Row() : 1);
        return;
    }

    const SaveData* save = game_work.saveData;
    GameAppServices& texts = GetGameAppServices();
    for (const TiXmlElement* e = root->FirstChildElement("achievement"); e != nullptr;
         e = e->NextSiblingElement("achievement"))
    {
        auto def = std::make_unique<AchievementDef>();
        // The idhd attribute wins over id when both are present.
        const char* idText = e->Attribute("idhd") != nullptr ? e->Attribute("idhd") : e->Attribute("id");
        CopyBounded(def->id, idText != nullptr ? idText : "", "id", e->Row());
        // Hashed from the stored copy, so the hash matches the id even when that was cut.
        def->idHash = Hash(def->id);
        // Recorded before the saved state is looked at, so ReportAchievement can also find the
        // social id of an achievement that is skipped below.
        if (IsDigit(def->id[0]))
        {
            const char* social = e->Attribute("social_id");
            m_socialIds[def->idHash] = social != nullptr ? social : "";
        }
        // An achievement in saved state 1 enters neither m_all nor a type map. The checks cannot
        // earn it again, and HasAchievement answers false for it. Without save data every entry is
        // loaded.
        if (save != nullptr && save->GetAchievementState(def->idHash) == 1)
            continue;

        const char* name = e->Attribute("name");
        CopyBounded(def->name, name != nullptr ? name : "", "name", e->Row());
        char key[32];
        if (DescriptionKey(def->name, key))
        {
            const char* text = texts.GetText(key, 0);
            def->description = text != nullptr ? text : "";
            def->hasDescription = true;
        }
        def->score = ReadInt(*e, "score", 0);
        def->total = ReadInt(*e, "total", 0);
        // Only the value 1 sets the flag; 2 counts as 0.
        def->isGameOver = ReadInt(*e, "isGameOver", 0) == 1 ? 1 : 0;
        const char* texture = e->Attribute("texture");
        if (texture != nullptr && texture[0] != '\0')
        {
            def->textureName = texture;
            // The attribute carries no extension: "badge" becomes "badge.tex".
            def->textureName.Append(".tex");
            LoadGameTexture(def->texture, def->textureName.CStr());
        }
        def->modeMask = static_cast<uint32_t>(ParseGameModeMask(e->Attribute("mode")));
        def->type = FindType(e->Attribute("type"));

        const char* specific = e->Attribute("specific_type");
        const bool hasSpecific = specific != nullptr && specific[0] != '\0';
        switch (def->type)
        {
        case kAchievementTotal:
        case kAchievementEndScore:
        case kAchievementConsecutiveAny:
        case kAchievementCombo:
            // For these types the condition is optional and stays null without a specific_type.
            // CheckCombo reads a null condition as any fruit.
            if (hasSpecific)
            {
                def->condition = std::make_unique<AchievementCondition>();
                def->condition->Parse(specific);
            }
            break;
        case kAchievementSpecificOrder:
            // Made even when specific_type is missing, because CheckSpecificOrder uses the
            // condition without a null test. It then has no steps and is not earned.
            def->condition = std::make_unique<AchievementCondition>();
            def->condition->Parse(specific);
            break;
        default:
            break;
        }

        // The key of its type map.
        uint32_t typeKey = 0;
        // EarnKey finds a definition only under the key that its check passes in, so a change here
        // needs the same change in that check. Types checked with EarnEach are walked whole, and
        // their key only has to keep entries apart.
        switch (def->type)
        {
        case kAchievementTotal:
        case kAchievementEndScore:
        case kAchievementConsecutiveAny:
        case kAchievementCombo:
            typeKey = static_cast<uint32_t>(def->total);
            break;
        case kAchievementScore:
        case kAchievementScoreUnsullied:
            // A running number gives every score definition its own entry, even when two ask for
            // the same score in different modes.
            typeKey = m_scoreSequence++;
            break;
        case kAchievementSpecific:
        case kAchievementConsecutive:
        case kAchievementComboStar:
            typeKey = Hash(specific);
            break;
        case kAchievementSpecificOrder:
            typeKey = def->idHash;
            break;
        case kAchievementBonusAchieved:
            // Without a specific_type the bonus is found by the achievement's own name, hashed
            // before any cutting.
            typeKey = specific != nullptr ? Hash(specific) : Hash(name);
            break;
        default:
            break;
        }
        // def is empty after the move below, so the pointer is taken first. The object does not
        // move, which keeps the pointer valid for the type map.
        AchievementDef* placed = def.get();
        // Insert clears an earlier definition of the same id out of the type maps, so it runs
        // before this one is placed there.
        Insert(std::move(def));
        if (placed->type >= 0)
            m_typeMaps[placed->type][typeKey] = placed;
    }
    SetAchievementService(this);
}

void AchievementManager::Insert(std::unique_ptr<AchievementDef> def)
{
    const uint32_t idHash = def->idHash;
    auto it = m_all.find(idHash);
    if (it == m_all.end())
    {
        // A replaced definition keeps the place of the first one in the order, since its id is not
        // added again.
        m_idsInOrder.push_back(idHash);
        m_all.emplace(idHash, std::move(def));
        return;
    }
    // A later definition of the same id replaces the earlier one wherever
    // that one was placed.
    PELVANE_LOG_WARNING("AchievementManager: %s: the id \"%s\" is listed twice; the later one is kept", kListPath,
                        def->id);
    // The assignment below deletes the old definition, so pointers to it must leave the type maps
    // first.
    RemoveFromTypeMaps(it->second.get());
    it->second = std::move(def);
}

// Searches every map by pointer, because the key the definition was placed under is not stored
// with it.
void AchievementManager::RemoveFromTypeMaps(const AchievementDef* def)
{
    for (TypeMap& map : m_typeMaps)
    {
        for (auto it = map.begin(); it != map.end();)
            it = it->second == def ? map.erase(it) : std::next(it);
    }
}

// ---------------------------------------------------------------------------
// 3. Earning and the checks
// ---------------------------------------------------------------------------

bool AchievementManager::Earn(const AchievementDef& def)
{
    SaveData* save = game_work.saveData;
    // False without save data or when the save does not queue the achievement. The callers then
    // leave the definition waiting, so a later check can try again.
    return save != nullptr && save->QueueAchievement(def.id, def.idHash);
}

// Tests the one definition waiting under the key. The condition is tested before Earn because Earn
// queues the achievement. Erasing takes the definition off the waiting list only; it stays in
// m_all, where the banner finds it.
template <typename Pass>
void AchievementManager::EarnKey(int32_t type, uint32_t key, Pass pass)
{
    TypeMap& map = m_typeMaps[type];
    auto it = map.find(key);
    if (it != map.end() && pass(*it->second) && Earn(*it->second))
        map.erase(it);
}

// Tests every waiting definition of the type, so one call can earn several. The pass function runs
// once for each of them, which CheckSpecificOrder needs to move its sequences on.
template <typename Pass>
void AchievementManager::EarnEach(int32_t type, Pass pass)
{
    TypeMap& map = m_typeMaps[type];
    for (auto it = map.begin(); it != map.end();)
    {
        if (pass(*it->second) && Earn(*it->second))
            it = map.erase(it);
        else
            ++it;
    }
}

// Earns at the total or anywhere above it, so a definition for 50 is still earned when 50 itself
// was not checked and 51 is. The game mode plays no part.
void AchievementManager::CheckTotal(int32_t total)
{
    EarnEach(kAchievementTotal, [total](const AchievementDef& def) { return def.total <= total; });
}

void AchievementManager::CheckScore(int32_t score)
{
    EarnEach(kAchievementScore, [score](const AchievementDef& def) { return def.total <= score && AllowsMode(def); });
}

void AchievementManager::CheckScoreUnsullied(int32_t score)
{
    EarnEach(kAchievementScoreUnsullied,
             [score](const AchievementDef& def) { return def.total <= score && AllowsMode(def); });
}

void AchievementManager::CheckEndScore(int32_t score, int32_t modeHighScore)
{
    EarnEach(kAchievementEndScore, [score, modeHighScore](const AchievementDef& def) {
        if (!AllowsMode(def))
            return false;
        // A total of 0 or more must be hit exactly: 100 is not earned with 101. A negative total
        // asks for the mode's best instead: a score of 150 earns it when the best passed in is
        // 150, but not when it is 120.
        return def.total == score || (def.total < 0 && score >= 1 && score == modeHighScore);
    });
}

void AchievementManager::CheckSpecific(int32_t value, uint32_t counterHash)
{
    EarnKey(kAchievementSpecific, counterHash,
            [value](const AchievementDef& def) { return def.total <= value && AllowsMode(def); });
}

// Checks a run of one fruit in two ways. The definition for that fruit is met by its total or
// more; the one for a run of any fruit has to match the length.
void AchievementManager::CheckConsecutive(int32_t count, uint32_t fruitHash)
{
    EarnKey(kAchievementConsecutive, fruitHash,
            [count](const AchievementDef& def) { return def.total <= count && AllowsMode(def); });
    // Keyed by its total: only a run of exactly that length finds it.
    EarnKey(kAchievementConsecutiveAny, static_cast<uint32_t>(count),
            [count](const AchievementDef& def) { return def.total == count && AllowsMode(def); });
}

void AchievementManager::CheckCombo(int32_t count, const int32_t* types)
{
    // A combo holds at most this many fruit types.
    constexpr int32_t kComboTypes = 11;
    // Limits how far types is read: it must hold count entries or 11, whichever is fewer. A null
    // list gives 0, so no fruit can match a condition.
    const int32_t listed = types == nullptr ? 0 : (count < kComboTypes ? count : kComboTypes);
    EarnEach(kAchievementCombo, [count, types, listed](const AchievementDef& def) {
        if (def.total > count || !AllowsMode(def))
            return false;
        if (def.condition != nullptr)
        {
            // Only the first name of the first step is used, even if the condition has more.
            const uint32_t wanted = def.condition->stepCount > 0 ? def.condition->steps[0].names[0] : 0;
            int32_t matching = 0;
            for (int32_t i = 0; i < listed; ++i)
            {
                if (wanted != 0 && types[i] >= 0 && Fruit::GetNameHash(types[i]) == wanted)
                    ++matching;
            }
            // With a total of 3 and the name kiwi, a combo of kiwi, kiwi, lime, kiwi has 3 matches
            // and passes; kiwi, kiwi, lime, lime has 2 and fails although the combo has 4.
            if (matching < def.total)
                return false;
        }
        if (def.isGameOver != 0)
        {
            // A combo closed after the time ran out.
            float remaining = 0.0f;
            // Fails when the timer cannot be read, when time is left, or when the combo has fewer
            // than 3, whatever the definition's own total is.
            if (!GetGameAppServices().GetTimerRemaining(remaining) || count < 3 || remaining > 0.0f)
                return false;
        }
        return true;
    });
}

void AchievementManager::CheckComboStar(int32_t value, uint32_t combinationHash)
{
    EarnKey(kAchievementComboStar, combinationHash,
            [value](const AchievementDef& def) { return def.total <= value && AllowsMode(def); });
}

// Moves every waiting sequence on by one fruit and earns those it completes. With the steps apple,
// lime, kiwi, the fruits apple and lime bring progress to 2. Another apple is not kiwi but fits
// the first step, so progress becomes 1; a plum would set it to 0.
void AchievementManager::CheckSpecificOrder(uint32_t fruitHash)
{
    EarnEach(kAchievementSpecificOrder, [fruitHash](const AchievementDef& def) {
        // The definition is const but the condition it points to is not, so progress can change
        // here.
        AchievementCondition& order = *def.condition;
        const int32_t n = order.progress;
        const int32_t steps = order.stepCount;
        if (steps == 0)
            return false;
        if (order.StepHolds(n, fruitHash))
        {
            if (n + 1 == steps)
            {
                // Reset before the result is known: if Earn then fails, the whole sequence has to
                // be cut again.
                order.progress = 0;
                return true;
            }
            order.progress = n + 1;
            return false;
        }
        // At progress 0 the fruit has just failed the first step, so there is nothing to restart.
        if (n == 0)
            return false;
        // Off the sequence: it starts again with this fruit.
        if (order.StepHolds(0, fruitHash))
        {
            if (steps == 1)
            {
                order.progress = 0;
                return true;
            }
            order.progress = 1;
            return false;
        }
        order.progress = 0;
        return false;
    });
}

// Reaching the bonus in an allowed mode is enough; the definition's total is not looked at.
void AchievementManager::CheckBonusAchieved(uint32_t hash)
{
    EarnKey(kAchievementBonusAchieved, hash, [](const AchievementDef& def) { return AllowsMode(def); });
}

// Runs the score, total and end score checks for a finished game. The number of games played is
// read from game_work, so it must be up to date before this call.
void AchievementManager::CheckGameEnd(int32_t score)
{
    CheckScore(score);
    CheckTotal(game_work.gamesPlayed);
    const SaveData* save = game_work.saveData;
    const int32_t mode = game_work.gameMode;
    // Guards the index into the high scores. Without a best, 0 is passed, which no negative total
    // accepts because it needs a score of at least 1.
    const bool hasBest = save != nullptr && mode >= 0 && mode < kGameModeCount;
    CheckEndScore(score, hasBest ? save->modeHighScores[mode] : 0);
}

// ---------------------------------------------------------------------------
// 4. Lookups, the banner and the report
// ---------------------------------------------------------------------------

bool AchievementManager::HasAchievement(uint32_t idHash) const
{
    return m_all.count(idHash) != 0;
}

// The manager owns the result. It is valid until the next Clear or Load, so callers should look it
// up again and not keep it.
const AchievementDef* AchievementManager::FindAchievement(uint32_t idHash) const
{
    auto it = m_all.find(idHash);
    return it != m_all.end() ? it->second.get() : nullptr;
}

// Counts definitions still to be earned, since an earned one leaves its type map. A type out of
// range gives 0.
size_t AchievementManager::CountWaiting(int32_t type) const
{
    return type >= 0 && type < kAchievementTypeCount ? m_typeMaps[type].size() : 0;
}

// Null means the id was not recorded; an empty string means it was listed without a social_id.
const char* AchievementManager::FindSocialId(uint32_t idHash) const
{
    auto it = m_socialIds.find(idHash);
    return it != m_socialIds.end() ? it->second.CStr() : nullptr;
}

void AchievementManager::MarkUnlocked(uint32_t idHash)
{
    const AchievementDef* def = FindAchievement(idHash);
    // The save wants the id text as well as the hash, so an achievement that is not in the list
    // cannot be marked here.
    if (def != nullptr && game_work.saveData != nullptr)
        game_work.saveData->MarkAchievementUnlocked(def->id, idHash);
}

void AchievementManager::ReportAchievement(const char* id)
{
    MatchmakingManager::GetInstance().OnReportAchievement(id);
    const char* social = FindSocialId(Hash(id));
    // An id without a social id is still reported, as an empty string.
    GetOnlineServices().ReportAchievement(social != nullptr ? social : "");
}

bool AchievementManager::ShowUnlockPopup(uint32_t idHash)
{
    const AchievementDef* def = FindAchievement(idHash);
    if (def == nullptr)
        return false;
    // An id that starts with a digit gives banner kind 1, any other kind 2. Load uses the same
    // test to decide which ids get a social id.
    const int32_t kind = IsDigit(def->id[0]) ? 1 : 2;
    GetGameAppServices().ShowUnlockBanner(def->name, def->score, def->textureName.CStr(), kind);
    return true;
}
