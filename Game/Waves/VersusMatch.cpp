#include "Game/Waves/VersusMatch.h"

#include "Game/Session/Core/GameWork.h"
#include "Game/Waves/VersusPackets.h"
#include "Services/Matches/IMultiplayerMatch.h"
#include "Services/Matches/INetworkPacketChannel.h"

namespace
{

Pelvane::IMultiplayerMatch* currentMatch = nullptr;

void OnPlayerGone(Pelvane::IMultiplayerMatch* match, Pelvane::IMultiplayerUser*,
                  Pelvane::MultiplayerMatchDisconnectionReason, const char*)
{
    if (match == currentMatch)
        VersusMatch::EndMatch("The opponent disconnected from the match", true, true);
}

void OnMatchGone(Pelvane::IMultiplayerMatch* match, Pelvane::MultiplayerMatchDisconnectionReason, const char*)
{
    if (match == currentMatch)
        VersusMatch::EndMatch("The player disconnected from the match", true, true);
}

} // namespace

namespace VersusMatch
{

Pelvane::IMultiplayerMatch* GetMatch()
{
    return currentMatch;
}

void OnMatchStarted(Pelvane::IMultiplayerMatch* match)
{
    currentMatch = match;
    if (match == nullptr)
        return;
    match->CreateChannel(kReliableChannel, true, true);
    match->CreateChannel(kUnreliableChannel, false, false);
    match->SetPacketReceivedCallback(Pelvane::PacketReceivedCallback(&OnPacketReceived));
    match->SetMatchDisconnectedCallback(
        Pelvane::IMultiplayerMatch::MatchDisconnectedCallback(&OnMatchGone));
    match->SetPlayerDisconnectedCallback(
        Pelvane::IMultiplayerMatch::PlayerDisconnectedCallback(&OnPlayerGone));
}

bool SendPacket(Pelvane::NetworkPacket& message, bool reliable)
{
    if (currentMatch == nullptr)
        return false;
    Pelvane::INetworkPacketChannel* channel =
        currentMatch->GetChannel(reliable ? kReliableChannel : kUnreliableChannel);
    return channel != nullptr && channel->Send(message);
}

void OnPacketReceived(const Pelvane::NetworkPacket&, Pelvane::IMultiplayerMatch*, Pelvane::IMultiplayerUser*) {}

void Quit(uint32_t reason)
{
    if (currentMatch == nullptr)
        return;
    // The quit message goes out before the match is left: after it, there
    // is no one to send it to.
    VersusQuitPacket message(kQuitReasonOther, "I Quit!");
    SendPacket(message, false);
    Pelvane::IMultiplayerMatch* match = currentMatch;
    currentMatch = nullptr;
    match->Disconnect();
    if (reason == kQuitReasonTimeout)
        EndMatch("Timed out", true, true);
}

void EndMatch(const char*, bool, bool)
{
    currentMatch = nullptr;
    for (int32_t flag : {kVersusSession, kVersusRematchAsked, kVersusRematchOffered, kVersusOpponentFinished,
                         kVersusFinishedSent})
        game_work.versusFlags[flag] = 0;
    game_work.versusTimer = 0.0f;
    game_work.isGamePlaying.Set(false);
}

int32_t GetLocalPlayerNumber()
{
    return currentMatch == nullptr ? 0 : 1 + currentMatch->GetState();
}

} // namespace VersusMatch
