#include "Game/App/GameApplication.h"
#include "Providers/GameNet/GameCenterMatchmaker.h"
#include "Providers/GameNet/GameNetPlaySetup.h"
#include "Services/Social/ISocialNetworkProvider.h"
#include "Services/Social/SocialNetworkManager.h"

namespace
{

GameNetMatchmaking* MakeMatchmaking(Pelvane::ISocialNetworkProvider* provider)
{
    return new GameCenterMatchmaker(provider);
}

// Asked of every provider's matchmaking, not only the current provider's:
// the games network need not be the provider the menus show.
bool ProvidersNeedRealTime()
{
    for (const Pelvane::ISocialNetworkProvider* provider : Pelvane::SocialNetworkManager::GetInstance().GetProviders())
    {
        const auto* matchmaking = dynamic_cast<const GameNetMatchmaking*>(provider->GetMultiplayerService());
        if (matchmaking != nullptr && matchmaking->NeedsRealTimePacing())
            return true;
    }
    return false;
}

GameNetPlaySetup playSetup;

} // namespace

void InstallGameNetMatches()
{
    SetPlaySetup(&playSetup);
    SetGameNetMatchmakingFactory(&MakeMatchmaking);
    GameApplication::SetRealTimeQuestion(&ProvidersNeedRealTime);
}
