/*
 * Holds a network's matches and players and announces matches to a callback. AddMatch stores and
 * announces, a match's Release comes back through RemoveMatch, and the destructor releases what
 * remains. Players sit in a list, which gives index order and ownership, and in a map for lookup
 * by id.
 */
#include "Services/Matches/MultiplayerService.h"

#include "Services/Matches/IMultiplayerMatch.h"
#include "Services/Matches/IMultiplayerUser.h"
#include "Services/Matches/MultiplayerDefaultDelegates.h"
#include "Services/Social/ISocialNetworkProvider.h"

#include <algorithm>

namespace Pelvane
{

MultiplayerService::MultiplayerService(ISocialNetworkProvider* owner) : provider(owner) {}

MultiplayerService::~MultiplayerService()
{
    // A match's Release takes it out of the list: release from a copy.
    const std::vector<IMultiplayerMatch*> open = std::move(matches);
    // Emptied before the loop, so the RemoveMatch that each Release leads to searches an empty
    // list.
    matches.clear();
    for (IMultiplayerMatch* match : open)
    {
        match->Release();
    }
    // Players go after the matches, because a match keeps plain pointers to its players.
    for (IMultiplayerUser* player : players)
    {
        player->Release();
    }
}

bool MultiplayerService::GetFlag(int index) const
{
    return index >= 0 && index < kFlagCount && flags[index];
}

void MultiplayerService::SetFlag(int index, bool value)
{
    if (index >= 0 && index < kFlagCount)
    {
        flags[index] = value;
    }
}

IMultiplayerMatch* MultiplayerService::GetMatch(int index) const
{
    if (index < 0 || index >= static_cast<int>(matches.size()))
    {
        return nullptr;
    }
    return matches[static_cast<size_t>(index)];
}

int MultiplayerService::GetProviderId() const
{
    return provider != nullptr ? provider->GetProviderId() : 0;
}

IMultiplayerUser* MultiplayerService::FindPlayer(const char* id) const
{
    if (id == nullptr)
    {
        return nullptr;
    }
    const auto found = playersById.find(id);
    return found != playersById.end() ? found->second : nullptr;
}

IMultiplayerUser* MultiplayerService::GetPlayer(int index) const
{
    if (index < 0 || index >= static_cast<int>(players.size()))
    {
        return nullptr;
    }
    return players[static_cast<size_t>(index)];
}

void MultiplayerService::AddPlayer(IMultiplayerUser* player)
{
    if (player == nullptr)
    {
        return;
    }
    // A second player with the same id replaces the first in the map only: the list holds both,
    // GetPlayerCount gives 2 and the destructor releases both. The same pointer must not be added
    // twice, or it would be released twice.
    playersById[player->GetId()] = player;
    players.push_back(player);
}

void MultiplayerService::NotifyMatch(IMultiplayerMatch* match)
{
    const MatchCallback callback = !matchCallback.IsEmpty()
                                       ? matchCallback
                                       : MultiplayerDefaultDelegates::GetInstance().GetMatchFoundCallbackSlot();
    callback.Call(match);
}

void MultiplayerService::NotifyMatchEvent(IMultiplayerMatch* match, int event, const char* text)
{
    const MatchEventCallback callback = !matchEventCallback.IsEmpty()
                                            ? matchEventCallback
                                            : MultiplayerDefaultDelegates::GetInstance().GetMatchEventCallbackSlot();
    callback.Call(match, event, text);
}

void MultiplayerService::AddMatch(IMultiplayerMatch* match)
{
    if (match == nullptr)
    {
        return;
    }
    matches.push_back(match);
    // The match is stored first, so the callback can already find it through GetMatch and may even
    // release it, which erases the entry. It is not touched after this call.
    NotifyMatch(match);
}

void MultiplayerService::RemoveMatch(IMultiplayerMatch* match)
{
    matches.erase(std::remove(matches.begin(), matches.end(), match), matches.end());
}

} // namespace Pelvane
