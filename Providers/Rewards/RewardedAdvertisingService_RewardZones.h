// The zones network's rewarded videos: the zones of its configuration
// ("zoneId", repeated: "value" the zone, "reward" the reward it pays in),
// asked in turn. The network names each video's reward and amount: a video
// whose reward is not its zone's is not offered, and its amount is the
// network's (within 1..reward_max). Without a zone no video is offered.
#pragma once

#include "Providers/Rewards/RewardVideoService.h"

#include <vector>

namespace Pelvane
{

class RewardedAdvertisingService_RewardZones : public RewardVideoService
{
public:
    struct Zone
    {
        std::string id;
        std::string reward;
    };

    explicit RewardedAdvertisingService_RewardZones(HttpClient* client = nullptr,
                                                    std::unique_ptr<TollamerDownloadManager> downloads = nullptr);

    // Reads the section's zones (one without a value or a reward is skipped).
    void Configure(const TiXmlElement* section);
    // The network sets its amounts: nothing.
    void SetRewardAmount(const AsciiString&, int) override {}

    const std::vector<Zone>& GetZones() const { return zones; }

protected:
    std::string CurrentSlot() override;
    bool ChooseReward(const Json::Value& reply, std::string& reward, int& amount) override;

private:
    std::vector<Zone> zones;
    // The zone asked last, and the turn of the next.
    size_t asked = 0;
    size_t turn = 0;
};

} // namespace Pelvane
