/*
 * Runs one two-player match over its MatchHost: admits the other player by a token, passes
 * messages both ways and reports when that player leaves. Service drives it: a connection becomes
 * the candidate, a right greeting turns the candidate into peer, and UpdatePlayers then adds the
 * second player and starts the match. Received messages pass Receive's rules on their way to the
 * base class, while Send hands bytes straight to the transport. Service, OnDataReceived and a
 * failed Send raise servicing, because the game may call Release from inside them; the outermost
 * of them then deletes the match.
 */
#include "Providers/GameNet/MultiplayerMatch_GameCenter.h"

#include "Core/Log.h"
#include "Network/NetworkPacket.h"
#include "Network/PacketWriter.h"
#include "Providers/GameNet/GameCenterMatchmaker.h"
#include "Providers/GameNet/GameCenterMultiplayerUser.h"
#include "Providers/GameNet/MatchTrace.h"
#include "Services/Matches/INetworkPacketChannel.h"
#include "Services/Social/ISocialNetworkProvider.h"
#include "Services/Social/SocialNetworkUser.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace
{

// The match's own messages on the greeting channel.
constexpr uint32_t kGreetingId = 1; // connecting side: the token
constexpr uint32_t kWelcomeId = 2;  // listening side: the token was right

// Looks at all count bytes wherever the first difference is, so the time taken does not tell how
// much of a token was right.
bool SameBytes(const uint8_t* a, const uint8_t* b, size_t count)
{
    uint8_t difference = 0;
    for (size_t i = 0; i < count; ++i)
        difference |= static_cast<uint8_t>(a[i] ^ b[i]);
    return difference == 0;
}

// The transport gives the peer up once a message to it has gone unanswered
// for the whole time-out, however quickly its resends ran out. It looks
// only when a resend falls due, and resends grow further apart each time:
// the match itself gives up a peer it has not heard from for the time-out
// (Service), and this stays behind it. Each side pings the other at least
// four times within the time-out, so that a live peer is always heard.
void GiveUpAfter(ENetPeer* peer, uint32_t timeoutMs)
{
    // The 0 keeps the transport's default resend limit; the least and the longest wait are both
    // the time-out.
    enet_peer_timeout(peer, 0, timeoutMs, timeoutMs);
    // A quarter of the time-out, held between 100 ms and the transport's default interval: 1000 ms
    // gives a ping every 250 ms.
    enet_peer_ping_interval(peer, std::clamp<uint32_t>(timeoutMs / 4, 100, ENET_PEER_PING_INTERVAL));
}

} // namespace

// Only the connecting side acts here; the listening side waits for Service to bring a connection.
// The matchmaker must not be null, and the time allowed for arrival runs from this moment.
MultiplayerMatch_GameCenter::MultiplayerMatch_GameCenter(GameCenterMatchmaker* owner,
                                                         std::unique_ptr<MatchHost> matchHost,
                                                         const Pelvane::MatchLobby::Match& lobbyAnswer,
                                                         uint32_t timeoutMs)
    : matchmaker(owner), host(std::move(matchHost)), answer(lobbyAnswer), peerTimeoutMs(timeoutMs),
      arrivalDeadline(std::chrono::steady_clock::now() + kArrivalTime)
{
    // The local player first: a copy of the provider's.
    Pelvane::ISocialNetworkProvider* provider = matchmaker->GetProvider();
    // Without a provider or user a local player is still made, since UpdatePlayers reads the id of
    // player 0.
    const Pelvane::SocialNetworkUser* local = provider != nullptr ? provider->GetLocalUser() : nullptr;
    auto* localPlayer = GameCenterMultiplayerUser::Make(local != nullptr ? local->GetId() : "",
                                                        local != nullptr ? local->GetDisplayName() : "", true);
    matchmaker->AddPlayer(localPlayer);
    AddPlayer(localPlayer);

    // Two equal ids would also leave both sides with the same role flag in UpdatePlayers.
    if (answer.id == localPlayer->GetId())
    {
        Fail("the lobby paired the player with themselves");
        return;
    }
    if (answer.role == Pelvane::MatchLobby::Role::Connect)
    {
        ENetAddress address{};
        // The lobby's address is in host byte order and ENet wants network order; the port stays
        // in host order on both sides.
        address.host = htonl(answer.address);
        address.port = answer.port;
        // Answers a peer at once, long before the connection stands: Service reports that as a
        // connect event. GiveUpAfter is applied already, so that the attempt itself is bound by
        // the time-out.
        candidate = enet_host_connect(host->Get(), &address, MatchHost::kChannelCount, 0);
        if (candidate == nullptr)
            Fail("no connection to the other player could be started");
        else
            GiveUpAfter(candidate, peerTimeoutMs);
    }
}

// The body runs before the host member is destroyed, so the peers are still valid here. Closing
// the host would tell the other side nothing.
MultiplayerMatch_GameCenter::~MultiplayerMatch_GameCenter()
{
    // Tell the other side at once rather than leave it to its time-out.
    if (peer != nullptr)
        enet_peer_disconnect_now(peer, 0);
    else if (candidate != nullptr)
        enet_peer_disconnect_now(candidate, 0);
    answer.token.fill(0);
}

Pelvane::MultiplayerService* MultiplayerMatch_GameCenter::GetService() const
{
    return matchmaker;
}

void MultiplayerMatch_GameCenter::Disconnect()
{
    if (disconnected)
        return;
    // Set before anything else, so that the end of the connection, when Service brings it, is not
    // reported to the game.
    disconnected = true;
    if (peer != nullptr)
    {
        // This only queues the request, and the flush sends it. peer stays set until the
        // transport's disconnect event reaches OnPeerGone.
        enet_peer_disconnect(peer, 0);
        enet_host_flush(host->Get());
    }
}

void MultiplayerMatch_GameCenter::OnPlayerDisconnected(Pelvane::IMultiplayerUser* player)
{
    PELVANE_LOG_INFO("Match: %s disconnected", player != nullptr ? player->GetDisplayName() : "someone");
}

// A second call does nothing. The matchmaker is told while the match still exists; with no step
// under way the match is gone on return, so a caller must not touch it again.
void MultiplayerMatch_GameCenter::Release()
{
    if (released)
        return;
    released = true;
    matchmaker->OnMatchReleased(this);
    if (servicing == 0)
        delete this;
}

bool MultiplayerMatch_GameCenter::SendToAll(const uint8_t* bytes, uint32_t length, uint32_t flags)
{
    return Send(bytes, length, flags);
}

bool MultiplayerMatch_GameCenter::SendTo(const uint8_t* bytes, uint32_t length, Pelvane::IMultiplayerUser* player,
                                         uint32_t flags)
{
    // With two players there is one possible addressee, so past this test SendTo and SendToAll do
    // the same.
    if (player == nullptr || player != remote)
    {
        PELVANE_LOG_ERROR("Match: a message was addressed to a player not in the match");
        return false;
    }
    return Send(bytes, length, flags);
}

bool MultiplayerMatch_GameCenter::Send(const uint8_t* bytes, uint32_t length, uint32_t flags)
{
    if (!started || disconnected || peer == nullptr || released)
        return false;
    if (bytes == nullptr || length < Pelvane::NetworkPacket::kHeaderSize || length > MatchHost::kLargestMessage)
    {
        PELVANE_LOG_ERROR("Match: a message of %u bytes is not sent (%u to %zu)", length,
                          Pelvane::NetworkPacket::kHeaderSize, MatchHost::kLargestMessage);
        return false;
    }
    // Byte 8 of the header is the channel id; OnReceived on the other side compares the same byte
    // with the channel the message came on.
    const uint8_t channel = bytes[8];
    // 254 is kept for greetings, and 255 is past the last of the 255 transport channels, numbered
    // from 0.
    if (channel >= MatchHost::kGreetingChannel)
    {
        PELVANE_LOG_ERROR("Match: channel %u is not one a message can be sent on", channel);
        return false;
    }
    const bool reliable = (flags & Pelvane::INetworkPacketChannel::kReliableFlag) != 0;
    // The transport copies the bytes: the caller's buffer is free at once.
    ENetPacket* packet = enet_packet_create(bytes, length, reliable ? static_cast<enet_uint32>(ENET_PACKET_FLAG_RELIABLE) : 0u);
    // The transport owns the packet only once enet_peer_send succeeds; after a refusal it is still
    // ours to destroy.
    if (packet == nullptr || enet_peer_send(peer, channel, packet) != 0)
    {
        if (packet != nullptr)
            enet_packet_destroy(packet);
        PELVANE_LOG_ERROR("Match: a message on channel %u could not be sent: the other player is let go", channel);
        // The game hears of it at once and may release the match: it goes
        // once this is done.
        ++servicing;
        DropPeer("the connection failed");
        --servicing;
        if (released && servicing == 0)
            delete this;
        return false;
    }
    // Sends now rather than at the next Service.
    enet_host_flush(host->Get());
    WriteMatchTrace(DescribeMatchPacket("net-send", bytes, length));
    return true;
}

// The window is fixed, not sliding: it opens with a message and is replaced by the first one
// counted 1000 ms or more later, which also clears the drops. The 599th message in a window still
// passes and the 600th answers false.
bool MultiplayerMatch_GameCenter::CountMessage()
{
    const auto now = std::chrono::steady_clock::now();
    if (windowMessages == 0 && windowDrops == 0)
        windowStart = now;
    else if (now - windowStart >= kRuleWindow)
    {
        windowStart = now;
        windowMessages = 0;
        windowDrops = 0;
    }
    return ++windowMessages < kFloodMessages;
}

void MultiplayerMatch_GameCenter::OnDataReceived(const uint8_t* bytes, uint32_t length,
                                                 Pelvane::IMultiplayerUser* player)
{
    // A receiver may release the match: it goes once the message is done.
    ++servicing;
    Receive(bytes, length, player);
    --servicing;
    // Under Service the count is still above 0 here, and the delete is left to Service.
    if (released && servicing == 0)
        delete this;
}

// The tests run from the cheapest claim to the deepest: each relies on those before it, as
// ReadHeader relies on a whole header being there. Counting comes first, so that messages dropped
// by a later rule count towards a flood too.
void MultiplayerMatch_GameCenter::Receive(const uint8_t* bytes, uint32_t length, Pelvane::IMultiplayerUser* player)
{
    if (released || disconnected)
        return;
    if (!CountMessage())
    {
        // If this is the drop that reaches the limit, Drop has already let the peer go, and
        // DropPeer then finds no peer and does nothing.
        Drop("flood");
        DropPeer("it sent more than the match allows");
        return;
    }
    if (player == nullptr || player != remote)
    {
        Drop("sender");
        return;
    }
    if (!started)
    {
        Drop("early");
        return;
    }
    if (bytes == nullptr || length < Pelvane::NetworkPacket::kHeaderSize)
    {
        Drop("short");
        return;
    }
    // The transport assembles up to 64 KiB, so messages between the two limits do arrive and end
    // here.
    if (length > MatchHost::kLargestMessage)
    {
        Drop("size");
        return;
    }
    Pelvane::NetworkPacket header;
    header.ReadHeader(bytes, length);
    if (header.GetTotalLength() != length)
    {
        Drop("length");
        return;
    }
    const Pelvane::INetworkPacketChannel* channel = GetChannel(header.GetChannelId());
    if (channel == nullptr)
    {
        Drop("channel");
        return;
    }
    const auto last = lastSequence.find(header.GetChannelId());
    // After number 4, a reliable channel takes only 5. An unreliable one may skip to 7, and then
    // drops a late 5 or a second 7.
    const bool inOrder = channel->IsReliable()
                             ? header.GetSequence() == (last != lastSequence.end() ? last->second + 1 : 0u)
                             : last == lastSequence.end() || header.GetSequence() > last->second;
    if (!inOrder)
    {
        Drop("sequence");
        return;
    }
    // Moved on only by a message that passed: when a reliable message is dropped by a rule, the
    // number stays and the ones after it fail the sequence test too.
    lastSequence[header.GetChannelId()] = header.GetSequence();
    WriteMatchTrace(DescribeMatchPacket("net-recv", bytes, length));
    IMultiplayerMatch::OnDataReceived(bytes, length, player);
}

void MultiplayerMatch_GameCenter::Drop(const char* reason)
{
    WriteMatchTrace(std::string("net-drop ") + reason);
    PELVANE_LOG_WARNING("Match: a message was dropped (%s)", reason);
    // The 16th drop in a window lets the peer go. Before a peer is in, drops are only counted.
    // This may call the game, so the callers do no more with the message afterwards.
    if (++windowDrops >= kMostDrops && peer != nullptr)
        DropPeer("too many of its messages were dropped");
}

void MultiplayerMatch_GameCenter::DropPeer(const char* why)
{
    if (peer == nullptr)
        return;
    PELVANE_LOG_WARNING("Match: the other player is let go: %s", why);
    // Sends the notice and frees the slot without a disconnect event, so OnPeerGone will not run
    // for it and the report is made here.
    enet_peer_disconnect_now(peer, 0);
    peer = nullptr;
    ReportRemoteDrop();
}

// Clears peer even when there is nothing to report, so that no later step uses a slot the
// transport has taken back.
void MultiplayerMatch_GameCenter::ReportRemoteDrop()
{
    peer = nullptr;
    if (disconnected || reported || !started || remote == nullptr)
        return;
    // Set before the game is called, which may come back into the match from its listener.
    reported = true;
    OnPlayerDisconnected(remote);
    FirePlayerDisconnected(remote, static_cast<Pelvane::MultiplayerMatchDisconnectionReason>(kDisconnectedReason),
                           kDisconnectedText);
}

// Keeps the first reason and ends the attempt for good: UpdatePlayers no longer starts the match
// and OnConnected no longer admits a listener's peer. Resetting the candidate tells the other side
// nothing and raises no event.
void MultiplayerMatch_GameCenter::Fail(const char* why)
{
    if (failed)
        return;
    PELVANE_LOG_ERROR("Match: no match with %s: %s", answer.alias.c_str(), why);
    failed = true;
    if (candidate != nullptr)
        enet_peer_reset(candidate);
    candidate = nullptr;
}

// Both address and port must match, so the other player has to connect from the very port the
// lobby announced.
bool MultiplayerMatch_GameCenter::IsAnnounced(const ENetAddress& address) const
{
    return ntohl(address.host) == answer.address && address.port == answer.port;
}

// Calling it again changes nothing once both players are in and the match has started.
int MultiplayerMatch_GameCenter::UpdatePlayers()
{
    if (peerIn && remote == nullptr)
    {
        const char* localId = GetPlayer(0)->GetId();
        // The two sides get opposite flags: with "a" here and "b" there, this side has 1 and the
        // other 0. The order is that of text, so "10" sorts before "9".
        SetState(answer.id > std::string(localId) ? 1 : 0);
        remote = GameCenterMultiplayerUser::Make(answer.id.c_str(), answer.alias.c_str(), false);
        matchmaker->AddPlayer(remote);
        AddPlayer(remote);
    }
    if (GetPlayerCount() == 2 && !started && !failed)
    {
        // Set before the matchmaker is told, because Send refuses until the match is started and
        // the game may send from that call.
        started = true;
        matchmaker->OnMatchStarted(this);
    }
    return GetPlayerCount();
}

void MultiplayerMatch_GameCenter::Service()
{
    if (released)
        return;
    ++servicing;
    ENetEvent event;
    // Takes all waiting events, and stops when there are none, on a transport error, or once a
    // handler releases the match.
    while (!released && host->Service(&event) > 0)
    {
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
            OnConnected(event.peer);
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            OnReceived(event.peer, event.channelID, event.packet->data, event.packet->dataLength);
            // The received packet is ours. It outlives the handler even if that drops the peer,
            // but a receiver that wants the bytes later must copy them.
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            OnPeerGone(event.peer);
            break;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
    if (!started && !failed && std::chrono::steady_clock::now() >= arrivalDeadline)
        Fail("the other player did not arrive in time");
    // Has to follow the loop: after a pause longer than the time-out, the peer's waiting datagrams
    // must be read first, or a live peer would look silent.
    if (!released)
        CheckPeer();
    --servicing;
    if (released && servicing == 0)
        delete this;
}

void MultiplayerMatch_GameCenter::CheckPeer()
{
    if (peer == nullptr || disconnected)
        return;
    // A message longer than the transport assembles never arrives, and
    // holds up what the peer sends after it: the peer goes at once.
    if (const uint32_t length = host->GetTooLong(peer))
    {
        // Traced directly instead of through Drop, since the peer goes whatever the number of
        // drops.
        WriteMatchTrace("net-drop size");
        PELVANE_LOG_WARNING("Match: the other player sent a message of %u bytes (at most %zu arrive)", length,
                            MatchHost::kLargestAssembled);
        DropPeer("it sent a message longer than the transport takes");
        return;
    }
    const auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                              host->GetLastHeard(peer));
    // With a time-out of 5000 ms, a peer last heard 4999 ms ago stays and one at 5000 ms goes.
    if (silent.count() >= static_cast<int64_t>(peerTimeoutMs))
    {
        PELVANE_LOG_WARNING("Match: nothing was heard from the other player for %lld ms (time-out %u ms)",
                            static_cast<long long>(silent.count()), peerTimeoutMs);
        DropPeer("it went silent");
    }
}

void MultiplayerMatch_GameCenter::OnConnected(ENetPeer* connected)
{
    // The connecting side knows its one candidate already. The listening side takes one peer at a
    // time, and only from the announced address.
    const bool expected = answer.role == Pelvane::MatchLobby::Role::Connect
                              ? connected == candidate
                              : candidate == nullptr && peer == nullptr && !failed && IsAnnounced(connected->address);
    if (!expected)
    {
        // Someone the lobby did not send.
        WriteMatchTrace("net-drop sender");
        PELVANE_LOG_WARNING("Match: a connection from elsewhere was turned away");
        enet_peer_disconnect_now(connected, 0);
        return;
    }
    candidate = connected;
    // The slot may have served a peer that was turned away; its old notes must not count against
    // this one.
    host->Forget(candidate);
    GiveUpAfter(candidate, peerTimeoutMs);
    if (answer.role == Pelvane::MatchLobby::Role::Connect)
        SendGreeting(kGreetingId, answer.token.data());
}

// Goes to candidate, which must be set. A null token makes the welcome, which is a header alone.
// On failure the candidate is reset and failed is set, which the caller has to check.
void MultiplayerMatch_GameCenter::SendGreeting(uint32_t id, const uint8_t* token)
{
    Pelvane::PacketWriter writer;
    if (token != nullptr)
        writer.AppendBytes(token, Pelvane::MatchLobby::kTokenSize);
    Pelvane::NetworkPacket packet(id, 64);
    packet.SetChannelId(MatchHost::kGreetingChannel);
    uint8_t bytes[64];
    const uint32_t length = packet.Write(writer, bytes, sizeof bytes);
    ENetPacket* message = enet_packet_create(bytes, length, ENET_PACKET_FLAG_RELIABLE);
    // The packet holds its own copy, so the token need not stay on the stack.
    std::memset(bytes, 0, sizeof bytes);
    if (message == nullptr || enet_peer_send(candidate, MatchHost::kGreetingChannel, message) != 0)
    {
        if (message != nullptr)
            enet_packet_destroy(message);
        Fail("the greeting could not be sent");
        return;
    }
    enet_host_flush(host->Get());
}

void MultiplayerMatch_GameCenter::OnReceived(ENetPeer* from, uint8_t channel, const uint8_t* bytes, size_t length)
{
    // Only a candidate can greet; once it is the peer, anything on this channel is dropped as
    // "channel" below.
    if (from != peer && from == candidate && channel == MatchHost::kGreetingChannel)
    {
        OnGreeting(from, bytes, length);
        return;
    }
    // The connecting side keeps its candidate when it speaks early: the listener starts the match
    // as soon as its welcome is sent, and order holds only within a channel, so another message
    // may overtake the welcome.
    if (from != peer)
    {
        // Not (yet) the other player: what it sends reaches nobody, and a
        // candidate that talks before its greeting is let go.
        if (from != candidate)
            Drop("sender");
        else if (answer.role == Pelvane::MatchLobby::Role::Listen)
        {
            // A peer must greet before anything else.
            Drop("early");
            PELVANE_LOG_WARNING("Match: a peer that spoke before its greeting was turned away");
            enet_peer_disconnect_now(candidate, 0);
            // Cleared by hand, as no event follows; the listener can then admit another connection
            // until the deadline.
            candidate = nullptr;
        }
        else
            Drop("early");
        return;
    }
    // Capped rather than cut to 32 bits, so that a huge length cannot turn into a small valid one.
    const uint32_t received = length > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length);
    // A message too short to have byte 8 goes on, and Receive drops it as "short".
    if (channel == MatchHost::kGreetingChannel || (length > 8 && bytes[8] != channel))
    {
        // These messages do not get as far as Receive, so they are counted here; the others are
        // counted there, once.
        if (!CountMessage())
        {
            Drop("flood");
            DropPeer("it sent more than the match allows");
            return;
        }
        Drop("channel");
        return;
    }
    OnDataReceived(bytes, received, remote);
}

void MultiplayerMatch_GameCenter::OnGreeting(ENetPeer* from, const uint8_t* bytes, size_t length)
{
    Pelvane::NetworkPacket header;
    header.ReadHeader(bytes, static_cast<uint32_t>(length < 64 ? length : 64));
    const bool listening = answer.role == Pelvane::MatchLobby::Role::Listen;
    // The listener waits for id 1 with the token behind the header, the connecting side for id 2
    // with the header alone.
    const uint32_t expectedId = listening ? kGreetingId : kWelcomeId;
    const size_t expectedLength =
        Pelvane::NetworkPacket::kHeaderSize + (listening ? Pelvane::MatchLobby::kTokenSize : 0);
    bool right = length == expectedLength && header.GetTotalLength() == length && header.GetId() == expectedId &&
                 header.GetChannelId() == MatchHost::kGreetingChannel;
    // Compared only when the length was right, so the token's bytes are there to read. tokenUsed
    // turns away a player who connects again after the match lost its peer.
    if (right && listening)
        right = !tokenUsed && SameBytes(bytes + Pelvane::NetworkPacket::kHeaderSize, answer.token.data(),
                                        Pelvane::MatchLobby::kTokenSize);
    if (!right)
    {
        WriteMatchTrace("net-drop token");
        PELVANE_LOG_WARNING("Match: a peer without the lobby's token was turned away");
        enet_peer_disconnect_now(from, 0);
        // Not a failure yet: a listener may still admit another peer, while the connecting side
        // has no candidate left and fails at the arrival deadline.
        candidate = nullptr;
        return;
    }
    if (listening)
    {
        // The token is good once.
        tokenUsed = true;
        answer.token.fill(0);
        // Sent while from is still the candidate, since SendGreeting addresses that. If it fails,
        // from has been reset and must not become the peer.
        SendGreeting(kWelcomeId, nullptr);
        if (failed)
            return;
    }
    // peer is set before UpdatePlayers, which may start the match and let the game send at once.
    peer = from;
    candidate = nullptr;
    peerIn = true;
    UpdatePlayers();
}

void MultiplayerMatch_GameCenter::OnPeerGone(ENetPeer* gone)
{
    if (gone == peer)
    {
        // Read before ReportRemoteDrop clears peer; the notes are the host's own and survive the
        // transport's reset of the slot.
        const auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                  host->GetLastHeard(peer));
        PELVANE_LOG_INFO("Match: the connection to the other player ended; nothing was heard from the other player "
                         "for %lld ms",
                         static_cast<long long>(silent.count()));
        ReportRemoteDrop();
        return;
    }
    // Losing a candidate ends the connecting side's only attempt, while a listener goes on waiting
    // until the deadline.
    if (gone == candidate)
    {
        candidate = nullptr;
        if (answer.role == Pelvane::MatchLobby::Role::Connect)
            Fail("the other player could not be reached");
    }
}
