/*
 * Keeps the online-service provider's state (user, sign-in, pending name and password) in one
 * default object, and passes the social queries on to the social-network manager. SignIn only
 * notes a request; CompleteSignIn later fills in the user, replaces the wallet's contents and then
 * calls the status callback. Events of the manager come back through the listener and the video
 * callback set in SetSocialCallbacks, and go on to the game's plain function pointers, which may
 * be null. Callers reach the object in use through GetOnlineAccount and GetSignInFollowUps.
 */
#include "Game/App/OnlineAccount.h"

#include "Core/NamedValueStore.h"
#include "Game/App/StartupServices.h"
#include "Game/Session/Progress/CoinValue.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Social/SocialNetworkUser.h"
#include "Services/Store/Wallet.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

// Null becomes empty text, because building a std::string from a null pointer is undefined.
std::string Text(const char* text)
{
    return text != nullptr ? text : "";
}

Pelvane::SocialNetworkManager& Social()
{
    return Pelvane::SocialNetworkManager::GetInstance();
}

OnlineAccountStandIn defaultAccount;
SignInFollowUps defaultFollowUps;

// Neither pointer is ever null: both start at the defaults, and the Set functions turn null back
// into them. The getters can therefore dereference without a test.
OnlineAccount* account = &defaultAccount;
SignInFollowUps* followUps = &defaultFollowUps;

// Puts the account's wallet in place of the device's, as the online
// inventory does once a user is signed in: the starfruit and every item
// count (0 for an item the account lacks), through the game's wallet so
// that the change is saved and told like any other.
void TakeAccountWallet(int32_t starfruit, const std::map<std::string, int32_t>& items)
{
    Pelvane::Wallet& wallet = Pelvane::Wallet::GetInstance();
    Pelvane::NamedValueStore& store = wallet.GetStore();
    if (store.FindRecord(CoinValue::kCurrency) == nullptr)
        store.SetRecord({CoinValue::kCurrency, "", 0});
    // The wallet takes a change, not a total: an account with 500 against a wallet holding 1200
    // gives -700. The difference is formed in 64 bits, since two 32-bit amounts of opposite sign
    // could overflow, and is clamped before it is narrowed.
    const int64_t change = static_cast<int64_t>(starfruit) - wallet.GetCurrencyAmount(CoinValue::kCurrency);
    wallet.AddCurrency(CoinValue::kCurrency, static_cast<int>(std::clamp<int64_t>(change, INT32_MIN, INT32_MAX)));
    // The names are copied before a count is written, so the walk by index does not depend on what
    // SetItemCount does to the store.
    std::vector<std::string> names;
    for (size_t i = 0; const char* name = store.GetNameAt(i); ++i)
        names.emplace_back(name);
    for (const std::string& name : names)
    {
        const auto found = items.find(name);
        wallet.SetItemCount(name.c_str(), found != items.end() ? found->second : 0);
    }
    // This pass brings in items the store had no record of. With A=3 and B=1 in the store and B=4
    // and C=2 in the account, the first pass sets A to 0 and B to 4, and this one sets B to 4
    // again and adds C with 2.
    for (const auto& [id, count] : items)
        wallet.SetItemCount(id.c_str(), count);
}

} // namespace

// --- The menus' refreshes

void SignInFollowUps::RefreshConsumableCounter() { RecordStartupCall("Menus.RefreshConsumableCounter"); }
void SignInFollowUps::RefreshListDataSources() { RecordStartupCall("Menus.RefreshListDataSources"); }
void SignInFollowUps::ReadRewardedVideoSettings() { RecordStartupCall("Menus.ReadRewardedVideoSettings"); }
void SignInFollowUps::CreateLocationOffers() { RecordStartupCall("Menus.CreateLocationOffers"); }

// --- The account's stand-in

bool OnlineAccountStandIn::GetLocalUser(OnlineUser& out)
{
    // On false the caller's structure is left untouched.
    if (!providerPresent || !hasUser)
        return false;
    out = user;
    return true;
}

// A second call before completion replaces the pending name and password, so one CompleteSignIn
// then answers for the latest request alone.
void OnlineAccountStandIn::SignIn(const char* name, const char* password)
{
    RecordStartupCall("Account.SignIn " + Text(name));
    signInPending = true;
    pendingName = Text(name);
    pendingPassword = Text(password);
    ++signInCount;
}

void OnlineAccountStandIn::SetStatusCallback(StatusCallback callback)
{
    RecordStartupCall("Account.SetStatusCallback");
    statusCallback = callback;
    // The callback runs inside this call, so the caller must be ready for it before registering.
    // Source 1 tells this answer from a completed sign-in, which reports source 0.
    if (!providerPresent && callback != nullptr)
        callback(1, 0);
}

// --- The social half

int32_t OnlineAccountStandIn::GetCurrentProviderId()
{
    return GetSocialNetworks().GetCurrentProviderId();
}

bool OnlineAccountStandIn::IsProviderAvailable(int32_t providerId)
{
    return Social().IsProviderEnabled(providerId);
}

bool OnlineAccountStandIn::IsProviderSignedIn(int32_t providerId)
{
    if (providerId == kOnlineServiceProviderId)
        return providerPresent && signedIn;
    return Social().IsProviderSignedIn(providerId);
}

// The answer is whether the current user's friends are loaded; canShow keeps its old value when
// there is no user.
bool OnlineAccountStandIn::GetCurrentUserLeaderboardAnswer(bool& canShow)
{
    const Pelvane::SocialNetworkUser* user = Social().GetCurrentUser();
    if (user == nullptr)
        return false;
    canShow = user->AreFriendsLoaded();
    return true;
}

void OnlineAccountStandIn::SignInProvider(int32_t providerId, const char* name, const char* password)
{
    RecordStartupCall("Account.SignInProvider " + std::to_string(providerId) + " " + Text(name));
    Social().LoginProvider(providerId, Text(name).c_str(), Text(password).c_str());
}

void OnlineAccountStandIn::ConnectGameCenter()
{
    RecordStartupCall("Account.ConnectGameCenter");
    Social().ConnectProvider(kGameCenterProviderId);
}

void OnlineAccountStandIn::SetSocialCallbacks(const SocialCallbacks& given)
{
    // Copied by value, so the caller's structure need not outlive the call. The handlers read this
    // copy at each event, which lets a later set take effect at once.
    callbacks = given;
    Pelvane::SocialNetworkManager& social = Social();
    // Once only, however often the callbacks are set.
    const Pelvane::SocialNetworkManager::ProviderChangedEvent::DelegateType listener(
        this, &OnlineAccountStandIn::OnProviderChanged);
    social.ProviderChanged.UnRegister(listener);
    social.ProviderChanged.Register(listener);
    social.SetVideoCallback(Pelvane::SocialNetworkManager::VideoCallback(this, &OnlineAccountStandIn::OnVideo));
}

void OnlineAccountStandIn::OnProviderChanged(Pelvane::SocialNetworkErrorType code, int providerId,
                                             Pelvane::SocialNetworkUser* user)
{
    // The game gets no user object, just a state: 1 when the event carries a user, 0 when it does
    // not.
    if (callbacks.providerChanged != nullptr)
        callbacks.providerChanged(code, providerId, user != nullptr ? 1 : 0);
}

void OnlineAccountStandIn::OnVideo(bool notSeenBefore, const char* file, const char*)
{
    if (callbacks.videoId != nullptr)
        callbacks.videoId(notSeenBefore ? 1 : 0, file);
}

// --- The online service's half

void OnlineAccountStandIn::RefreshLeaderboardLists() { RecordStartupCall("Account.RefreshLeaderboardLists"); }

// The state is replaced in place, so the address held by the account pointer and the manager's
// listener stays good. The callbacks go too, and the handlers then do nothing until they are set
// again.
void OnlineAccountStandIn::Clear()
{
    *this = OnlineAccountStandIn();
}

void OnlineAccountStandIn::SetLocalUser(const OnlineUser& given)
{
    user = given;
    hasUser = true;
}

bool OnlineAccountStandIn::CompleteSignIn(int32_t code, const char* accountId)
{
    if (!signInPending)
        return false;
    // Cleared before the callback runs, so a callback that starts another sign-in leaves that one
    // pending.
    signInPending = false;
    if (code == 0)
    {
        user.name = pendingName.c_str();
        user.password = pendingPassword.c_str();
        user.id = Text(accountId).c_str();
        user.signedInAccount = true;
        hasUser = true;
        signedIn = true;
        // Done ahead of the status callback, so the callback already sees the account's amounts. A
        // code other than 0 leaves user, sign-in state and wallet as they were.
        TakeAccountWallet(accountStarfruit, accountItems);
    }
    if (statusCallback != nullptr)
        statusCallback(0, code);
    return true;
}

void OnlineAccountStandIn::ReportNews(int32_t code, NewsItem* item)
{
    if (callbacks.newsChanged != nullptr)
        callbacks.newsChanged(code, item);
}

void OnlineAccountStandIn::ReportPost(int32_t flag)
{
    if (postCallback != nullptr)
        postCallback(flag);
}

void OnlineAccountStandIn::ReportNetworkPreference(int32_t preference)
{
    if (preferenceCallback != nullptr)
        preferenceCallback(0, preference);
}

void OnlineAccountStandIn::ReportAccountRequest(int32_t a, int32_t b, int32_t c)
{
    if (callbacks.account != nullptr)
        callbacks.account(0, a, b, c);
}

// --- Access and installation

OnlineAccount& GetOnlineAccount() { return *account; }
SignInFollowUps& GetSignInFollowUps() { return *followUps; }

// The object is not owned here: whoever installs it must keep it alive until another, or null, is
// set.
void SetOnlineAccount(OnlineAccount* given) { account = given != nullptr ? given : &defaultAccount; }
void SetSignInFollowUps(SignInFollowUps* given) { followUps = given != nullptr ? given : &defaultFollowUps; }

OnlineAccountStandIn& GetOnlineAccountStandIn() { return defaultAccount; }

void ResetOnlineAccount()
{
    SetOnlineAccount(nullptr);
    SetSignInFollowUps(nullptr);
    defaultAccount.Clear();
}
