// What the login backup and the social callbacks ask of the online services
// that come later: the online service's account (its provider, id 4096:
// the local user, the sign-in that completes later through a status
// callback, the network's reachability), the social-network manager's
// queries and callbacks, and the menus' refreshes after a sign-in. The
// products are the store's own catalogue (Pelvane::ProductCatalogue), the
// amounts the game's wallet (Pelvane::Wallet).
//
// One small interface each. Until the services install their own objects
// (the Set function; null puts the default back), the default is a scripted
// stand-in: it answers from what a test scripted into it, keeps the
// callbacks it was given, and writes every call that does something into
// the shared start-up call log ("Account.SignIn <name>"). Passwords never
// reach the log. Main thread only.
#pragma once

#include "Core/AsciiString.h"

#include <cstdint>
#include <map>
#include <string>

// The social providers by id.
constexpr int32_t kGameCenterProviderId = 2;
constexpr int32_t kFixedAccountProviderId = 4;
constexpr int32_t kSecondSocialProviderId = 64;
constexpr int32_t kOnlineServiceProviderId = 4096;

// The online service's local user.
struct OnlineUser
{
    Pelvane::AsciiString name;     // empty when the user has none
    Pelvane::AsciiString password; // empty when the user has none
    Pelvane::AsciiString id;       // the account's id text, empty when unset
    bool signedInAccount = false;  // the user is a signed-in account
};

// A news item of the online service: released through its own operation,
// asked whether it has unread content.
class NewsItem
{
public:
    virtual ~NewsItem() = default;
    virtual void Release() = 0;
    virtual bool HasUnreadContent() = 0;
};

// The social-network manager's callbacks into the game; the first argument
// of most is not used by the game.
struct SocialCallbacks
{
    void (*newsChanged)(int32_t code, NewsItem* item) = nullptr;
    void (*videoId)(int32_t unused, const char* text) = nullptr;
    void (*providerChanged)(int32_t unused, int32_t providerId, int32_t state) = nullptr;
    void (*account)(int32_t unused, int32_t a, int32_t b, int32_t c) = nullptr;
};

class OnlineAccount
{
public:
    // The online-service provider's status callback (source, code).
    using StatusCallback = void (*)(int32_t source, int32_t code);
    using PostCallback = void (*)(int32_t flag);
    using PreferenceCallback = void (*)(int32_t unused, int32_t preference);

    virtual ~OnlineAccount() = default;

    // --- The online-service provider (id 4096)
    // Whether the provider exists.
    virtual bool HasProvider() = 0;
    // Its local user; false when it has none.
    virtual bool GetLocalUser(OnlineUser& out) = 0;
    // Whether the provider reports itself signed in.
    virtual bool IsSignedIn() = 0;
    // Starts a sign-in; it completes later through the status callback.
    virtual void SignIn(const char* name, const char* password) = 0;
    // Registers the status callback; with no provider it is called at once
    // with (1, 0).
    virtual void SetStatusCallback(StatusCallback callback) = 0;
    // Whether the network is reachable by Wi-Fi or the mobile network.
    virtual bool IsNetworkReachable() = 0;

    // --- The social-network manager
    virtual int32_t GetCurrentProviderId() = 0;
    virtual bool IsProviderAvailable(int32_t providerId) = 0;
    virtual bool IsProviderSignedIn(int32_t providerId) = 0;
    // The current provider's current user's answer to showing leaderboards;
    // false when the current provider has no current user.
    virtual bool GetCurrentUserLeaderboardAnswer(bool& canShow) = 0;
    // Signs the social provider of that id in with a name and password.
    virtual void SignInProvider(int32_t providerId, const char* name, const char* password) = 0;
    // Asks Game Center to connect.
    virtual void ConnectGameCenter() = 0;
    virtual void SetSocialCallbacks(const SocialCallbacks& callbacks) = 0;
    virtual void SetPostCallback(PostCallback callback) = 0;
    // The matchmaking manager's network-preference callback.
    virtual void SetPreferenceCallback(PreferenceCallback callback) = 0;
    // The leaderboard score lists refresh.
    virtual void RefreshLeaderboardLists() = 0;
};

// What the menus refresh after a sign-in.
class SignInFollowUps
{
public:
    virtual ~SignInFollowUps() = default;
    // The results screen's consumable counter.
    virtual void RefreshConsumableCounter();
    // Every list data source.
    virtual void RefreshListDataSources();
    // The rewarded-video offer reads its remote settings.
    virtual void ReadRewardedVideoSettings();
    // The location-offer manager is made and reads its remote amounts.
    virtual void CreateLocationOffers();
};

// --- The scripted stand-ins

class OnlineAccountStandIn : public OnlineAccount
{
public:
    bool HasProvider() override { return providerPresent; }
    bool GetLocalUser(OnlineUser& out) override;
    bool IsSignedIn() override { return signedIn; }
    // Recorded by name; the sign-in stays pending until CompleteSignIn.
    void SignIn(const char* name, const char* password) override;
    void SetStatusCallback(StatusCallback callback) override;
    bool IsNetworkReachable() override { return reachable; }

    // The start-up's social stand-in's current provider unless scripted.
    int32_t GetCurrentProviderId() override;
    bool IsProviderAvailable(int32_t providerId) override;
    bool IsProviderSignedIn(int32_t providerId) override;
    bool GetCurrentUserLeaderboardAnswer(bool& canShow) override;
    void SignInProvider(int32_t providerId, const char* name, const char* password) override;
    void ConnectGameCenter() override;
    void SetSocialCallbacks(const SocialCallbacks& given) override { callbacks = given; }
    void SetPostCallback(PostCallback callback) override { postCallback = callback; }
    void SetPreferenceCallback(PreferenceCallback callback) override { preferenceCallback = callback; }
    void RefreshLeaderboardLists() override;

    // --- Script
    // Everything back to a device with no provider, no user, no network.
    void Clear();
    void SetProviderPresent(bool present) { providerPresent = present; }
    void SetLocalUser(const OnlineUser& user);
    void RemoveLocalUser() { hasUser = false; }
    void SetReachable(bool value) { reachable = value; }
    void SetSignedIn(bool value) { signedIn = value; }
    void SetCurrentProvider(int32_t providerId) { currentProvider = providerId; }
    void SetProviderAvailable(int32_t providerId, bool available);
    void SetProviderSignedIn(int32_t providerId, bool value);
    // The current user's answer to showing leaderboards; none when unset.
    void SetCurrentUserLeaderboardAnswer(bool canShow);
    // The account behind a sign-in: its starfruit and item counts, which a
    // completed sign-in puts into the wallet in place of the device's.
    void SetAccountStarfruit(int32_t amount) { accountStarfruit = amount; }
    void SetAccountItem(const char* id, int32_t count) { accountItems[id] = count; }
    // Completes the pending sign-in with a status code through the status
    // callback (source 0). Code 0 signs the user in as a signed-in account
    // with the id given and puts the account's wallet in place first.
    // False when no sign-in is pending.
    bool CompleteSignIn(int32_t code, const char* accountId = "account-1");
    // Fires the social callbacks as the manager would.
    void ReportNews(int32_t code, NewsItem* item);
    void ReportPost(int32_t flag);
    void ReportNetworkPreference(int32_t preference);
    void ReportProviderChanged(int32_t providerId, int32_t state);
    void ReportAccountRequest(int32_t a, int32_t b, int32_t c);
    void ReportVideoId(const char* text);

    bool HasPendingSignIn() const { return signInPending; }
    const std::string& GetPendingName() const { return pendingName; }
    // The password a pending or completed sign-in was given (tests compare
    // it; it never reaches the log).
    const std::string& GetPendingPassword() const { return pendingPassword; }
    int32_t GetSignInCount() const { return signInCount; }
    StatusCallback GetStatusCallback() const { return statusCallback; }
    const SocialCallbacks& GetSocialCallbacks() const { return callbacks; }
    PostCallback GetPostCallback() const { return postCallback; }
    PreferenceCallback GetPreferenceCallback() const { return preferenceCallback; }
    // The password the fixed-account sign-in was given, and how often it ran.
    const std::string& GetProviderPassword() const { return providerPassword; }
    int32_t GetProviderSignInCount() const { return providerSignIns; }

private:
    bool providerPresent = false;
    bool hasUser = false;
    OnlineUser user;
    bool signedIn = false;
    bool reachable = false;
    int32_t currentProvider = -1; // -1: the start-up's social stand-in's
    std::map<int32_t, bool> available;
    std::map<int32_t, bool> providerSignedIn;
    bool hasLeaderboardAnswer = false;
    bool leaderboardAnswer = false;
    int32_t accountStarfruit = 0;
    std::map<std::string, int32_t> accountItems;
    bool signInPending = false;
    std::string pendingName;
    std::string pendingPassword;
    int32_t signInCount = 0;
    std::string providerPassword;
    int32_t providerSignIns = 0;
    StatusCallback statusCallback = nullptr;
    SocialCallbacks callbacks;
    PostCallback postCallback = nullptr;
    PreferenceCallback preferenceCallback = nullptr;
};

OnlineAccount& GetOnlineAccount();
SignInFollowUps& GetSignInFollowUps();
void SetOnlineAccount(OnlineAccount* account);
void SetSignInFollowUps(SignInFollowUps* followUps);

// The default stand-ins, for scripts.
OnlineAccountStandIn& GetOnlineAccountStandIn();
// Every interface back to its default and the stand-ins cleared.
void ResetOnlineAccount();
