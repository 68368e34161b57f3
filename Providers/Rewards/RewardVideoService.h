// What the three rewarded-video services share: the rewarded-video protocol
// with their network's server, through the partner link of their role, and
// the video played in the ad screen.
//
//   GET  /video?slot=SLOT          -> {"view","image","seconds","reward","amount"}
//                                     (204: no video now)
//   POST /video/complete {"view","watched","total"} -> {"earned"}
//
// While no video is held the service asks its network for one (at once,
// then every kAskSeconds; the link's back-off spaces out failures). A video
// is on offer once its reply passed the bounds (a view id of at most
// kMaxViewLength letters, digits and "._:-", 0 < seconds <= the ad screen's
// longest, an amount within 1..reward_max), its view was never paid (the
// wallet's transaction "video:VIEW"), and its picture is a texture. Showing
// it plays the picture in the ad screen for its seconds of game time; when
// the screen closes the service reports the seconds shown and the total to
// the network, and the completion callback hears (earned, record) where
// earned is the network's "earned" true for a video that ran to its end and
// whose view was not paid before; any other answer, or none, is not
// earned. Each outcome is traced "video VIEW earned|refused".
//
// The settings reward_test_mode (ask for test videos: "&test=1") and
// reward_debug_log (a log line per request and reply) are off by default.
// Main thread only.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Image/Texture2D.h"
#include "Services/Interfaces/RewardedAdvertisingService.h"
#include "Services/Online/Media/TollamerDownloadManager.h"

#include <json/value.h>
#include <tinyxml.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Pelvane
{

class HttpClient;
class PartnerLink;
class PartnerPictures;
class RewardNetworkBridge;
struct PartnerReply;

class RewardVideoService : public IRewardedAdvertisingService
{
public:
    static constexpr int64_t kAskSeconds = 30;
    static constexpr size_t kMaxViewLength = 64;
    static constexpr size_t kMaxNameLength = 64;
    static constexpr size_t kMaxImageLength = 2048;
    static constexpr const char* kTestModeSetting = "reward_test_mode";
    static constexpr const char* kDebugLogSetting = "reward_debug_log";

    // Milliseconds of a steady clock.
    using Clock = std::function<int64_t()>;

    enum class State
    {
        Idle,
        Asking,
        Fetching,
        Ready,
        Playing,
        Completing,
    };

    // The video on offer or playing.
    struct Video
    {
        std::string view;
        std::string image;
        float seconds = 0.0f;
        // What the record pays.
        std::string reward;
        int amount = 0;
        SmartPtr<Texture2D> picture;
    };

    // role: the partner role ("reward_list" ...); client and downloads as the
    // link and pictures take them (null: the platform's, the game's).
    RewardVideoService(const char* providerName, const char* role, RewardNetworkBridge& bridge,
                       HttpClient* client = nullptr, std::unique_ptr<TollamerDownloadManager> downloads = nullptr);
    ~RewardVideoService() override;

    // --- IService
    bool Initialise() override { return true; }
    // The link and pictures; asks for a video when none is held.
    void Update() override;
    const AsciiString& GetLogData() const override { return EmptyText(); }
    const AsciiString& GetProviderName() const override { return providerName; }
    const AsciiString& GetCustomName() const override { return EmptyText(); }
    const std::vector<IService*>& GetServices() const override { return NoServices(); }

    // --- IRewardedAdvertisingService
    void SetProviderWeight(const AsciiString&, int) override {}
    void SetAvailabilityCallback(const AvailabilityCallback& callback) override { availability = callback; }
    void SetVideoEndedCallback(const VideoEndedCallback& callback) override { ended = callback; }
    // True while a video is on offer and no ad is up; fills its record.
    bool IsRewardedVideoAvailable(RewardData& reward) override;
    // Plays the video on offer in the ad screen; 1 when it started, else 0
    // (a video on offer that cannot be shown, another ad being up, ends at
    // once not earned).
    int ShowRewardedVideo() override;

    // Whether the link has an address (else the service never has a video).
    bool IsLinkOn() const;
    State GetState() const { return state; }
    const Video& GetVideo() const { return video; }
    PartnerLink& GetLink() { return *link; }
    void SetClock(Clock clock);

    // The view, image and seconds of a reply to GET /video, within their
    // bounds; false, with why, for anything else (the reward is the
    // network's own to choose).
    static bool ReadOffer(const Json::Value& body, Video& offer, std::string& why);
    // The attribute as a whole decimal number; false when missing or not one.
    static bool ReadWhole(const TiXmlElement* element, const char* name, int& value);
    // The attribute's text; empty when missing.
    static std::string ReadText(const TiXmlElement* element, const char* name);

    // The ad screen closed (through the bridge): the outcome goes to the
    // network. seconds: how long the video was up.
    void OnVideoClosed(uint64_t play, bool watched, float seconds);

protected:
    // The slot to ask a video of; empty when there is none (nothing asked).
    virtual std::string CurrentSlot() = 0;
    // The reward and amount the record of an offered video pays; false
    // refuses the video (logged by the caller).
    virtual bool ChooseReward(const Json::Value& reply, std::string& reward, int& amount) = 0;
    // A video ended (earned or not): the next slot may be drawn.
    virtual void OnVideoEnded() {}

    // "Rewards (ROLE): ..." lines.
    const std::string& GetRole() const { return role; }
    // A reward amount a setter may set: within 1..reward_max, else logged.
    bool IsAllowedAmount(const AsciiString& rewardName, int amount) const;

private:
    void Ask();
    void OnOffer(const PartnerReply& reply);
    void OnCompleted(const PartnerReply& reply, bool watched);
    void Finish(bool earned);
    // Drops the video and asks again after delayMs.
    void Drop(int64_t delayMs);
    int64_t Now() const;
    bool DebugLog() const;

    AsciiString providerName;
    std::string role;
    RewardNetworkBridge& bridge;
    std::unique_ptr<PartnerLink> link;
    std::unique_ptr<PartnerPictures> pictures;
    AvailabilityCallback availability;
    VideoEndedCallback ended;
    Clock clock;
    State state = State::Idle;
    Video video;
    int64_t nextAsk = 0;
    uint64_t pictureTicket = 0;
    // Counts plays, so that a close reported for an earlier one is ignored.
    uint64_t plays = 0;
    bool noSlotLogged = false;
};

// The services whose configuration lists their offers (a slot, the reward it
// pays and the amount), one of which is drawn at random at start and after
// each video: the drawn offer's slot is the one a video is asked of, and an
// earned video pays its reward and amount. With no offer nothing is drawn
// and no video is ever offered.
class DrawnRewardVideoService : public RewardVideoService
{
public:
    struct Offer
    {
        std::string slot;
        std::string reward;
        int amount = 0;
    };

    using RewardVideoService::RewardVideoService;

    // The first offer paying that reward takes the amount (within
    // 1..reward_max).
    void SetRewardAmount(const AsciiString& rewardName, int amount) override;

    const std::vector<Offer>& GetOffers() const { return offers; }
    // The drawn offer's index; -1 without offers.
    int GetCurrentIndex() const { return current; }

protected:
    // The names of an offer's three attributes in the configuration.
    struct OfferAttributes
    {
        const char* slot;
        const char* reward;
        const char* amount;
    };

    // Reads the offers from first and its following siblings (those named
    // element; any when null): an element lacking one of the attributes or
    // without a whole amount is skipped, logged with skipped. Then draws one.
    void ReadOffers(const TiXmlElement* first, const char* element, const OfferAttributes& names,
                    const char* skipped);

    std::string CurrentSlot() override;
    bool ChooseReward(const Json::Value& reply, std::string& reward, int& amount) override;
    void OnVideoEnded() override { Draw(); }

private:
    void Draw();

    std::vector<Offer> offers;
    int current = -1;
};

} // namespace Pelvane
