/*
 * Keeps the scores of three player slots and drives their display. AddScore runs points through
 * the module-wide filter, stores the result, may give a miss back, then tells listeners, the
 * trace, the statistics and the opponent. Update runs separately each frame: it moves a float
 * counter towards each stored score, publishes its whole part and derives the shown best from
 * player 0's counter. BeginGame prepares both halves for a new game. The filter, the event and the
 * miss-cross display live in one function-local module object, so they are shared by every
 * ScoreTask.
 */
#include "Game/App/Hud/ScoreTask.h"

#include "Core/Strings/StringHash.h"
#include "Game/App/Flow/GameTrace.h"
#include "Game/Session/Core/GameModes.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Game/Waves/PowerUpManager.h"
#include "UI/ComponentBase/Component.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

constexpr int32_t kArcade = 2;
constexpr int32_t kFirstVersusMode = 4;
constexpr int32_t kTwoPlayerClassic = 5;
constexpr int32_t kOnlineVersus = 6;
// The shown score aims this far past the real one, so that it reaches the
// whole number; it closes a tenth of the gap a frame, rising by at most the
// step (times ten in arcade).
constexpr float kDisplayLead = 0.6f;
constexpr float kDisplayCatchUp = 0.1f;
constexpr float kDisplayStep = 0.3f;
constexpr float kArcadeDisplayFactor = 10.0f;

const Pelvane::AsciiString& GetFruitAnimation()
{
    static const Pelvane::AsciiString name("getFruit");
    return name;
}

const Pelvane::AsciiString& ChangeColourAnimation()
{
    static const Pelvane::AsciiString name("changeColour");
    return name;
}

// Where the opponent shows a combo message of the score board.
constexpr int32_t kComboMessagePosition = -500;

std::vector<std::string>& NeighbourLog()
{
    static std::vector<std::string> log;
    return log;
}

// The log keeps the latest calls only: a program that never installs a
// display of its own does not grow it without end.
constexpr size_t kNeighbourLogLimit = 4096;

void Record(const char* format, auto... args)
{
    char line[128];
    // A longer line is cut to 127 characters and still ends in a null.
    std::snprintf(line, sizeof line, format, args...);
    std::vector<std::string>& log = NeighbourLog();
    // At 4096 lines the oldest 2048 go in one step, so the costly shift of the vector happens once
    // in 2048 calls and not on each one.
    if (log.size() == kNeighbourLogLimit)
        log.erase(log.begin(), log.begin() + kNeighbourLogLimit / 2);
    log.emplace_back(line);
}

class RecordingMissCrossDisplay final : public IMissCrossDisplay
{
public:
    void SetMissCross(int32_t gameMode, int32_t player, int32_t action, int32_t misses) override
    {
        Record("SetMissCross %d %d %d %d", gameMode, player, action, misses);
    }
};

// The module's state, made on first use.
struct ScoreModule
{
    // Must stay the first member: Module() initialises the struct by position and passes the
    // default filter here.
    ScoreTask::ScoreFilter filter;
    ScoreTask::ScoreChangedEvent scoreChanged;
    RecordingMissCrossDisplay defaultCrosses;
    // Points into the same object, so a copy of the struct would still refer to the original's
    // display.
    IMissCrossDisplay* crosses = &defaultCrosses;
};

int DefaultScoreFilter(int points);

// Scores stop at the ends of the 32-bit range rather than wrap: a product of
// |points| and two multipliers below 2^31 each fits in 64 bits.
int32_t Saturate(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

ScoreModule& Module()
{
    static ScoreModule module{ScoreTask::ScoreFilter(&DefaultScoreFilter)};
    return module;
}

// The factor is asked for with the points themselves, since gains and losses are scaled
// differently. The product is formed in 64 bits and then clamped.
int DefaultScoreFilter(int points)
{
    if (game_work.gameMode != 2)
        return points;
    const int64_t factor = PowerUpManager::GetInstance().GetScoreFactor(points);
    return Saturate(static_cast<int64_t>(points) * factor);
}

uint8_t MissesOf(int32_t player)
{
    // An index outside the player slots counts as no misses, which keeps the read inside the
    // array.
    return player >= 0 && player < ScoreTask::kPlayers ? game_work.misses[player] : 0;
}

bool ModeKeepsBest(int32_t mode)
{
    // Guards the index into modeHighScores; callers test it before they touch the array.
    return mode >= 0 && mode < kGameModeCount;
}

int32_t AddStatistic(SaveData& save, const char* name, int32_t points, bool lifetime, bool notify)
{
    return save.AddValue(name, Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name))), points, lifetime,
                         notify);
}

} // namespace

ScoreTask::ScoreTask()
{
    char name[16];
    for (int32_t p = 0; p < kPlayers; ++p)
    {
        std::snprintf(name, sizeof name, "scoreTextP%d", p);
        players[p].text.Init(name, 0);
    }
    highScoreVar.Init("scoreTextHighScore", 0);
}

ScoreTask::~ScoreTask() = default;

// Without a HUD screen nothing advances: the counters and published numbers keep their values
// until the screen is there.
bool ScoreTask::Update(float)
{
    KestUI::Component* hud = hudScreen.Get();
    if (hud == nullptr)
        return true;

    const int32_t mode = game_work.gameMode;
    // The display catches up a tenth of the gap a frame, at most cap.
    float cap = static_cast<float>(GetVersusClassicMultiplier(0)) * kDisplayStep;
    if (mode == kArcade)
        cap *= kArcadeDisplayFactor;
    for (Player& p : players)
    {
        // The jump replaces the gradual count after a game start, so a score set before the first
        // display update appears at once.
        if (p.snapDisplay != 0)
        {
            p.displayed = static_cast<float>(p.score);
            p.snapDisplay = 0;
        }
        // The cast below drops the fraction, so a counter closing in on exactly 5 would keep
        // showing 4. Aiming at 5.6 lets it pass 5.0 without reaching 6. Below zero the lead is
        // negative because the cast rounds towards zero: -5 aims at -5.6 and shows -5.
        const float target = static_cast<float>(p.score) + (p.score < 0 ? -kDisplayLead : kDisplayLead);
        const float step = (target - p.displayed) * kDisplayCatchUp;
        // A negative step is below the cap and passes whole. A fall from 100 to 0 starts with (0.6
        // - 100) * 0.1, about -9.9 in one frame.
        p.displayed += step < cap ? step : cap;
        const int32_t shown = static_cast<int32_t>(p.displayed);
        // text still holds last frame's number here, so the test must come before the Set.
        if (shown > p.text.Get())
            hud->PlayAnimation(GetFruitAnimation(), true);
        p.text.Set(shown);
    }
    if (mode >= kFirstVersusMode)
        return true;

    const int32_t best = GetBest();
    const int32_t shownScore = players[0].text.Get();
    // The shown best follows the rolling counter once that passes the record: with 50 stored and
    // the counter at 63 it shows 63. Without a stored best it is 0, which hides both components
    // below.
    shownBest = best == 0 ? 0 : (best > shownScore ? best : shownScore);
    highScoreVar.Set(shownBest);
    ShowBest(bestScoreText, shownBest != 0);
    ShowBest(bestScoreValue, shownBest != 0);

    // With 50 stored, a score of 50 matches at once. A score of 60 has to wait until the counter
    // has rolled up to 60, because the shown best stays below it until then.
    if (shownBest == players[0].score && players[0].score >= 1 && bestReached == 0)
    {
        KestUI::Component* text = bestScoreText.Get();
        if (text != nullptr && text->HasAnimation(ChangeColourAnimation()))
            hud->PlayAnimation(ChangeColourAnimation(), true);
        // Set even when there is no animation to play, so the test passes once a game until
        // BeginGame clears it.
        bestReached = 1;
    }
    return true;
}

void ScoreTask::ShowBest(HudComponent& component, bool show)
{
    KestUI::Component* found = component.Get();
    if (found != nullptr && found->GetEnabledValue() != show)
        found->SetEnabled(show);
}

// The score is stored and any miss given back before the event fires, so listeners that read the
// task see the new state.
void ScoreTask::AddScore(int32_t points, int32_t player, bool countStatistics, bool sendToOpponent, bool bonus)
{
    const int32_t mode = game_work.gameMode;
    if (!ValidPlayer(player))
        return;
    // Refused points leave here before the filter, the event, the bonus sum and the statistics.
    if (!game_work.isGamePlaying.Get() && (mode == 4 || mode == kTwoPlayerClassic || mode == 7))
        return;

    ScoreFilter& filter = GetScoreFilter();
    const int32_t old = players[player].score;
    int32_t now = 0;
    if (mode == kTwoPlayerClassic)
    {
        // Trailing players catch up; a score may go below 0 and gives no
        // life back.
        const int32_t asked =
            points >= 1 ? Saturate(static_cast<int64_t>(points) * GetVersusClassicMultiplier(player)) : points;
        // The addition is done in 64 bits, so a score near the limit stops there and does not
        // wrap.
        now = Saturate(static_cast<int64_t>(old) + filter.Call(asked));
        players[player].score = now;
    }
    else
    {
        now = Saturate(static_cast<int64_t>(old) + filter.Call(points));
        if (now < 0 && mode != kOnlineVersus)
            now = 0;
        players[player].score = now;
        int32_t step = Fruit::GetCriticalSettings().newLifeAt;
        // A missing or negative setting falls back to the default, which also keeps the division
        // below from dividing by zero.
        if (step < 1)
            step = kDefaultNewLifeAt;
        // Integer division counts the multiples passed. With a step of 100, going from 95 to 105
        // moves from 0 to 1 and gives a miss back; going from 95 to 305 also gives just one. A
        // score that drops below a multiple and climbs over it again earns another.
        if (old / step < now / step && game_work.misses[player] > 0)
            GiveExtraLife(player);
    }

    // Fires even when old and now are equal, for example after a loss at score 0, so a listener
    // that cares must compare them.
    GetScoreChangedEvent().Fire(old, now, player);
    if (now != old)
    {
        if (GameTrace* trace = GameTrace::Get())
        {
            // The difference between two 32-bit scores can exceed 32 bits, hence the wider type.
            const int64_t delta = static_cast<int64_t>(now) - old;
            trace->Write("score " + std::to_string(player) + " " + (delta > 0 ? "+" : "") + std::to_string(delta) +
                         " " + std::to_string(now));
        }
    }

    // What follows counts the points as asked, before any multiplier.
    if (bonus)
        bonusPoints = Saturate(static_cast<int64_t>(bonusPoints) + points);
    // Losses are not taken off the statistics; they count gains alone.
    if (points >= 1 && countStatistics && player <= 1 && game_work.saveData != nullptr)
    {
        SaveData& save = *game_work.saveData;
        game_work.pointsTotal = AddStatistic(save, "all", points, true, false);
        if (game_work.upsideDown != 0)
            AddStatistic(save, "upside_down_points", points, false, true);
    }
    if (player == 1 && sendToOpponent)
    {
        WaveService& waves = GetWaveService();
        waves.SendVersusCombo(waves.GetWaveNumber(), points, kComboMessagePosition, kComboMessagePosition);
    }
}

void ScoreTask::GiveExtraLife(int32_t player)
{
    // The caller has checked that misses is above 0; an unsigned byte would wrap from 0 to 255.
    // The count drops first because the display restores cross misses + 1: from 2 misses it is
    // told 1 and plays cross 2 back.
    const uint8_t misses = --game_work.misses[player];
    Module().crosses->SetMissCross(game_work.gameMode, player, 1, misses);
    if (game_work.soundPool != nullptr)
        game_work.soundPool->Play("extra-life", 1.0f, 1.0f);
}

// The value is stored as given, without the filter or the stop at 0. An index above the last slot
// matches no player, yet a value of 0 still clears the bonus points.
void ScoreTask::SetScore(int32_t value, int32_t player)
{
    for (int32_t p = 0; p < kPlayers; ++p)
    {
        if (player < 0 || player == p)
            players[p].score = value;
    }
    if (value == 0)
    {
        bonusPoints = 0;
        Fruit::ResetScoreWithoutDouble();
    }
}

// Leaves snapDisplay and bestReached alone; BeginGame sets those.
void ScoreTask::Reset()
{
    for (Player& p : players)
    {
        p.score = 0;
        p.displayed = 0.0f;
        p.text.Set(0);
    }
    bonusPoints = 0;
    Fruit::ResetScoreWithoutDouble();
}

void ScoreTask::BeginGame()
{
    for (Player& p : players)
        p.snapDisplay = 1;
    Reset();
    bestReached = 0;
    if (game_work.gameMode >= kFirstVersusMode)
        return;
    KestUI::Component* text = bestScoreText.Get();
    // The text's "changeColour" decides whether there is a colour to undo, the same test Update
    // makes before playing it.
    if (text != nullptr && text->HasAnimation(ChangeColourAnimation()))
    {
        if (KestUI::Component* hud = hudScreen.Get())
            hud->PlayAnimation(Pelvane::AsciiString("resetColour"), true);
    }
}

int32_t ScoreTask::GetScore(int32_t player) const
{
    return ValidPlayer(player) ? players[player].score : 0;
}

int32_t ScoreTask::GetBest() const
{
    const SaveData* save = game_work.saveData;
    if (save == nullptr || !ModeKeepsBest(game_work.gameMode))
        return 0;
    return save->modeHighScores[game_work.gameMode];
}

bool ScoreTask::SetBestIfHigher(int32_t value)
{
    SaveData* save = game_work.saveData;
    if (save == nullptr || !ModeKeepsBest(game_work.gameMode))
        return false;
    int32_t& best = save->modeHighScores[game_work.gameMode];
    // An equal value is not stored and answers false.
    if (best >= value)
        return false;
    best = value;
    return true;
}

// Ask before SetBestIfHigher stores the score; afterwards the score equals the best and no longer
// beats it.
ScoreTask::NewBest ScoreTask::CheckNewBest() const
{
    NewBest result;
    if (game_work.saveData == nullptr || !ModeKeepsBest(game_work.gameMode))
    {
        result.noRecord = true;
        return result;
    }
    const int32_t best = GetBest();
    // A first game sets the best; it does not beat one.
    result.beatsStoredBest = best != 0 && players[0].score > best;
    return result;
}

int32_t ScoreTask::GetLeader() const
{
    if (players[1].score == players[2].score)
        return 0;
    return players[1].score > players[2].score ? 1 : 2;
}

int32_t ScoreTask::GetVersusStanding(int32_t player) const
{
    if (game_work.gameMode != kTwoPlayerClassic)
        return MissesOf(player);
    const float standing =
        static_cast<float>(GetScore(player)) / 250.0f - 3.0f * static_cast<float>(MissesOf(player));
    // The cast rounds towards zero: 1000 points with one miss give 4 - 3 = 1, and 625 points
    // without a miss give 2.5, so 2.
    return static_cast<int32_t>(standing);
}

int32_t ScoreTask::GetVersusClassicMultiplier(int32_t player) const
{
    if (game_work.gameMode != kTwoPlayerClassic)
        return 1;
    const int32_t other = player == 1 ? 2 : 1;
    const int32_t lead = GetVersusStanding(player) - GetVersusStanding(other);
    // A lead of 4 gives 8 and a deficit of 6 gives 13. The halving drops the remainder, so a lead
    // of 3 gives 9. From a lead of 10 on, the result is held at 5.
    const int32_t multiplier = 10 - lead / 2;
    return multiplier < 5 ? 5 : multiplier;
}

void ScoreTask::SetScoreFilter(const ScoreFilter& filter)
{
    // Swapping an empty delegate for the default lets AddScore call the filter without testing it.
    Module().filter = filter.IsEmpty() ? ScoreFilter(&DefaultScoreFilter) : filter;
}

ScoreTask::ScoreFilter& ScoreTask::GetScoreFilter()
{
    return Module().filter;
}

ScoreTask::ScoreChangedEvent& ScoreTask::GetScoreChangedEvent()
{
    return Module().scoreChanged;
}

void ScoreTask::SetMissCrossDisplay(IMissCrossDisplay* display)
{
    ScoreModule& module = Module();
    // The pointer is not owned: a display must stay alive until another one, or null, is
    // installed.
    module.crosses = display != nullptr ? display : &module.defaultCrosses;
}

const std::vector<std::string>& ScoreTask::GetNeighbourLog()
{
    return NeighbourLog();
}

void ScoreTask::ClearNeighbourLog()
{
    NeighbourLog().clear();
}
