// A steady frame of online versus beside one of the classic game, for
// counting instructions (bench/versus-frame-instructions.sh runs it under
// callgrind for two frame counts in each mode and divides the differences).
// The game runs headless at the fixed step on the bench's wave lists, whose
// waves throw nothing, so that every frame past the settle frame does the
// same work: the waves' timing, the HUD tasks and, in versus, the wave
// messages each wave boundary and the wait for the opponent's.
//
// VERSUS_FRAME_MODE=online (else classic): once the title menu has settled,
// the online game starts on an in-memory match whose other side is a
// scripted opponent in this process. The opponent answers as a second game
// would, one frame later: each "ready" with the same step, the seed with
// the default value of the player that does not draw it, and each wave
// message with its own for the same wave. Classic starts as a menu fruit's
// script starts it ("StartGame" "CLASSIC").
//
// At exit it prints one line the script reads:
//   versus frame: <mode> <F> frames past the settle frame, <W> waves, <M> messages sent
// Status 1 when the game never got past the title menu or, in versus, no
// wave was synchronised.
//
// Usage: VersusFrame --headless --fixed-step --frames N --save DIR --data DIR
#include "Game/App/GameApplication.h"
#include "Game/App/Flow/GameFlow.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Waves/VersusMatch.h"
#include "Game/Waves/VersusPackets.h"
#include "Game/Waves/WaveManager.h"
#include "Network/NetworkPacket.h"
#include "Render/Device/RenderDeviceFrameRenderer.h"
#include "Services/Matches/INetworkPacketChannel.h"
#include "Services/Matches/MultiplayerUser.h"
#include "Services/Social/SocialNetworkUser.h"
#include "Services/Matches/MatchFakes.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Manager/UIManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The title menu is shown and at rest after the splash; the game starts
// from it. The online handshake takes about six seconds; the settle frame
// is well past it in both modes.
constexpr int kFirstStartFrame = 60;
constexpr int kMenuSettleFrames = 30;
constexpr int kSettleAfterStart = 600;

int reportedStatus = 0;

// An in-memory match whose role flag can be set: the opponent's side holds
// the other one.
class WiredMatch final : public MatchFakes::LoopbackMatch
{
public:
    using LoopbackMatch::LoopbackMatch;
    using LoopbackMatch::SetState;
};

// The opponent's side of the in-memory match: what it heard, answered at
// the next frame (never from inside the game's own send).
class ScriptedOpponent
{
public:
    ScriptedOpponent()
        : service(new MatchFakes::LoopbackService), local(MatchFakes::MakePlayer("local")),
          remote(MatchFakes::MakePlayer("opponent"))
    {
        ours = new WiredMatch(service.get(), local);
        theirs = new WiredMatch(service.get(), remote);
        MatchFakes::LoopbackMatch::Wire(*ours, *theirs);
        theirs->SetState(1);
        const Pelvane::PacketReceivedCallback heard(this, &ScriptedOpponent::OnPacket);
        theirs->CreateChannel(VersusMatch::kReliableChannel, true, true)->SetPacketReceivedCallback(heard);
        theirs->CreateChannel(VersusMatch::kUnreliableChannel, false, false)->SetPacketReceivedCallback(heard);
    }

    Pelvane::IMultiplayerMatch* Match() const { return ours; }

    // Sends what it owes since the last frame.
    void Answer()
    {
        std::vector<std::unique_ptr<Pelvane::NetworkPacket>> due;
        due.swap(owed);
        for (auto& message : due)
        {
            const bool reliable = message->GetId() != VersusComboPacket::kId;
            if (Pelvane::INetworkPacketChannel* channel =
                    theirs->GetChannel(reliable ? VersusMatch::kReliableChannel : VersusMatch::kUnreliableChannel))
                channel->Send(*message);
        }
    }

    int waves = 0;

private:
    void OnPacket(const Pelvane::NetworkPacket& packet, Pelvane::IMultiplayerMatch*, Pelvane::IMultiplayerUser*)
    {
        std::unique_ptr<VersusPacket> message = VersusPacketFactory::Create(packet);
        if (auto* control = dynamic_cast<VersusControlPacket*>(message.get()))
        {
            auto answer = std::make_unique<VersusControlPacket>(control->command);
            if (control->command == VersusControlPacket::kReady)
                answer->value = control->value;
            else if (control->command != VersusControlPacket::kRandomSeed)
                return;
            owed.push_back(std::move(answer));
        }
        else if (auto* wave = dynamic_cast<VersusWavePacket*>(message.get()))
        {
            auto answer = std::make_unique<VersusWavePacket>(wave->waveNumber, 0, wave->timeLeft);
            answer->nonce = 1;
            answer->final = wave->final;
            owed.push_back(std::move(answer));
            ++waves;
        }
    }

    std::unique_ptr<MatchFakes::LoopbackService> service;
    Pelvane::IMultiplayerUser* local;
    Pelvane::IMultiplayerUser* remote;
    WiredMatch* ours = nullptr;
    WiredMatch* theirs = nullptr;
    std::vector<std::unique_ptr<Pelvane::NetworkPacket>> owed;
};

class VersusFrameGame final : public GameApplication
{
public:
    static Pelvane::PelvaneGame* Create() { return new VersusFrameGame(); }

    void Update(float dt) override
    {
        if (opponent)
            opponent->Answer();
        GameApplication::Update(dt);
        ++frame;
        if (startFrame != 0)
            return;
        KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
        KestUI::ComponentScreen* menu = ui.FindScreen("mainscreen");
        menuFrames = menu != nullptr && menu->IsEnabled() ? menuFrames + 1 : 0;
        if (frame < kFirstStartFrame || menuFrames < kMenuSettleFrames)
            return;
        startFrame = frame;
        if (online)
        {
            opponent = std::make_unique<ScriptedOpponent>();
            VersusMatch::OnMatchStarted(opponent->Match());
        }
        else
        {
            InstallGameFlow();
            ui.ExecuteCommand(nullptr, "StartGame", {Pelvane::AsciiString("CLASSIC")});
        }
        // The online start clears the screens: the title menu is looked
        // for again.
        if (KestUI::ComponentScreen* left = ui.FindScreen("mainscreen"))
            left->PlayAnimation(Pelvane::AsciiString("animateOut"), false);
    }

    void Shutdown() override
    {
        const int past = frame - (startFrame + kSettleAfterStart);
        const int waves = opponent ? opponent->waves : 0;
        if (startFrame == 0)
        {
            std::printf("versus frame: the title menu never came\n");
            reportedStatus = 1;
        }
        else if (online && past > 0 && waves == 0)
        {
            std::printf("versus frame: no wave message reached the opponent\n");
            reportedStatus = 1;
        }
        else
        {
            std::printf("versus frame: %s %d frames past the settle frame, %d waves, game mode %d\n",
                        online ? "online" : "classic", past, waves, static_cast<int>(game_work.gameMode));
        }
        std::fflush(stdout);
        GameApplication::Shutdown();
        // The match is the game's no more; the in-memory pair goes with the
        // opponent.
        opponent.reset();
    }

    bool online = false;

private:
    int frame = 0;
    int menuFrames = 0;
    int startFrame = 0;
    std::unique_ptr<ScriptedOpponent> opponent;
};

} // namespace

int main(int argc, char** argv)
{
    GameApplication::NameTheProgram();
    setenv("ALSOFT_DRIVERS", "null", 0);
    const char* mode = std::getenv("VERSUS_FRAME_MODE");
    static bool online = mode != nullptr && std::strcmp(mode, "online") == 0;
    std::vector<const char*> args(argv, argv + argc);
    const int status = Pelvane::RunApplicationShellWithRenderDevice(
        static_cast<int>(args.size()), args.data(), [] {
            auto* game = new VersusFrameGame();
            game->online = online;
            return static_cast<Pelvane::PelvaneGame*>(game);
        });
    return status == 0 ? reportedStatus : status;
}
