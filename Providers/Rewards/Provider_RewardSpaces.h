// The reward-spaces network's provider: AdvertisingService_RewardSpaces
// under "IAdvertisingService" and RewardedAdvertisingService_RewardSpaces
// under "IRewardedAdvertisingService", each configured by the provider
// file's section of its interface. Without the file, either section, or the
// network's address (setting reward_spaces_url; its link logs one line), the
// provider stays off and adds no service.
#pragma once

#include "Services/Framework/IProvider.h"
#include "Services/Framework/SingleServiceProvider.h"

namespace Pelvane
{

class AdvertisingService_RewardSpaces;
class RewardedAdvertisingService_RewardSpaces;

class Provider_RewardSpaces : public IProvider
{
public:
    static constexpr const char* kName = "Provider_RewardSpaces";

    explicit Provider_RewardSpaces(ServiceManagerBackend* backend) : IProvider(backend) {}
    ~Provider_RewardSpaces() override;

    bool Initialise() override;
    const char* GetName() const override { return kName; }
    void Update() override {}

    AdvertisingService_RewardSpaces* GetAdService() const { return adService; }
    RewardedAdvertisingService_RewardSpaces* GetService() const { return service; }

private:
    AdvertisingService_RewardSpaces* adService = nullptr;
    RewardedAdvertisingService_RewardSpaces* service = nullptr;
};

} // namespace Pelvane
