// The zones network's provider: one RewardedAdvertisingService_RewardZones
// under "IRewardedAdvertisingService", configured by the provider file's
// section of that name. Without the section, or without the network's
// address (setting reward_zones_url; its link logs one line), the provider
// stays off and adds no service.
#pragma once

#include "Services/Framework/IProvider.h"
#include "Services/Framework/SingleServiceProvider.h"

namespace Pelvane
{

class RewardedAdvertisingService_RewardZones;

class Provider_RewardZones : public IProvider
{
public:
    static constexpr const char* kName = "Provider_RewardZones";

    explicit Provider_RewardZones(ServiceManagerBackend* backend) : IProvider(backend) {}
    ~Provider_RewardZones() override;

    bool Initialise() override;
    const char* GetName() const override { return kName; }
    void Update() override {}

    RewardedAdvertisingService_RewardZones* GetService() const { return service; }

private:
    RewardedAdvertisingService_RewardZones* service = nullptr;
};

} // namespace Pelvane
