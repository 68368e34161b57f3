// The game's side of deep links and push notifications: the launch
// parameters and "directed_open" of each opened URL and notification, the
// action of each deep link, held while a game runs, and the inbox of gifts
// that push notifications bring.
//
// Never mid-game: an action that arrives while a game is played, starts, is
// being ended by its end-of-game controller or shows its results is held
// here, not in game_work.pendingAction (which would blank the game's
// frames), and handed to the game task once the game is over; a newer
// action replaces an older held one. A URL naming the toy is held the same
// way.
//
// Gifts come only from push notifications, which carry their id under
// kDeepLinkNotificationIdOption: currency from 1 to the setting
// "push_gift_max", items only those listed in "push_gift_items". Anything
// else is refused. An accepted gift waits in the inbox (kInboxSize at most,
// one per notification id) and is paid by a DelayedActionTask of
// kPaymentDelay once no game is played, under the wallet transaction
// "push:ID", so that an id is paid once, also across runs; the push
// services are then told the notification was dealt with. A gift that finds
// the inbox full is not acknowledged; once the inbox has been paid, the push
// services are asked to deliver it again (at most kMostWaiting of them). A refused or
// already paid gift is acknowledged too. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Pelvane
{
class DeepLinkOptions;
struct PushNotificationData;
} // namespace Pelvane

class DeepLinkAction;

class DeepLinkHandler
{
public:
    static constexpr size_t kInboxSize = 16;
    static constexpr size_t kMostWaiting = 64;
    static constexpr float kPaymentDelay = 1.5f;
    static constexpr const char* kGiftMaxSetting = "push_gift_max";
    static constexpr const char* kGiftItemsSetting = "push_gift_items";
    static constexpr int32_t kDefaultGiftMax = 500;
    // A longer notification id is refused (it names a wallet transaction).
    static constexpr size_t kMaxIdLength = 64;

    struct Gift
    {
        std::string id;
        bool currency = true;
        // The starfruit of a currency gift.
        int32_t amount = 0;
        // The catalogue id of an item gift.
        std::string item;
    };

    static DeepLinkHandler& GetInstance();

    DeepLinkHandler();
    ~DeepLinkHandler();
    DeepLinkHandler(const DeepLinkHandler&) = delete;
    DeepLinkHandler& operator=(const DeepLinkHandler&) = delete;

    // Reads the gift settings, sets the deep-link services' action callback
    // (when there are deep-link services) and has a URL opened before now
    // delivered.
    void Install();
    // Reads the gift settings.
    void ReadSettings();

    // An opened URL: its launch parameters, "directed_open" with "method"
    // "url", and for a URL naming the toy the toy game's start (nothing
    // while a toy game is played; held while any other game is).
    void OnOpenUrl(const char* url);
    // A push notification: its launch parameters and "directed_open" with
    // "method" "push".
    void OnPushNotification(const Pelvane::PushNotificationData& notification);
    // The deep-link services' action callback.
    void OnDeepLink(const Pelvane::DeepLinkOptions& options);

    // Once a frame: a held action goes to the game task once no game is
    // busy, and the inbox's payment is scheduled.
    void Update();
    // Pays every gift of the inbox, unless a game is busy (the next Update
    // then schedules the payment again).
    void PayGifts();

    // A game is being played, starting, ended by its controller or showing
    // its results.
    static bool IsGameBusy();

    const std::vector<Gift>& GetInbox() const { return inbox; }
    bool HasHeldAction() const { return held != nullptr; }
    bool IsPaymentScheduled() const { return paymentScheduled; }
    int32_t GetGiftMax() const { return giftMax; }
    // Back to the start: nothing held, the inbox empty, the settings read
    // again (tests).
    void Reset();

private:
    class Payment;

    // A gift's verdict: false when the deep link is dropped as a whole (a
    // notification seen before). giftStays tells whether the gift keys stay
    // for the action (an accepted gift's screen).
    bool TakeGift(const Pelvane::DeepLinkOptions& options, bool& giftStays);
    void Hand(DeepLinkAction* action, const char* source);
    void Pay(const Gift& gift);
    static void Acknowledge(const std::string& id);
    static void DeliverAgain(const std::string& id);
    bool IsListedItem(const std::string& item) const;

    std::unique_ptr<DeepLinkAction> held;
    const char* heldSource = "url";
    std::vector<Gift> inbox;
    // Ids of gifts that found the inbox full, asked for again after the
    // next payment.
    std::vector<std::string> waitingForRoom;
    std::vector<std::string> giftItems;
    int32_t giftMax = kDefaultGiftMax;
    bool paymentScheduled = false;
};
