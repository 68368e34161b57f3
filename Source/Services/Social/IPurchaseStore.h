// A store that sells products for real money, as the SocialNetworkManager
// holds it: registered at start-up, initialised and configured with the
// manager, shut down and released when the manager removes its stores.
// Store ids are distinct powers of two (the platform's in-app purchase store
// is 8). Destroyed through Release.
#pragma once

namespace Pelvane
{

class IPurchaseStore
{
public:
    IPurchaseStore() = default;
    IPurchaseStore(const IPurchaseStore&) = delete;
    IPurchaseStore& operator=(const IPurchaseStore&) = delete;

    virtual void Initialise() {}
    virtual int GetStoreId() const { return 0; }
    // The store's name, by which per-store data is keyed; null by default.
    virtual const char* GetName() const { return nullptr; }
    // Called with the manager's Initialise option right after Initialise.
    virtual void Configure(int /*option*/) {}
    // Called before Release when the manager removes its stores.
    virtual void Shutdown() {}
    virtual void Release() { delete this; }

protected:
    virtual ~IPurchaseStore() = default;
};

} // namespace Pelvane
