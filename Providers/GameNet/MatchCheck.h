// The "match_check" diagnostic: on the match the lobby made, sends N
// messages of each size the versus game sends (ids 100 to 104: 33, 33, 34,
// 89 and 85 bytes), one a frame, on channel 0 (reliable) and channel 1
// (unreliable) in turn, and traces the match and its end:
//   match-found INDEX ALIAS      (INDEX: the match's role flag)
//   match-disconnected REASON
// (the match itself traces each message it sends and receives: "net-send
// CH SEQ ID HEX" and "net-recv CH SEQ ID HEX").
// A message's payload is its id (u32) and then bytes that count up from
// its number in the run. Main thread only.
#pragma once

#include <cstdint>

namespace Pelvane
{
class IMultiplayerMatch;
class IMultiplayerUser;
class NetworkPacket;
enum class MultiplayerMatchDisconnectionReason;
}

class MatchCheck
{
public:
    static constexpr uint32_t kFirstId = 100;
    static constexpr uint32_t kSizes[5] = {33, 33, 34, 89, 85};

    explicit MatchCheck(int32_t packetsPerSize);
    ~MatchCheck();
    MatchCheck(const MatchCheck&) = delete;
    MatchCheck& operator=(const MatchCheck&) = delete;

    // The matchmaking's match callback.
    void OnMatch(Pelvane::IMultiplayerMatch* match);
    // Once a frame: the next message.
    void Service();

    // The bytes of message number index of a run (the check's and the
    // tests' own decoder agree on them).
    static uint32_t IdOf(int32_t index) { return kFirstId + static_cast<uint32_t>(index % 5); }
    static uint8_t ChannelOf(int32_t index) { return static_cast<uint8_t>(index % 2); }

private:
    void OnPacket(const Pelvane::NetworkPacket& packet, Pelvane::IMultiplayerMatch* match,
                  Pelvane::IMultiplayerUser* player);
    void OnPlayerGone(Pelvane::IMultiplayerMatch* match, Pelvane::IMultiplayerUser* player,
                      Pelvane::MultiplayerMatchDisconnectionReason reason, const char* text);

    int32_t total;
    int32_t sent = 0;
    Pelvane::IMultiplayerMatch* match = nullptr;
    bool gone = false;
};
