// What the login backup and the social callbacks ask of the online services
// that come later: the online service's account (its provider, id 4096:
// the local user, the sign-in that completes later through a status
// callback, the network's reachability), the social-network manager's
// queries and callbacks, and the menus' refreshes after a sign-in. The
// products are the store's own catalogue (Pelvane::ProductCatalogue), the
// amounts the game's wallet (Pelvane::Wallet).
//
// One small interface each. The game's application installs the online
// service's own account (OnlineServiceAccount, on the program's
// online-service provider); until something is installed (the Set
// function; null puts the default back), the default is an account without
// an online service (OfflineAccount). Both share the social half, which goes
// to the program's social-network manager (provider states, sign-ins,
// connecting, the change event and the video slot). Passwords never reach
// the log. Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Services/Social/SocialNetworkErrorType.h"

#include <cstdint>
#include <map>
#include <string>

namespace Pelvane
{
class SocialNetworkUser;
class TollamerNewsFeed;
} // namespace Pelvane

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
    // The current provider changed: the leaderboard score lists are emptied.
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

// --- The social half, on the social-network manager: shared by every
// account.
class OnlineAccountSocialHalf : public OnlineAccount
{
public:
    // The online service's (4096) from the provider half, the others' from
    // the manager.
    bool IsProviderSignedIn(int32_t providerId) override;
    // The start-up's social networks' current provider.
    int32_t GetCurrentProviderId() override;
    // Whether a provider of that id is registered and enabled.
    bool IsProviderAvailable(int32_t providerId) override;
    // Whether the current user's friends have loaded; false without one.
    bool GetCurrentUserLeaderboardAnswer(bool& canShow) override;
    // Every provider of that id signs in with the name and password.
    void SignInProvider(int32_t providerId, const char* name, const char* password) override;
    // The manager connects provider 2.
    void ConnectGameCenter() override;
    // Kept; the manager's change event, news slot and video slot reach
    // providerChanged (the user's presence as the state), newsChanged (the
    // feed as a FeedNewsItem of its own, which the game releases) and
    // videoId (the file text).
    void SetSocialCallbacks(const SocialCallbacks& given) override;
    void SetPostCallback(PostCallback callback) override { postCallback = callback; }
    void SetPreferenceCallback(PreferenceCallback callback) override { preferenceCallback = callback; }
    void RefreshLeaderboardLists() override;

    // Fires the callbacks the manager does not carry yet.
    void ReportNews(int32_t code, NewsItem* item);
    void ReportPost(int32_t flag);
    void ReportNetworkPreference(int32_t preference);
    void ReportAccountRequest(int32_t a, int32_t b, int32_t c);

    const SocialCallbacks& GetSocialCallbacks() const { return callbacks; }
    PostCallback GetPostCallback() const { return postCallback; }
    PreferenceCallback GetPreferenceCallback() const { return preferenceCallback; }

protected:
    // The manager no longer calls this object.
    void DetachFromManager();

private:
    void OnProviderChanged(Pelvane::SocialNetworkErrorType code, int providerId, Pelvane::SocialNetworkUser* user);
    void OnVideo(bool notSeenBefore, const char* file, const char* link);
    void OnNews(int code, Pelvane::TollamerNewsFeed* feed);

    SocialCallbacks callbacks;
    PostCallback postCallback = nullptr;
    PreferenceCallback preferenceCallback = nullptr;
};

// --- No online service

// The account while no online service is installed (a program or a test
// without the game's application): no provider, no local user, never
// signed in, no network. A status callback is called at once with (1, 0),
// and a sign-in has nowhere to go.
class OfflineAccount : public OnlineAccountSocialHalf
{
public:
    bool HasProvider() override { return false; }
    bool GetLocalUser(OnlineUser&) override { return false; }
    bool IsSignedIn() override { return false; }
    void SignIn(const char*, const char*) override {}
    void SetStatusCallback(StatusCallback callback) override;
    bool IsNetworkReachable() override { return false; }
};

// --- The online service's own account

// The provider half on the program's online-service provider
// (Pelvane::TollamerProvider), the shared social half. The
// local user is the provider's current account (a guest has no name); a
// sign-in goes to the provider, its (result, code) to the status callback,
// and a sync follows it.
class OnlineServiceAccount : public OnlineAccountSocialHalf
{
public:
    ~OnlineServiceAccount() override;
    // Whether the provider exists.
    bool HasProvider() override;
    bool GetLocalUser(OnlineUser& out) override;
    bool IsSignedIn() override;
    void SignIn(const char* name, const char* password) override;
    void SetStatusCallback(StatusCallback callback) override;
    // The network's status; always true when the endpoint is a loopback host.
    bool IsNetworkReachable() override;

    // The manager no longer calls this object (it is being removed).
    void Detach();

private:
    void OnSignInResult(int result, int code);

    StatusCallback statusCallback = nullptr;
};

// The game's account on the online service's provider, installed by the
// game's application.
OnlineServiceAccount& GetOnlineServiceAccount();

// Asks the online service's provider, when there is one, for a sync of its
// current account (start-up, game ends, the background).
void SyncOnlineService();
// Has the provider's every sync, sign-in and registration outcome written
// to the trace ("online sync RESULT CODE STARFRUIT", STARFRUIT the wallet's
// currency "1" after the reply was applied); a registration is followed by
// a sync. The media's lines and the news count come with it
// (ListenToOnlineMedia).
void ListenToOnlineService();

OnlineAccount& GetOnlineAccount();
SignInFollowUps& GetSignInFollowUps();
void SetOnlineAccount(OnlineAccount* account);
void SetSignInFollowUps(SignInFollowUps* followUps);

// Every interface back to its default, the default's callbacks cleared.
void ResetOnlineAccount();
