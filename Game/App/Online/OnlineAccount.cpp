/*
 * Answers the game's questions about accounts and providers through one installed account, which
 * starts as a default without an online service and can be exchanged while the program runs. The
 * shared social half forwards requests to the social-network manager and relays its events to
 * function pointers the game has set. The service account adds the sign-in and user queries of the
 * online provider, which is fetched at each use and may be absent. A sign-in's result goes to the
 * status callback and then leads to a sync, so the callback has to be set before SignIn.
 */
#include "Game/App/Online/OnlineAccount.h"

#include "Game/App/Online/OnlineMedia.h"
#include "Game/App/Startup/StartupServices.h"
#include "Game/Menus/Lists/ListDataSource.h"
#include "Game/Menus/Results/LeaderboardScoreLists.h"
#include "Game/Menus/Shop/LocationOfferManager.h"
#include "Game/Menus/Shop/RewardedVideoOffer.h"
#include "Game/Session/Progress/CoinValue.h"
#include "Network/Reachability.h"
#include "Services/Framework/ServicesTrace.h"
#include "Services/Online/TollamerAccount.h"
#include "Services/Online/TollamerProvider.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Social/SocialNetworkUser.h"
#include "Services/Store/Wallet.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace
{

// Building a std::string from null is undefined, so null becomes an empty text here.
std::string Text(const char* text)
{
    return text != nullptr ? text : "";
}

Pelvane::SocialNetworkManager& Social()
{
    return Pelvane::SocialNetworkManager::GetInstance();
}

OfflineAccount defaultAccount;
OnlineServiceAccount serviceAccount;
SignInFollowUps defaultFollowUps;

// Both pointers start at the defaults above and the Set functions put those back for null, so the
// Get functions can dereference them without a test.
OnlineAccount* account = &defaultAccount;
SignInFollowUps* followUps = &defaultFollowUps;

} // namespace

// --- The menus' refreshes

void SignInFollowUps::RefreshConsumableCounter() { RecordStartupCall("Menus.RefreshConsumableCounter"); }
void SignInFollowUps::RefreshListDataSources()
{
    RecordStartupCall("Menus.RefreshListDataSources");
    ReloadAllDataSources();
}
void SignInFollowUps::ReadRewardedVideoSettings()
{
    RecordStartupCall("Menus.ReadRewardedVideoSettings");
    RewardedVideoOffer::GetInstance().ApplyRemoteSettings();
}
void SignInFollowUps::CreateLocationOffers()
{
    RecordStartupCall("Menus.CreateLocationOffers");
    LocationOfferManager& offers = LocationOfferManager::GetInstance();
    offers.Initialise();
    offers.ApplyRemoteAmounts();
}

// --- Without an online service

void OfflineAccount::SetStatusCallback(StatusCallback callback)
{
    // OnTollamerLoginStatus takes (1, 0) for an unsuccessful end: source 1 fails its success test,
    // and code 0 falls to its default case, which drops a pending merge.
    if (callback != nullptr)
        callback(1, 0);
}

// --- The social half

int32_t OnlineAccountSocialHalf::GetCurrentProviderId()
{
    return GetSocialNetworks().GetCurrentProviderId();
}

bool OnlineAccountSocialHalf::IsProviderAvailable(int32_t providerId)
{
    return Social().IsProviderEnabled(providerId);
}

bool OnlineAccountSocialHalf::IsProviderSignedIn(int32_t providerId)
{
    // The online service's id is answered by the virtual provider half, so an OfflineAccount says
    // false here whatever the manager knows.
    if (providerId == kOnlineServiceProviderId)
        return HasProvider() && IsSignedIn();
    return Social().IsProviderSignedIn(providerId);
}

bool OnlineAccountSocialHalf::GetCurrentUserLeaderboardAnswer(bool& canShow)
{
    const Pelvane::SocialNetworkUser* user = Social().GetCurrentUser();
    // canShow is left as it was when there is no user, so the caller sets its own default first.
    if (user == nullptr)
        return false;
    canShow = user->AreFriendsLoaded();
    return true;
}

void OnlineAccountSocialHalf::SignInProvider(int32_t providerId, const char* name, const char* password)
{
    // The name is recorded, the password is not.
    RecordStartupCall("Account.SignInProvider " + std::to_string(providerId) + " " + Text(name));
    Social().LoginProvider(providerId, Text(name).c_str(), Text(password).c_str());
}

void OnlineAccountSocialHalf::ConnectGameCenter()
{
    RecordStartupCall("Account.ConnectGameCenter");
    Social().ConnectProvider(kGameCenterProviderId);
}

void OnlineAccountSocialHalf::SetSocialCallbacks(const SocialCallbacks& given)
{
    // All four callbacks are replaced together. A null member switches its event off, since each
    // relay tests its pointer before the call.
    callbacks = given;
    Pelvane::SocialNetworkManager& social = Social();
    // Once only, however often the callbacks are set.
    const Pelvane::SocialNetworkManager::ProviderChangedEvent::DelegateType listener(
        this, &OnlineAccountSocialHalf::OnProviderChanged);
    social.ProviderChanged.UnRegister(listener);
    social.ProviderChanged.Register(listener);
    social.SetVideoCallback(Pelvane::SocialNetworkManager::VideoCallback(this, &OnlineAccountSocialHalf::OnVideo));
    social.SetNewsCallback(Pelvane::SocialNetworkManager::NewsCallback(this, &OnlineAccountSocialHalf::OnNews));
}

// Undoes SetSocialCallbacks and also clears the post and preference callbacks. The listener is
// removed with a delegate built again from the same object and method, as none is stored.
void OnlineAccountSocialHalf::DetachFromManager()
{
    Pelvane::SocialNetworkManager& social = Social();
    social.ProviderChanged.UnRegister(Pelvane::SocialNetworkManager::ProviderChangedEvent::DelegateType(
        this, &OnlineAccountSocialHalf::OnProviderChanged));
    social.SetVideoCallback(Pelvane::SocialNetworkManager::VideoCallback());
    social.SetNewsCallback(Pelvane::SocialNetworkManager::NewsCallback());
    callbacks = SocialCallbacks();
    postCallback = nullptr;
    preferenceCallback = nullptr;
}

void OnlineAccountSocialHalf::OnProviderChanged(Pelvane::SocialNetworkErrorType code, int providerId,
                                             Pelvane::SocialNetworkUser* user)
{
    // The third argument is 1 with a user and 0 without; OnSocialProviderChanged reads it as
    // signed in or not.
    if (callbacks.providerChanged != nullptr)
        callbacks.providerChanged(code, providerId, user != nullptr ? 1 : 0);
}

void OnlineAccountSocialHalf::OnVideo(bool notSeenBefore, const char* file, const char*)
{
    if (callbacks.videoId != nullptr)
        callbacks.videoId(notSeenBefore ? 1 : 0, file);
}

void OnlineAccountSocialHalf::OnNews(int code, Pelvane::TollamerNewsFeed* feed)
{
    // Tested before an item is made, because with no callback nobody would take the new item over
    // and release it.
    if (callbacks.newsChanged == nullptr)
        return;
    // The game keeps the item it is given and releases it later: each gets
    // a reference of its own to the feed.
    if (code == 0 && feed != nullptr)
        callbacks.newsChanged(0, new FeedNewsItem(feed));
    else
        callbacks.newsChanged(code, nullptr);
}

// --- The online service's half

void OnlineAccountSocialHalf::RefreshLeaderboardLists()
{
    RecordStartupCall("Account.RefreshLeaderboardLists");
    LeaderboardScoreLists::GetInstance().ClearAll();
}

// The item is passed on as it is, without the wrapping that OnNews does, and it goes nowhere when
// no callback is set.
void OnlineAccountSocialHalf::ReportNews(int32_t code, NewsItem* item)
{
    if (callbacks.newsChanged != nullptr)
        callbacks.newsChanged(code, item);
}

void OnlineAccountSocialHalf::ReportPost(int32_t flag)
{
    if (postCallback != nullptr)
        postCallback(flag);
}

void OnlineAccountSocialHalf::ReportNetworkPreference(int32_t preference)
{
    if (preferenceCallback != nullptr)
        preferenceCallback(0, preference);
}

void OnlineAccountSocialHalf::ReportAccountRequest(int32_t a, int32_t b, int32_t c)
{
    if (callbacks.account != nullptr)
        callbacks.account(0, a, b, c);
}

// --- The online service's own account

namespace
{

Pelvane::TollamerProvider* Provider()
{
    return Pelvane::TollamerProvider::GetInstance();
}

// Writes one trace line for a provider result. Kind "sync" with result 0, code 0 and a balance of
// 120 gives "online sync 0 0 120". A null kind leaves that word empty and starts no sync.
void OnServiceResult(const char* kind, int result, int code)
{
    const int starfruit = Pelvane::Wallet::GetInstance().GetCurrencyAmount(CoinValue::kCurrency);
    const std::string line = std::string("online ") + (kind != nullptr ? kind : "") + " " + std::to_string(result) +
                             " " + std::to_string(code) + " " + std::to_string(starfruit);
    Pelvane::WriteServicesTrace(line.c_str());
    // The new member's first sync; the provider coalesces it with any other.
    if (kind != nullptr && std::string_view(kind) == "register")
        SyncOnlineService();
}

} // namespace

OnlineServiceAccount::~OnlineServiceAccount() = default;

bool OnlineServiceAccount::HasProvider()
{
    return Provider() != nullptr;
}

// A guest also gives true, but with an empty name and signedInAccount false; the login restore
// relies on telling the two apart. Without a provider or a current account the result is false and
// out is not touched.
bool OnlineServiceAccount::GetLocalUser(OnlineUser& out)
{
    Pelvane::TollamerProvider* provider = Provider();
    Pelvane::TollamerAccount* current = provider != nullptr ? provider->GetCurrentAccount() : nullptr;
    if (current == nullptr)
        return false;
    const bool member = current->IsMember();
    const char* password = current->GetPassword();
    const char* id = current->GetId();
    out = OnlineUser();
    out.name = member ? current->GetDisplayName() : "";
    out.password = password != nullptr ? password : "";
    out.id = id != nullptr ? id : "";
    out.signedInAccount = member;
    return true;
}

bool OnlineServiceAccount::IsSignedIn()
{
    const Pelvane::TollamerProvider* provider = Provider();
    return provider != nullptr && provider->IsSignedIn();
}

void OnlineServiceAccount::SignIn(const char* name, const char* password)
{
    RecordStartupCall("Account.SignIn " + Text(name));
    Pelvane::TollamerProvider* provider = Provider();
    if (provider == nullptr)
    {
        // The caller still gets its answer without a provider, and gets it before SignIn returns.
        // Whatever the status callback needs must therefore be in place before the call.
        OnSignInResult(Pelvane::TollamerProvider::kResultNotSent, 0);
        return;
    }
    provider->SignIn(name, password, Pelvane::SocialResultCallback(this, &OnlineServiceAccount::OnSignInResult));
}

// Runs for failed sign-ins as well as successful ones, so a sync is asked for in both cases.
void OnlineServiceAccount::OnSignInResult(int result, int code)
{
    if (statusCallback != nullptr)
        statusCallback(result, code);
    // After the callback, so that what it merged into the account travels
    // with this sync.
    SyncOnlineService();
}

void OnlineServiceAccount::SetStatusCallback(StatusCallback callback)
{
    RecordStartupCall("Account.SetStatusCallback");
    statusCallback = callback;
    // No sign-in result can come without a provider, so the callback is told at once.
    if (!HasProvider() && callback != nullptr)
        callback(1, 0);
}

bool OnlineServiceAccount::IsNetworkReachable()
{
    // The provider is asked only when the system reports no network, so that an endpoint it can
    // still reach counts as reachable.
    if (Pelvane::GetNetworkStatus() != Pelvane::NotReachable)
        return true;
    const Pelvane::TollamerProvider* provider = Provider();
    return provider != nullptr && provider->CanReachEndpoint();
}

// A sign-in result that arrives after this reaches no status callback, though OnSignInResult still
// asks for a sync.
void OnlineServiceAccount::Detach()
{
    DetachFromManager();
    statusCallback = nullptr;
}

OnlineServiceAccount& GetOnlineServiceAccount() { return serviceAccount; }

void SyncOnlineService()
{
    if (Pelvane::TollamerProvider* provider = Provider())
        provider->Connect();
}

void ListenToOnlineService()
{
    // Only the result listener depends on a provider; the media's listening is set up either way.
    if (Pelvane::TollamerProvider* provider = Provider())
        provider->SetResultListener(Pelvane::TollamerProvider::ResultListener(&OnServiceResult));
    ListenToOnlineMedia();
}

// --- Access and installation

OnlineAccount& GetOnlineAccount() { return *account; }
SignInFollowUps& GetSignInFollowUps() { return *followUps; }

// The pointer is kept without taking ownership, so an installed account must live until it is
// replaced. Null brings the default back.
void SetOnlineAccount(OnlineAccount* given) { account = given != nullptr ? given : &defaultAccount; }
void SetSignInFollowUps(SignInFollowUps* given) { followUps = given != nullptr ? given : &defaultFollowUps; }

void ResetOnlineAccount()
{
    SetOnlineAccount(nullptr);
    SetSignInFollowUps(nullptr);
    // Assigning a fresh object clears the callbacks kept in the default while its address, which
    // the account pointer now holds, stays the same. The service account is not reset here.
    defaultAccount = OfflineAccount();
}
