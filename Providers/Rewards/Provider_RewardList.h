// The reward-list network's provider: one RewardedAdvertisingService_RewardList
// under "IRewardedAdvertisingService", configured by the provider file's
// section of that name. Without the section, or without the network's
// address (setting reward_list_url; its link logs one line), the provider
// stays off and adds no service.
#pragma once

#include "Services/Framework/IProvider.h"
#include "Services/Framework/SingleServiceProvider.h"

namespace Pelvane
{

class RewardedAdvertisingService_RewardList;
class ServiceManager;

class Provider_RewardList : public IProvider
{
public:
    static constexpr const char* kName = "Provider_RewardList";

    explicit Provider_RewardList(ServiceManagerBackend* backend) : IProvider(backend) {}
    ~Provider_RewardList() override;

    bool Initialise() override;
    const char* GetName() const override { return kName; }
    void Update() override {}

    RewardedAdvertisingService_RewardList* GetService() const { return service; }

private:
    RewardedAdvertisingService_RewardList* service = nullptr;
};

} // namespace Pelvane
