/*
 * Runs one search for an opponent at a time, then services the matches that come of it.
 * BeginMatchmaking opens a host and the lobby link; ServiceLobby turns the lobby's answer into the
 * pending match, which takes the host over. The match reports back through OnMatchStarted, which
 * moves it from pending to the base class's list, and through OnMatchReleased, which takes it out
 * of both. Service must be called regularly, since it drives the lobby, the pending match, the
 * started matches and the optional check.
 */
#include "Providers/GameNet/GameCenterMatchmaker.h"

#include "Core/Log.h"
#include "Core/Shell/PelvaneGame.h"
#include "IO/Documents/Settings.h"
#include "Providers/GameNet/GameCenterProvider.h"
#include "Providers/GameNet/MatchCheck.h"
#include "Providers/GameNet/MatchHost.h"
#include "Providers/GameNet/MultiplayerMatch_GameCenter.h"
#include "Services/Matches/IMultiplayerMatch.h"
#include "Services/Matches/IMultiplayerUser.h"
#include "Services/Social/ISocialNetworkProvider.h"
#include "Services/Social/SocialNetworkUser.h"

#include <algorithm>
#include <vector>

namespace
{

// Players of one version of the game meet in the lobby's versus group.
constexpr const char* kMatchGroup = "versus";

} // namespace

GameCenterMatchmaker::GameCenterMatchmaker(Pelvane::ISocialNetworkProvider* owner) : GameNetMatchmaking(owner)
{
    // The limit is applied while the value is still 64 bits wide, so a setting of 5000000000
    // becomes 100000 packets and does not wrap in the cast.
    const int64_t packets = Pelvane::Settings::GetInstance().GetInt("match_check", 0);
    if (packets > 0)
        check = std::make_unique<MatchCheck>(static_cast<int32_t>(std::min<int64_t>(packets, 100000)));
}

GameCenterMatchmaker::~GameCenterMatchmaker()
{
    check.reset();
    // The loop below ends only if each release takes its match off the list, which is what
    // OnMatchReleased does.
    CancelMatchmaking();
    // The matches still held go while the matchmaking is whole.
    while (GetMatchCount() > 0)
        GetMatch(0)->Release();
}

bool GameCenterMatchmaker::IsAvailable() const
{
    return GetProvider() != nullptr && GetProvider()->IsSignedIn();
}

bool GameCenterMatchmaker::BeginMatchmaking()
{
    // An earlier search is dropped before anything is checked, so it is gone even when this call
    // then answers false.
    CancelMatchmaking();
    const Pelvane::Settings& settings = Pelvane::Settings::GetInstance();
    const Pelvane::AsciiString address = settings.GetString("match_lobby_address");
    if (address.IsEmpty())
    {
        if (!warnedNoLobby)
            PELVANE_LOG_INFO("Matchmaking: no match lobby is set (match_lobby_address): no matches");
        warnedNoLobby = true;
        return false;
    }
    Pelvane::ISocialNetworkProvider* provider = GetProvider();
    const Pelvane::SocialNetworkUser* local = provider != nullptr ? provider->GetLocalUser() : nullptr;
    if (!IsAvailable() || local == nullptr || local->GetId()[0] == '\0')
    {
        PELVANE_LOG_INFO("Matchmaking: no player is signed in");
        return false;
    }
    host = MatchHost::Open(settings.GetString("match_bind_address").CStr());
    if (!host)
        return false;
    const Pelvane::PelvaneGame* game = Pelvane::PelvaneGame::Peek();
    Pelvane::MatchLobby::Join join;
    // Without a running game the group is "0/versus".
    join.group = std::string(game != nullptr ? game->GetVersionText() : "0") + "/" + kMatchGroup;
    join.id = local->GetId();
    join.alias = local->GetDisplayName();
    join.port = host->GetPort();
    if (!lobby.Open(address.CStr(), join))
    {
        // Without a lobby nobody can learn the host's port, so the host is closed again.
        host.reset();
        return false;
    }
    PELVANE_LOG_INFO("Matchmaking: asking the lobby for an opponent in \"%s\" (match port %u)", join.group.c_str(),
                     join.port);
    return true;
}

void GameCenterMatchmaker::CancelMatchmaking()
{
    lobby.Close();
    host.reset();
    if (pending != nullptr)
    {
        // The member is cleared before the release, so that OnMatchReleased or a nested cancel
        // does not find the match here again.
        MultiplayerMatch_GameCenter* match = pending;
        pending = nullptr;
        match->Release();
    }
}

bool GameCenterMatchmaker::IsMatchmaking() const
{
    // ServiceLobby closes the lobby and sets pending in one call, so a search does not seem to end
    // between the two.
    return lobby.IsOpen() || pending != nullptr;
}

bool GameCenterMatchmaker::NeedsRealTimePacing() const
{
    if (IsMatchmaking())
        return true;
    // A match that is listed but disconnected no longer needs real time, so it does not hold the
    // pacing.
    for (int i = 0; i < GetMatchCount(); ++i)
    {
        const auto* match = static_cast<const MultiplayerMatch_GameCenter*>(GetMatch(i));
        if (!match->IsDisconnected())
            return true;
    }
    return false;
}

void GameCenterMatchmaker::Service()
{
    if (check && !checkAsked && IsAvailable())
    {
        // Set before the attempt, so the check asks just once, even if BeginMatchmaking fails.
        checkAsked = true;
        SetMatchCallback(Pelvane::MultiplayerService::MatchCallback(check.get(), &MatchCheck::OnMatch));
        BeginMatchmaking();
    }
    ServiceLobby();
    if (pending != nullptr)
    {
        pending->Service();
        // Tested again because the call above may have started the match, and OnMatchStarted then
        // clears pending.
        if (pending != nullptr && pending->HasFailed())
        {
            MultiplayerMatch_GameCenter* match = pending;
            pending = nullptr;
            match->Release();
        }
    }
    // A match's callbacks may release any match: each is looked up again.
    std::vector<Pelvane::IMultiplayerMatch*> open;
    for (int i = 0; i < GetMatchCount(); ++i)
        open.push_back(GetMatch(i));
    for (Pelvane::IMultiplayerMatch* match : open)
    {
        // The copied pointer is only compared until it is found in the list again, since its match
        // may be gone by now.
        bool stillOpen = false;
        for (int i = 0; i < GetMatchCount() && !stillOpen; ++i)
            stillOpen = GetMatch(i) == match;
        if (stillOpen)
            static_cast<MultiplayerMatch_GameCenter*>(match)->Service();
    }
    if (check)
        check->Service();
}

void GameCenterMatchmaker::ServiceLobby()
{
    lobby.Service();
    switch (lobby.GetState())
    {
    case LobbyLink::State::Matched: {
        // The answer is copied before the link that holds it is closed.
        Pelvane::MatchLobby::Match answer = lobby.GetMatch();
        lobby.Close();
        PELVANE_LOG_INFO("Matchmaking: the lobby paired us with %s (%s)", answer.alias.c_str(),
                         answer.role == Pelvane::MatchLobby::Role::Listen ? "listening" : "connecting");
        // The time-out is held between 500 and 600000: a setting of 100 gives 500.
        pending = new MultiplayerMatch_GameCenter(this, std::move(host), answer, static_cast<uint32_t>(std::clamp<int64_t>(
            Pelvane::Settings::GetInstance().GetInt("match_peer_timeout_ms", kDefaultPeerTimeoutMs), 500, 600000)));
        // The token is wiped from this copy only after the constructor has been given the answer.
        answer.token.fill(0);
        break;
    }
    case LobbyLink::State::Failed:
        lobby.Close();
        host.reset();
        break;
    default:
        break;
    }
}

void GameCenterMatchmaker::OnMatchStarted(MultiplayerMatch_GameCenter* match)
{
    // Cleared before AddMatch, so Service does not run the match twice, as pending and as a listed
    // one.
    if (match == pending)
        pending = nullptr;
    // The opponent becomes one of the player's friends on the games network.
    if (auto* network = dynamic_cast<GameCenterProvider*>(GetProvider()))
    {
        if (const Pelvane::IMultiplayerUser* opponent = match->GetPlayer(1))
            network->OnOpponentMet(opponent->GetId(), opponent->GetDisplayName());
    }
    AddMatch(match);
}

void GameCenterMatchmaker::OnMatchReleased(MultiplayerMatch_GameCenter* match)
{
    if (match == pending)
        pending = nullptr;
    RemoveMatch(match);
}
