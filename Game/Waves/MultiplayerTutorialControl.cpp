/*
 * Brings two players through the start of an online versus match as a small state machine driven
 * by Update. Timers move this side on and SendStep announces steps 2 to 4; a side ahead of
 * peerStep holds still until SetPeerStep catches up or the wait runs out. SendSeed ends the
 * exchange, and from then on goReceived and started decide when the first wave begins and when the
 * control closes.
 */
#include "Game/Waves/MultiplayerTutorialControl.h"

#include "Core/Log.h"
#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Objects/NetworkObjectRegistry.h"
#include "Game/Waves/VersusMatch.h"
#include "Game/Waves/VersusPackets.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{

constexpr const char* kControlName = "MultiplayerTutorialControl";
constexpr const char* kTutorialScreen = "multiOnlineTutorial";

} // namespace

MultiplayerTutorialControl::MultiplayerTutorialControl()
    : nameHash(Pelvane::HashString(kControlName, static_cast<unsigned>(std::strlen(kControlName))))
{
    keep = 0;
}

// The global pointer is cleared only if it still points here; after CloseRunning it may be null or
// belong to a newer control.
MultiplayerTutorialControl::~MultiplayerTutorialControl()
{
    if (game_work.versusControl == this)
        game_work.versusControl = nullptr;
    Release();
}

void MultiplayerTutorialControl::CloseRunning()
{
    if (MultiplayerTutorialControl* control = game_work.versusControl)
    {
        game_work.versusControl = nullptr;
        control->closing = 1;
    }
}

// Both steps are set directly, without a message, so this side is not ahead and step 3 starts its
// timer at the next Update.
void MultiplayerTutorialControl::StartAsRematch()
{
    SetStep(kRematchStep);
    peerStep = kRematchStep;
    stepTime = 0.0f;
}

void MultiplayerTutorialControl::SetStep(int32_t value)
{
    if (value == step)
        return;
    step = value;
    TraceSession("versus-step", step);
}

// A repeat of the current step is accepted. With peerStep 3, a 2 is refused while 3 and 4 are
// taken.
bool MultiplayerTutorialControl::SetPeerStep(int32_t value)
{
    if (value < kFirstStep || value > kLastStep || value < peerStep)
    {
        PELVANE_LOG_WARNING("online versus: the other player's step %d is refused (it is at %d)", value, peerStep);
        return false;
    }
    peerStep = value;
    return true;
}

bool MultiplayerTutorialControl::SendStep(int32_t value)
{
    if (value < kFirstStep || value > kLastStep || value < step)
    {
        PELVANE_LOG_WARNING("online versus: step %d refused (the start is at step %d)", value, step);
        return false;
    }
    SetStep(value);
    VersusControlPacket ready(VersusControlPacket::kReady);
    ready.value = static_cast<uint32_t>(value);
    VersusMatch::FillLocalPlayerName(ready);
    VersusMatch::SendPacket(ready, true);
    stepTime = 0.0f;
    waitTimeout = kWaitSeconds;
    return true;
}

void MultiplayerTutorialControl::SendSeed()
{
    VersusControlPacket seed(VersusControlPacket::kRandomSeed);
    if (VersusMatch::GetLocalPlayerNumber() == 1)
    {
        const uint32_t drawn = Pelvane::RandomGenerator::Global().Next();
        seed.value = drawn;
        // The waves are seeded with the same number that goes out in the packet, so both must use
        // this one draw.
        GetWaveService().GetGenerator().Seed(drawn);
        TraceSessionLine(("versus-seed drawn " + std::to_string(drawn)).c_str());
    }
    started = 0;
    VersusMatch::SendPacket(seed, true);
    SetStep(kLastStep);
    // Raised here without a message, so that Update does not count this side as ahead; the wait
    // now rests on goReceived.
    peerStep = kLastStep;
    GetGameUI().PlayHudAnimation("startGameGo");
}

void MultiplayerTutorialControl::Update(float dt)
{
    if (!IsVersusMode())
    {
        closing = 1;
        return;
    }
    if (step <= 2)
        game_work.introTimer = -1.0f;

    if (step > peerStep)
    {
        waitTimeout -= dt;
        if (waitTimeout < 0.0f)
        {
            PELVANE_LOG_INFO("online versus: no answer from the other player at step %d for %.0f s", step,
                             static_cast<double>(kWaitSeconds));
            closing = 1;
            // Leaving the match may end this control's game: nothing of it
            // is touched after.
            VersusMatch::Quit(VersusMatch::kQuitReasonTimeout);
        }
        return;
    }
    waitTimeout = kWaitSeconds;

    switch (step)
    {
    case 0:
        stepTime += dt;
        if (stepTime > kStepSeconds[0])
        {
            // Both sides pass step 1 on their own clocks; one that started
            // sooner may have told a later step already.
            peerStep = std::max(peerStep, int32_t(1));
            SetStep(1);
            stepTime = 0.0f;
        }
        break;
    case 1:
        stepTime += dt;
        if (stepTime > kStepSeconds[1])
        {
            SendStep(2);
            GetGameUI().PlayScreenAnimation(kTutorialScreen, "animateOut");
            game_work.gameMode = 6;
            game_work.isGamePlaying.Set(true);
            GetGameAppServices().SetMatchRunning(true);
        }
        break;
    case 2:
        stepTime += dt;
        if (stepTime > kStepSeconds[2])
        {
            SendStep(3);
            GetGameUI().PlayHudAnimation("startGameReady");
        }
        break;
    case 3:
        stepTime += dt;
        if (stepTime >= kStepSeconds[3])
        {
            SendStep(4);
            // SendStep has just set stepTime to 0; this puts it back to 1.0, and steps 4 and 5
            // count on from there.
            stepTime = kStepSeconds[3];
        }
        break;
    case 4:
        // Runs once, because SendSeed moves step to 5. Falling through lets play start in this
        // same update if the other player's seed message is already here.
        SendSeed();
        [[fallthrough]];
    default:
        stepTime += dt;
        // Tested before goReceived, which stays set, so the start block below runs only once.
        if (started != 0)
        {
            if (stepTime > kCloseSeconds)
                closing = 1;
        }
        else if (goReceived != 0)
        {
            game_work.versusFlags[kVersusPlayStarted] = 1;
            for (int32_t flag : {kVersusRematchAsked, kVersusRematchOffered, kVersusOpponentFinished,
                                 kVersusFinishedSent})
                game_work.versusFlags[flag] = 0;
            started = 1;
            // The start held the game clock (steps 0 to 2); play runs it,
            // as in every other game.
            game_work.introTimer = 0.0f;
            // The fruit that travel between the sides go by their number:
            // both sides number them from the same start.
            NetworkObjectRegistry::Clear(-1);
            GetWaveService().StartNextWave(0);
        }
        break;
    }
}
