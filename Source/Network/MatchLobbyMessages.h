// The messages between the match lobby (tools/matchlobby) and the players
// who ask it for an opponent, over TCP. Each is a match message: the 13-byte
// big-endian header (total length, message id, channel 0, sequence 0) and a
// payload; a text is a length byte and that many bytes (1 to 64, no zero
// byte). docs/matchlobby.md describes the exchange.
//
//   join  (player -> lobby, id 1): group, player id, alias, u16 match port
//   match (lobby -> player, id 2): u8 role (0 listen, 1 connect), the other
//         player's id and alias, their IPv4 address (4 bytes) and match port
//         (u16), and the 16-byte token the connecting player presents
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Pelvane
{

namespace MatchLobby
{

constexpr uint32_t kJoinId = 1;
constexpr uint32_t kMatchId = 2;
constexpr size_t kLongestName = 64;
constexpr size_t kTokenSize = 16;
// No message of the lobby is longer: a peer announcing more is dropped.
constexpr uint32_t kLongestMessage = 256;

enum class Role : uint8_t
{
    Listen = 0,
    Connect = 1,
};

struct Join
{
    std::string group; // "<version>/<match group>"
    std::string id;
    std::string alias;
    uint16_t port = 0;
};

struct Match
{
    Role role = Role::Listen;
    std::string id;
    std::string alias;
    uint32_t address = 0; // IPv4, host order
    uint16_t port = 0;
    std::array<uint8_t, kTokenSize> token{};
};

// The outcome of reading the front of a byte stream.
enum class ReadResult
{
    Incomplete, // more bytes are needed
    Complete,   // one message was read; consumed says how many bytes it took
    Malformed,  // the bytes are not a message of this kind: drop the peer
};

// Whether text can travel as a name: 1 to 64 bytes, none of them 0.
bool IsValidName(const std::string& text);

// The message's bytes; empty when a text is not a valid name.
std::vector<uint8_t> EncodeJoin(const Join& join);
std::vector<uint8_t> EncodeMatch(const Match& match);

// Reads one message of its kind from the front of bytes. The header is
// checked as soon as it is there, so a peer announcing a wrong length or
// kind is found out before the rest arrives.
ReadResult DecodeJoin(const uint8_t* bytes, size_t length, Join& join, size_t& consumed);
ReadResult DecodeMatch(const uint8_t* bytes, size_t length, Match& match, size_t& consumed);

} // namespace MatchLobby

} // namespace Pelvane
