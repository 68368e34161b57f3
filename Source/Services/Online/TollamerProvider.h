// The online service's provider (id 4096, "Tollamer"): a social network of
// the SocialNetworkManager and its inventory provider. The player's
// currencies, items, achievement progress and scores live in the current
// account's documents (TollamerAccount) and reach the server through one
// request form, the sync; the product-wide documents (device, catalogue,
// categories, currencies, media, payment providers, leaderboards,
// achievements, product settings) come back with its replies.
//
// Counts are never overwritten locally: every change is a difference beside
// the last count the server confirmed; a sync parks the open differences
// under its key in the account's "sync.json" until the server has counted
// them. The key is a counter, sent with the request, and the server applies
// a key once: a reply that is lost or unreadable leaves the entry parked and
// the next sync sends it again, alone, under the same key. Only a readable
// refusal puts the differences back into the documents.
//
// The sync endpoint comes from the "SERVER" setting of the social network
// settings and the host from the game setting "online_host_<server>"
// ("host[:port]"): https, or http to a loopback host. The request is
// encrypted with the sync key pair (the settings "remote_config_key" and
// "remote_config_iv", which the remote configuration shares).
//
// One instance for the life of the program (Start, GetInstance). Main
// thread only; HTTP completions arrive through the client's Update.
//
// The class is defined over several files: TollamerProvider.cpp (life
// cycle, product documents, device document, endpoint, state file, stored
// values), TollamerProviderAccounts.cpp (registration, sign-in, login),
// TollamerSync.cpp (the request, the reply, result codes),
// TollamerWallet.cpp (differences and parked syncs), TollamerApply.cpp
// (applying server data and the catalogue) and TollamerAchievement.cpp
// (achievement and leaderboard objects).
#pragma once

#include "Core/Delegate.h"
#include "Network/HttpRequest.h"
#include "Services/Online/Sync/TollamerDocument.h"
#include "Services/Social/ISocialNetworkProvider.h"
#include "Services/Store/IInventoryProvider.h"

#include <json/value.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Pelvane
{

class HttpClient;
class NamedValueStore;
class ProductCatalogue;
class SocialNetworkManager;
class TollamerAccount;
class TollamerMediaSide;
class TollamerNewsFeed;

class TollamerProvider final : public ISocialNetworkProvider, public IInventoryProvider
{
public:
    static constexpr int kProviderId = 4096;
    static constexpr const char* kName = "Tollamer";
    static constexpr const char* kStateFile = "tollamer.json";
    static constexpr const char* kOfflineDataFile = "xml/offline.json";
    static constexpr const char* kSkuFile = "xml/sku.json";
    static constexpr int kDefaultStoreId = 8;

    // Results of a callback: (result, code).
    static constexpr int kResultOk = 0;
    static constexpr int kResultNotSent = 2;
    static constexpr int kResultRefused = 4;

    // Service codes with their own reaction.
    static constexpr int kCodeBadPassword = 217;
    static constexpr int kCodeUnknownUser = 219;
    static constexpr int kCodeNotFound = 404;
    static constexpr int kCodeNotAllowed = 405;
    static constexpr int kCodeReset = 535;
    static constexpr int kCodeSuspended = 669;

    // A reply larger than this, or nested deeper, is unreadable.
    static constexpr size_t kMaxReplyBytes = 4u << 20;
    static constexpr int kMaxReplyDepth = 64;

    // --- The one instance (TollamerProvider.cpp)
    // Makes the purchase store the program sells through and adds it to the
    // manager (at most once per process).
    using PurchaseStoreMaker = void (*)(SocialNetworkManager& manager);

    // The program's store maker, which Start calls; null: none.
    static void SetPurchaseStoreMaker(PurchaseStoreMaker maker);
    // Makes the provider over the game's manager, value store and catalogue
    // unless it exists: calls the store maker, selects purchase store 8,
    // adds the provider to the manager and selects it as the inventory
    // provider.
    static void Start();
    // The same over given objects (tests).
    static void Start(SocialNetworkManager& manager, NamedValueStore& values, ProductCatalogue& catalogue);
    // The instance, or null before Start and after Shutdown.
    static TollamerProvider* GetInstance();

    // --- ISocialNetworkProvider (TollamerProvider.cpp unless noted)
    void Initialise() override;
    void Shutdown() override;
    void Update() override;
    int GetProviderId() const override { return kProviderId; }
    const char* GetName() const override { return kName; }
    // A sync of the current account with no callback.
    void Connect() override;
    int ShowView(int kind, const char* argument) override;
    // TollamerProviderAccounts.cpp.
    void LoginWithId(const char* id, const char* password) override;
    // TollamerSync.cpp.
    void Sync(const SocialResultCallback& callback) override;
    // TollamerApply.cpp.
    void RefreshCatalogue(const Delegate0<void>& callback) override;
    void SetStoredValue(const char* key, const char* value) override;
    void SyncNow() override;
    bool HasStoredValue(const char* key) const override;
    const char* GetStoredValue(const char* key) const override;
    IInventoryProvider* GetInventory() const override;
    // TollamerAchievement.cpp.
    SocialAchievement* CreateAchievement(const char* id) override;
    SocialLeaderboard* CreateLeaderboard(const char* id) override;

    // --- Product documents, device, state (TollamerProvider.cpp)
    // Writes the device document's members that changed; also picks the
    // sync endpoint from "SERVER".
    void FillDeviceDocument();
    // For store 2, 4, 8, 16 or 64 selects that purchase store; then records
    // the current store's name in "tollamer.json".
    void SetPaymentProvider(int storeId);
    // The current account's "countryId", else the device's "localecountry".
    const char* GetCountry();
    // The game's language code at Initialise ("" without a game).
    const char* GetLanguageCode() const { return language.c_str(); }
    // Saves the current account's inventory and bank.
    bool SaveWalletDocuments();
    // Makes the account current: recorded by name in "tollamer.json" and the
    // local user.
    void SetCurrentAccount(TollamerAccount* account);
    TollamerAccount* GetCurrentAccount() const;
    // The sync endpoint's URL; empty when "online_host_<server>" names no
    // usable host (nothing is then sent: callbacks hear (2, 0)).
    const std::string& GetEndpoint() const { return endpoint; }
    const std::string& GetServerName() const { return serverName; }
    // An endpoint exists and the network reaches it (a loopback host always).
    bool CanReachEndpoint() const;
    // Whether requests are in flight (the game waits for them before it
    // ends a run).
    bool HasPending() const;
    // The media side (news, campaigns, interstitials, media and downloads).
    TollamerMediaSide& GetMediaSide() { return *mediaSide; }
    TollamerInterstitials* GetInterstitials() const override;
    // The news feed (null after Shutdown).
    TollamerNewsFeed* GetNewsFeed() const;
    // While the services are offline (the update check's levels 2 and 3) no
    // sync and no download is sent: sync callbacks hear (2, 0), nothing is
    // parked and a planned retry waits. Back online, a sync asked meanwhile,
    // a planned retry or a follow-up that waited goes out. Start has the
    // update check's switch (UpdateCheckService::ServicesOnlineEvent) call
    // this on the instance of the moment.
    void SetServicesOnline(bool online);
    bool AreServicesOnline() const { return servicesOnline; }

    TollamerDocument& Device() { return *device; }
    TollamerDocument& Catalogue() { return *catalogue; }
    TollamerDocument& Categories() { return *categories; }
    TollamerDocument& Currencies() { return *currencies; }
    TollamerDocument& ProductSettings() { return *productSettings; }
    TollamerDocument& Media() { return *media; }
    TollamerDocument& PaymentProviders() { return *paymentProviders; }
    TollamerDocument& Leaderboards() { return *leaderboards; }
    TollamerDocument& Achievements() { return *achievements; }
    // The usage events queued for the next sync ("statistics.json", shared).
    TollamerDocument& Statistics();
    const Json::Value& GetState() const { return state; }

    SocialNetworkManager& GetManager() const { return manager; }
    NamedValueStore& GetValues() const { return values; }
    ProductCatalogue& GetProductCatalogue() const { return productCatalogue; }
    HttpClient& GetHttpClient() const { return *httpClient; }
    // The folder of the product documents (ending in '/'; empty: bare names).
    const std::string& GetProductFolder() const { return productFolder; }
    const std::string& GetSharedFolder() const { return sharedFolder; }
    const std::string& GetSaveFolder() const { return saveFolder; }

    // (kind, result, code) of every reply to a sync ("sync"), a sign-in
    // ("signin") or a registration ("register"): called once the reply was
    // applied and before the request's own callback hears it. A sync started
    // by Connect has no callback: this is how the game hears its outcome.
    using ResultListener = Delegate3<void, const char*, int, int>;
    void SetResultListener(const ResultListener& listener) { resultListener = listener; }

    // --- Accounts (TollamerProviderAccounts.cpp)
    // Register with the password as its own confirmation.
    void Register(const char* userName, const char* email, const char* password);
    // Nothing (and no callback) unless the three texts are non-empty and the
    // password equals its confirmation.
    void Register(const char* userName, const char* email, const char* password, const char* confirmation,
                  const SocialResultCallback& callback);
    void SignIn(const char* userName, const char* password, const SocialResultCallback& callback);
    TollamerAccount* GetPendingAccount() const { return pendingAccount; }

    // --- Sync (TollamerSync.cpp)
    // The form body of a sync of account: "api=0.5&encrypted=" and the
    // encrypted request. False (nothing to send) when it cannot be encrypted.
    bool BuildSyncBody(TollamerAccount& account, std::string& out);
    // The same body without a sync key, for registration and sign-in: the
    // server applies no difference from it.
    bool BuildAccountBody(TollamerAccount& account, std::string& out);
    // The request's JSON object for account (before encryption).
    void BuildSyncRequest(TollamerAccount& account, Json::Value& out);
    // Sends a sync of account (null: the current one). Asks while one is in
    // flight wait in one follow-up per account, sent when the reply is in;
    // an entry still parked is sent again first, alone, under its key.
    // Without an endpoint, a reachable network or the key pair the callback
    // hears (2, 0) and nothing is parked.
    void SendSync(const SocialResultCallback& callback, TollamerAccount* account);
    // Decodes, decrypts and parses a reply body, within the size and depth
    // limits, checking the members' types; false when it is unreadable.
    bool ReadReply(const HttpResponse& response, Json::Value& out) const;
    // The reaction to a service code shared by sync, registration and
    // sign-in; true for code 0.
    bool HandleResultCode(TollamerAccount* account, int code);
    // The current account becomes "Guest" (after a refusal of an account
    // that is not the pending one) and a sync of it starts.
    void FallBackToGuest();
    // Sync replies completed since start, whatever their outcome.
    int GetSyncRepliesSeen() const { return syncRepliesSeen; }
    // A sync that fails without an answer the server put in words (no
    // network, no reply, a status other than 200, an unreadable reply) is
    // tried again after 30 s, then after twice the previous wait, up to 10
    // min; a success starts the count again.
    static constexpr int kFirstSyncRetrySeconds = 30;
    static constexpr int kLastSyncRetrySeconds = 600;
    // Sends a retry that is due; called every frame from Update.
    void UpdateSync();
    // The wait before the planned retry, in seconds; 0 when none is planned.
    int GetSyncRetryDelay() const { return syncRetryAt != 0 ? syncRetryDelay : 0; }

    // --- Wallet (TollamerWallet.cpp)
    int GetCurrencyQuantity(const char* id) override;
    void AddCurrencyDifference(const char* id, int amount) override;
    int GetItemCount(const char* id) override;
    void AddItemDifference(const char* id, int amount) override;
    // A bundle (its contained item, qtyInPack each) or a coin pack (its
    // currency, qtyInCoinPack each): what AddItemDifference expands.
    bool FindPackContents(const char* id, PackContents& contents) override;
    // Moves the open differences of account into "syncs"/key of its sync
    // document (and the statistics events with them).
    bool ParkDifferences(TollamerAccount& account, const std::string& key);
    // Adds the parked entry back to the open differences and removes it.
    void RestoreParkedSync(const std::string& key, TollamerAccount& account);
    // Drops a parked entry the server has counted.
    void DropParkedSync(const std::string& key, TollamerAccount& account);
    // The next sync key of account (a counter kept in its sync document).
    std::string NextSyncKey(TollamerAccount& account);
    // Moves every open and parked difference of from into to (an account
    // about to be cleared or left hands its differences to the one made
    // current).
    void MoveDifferences(TollamerAccount& from, TollamerAccount& to);

    // --- Applying (TollamerApply.cpp)
    // The reply's sections go into account's documents. What the device
    // changed while the reply was on its way stays: an achievement's open
    // difference always (the server has not counted it), and the save values
    // that differ from sentSaveValues, the "value" of the save-values
    // document when the request went out (null: the reply answers no request
    // of this account, and the server's save values are taken whole).
    void ApplyServerData(TollamerAccount* account, const Json::Value& reply,
                         const Json::Value* sentSaveValues = nullptr);
    void ApplyCatalogue(const Delegate0<void>& callback, TollamerAccount* account);
    void ApplyEquipped(TollamerAccount* account);
    void ApplySkuLookups();
    void ShowTextMessages(TollamerAccount* account);
    void ApplyOfflineData();
    bool IsApplyingServerData() const { return applyingServerData; }
    const std::map<std::string, std::string>& GetCustomParameterIds() const { return customParameterCatalogueIds; }
    // The text messages taken from replies: (subject, payload).
    const std::vector<std::pair<std::string, std::string>>& GetMessages() const { return messageList; }

private:
    TollamerProvider(SocialNetworkManager& manager, NamedValueStore& values, ProductCatalogue& catalogue);
    ~TollamerProvider() override;

    // --- TollamerProvider.cpp
    void CreateDocuments();
    void ReadStateFile();
    bool SaveStateFile();
    void SelectEndpoint();

    SocialNetworkManager& manager;
    NamedValueStore& values;
    ProductCatalogue& productCatalogue;

    std::string language;
    std::string country;
    std::string endpoint;
    // The endpoint is on this machine (plain http; always reachable).
    bool endpointIsLoopback = false;
    std::string serverName;
    std::string saveFolder;
    std::string sharedFolder;
    std::string productFolder;
    std::unique_ptr<TollamerMediaSide> mediaSide;
    std::unique_ptr<HttpClient> httpClient;
    bool servicesOnline = true;
    Json::Value state;

    std::unique_ptr<TollamerDocument> device;
    std::unique_ptr<TollamerDocument> catalogue;
    std::unique_ptr<TollamerDocument> categories;
    std::unique_ptr<TollamerDocument> currencies;
    std::unique_ptr<TollamerDocument> productSettings;
    std::unique_ptr<TollamerDocument> media;
    std::unique_ptr<TollamerDocument> paymentProviders;
    std::unique_ptr<TollamerDocument> leaderboards;
    std::unique_ptr<TollamerDocument> achievements;
    ResultListener resultListener;

    // --- TollamerProviderAccounts.cpp
    void HandleRegisterReply(HttpRequest* request, HttpResponse* response);
    void HandleSignInReply(HttpRequest* request, HttpResponse* response);
    // A POST of account's sync body to the endpoint with completion; false
    // (nothing sent) when there is no endpoint or no body.
    bool SendAccountRequest(TollamerAccount& account, const HttpCompletion& completion);
    // HandleResultCode for a registration's or sign-in's account; that
    // account is never left current after a refusal.
    void HandleRefusal(TollamerAccount* account, int code);

    TollamerAccount* pendingAccount = nullptr;
    SocialResultCallback pendingCallback;

    // --- TollamerSync.cpp
    struct PendingSync;
    void HandleSyncReply(HttpRequest* request, HttpResponse* response);
    bool ProcessSyncReply(PendingSync& pending, HttpResponse* response);

    // Syncs in flight, and callbacks waiting for the one in flight
    // (shared: the holder's type is TollamerSync.cpp's own).
    std::vector<std::shared_ptr<PendingSync>> pendingSyncs;
    // Syncs asked for inside an open SaveCommit: they go once it stands.
    std::vector<SocialResultCallback> deferredSyncs;
    int syncRepliesSeen = 0;
    // When the planned retry is due (MicrosecondsSinceStart; 0: none) and
    // the wait that led to it, in seconds.
    uint64_t syncRetryAt = 0;
    int syncRetryDelay = 0;

    // A sync was asked while the services were offline.
    bool syncAskedOffline = false;

    // Sends the first waiting sync unless one is in flight or the services
    // are offline: a parked entry of its account first, alone, else the open
    // differences under a new key.
    void StartNextSync();
    // Back online: what waited goes out.
    void ResumeSyncs();
    // The update check's switch, handed to the instance (if any).
    static void ForwardServicesOnline(bool online);
    void CallSyncCallbacks(PendingSync& pending);
    void ScheduleSyncRetry();
    // Clears account's documents; its open and parked differences go to heir
    // (which may be the account itself) and its key counter stays.
    void ClearKeepingDifferences(TollamerAccount& account, TollamerAccount& heir);
    // The request of account under key: the open differences, or those of a
    // parked entry (then sent in their stead).
    void BuildRequest(TollamerAccount& account, const std::string& key, const Json::Value* parked, Json::Value& out);
    // The request as its form body; false when the sync key pair is not set.
    bool EncodeSyncRequest(const Json::Value& request, std::string& out) const;

    // --- TollamerWallet.cpp
    // The keys of account's parked syncs, oldest first.
    std::vector<std::string> ParkedSyncKeys(TollamerAccount& account);
    // Takes every open and parked difference out of account (in memory; the
    // caller saves) in the shape of a parked entry; no entry stays parked.
    Json::Value TakeDifferences(TollamerAccount& account);
    // Adds amounts in the shape of a parked entry to account's open
    // differences (ids the documents lost are made again) and its statistics
    // events to the statistics document; saves what changed.
    void AddDifferences(TollamerAccount& account, const Json::Value& amounts);

    // --- TollamerApply.cpp
    std::map<std::string, std::string> customParameterCatalogueIds;
    std::vector<std::pair<std::string, std::string>> messageList;
    bool applyingServerData = false;
};

} // namespace Pelvane
