/*
 * Picks one multiplayer service out of a manager's providers and holds it for the game, together
 * with the fallback callbacks. BindToManager sets the service fields as a group, ShowMatchmaker
 * relies on them and Unbind clears them; the callbacks survive both.
 */
#include "Services/Matches/MultiplayerDefaultDelegates.h"

#include "Services/Social/ISocialNetworkProvider.h"
#include "Services/Social/SocialNetworkManager.h"

namespace Pelvane
{

MultiplayerDefaultDelegates& MultiplayerDefaultDelegates::GetInstance()
{
    static MultiplayerDefaultDelegates instance;
    return instance;
}

void MultiplayerDefaultDelegates::BindToManager(SocialNetworkManager* socialManager)
{
    // Everything is reset before the search, so rebinding to a manager without a service leaves
    // nothing of the previous one.
    manager = socialManager;
    hasService = false;
    service = nullptr;
    serviceProviderId = 0;
    if (manager == nullptr)
    {
        return;
    }
    for (ISocialNetworkProvider* provider : manager->GetProviders())
    {
        if (MultiplayerService* offered = provider->GetMultiplayerService())
        {
            hasService = true;
            service = offered;
            serviceProviderId = provider->GetProviderId();
            return;
        }
    }
}

void MultiplayerDefaultDelegates::Unbind(const SocialNetworkManager* socialManager)
{
    if (manager == socialManager)
    {
        BindToManager(nullptr);
    }
}

int MultiplayerDefaultDelegates::ShowMatchmaker()
{
    // hasService is true only while manager is non-null, so it guards this call.
    ISocialNetworkProvider* provider = hasService ? manager->FindProvider(serviceProviderId) : nullptr;
    if (provider == nullptr)
    {
        return 0;
    }
    return provider->ShowView(kMatchmakerView, nullptr);
}

void MultiplayerDefaultDelegates::NotifyMatchmakingEnded(int how)
{
    if (!matchmakingEnded.IsEmpty())
        matchmakingEnded.Call(how);
}

} // namespace Pelvane
