// Online versus (game mode 6) over a two-player match: the game takes a new
// match from the multiplayer holder, prepares the game, binds the match's
// channels and callbacks, sends the versus messages (VersusPackets.h) for
// the rest of the game, applies the opponent's, handles rematches,
// disconnection, time-out and quitting, and returns to the main menu.
//
// Local player number: 1 + the match's role flag (IMultiplayerMatch's
// state: the two peers hold different ones); 0 without a match. Number 1
// draws the shared wave seed.
//
// Channels: wire channel 0 is reliable (waves, the handshake's control
// messages), channel 1 unreliable (combos, slices, quit). SendPacket's flag
// picks one.
//
// Only the match's other player is listened to; anything it says is taken
// within bounds (one seed, at step 4 or later, before play; ready steps 2
// to 4, never backwards; times within the mode's length; bounded points).
// The match is forgotten on every disconnection, and sends without one do
// nothing. Main thread only: the network's callbacks reach the match on the
// main thread.
#pragma once

#include <cstdint>
#include <string>

namespace Pelvane
{
class IMultiplayerMatch;
class IMultiplayerUser;
class NetworkPacket;
}

class VersusControlPacket;

namespace VersusMatch
{

// Quit reasons.
constexpr uint32_t kQuitReasonOther = 0;
constexpr uint32_t kQuitReasonTimeout = 1;

// The wire channels.
constexpr uint8_t kReliableChannel = 0;
constexpr uint8_t kUnreliableChannel = 1;

// The seconds the rematch wait starts from.
constexpr float kRematchWaitSeconds = 12.0f;

// The social provider whose players' names travel in the ready messages
// (with any other, the names are the match users').
constexpr int kNamesInMessagesProvider = 512;

// The most points one combo or slice message may credit either way; a
// message beyond it is refused (a real game never comes near).
constexpr int32_t kMostPointsPerMessage = 10000;
// The scores a wave message may carry.
constexpr int32_t kLowestScore = -50000;
constexpr int32_t kHighestScore = 999999;

// The longest name kept whole, in characters, and the characters a longer
// one keeps before "...".
constexpr size_t kShortNameLength = 13;
constexpr size_t kShortenedLength = 10;

// At start-up: OnMatchStarted becomes the multiplayer holder's default
// match callback.
void Register();
// Asks the holder's multiplayer provider for its matchmaker view; what it
// answers, 0 without a provider.
int ShowMatchMaker();

// A new match: starts the online game on it.
void OnMatchStarted(Pelvane::IMultiplayerMatch* match);
// The match in play, or null.
Pelvane::IMultiplayerMatch* GetMatch();

// Sends message on the reliable or the unreliable channel of the match;
// nothing without a match. False when nothing was sent.
bool SendPacket(Pelvane::NetworkPacket& message, bool reliable);
// The match's packet callback.
void OnPacketReceived(const Pelvane::NetworkPacket& packet, Pelvane::IMultiplayerMatch* match,
                      Pelvane::IMultiplayerUser* sender);

void RequestRematch();
// Sends the quit message, then leaves the match; with kQuitReasonTimeout
// the match ends with "Timed out".
void Quit(uint32_t reason);
// Clears the session; on an active "multiOnlineEnd" (checkScreen) plays
// "opponentDisconnected" there, else (force) returns to the menu with a
// dialog showing text.
void EndMatch(const char* text, bool force, bool checkScreen);
void ReturnToMenu();

// 0 without a match, else 1 + the match's role flag.
int32_t GetLocalPlayerNumber();

// The two names (empty: the game's text for an unnamed player), checked as
// UTF-8, into game_work and their short forms into "playerName1" and
// "playerName2".
void SetPlayerNames(const char* first, const char* second);
// At most 13 characters kept whole; a longer name becomes its first 10
// characters and "...".
std::string ShortenPlayerName(const char* name);

// A new start control; mode 1 (a rematch) starts it at step 3.
void CreateStartControl(int32_t mode);

// On the provider whose names travel in the ready messages, puts the
// current player's name into the message; with any other, nothing.
void FillLocalPlayerName(VersusControlPacket& message);
// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates
// or code points above U+10FFFF).
bool IsValidUtf8(const char* text, size_t length);

// The rematch wait ran out without an answer.
void OnRematchWaitOver();

} // namespace VersusMatch
