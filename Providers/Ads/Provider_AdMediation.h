// The ad-mediation provider: one AdvertisingService_AdMediation under
// "IAdvertisingService", and the custom networks handed their ids once it
// runs. Without its configuration or the mediation peer's address the
// provider stays off (one log line) and the game has no advertising
// service. Its end shuts the bridge down (the client, the banner textures).
#pragma once

#include "Providers/Ads/AdvertisingService_AdMediation.h"
#include "Services/Framework/SingleServiceProvider.h"

namespace Pelvane
{

class ServiceManager;

class Provider_AdMediation : public SingleServiceProvider<AdvertisingService_AdMediation>
{
public:
    static constexpr const char* kName = "Provider_AdMediation";

    explicit Provider_AdMediation(ServiceManagerBackend* backend) : SingleServiceProvider(backend) {}
    ~Provider_AdMediation() override;
    bool Initialise() override;
    const char* GetName() const override { return kName; }
};

namespace ServiceProviders
{

// Makes "Provider_AdMediation" known to the start-up's provider
// registration by name. The program calls it once before the start-up.
void InstallAdProviders();

} // namespace ServiceProviders

} // namespace Pelvane
