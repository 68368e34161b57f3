// Whatever the other player of an online versus game sends reaches the
// game's message handler within bounds. One side of a match is set up as a
// real game would have it (the start control in the HUD list, the session's
// neighbours as checking doubles), at a start step or in play as the
// input's first byte says; the rest of the input is cut into messages, each
// handed to the handler as the match's channels hand it an arrival, from
// the other player or from someone else, sometimes with a frame between.
// After every message and frame:
//  - the start control's steps stay within 0 to 5 and never go back (only a
//    rematch, asked for by this side, starts a new control at step 3);
//  - at most one seed is taken a start, only by number 2, only at step 4 or
//    later, and the first wave starts at most once a start;
//  - no single message moves the opponent's score by more than a message
//    may credit, nor sets it outside the scores a game can reach;
//  - once the match is over, or from anyone but the other player, a message
//    changes nothing;
//  - the names stay terminated in their fields; the rematch wait is never
//    negative.
#include "Core/Math/RandomGenerator.h"
#include "Core/Log.h"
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
#include "Network/NetworkPacket.h"
#include "Services/Framework/DialogPresenter.h"
#include "Services/Matches/IMultiplayerMatch.h"
#include "Services/Matches/MultiplayerService.h"
#include "Services/Matches/MultiplayerUser.h"
#include "Services/Social/SocialNetworkUser.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace
{

[[noreturn]] void Fail()
{
    __builtin_trap();
}

void Check(bool holds)
{
    if (!holds)
        Fail();
}

int seedsTaken = 0;

void CountTrace(const char*, int32_t) {}

void CountTraceLine(const char* line)
{
    if (std::strncmp(line, "versus-seed taken ", 18) == 0)
        ++seedsTaken;
}

class Waves : public WaveService
{
public:
    int32_t StartNextWave(int32_t) override
    {
        ++started;
        return 0;
    }
    Pelvane::RandomGenerator& GetGenerator() override { return generator; }
    int32_t GetWaveNumber() override { return waveNumber; }

    int started = 0;
    int32_t waveNumber = 0;
    Pelvane::RandomGenerator generator;
};

class UI : public GameUI
{
public:
    bool PlayScreenAnimation(const char*, const char*) override { return true; }
    bool IsScreenActive(const char* screen) override
    {
        return endScreenUp && std::strcmp(screen, "multiOnlineEnd") == 0;
    }
    bool endScreenUp = false;
};

// The opponent's score as the score task would keep it; every change is
// checked against what one message may do.
class App : public GameAppServices
{
public:
    void AddScore(int32_t points, int32_t player, int32_t, int32_t, bool) override
    {
        Check(player == 2 && points >= -VersusMatch::kMostPointsPerMessage &&
              points <= VersusMatch::kMostPointsPerMessage);
        opponentScore += points;
        ++changes;
    }
    void SetScore(int32_t player, int32_t score) override
    {
        Check(player == 2 && score >= VersusMatch::kLowestScore && score <= VersusMatch::kHighestScore);
        opponentScore = score;
        ++changes;
    }
    int32_t GetScore(int32_t player) override { return player == 2 ? static_cast<int32_t>(opponentScore) : 0; }

    int64_t opponentScore = 0;
    int changes = 0;
};

class Menus : public MenuServices
{
public:
    bool AcceptOpponentFinalScore(int32_t score) override
    {
        Check(score >= VersusMatch::kLowestScore && score <= VersusMatch::kHighestScore);
        ++finals;
        return false;
    }
    int finals = 0;
};

class Presenter : public Pelvane::DialogPresenter
{
public:
    void ShowDialog(const Dialog&, const ButtonHandler&) override {}
};

class Service : public Pelvane::MultiplayerService
{
public:
    Service() : MultiplayerService(nullptr) {}
    void Start() override {}
    void Stop() override {}
    bool IsAvailable() const override { return true; }
};

// This side's match: the two players, whatever this side sends is counted
// and goes nowhere. The game lets go of an ended match (Release); the
// session frees it at its end (Free).
class Match : public Pelvane::IMultiplayerMatch
{
public:
    Match(Pelvane::MultiplayerService* service, Pelvane::IMultiplayerUser* self, Pelvane::IMultiplayerUser* other,
          int role)
        : service(service)
    {
        AddPlayer(self);
        AddPlayer(other);
        SetState(role);
    }
    Pelvane::MultiplayerService* GetService() const override { return service; }
    void Disconnect() override { connected = false; }
    void OnPlayerDisconnected(Pelvane::IMultiplayerUser* player) override
    {
        FirePlayerDisconnected(player, Pelvane::MultiplayerMatchDisconnectionReason::PeerLeft, "left");
    }
    void Release() override {}
    void Free() { delete this; }
    bool SendToAll(const uint8_t*, uint32_t, uint32_t) override { return Count(); }
    bool SendTo(const uint8_t*, uint32_t, Pelvane::IMultiplayerUser*, uint32_t) override { return Count(); }

    bool connected = true;
    int sent = 0;

private:
    bool Count()
    {
        ++sent;
        return connected;
    }
    Pelvane::MultiplayerService* service;
};

// A thrown fruit the other player may cut: every cut it gets must be a
// cut the game could make.
class StandInFruit : public GameObject
{
public:
    static constexpr uint16_t kNumber = 0x1234;

    void Update(float) override {}
    void Draw() override {}
    void PostUpdate(float) override {}
    int OnSlice(GameObject* by, uint32_t, uint32_t, const Pelvane::Vector3* step) override
    {
        Check(by == this && step != nullptr && std::isfinite(step->x) && std::isfinite(step->y) &&
              std::isfinite(step->z));
        return 0;
    }
};

Pelvane::IMultiplayerUser* MakeUser(const char* id, const char* name, bool local)
{
    auto* user = new Pelvane::SocialNetworkUser;
    user->SetId(id);
    user->SetDisplayName(name);
    user->SetIsLocal(local);
    return new Pelvane::MultiplayerUser(user);
}

// What the checks compare from one message to the next.
struct Seen
{
    MultiplayerTutorialControl* control = nullptr;
    int32_t step = 0;
    int32_t peerStep = 0;
    int64_t opponentScore = 0;
    int scoreChanges = 0;
    int seeds = 0;
    int wavesStarted = 0;
    int finals = 0;
};

struct Side
{
    Waves waves;
    UI ui;
    App app;
    Menus menus;
    Presenter presenter;
    Service service;
    std::unique_ptr<HudControlList> hud;
    Pelvane::IMultiplayerUser* local = MakeUser("local-id", "Local", true);
    Pelvane::IMultiplayerUser* peer = MakeUser("peer-id", "Peer", false);
    Pelvane::IMultiplayerUser* stranger = MakeUser("stranger-id", "Stranger", false);
    Match* match = nullptr;
    StandInFruit fruit;
    // The starts this input may see: the first, and one a rematch.
    int starts = 1;

    explicit Side(uint8_t setup)
    {
        game_work.Reset();
        seedsTaken = 0;
        GetGameHooks().trace = &CountTrace;
        GetGameHooks().traceLine = &CountTraceLine;
        SetWaveService(&waves);
        SetGameUI(&ui);
        SetGameAppServices(&app);
        SetMenuServices(&menus);
        Pelvane::DialogPresenter::Set(&presenter);
        hud = std::make_unique<HudControlList>();
        game_work.hudControls = hud.get();
        HudPopups::Create(HudPopups::kGameCount, hud.get());

        // Bits 0-2: the start step (0 to 5), 6 or 7 in play; bit 3: this
        // side is number 2; bit 4: a rematch asked for; bit 5: the
        // opponent's final wave in; bit 6: the end screen up; bit 7: the
        // wave the local player is in is a later one.
        match = new Match(&service, local, peer, (setup >> 3) & 1);
        VersusMatch::OnMatchStarted(match);
        fruit.type = 0;
        NetworkObjectRegistry::Clear(-1);
        NetworkObjectRegistry::Register(&fruit, 0, StandInFruit::kNumber);
        MultiplayerTutorialControl* control = game_work.versusControl;
        Check(control != nullptr);
        const int state = setup & 7;
        control->step = state < 6 ? state : MultiplayerTutorialControl::kLastStep;
        control->peerStep = control->step;
        if (state >= 6)
        {
            control->goReceived = 1;
            control->started = 1;
            game_work.versusFlags[kVersusPlayStarted] = 1;
        }
        game_work.versusFlags[kVersusRematchAsked] = (setup >> 4) & 1;
        game_work.versusFlags[kVersusOpponentFinished] = (setup >> 5) & 1;
        ui.endScreenUp = ((setup >> 6) & 1) != 0;
        waves.waveNumber = (setup >> 7) * 3;
    }

    ~Side()
    {
        VersusMatch::EndMatch(nullptr, false, false);
        hud.reset();
        HudPopups::Destroy();
        game_work.hudControls = nullptr;
        NetworkObjectRegistry::Clear(-1);
        match->Free();
        for (Pelvane::IMultiplayerUser* user : {local, peer, stranger})
            user->Release();
        Pelvane::DialogPresenter::Set(nullptr);
        ResetSessionServices();
        ResetGameHooks();
        game_work.Reset();
    }

    Seen Look() const
    {
        Seen seen;
        seen.control = game_work.versusControl;
        if (seen.control != nullptr)
        {
            seen.step = seen.control->step;
            seen.peerStep = seen.control->peerStep;
        }
        seen.opponentScore = app.opponentScore;
        seen.scoreChanges = app.changes;
        seen.seeds = seedsTaken;
        seen.wavesStarted = waves.started;
        seen.finals = menus.finals;
        return seen;
    }

    // The checks after a message or a frame; heard: the message was one
    // the game should listen to; mayRestart: a rematch could start.
    void CheckAfter(const Seen& before, bool heard, bool mayRestart)
    {
        const Seen now = Look();
        if (!heard)
        {
            Check(now.opponentScore == before.opponentScore && now.scoreChanges == before.scoreChanges &&
                  now.seeds == before.seeds && now.finals == before.finals && now.control == before.control &&
                  now.step == before.step && now.peerStep == before.peerStep);
        }
        if (now.control != nullptr)
        {
            Check(now.step >= MultiplayerTutorialControl::kFirstStep && now.step <= MultiplayerTutorialControl::kLastStep);
            Check(now.peerStep >= MultiplayerTutorialControl::kFirstStep &&
                  now.peerStep <= MultiplayerTutorialControl::kLastStep);
            const bool restarted = before.control == nullptr || now.control != before.control ||
                                   now.step < before.step || now.peerStep < before.peerStep;
            if (restarted)
            {
                Check(mayRestart && now.step >= MultiplayerTutorialControl::kRematchStep);
                ++starts;
            }
        }
        Check(seedsTaken <= starts && waves.started <= starts);
        if (now.seeds > before.seeds)
        {
            Check(VersusMatch::GetLocalPlayerNumber() == 2 && now.control != nullptr &&
                  (before.control == nullptr || before.step >= 4 || now.control != before.control));
        }
        for (int i = 0; i < 4; ++i)
            Check(std::memchr(game_work.versusPlayerNames[i], '\0', sizeof game_work.versusPlayerNames[i]) != nullptr);
        Check(game_work.versusTimer >= 0.0f);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 8192)
        return 0;
    // The refusals are logged as warnings: too many to read.
    static const bool quiet = (Pelvane::SetLogThreshold(Pelvane::LogLevel::Error), true);
    (void)quiet;
    Side side(data[0]);
    size_t at = 1;
    // Each message: a byte of who sends it (bits 0-1: the other player,
    // again the other player, this side's own player, a stranger; bit 2: a
    // frame runs after it), a byte of length, then that many bytes.
    while (at + 2 <= size)
    {
        const uint8_t how = data[at];
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        at += 2;
        Pelvane::IMultiplayerUser* senders[4] = {side.peer, side.peer, side.local, side.stranger};
        Pelvane::IMultiplayerUser* sender = senders[how & 3];

        const Seen before = side.Look();
        const bool heard = VersusMatch::GetMatch() != nullptr && sender == side.peer;
        const bool mayRestart = game_work.versusFlags[kVersusRematchAsked] != 0;
        Pelvane::NetworkPacket packet;
        packet.ReadHeader(data + at, static_cast<uint32_t>(length));
        VersusMatch::OnPacketReceived(packet, side.match, sender);
        side.CheckAfter(before, heard, mayRestart);
        at += length;

        if ((how & 4) != 0 && game_work.hudControls != nullptr)
        {
            const Seen beforeFrame = side.Look();
            side.hud->Update(1.0f / 60.0f);
            side.CheckAfter(beforeFrame, true, false);
        }
    }
    return 0;
}
