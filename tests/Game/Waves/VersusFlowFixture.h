// One real side of an online versus game (VersusMatch and its start control)
// wired to a scripted other player: the test writes the other player's
// messages byte for byte through its own match and reads back what the real
// side sent. The session's neighbours are recording doubles; the control is
// driven by the frame times the test gives.
#pragma once

#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/AsciiString.h"
#include "Core/Vars/RegisteredVarHandle.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Hud/HudControlList.h"
#include "Game/Session/Hud/HudPopups.h"
#include "Game/Session/Objects/GameObject.h"
#include "Game/Session/Objects/NetworkObjectRegistry.h"
#include "Game/Waves/MultiplayerTutorialControl.h"
#include "Game/Waves/VersusMatch.h"
#include "Game/Waves/VersusPackets.h"
#include "Services/Framework/DialogPresenter.h"
#include "Services/Matches/MatchFakes.h"
#include "Services/Social/SocialNetworkUser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace VersusFlowFakes
{

// The list is a local static of an inline function, so it is one list for the whole program and
// outlives each test. SetUp has to empty it, or SawLine would find lines of an earlier test.
inline std::vector<std::string>& TraceLines()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void RecordTrace(const char* what, int32_t value)
{
    // Name and number are joined by one blank: "x" with 3 is kept as "x 3", and SawLine needs
    // exactly that text.
    TraceLines().push_back(std::string(what) + " " + std::to_string(value));
}

inline void RecordTraceLine(const char* line)
{
    TraceLines().emplace_back(line);
}

// Counts the calls of the code under test without running any waves. The generator is a real one
// handed out by reference, so a seed that reaches it shows in generator.state, which the tests
// compare.
class Waves : public WaveService
{
public:
    int32_t StartNextWave(int32_t player) override
    {
        started.push_back(player);
        return 0;
    }
    void Restart() override { ++restarts; }
    Pelvane::RandomGenerator& GetGenerator() override { return generator; }
    int32_t GetWaveNumber() override { return waveNumber; }

    std::vector<int32_t> started;
    int restarts = 0;
    int32_t waveNumber = 0;
    Pelvane::RandomGenerator generator;
};

// Keeps the calls in one list in order, with a form for each method: "screen:animation", "show
// name", "hud:name", "stop name" or "clear". A test must spell the same form to find a call.
class UI : public GameUI
{
public:
    bool PlayScreenAnimation(const char* screen, const char* animation) override
    {
        calls.push_back(std::string(screen) + ":" + animation);
        return true;
    }
    // Answers from the set the test fills. Showing a screen through this double does not make it
    // active, so a test that needs the end screen inserts its name itself.
    bool IsScreenActive(const char* screen) override { return active.count(screen) != 0; }
    void ShowScreenWithAnimation(const char* screen) override { calls.push_back(std::string("show ") + screen); }
    void ClearScreensForGame() override { calls.push_back("clear"); }
    void PlayHudAnimation(const char* animation) override { calls.push_back(std::string("hud:") + animation); }
    void StopUIParticleEffects(const char* name) override { calls.push_back(std::string("stop ") + name); }

    // Looks for the whole string anywhere since SetUp; it tells neither how often nor in which
    // order the calls came.
    bool Saw(const std::string& call) const
    {
        for (const std::string& c : calls)
        {
            if (c == call)
                return true;
        }
        return false;
    }

    std::vector<std::string> calls;
    std::set<std::string> active;
};

class App : public GameAppServices
{
public:
    // Adds to the total, while SetScore replaces it. The tests tell a combo's points from a wave
    // message's score by this difference.
    void AddScore(int32_t points, int32_t player, int32_t, int32_t, bool) override { scores[player] += points; }
    void SetScore(int32_t player, int32_t score) override { scores[player] = score; }
    // An unknown number gives null, not an empty text. The pointer reaches into the map, so it
    // holds as long as the entry is left alone.
    const char* GetNumberedText(int32_t number) override
    {
        const auto found = texts.find(number);
        return found != texts.end() ? found->second.c_str() : nullptr;
    }

    // Indexed by the player number itself, 1 or 2. When this side plays as number 1, the other
    // player's total is scores[2].
    int32_t scores[3] = {};
    std::map<int32_t, std::string> texts{{147, "Network error"}, {416, "Player"}, {972, "OK"}};
};

class Menus : public MenuServices
{
public:
    bool AcceptOpponentFinalScore(int32_t score) override
    {
        finals.push_back(score);
        // The double raises the finished flag itself, so the messages that follow a final meet the
        // state in which the score is settled.
        game_work.versusFlags[kVersusOpponentFinished] = 1;
        return true;
    }
    std::vector<int32_t> finals;
};

class Presenter : public Pelvane::DialogPresenter
{
public:
    // The button handler is ignored, so no press ever comes back. What is kept is title, message
    // and first button joined by "|"; the button part stays empty when the dialog has none.
    void ShowDialog(const Dialog& dialog, const ButtonHandler&) override
    {
        shown.push_back(std::string(dialog.title) + "|" + dialog.message + "|" +
                        (dialog.buttonCount > 0 ? dialog.buttons[0] : ""));
    }
    std::vector<std::string> shown;
};

// A match whose role flag the test sets. The game's release is counted;
// the test lets the match go at its end (Free).
class RoleMatch : public MatchFakes::LoopbackMatch
{
public:
    using LoopbackMatch::LoopbackMatch;
    // Takes the role counted from 0, one less than the player number StartAs is given.
    void SetRole(int role) { SetState(role); }
    // Counts without passing the call on, so a test can still read the match, its sent list above
    // all, after the game has let it go. Free calls the base class by name to get past this
    // override.
    void Release() override { ++releases; }
    void Free() { LoopbackMatch::Release(); }

    int releases = 0;
};

// A game object standing in for a thrown fruit: it records its cuts.
class StandInFruit : public GameObject
{
public:
    void Update(float) override {}
    void Draw() override {}
    void PostUpdate(float) override {}
    int OnSlice(GameObject* by, uint32_t, uint32_t, const Pelvane::Vector3* step) override
    {
        slicer = by;
        // Copies the vector, since the pointer belongs to the caller; it must not be null here.
        direction = *step;
        ++cuts;
        return 0;
    }
    GameObject* slicer = nullptr;
    Pelvane::Vector3 direction{0.0f, 0.0f, 0.0f};
    int cuts = 0;
};

// The caller owns the returned wrapper and has to release it, as TearDown does for its three
// users.
inline Pelvane::IMultiplayerUser* MakeUser(const char* id, const char* name, bool local)
{
    auto* user = new Pelvane::SocialNetworkUser;
    user->SetId(id);
    user->SetDisplayName(name);
    user->SetIsLocal(local);
    return new Pelvane::MultiplayerUser(user);
}

inline std::unique_ptr<VersusPacket> Decode(const std::vector<uint8_t>& bytes)
{
    Pelvane::NetworkPacket header;
    // The header is read first, because the factory chooses the message class from it. Callers
    // check the result for null before they cast it.
    header.ReadHeader(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return VersusPacketFactory::Create(header);
}

} // namespace VersusFlowFakes

class VersusFlowTest : public testing::Test
{
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override
    {
        using namespace VersusFlowFakes;
        // Everything is put back by hand, the members too, because PeerFaultsAreRefused calls
        // TearDown and SetUp again on the same fixture object for each of its cases.
        game_work.Reset();
        TraceLines().clear();
        waves.started.clear();
        waves.restarts = 0;
        waves.waveNumber = 0;
        waves.generator.Reset();
        ui.calls.clear();
        ui.active.clear();
        for (int32_t& score : app.scores)
            score = 0;
        menus.finals.clear();
        presenter.shown.clear();
        heard.heard.clear();
        GetGameHooks().trace = &RecordTrace;
        GetGameHooks().traceLine = &RecordTraceLine;
        SetWaveService(&waves);
        SetGameUI(&ui);
        SetGameAppServices(&app);
        SetMenuServices(&menus);
        Pelvane::DialogPresenter::Set(&presenter);
        // The list has to exist before the popups are created in it and before a match starts, as
        // the start control is put into it.
        hud = std::make_unique<HudControlList>();
        game_work.hudControls = hud.get();
        HudPopups::Create(HudPopups::kGameCount, hud.get());

        local = MakeUser("local-id", "Local", true);
        peer = MakeUser("peer-id", "Peer", false);
        stranger = MakeUser("stranger-id", "Stranger", false);
        ours = new RoleMatch(&service, local);
        theirs = new RoleMatch(&service, peer);
        // The pair is joined before any message flows. Channels are opened here for the scripted
        // side alone; the real side's own come from the code under test when its match starts.
        MatchFakes::LoopbackMatch::Wire(*ours, *theirs);
        theirs->CreateChannel(VersusMatch::kReliableChannel, true, true);
        theirs->CreateChannel(VersusMatch::kUnreliableChannel, false, false);
        theirs->SetPacketReceivedCallback(heard.Callback());
    }

    void TearDown() override
    {
        // Ends whatever match is left while the HUD list and both match objects still exist. It
        // also runs after tests that have already left their match.
        VersusMatch::EndMatch(nullptr, false, false);
        hud.reset();
        HudPopups::Destroy();
        game_work.hudControls = nullptr;
        NetworkObjectRegistry::Clear(-1);
        // Both ends are disconnected before either is freed, since Wire joined them to each other.
        ours->Disconnect();
        theirs->Disconnect();
        ours->Free();
        theirs->Free();
        for (Pelvane::IMultiplayerUser* user : {local, peer, stranger})
            user->Release();
        Pelvane::DialogPresenter::Set(nullptr);
        // The registered services and hooks point at members of this fixture, so they are taken
        // back before the fixture is gone.
        ResetSessionServices();
        ResetGameHooks();
        game_work.Reset();
    }

    // Starts the match with this side as player number (1 or 2).
    void StartAs(int number)
    {
        // The role must be set before the start, which reads this side's number from it: 1 becomes
        // role 0, 2 becomes role 1.
        ours->SetRole(number - 1);
        VersusMatch::OnMatchStarted(ours);
    }

    // Runs the HUD list for the seconds in frames.
    void Run(float seconds)
    {
        // Time is counted in fixed frames, not by a clock, so a run gives the same updates on any
        // machine. Run(kFrame) makes exactly one update.
        for (float t = 0.0f; t < seconds; t += kFrame)
            hud->Update(kFrame);
    }

    // Null once the control is closed, and another object after a rematch, so ask again after each
    // event instead of keeping the pointer.
    MultiplayerTutorialControl* Control() const { return game_work.versusControl; }

    // The scripted other player's messages.
    void PeerSends(Pelvane::NetworkPacket& message, bool reliable)
    {
        // The channel indexes follow the order in which SetUp created them, reliable first. A
        // failed assertion leaves this helper but not the test that called it.
        ASSERT_TRUE(theirs->GetChannel(reliable ? 0 : 1)->Send(message));
    }
    void PeerReady(uint32_t step)
    {
        // No player name is set on this message; a test that needs one builds its own.
        VersusControlPacket ready(VersusControlPacket::kReady);
        ready.value = step;
        PeerSends(ready, true);
    }
    void PeerSeed(uint32_t value)
    {
        VersusControlPacket seed(VersusControlPacket::kRandomSeed);
        seed.value = value;
        PeerSends(seed, true);
    }
    void PeerRematch()
    {
        VersusControlPacket rematch(VersusControlPacket::kRematch);
        PeerSends(rematch, true);
    }
    // The same bytes as from another sender.
    void Deliver(Pelvane::NetworkPacket& message, Pelvane::IMultiplayerUser* from)
    {
        // The message goes around the peer's channel, whose Send would otherwise see to the
        // channel id, so it is filled in here. The bytes then enter the real match under any
        // sender the test names.
        message.SetChannelId(VersusMatch::kReliableChannel);
        uint8_t bytes[128];
        const uint32_t length = message.WriteTo(bytes, sizeof bytes);
        ours->OnDataReceived(bytes, length, from);
    }

    // The messages this side sent, decoded, with the wire channel of each.
    struct Sent
    {
        std::unique_ptr<VersusPacket> message;
        uint8_t channel;
    };
    std::vector<Sent> SentMessages() const
    {
        std::vector<Sent> out;
        // The channel id is read from byte 8 of the raw message, which shows what really went out
        // rather than what the decoded object says.
        for (const auto& s : ours->sent)
            out.push_back({VersusFlowFakes::Decode(s.bytes), s.bytes[8]});
        return out;
    }
    // The value of every control message of the command this side sent.
    std::vector<uint32_t> SentControls(uint32_t command) const
    {
        std::vector<uint32_t> values;
        for (const Sent& s : SentMessages())
        {
            // The null and id checks come before the casts, as the list may hold messages of other
            // classes.
            if (s.message && s.message->GetId() == VersusControlPacket::kId &&
                static_cast<const VersusControlPacket&>(*s.message).command == command)
                values.push_back(static_cast<const VersusControlPacket&>(*s.message).value);
        }
        return values;
    }

    // Both sides' handshake up to step 5 of this side (the other player
    // answering each "ready"), without the other player's seed.
    void HandshakeToStepFive()
    {
        // The first 4.4 seconds pass before the peer's first answer. Each later ready is sent
        // between two runs, so the control gets updates after it before the next one comes.
        Run(0.35f);
        Run(4.05f);
        PeerReady(2);
        Run(0.35f);
        PeerReady(3);
        Run(1.05f);
        PeerReady(4);
        Run(kFrame);
    }

    bool SawLine(const std::string& line) const
    {
        for (const std::string& l : VersusFlowFakes::TraceLines())
        {
            if (l == line)
                return true;
        }
        return false;
    }

    VersusFlowFakes::Waves waves;
    VersusFlowFakes::UI ui;
    VersusFlowFakes::App app;
    VersusFlowFakes::Menus menus;
    VersusFlowFakes::Presenter presenter;
    std::unique_ptr<HudControlList> hud;
    MatchFakes::LoopbackService service;
    // The local user belongs to our match and the peer to the other one; the stranger is in
    // neither and serves as a sender who must be ignored.
    Pelvane::IMultiplayerUser* local = nullptr;
    Pelvane::IMultiplayerUser* peer = nullptr;
    Pelvane::IMultiplayerUser* stranger = nullptr;
    VersusFlowFakes::RoleMatch* ours = nullptr;
    VersusFlowFakes::RoleMatch* theirs = nullptr;
    MatchFakes::PacketRecorder heard;
    // The handle under which a test reads the name as it is displayed, shortened, while
    // game_work.versusPlayerNames keeps the longer form.
    Pelvane::RegisteredVarHandle<Pelvane::AsciiString> playerName1{Pelvane::AsciiString("playerName1"),
                                                                   Pelvane::AsciiString("")};
    Pelvane::RegisteredVarHandle<Pelvane::AsciiString> playerName2{Pelvane::AsciiString("playerName2"),
                                                                   Pelvane::AsciiString("")};
};
