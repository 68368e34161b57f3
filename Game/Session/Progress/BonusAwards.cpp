// The bonus awards. Sections: texts; a bonus's check; a type's bonuses;
// reading the file; the awards.
#include "Game/Session/Progress/BonusAwards.h"

#include "Core/Log.h"
#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "Core/Strings/StringUtils.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Core/TextHelpers.h"
#include "Game/Session/Progress/AchievementManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "IO/Documents/XmlFile.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

namespace
{

// Null hashes to 0, the value the checks below read as "no achievement".
uint32_t Hash(const char* name)
{
    return name != nullptr ? Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name))) : 0u;
}

// Fetched anew on each call and possibly null, so callers test the result before using it.
SaveData* Save()
{
    return game_work.saveData;
}

// --- Texts

// Text with every occurrence of marker replaced by the decimal number;
// only the first when firstOnly.
std::string ReplaceNumber(const std::string& text, const char* marker, int32_t number, bool firstOnly)
{
    return ReplaceMarker(text, marker, std::to_string(number), firstOnly);
}

// --- Reading the file

int32_t ReadInt(const char* text)
{
    // Clamped rather than simply cast: 3000000000 reads as 2147483647 instead of wrapping to a
    // negative number.
    const int64_t value = Pelvane::ParseLeadingInteger(text);
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

void ReadStatisticNames(const char* text, std::vector<uint32_t>& hashes)
{
    std::vector<Pelvane::AsciiString> names;
    SplitCommaList(text, names);
    for (const Pelvane::AsciiString& name : names)
        hashes.push_back(Hash(name.CStr()));
}

BonusAward ReadBonus(const TiXmlElement& element, const BonusType& type,
                     const Pelvane::SmartPtr<Pelvane::Texture>& typeTexture)
{
    BonusAward bonus;
    bonus.typeIndex = type.index;
    // The size before this bonus is appended is the position it will take. MarkAwarded uses the
    // same number as its bit in the saved mask, so reordering the bonuses in the file changes what
    // marks already saved stand for.
    bonus.bonusIndex = static_cast<int32_t>(type.bonuses.size());
    bool hasPoints = false;
    const char* equals = nullptr;
    const char* textureName = nullptr;
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next())
    {
        const char* name = attribute->Name();
        const char* value = attribute->Value();
        if (std::strcmp(name, "value") == 0)
            bonus.value = value;
        else if (std::strcmp(name, "min") == 0)
            bonus.min = ReadInt(value);
        else if (std::strcmp(name, "max") == 0)
            bonus.max = ReadInt(value);
        else if (std::strcmp(name, "equals") == 0)
            equals = value;
        else if (std::strcmp(name, "multiple") == 0)
            bonus.multiple = ReadInt(value);
        else if (std::strcmp(name, "points") == 0)
        {
            bonus.points = ReadInt(value);
            hasPoints = true;
        }
        else if (std::strcmp(name, "valuesEqual") == 0)
            ReadStatisticNames(value, bonus.valuesEqual);
        else if (std::strcmp(name, "achievement") == 0)
            bonus.achievementHash = Hash(value);
        else if (std::strcmp(name, "texture") == 0)
            textureName = value;
        else if (StartsWith(name, "min-"))
            bonus.minPer[Hash(name + 4)] = ReadInt(value);
        else if (StartsWith(name, "max-"))
            bonus.maxPer[Hash(name + 4)] = ReadInt(value);
    }
    // Applied after the loop so that it overrides "min" and "max" whatever the order of the
    // attributes: equals="5" gives the range 5 to 5. A negative number is ignored and leaves the
    // range as it was.
    if (equals != nullptr && ReadInt(equals) >= 0)
        bonus.min = bonus.max = ReadInt(equals);
    // -1 is not 0, so a passing Check still reports success to CheckAchievementBonuses, yet it is
    // below the 0 that FindBestBonus starts from, so such a bonus never becomes an arcade line.
    if (!hasPoints && element.Attribute("achievement") != nullptr)
        bonus.points = -1;

    const char* key = element.GetText();
    if (key != nullptr)
    {
        const char* text = GetGameAppServices().GetText(key, 0);
        bonus.text = text != nullptr ? text : "";
    }

    if (textureName != nullptr)
        LoadTextureByBaseName(bonus.texture, textureName);
    else
        bonus.texture = typeTexture;
    return bonus;
}

BonusType ReadType(const TiXmlElement& element, int32_t index)
{
    BonusType type;
    type.index = index;
    // The raw "total" text also becomes part of the save key for the awarded marks: "a,b" gives
    // "bonusTypea,b". Editing the attribute therefore starts a new, empty set of marks.
    const char* total = element.Attribute("total");
    type.name = "bonusType";
    if (total != nullptr)
        type.name.Append(total);
    // The hashes become map keys, so a statistic named twice counts once in the total.
    std::vector<uint32_t> hashes;
    ReadStatisticNames(total, hashes);
    for (uint32_t hash : hashes)
        type.statistics[hash] = 0;

    // Loaded before the bonuses are read, because each one without a texture of its own takes this
    // one.
    Pelvane::SmartPtr<Pelvane::Texture> typeTexture;
    if (const char* texture = element.Attribute("texture"))
        LoadTextureByBaseName(typeTexture, texture);

    for (const TiXmlElement* child = element.FirstChildElement("bonus"); child != nullptr;
         child = child->NextSiblingElement("bonus"))
    {
        type.bonuses.push_back(ReadBonus(*child, type, typeTexture));
        if (type.bonuses.back().achievementHash != 0)
            type.hasAchievementBonus = 1;
    }
    // Only a warning: the later bonuses stay in the list and can still be awarded, but MarkAwarded
    // refuses to record them.
    if (type.bonuses.size() > static_cast<size_t>(BonusType::kAwardBits))
        PELVANE_LOG_WARNING("Bonus type \"%s\" has %zu bonuses: only the first %d keep an awarded mark",
                            type.name.CStr(), type.bonuses.size(), BonusType::kAwardBits);
    return type;
}

} // namespace

// The score comes from the running game, every other name from the save data, which gives 0 when
// there is none.
int32_t ReadBonusStatistic(uint32_t nameHash)
{
    static const uint32_t scoreHash = Hash("score");
    if (nameHash == scoreHash)
        return GetGameAppServices().GetScore(0);
    return Save() != nullptr ? Save()->GetValueByHash(nameHash) : 0;
}

// --- A bonus's check

bool BonusAward::Passes(int32_t total, const BonusStatistics& statistics) const
{
    if (total < min || total > max)
        return false;
    // A multiple of 0 or less switches this test off. With 5, totals 0, 5 and 10 pass and 12
    // fails.
    if (multiple > 0 && total % multiple != 0)
        return false;
    // Each statistic of the type is tested, even one without its own limits: it must then lie
    // between 0 and kDefaultPerMax, so a negative value fails. Limits given for a name the type
    // does not list are never looked at.
    for (const auto& [hash, statValue] : statistics)
    {
        const auto low = minPer.find(hash);
        const auto high = maxPer.find(hash);
        const int32_t lowest = low != minPer.end() ? low->second : 0;
        const int32_t highest = high != maxPer.end() ? high->second : kDefaultPerMax;
        if (statValue < lowest || statValue > highest)
            return false;
    }
    // The named statistics must all belong to the type and hold the same value, at least 1: 3 and
    // 3 pass, 3 and 4 fail, and so do 0 and 0.
    if (!valuesEqual.empty())
    {
        int32_t first = 0;
        for (size_t i = 0; i < valuesEqual.size(); ++i)
        {
            const auto found = statistics.find(valuesEqual[i]);
            if (found == statistics.end())
                return false;
            if (i == 0)
                first = found->second;
            else if (found->second != first)
                return false;
        }
        if (first < 1)
            return false;
    }
    return true;
}

// Returns the points, with 0 meaning "not passed" to the callers. The statistics must have been
// refreshed first. Passing has side effects: it may earn the achievement, and it rebuilds the text
// that GetShownText finishes.
int32_t BonusAward::Check(int32_t total, const BonusStatistics& statistics)
{
    if (!Passes(total, statistics))
        return 0;
    if (achievementHash != 0 && points >= 1)
        AchievementManager::GetInstance().CheckBonusAchieved(achievementHash);
    // The text is shown as written but for its one "%d": a stray "%" in a
    // translation is never read as a format.
    shownText = ReplaceNumber(text, "%d", total, true);
    return points;
}

const char* BonusAward::GetShownText()
{
    // Needs a passed Check before it, which fills shownText. The first call replaces each "{0}"
    // with the statistic's value at that moment; later calls find no marker and return the same
    // text.
    if (!value.IsEmpty() && shownText.find("{0}") != std::string::npos)
        shownText = ReplaceNumber(shownText, "{0}", ReadBonusStatistic(Hash(value.CStr())), false);
    return shownText.c_str();
}

// --- A type's bonuses

int32_t BonusType::RefreshStatistics()
{
    // Summed in 64 bits so that several large statistics end at the int32_t limit instead of
    // overflowing. The values written into the map here are the ones Passes reads.
    int64_t total = 0;
    for (auto& [hash, statValue] : statistics)
    {
        statValue = ReadBonusStatistic(hash);
        total += statValue;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

bool BonusType::CheckAchievementBonuses()
{
    if (hasAchievementBonus == 0)
        return false;
    const int32_t total = RefreshStatistics();
    bool any = false;
    for (BonusAward& bonus : bonuses)
    {
        if (bonus.achievementHash == 0 || bonus.Check(total, statistics) == 0)
            continue;
        // Check earns only for bonuses worth 1 point or more, so those with -1 points are earned
        // by this call. The loop goes on after a hit, as several bonuses may pass at once.
        AchievementManager::GetInstance().CheckBonusAchieved(bonus.achievementHash);
        any = true;
    }
    return any;
}

BonusAward* BonusType::FindBestBonus()
{
    const int32_t total = RefreshStatistics();
    BonusAward* best = nullptr;
    int32_t bestPoints = 0;
    for (BonusAward& bonus : bonuses)
    {
        // Bonuses that cannot beat the best so far are skipped without a Check, so they earn no
        // achievement here. If 10, 30 and 20 points would all pass, 10 and then 30 are taken and
        // 20 is never checked. On equal points the earlier one in the file wins.
        if (bonus.points <= bestPoints)
            continue;
        if (bonus.Check(total, statistics) != 0)
        {
            best = &bonus;
            bestPoints = bonus.points;
        }
    }
    return best;
}

void BonusType::MarkAwarded(int32_t bonusIndex)
{
    SaveData* save = Save();
    // Tested before the shift below, which is undefined for a negative or too large index.
    if (bonusIndex < 0 || bonusIndex >= kAwardBits)
    {
        PELVANE_LOG_WARNING("Bonus %d of type \"%s\" has no awarded mark (the first %d have one): not recorded",
                            bonusIndex, name.CStr(), kAwardBits);
        return;
    }
    if (save == nullptr)
        return;
    // The old marks are kept and one bit is added: a saved 5 with index 1 becomes 7. Marking the
    // same bonus again changes nothing.
    const uint32_t bits = static_cast<uint32_t>(save->GetValue(name.CStr())) | (1u << bonusIndex);
    save->SetValue(name.CStr(), static_cast<int32_t>(bits), true, false);
}

int32_t BonusType::CountAwarded() const
{
    const SaveData* save = Save();
    // Counts set bits, so a mask of 7 means three different bonuses, however often each was
    // awarded.
    return save != nullptr ? std::popcount(static_cast<uint32_t>(save->GetValue(name.CStr()))) : 0;
}

// --- Reading the file

BonusAwards& BonusAwards::GetInstance()
{
    static BonusAwards instance;
    return instance;
}

void BonusAwards::Clear()
{
    types.clear();
    awarded.clear();
    comboBonuses.clear();
}

bool BonusAwards::Load(const char* path)
{
    // Cleared before the file is opened, so a failed load leaves no awards rather than the
    // previous ones.
    Clear();
    TiXmlDocument document;
    if (!Pelvane::XmlFile::Load(document, path))
        return false;
    const TiXmlElement* root = document.FirstChildElement("bonusAwardsFile");
    if (root == nullptr)
    {
        PELVANE_LOG_ERROR("\"%s\" has no \"bonusAwardsFile\" root: no bonus awards", path);
        return false;
    }
    for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
    {
        // A type's index is its position in types, which AwardArcadeBonuses relies on to find the
        // type again. The combo entries keep file order, which decides the combo size each one
        // belongs to.
        const char* kind = child->Value();
        if (std::strcmp(kind, "bonusType") == 0)
            types.push_back(ReadType(*child, static_cast<int32_t>(types.size())));
        else if (std::strcmp(kind, "combo") == 0)
            comboBonuses.push_back(ReadInt(child->Attribute("bonus")));
    }
    return true;
}

// --- The awards

const Pelvane::Colour BonusAwards::kLineColours[kMaxLines] = {
    {0, 126, 173, 255},
    {5, 5, 160, 255},
    {149, 92, 1, 255},
};

// Takes the best bonus of each type, keeps the highest few, and passes them to the listener from
// lowest to highest points. Lines are marked and summed only while being passed on, so with a null
// listener no mark is made and the stored sum is 0.
void BonusAwards::AwardArcadeBonuses(BonusAwardListener* listener)
{
    awarded.clear();
    const uint32_t count = static_cast<uint32_t>(types.size());
    std::vector<uint8_t> visited(count, 0);
    Pelvane::RandomGenerator& random = Pelvane::RandomGenerator::Global();
    // Draws positions until each type was visited once, skipping repeats. With no types the loop
    // never runs, so no number is drawn from an empty range.
    for (uint32_t left = count; left > 0;)
    {
        const uint32_t position = random.Below(count);
        if (visited[position] != 0)
            continue;
        visited[position] = 1;
        --left;
        // Stored as a copy, so filling in "{0}" later leaves the type's own bonus untouched.
        if (const BonusAward* best = types[position].FindBestBonus())
            awarded.push_back(*best);
    }

    // The stable sort keeps the random visiting order among equal points, so chance decides which
    // of them survive the cut below.
    std::stable_sort(awarded.begin(), awarded.end(),
                     [](const BonusAward& a, const BonusAward& b) { return a.points < b.points; });
    // Drops from the front, where the lowest points are: with three lines, 10, 20, 30, 40 leaves
    // 20, 30, 40. This also keeps k inside kLineColours.
    if (awarded.size() > kMaxLines)
        awarded.erase(awarded.begin(), awarded.end() - kMaxLines);

    int32_t sum = 0;
    if (listener != nullptr)
    {
        for (size_t k = 0; k < awarded.size(); ++k)
        {
            BonusAward& bonus = awarded[k];
            listener->OnBonusAwarded(kLineColours[k], bonus.texture, bonus.GetShownText(), bonus.points);
            types[static_cast<size_t>(bonus.typeIndex)].MarkAwarded(bonus.bonusIndex);
            sum += bonus.points;
        }
    }
    if (Save() != nullptr)
        Save()->SetValue("last_arcade_bonus", sum, true, true);
}

void BonusAwards::AwardComboBonus(int32_t count)
{
    SaveData* save = Save();
    if (save == nullptr)
        return;
    if (!comboBonuses.empty())
    {
        const int32_t last = static_cast<int32_t>(comboBonuses.size()) - 1;
        // The first entry is for combos of 3 or fewer, and the last serves all longer ones. With
        // four entries, a count of 3 takes index 0, 5 takes 2 and 9 takes 3.
        const int32_t index = std::min(std::max(count - 3, 0), last);
        save->AddValue("combo_bonus", Hash("combo_bonus"), comboBonuses[static_cast<size_t>(index)], false, false);
    }
    // AddValue adds, so only the difference is passed: a best of 5 and a combo of 8 add 3. A combo
    // that is no better changes nothing.
    const int32_t growth = count - save->GetValue("best_combo");
    if (growth > 0)
        save->AddValue("best_combo", Hash("best_combo"), growth, false, false);
}

void BonusAwards::UpdateArcadeBonusProgress()
{
    int32_t sum = 0;
    for (BonusType& type : types)
    {
        type.CheckAchievementBonuses();
        // Recounted from the saved marks on each call and then set, not added, so repeated calls
        // do not inflate the stored number.
        sum += type.CountAwarded();
    }
    if (Save() != nullptr)
        Save()->SetValue("arcade_bonus", sum, true, true);
}
