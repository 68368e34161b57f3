// The hub of the social network providers and of the purchase stores. It
// keeps the providers in registration order (and owns them), the current
// provider (whose achievements, leaderboards and user the game shows), the
// inventory provider (which keeps the player's currencies and items online)
// and the real-money store; loads the social network settings file; owns
// the achievement and leaderboard handles through which the game reports to
// every provider at once; embeds the player dashboard forwarder; and carries
// the provider change event.
//
// Start-up: AddProvider and AddPurchaseStore for each, LoadSettings (which
// reaches only the providers registered by then), Initialise,
// SetCurrentProvider. UpdateProviders every frame; Shutdown at the end,
// which releases every provider and store and clears the selections and the
// handles' bindings. Main thread only.
#pragma once

#include "Core/Delegate.h"
#include "Core/Event.h"
#include "Services/Social/ISocialNetworkProvider.h"
#include "Services/Social/PlayerDashboardForwarder.h"
#include "Services/Social/SocialNetworkErrorType.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Pelvane
{

class AchievementHandle;
class IPurchaseStore;
class LeaderboardHandle;
class SocialNetworkUser;
class TollamerNewsFeed;

class SocialNetworkManager
{
public:
    // Kinds of feature and view the callers ask for.
    static constexpr int kStoredValueFeature = 23;

    // (code, provider id, the provider's user): a provider's sign-in state
    // or user changed.
    using ProviderChangedEvent = Event3<SocialNetworkErrorType, int, SocialNetworkUser*>;
    // (code, feed): 0 and the feed when a news text was added, 1 and null
    // when the campaigns were refreshed.
    using NewsCallback = Delegate2<void, int, TollamerNewsFeed*>;
    // (not seen before, the video file, the item's link).
    using VideoCallback = Delegate3<void, bool, const char*, const char*>;

    // The game's manager, created on first use.
    static SocialNetworkManager& GetInstance();

    // A manager of its own (tests); the game uses GetInstance.
    SocialNetworkManager();
    // Leaves the providers and stores alone: Shutdown releases them.
    virtual ~SocialNetworkManager();

    SocialNetworkManager(const SocialNetworkManager&) = delete;
    SocialNetworkManager& operator=(const SocialNetworkManager&) = delete;

    // --- Providers and stores

    // Takes ownership; null and a provider already held are ignored.
    void AddProvider(ISocialNetworkProvider* provider);
    void AddPurchaseStore(IPurchaseStore* store);
    // The first one whose id equals id, else null.
    ISocialNetworkProvider* FindProvider(int id) const;
    IPurchaseStore* FindPurchaseStore(int id) const;
    const std::vector<ISocialNetworkProvider*>& GetProviders() const { return providers; }
    const std::vector<IPurchaseStore*>& GetPurchaseStores() const { return stores; }

    // Each stores the id and the object found for it now (null when none:
    // a provider registered later is not picked up).
    void SetCurrentProvider(int id);
    int GetCurrentProviderId() const { return currentProviderId; }
    ISocialNetworkProvider* GetCurrentProvider() const { return currentProvider; }
    // The current provider's local user, or null.
    SocialNetworkUser* GetCurrentUser() const;
    void SetInventoryProvider(int id);
    ISocialNetworkProvider* GetInventoryProvider() const { return inventoryProvider; }
    int GetInventoryProviderId() const { return inventoryProviderId; }
    void SetCurrentStore(int id);
    IPurchaseStore* GetCurrentStore() const { return currentStore; }
    int GetCurrentStoreId() const { return currentStoreId; }

    // --- Life cycle

    // Reads the saved settings (each provider gets its "providerSave"
    // element, or null) and the settings file into every provider, then
    // creates a handle for every achievement and leaderboard id that applies
    // to product and platform (null platform: the first provider's). Every
    // handle is unbound until it is next looked up.
    void LoadSettings(const char* settingsFile, const char* savedSettingsFile, const char* product,
                      const char* platform);
    // The providers that start before the stores, the stores (Initialise,
    // then Configure with option), the other providers; the first provider
    // becomes current when none is selected. Then binds the match holder
    // (MultiplayerDefaultDelegates) to this manager.
    void Initialise(int option);
    // Update of every provider, then of every store, in order.
    void UpdateProviders();
    // RemoveAllProviders, then RemoveAllStores.
    void Shutdown();
    // Shutdown and Release of each provider; the current and inventory
    // selections and every handle's binding are cleared with them.
    void RemoveAllProviders();
    // Shutdown and Release of each store; the store selection is cleared.
    void RemoveAllStores();

    // --- Handles and the dashboard

    // The handle under name, else the one under the empty name, bound to the
    // current provider's object of the handle's name; null when there is
    // neither.
    AchievementHandle* GetAchievement(const char* name);
    LeaderboardHandle* GetLeaderboard(const char* name);
    const std::map<std::string, std::unique_ptr<AchievementHandle>>& GetAchievementHandles() const
    {
        return achievementHandles;
    }
    const std::map<std::string, std::unique_ptr<LeaderboardHandle>>& GetLeaderboardHandles() const
    {
        return leaderboardHandles;
    }
    PlayerDashboardForwarder* GetPlayerDashboard() { return &dashboard; }

    // --- Questions to one provider

    // The current provider shows the view when it supports the kind, else
    // the first provider that does; 0 when none does.
    int ShowProviderView(int kind, const char* argument);
    bool IsProviderSignedIn(int id) const;
    bool IsProviderEnabled(int id) const;
    bool ProviderPrefersInAppViews(int id) const;
    void ConnectProvider(int id);
    // Every provider of that id, in order.
    void LoginProvider(int id, const char* user, const char* password);
    // The first provider of that id syncs; without one the callback hears
    // (1, 0) at once.
    void SyncProvider(int id, const SocialResultCallback& callback);
    // The first provider that keeps stored values.
    void SetStoredValue(const char* key, const char* value);
    // The first non-null answer of the providers that keep stored values.
    const char* GetStoredValue(const char* key) const;
    // The ids of the providers showing a screen, ORed together.
    int GetProvidersShowingView() const;

    ProviderChangedEvent ProviderChanged;

    // --- The game's callbacks, called by the online-service client

    void SetNewsCallback(const NewsCallback& callback) { newsCallback = callback; }
    NewsCallback GetNewsCallback() const { return newsCallback; }
    void SetVideoCallback(const VideoCallback& callback) { videoCallback = callback; }
    VideoCallback GetVideoCallback() const { return videoCallback; }

    const std::string& GetProduct() const { return product; }
    const std::string& GetPlatform() const { return platform; }

private:
    void UnbindHandles();

    std::vector<ISocialNetworkProvider*> providers;
    std::vector<IPurchaseStore*> stores;
    ISocialNetworkProvider* currentProvider = nullptr;
    int currentProviderId = 0;
    ISocialNetworkProvider* inventoryProvider = nullptr;
    int inventoryProviderId = 0;
    IPurchaseStore* currentStore = nullptr;
    int currentStoreId = 0;
    std::map<std::string, std::unique_ptr<AchievementHandle>> achievementHandles;
    std::map<std::string, std::unique_ptr<LeaderboardHandle>> leaderboardHandles;
    NewsCallback newsCallback;
    VideoCallback videoCallback;
    PlayerDashboardForwarder dashboard;
    std::string product;
    std::string platform;
};

} // namespace Pelvane
