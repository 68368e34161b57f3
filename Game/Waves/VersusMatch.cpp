// Sections: 1. module state and checks, 2. match start, 3. sending,
// 4. receiving, 5. rematch, quitting, ending, 6. player names.
#include "Game/Waves/VersusMatch.h"

#include "Core/Log.h"
#include "Core/Math/BinaryAngle.h"
#include "Core/Math/Vector3.h"
#include "Core/Strings/StringHash.h"
#include "Core/Strings/Utf8Edit.h"
#include "Core/Vars/RegisteredVarRegistry.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Hud/HudControlList.h"
#include "Game/Session/Hud/HudPopups.h"
#include "Game/Session/Hud/MissControl.h"
#include "Game/Session/Objects/GameObject.h"
#include "Game/Session/Objects/NetworkObjectRegistry.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Waves/MultiplayerTutorialControl.h"
#include "Game/Waves/PowerUpManager.h"
#include "Game/Waves/VersusPackets.h"
#include "Game/Waves/WaveManager.h"
#include "Services/Framework/DialogPresenter.h"
#include "Services/Matches/IMultiplayerMatch.h"
#include "Services/Matches/IMultiplayerUser.h"
#include "Services/Matches/INetworkPacketChannel.h"
#include "Services/Matches/MultiplayerDefaultDelegates.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Social/SocialNetworkUser.h"

#include <cmath>
#include <cstring>
#include <string>

// ---- 1. Module state and checks ------------------------------------------------

namespace
{

// The name under which the start control is added to the HUD list.
constexpr const char* kStartControlName = "multiplayerTutorialControl";
constexpr const char* kEndScreen = "multiOnlineEnd";
constexpr const char* kQuitText = "I Quit!";
constexpr const char* kPlayerGone = "The player disconnected from the match";
constexpr const char* kOpponentGone = "The opponent disconnected from the match";
constexpr const char* kTimedOut = "Timed out";
// The HUD list's close reason when an online game starts.
constexpr int kCloseForOnlineGame = 6;
// The numbered game texts: the end dialog's title and button, the name of
// a player who has none.
constexpr int32_t kDialogTitleText = 147;
// Shown as "OK" when the numbered text is missing or empty.
constexpr int32_t kDialogButtonText = 972;
constexpr int32_t kUnnamedText = 416;
constexpr const char* kUnnamedFallback = "Player";
// The red of the opponent's combo popup (red, green, blue, alpha).
constexpr Pelvane::Colour kOpponentPopupColour{10, 10, 255, 120};
// The size of one name field in bytes, terminator included, so a kept name has at most one byte
// less.
constexpr size_t kNameFieldSize = sizeof(game_work.versusPlayerNames[0]);

// The match in play, or null. Quit and EndMatch clear it before they disconnect and release the
// match, so that callbacks raised by the disconnection no longer match it and are ignored.
Pelvane::IMultiplayerMatch* currentMatch = nullptr;
// The two names were taken from a ready message (the names-in-messages
// provider); cleared when a match starts.
bool namesTaken = false;
// The match users the names were last taken from: names are taken again
// only when they change.
const Pelvane::IMultiplayerUser* namedUsers[2] = {nullptr, nullptr};

// A callback from a match that is no longer the current one changes nothing; this also covers a
// disconnection the local side began itself.
void OnPlayerGone(Pelvane::IMultiplayerMatch* match, Pelvane::IMultiplayerUser*,
                  Pelvane::MultiplayerMatchDisconnectionReason, const char*)
{
    if (match != nullptr && match == currentMatch)
        VersusMatch::EndMatch(kOpponentGone, true, true);
}

void OnMatchGone(Pelvane::IMultiplayerMatch* match, Pelvane::MultiplayerMatchDisconnectionReason, const char*)
{
    if (match != nullptr && match == currentMatch)
        VersusMatch::EndMatch(kPlayerGone, true, true);
}

uint32_t Hash(const char* name)
{
    return Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
}

int CurrentProviderId()
{
    return Pelvane::SocialNetworkManager::GetInstance().GetCurrentProviderId();
}

// Gives an empty string, not null, when there is no current user or the user has no display name.
const char* LocalUserName()
{
    const Pelvane::SocialNetworkUser* user = Pelvane::SocialNetworkManager::GetInstance().GetCurrentUser();
    return user != nullptr && user->GetDisplayName() != nullptr ? user->GetDisplayName() : "";
}

// An empty text counts as missing, so the fallback is used for both.
const char* NumberedText(int32_t number, const char* fallback)
{
    const char* text = GetGameAppServices().GetNumberedText(number);
    return text != nullptr && text[0] != '\0' ? text : fallback;
}

// Only the match in play's other player is listened to.
bool IsOtherPlayer(Pelvane::IMultiplayerMatch* match, Pelvane::IMultiplayerUser* sender)
{
    // The sender must be one of the match's own players and not the local one; a callback from an
    // earlier match fails on the comparison with currentMatch.
    if (match == nullptr || match != currentMatch || sender == nullptr || sender->IsLocal())
        return false;
    for (int i = 0; i < match->GetPlayerCount(); ++i)
    {
        if (match->GetPlayer(i) == sender)
            return true;
    }
    return false;
}

// The limit holds in both directions, as a message may also take points away.
bool IsWithinPoints(int32_t points)
{
    return points >= -VersusMatch::kMostPointsPerMessage && points <= VersusMatch::kMostPointsPerMessage;
}

// Messages of a wave the local player has left behind change nothing.
bool IsCurrentWave(uint32_t waveNumber)
{
    // With the local player on wave 5, a message of wave 4 is dropped, while 5 and 6 pass: the
    // opponent may be ahead. Both sides are widened to 64 bits so that signed and unsigned numbers
    // compare by value.
    return static_cast<int64_t>(waveNumber) >= static_cast<int64_t>(GetWaveService().GetWaveNumber());
}

// The opponent's final score is in. Combos and cuts go on the unreliable
// channel, which keeps no order with the final's: one that arrives after
// it is counted in it already, and adding it again would make the two
// sides' results differ.
bool OpponentScoreIsFinal()
{
    return game_work.versusFlags[kVersusOpponentFinished] != 0;
}

void WriteLine(const std::string& line)
{
    TraceSessionLine(line.c_str());
}

// The opponent's wave report for the wave manager: its wave and remaining
// time (which the wave manager bounds by the mode's length).
void ReportOpponentWave(uint32_t waveNumber, float timeLeft)
{
    WaveManager::GetInstance().OnOpponentWave(waveNumber, timeLeft);
}

} // namespace

namespace VersusMatch
{

Pelvane::IMultiplayerMatch* GetMatch()
{
    return currentMatch;
}

// 0 without a match, otherwise one more than the match's state. OnSeed relies on this: number 2
// takes over the seed that number 1 drew.
int32_t GetLocalPlayerNumber()
{
    return currentMatch == nullptr ? 0 : 1 + currentMatch->GetState();
}

// ---- 2. Match start ------------------------------------------------------------

void Register()
{
    // Has to run before a match is found, since this callback is the way into OnMatchStarted.
    Pelvane::MultiplayerDefaultDelegates::GetInstance().SetMatchFoundCallback(
        Pelvane::MultiplayerService::MatchCallback(&OnMatchStarted));
}

int ShowMatchMaker()
{
    return Pelvane::MultiplayerDefaultDelegates::GetInstance().ShowMatchmaker();
}

namespace
{

// Brings scene, screens, saved win counts, waves and HUD to a fresh start. The start control is
// created only after CloseControls, which is a sweep over the HUD list the control is added to.
void StartOnlineGame()
{
    std::memset(game_work.versusPlayerNames, 0, sizeof game_work.versusPlayerNames);
    GameTask::ResetScene();
    GameUI& ui = GetGameUI();
    ui.ClearScreensForGame();
    ui.PlayScreenAnimation("topBar", "animateOut");
    ui.ShowScreenWithAnimation("multiOnlineTutorial");
    game_work.gameMode = 6;
    if (SaveData* save = game_work.saveData)
    {
        // Both win counts are removed, so the tally of an earlier match does not run on into this
        // one.
        save->RemoveValue(Hash("blueWins"));
        save->RemoveValue(Hash("redWins"));
    }
    GetWaveService().Restart();
    GetMenuServices().ReequipBackground();
    if (game_work.hudControls != nullptr)
        game_work.hudControls->CloseControls(kCloseForOnlineGame);
    CreateStartControl(0);
    // The finished flags are cleared for the new game; left set, the opponent's finished flag
    // would keep combo and slice points from being counted.
    game_work.versusFlags[kVersusOpponentFinished] = 0;
    game_work.versusFlags[kVersusFinishedSent] = 0;
    game_work.versusFlags[kVersusPlayStarted] = 0;
    game_work.versusFlags[kVersusSession] = 1;
}

} // namespace

// The match becomes current and the name state is cleared before the game starts. The channels are
// created before the packet callback is set, and SendPacket looks them up by the same two names.
void OnMatchStarted(Pelvane::IMultiplayerMatch* match)
{
    if (match == nullptr)
        return;
    currentMatch = match;
    namesTaken = false;
    namedUsers[0] = namedUsers[1] = nullptr;
    StartOnlineGame();
    match->CreateChannel(kReliableChannel, true, true);
    match->CreateChannel(kUnreliableChannel, false, false);
    match->SetPacketReceivedCallback(Pelvane::PacketReceivedCallback(&OnPacketReceived));
    match->SetMatchDisconnectedCallback(Pelvane::IMultiplayerMatch::MatchDisconnectedCallback(&OnMatchGone));
    match->SetPlayerDisconnectedCallback(Pelvane::IMultiplayerMatch::PlayerDisconnectedCallback(&OnPlayerGone));
}

// Mode 1 starts the control as a rematch; other values leave it as a first start. Without a HUD
// list nothing is created and versusControl keeps its old value.
void CreateStartControl(int32_t mode)
{
    HudControlList* list = game_work.hudControls;
    if (list == nullptr)
    {
        PELVANE_LOG_WARNING("online versus: no HUD list to run the start in");
        return;
    }
    // A start control still running is closed first, so that two do not run side by side.
    MultiplayerTutorialControl::CloseRunning();
    auto* control = new MultiplayerTutorialControl;
    control->Start();
    list->AddControl(control, 0, kStartControlName);
    game_work.versusControl = control;
    if (mode == 1)
        control->StartAsRematch();
}

// ---- 3. Sending ----------------------------------------------------------------

bool SendPacket(Pelvane::NetworkPacket& message, bool reliable)
{
    // Returns false without a match, without the channel or when the channel's Send fails. A
    // successful result says nothing about arrival on the unreliable channel.
    if (currentMatch == nullptr)
        return false;
    Pelvane::INetworkPacketChannel* channel =
        currentMatch->GetChannel(reliable ? kReliableChannel : kUnreliableChannel);
    const bool sent = channel != nullptr && channel->Send(message);
    // Outside the names-in-messages provider the names come from the match's users, and sending is
    // the moment they are looked at. The match is tested again because a disconnect callback run
    // during Send would have cleared it.
    if (!namesTaken && CurrentProviderId() != kNamesInMessagesProvider && currentMatch != nullptr)
    {
        const Pelvane::IMultiplayerUser* first = currentMatch->GetPlayer(0);
        const Pelvane::IMultiplayerUser* second = currentMatch->GetPlayer(1);
        if (first != nullptr && second != nullptr && (first != namedUsers[0] || second != namedUsers[1]))
        {
            const char* secondName = second->GetDisplayName();
            // As long as the second user has no name, namedUsers stays as it was and the next
            // message sent tries again. Once taken, the names are left alone until one of the
            // users changes.
            if (secondName != nullptr && secondName[0] != '\0')
            {
                namedUsers[0] = first;
                namedUsers[1] = second;
                SetPlayerNames(first->GetDisplayName(), secondName);
            }
        }
    }
    return sent;
}

// Other providers give the names through the match's users, so their messages go out without one.
void FillLocalPlayerName(VersusControlPacket& message)
{
    if (CurrentProviderId() == kNamesInMessagesProvider)
        message.SetPlayerName(LocalUserName());
}

// ---- 4. Receiving --------------------------------------------------------------

namespace
{

void OnCombo(const VersusComboPacket& combo)
{
    // The bound is checked before anything else, so a refused combo neither scores nor shows a
    // popup.
    if (!IsWithinPoints(combo.value))
    {
        PELVANE_LOG_WARNING("online versus: a combo of %d points is refused", combo.value);
        return;
    }
    // Points of a wave left behind, or arriving after the final score, are dropped together with
    // their popup.
    if (!IsCurrentWave(combo.waveNumber) || OpponentScoreIsFinal())
        return;
    // The points go to player 2's score, the opponent's side on this device, whichever number the
    // local player has in the match.
    GetGameAppServices().AddScore(combo.value, 2, 0, 0, false);
    if (!combo.HasPopup())
        return;
    // The score is already added here, so a combo without a free popup slot loses only its
    // display.
    if (MissControl* popup = HudPopups::AcquireSlot())
    {
        const float at[3] = {static_cast<float>(combo.x), static_cast<float>(combo.y), 0.0f};
        popup->ShowCombo(at, combo.value, 2);
        popup->colour = kOpponentPopupColour;
    }
}

void OnSlice(const VersusSlicePacket& slice)
{
    if (!IsWithinPoints(slice.points))
    {
        PELVANE_LOG_WARNING("online versus: a slice of %d points is refused", slice.points);
        return;
    }
    if (!IsCurrentWave(slice.waveNumber))
        return;
    // The fruit may be gone or never have appeared here; the opponent's points below are counted
    // even so.
    GameObject* fruit = NetworkObjectRegistry::Find(0, slice.fruitId);
    if (fruit != nullptr && fruit->type == 0)
    {
        // A speed that is not finite becomes 0, so that it cannot spread into the direction. An
        // angle of 0 with a speed of 5 gives the direction (0, 5, 0).
        const float speed = std::isfinite(slice.speed) ? slice.speed : 0.0f;
        const Pelvane::Vector3 direction{Pelvane::AngleSin(slice.angle) * speed,
                                         Pelvane::AngleCos(slice.angle) * speed, 0.0f};
        fruit->OnSlice(fruit, 0, 0, &direction);
    }
    // After the final score the fruit is still cut, so the scene follows the opponent, but the
    // points are already part of that score.
    if (!OpponentScoreIsFinal())
        GetGameAppServices().AddScore(slice.points, 2, 0, 0, false);
}

void OnWave(const VersusWavePacket& wave)
{
    // A repeated final only reports the wave with no time left; the score already accepted is not
    // replaced. This comes before the range check, so the repeat's score is not looked at.
    if (wave.final && game_work.versusFlags[kVersusOpponentFinished] != 0)
    {
        ReportOpponentWave(wave.waveNumber, 0.0f);
        return;
    }
    // Unlike a combo or slice, this carries the whole score, which replaces the opponent's. A
    // slice lost on the way is thereby made good by the next wave message.
    if (wave.score < kLowestScore || wave.score > kHighestScore)
    {
        PELVANE_LOG_WARNING("online versus: a wave message with the score %d is refused", wave.score);
        return;
    }
    if (wave.final)
    {
        // The results take the score and mark the opponent finished.
        if (!GetMenuServices().AcceptOpponentFinalScore(wave.score))
        {
            game_work.versusFlags[kVersusOpponentFinished] = 1;
            GetGameAppServices().SetScore(2, wave.score);
        }
    }
    else if (!OpponentScoreIsFinal())
    {
        // After the final, a side may still answer a report of its last
        // wave with that wave's message as first sent: its score is older
        // than the final's and changes nothing.
        GetGameAppServices().SetScore(2, wave.score);
    }
    ReportOpponentWave(wave.waveNumber, wave.timeLeft);
}

// Runs once a match, and only for the provider that sends names in its messages. An empty name
// falls back to the match's second user; if that has none either, KeptName puts in the unnamed
// text.
void TakeNamesFromReady(const VersusControlPacket& ready, Pelvane::IMultiplayerMatch* match)
{
    if (namesTaken || CurrentProviderId() != kNamesInMessagesProvider)
        return;
    std::string opponent = ready.GetPlayerName();
    if (opponent.empty())
    {
        const Pelvane::IMultiplayerUser* second = match != nullptr ? match->GetPlayer(1) : nullptr;
        if (second != nullptr && second->GetDisplayName() != nullptr)
            opponent = second->GetDisplayName();
    }
    SetPlayerNames(LocalUserName(), opponent.c_str());
    namesTaken = true;
}

void OnSeed(const VersusControlPacket& seed)
{
    MultiplayerTutorialControl* control = game_work.versusControl;
    // One seed a start, at step 4 or later, before play.
    if (control == nullptr || control->step < 4 || control->goReceived != 0 ||
        game_work.versusFlags[kVersusPlayStarted] != 0)
    {
        PELVANE_LOG_WARNING("online versus: a seed message out of turn is refused");
        return;
    }
    // Only number 2 takes the seed; number 1 drew its own.
    if (GetLocalPlayerNumber() == 2)
    {
        // Both generators now start from the same value, so both sides draw the same sequence.
        GetWaveService().GetGenerator().Seed(seed.value);
        WriteLine("versus-seed taken " + std::to_string(seed.value));
    }
    // Reached by both numbers: number 1 does not take the seed but goes on from this message as
    // well.
    control->OnSeedReceived();
}

// A rematch starts once both sides have asked. If the local player asked first, this message is
// the answer and the start control is created now; otherwise the offer is noted and RequestRematch
// finds it later. When both ask at the same moment, each side takes the first branch.
void OnRematch()
{
    if (game_work.versusFlags[kVersusRematchAsked] != 0)
    {
        game_work.versusFlags[kVersusPlayStarted] = 0;
        game_work.versusFlags[kVersusRematchAsked] = 0;
        game_work.versusFlags[kVersusRematchOffered] = 0;
        // Stops the wait that RequestRematch began, now that the answer is here.
        game_work.versusTimer = 0.0f;
        CreateStartControl(1);
        return;
    }
    // The flag is set whether or not the end screen is open, so an offer that comes early is not
    // lost.
    game_work.versusFlags[kVersusRematchOffered] = 1;
    GameUI& ui = GetGameUI();
    if (ui.IsScreenActive(kEndScreen))
        ui.PlayScreenAnimation(kEndScreen, "rematchRequested");
}

void OnControl(const VersusControlPacket& control, Pelvane::IMultiplayerMatch* match)
{
    switch (control.command)
    {
    case VersusControlPacket::kReady:
        // Only steps 2 to 4 are passed on to the start control. A ready message with step 7 is
        // refused as a step, yet the name it carries is still taken below.
        if (control.value >= 2 && control.value <= 4)
        {
            if (game_work.versusControl != nullptr)
                game_work.versusControl->SetPeerStep(static_cast<int32_t>(control.value));
        }
        else
        {
            PELVANE_LOG_WARNING("online versus: a ready message with step %u is refused", control.value);
        }
        TakeNamesFromReady(control, match);
        break;
    case VersusControlPacket::kRandomSeed:
        OnSeed(control);
        break;
    case VersusControlPacket::kRematch:
        OnRematch();
        break;
    default:
        break;
    }
}

} // namespace

void OnPacketReceived(const Pelvane::NetworkPacket& packet, Pelvane::IMultiplayerMatch* match,
                      Pelvane::IMultiplayerUser* sender)
{
    // The sender is checked before the packet is decoded, so nothing from outside the match
    // reaches the handlers.
    if (!IsOtherPlayer(match, sender))
    {
        PELVANE_LOG_WARNING("online versus: a message from someone not in the match is dropped");
        return;
    }
    // A packet the factory cannot turn into a message is dropped without a log line. The casts
    // below rest on GetId naming the message's real type.
    const std::unique_ptr<VersusPacket> message = VersusPacketFactory::Create(packet);
    if (!message)
        return;
    switch (message->GetId())
    {
    case VersusComboPacket::kId:
        OnCombo(static_cast<const VersusComboPacket&>(*message));
        break;
    case VersusSlicePacket::kId:
        OnSlice(static_cast<const VersusSlicePacket&>(*message));
        break;
    case VersusWavePacket::kId:
        OnWave(static_cast<const VersusWavePacket&>(*message));
        break;
    case VersusControlPacket::kId:
        OnControl(static_cast<const VersusControlPacket&>(*message), match);
        break;
    case VersusQuitPacket::kId:
        // The network hears of the departure; the disconnection itself ends
        // the match through the player-disconnected callback.
        match->OnPlayerDisconnected(sender);
        break;
    default:
        break;
    }
}

// ---- 5. Rematch, quitting, ending ---------------------------------------------

void RequestRematch()
{
    if (currentMatch == nullptr)
    {
        PELVANE_LOG_INFO("online versus: no match to ask a rematch in");
        return;
    }
    // The play flag goes down here already, because OnSeed refuses a seed while it is set.
    game_work.versusFlags[kVersusPlayStarted] = 0;
    game_work.versusFlags[kVersusSession] = 1;
    game_work.versusFlags[kVersusRematchAsked] = 1;
    VersusControlPacket rematch(VersusControlPacket::kRematch);
    // Sent in both cases. If the opponent has already asked, this is the answer that lets their
    // OnRematch begin, while this side starts at once below; if not, it is the offer and the wait
    // begins.
    SendPacket(rematch, true);
    if (game_work.versusFlags[kVersusRematchOffered] != 0)
    {
        game_work.versusFlags[kVersusRematchAsked] = 0;
        game_work.versusFlags[kVersusRematchOffered] = 0;
        CreateStartControl(1);
    }
    else
    {
        // Should no answer come in this time, OnRematchWaitOver quits the match.
        game_work.versusTimer = kRematchWaitSeconds;
    }
}

void OnRematchWaitOver()
{
    // An answer or an ended match has cleared the flag or the match by then, and the call does
    // nothing.
    if (currentMatch == nullptr || game_work.versusFlags[kVersusRematchAsked] == 0)
        return;
    PELVANE_LOG_INFO("online versus: no answer to the rematch request");
    Quit(kQuitReasonTimeout);
}

// A timeout ends with a text, through the end screen or the menu and its dialog. Other reasons
// only clear the match state and leave the screens as they are.
void Quit(uint32_t reason)
{
    if (currentMatch == nullptr)
        return;
    // The quit message goes out before the match is left: after it, there
    // is no one to send it to.
    VersusQuitPacket message(kQuitReasonOther, kQuitText);
    SendPacket(message, false);
    Pelvane::IMultiplayerMatch* match = currentMatch;
    // Cleared before Disconnect, so a disconnect callback does not run EndMatch as if the opponent
    // had left, and so the EndMatch below does not release the match twice.
    currentMatch = nullptr;
    match->Disconnect();
    match->Release();
    if (reason == kQuitReasonTimeout)
        EndMatch(kTimedOut, true, true);
    else
        EndMatch(nullptr, false, false);
}

// Does its clearing in every case, then picks how to show it. With checkScreen and the end screen
// open, only that screen's animation plays; otherwise force leads back to the menu with a dialog,
// and without force nothing is shown. The text may be null.
void EndMatch(const char* text, bool force, bool checkScreen)
{
    // The match ended is the game's no more: its connection and everything
    // it holds go now, not at shutdown.
    if (Pelvane::IMultiplayerMatch* match = currentMatch)
    {
        currentMatch = nullptr;
        match->Disconnect();
        match->Release();
    }
    // kVersusPlayStarted is not among these; StartOnlineGame and the rematch paths clear it.
    for (int32_t flag :
         {kVersusSession, kVersusRematchAsked, kVersusRematchOffered, kVersusOpponentFinished, kVersusFinishedSent})
        game_work.versusFlags[flag] = 0;
    // Without this a rematch wait could still run out after the match has ended.
    game_work.versusTimer = 0.0f;
    game_work.isGamePlaying.Set(false);
    if (text != nullptr)
        WriteLine(std::string("match-end \"") + text + "\"");

    GameUI& ui = GetGameUI();
    if (checkScreen && ui.IsScreenActive(kEndScreen))
    {
        ui.PlayScreenAnimation(kEndScreen, "opponentDisconnected");
        return;
    }
    if (!force)
        return;
    // Set before ReturnToMenu, whose test for game mode 2 therefore does not apply on this path.
    game_work.gameMode = 0;
    ReturnToMenu();
    Pelvane::DialogPresenter::Dialog dialog;
    dialog.kind = "match-end";
    dialog.title = NumberedText(kDialogTitleText, "");
    dialog.message = text != nullptr ? text : "";
    dialog.buttons[0] = NumberedText(kDialogButtonText, "OK");
    dialog.buttonCount = 1;
    dialog.cancelButton = 0;
    Pelvane::DialogPresenter::Get().ShowDialog(dialog, Pelvane::DialogPresenter::ButtonHandler());
}

// Called on its own as well as from EndMatch, so it clears the match, the playing state and the
// mode itself.
void ReturnToMenu()
{
    // The mode has to be tested before it is set to 0 below. The argument 0 ends the powers
    // without starting the automatic ones again.
    if (game_work.gameMode == 2)
        PowerUpManager::GetInstance().Reset(0);
    game_work.versusFlags[kVersusRematchAsked] = 0;
    GameTask::ResetScene();
    GetMenuServices().SetLocationRewardsAllowed(true);
    ::EndMatch();
    StartBombExplosion(Pelvane::Vector3{0.0f, 0.0f, 0.0f}, true);
    GetGameAppServices().SetMatchRunning(false);
    currentMatch = nullptr;
    game_work.isGamePlaying.Set(false);
    game_work.gameMode = 0;
    GameUI& ui = GetGameUI();
    ui.ClearScreensForGame();
    ui.ShowScreenWithAnimation("mainscreen");
    ui.StopUIParticleEffects("onlineStars");
}

// ---- 6. Player names -----------------------------------------------------------

namespace
{

// Where the next character after byte i starts (a lead byte and its
// continuation bytes).
size_t NextCharacter(const std::string& text, size_t i)
{
    ++i;
    // Continuation bytes have the form 10xxxxxx. For a three-byte character at 0 the loop passes
    // bytes 1 and 2 and returns 3. The end of the text also stops it.
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}

// A name as the game keeps it: well-formed UTF-8, not empty (else the
// unnamed text), cut on a character's end to fit its field.
std::string KeptName(const char* name)
{
    // The length taken is bounded, so a very long name is not copied whole. A null name becomes
    // empty and ends up as the unnamed text.
    std::string kept = name != nullptr ? std::string(name, strnlen(name, kNameFieldSize * 4)) : std::string();
    if (!kept.empty() && !Pelvane::Utf8IsValid(kept))
    {
        PELVANE_LOG_WARNING("online versus: a player name that is not UTF-8 is shown as unnamed");
        kept.clear();
    }
    if (kept.empty())
        kept = NumberedText(kUnnamedText, kUnnamedFallback);
    size_t end = 0;
    while (end < kept.size())
    {
        const size_t next = NextCharacter(kept, end);
        // One byte is kept free for the terminator. In a field of 16 bytes, a two-byte character
        // at 14 would end at 16, beyond the 15 allowed, so it is left out whole and not cut in
        // half.
        if (next > kNameFieldSize - 1)
            break;
        end = next;
    }
    kept.resize(end);
    return kept;
}

// A variable that is not registered, or whose node is already gone, is passed over.
void SetNameVariable(const char* variable, const std::string& value)
{
    Pelvane::WeakPtr<Pelvane::IRegisteredVarNode> found;
    if (!Pelvane::RegisteredVarRegistry::GetInstance().Find(Pelvane::AsciiString(variable), found))
        return;
    if (Pelvane::SmartPtr<Pelvane::IRegisteredVarNode> node = found.Lock())
        node->SetString(Pelvane::AsciiString(value.c_str()));
}

} // namespace

void SetPlayerNames(const char* first, const char* second)
{
    // Both names are copied before any field is written, so first and second may themselves point
    // into the fields.
    const std::string names[2] = {KeptName(first), KeptName(second)};
    for (int i = 0; i < 2; ++i)
    {
        char* field = game_work.versusPlayerNames[i];
        char* display = game_work.versusPlayerNames[2 + i];
        // The field is zeroed first and KeptName leaves at least one byte free, so the copied
        // bytes are always followed by a terminator.
        std::memset(field, 0, kNameFieldSize);
        std::memcpy(field, names[i].data(), names[i].size());
        std::memcpy(display, field, kNameFieldSize);
    }
    // Only the two variables get the shortened form; the fields keep the name at its full kept
    // length.
    SetNameVariable("playerName1", ShortenPlayerName(game_work.versusPlayerNames[2]));
    SetNameVariable("playerName2", ShortenPlayerName(game_work.versusPlayerNames[3]));
}

// Lengths are counted in characters, not bytes, so a name in a script with multi-byte characters
// is not shortened sooner than another.
std::string ShortenPlayerName(const char* name)
{
    const std::string text = name != nullptr ? name : "";
    size_t count = 0;
    size_t cut = 0;
    for (size_t i = 0; i < text.size(); i = NextCharacter(text, i))
    {
        ++count;
        // Remembers where the first character to be dropped begins. If kShortenedLength were 3,
        // the cut in "abcdef" would fall at the "d" and the result would be "abc...".
        if (count == kShortenedLength + 1)
            cut = i;
    }
    // kShortNameLength must not be below kShortenedLength: a name between the two would get past
    // this test with cut still at 0.
    if (count <= kShortNameLength)
        return text;
    return text.substr(0, cut) + "...";
}

} // namespace VersusMatch
