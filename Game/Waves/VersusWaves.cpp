// The waves of online versus: the sequence both devices build from the same
// seed, the owners of its fruit, the catch-up of a trailing player and the
// wave message both sides exchange at each wave start.
//
// Sections:
//   1. The link to the match
//   2. Building the sequence
//   3. Taking entries and owners, the catch-up
//   4. The exchange at each wave start
#include "Game/Waves/WaveManager.h"

#include "Core/Log.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Waves/PowerUpManager.h"
#include "Game/Waves/VersusMatch.h"
#include "Game/Waves/VersusPackets.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

constexpr int32_t kOnlineVersusMode = 6;
// The nonce of a wave message: 1 to this.
constexpr uint64_t kNonceRange = 32523;
// A fill that keeps drawing waves that wait nothing stops after this many.
constexpr size_t kMaxFillEntries = 1024;

// The time left of the running game: the countdown's, else the saved one.
float SessionTimeLeft()
{
    float remaining = 0.0f;
    if (GetGameAppServices().GetTimerRemaining(remaining))
        return remaining;
    return game_work.saveData != nullptr ? game_work.saveData->timer : 0.0f;
}

void SetSessionTimeLeft(float seconds)
{
    GetGameAppServices().SetTimerRemaining(seconds);
    if (game_work.saveData != nullptr)
        game_work.saveData->timer = seconds;
}

int32_t OtherPlayer(int32_t owner)
{
    return owner == 1 ? 2 : 1;
}

} // namespace

// ---------------------------------------------------------------------------
// 1. The link to the match
// ---------------------------------------------------------------------------

bool VersusWaveLink::IsMatchOn()
{
    return VersusMatch::GetMatch() != nullptr;
}

int32_t VersusWaveLink::GetLocalPlayerNumber()
{
    return VersusMatch::GetLocalPlayerNumber();
}

bool VersusWaveLink::Send(VersusWavePacket& message)
{
    return VersusMatch::SendPacket(message, true);
}

void VersusWaveLink::GiveUp()
{
    VersusMatch::Quit(VersusMatch::kQuitReasonTimeout);
}

VersusWaveLink& WaveManager::GetVersusLink()
{
    static VersusWaveLink matchInPlay;
    return versusLink != nullptr ? *versusLink : matchInPlay;
}

// ---------------------------------------------------------------------------
// 2. Building the sequence
// ---------------------------------------------------------------------------

bool WaveManager::HasShortVersusWave(const std::vector<WaveInfo>& waves)
{
    return std::any_of(waves.begin(), waves.end(),
                       [](const WaveInfo& wave) { return wave.wait <= kVersusShortWave; });
}

void WaveManager::BuildVersusWaveSequence()
{
    versusSequence.reset();
    versusSequenceEntry.reset();
    const std::vector<WaveInfo>& waves = modes[kOnlineVersusMode].waves[0];
    if (waves.empty())
        return;
    if (!HasShortVersusWave(waves))
    {
        PELVANE_LOG_ERROR("Online versus: no wave of the list waits %.1f s or less; the waves cannot be shared",
                          static_cast<double>(kVersusShortWave));
        return;
    }
    versusSequence = std::make_unique<VersusSequence>();
    versusSequenceEntry = std::make_unique<VersusSequenceEntry>();
    VersusSequence& list = *versusSequence;

    uint64_t total = 0;
    for (const WaveInfo& wave : waves)
        total += static_cast<uint64_t>(std::max(wave.chance, 0));
    const int32_t last = static_cast<int32_t>(waves.size()) - 1;
    const auto choose = [&]() {
        const uint64_t r = WaveRandom::WideBelow(*generatorInUse, total);
        uint64_t running = 0;
        for (int32_t i = 0; i <= last; ++i)
        {
            running += static_cast<uint64_t>(std::max(waves[i].chance, 0));
            if (running >= r)
                return i;
        }
        return last;
    };
    // The first of the shortest waves: what a fill takes when the draws
    // keep finding waves too long for it.
    int32_t shortest = 0;
    for (int32_t i = 1; i <= last; ++i)
    {
        if (waves[i].wait < waves[shortest].wait)
            shortest = i;
    }

    float left = kVersusFillSeconds;
    while (left > 1.0f)
    {
        if (list.size() >= kMaxFillEntries)
        {
            PELVANE_LOG_ERROR("Online versus: the waves drawn wait too little to fill %.0f s; %zu are kept",
                              static_cast<double>(kVersusFillSeconds), list.size());
            break;
        }
        int32_t chosen = choose();
        for (int32_t redraw = 0; left + 1.0f < waves[chosen].wait; ++redraw)
        {
            if (redraw == kVersusRedraws)
            {
                chosen = shortest;
                break;
            }
            chosen = choose();
        }
        AppendSequenceEntry(list, chosen, false);
        left -= waves[chosen].wait;
    }

    InterleaveMirroredEntries(list);
    const int32_t secondLast = std::max(last - 1, 0);
    for (int i = 0; i < 4; ++i)
        AppendSequenceEntry(list, secondLast, true);
    AddSharedObjects(list);
    AppendSequenceEntry(list, last, true);
}

void WaveManager::AppendSequenceEntry(VersusSequence& list, int32_t waveIndex, bool closing)
{
    const std::vector<WaveInfo>& waves = modes[kOnlineVersusMode].waves[0];
    VersusSequenceEntry entry;
    entry.waveIndex = waveIndex;
    const int32_t p = static_cast<int32_t>(WaveRandom::Percentage(*generatorInUse));

    // The owner 1 share: above the threshold a draw gives owner 1. 50 is
    // the balanced one.
    int32_t threshold = 50;
    if (p < 20)
        threshold = 5;
    else if (p < 40)
        threshold = 95;
    else if (p < 50)
        threshold = 35;
    else if (p < 60)
        threshold = 65;
    int32_t next = p < 51 ? 2 : 1;

    const int32_t objects =
        waveIndex >= 0 && waveIndex < static_cast<int32_t>(waves.size()) ? waves[waveIndex].objectEstimate : 0;
    for (int32_t i = 0; i < objects; ++i)
    {
        int32_t owner = 0;
        if (closing)
        {
            owner = next;
            next = OtherPlayer(next);
        }
        else if (threshold == 50 && std::abs(entry.counts[1] - entry.counts[2]) >= 2)
        {
            owner = entry.counts[1] < entry.counts[2] ? 1 : 2;
        }
        else
        {
            owner = static_cast<int32_t>(WaveRandom::Percentage(*generatorInUse)) > threshold ? 1 : 2;
        }
        ++entry.counts[owner];
        entry.owners.push_back(owner);
    }
    list.push_back(std::move(entry));
}

void WaveManager::InterleaveMirroredEntries(VersusSequence& list)
{
    VersusSequence mirrored;
    for (VersusSequenceEntry& entry : list)
    {
        VersusSequenceEntry copy = entry;
        for (int32_t& owner : copy.owners)
        {
            if (owner == 1 || owner == 2)
                owner = OtherPlayer(owner);
        }
        std::swap(copy.counts[1], copy.counts[2]);
        mirrored.push_back(std::move(copy));
        mirrored.push_back(std::move(entry));
    }
    list = std::move(mirrored);
}

void WaveManager::AddSharedObjects(VersusSequence& list)
{
    int32_t sinceShared = 0;
    for (VersusSequenceEntry& entry : list)
    {
        for (int32_t& owner : entry.owners)
        {
            const uint32_t p = WaveRandom::Percentage(*generatorInUse);
            if ((p < 5 || sinceShared >= 5) && entry.counts[3] < 2)
            {
                --entry.counts[owner];
                ++entry.counts[3];
                owner = 3;
                sinceShared = 0;
            }
        }
        ++sinceShared;
    }
}

// ---------------------------------------------------------------------------
// 3. Taking entries and owners, the catch-up
// ---------------------------------------------------------------------------

bool WaveManager::PopSequenceEntry(VersusSequence& list, VersusSequenceEntry& current)
{
    if (list.empty())
        return false;
    current = std::move(list.front());
    list.pop_front();
    return true;
}

bool WaveManager::PopFrontOwner(VersusSequenceEntry& entry, int32_t& owner)
{
    if (entry.owners.empty())
        return false;
    owner = entry.owners.front();
    entry.owners.erase(entry.owners.begin());
    return true;
}

bool WaveManager::BalanceVersusSpawns(VersusSequenceEntry& entry, int32_t a, int32_t b)
{
    const int64_t lead = static_cast<int64_t>(a) - b;
    if (lead > -6 && lead < 6)
        return false;
    if (WaveRandom::Percentage(*generatorInUse) > 59)
        return false;
    const int32_t leader = a > b ? 1 : 2;
    const auto count = std::count(entry.owners.begin(), entry.owners.end(), leader);
    if (count == 0)
        return false;
    // Any of the leader's objects, however many the entry holds.
    auto pick = static_cast<int64_t>(
        WaveRandom::WideBelow(*generatorInUse, static_cast<uint64_t>(count)));
    for (int32_t& owner : entry.owners)
    {
        if (owner != leader || pick-- != 0)
            continue;
        owner = OtherPlayer(leader);
        --entry.counts[leader];
        ++entry.counts[owner];
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// 4. The exchange at each wave start
// ---------------------------------------------------------------------------

void WaveManager::SendWaveMessage(const SentWave& sent)
{
    const uint64_t h = Pelvane::RandomGenerator::Global().Next();
    VersusWavePacket message(static_cast<uint32_t>(sent.wave), sent.score, sent.timeLeft);
    message.nonce = static_cast<uint32_t>(((h * kNonceRange) >> 32) + 1);
    GetVersusLink().Send(message);
}

void WaveManager::SendVersusWave()
{
    // A wave's first message fixes what it tells: the catch-up of both
    // sides works from the same two scores only while every resend
    // repeats them.
    if (versusSent.wave != waveCount[0])
    {
        versusSentBefore = versusSent;
        versusSent.wave = waveCount[0];
        versusSent.score = GetGameAppServices().GetScore(1);
        versusSent.timeLeft = SessionTimeLeft();
    }
    ownScore = versusSent.score;
    SendWaveMessage(versusSent);

    versusSynchronised = 0;
    versusWaiting = 1;
    versusResendTimer = 0.0f;
    ++versusMessagesSent;
    if (versusWaitTimer > kVersusGiveUpSeconds)
        GetVersusLink().GiveUp();
}

void WaveManager::OnOpponentWave(uint32_t wave, float timeLeft)
{
    // Any report shows the opponent is there.
    versusWaitTimer = 0.0f;
    versusMessagesSent = 0;
    if (wave > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        return;
    const int32_t reported = static_cast<int32_t>(wave);
    const int32_t own = waveCount[0];

    // An opponent that repeats a wave this side is past (or has already
    // synchronised) did not get this side's message: it is answered with
    // the message as first sent, at most once a resend period, so that two
    // sides that both answer do not echo each other.
    const SentWave* asked = nullptr;
    if (reported == own && versusWaiting == 0 && versusSent.wave == own)
        asked = &versusSent;
    else if (reported == own - 1 && versusSentBefore.wave == reported)
        asked = &versusSentBefore;
    if (asked != nullptr && versusAnswerTimer > kVersusResendSeconds)
    {
        versusAnswerTimer = 0.0f;
        SendWaveMessage(*asked);
    }

    // Older reports tell nothing this side still needs; a report for the
    // wave this side needs next is kept until it is used.
    if (reported < own)
        return;
    const int32_t needed = versusWaiting != 0 ? own : own + 1;
    if (versusReportReceived != 0 && opponentWave == needed && reported != needed)
        return;
    versusReportReceived = 1;
    opponentWave = reported;
    opponentScore = GetGameAppServices().GetScore(2);
    // Only a time the game could have left counts.
    opponentTimeLeft = timeLeft >= 0.0f && timeLeft <= kVersusGameSeconds ? timeLeft : -1.0f;
}

bool WaveManager::WaitForVersusSync(int32_t player)
{
    stepHeld = true;
    PowerUpManager::GetInstance().clockSpeed = 0.0f;

    if (versusReportReceived != 0 && waveCount[player] == opponentWave && versusWaiting != 0)
    {
        versusSynchronised = 1;
        versusWaiting = 0;
        versusReportReceived = 0;
        TraceSession("wave-sync", opponentWave);
        if (opponentTimeLeft > SessionTimeLeft())
            SetSessionTimeLeft(opponentTimeLeft);
        const WaveInfo* wave = currentWave[player];
        if (versusSequenceEntry != nullptr && wave != nullptr && wave->chance >= 1)
        {
            const bool second = GetVersusLink().GetLocalPlayerNumber() == 2;
            BalanceVersusSpawns(*versusSequenceEntry, second ? opponentScore : ownScore,
                                second ? ownScore : opponentScore);
        }
    }
    else if (versusWaiting != 0 && versusWaitTimer > kVersusResendSeconds &&
             versusResendTimer > kVersusResendSeconds)
    {
        SendVersusWave();
    }
    return true;
}

bool WaveManager::IsWaitingForOpponent()
{
    return GetVersusLink().IsMatchOn() && versusSynchronised == 0 && versusWaiting != 0 &&
           versusWaitTimer > kVersusNoticeSeconds;
}

int32_t WaveManager::GetVersusTimeoutSeconds() const
{
    return static_cast<int32_t>(kVersusGiveUpSeconds - versusWaitTimer);
}
