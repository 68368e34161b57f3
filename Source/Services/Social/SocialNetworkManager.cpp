/*
 * Owns the list of social networks and purchase stores and gives the game one place to reach them.
 * Providers and stores are added first, LoadSettings then lets the providers read the settings
 * file and creates the named handles, and Initialise starts everything and picks a current
 * provider if none is chosen. Handles outlive the provider objects they point to: lookups bind
 * them to the current provider, while loading and removal unbind them. Questions go to a provider
 * by id, or to one that declares the needed feature.
 */
#include "Services/Social/SocialNetworkManager.h"

#include "Core/Log.h"
#include "IO/Documents/XmlFile.h"
#include "Services/Matches/MultiplayerDefaultDelegates.h"
#include "Services/Social/AchievementHandle.h"
#include "Services/Social/IPurchaseStore.h"
#include "Services/Social/LeaderboardHandle.h"
#include "Services/Social/SharedSettingsDocument.h"
#include "Services/Social/SocialSettingsFilter.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace Pelvane
{

namespace
{

// The first "providerSave" of the saved settings that names the provider.
const TiXmlElement* FindSavedElement(const TiXmlElement* savedRoot, const char* providerName)
{
    if (savedRoot == nullptr || providerName == nullptr)
    {
        return nullptr;
    }
    for (const TiXmlElement* save = savedRoot->FirstChildElement("providerSave"); save != nullptr;
         save = save->NextSiblingElement("providerSave"))
    {
        const char* id = save->Attribute("providerID");
        // An element without a providerID is passed over, since strcmp needs a real text.
        if (id != nullptr && std::strcmp(id, providerName) == 0)
        {
            return save;
        }
    }
    return nullptr;
}

// Adds a handle for every id of the elements named item under each group
// element (directly, and in the specific blocks that apply); existing
// handles stay.
template <typename Handle>
void AddHandles(const TiXmlElement& root, const char* groupName, const char* specificName, const char* itemName,
                const std::string& product, const std::string& platform, SocialNetworkManager* manager,
                std::map<std::string, std::unique_ptr<Handle>>& handles)
{
    // Shared by the group itself and its specific blocks, so both kinds of item follow the same
    // rules for missing and repeated ids.
    const auto addItems = [&](const TiXmlElement& parent) {
        for (const TiXmlElement* item = parent.FirstChildElement(itemName); item != nullptr;
             item = item->NextSiblingElement(itemName))
        {
            const char* id = item->Attribute("id");
            if (id == nullptr)
            {
                PELVANE_LOG_WARNING("Social: a \"%s\" element without an id is skipped (line %d)", itemName,
                                    item->Row());
                continue;
            }
            // An id may appear in several groups or blocks, and again in a later LoadSettings.
            // Keeping the first handle means pointers the game already holds stay valid.
            if (!handles.contains(id))
            {
                handles.emplace(id, std::make_unique<Handle>(manager, id));
            }
        }
    };
    for (const TiXmlElement* group = root.FirstChildElement(groupName); group != nullptr;
         group = group->NextSiblingElement(groupName))
    {
        addItems(*group);
        for (const TiXmlElement* block = group->FirstChildElement(specificName); block != nullptr;
             block = block->NextSiblingElement(specificName))
        {
            // Items in a block for another product or platform get no handle from it; unless they
            // are defined elsewhere, their names fall back to the empty-name handle.
            if (SocialFiltersAllow(block->Attribute("product"), block->Attribute("platform"), product.c_str(),
                                   platform.c_str()))
            {
                addItems(*block);
            }
        }
    }
}

// A null or unknown name gets the empty-name handle, so callers have an object to call rather than
// null. Null is left for a map without that entry.
template <typename Handle>
Handle* FindHandle(std::map<std::string, std::unique_ptr<Handle>>& handles, const char* name)
{
    auto found = handles.find(name != nullptr ? name : "");
    if (found == handles.end())
    {
        found = handles.find("");
    }
    return found != handles.end() ? found->second.get() : nullptr;
}

// Returns the first item in list order whose id matches, or null. The id reader is passed in
// because providers and stores name theirs differently.
template <typename List, typename Id>
auto FindById(const List& list, int id, Id getId) -> typename List::value_type
{
    for (auto* item : list)
    {
        if (getId(*item) == id)
        {
            return item;
        }
    }
    return nullptr;
}

} // namespace

SocialNetworkManager& SocialNetworkManager::GetInstance()
{
    // Built on the first call, and the same object from then on.
    static SocialNetworkManager instance;
    return instance;
}

SocialNetworkManager::SocialNetworkManager()
{
    // The empty-name handles answer for every name the settings do not
    // define, also before the settings are read.
    achievementHandles.emplace("", std::make_unique<AchievementHandle>(this, ""));
    leaderboardHandles.emplace("", std::make_unique<LeaderboardHandle>(this, ""));
}

// Destroys the handles, but neither shuts down nor releases providers and stores that are still
// listed. Shutdown has to be called for that.
SocialNetworkManager::~SocialNetworkManager() = default;

// --- Providers and stores

void SocialNetworkManager::AddProvider(ISocialNetworkProvider* provider)
{
    // A provider listed twice would be initialised, updated and, worse, released twice. The order
    // of adding matters too: it decides which provider the searches by feature find first.
    if (provider == nullptr || std::find(providers.begin(), providers.end(), provider) != providers.end())
    {
        return;
    }
    providers.push_back(provider);
}

void SocialNetworkManager::AddPurchaseStore(IPurchaseStore* store)
{
    // The same rule as for providers: one entry per store, because RemoveAllStores releases each
    // entry.
    if (store == nullptr || std::find(stores.begin(), stores.end(), store) != stores.end())
    {
        return;
    }
    stores.push_back(store);
}

ISocialNetworkProvider* SocialNetworkManager::FindProvider(int id) const
{
    return FindById(providers, id, [](const ISocialNetworkProvider& p) { return p.GetProviderId(); });
}

IPurchaseStore* SocialNetworkManager::FindPurchaseStore(int id) const
{
    return FindById(stores, id, [](const IPurchaseStore& s) { return s.GetStoreId(); });
}

void SocialNetworkManager::SetCurrentProvider(int id)
{
    // The id is kept even when no provider has it, and the pointer is then null. A provider added
    // later is not matched to it, so add providers before selecting one.
    currentProviderId = id;
    currentProvider = FindProvider(id);
}

SocialNetworkUser* SocialNetworkManager::GetCurrentUser() const
{
    // The user belongs to the provider, so the pointer should not be kept across a removal of the
    // providers.
    return currentProvider != nullptr ? currentProvider->GetLocalUser() : nullptr;
}

void SocialNetworkManager::SetInventoryProvider(int id)
{
    // Initialise chooses no default here, unlike for the current provider, so without a match the
    // inventory provider stays null.
    inventoryProviderId = id;
    inventoryProvider = FindProvider(id);
}

void SocialNetworkManager::SetCurrentStore(int id)
{
    currentStoreId = id;
    currentStore = FindPurchaseStore(id);
}

// --- Life cycle

void SocialNetworkManager::LoadSettings(const char* settingsFile, const char* savedSettingsFile,
                                        const char* productText, const char* platformText)
{
    // A provider that reads the file again releases the objects it replaces:
    // no handle may keep pointing at them.
    UnbindHandles();
    // Must live until the providers have loaded: savedRoot and the elements found under it are
    // nodes this document owns.
    TiXmlDocument saved;
    const TiXmlElement* savedRoot = nullptr;
    if (savedSettingsFile != nullptr && XmlFile::Load(saved, savedSettingsFile))
    {
        savedRoot = saved.FirstChildElement("providerSavedSettings");
    }
    // One parse of the settings file serves every provider and the handles.
    TiXmlDocument document;
    // A null file name counts as not loaded; the providers are still called below.
    const bool loaded = settingsFile != nullptr && XmlFile::Load(document, settingsFile);
    {
        // The inner scope ends the loan as soon as the providers are done, and before the document
        // it refers to is destroyed. The optional stays empty when parsing failed, so nothing
        // unread is lent.
        std::optional<SharedSettingsDocument> loan;
        if (loaded)
        {
            loan.emplace(settingsFile, document);
        }
        for (ISocialNetworkProvider* provider : providers)
        {
            provider->LoadSettings(settingsFile, FindSavedElement(savedRoot, provider->GetName()), productText,
                                   platformText);
        }
    }
    const TiXmlElement* root = loaded ? document.FirstChildElement("socialNetworkProviderSettings") : nullptr;
    // Without a root, the product, the platform and the handles from an earlier load stay as they
    // were. The dashboard is still bound, since it needs the providers and not the file.
    if (root == nullptr)
    {
        PELVANE_LOG_WARNING("Social: no achievement or leaderboard handles: %s not read",
                            settingsFile != nullptr ? settingsFile : "(no file)");
        dashboard.BindToManager(this);
        return;
    }
    product = productText != nullptr ? productText : "";
    // The given platform wins. Otherwise the first provider in the list decides for all handles:
    // if it answers "ios", blocks are filtered for "ios" whatever the later providers answer.
    if (platformText != nullptr)
    {
        platform = platformText;
    }
    else
    {
        platform = providers.empty() ? "" : providers.front()->GetPlatform();
    }
    // Uses the product and platform stored just above, so it has to follow them. New handles are
    // unbound until a lookup binds them.
    AddHandles(*root, "achievements", "specificAchievements", "achievement", product, platform, this,
               achievementHandles);
    AddHandles(*root, "leaderboards", "specificLeaderboards", "leaderboard", product, platform, this,
               leaderboardHandles);
    dashboard.BindToManager(this);
}

void SocialNetworkManager::Initialise(int option)
{
    // The providers are walked twice, around the stores: those that ask to come first are ready
    // before a store initialises, the rest start after the stores are configured.
    for (ISocialNetworkProvider* provider : providers)
    {
        if (provider->InitialisesBeforeStores())
        {
            provider->Initialise();
        }
    }
    for (IPurchaseStore* store : stores)
    {
        store->Initialise();
        store->Configure(option);
    }
    for (ISocialNetworkProvider* provider : providers)
    {
        if (!provider->InitialisesBeforeStores())
        {
            provider->Initialise();
        }
    }
    // A selection made earlier is kept. Otherwise the first provider added becomes current, and
    // its id replaces one that matched nothing.
    if (currentProvider == nullptr && !providers.empty())
    {
        currentProvider = providers.front();
        currentProviderId = currentProvider->GetProviderId();
    }
    // The game hears of new matches through the holder, from the first
    // provider that makes them.
    MultiplayerDefaultDelegates::GetInstance().BindToManager(this);
}

void SocialNetworkManager::UpdateProviders()
{
    // An Update must not add or remove providers, because changing the list would invalidate this
    // loop; the same holds for the stores below.
    for (ISocialNetworkProvider* provider : providers)
    {
        provider->Update();
    }
    for (IPurchaseStore* store : stores)
    {
        store->Update();
    }
}

void SocialNetworkManager::Shutdown()
{
    // A second call finds both lists empty and releases nothing more.
    RemoveAllProviders();
    RemoveAllStores();
}

void SocialNetworkManager::RemoveAllProviders()
{
    // The handles, selections and the match holder point into the
    // providers: they go first.
    UnbindHandles();
    MultiplayerDefaultDelegates::GetInstance().Unbind(this);
    // Just the pointers are cleared; the selected ids keep their values.
    currentProvider = nullptr;
    inventoryProvider = nullptr;
    std::vector<ISocialNetworkProvider*> leaving;
    // Emptying the member list first means that code running during a Shutdown finds no provider
    // through the manager, rather than one already released, and cannot disturb the loop.
    leaving.swap(providers);
    for (ISocialNetworkProvider* provider : leaving)
    {
        // Shutdown comes first because the provider may not be used after Release.
        provider->Shutdown();
        provider->Release();
    }
}

void SocialNetworkManager::RemoveAllStores()
{
    currentStore = nullptr;
    std::vector<IPurchaseStore*> leaving;
    // Swapped out for the same reason as the providers: no lookup can reach a store that is being
    // released.
    leaving.swap(stores);
    for (IPurchaseStore* store : leaving)
    {
        store->Shutdown();
        store->Release();
    }
}

// The handles themselves stay, so the game's pointers to them remain valid. They act as bound to
// nothing until the next lookup by name.
void SocialNetworkManager::UnbindHandles()
{
    for (auto& [name, handle] : achievementHandles)
    {
        handle->Bind(nullptr);
    }
    for (auto& [name, handle] : leaderboardHandles)
    {
        handle->Bind(nullptr);
    }
}

// --- Handles

AchievementHandle* SocialNetworkManager::GetAchievement(const char* name)
{
    AchievementHandle* handle = FindHandle(achievementHandles, name);
    if (handle == nullptr)
    {
        return nullptr;
    }
    // Binding happens at lookup, so a handle the game kept across SetCurrentProvider still points
    // to the former provider's achievement until it is looked up again.
    handle->Bind(currentProvider != nullptr ? currentProvider->GetAchievement(handle->GetId()) : nullptr);
    return handle;
}

LeaderboardHandle* SocialNetworkManager::GetLeaderboard(const char* name)
{
    LeaderboardHandle* handle = FindHandle(leaderboardHandles, name);
    if (handle == nullptr)
    {
        return nullptr;
    }
    // Asks with the handle's own id, not with name: for an undefined name the two differ, and the
    // empty-name handle looks for the empty id.
    handle->Bind(currentProvider != nullptr ? currentProvider->GetLeaderboard(handle->GetId()) : nullptr);
    return handle;
}

// --- Questions to one provider

int SocialNetworkManager::ShowProviderView(int kind, const char* argument)
{
    // The current provider has precedence, then the order of adding. One provider at most shows
    // the view, and 0 is returned when none declares the kind.
    if (currentProvider != nullptr && currentProvider->SupportsFeature(kind))
    {
        return currentProvider->ShowView(kind, argument);
    }
    for (ISocialNetworkProvider* provider : providers)
    {
        if (provider->SupportsFeature(kind))
        {
            return provider->ShowView(kind, argument);
        }
    }
    return 0;
}

bool SocialNetworkManager::IsProviderSignedIn(int id) const
{
    const ISocialNetworkProvider* provider = FindProvider(id);
    // An unknown id gives the same false as a provider that is signed out.
    return provider != nullptr && provider->IsSignedIn();
}

bool SocialNetworkManager::IsProviderEnabled(int id) const
{
    const ISocialNetworkProvider* provider = FindProvider(id);
    return provider != nullptr && provider->IsEnabled();
}

bool SocialNetworkManager::ProviderPrefersInAppViews(int id) const
{
    const ISocialNetworkProvider* provider = FindProvider(id);
    return provider != nullptr && provider->PrefersInAppViews();
}

void SocialNetworkManager::ConnectProvider(int id)
{
    if (ISocialNetworkProvider* provider = FindProvider(id))
    {
        provider->Connect();
    }
}

void SocialNetworkManager::LoginProvider(int id, const char* user, const char* password)
{
    for (ISocialNetworkProvider* provider : providers)
    {
        // Compares ids in its own loop rather than through FindProvider; as ids are distinct, one
        // provider at most gets the login, and an unknown id does nothing.
        if (provider->GetProviderId() == id)
        {
            provider->LoginWithName(user, password);
        }
    }
}

void SocialNetworkManager::SyncProvider(int id, const SocialResultCallback& callback)
{
    if (ISocialNetworkProvider* provider = FindProvider(id))
    {
        provider->Sync(callback);
        return;
    }
    // An unknown id still answers the callback, before this returns, so a caller waiting for a
    // result is not left without one.
    callback.Call(1, 0);
}

void SocialNetworkManager::SetStoredValue(const char* key, const char* value)
{
    for (ISocialNetworkProvider* provider : providers)
    {
        // The first provider declaring the feature takes the value and ends the search; without
        // one the value is dropped.
        if (provider->SupportsFeature(kStoredValueFeature))
        {
            provider->SetStoredValue(key, value);
            return;
        }
    }
}

const char* SocialNetworkManager::GetStoredValue(const char* key) const
{
    for (const ISocialNetworkProvider* provider : providers)
    {
        if (provider->SupportsFeature(kStoredValueFeature))
        {
            // Unlike the write, the read goes on to the next declaring provider when one has no
            // text for the key.
            if (const char* value = provider->GetStoredValue(key))
            {
                return value;
            }
        }
    }
    return nullptr;
}

int SocialNetworkManager::GetProvidersShowingView() const
{
    int ids = 0;
    for (const ISocialNetworkProvider* provider : providers)
    {
        if (provider->IsShowingView())
        {
            // Ids are distinct powers of two, so they combine without loss: providers 2 and 8
            // showing views give 10, and 0 means no view is up.
            ids |= provider->GetProviderId();
        }
    }
    return ids;
}

} // namespace Pelvane
