/*
 * Keeps the player's record up to date while the game runs. Counter changes land in one of two
 * hash-keyed maps, whose nodes are reused through a pool, and go on to the achievement service
 * when asked for. Earned achievements wait in a timed queue; the per-frame tick announces them one
 * at a time and moves them to the unlocked map. The same tick measures how long the online
 * providers have been signed in before it posts scores and unlocked achievements. The rest of the
 * game reaches the record through hooks and free functions that look up game_work.saveData at each
 * call.
 */
#include "Game/Session/Progress/SaveData.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/Expression.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Progress/AchievementService.h"
#include "Game/Session/Progress/Leaderboards.h"
#include "Game/Session/Progress/MatchmakingManager.h"

#include <cstring>

// ============================================================================
// Helpers
// ============================================================================

namespace
{

// The provider whose sign-in posts the unlocked achievements again, and the
// two social networks whose sign-in posts the waiting scores.
constexpr int32_t kAchievementProvider = 1;
constexpr int32_t kGameNetworkProvider = 2;
constexpr int32_t kOtherNetworkProvider = 64;

// A null name hashes to 0, so lookups by name take null without calling strlen on it.
uint32_t HashName(const char* name)
{
    return name != nullptr ? Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name))) : 0u;
}

// Either network is enough, so the network delay in Tick restarts only when both are signed out.
bool IsSocialNetworkAuthenticated()
{
    OnlineServices& online = GetOnlineServices();
    return online.IsProviderSignedIn(kGameNetworkProvider) || online.IsProviderSignedIn(kOtherNetworkProvider);
}

// Ids that begin with a digit go to ReportAchievement; TickQueue unlocks the others as menu items.
// An empty id reads its NUL here and answers false.
bool StartsWithDigit(const char* id)
{
    return id[0] >= '0' && id[0] <= '9';
}

// Counters are 32-bit and wrap as such; the sum is formed without signed
// overflow.
int32_t WrappingAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Pairs with WrappingAdd: old plus the wrapped difference gives the wanted value even when the
// difference leaves 32 bits. From -2000000000 to 2000000000 the difference wraps to -294967296,
// and adding that wraps back to 2000000000.
int32_t WrappingDifference(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Fills an achievement record; false (and a log line) when the id is null
// or too long for it.
bool MakeAchievement(QueuedAchievement& out, const char* id, float time)
{
    if (id == nullptr)
    {
        PELVANE_LOG_ERROR("achievement refused: no id");
        return false;
    }
    const size_t length = std::strlen(id);
    // The longest id that fits has 127 characters, since the NUL takes the last of the 128 bytes;
    // length + 1 below copies it along.
    if (length >= QueuedAchievement::kIdSize)
    {
        PELVANE_LOG_ERROR("achievement refused: id of %zu characters (at most %u)", length,
                          QueuedAchievement::kIdSize - 1);
        return false;
    }
    std::memcpy(out.id, id, length + 1);
    out.time = time;
    return true;
}

} // namespace

// Only the first "%s" is replaced, and the text is joined by hand, so other percent signs are
// copied as they stand. With the mode name VS_CLASSIC, "%s_days" becomes "VS_CLASSIC_days"; a
// format without a slot comes back whole.
Pelvane::AsciiString FormatModeKey(const char* format, int32_t mode)
{
    Pelvane::AsciiString key;
    if (mode < 0 || mode >= kGameModeCount || format == nullptr)
        return key;
    const char* slot = std::strstr(format, "%s");
    if (slot == nullptr)
    {
        key = format;
        return key;
    }
    key.Append(format, static_cast<unsigned>(slot - format));
    key.Append(GetGameModeName(mode));
    key.Append(slot + 2);
    return key;
}

// The members take their declared defaults first and the assignment then overwrites them, so both
// ways of copying share one list of fields.
SavedEntity::SavedEntity(const SavedEntity& other)
{
    *this = other;
}

// Written out because superFruitState is a unique_ptr and cannot be copied: the copy gets its own
// Clone. A field added to SavedEntity must be added here too, or copies of the record lose it.
SavedEntity& SavedEntity::operator=(const SavedEntity& other)
{
    if (this == &other)
        return *this;
    std::memcpy(velocity, other.velocity, sizeof(velocity));
    std::memcpy(position, other.position, sizeof(position));
    std::memcpy(gravity, other.gravity, sizeof(gravity));
    player = other.player;
    hit = other.hit;
    type = other.type;
    wait = other.wait;
    sliceWait = other.sliceWait;
    kind = other.kind;
    superFruitState = other.superFruitState != nullptr ? other.superFruitState->Clone() : nullptr;
    return *this;
}

// ============================================================================
// Counters
// ============================================================================

StatCounterPool::StatCounterPool()
{
    // A map node cannot be made on its own, so a temporary map creates kInitial of them and
    // extract hands each one over without freeing it. Ascending keys with the end as the hint keep
    // each insertion cheap.
    std::map<uint32_t, StatCounter> places;
    for (uint32_t i = 0; i < kInitial; ++i)
        places.emplace_hint(places.end(), i, StatCounter{});
    nodes.reserve(kInitial);
    while (!places.empty())
        nodes.push_back(places.extract(places.begin()));
}

// Takes over the node. An empty one, which extract gives for an absent key, is ignored, so callers
// need not test first. A kept node still holds its old key and counter.
void StatCounterPool::Keep(Node node)
{
    if (!node.empty())
        nodes.push_back(std::move(node));
}

// The last node kept is the first one taken; the moved-out slot is popped at once, so the vector
// holds full nodes only.
StatCounterPool::Node StatCounterPool::Take()
{
    if (nodes.empty())
        return {};
    Node node = std::move(nodes.back());
    nodes.pop_back();
    return node;
}

// Finds or makes the counter, then reports it. With the pool empty the map allocates a node as
// usual. A new counter starts at delta, as if it had stood at 0, and an existing one keeps its
// first name.
int32_t SaveData::AddValue(const char* name, uint32_t nameHash, int32_t delta, bool lifetime, bool notify)
{
    std::map<uint32_t, StatCounter>& counters = lifetime ? lifetimeCounters : gameCounters;
    auto it = counters.find(nameHash);
    if (it == counters.end())
    {
        StatCounterPool::Node node = m_counterPool.Take();
        if (node.empty())
        {
            it = counters.emplace(nameHash, StatCounter{}).first;
        }
        else
        {
            // A reused node still carries the counter it held before, so the key is set before the
            // insertion sorts by it, and name, hash and value are all replaced below.
            node.key() = nameHash;
            it = counters.insert(std::move(node)).position;
        }
        it->second.name = name;
        it->second.nameHash = nameHash;
        it->second.value = delta;
    }
    else
    {
        it->second.value = WrappingAdd(it->second.value, delta);
    }
    // Copied out before the achievements are told, so the answer does not depend on what that call
    // does to the maps.
    const int32_t value = it->second.value;
    if (notify)
        GetAchievementService().CheckSpecific(value, nameHash);
    return value;
}

// Works through a difference so that making the counter and notifying stay in AddValue. With 5 in
// the lifetime map alone and 1 asked for there, old is 5, the delta is -4 and the counter ends at
// 1.
int32_t SaveData::SetValue(const char* name, int32_t value, bool lifetime, bool notify)
{
    const uint32_t hash = HashName(name);
    const int32_t old = GetValueByHash(hash);
    AddValue(name, hash, WrappingDifference(value, old), lifetime, notify);
    return old;
}

// A game counter hides a lifetime counter of the same hash, even when the game's value is 0.
int32_t SaveData::GetValueByHash(uint32_t nameHash) const
{
    auto it = gameCounters.find(nameHash);
    if (it != gameCounters.end())
        return it->second.value;
    it = lifetimeCounters.find(nameHash);
    if (it != lifetimeCounters.end())
        return it->second.value;
    return 0;
}

int32_t SaveData::GetValue(const char* name) const
{
    return GetValueByHash(HashName(name));
}

bool SaveData::HasValue(const char* name) const
{
    return HasValueByHash(HashName(name));
}

// Tells a counter that stands at 0 from one that is absent, which GetValueByHash cannot.
bool SaveData::HasValueByHash(uint32_t nameHash) const
{
    return gameCounters.count(nameHash) != 0 || lifetimeCounters.count(nameHash) != 0;
}

// Extracted rather than erased, so that the nodes return to the pool; a hash found in neither map
// changes nothing.
void SaveData::RemoveValue(uint32_t nameHash)
{
    m_counterPool.Keep(gameCounters.extract(nameHash));
    m_counterPool.Keep(lifetimeCounters.extract(nameHash));
}

void SaveData::NotifyAchievements()
{
    AchievementService& achievements = GetAchievementService();
    for (const auto& [hash, counter] : lifetimeCounters)
        achievements.CheckSpecific(counter.value, hash);
    for (const auto& [hash, counter] : gameCounters)
        achievements.CheckSpecific(counter.value, hash);
}

void SaveData::ClearGameValues()
{
    // The nodes are handed to the pool one by one, since clear() would free them and the next game
    // would have to allocate again.
    while (!gameCounters.empty())
        m_counterPool.Keep(gameCounters.extract(gameCounters.begin()));
    // A delay that has reached kPostingDelay means its side has been signed in for the full
    // second.
    if (m_providerDelay >= kPostingDelay || m_networkDelay >= kPostingDelay)
    {
        const char* board = GetTotalLeaderboardName();
        // Read after the clearing: with the game map empty, the answer can only come from the
        // lifetime map, so the lifetime total is posted.
        const int32_t all = GetValue("all");
        MatchmakingManager::GetInstance().RequestScores(board, all);
        GetOnlineServices().SubmitScore(board, all);
    }
}

// ============================================================================
// Achievements
// ============================================================================

int32_t SaveData::GetAchievementState(uint32_t idHash) const
{
    // The queue is asked first, so an achievement held in both maps counts as queued until its
    // time runs out.
    if (queuedAchievements.count(idHash) != 0)
        return 2;
    if (unlockedAchievements.count(idHash) != 0)
        return 1;
    return 0;
}

bool SaveData::QueueAchievement(const char* id, uint32_t idHash)
{
    if (GetAchievementState(idHash) != 0)
        return false;
    QueuedAchievement entry;
    if (!MakeAchievement(entry, id, queuedAchievements.empty() ? kFirstQueueTime : kQueueTime))
        return false;
    queuedAchievements.emplace(idHash, entry);
    return true;
}

// Stores the entry with time 0 and replaces one of the same hash; a refused id leaves the map as
// it was.
bool SaveData::MarkAchievementUnlocked(const char* id, uint32_t idHash)
{
    QueuedAchievement entry;
    if (!MakeAchievement(entry, id, 0.0f))
        return false;
    unlockedAchievements[idHash] = entry;
    return true;
}

void SaveData::ResubmitUnlockedAchievements()
{
    if (!GetOnlineServices().IsProviderSignedIn(kAchievementProvider) && !IsSocialNetworkAuthenticated())
        return;
    AchievementService& achievements = GetAchievementService();
    for (const auto& [hash, entry] : unlockedAchievements)
    {
        // The same test TickQueue uses for a fresh achievement, so ids that were unlocked as menu
        // items are not reported here.
        if (StartsWithDigit(entry.id))
            achievements.ReportAchievement(entry.id);
    }
}

// ============================================================================
// Per-mode values and the tick
// ============================================================================

void SaveData::DecrementWaveCounts()
{
    // A count of 0 drops to -1 and then stays there, however many more times this runs.
    for (auto& counts : waveCounts)
    {
        for (auto& [index, games] : counts)
        {
            if (games >= 0)
                --games;
        }
    }
}

void SaveData::ResetBestCombo()
{
    bestComboCount = 0;
    for (int32_t& type : bestComboTypes)
        type = -1;
}

bool SaveData::GetNetworkOptOut() const
{
    return GetValue("preferredNetwork") != 0;
}

// Opting in removes the counter instead of storing 0, so the document carries nothing for it.
// Opting out twice adds a difference of 0.
void SaveData::SetNetworkOptOut(bool optOut)
{
    if (optOut)
        SetValue("preferredNetwork", 1, true, false);
    else
        RemoveValue(HashName("preferredNetwork"));
}

// With today at 100, a last game on day 99 or 100 keeps the streak; day 98 removes it, and so does
// a day after today, as when the clock was set back.
void SaveData::ResetBrokenDayStreaks(int32_t today)
{
    for (int32_t mode = 0; mode < kGameModeCount; ++mode)
    {
        if (lastGameDay[mode] != today && lastGameDay[mode] != today - 1)
            RemoveValue(HashName(FormatModeKey("%s_days", mode).CStr()));
    }
}

void SaveData::RecordNormalEnd(int32_t gameMode, int32_t hour, int32_t today)
{
    // Handled before the mode is tested, so a game of an unknown mode still counts as a night
    // game.
    if (hour >= 2 && hour <= 4)
    {
        static const char* const kNight = "games_at_grave_yard_time";
        AddValue(kNight, HashName(kNight), 1, true, true);
    }
    if (gameMode < 0 || gameMode >= kGameModeCount)
        return;

    const Pelvane::AsciiString key = FormatModeKey("%s_days", gameMode);
    const uint32_t hash = HashName(key.CStr());
    const int32_t last = lastGameDay[gameMode];
    // With today at 100 and a streak of 3, a last game on day 99 makes it 4, day 100 leaves it at
    // 3 and day 97 sets it back to 1. A mode without a counter starts at 1, whatever its last day.
    if (last == today - 1)
        AddValue(key.CStr(), hash, 1, true, true);
    else if (!HasValueByHash(hash))
        AddValue(key.CStr(), hash, 1, true, true);
    else if (last != today)
        SetValue(key.CStr(), 1, true, true);
    // Stored last, since the branches above compare with the day of the previous game.
    lastGameDay[gameMode] = today;
}

// Only one entry counts down per call, so popups follow one another. With a dt of 0.016 a fresh
// 2.9 falls to 2.884, which crosses 2.89 and is announced in its first frame; the entry then stays
// queued until it reaches 0.
void SaveData::TickQueue(float dt)
{
    // The entry with the smallest time below the parked mark; the first in
    // hash order among equals.
    auto next = queuedAchievements.end();
    for (auto it = queuedAchievements.begin(); it != queuedAchievements.end(); ++it)
    {
        if (it->second.time < kParkedTime && (next == queuedAchievements.end() || it->second.time < next->second.time))
            next = it;
    }
    if (next == queuedAchievements.end())
        return;

    const uint32_t hash = next->first;
    const float before = next->second.time;
    next->second.time -= dt;
    // True only in the call where the time crosses the mark, so an entry loaded with less time
    // left is not announced again. A dt large enough to reach 0 as well announces and finishes the
    // entry in one call.
    if (before >= kAnnounceTime && next->second.time < kAnnounceTime)
    {
        // Copied: the calls below may queue further achievements.
        const QueuedAchievement entry = next->second;
        if (StartsWithDigit(entry.id))
            GetAchievementService().ReportAchievement(entry.id);
        else
            GetMenuServices().UnlockItemByCode(hash);
        GetAchievementService().ShowUnlockPopup(hash);
        // Looked up again because the calls above may have changed the queue; an entry that is
        // gone needs no finishing.
        next = queuedAchievements.find(hash);
        if (next == queuedAchievements.end())
            return;
    }
    if (next->second.time <= 0.0f)
    {
        // Copied before the erase below destroys the entry that next points to.
        QueuedAchievement done = next->second;
        done.time = 0.0f;
        unlockedAchievements[hash] = done;
        queuedAchievements.erase(next);
    }
}

void SaveData::PostUnpostedScores()
{
    for (int32_t mode = 0; mode < kGameModeCount; ++mode)
    {
        const int32_t score = unpostedScores[mode];
        if (score < 1)
            continue;
        const char* board = GetLeaderboardName(mode);
        MatchmakingManager::GetInstance().RequestScores(board, score);
        GetOnlineServices().SubmitScore(board, score);
        // Cleared once the score has been handed over, so a later sign-in does not post it again.
        unpostedScores[mode] = 0;
    }
}

void SaveData::Tick(float dt)
{
    TickQueue(dt);

    // Each delay runs to kPostingDelay while its providers stay signed in;
    // the other delay's pending completion takes over the resubmission.
    const bool networkPending = m_networkDelay > 0.0f && m_networkDelay < kPostingDelay;
    if (GetOnlineServices().IsProviderSignedIn(kAchievementProvider))
    {
        // Once the delay has passed kPostingDelay it stops growing, which makes its work happen
        // once per sign-in; signing out sets it to 0 and starts it over.
        if (m_providerDelay < kPostingDelay)
        {
            m_providerDelay += dt;
            // networkPending was read before either delay moved. When both reach one second in the
            // same call, this side therefore stands back and the network side below resubmits.
            if (m_providerDelay >= kPostingDelay && !networkPending)
                ResubmitUnlockedAchievements();
        }
    }
    else
    {
        m_providerDelay = 0.0f;
    }

    if (IsSocialNetworkAuthenticated())
    {
        if (m_networkDelay < kPostingDelay)
        {
            m_networkDelay += dt;
            if (m_networkDelay >= kPostingDelay)
            {
                PostUnpostedScores();
                // A provider delay strictly between 0 and one second will resubmit by itself when
                // it completes. At 0 or already complete, the task falls to this side.
                if (!(m_providerDelay > 0.0f && m_providerDelay < kPostingDelay))
                    ResubmitUnlockedAchievements();
            }
        }
    }
    else
    {
        m_networkDelay = 0.0f;
    }
}

// ============================================================================
// The game task's hooks
// ============================================================================

namespace
{

void AddPlayTimeHook(float dt)
{
    if (game_work.saveData != nullptr)
        game_work.saveData->timeSinceStarfruitSpawn += dt;
}

void TickHook(float dt)
{
    if (game_work.saveData != nullptr)
        game_work.saveData->Tick(dt);
}

int32_t BestComboFruitTypesHook()
{
    return game_work.saveData != nullptr ? game_work.saveData->bestComboCount : 0;
}

void SetFrameFlagHook(bool set)
{
    if (game_work.saveData != nullptr)
        game_work.saveData->frameFlag = set ? 1 : 0;
}

void RecordNormalEndHook(int32_t gameMode, int32_t hour, int32_t day)
{
    if (game_work.saveData != nullptr)
        game_work.saveData->RecordNormalEnd(gameMode, hour, day);
}

// The words of the UI scripts' expressions that name no variable: the
// counters of whichever save data the game holds at the time.
class SaveDataCounters final : public IExpressionCounters
{
public:
    // HasValue is asked first so that a counter at 0 is found while an unknown word is not; value
    // stays untouched for the latter.
    bool FindCounter(const Pelvane::AsciiString& name, int32_t& value) const override
    {
        const SaveData* data = game_work.saveData;
        if (data == nullptr || !data->HasValue(name.CStr()))
            return false;
        value = data->GetValue(name.CStr());
        return true;
    }
};

// Lives as long as the program, because SetExpressionCounters is given its address.
const SaveDataCounters saveDataCounters;

} // namespace

void SetSaveWinner(int32_t winner)
{
    if (game_work.saveData != nullptr)
        game_work.saveData->goWinner = winner;
}

// The game's counters are the player's lifetime statistics; the
// achievements see them at the end of the game (NotifyAchievements).
void AddSaveCounter(const char* name, int32_t amount)
{
    if (game_work.saveData != nullptr)
        game_work.saveData->AddValue(name, HashName(name), amount, true, false);
}

int32_t ReadSaveCounter(const char* name)
{
    return game_work.saveData != nullptr ? game_work.saveData->GetValue(name) : 0;
}

// The game-over sequence's words back to "not shown yet".
void ResetResultWords()
{
    SaveData* data = game_work.saveData;
    if (data == nullptr)
        return;
    // goBombHitTime is not among these: it keeps its value, and the save document includes the
    // game's state while it is above 0.
    data->goState = -1;
    data->goTime = -1.0f;
    data->goBody = -1;
    data->goHead = -1;
    data->goFruit = -1;
    data->goFact = -1;
    data->goShowHighScore = 0;
    data->goSetScore = 0;
    data->goWinner = -1;
    data->goTransition = -1.0f;
}

void InstallSaveDataHooks()
{
    GameHooks& hooks = GetGameHooks();
    hooks.addPlayTime = AddPlayTimeHook;
    hooks.tickSaveData = TickHook;
    hooks.bestComboFruitTypes = BestComboFruitTypesHook;
    hooks.setSaveFrameFlag = SetFrameFlagHook;
    hooks.recordNormalEnd = RecordNormalEndHook;
    SetExpressionCounters(&saveDataCounters);
}
