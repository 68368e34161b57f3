// A two-player match of the games network, over its own transport host.
//
// The lobby's answer makes it (MatchHost opened before the lobby was asked;
// the local player added first) and names the other player, where they
// are, this side's role and a token. The listening side keeps only a peer
// that connects from the address the lobby announced and presents the
// token in its greeting; the connecting side connects there, greets, and
// waits for the welcome. Once the other player is in, the match has its two
// players, its role flag (GetState: 1 when the other player's id sorts
// after ours, else 0) and is started: handed to the matchmaker, which
// announces it to the game. Started once.
//
// Messages: every packet channel is the transport channel of the same
// number, reliable when the channel flags say so; the bytes are copied and
// at most 1 KiB. A send the transport refuses is logged and the peer is
// let go. Received messages pass the rules below before they reach a
// channel; each that fails is dropped and traced "net-drop REASON":
//   sender   - not from the other player
//   early    - before the match started
//   short    - shorter than the 13-byte header
//   size     - longer than 1 KiB
//   length   - the header's total length is not the length received
//   channel  - a channel the match lacks, or not the one it came on
//   sequence - reliable: not the last sequence number + 1 (0 first);
//              unreliable: not greater than the last
//   flood    - the 600th message within a second
// 16 drops within a second, or a flood, drop the peer.
//
// A message longer than the transport assembles (64 KiB) drops the peer at
// once, traced "net-drop size".
//
// The other player leaving (or dropped, or not heard from for the peer
// time-out: seen within the time-out and a frame) is reported once to the
// game with reason 1, "The player was disconnected"; nothing is reported
// after Disconnect. Main thread only.
#pragma once

#include "Network/MatchLobbyMessages.h"
#include "Providers/GameNet/MatchHost.h"
#include "Providers/GameNet/GameCenterMultiplayerUser.h"
#include "Services/Matches/IMultiplayerMatch.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>

class GameCenterMatchmaker;
class GameCenterMultiplayerUser;

class MultiplayerMatch_GameCenter : public Pelvane::IMultiplayerMatch
{
public:
    static constexpr const char* kDisconnectedText = "The player was disconnected";
    static constexpr int kDisconnectedReason = 1;
    static constexpr uint32_t kFloodMessages = 600;
    static constexpr uint32_t kMostDrops = 16;
    static constexpr std::chrono::milliseconds kRuleWindow{1000};
    // How long the other player has to arrive.
    static constexpr std::chrono::seconds kArrivalTime{15};

    MultiplayerMatch_GameCenter(GameCenterMatchmaker* matchmaker, std::unique_ptr<MatchHost> host,
                                const Pelvane::MatchLobby::Match& answer, uint32_t peerTimeoutMs);

    // The matchmaker that made it.
    GameCenterMatchmaker* GetMatchMaker() const { return matchmaker; }
    Pelvane::MultiplayerService* GetService() const override;
    void Disconnect() override;
    void OnPlayerDisconnected(Pelvane::IMultiplayerUser* player) override;
    // Lets the other player go and destroys the match (after the service
    // step that runs, when called from one of its callbacks).
    void Release() override;
    bool SendToAll(const uint8_t* bytes, uint32_t length, uint32_t flags) override;
    bool SendTo(const uint8_t* bytes, uint32_t length, Pelvane::IMultiplayerUser* player, uint32_t flags) override;
    // The receive rules above, then the channel.
    void OnDataReceived(const uint8_t* bytes, uint32_t length, Pelvane::IMultiplayerUser* player) override;

    // Adds the other player once they are in; starts the match at two
    // players. Answers the number of players.
    int UpdatePlayers();
    // Moves the transport on: connections, messages, time-outs.
    void Service();

    bool IsStarted() const { return started; }
    bool IsDisconnected() const { return disconnected; }
    // The other player never arrived, or left before the start.
    bool HasFailed() const { return failed; }
    // The other player, once in.
    Pelvane::IMultiplayerUser* GetRemotePlayer() const { return remote; }
    uint16_t GetPort() const { return host->GetPort(); }

protected:
    ~MultiplayerMatch_GameCenter() override;

private:
    void Receive(const uint8_t* bytes, uint32_t length, Pelvane::IMultiplayerUser* player);
    void OnConnected(ENetPeer* peer);
    void OnReceived(ENetPeer* peer, uint8_t channel, const uint8_t* bytes, size_t length);
    void OnGreeting(ENetPeer* peer, const uint8_t* bytes, size_t length);
    void OnPeerGone(ENetPeer* peer);
    // Drops the other player once it sent too long a message or went
    // silent for the time-out.
    void CheckPeer();
    void SendGreeting(uint32_t id, const uint8_t* token);
    bool Send(const uint8_t* bytes, uint32_t length, uint32_t flags);
    // Counts a message within the current window; false for a flood.
    bool CountMessage();
    void Drop(const char* reason);
    // Lets the other player go and reports it.
    void DropPeer(const char* why);
    void ReportRemoteDrop();
    void Fail(const char* why);
    bool IsAnnounced(const ENetAddress& address) const;

    GameCenterMatchmaker* matchmaker;
    std::unique_ptr<MatchHost> host;
    Pelvane::MatchLobby::Match answer;
    bool tokenUsed = false;
    uint32_t peerTimeoutMs;
    std::chrono::steady_clock::time_point arrivalDeadline;

    ENetPeer* candidate = nullptr; // connected, not yet greeted or welcomed
    ENetPeer* peer = nullptr;      // the other player's, once in
    bool peerIn = false;
    GameCenterMultiplayerUser* remote = nullptr;

    bool started = false;
    bool disconnected = false;
    bool reported = false;
    bool failed = false;
    bool released = false;
    int servicing = 0;

    std::chrono::steady_clock::time_point windowStart;
    uint32_t windowMessages = 0;
    uint32_t windowDrops = 0;
    // The last sequence number received on each channel.
    std::map<uint8_t, uint32_t> lastSequence;
};
