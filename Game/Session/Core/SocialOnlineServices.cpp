/*
 * Implements the online interface by passing calls on to the engine's service manager,
 * social-network manager, product catalogue and online provider. The methods mainly add handling
 * for what may be absent: null names become empty ones, and a missing handle, product or provider
 * turns the call into a no-op or false.
 */
#include "Game/Session/Core/SocialOnlineServices.h"

#include "Network/Reachability.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Online/TollamerProvider.h"
#include "Services/Social/AchievementHandle.h"
#include "Services/Social/LeaderboardHandle.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/StoreProduct.h"

#include <charconv>

namespace
{

Pelvane::SocialNetworkManager& Social()
{
    return Pelvane::SocialNetworkManager::GetInstance();
}

} // namespace

void SocialOnlineServices::UpdateServiceManager(float frameTime)
{
    Pelvane::ServiceManager::GetInstance().Update(frameTime);
}

void SocialOnlineServices::UpdateProviders()
{
    Social().UpdateProviders();
}

bool SocialOnlineServices::IsNetworkReachable()
{
    // Every status except NotReachable counts, so the kind of connection makes no difference.
    return Pelvane::GetNetworkStatus() != Pelvane::NotReachable;
}

bool SocialOnlineServices::IsOverlayShowing()
{
    return Social().GetProvidersShowingView() != 0;
}

void SocialOnlineServices::ShowProviderView(int32_t kind)
{
    Social().ShowProviderView(kind, nullptr);
}

bool SocialOnlineServices::IsProviderSignedIn(int32_t providerId)
{
    return Social().IsProviderSignedIn(providerId);
}

void SocialOnlineServices::SubmitScore(const char* board, int64_t score)
{
    // No handle when the social settings name no such board.
    if (Pelvane::LeaderboardHandle* handle = Social().GetLeaderboard(board != nullptr ? board : ""))
        handle->SubmitScore(score);
}

void SocialOnlineServices::ReportAchievement(const char* socialId)
{
    // A null id is looked up as the empty name, and nothing is reported when the manager returns
    // no handle.
    if (Pelvane::AchievementHandle* handle = Social().GetAchievement(socialId != nullptr ? socialId : ""))
        handle->Complete();
}

bool SocialOnlineServices::GetStoreEnabled(bool& enabled)
{
    const Pelvane::StoreProduct* product = Pelvane::ProductCatalogue::GetInstance().FindProduct(kStoreProduct);
    if (product == nullptr || product->IsPurchased())
        return false;
    // Parameters that are no number count as 0.
    const std::string& text = product->customParameters;
    // The parse leaves value untouched on failure or overflow, so this 0 then stands. Leading
    // digits are enough: "1x" and "-1" enable the store, while "0", "abc" and " 1" do not, because
    // leading spaces are not skipped.
    long long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    enabled = value != 0;
    return true;
}

bool SocialOnlineServices::GetServerName(Pelvane::AsciiString& out)
{
    const Pelvane::TollamerProvider* provider = Pelvane::TollamerProvider::GetInstance();
    if (provider == nullptr || !provider->IsSignedIn())
        return false;
    const char* server = provider->GetSetting("SERVER");
    // An empty setting counts as a missing one, so out is written only with a non-empty name.
    if (server == nullptr || *server == '\0')
        return false;
    out = Pelvane::AsciiString(server);
    return true;
}

void SocialOnlineServices::SyncAccount()
{
    // Signing in is not a condition here, unlike in GetServerName: Connect is called whenever a
    // provider instance exists.
    if (Pelvane::TollamerProvider* provider = Pelvane::TollamerProvider::GetInstance())
        provider->Connect();
}

SocialOnlineServices& GetSocialOnlineServices()
{
    // Built on the first call and shared by all callers from then on.
    static SocialOnlineServices instance;
    return instance;
}
