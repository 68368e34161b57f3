// The versus HUD's bomb launchers, lead slider and win counter (see the
// header).
#include "Game/App/Hud/VersusBombsTask.h"

#include "Game/App/Commands/DelegateUICommand.h"
#include "Game/App/Components/ComponentSliderTexture.h"
#include "Game/App/Flow/GameScreens.h"
#include "Game/App/Flow/GameTrace.h"
#include "Game/App/Hud/ScoreTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Toy/ConveyorBeltMode.h"
#include "Game/Waves/WaveManager.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "UI/Values/UIValue.h"

#include <algorithm>
#include <cstdio>
#include <string>

using Pelvane::AsciiString;

namespace
{

// Turns score changes and UI commands into the state of the versus HUD. A score event enters
// OnScoreChanged, which chooses by game mode between moving the lead slider and updating one
// player's bomb meter and count. The "Versus" command works from the other end: a launch lowers
// the payer's count, spawns the bomb and takes points off the score board, while a reset restores
// the counts and replays a change from 0 to 0 to redraw the HUD. Bomb and win counts live in
// registered variables, and both players' meters share one remembered full height.
constexpr int32_t kTwoPlayerZen = 4;
constexpr int32_t kTwoPlayerClassic = 5;
constexpr int32_t kOnlineVersus = 6;
constexpr const char* kCommandName = "Versus";

// Published for the program's life.
Pelvane::RegisteredVarHandle<AsciiString> playerName1(AsciiString("playerName1"), AsciiString(""));
Pelvane::RegisteredVarHandle<AsciiString> playerName2(AsciiString("playerName2"), AsciiString(""));

// The full height of a bomb meter's fill, shared by both players; below 0
// until a fill was read.
float meterFullHeight = -1.0f;

// Only the two slider modes have a path. The null for other modes never reaches the component
// lookup, because OnScoreChanged calls UpdateSlider in those two modes alone.
const char* SliderPath(int32_t mode)
{
    if (mode == kTwoPlayerZen)
        return "ingameHudMultiLocalZenScreen.middle.slider";
    if (mode == kOnlineVersus)
        return "ingameHudOnlineScreen.middle.slider";
    return nullptr;
}

int32_t Score(int32_t player)
{
    return game_work.scoreBoard != nullptr ? game_work.scoreBoard->GetScore(player) : 0;
}

void Play(KestUI::Component* component, const char* animation)
{
    if (component != nullptr)
        component->PlayAnimation(AsciiString(animation), true);
}

// Checks the property's type id before the downcast, so a property that is absent or holds another
// type gives null and the caller skips it.
template <typename T>
KestUI::TypedComponentProperty<T>* Typed(KestUI::Component& component, const char* name)
{
    KestUI::ComponentProperty* property = component.FindProperty(AsciiString(name));
    if (property == nullptr || property->GetType() != KestUI::UIValueTraits<T>::kTypeId)
        return nullptr;
    return static_cast<KestUI::TypedComponentProperty<T>*>(property);
}

void Trace(const std::string& line)
{
    if (GameTrace* trace = GameTrace::Get())
        trace->Write(line);
}

} // namespace

VersusBombsTask::VersusBombsTask()
{
    bombsP1.Init(AsciiString("vsClassicBombCountP1"), 1);
    bombsP2.Init(AsciiString("vsClassicBombCountP2"), 1);
    winsP1.Init(AsciiString("vsWinsP1"), 0);
    winsP2.Init(AsciiString("vsWinsP2"), 0);

    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    command = new DelegateUICommand(kCommandName, KestUI::UICommandSignature(0, "String", "String"),
                                    DelegateUICommand::DelegateType(this, &VersusBombsTask::HandleVersusCommand));
    ui.RegisterCommand(command);
    // The registry deletes a second command of a name at once: this task's
    // is then not kept.
    if (ui.FindCommand(kCommandName) != command)
        command = nullptr;

    ScoreTask::GetScoreChangedEvent().Register({this, &VersusBombsTask::OnScoreChanged});
}

VersusBombsTask::~VersusBombsTask()
{
    // The delegate must name the same object and method as the one the constructor registered.
    // Removing it keeps the score event from calling into a deleted task.
    ScoreTask::GetScoreChangedEvent().UnRegister({this, &VersusBombsTask::OnScoreChanged});
    // The UI manager deletes the commands it still holds when it shuts
    // down: the command is this task's to delete only while it is held.
    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    if (command != nullptr && ui.FindCommand(kCommandName) == command)
    {
        // Taken out of the registry before the delete, so the UI manager is not left with a
        // pointer to a freed command.
        ui.UnregisterCommand(command);
        delete command;
    }
    command = nullptr;
}

DelegateUICommand* VersusBombsTask::GetCommand() const
{
    // Compares addresses without reading through the kept pointer, which may be stale once the UI
    // manager has deleted its commands.
    if (command == nullptr || KestUI::UIManager::GetInstance().FindCommand(kCommandName) != command)
        return nullptr;
    return command;
}

Pelvane::RegisteredVarHandle<AsciiString>& VersusBombsTask::GetPlayerNameVariable(int32_t player)
{
    return player == 2 ? playerName2 : playerName1;
}

int32_t VersusBombsTask::GetBombCount(int32_t player) const
{
    return player == 1 ? bombsP1.Get() : player == 2 ? bombsP2.Get() : 0;
}

int32_t VersusBombsTask::GetWins(int32_t player) const
{
    return player == 1 ? winsP1.Get() : player == 2 ? winsP2.Get() : 0;
}

float VersusBombsTask::SliderPosition(int32_t lead, int32_t range)
{
    // A range of 0 (or a negative one) would divide by zero: level.
    if (range <= 0)
        return 0.5f;
    // Holding the lead to the range keeps the result within 0 to 1. A lead of 50 with a range of
    // 200 gives (50 + 200) / 400 = 0.625; a lead of -300 is held to -200 and gives 0. The sum is
    // made in 64 bits, so a large range cannot overflow it.
    const int64_t held = std::clamp<int64_t>(lead, -static_cast<int64_t>(range), range);
    return static_cast<float>(static_cast<double>(held + range) / (2.0 * range));
}

int32_t VersusBombsTask::BombStep(int32_t score)
{
    // In C++ the remainder of a negative score is zero or negative, so 250 is added below 0: a
    // score of -10 gives 240, while 260 gives 10.
    const int32_t rest = score % kBombPoints;
    return rest < 0 ? rest + kBombPoints : rest;
}

void VersusBombsTask::ForgetMeterHeight()
{
    meterFullHeight = -1.0f;
}

void VersusBombsTask::OnScoreChanged(int oldScore, int newScore, int player)
{
    const int32_t mode = game_work.gameMode;
    if (mode == kTwoPlayerZen || mode == kOnlineVersus)
        UpdateSlider(newScore, player);
    else if (mode == kTwoPlayerClassic)
        UpdateBombMeter(oldScore, newScore, player);
}

void VersusBombsTask::UpdateSlider(int newScore, int player)
{
    KestUI::Component* found = KestUI::UIManager::GetInstance().FindComponent(SliderPath(game_work.gameMode));
    if (found == nullptr || !found->IsOfType(&KestUI::ComponentTypes::ComponentSliderTexture))
        return;
    auto* slider = static_cast<ComponentSliderTexture*>(found);
    // The event carries only the changed player's score, so the other side's is read from the
    // score board, or taken as 0 when there is no board.
    const int32_t other = Score(player == 1 ? 2 : 1);
    // Player 2's score minus player 1's.
    const int64_t difference = static_cast<int64_t>(newScore) - other;
    // Turned round for player 1, so a positive lead means player 2 is ahead whichever side scored.
    // Player 1 reaching 300 against 350 gives a difference of -50 and a lead of 50.
    const int64_t lead = player == 1 ? -difference : difference;
    // Two 32-bit scores can differ by more than 32 bits hold, so the lead is limited before it is
    // narrowed.
    const int32_t clampedLead = static_cast<int32_t>(std::clamp<int64_t>(lead, INT32_MIN + 1, INT32_MAX));
    const float position = SliderPosition(clampedLead, slider->GetGameScale());
    slider->SetScalePos(position);
    // Positions lie in 0 to 1 and the traced value starts at -1, so the first position is written
    // and an unchanged one is not written again.
    if (position != tracedSlider)
    {
        tracedSlider = position;
        char text[48];
        std::snprintf(text, sizeof(text), "versus-slider %.3f", static_cast<double>(position));
        Trace(text);
    }
}

void VersusBombsTask::UpdateBombMeter(int oldScore, int newScore, int player)
{
    // BombCount takes every number but 1 for player 2, and the launcher index is player - 1, so
    // any other player has to stop here.
    if (player != 1 && player != 2)
        return;
    Launcher& launcher = launchers[player - 1];
    const int32_t step = BombStep(newScore);
    // A step that falls earns a bomb: going from 240 to 260 takes the step from 240 to 10, while
    // 100 to 200 only raises it. The 0 to 0 change of a reset leaves the step equal and earns
    // nothing.
    if (step < BombStep(oldScore))
    {
        Play(launcher.button.Get(), "bombs");
        BombCount(player).Set(BombCount(player).Get() + 1);
        TraceBombs(player);
    }

    if (KestUI::Component* fill = launcher.meterFill.Get())
    {
        KestUI::FloatProperty* height = Typed<float>(*fill, "height");
        // The full height must be read before the SetValue below overwrites the same property.
        // Later calls, for either player, scale from this kept value and not from a fill that is
        // already shortened.
        if (height != nullptr && meterFullHeight < 0.0f)
            meterFullHeight = height->GetValue();
        const float t = static_cast<float>(step) / static_cast<float>(kBombPoints);
        if (height != nullptr)
            height->SetValue(t * meterFullHeight);
        // The texture window shrinks by the same fraction as the fill, so the picture is cropped
        // instead of squashed. At a step of 100, t is 0.4 and both take four tenths.
        if (KestUI::Vector2Property* size = Typed<Pelvane::Vector2>(*fill, "texCoordSize"))
            size->SetValue(Pelvane::Vector2{1.0f, t});
    }
    // Comes after an earned bomb has been added, so the text follows the new count. It is enabled
    // from 2 bombs up.
    if (KestUI::Component* count = launcher.countText.Get())
        count->SetEnabled(BombCount(player).Get() > 1);
}

int32_t VersusBombsTask::HandleVersusCommand(KestUI::Component* owner, const std::vector<AsciiString>& arguments)
{
    if (arguments.empty())
        return 0;
    const AsciiString& action = arguments[0];
    const int32_t value = arguments.size() >= 2 ? KestUI::UIValue::ParseInt(arguments[1].CStr()) : 0;
    if (action == "launchBomb")
    {
        // value names the side that receives the bomb; the other pays.
        if (value == 1)
            LaunchBomb(owner, 2, 1);
        else
            LaunchBomb(owner, 1, value);
    }
    else if (action == "reset")
    {
        if (game_work.gameMode == kTwoPlayerClassic)
        {
            Play(GetIngameHudScreen(), "bombs");
            bombsP1.Set(1);
            bombsP2.Set(1);
            TraceBombs(1);
            TraceBombs(2);
        }
        // The toy game starts again with toy side 1.
        if (game_work.gameMode == 7)
        {
            if (ConveyorBeltMode* belt = GetConveyorBeltMode())
                belt->SelectSide(1);
        }
        // In classic this must follow the restored counts: it empties the meters and hides the
        // count texts, which depend on the count. In mode 7 both calls do nothing.
        OnScoreChanged(0, 0, 1);
        OnScoreChanged(0, 0, 2);
    }
    else if (action == "clearWinLoss")
    {
        winsP1.Set(0);
        winsP2.Set(0);
        TraceWins();
    }
    return 0;
}

void VersusBombsTask::LaunchBomb(KestUI::Component* owner, int32_t payer, int32_t side)
{
    Pelvane::RegisteredVarHandle<int>& bombs = BombCount(payer);
    if (bombs.Get() < 1)
        return;
    // The count drops before the points are taken, so a meter update set off by the score change
    // already sees the reduced count.
    bombs.Set(bombs.Get() - 1);
    TraceBombs(payer);
    WaveManager::GetInstance().SpawnBombs(1, nullptr, side);
    // 250 points keep the score's step: paying never earns a bomb back.
    if (game_work.scoreBoard != nullptr)
        game_work.scoreBoard->AddScore(-kBombPoints, payer, false, false, false);
    if (bombs.Get() == 0)
        Play(owner, "noBombs");
}

void VersusBombsTask::CountWin()
{
    const int winner = game_work.gameOverWinner.Get();
    if (winner == 1)
        winsP1.Set(winsP1.Get() + 1);
    else if (winner == 2)
        winsP2.Set(winsP2.Get() + 1);
    else
        return;
    TraceWins();
}

void VersusBombsTask::TraceBombs(int32_t player) const
{
    Trace("versus-bombs " + std::to_string(player) + " " + std::to_string(GetBombCount(player)));
}

void VersusBombsTask::TraceWins() const
{
    Trace("versus-wins " + std::to_string(winsP1.Get()) + " " + std::to_string(winsP2.Get()));
}
