// The mediation client's creatives from the ad peers: "GET /ad" of the role
// "ad_mediation" (setting ad_mediation_url), handed on to a custom network
// when the reply names one, then the reply's picture through
// PartnerPictures. A picture that has not come within kPictureDeadlineMs
// counts as no ad. Main thread only.
#pragma once

#include "Providers/Ads/AdFetcher.h"
#include "Providers/Ads/AdReply.h"
#include "Providers/Partners/PartnerLink.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Pelvane
{

class CustomNetwork;
class HttpClient;
class PartnerPictures;

class PartnerAdFetcher : public AdFetcher
{
public:
    static constexpr const char* kRole = "ad_mediation";
    static constexpr int64_t kPictureDeadlineMs = 30000;

    // pictures: where the pictures come from (null: the game's cache).
    explicit PartnerAdFetcher(std::unique_ptr<PartnerPictures> pictures = nullptr);
    ~PartnerAdFetcher() override;

    bool Fetch(const std::string& unit, Kind kind, int width, int height, Handler handler) override;
    void SetApplicationId(const std::string& id) override { applicationId = id; }
    void Update() override;

    bool IsOn() const override { return mediation.IsOn(); }
    // Asks not answered yet.
    size_t GetPendingCount() const { return pending.size(); }
    // The links' and the picture deadline's clock (tests).
    void SetClock(PartnerLink::Clock clock);

private:
    struct Pending
    {
        Handler handler;
        uint64_t picture = 0;
        int64_t deadline = 0;
    };

    void OnReply(uint64_t id, const std::string& unit, Kind kind, int width, int height, const PartnerReply& reply);
    void OnNetworkReply(uint64_t id, const std::string& baseUrl, const AdReply* reply);
    void FetchPicture(uint64_t id, const std::string& url, const AdReply& reply);
    void Answer(uint64_t id, const AdCreative* creative);
    PartnerLink& LinkOf(CustomNetwork& network);
    int64_t Now() const;

    PartnerLink mediation;
    std::map<std::string, std::unique_ptr<PartnerLink>> networkLinks;
    std::unique_ptr<PartnerPictures> pictures;
    std::map<uint64_t, Pending> pending;
    std::string applicationId;
    PartnerLink::Clock clock;
    uint64_t nextId = 1;
};

// The program's fetcher.
std::unique_ptr<AdFetcher> MakePartnerAdFetcher();

} // namespace Pelvane
