// The merchandise store's provider: one MerchService_Parvelle under
// "IMerchService". The service is added even when its settings switch it
// off, so that the store screens find it and read state 0.
#pragma once

#include "Services/Framework/IProvider.h"
#include "Services/Framework/SingleServiceProvider.h"

namespace Pelvane
{

class MerchService_Parvelle;
class ServiceManager;

class Provider_Parvelle : public IProvider
{
public:
    static constexpr const char* kName = "Provider_Parvelle";

    explicit Provider_Parvelle(ServiceManagerBackend* backend) : IProvider(backend) {}
    ~Provider_Parvelle() override;

    bool Initialise() override;
    const char* GetName() const override { return kName; }
    void Update() override {}

    MerchService_Parvelle* GetService() const { return service; }

private:
    MerchService_Parvelle* service = nullptr;
};

namespace ServiceProviders
{

// Makes "Provider_Parvelle" known to the start-up's provider registration
// by name. The program calls it once before the start-up.
void InstallMerchProviders();

} // namespace ServiceProviders

} // namespace Pelvane
