/*
 * Runs the services from set-up to tear-down: Initialise builds the configuration and user store,
 * RegisterProvider turns builders into owned providers, InitialiseProviders starts them and Update
 * drives them each frame. Providers sit in two containers that must change together, a name map
 * for lookups and a list that keeps registration order. Start-up, update and the user
 * notifications walk a copy of the list and check each pointer against the live list before
 * calling it, since a provider's call may delete another one.
 */
#include "Services/Framework/ServiceManager.h"

#include "Core/Memory/MicroBuffer.h"
#include "Core/Log.h"
#include "Services/Framework/Provider_Default.h"
#include "Services/Framework/ServiceManagerConfig.h"
#include "Services/Users/UserStore.h"

#include <algorithm>
#include <cstring>

namespace Pelvane
{

namespace
{

// Walks copy the provider list (a provider's call may register or remove
// providers); lists this long are copied without an allocation.
constexpr size_t kSnapshotInline = 32;

// Compares addresses without touching the provider, so it may be asked about one already deleted.
bool Contains(const std::vector<IProvider*>& list, const IProvider* provider)
{
    return std::find(list.begin(), list.end(), provider) != list.end();
}

} // namespace

ServiceManagerConfig* ServiceManagerBackend::GetConfig() const
{
    return manager->GetConfig();
}

ServiceManager& ServiceManager::GetInstance()
{
    // Never destroyed: providers may still be reached from other objects'
    // destructors at exit.
    static ServiceManager* instance = new ServiceManager;
    return *instance;
}

ServiceManager::ServiceManager() : backend(this) {}

ServiceManager::~ServiceManager()
{
    Clear();
}

void ServiceManager::Clear()
{
    // Providers remove their services from the aggregates as they go, so the
    // aggregates outlive them.
    while (!providerList.empty())
    {
        // Taken afresh from the back on each pass, so the newest goes first and a destructor that
        // removes other providers does not upset the loop.
        IProvider* provider = providerList.back();
        providerList.pop_back();
        // Must precede the delete, because the provider itself supplies the key.
        providers.erase(provider->GetName());
        delete provider;
    }
    for (auto& [name, aggregate] : aggregates)
    {
        delete aggregate;
    }
    aggregates.clear();
    services.clear();
    userStore.reset();
    config.reset();
    providersInitialised = false;
    frameTime = -1.0f;
}

void ServiceManager::Initialise(const char* folder, const char* versionText, const Defines* defines)
{
    if (config != nullptr)
    {
        PELVANE_LOG_INFO("Services: the manager is set up again; its providers and services start over");
        Clear();
    }
    version = versionText != nullptr ? versionText : "";
    AsciiString path = folder != nullptr ? folder : "";
    // A null folder becomes "/", and "data" becomes "data/".
    if (!path.EndsWith("/", 1))
    {
        path.AppendChar('/');
    }
    config = std::make_unique<ServiceManagerConfig>(path.CStr(), defines, this);
    userStore = std::make_unique<UserStore>("UserStore/");
    userStore->SetServiceManager(this);
    // Comes after the configuration exists, because RegisterProvider reads it; a disableProvider
    // entry can therefore shut out this provider too.
    ServiceProviders::RegisterProvider_Default(*this);
}

void ServiceManager::RegisterProvider(IProviderBuilder* builder)
{
    if (builder == nullptr)
    {
        return;
    }
    const char* name = builder->GetName();
    TiXmlElement* managerElement = config != nullptr ? config->GetServiceManagerElement() : nullptr;
    if (managerElement != nullptr && name != nullptr)
    {
        // The whole name must match and case counts: an entry for "provider_default" does not stop
        // "Provider_Default". A match returns before CreateProvider, so a disabled provider is
        // never constructed.
        for (const TiXmlElement* disable = managerElement->FirstChildElement("disableProvider"); disable != nullptr;
             disable = disable->NextSiblingElement("disableProvider"))
        {
            const char* disabled = disable->Attribute("provider");
            if (disabled != nullptr && std::strcmp(disabled, name) == 0)
            {
                PELVANE_LOG_INFO("Services: provider %s is disabled by the configuration", name);
                return;
            }
        }
    }
    AddProvider(builder->CreateProvider(&backend));
}

void ServiceManager::AddProvider(IProvider* provider)
{
    if (provider == nullptr)
    {
        return;
    }
    // The copy keeps the name usable after the old provider is deleted below.
    const AsciiString name = provider->GetName();
    const auto found = providers.find(name);
    if (found != providers.end())
    {
        // Adding the same object twice must not reach RemoveProvider, which would delete the very
        // provider being added.
        if (found->second == provider)
        {
            return;
        }
        RemoveProvider(name.CStr());
    }
    // A replacement joins at the end: with A and B listed, a new A gives B, A.
    providerList.push_back(provider);
    providers.emplace(name, provider);
}

void ServiceManager::RemoveProvider(const char* name)
{
    if (name == nullptr)
    {
        return;
    }
    const auto found = providers.find(AsciiString(name));
    if (found == providers.end())
    {
        return;
    }
    // It leaves both containers before the delete, so lookups made by its destructor no longer
    // find it and running walks skip it.
    IProvider* provider = found->second;
    providers.erase(found);
    providerList.erase(std::find(providerList.begin(), providerList.end(), provider));
    delete provider;
}

void ServiceManager::InitialiseProviders()
{
    if (providersInitialised)
    {
        PELVANE_LOG_WARNING("Services: the providers are already initialised");
        return;
    }
    // Set before the walk, so a nested call from a provider's Initialise stops at the warning
    // above.
    providersInitialised = true;
    // A provider's Initialise may register or replace providers; only those
    // registered before this call, and still registered, are initialised.
    const MicroBuffer<IProvider*, kSnapshotInline> snapshot(providerList);
    for (IProvider* provider : snapshot)
    {
        if (Contains(providerList, provider))
        {
            const bool running = provider->Initialise();
            // Checked again because Initialise may have removed this very provider, leaving the
            // pointer dangling.
            if (Contains(providerList, provider))
            {
                provider->SetEnabled(running);
            }
        }
    }
    if (userStore != nullptr)
    {
        userStore->Initialise();
    }
}

void ServiceManager::Update(float time)
{
    frameTime = time;
    if (config == nullptr || userStore == nullptr)
    {
        return;
    }
    config->Update();
    userStore->Update();
    const MicroBuffer<IProvider*, kSnapshotInline> snapshot(providerList);
    for (IProvider* provider : snapshot)
    {
        // The list check must come first: IsEnabled on a deleted provider would read freed memory.
        if (Contains(providerList, provider) && provider->IsEnabled())
        {
            provider->Update();
        }
    }
    // Aggregates are never removed, so the map may be walked as it stands
    // (a new interface added during the walk joins it or waits a frame).
    for (auto& [name, aggregate] : aggregates)
    {
        aggregate->Update();
    }
    frameTime = -1.0f;
}

bool ServiceManager::HasProvider(const char* name) const
{
    return GetProvider(name) != nullptr;
}

IProvider* ServiceManager::GetProvider(const char* name) const
{
    if (name == nullptr)
    {
        return nullptr;
    }
    const auto found = providers.find(AsciiString(name));
    return found == providers.end() ? nullptr : found->second;
}

void ServiceManager::NotifyUserCreated(User* user)
{
    // A provider registered by one of these calls is not told of the user by this walk.
    const MicroBuffer<IProvider*, kSnapshotInline> snapshot(providerList);
    for (IProvider* provider : snapshot)
    {
        if (Contains(providerList, provider))
        {
            provider->OnUserCreated(user);
        }
    }
}

void ServiceManager::NotifyUserDestroyed(User* user)
{
    const MicroBuffer<IProvider*, kSnapshotInline> snapshot(providerList);
    for (IProvider* provider : snapshot)
    {
        if (Contains(providerList, provider))
        {
            provider->OnUserDestroyed(user);
        }
    }
}

} // namespace Pelvane
