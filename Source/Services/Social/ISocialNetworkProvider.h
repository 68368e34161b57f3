// The base of every social network the SocialNetworkManager holds. It keeps
// the network's achievements and leaderboards by id, its named settings, its
// local user, the product and platform texts the settings filters use, a few
// state flags and the feature and view kinds it declares, and reads its share
// of the social network settings file. Every optional operation has a
// default, so a network overrides only what it offers.
//
// Providers are told apart by GetProviderId, a distinct power of two, and
// are destroyed through Release. The achievement and leaderboard objects and
// the local user are the provider's: Shutdown releases them (and so does the
// destructor, for a provider released without a Shutdown). Main thread only.
#pragma once

#include "Core/Delegate.h"

#include <tinyxml.h>

#include <map>
#include <string>

namespace Pelvane
{

class IInventoryProvider;
class IPlayerDashboard;
class MultiplayerService;
class SocialAchievement;
class SocialLeaderboard;
class SocialNetworkUser;
class TollamerInterstitials;

// The result callback of a sync: (result, code), result 0 on success.
using SocialResultCallback = Delegate2<void, int, int>;

class ISocialNetworkProvider
{
public:
    // The feature and view kinds run from 0 to kFeatureCount - 1.
    static constexpr int kFeatureCount = 30;

    using AchievementMap = std::map<std::string, SocialAchievement*>;
    using LeaderboardMap = std::map<std::string, SocialLeaderboard*>;

    ISocialNetworkProvider() = default;
    ISocialNetworkProvider(const ISocialNetworkProvider&) = delete;
    ISocialNetworkProvider& operator=(const ISocialNetworkProvider&) = delete;

    // --- Life cycle

    // Whether the manager initialises this provider before the purchase
    // stores.
    virtual bool InitialisesBeforeStores() const { return false; }
    // Connects the network and declares the provider's features.
    virtual void Initialise() = 0;
    // Releases every achievement and leaderboard and the local user.
    virtual void Shutdown();
    virtual void Release();
    // Called every frame by the manager.
    virtual void Update() {}

    // --- Achievements, leaderboards and settings

    // The object under id, or null (also for an id the settings name but
    // that does not apply here).
    virtual SocialAchievement* GetAchievement(const char* id) const;
    virtual SocialLeaderboard* GetLeaderboard(const char* id) const;
    // Reads the settings file (the filters take product and platform when
    // they are given); savedElement is the provider's "providerSave"
    // element of the saved settings, or null. A later definition of an id
    // replaces (and releases) the object of an earlier one.
    virtual void LoadSettings(const char* file, const TiXmlElement* savedElement, const char* product,
                              const char* platform);

    // --- Identity and state

    virtual int GetProviderId() const = 0;
    // The name the settings file's "provider" elements use.
    virtual const char* GetName() const = 0;
    virtual bool IsEnabled() const { return enabled; }
    virtual void Connect() = 0;
    virtual bool IsConnecting() const { return connecting; }
    virtual bool IsSignedIn() const { return signedIn; }
    virtual bool IsOnline() const { return online; }
    // Whether the menu shows view 1 rather than view 0.
    virtual bool PrefersInAppViews() const { return prefersInAppViews; }
    virtual SocialNetworkUser* GetLocalUser() const { return localUser; }

    // --- Features and views

    // Whether the provider declared the kind; false outside 0 to 29.
    virtual bool SupportsFeature(int kind) const;
    // Shows the view of the kind; the answer goes back to the caller.
    virtual int ShowView(int kind, const char* argument) = 0;

    // --- Accounts and synced data

    virtual void LoginWithId(const char* /*id*/, const char* /*password*/) {}
    virtual void LoginWithName(const char* /*user*/, const char* /*password*/) {}
    // Without a network of its own to sync: the callback hears (1, 0) before
    // this returns.
    virtual void Sync(const SocialResultCallback& callback);
    // Without a catalogue of its own: the callback is called at once.
    virtual void RefreshCatalogue(const Delegate0<void>& callback);
    // Key/value texts in the player's synced data (feature 23).
    virtual void SetStoredValue(const char* /*key*/, const char* /*value*/) {}
    virtual void SyncNow() {}
    virtual bool HasStoredValue(const char* /*key*/) const { return false; }
    // The stored text, or null.
    virtual const char* GetStoredValue(const char* /*key*/) const { return nullptr; }

    // --- Parts other networks offer

    virtual TollamerInterstitials* GetInterstitials() const { return nullptr; }
    virtual const char* GetPlatform() const { return platform.c_str(); }
    // Whether one of the network's screens is on top of the game.
    virtual bool IsShowingView() const { return false; }
    // The network's matches, for a network that offers them.
    virtual MultiplayerService* GetMultiplayerService() const { return nullptr; }
    virtual IPlayerDashboard* GetPlayerDashboard() const { return nullptr; }
    // The player's synced currencies and items, for a network that keeps
    // them (the wallet reads it through the inventory provider); null here.
    virtual IInventoryProvider* GetInventory() const { return nullptr; }

    // --- State setters (the provider's own code calls them)

    // Also ends connecting.
    virtual void SetSignedIn(bool flag);
    virtual void SetPrefersInAppViews(bool flag) { prefersInAppViews = flag; }
    virtual void SetEnabled(bool flag) { enabled = flag; }
    virtual void SetOnline(bool flag) { online = flag; }
    virtual void SetConnecting(bool flag) { connecting = flag; }
    // Replaces the pointer only: a provider that owned the previous user
    // releases it first.
    virtual void SetLocalUser(SocialNetworkUser* user) { localUser = user; }
    virtual void SetPlatform(const char* text) { platform = text != nullptr ? text : ""; }
    virtual void SetProduct(const char* text) { product = text != nullptr ? text : ""; }
    virtual const char* GetProduct() const { return product.c_str(); }

    // The provider's own achievement and leaderboard objects for an id; null
    // stores null under the id.
    virtual SocialAchievement* CreateAchievement(const char* id) = 0;
    virtual SocialLeaderboard* CreateLeaderboard(const char* id) = 0;

    // --- Settings

    // The "providerSetting" value of name, or the empty text.
    const char* GetSetting(const char* name) const;
    // Replaces or adds.
    void SetSetting(const char* name, const char* value);

    const AchievementMap& GetAchievements() const { return achievements; }
    const LeaderboardMap& GetLeaderboards() const { return leaderboards; }

protected:
    // Releases what Shutdown releases.
    virtual ~ISocialNetworkProvider();

    // Declares (or withdraws) a feature kind; kinds outside 0 to 29 are
    // ignored.
    void SetSupportsFeature(int kind, bool flag);

private:
    void ReleaseOwnedObjects();
    void LoadAchievement(const TiXmlElement& element, const char* productList, const char* platformList);
    void LoadLeaderboard(const TiXmlElement& element, const char* productList, const char* platformList);
    void LoadProviderBlock(const TiXmlElement& provider);
    bool Allows(const TiXmlElement& element) const;

    AchievementMap achievements;
    LeaderboardMap leaderboards;
    std::string product;
    std::string platform = "ios";
    SocialNetworkUser* localUser = nullptr;
    std::map<std::string, std::string> settings;
    bool signedIn = false;
    bool prefersInAppViews = false;
    bool enabled = true;
    bool connecting = false;
    bool online = false;
    bool features[kFeatureCount] = {};
};

} // namespace Pelvane
