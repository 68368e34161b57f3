// Two ends of a match wired through a wire that delays, loses and
// duplicates messages, the same way for the same seed: what one end sends
// reaches the other end a given number of steps later, unless the wire
// loses it; a duplicate comes a given number of steps after the original
// (so it may overtake later messages, or come after them).
//
// The test drives the clock: Advance moves the wire one step on, Deliver
// hands one end the messages due by then (through the match's own
// OnDataReceived, from the other end's player). Ends are players "first"
// (role flag 0) and "second" (role flag 1); each match lists both, first
// then second. Disconnect cuts an end's sends; the wire owns both ends.
#pragma once

#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "Services/Matches/IMultiplayerMatch.h"
#include "Services/Matches/IMultiplayerUser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace LossyMatches
{

struct WireSettings
{
    // Steps a message takes.
    int32_t delaySteps = 0;
    // Percent of the messages lost, and of those that arrive twice.
    int32_t lossPercent = 0;
    int32_t duplicatePercent = 0;
    // Steps a duplicate comes after its original.
    int32_t duplicateLagSteps = 0;
    uint64_t seed = 1;
};

// A match player with nothing behind it but its id.
class WirePlayer : public Pelvane::IMultiplayerUser
{
public:
    explicit WirePlayer(const char* id)
        : id(id), hash(Pelvane::HashString(id, static_cast<unsigned>(std::strlen(id))))
    {
    }
    ~WirePlayer() override = default;

    void Release() override {}
    const char* GetId() const override { return id.c_str(); }
    const char* GetDisplayName() const override { return id.c_str(); }
    bool IsLocal() const override { return false; }
    Pelvane::SocialNetworkUser* GetSocialNetworkUser() const override { return nullptr; }
    uint32_t GetIdHash() const override { return hash; }

private:
    std::string id;
    uint32_t hash;
};

class LossyWire;

class LossyMatch : public Pelvane::IMultiplayerMatch
{
public:
    LossyMatch(LossyWire& wire, int32_t end) : wire(wire), end(end) { SetState(end); }
    ~LossyMatch() override = default;

    Pelvane::MultiplayerService* GetService() const override { return nullptr; }
    void Disconnect() override
    {
        connected = false;
        ++disconnects;
    }
    void OnPlayerDisconnected(Pelvane::IMultiplayerUser* player) override
    {
        FirePlayerDisconnected(player, Pelvane::MultiplayerMatchDisconnectionReason::PeerLeft, "left");
    }
    // The wire owns the match: a release is only counted.
    void Release() override { ++releases; }
    bool SendToAll(const uint8_t* bytes, uint32_t length, uint32_t flags) override;
    bool SendTo(const uint8_t* bytes, uint32_t length, Pelvane::IMultiplayerUser*, uint32_t flags) override
    {
        return SendToAll(bytes, length, flags);
    }

    bool connected = true;
    int32_t disconnects = 0;
    int32_t releases = 0;

private:
    LossyWire& wire;
    int32_t end;
};

class LossyWire
{
public:
    explicit LossyWire(const WireSettings& settings) : settings(settings)
    {
        random.Seed(settings.seed);
        for (int32_t end = 0; end < 2; ++end)
            ends[end] = std::make_unique<LossyMatch>(*this, end);
        for (auto& match : ends)
        {
            match->AddPlayer(&players[0]);
            match->AddPlayer(&players[1]);
        }
    }

    LossyMatch& First() { return *ends[0]; }
    LossyMatch& Second() { return *ends[1]; }
    Pelvane::IMultiplayerUser& PlayerOf(const LossyMatch& match) { return players[&match == ends[1].get()]; }

    // One step on.
    void Advance() { ++now; }

    // The messages for `to` that are due, in the order they come; the
    // messages these deliveries make wait for the next call.
    void Deliver(LossyMatch& to)
    {
        const int32_t end = &to == ends[1].get() ? 1 : 0;
        std::vector<InFlight> due;
        std::vector<InFlight> waiting;
        for (InFlight& message : inFlight)
            (message.to == end && message.due <= now ? due : waiting).push_back(std::move(message));
        inFlight = std::move(waiting);
        std::stable_sort(due.begin(), due.end(),
                         [](const InFlight& a, const InFlight& b) { return a.due < b.due; });
        for (const InFlight& message : due)
        {
            ++delivered;
            to.OnDataReceived(message.bytes.data(), static_cast<uint32_t>(message.bytes.size()),
                              &players[1 - end]);
        }
    }

    // What one end handed the wire.
    void Post(int32_t from, const uint8_t* bytes, uint32_t length)
    {
        ++sent;
        if (static_cast<int32_t>(random.Below(100)) < settings.lossPercent)
        {
            ++lost;
            return;
        }
        const int32_t to = 1 - from;
        std::vector<uint8_t> copy(bytes, bytes + length);
        if (static_cast<int32_t>(random.Below(100)) < settings.duplicatePercent)
        {
            ++duplicated;
            inFlight.push_back({now + settings.delaySteps + settings.duplicateLagSteps, to, copy});
        }
        inFlight.push_back({now + settings.delaySteps, to, std::move(copy)});
    }

    // Messages handed to the wire, lost, sent twice, handed to an end.
    int32_t sent = 0;
    int32_t lost = 0;
    int32_t duplicated = 0;
    int32_t delivered = 0;

private:
    struct InFlight
    {
        int64_t due;
        int32_t to;
        std::vector<uint8_t> bytes;
    };

    WireSettings settings;
    Pelvane::RandomGenerator random;
    WirePlayer players[2] = {WirePlayer("first"), WirePlayer("second")};
    std::unique_ptr<LossyMatch> ends[2];
    std::vector<InFlight> inFlight;
    int64_t now = 0;
};

inline bool LossyMatch::SendToAll(const uint8_t* bytes, uint32_t length, uint32_t)
{
    if (!connected)
        return false;
    wire.Post(end, bytes, length);
    return true;
}

} // namespace LossyMatches
