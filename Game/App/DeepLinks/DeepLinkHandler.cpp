/*
 * Turns opened URLs and push notifications into at most one held game action and a queue of gifts.
 * A deep link first goes through TakeGift, which queues, refuses or drops its gift; what is left
 * of its options becomes an action that Hand passes to game_work.pendingAction or keeps while a
 * game is busy. Update, run once a frame, releases the kept action and schedules a delayed
 * Payment, whose Run calls PayGifts and whose destructor permits the next one. The wallet's
 * transaction record, looked up both on arrival and on payment, keeps an id from being paid twice.
 */
#include "Game/App/DeepLinks/DeepLinkHandler.h"

#include "Core/Log.h"
#include "IO/Saving/SaveCommit.h"
#include "Game/App/DeepLinks/DeepLinkActions.h"
#include "Game/App/Flow/GameTrace.h"
#include "Game/Menus/Results/ConsumableCounterTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/Task.h"
#include "Game/Session/Progress/CoinValue.h"
#include "Game/Toy/KobbletonGame.h"
#include "IO/Documents/Settings.h"
#include "Services/Framework/Event.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/DeepLinkOptions.h"
#include "Services/Interfaces/DeepLinkService.h"
#include "Services/Interfaces/OpenedUrlRelay.h"
#include "Services/Interfaces/PushNotificationData.h"
#include "Services/Interfaces/PushService.h"
#include "Services/Store/Wallet.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Manager/UIManager.h"

#include <algorithm>
#include <charconv>
#include <cstring>

using Pelvane::AsciiString;
using Pelvane::DeepLinkOptions;

namespace
{

constexpr int32_t kToyMode = 7;
// Put before the notification id to name the wallet transaction: id "ab12" is recorded as
// "push:ab12". With another prefix the ids already recorded would no longer be found, and their
// gifts could be paid a second time.
constexpr const char* kTransactionPrefix = "push:";
// A gift's amount text is traced only while it is a short plain word.
constexpr size_t kMaxTracedAmount = 16;

void SendDirectedOpen(const char* method)
{
    Pelvane::Event event("directed_open");
    event.SetParameter("method", method);
    event.Send();
}

// True for 1 to longest bytes, each from 0x21 to 0x7E and not a double quote. Spaces, control
// characters and the bytes of multi-byte UTF-8 text fail, so a text that passes stays one word in
// a log line or a transaction name.
bool IsPlainWord(const std::string& text, size_t longest)
{
    if (text.empty() || text.size() > longest)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7F && c != '"';
    });
}

std::string TracedAmount(const std::string& text)
{
    return IsPlainWord(text, kMaxTracedAmount) ? text : std::string("?");
}

// The whole text as a decimal number; false for anything else.
bool ParseWhole(const std::string& text, int64_t& value)
{
    // Eighteen digits stay below the int64_t limit of about 9.2e18, so the length test alone rules
    // out overflow.
    if (text.empty() || text.size() > 18)
        return false;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that is no digit, so "12x" leaves last short of end
    // and fails. A leading minus is read: "-5" gives -5, which TakeGift then turns down as below
    // 1.
    return error == std::errc() && last == end;
}

void PlayOnTopBar(const char* animation)
{
    if (animation == nullptr || animation[0] == '\0')
        return;
    if (KestUI::Component* topBar = KestUI::UIManager::GetInstance().FindComponent("topBar"))
        topBar->PlayAnimation(AsciiString(animation), true);
}

void RefreshCounters()
{
    if (ConsumableCounterTask* counters = GetConsumableCounterTask())
        counters->Refresh(ConsumableCounterTask::kRefreshAll);
}

} // namespace

// The payload of the delayed payment: pays the inbox when it runs, and
// lets the handler schedule another payment once it is gone either way.
class DeepLinkHandler::Payment final : public PendingAction
{
public:
    explicit Payment(DeepLinkHandler& handler) : handler(handler) {}
    // DelayedActionTask owns the payload, so this runs when the task goes, even if PayGifts
    // returned early for a busy game. Without it paymentScheduled would stay true and Update would
    // schedule no further payment.
    ~Payment() override { handler.paymentScheduled = false; }
    void Run() override { handler.PayGifts(); }

private:
    DeepLinkHandler& handler;
};

DeepLinkHandler& DeepLinkHandler::GetInstance()
{
    static DeepLinkHandler handler;
    return handler;
}

DeepLinkHandler::DeepLinkHandler()
{
    inbox.reserve(kInboxSize);
    ReadSettings();
}

// Defined here, where DeepLinkActions.h is included, because deleting held needs the complete
// DeepLinkAction; the header only declares it.
DeepLinkHandler::~DeepLinkHandler() = default;

void DeepLinkHandler::ReadSettings()
{
    const Pelvane::Settings& settings = Pelvane::Settings::GetInstance();
    // Clamped as int64_t before the cast, so a huge setting becomes 1000000 and a negative one 0,
    // which lets no currency gift through.
    giftMax = static_cast<int32_t>(std::clamp<int64_t>(settings.GetInt(kGiftMaxSetting, kDefaultGiftMax), 0, 1000000));
    giftItems.clear();
    const std::string items = settings.GetString(kGiftItemsSetting, "40001,40002,40003").CStr();
    size_t start = 0;
    while (start <= items.size())
    {
        size_t comma = items.find(',', start);
        if (comma == std::string::npos)
            comma = items.size();
        std::string item = items.substr(start, comma - start);
        // For a piece made of spaces, find_first_not_of gives npos and this erase empties it; the
        // next line then computes npos + 1 = 0 and erases nothing more. "40001, ,40002" thus lists
        // two items.
        item.erase(0, item.find_first_not_of(' '));
        item.erase(item.find_last_not_of(' ') + 1);
        if (!item.empty())
            giftItems.push_back(std::move(item));
        start = comma + 1;
    }
    if (giftMax < 1 && giftItems.empty())
        PELVANE_LOG_INFO("Deep links: push gifts are off (\"%s\" below 1, \"%s\" empty)", kGiftMaxSetting,
                         kGiftItemsSetting);
}

void DeepLinkHandler::Install()
{
    ReadSettings();
    auto* links = Pelvane::ServiceManager::GetInstance().GetServiceAggregate<Pelvane::IDeepLinkService>();
    if (links != nullptr)
        links->SetDeepLinkActionCallback({this, &DeepLinkHandler::OnDeepLink});
    // Comes after the callback is set, so that an action raised by this delivery would already
    // have a receiver.
    Pelvane::DeliverPendingUrl();
}

void DeepLinkHandler::Reset()
{
    held.reset();
    inbox.clear();
    waitingForRoom.clear();
    paymentScheduled = false;
    ReadSettings();
}

// ---- Opened URLs and notifications -----------------------------------------------

void DeepLinkHandler::OnOpenUrl(const char* url)
{
    // Parsed and reported for any URL, before the checks below decide whether it starts the toy.
    game_work.launchParams = LaunchParams::ParseUrl(url, true);
    SendDirectedOpen("url");
    // The null test has to stay first. strnlen reads at most one byte past the limit, and a length
    // within it proves that a terminator was found, which strstr needs.
    if (url == nullptr || strnlen(url, LaunchParams::kMaxUrlLength + 1) > LaunchParams::kMaxUrlLength ||
        std::strstr(url, "Kobbleton") == nullptr)
        return;
    if (game_work.isGamePlaying.Get() && game_work.gameMode == kToyMode)
        return;
    if (IsGameBusy())
    {
        Hand(new ToyStartAction, "url");
        return;
    }
    OpenKobbletonUrl(url);
}

void DeepLinkHandler::OnPushNotification(const Pelvane::PushNotificationData& notification)
{
    game_work.launchParams = LaunchParams::ParsePush(notification.options);
    SendDirectedOpen("push");
}

void DeepLinkHandler::OnDeepLink(const DeepLinkOptions& options)
{
    const char* source = options.Find(Pelvane::kDeepLinkNotificationIdOption) != nullptr ? "push" : "url";
    bool giftStays = false;
    if (!TakeGift(options, giftStays))
        return;
    DeepLinkAction* action = nullptr;
    // TakeGift leaves giftStays false both for a refused gift and for a link without one. The key
    // tests tell the two apart, so the options are copied only when a refused gift has to be
    // stripped.
    if (giftStays || (options.Find("giveCurrency") == nullptr && options.Find("giveItem") == nullptr))
    {
        action = CreateDeepLinkAction(options);
    }
    else
    {
        // With the default limit of 500, giveCurrency "900" together with startGame "zen" is
        // refused as a gift. The gift keys rank before startGame in CreateDeepLinkAction, so
        // without this copy the gift's screen would open; with it the zen game starts.
        DeepLinkOptions withoutGift;
        for (const auto& [key, value] : options.GetValues())
        {
            if (key != "giveCurrency" && key != "giveItem")
                withoutGift.Set(key, value);
        }
        action = CreateDeepLinkAction(withoutGift);
    }
    if (action != nullptr)
        Hand(action, source);
}

// ---- Actions ---------------------------------------------------------------------------------

bool DeepLinkHandler::IsGameBusy()
{
    if (game_work.isGamePlaying.Get() || game_work.startTransition != 0 || game_work.resultsController != nullptr)
        return true;
    KestUI::Component* results = KestUI::UIManager::GetInstance().FindComponent("resultsScreen");
    return results != nullptr && results->IsEnabled();
}

// Takes ownership of action. The source is kept as a bare pointer in heldSource until the action
// is released, so it must be a string literal or outlive the wait.
void DeepLinkHandler::Hand(DeepLinkAction* action, const char* source)
{
    const char* kind = action->GetKindName();
    if (IsGameBusy())
    {
        held.reset(action);
        heldSource = source;
        GameTrace::OnDeepLink(source, kind, "held");
        return;
    }
    // The newest link wins here too: an older held action, and one the game task has not picked up
    // yet, are deleted.
    held.reset();
    delete game_work.pendingAction;
    game_work.pendingAction = action;
    GameTrace::OnDeepLink(source, kind, "run");
}

void DeepLinkHandler::Update()
{
    if (IsGameBusy())
        return;
    if (held != nullptr)
    {
        DeepLinkAction* action = held.release();
        delete game_work.pendingAction;
        game_work.pendingAction = action;
        GameTrace::OnDeepLink(heldSource, action->GetKindName(), "run");
    }
    // This is reached every frame, so the flag keeps it to one task: at 60 frames a second, the
    // 1.5 seconds of delay would otherwise add about 90.
    if (!inbox.empty() && !paymentScheduled)
    {
        paymentScheduled = true;
        TaskList::GetInstance().Add(new DelayedActionTask(new Payment(*this), kPaymentDelay));
    }
}

// ---- Gifts ---------------------------------------------------------------------------------------

bool DeepLinkHandler::IsListedItem(const std::string& item) const
{
    return std::find(giftItems.begin(), giftItems.end(), item) != giftItems.end();
}

bool DeepLinkHandler::TakeGift(const DeepLinkOptions& options, bool& giftStays)
{
    giftStays = false;
    const std::string* currencyText = options.Find("giveCurrency");
    const std::string* itemText = options.Find("giveItem");
    if (currencyText == nullptr && itemText == nullptr)
        return true;
    // When both keys are present, the currency gift is taken and giveItem is ignored, the same
    // preference CreateDeepLinkAction has.
    const bool currency = currencyText != nullptr;
    const std::string& text = currency ? *currencyText : *itemText;
    const char* kind = currency ? "currency" : "item";

    const std::string* id = options.Find(Pelvane::kDeepLinkNotificationIdOption);
    if (id == nullptr || !IsPlainWord(*id, kMaxIdLength))
    {
        PELVANE_LOG_WARNING("Deep links: a gift without a notification id is refused");
        GameTrace::OnGift("", kind, TracedAmount(text), "refused");
        return true;
    }
    // An id still waiting for payment is neither traced nor acknowledged here, since its queued
    // gift goes through Pay later.
    const auto queued = std::find_if(inbox.begin(), inbox.end(), [id](const Gift& gift) { return gift.id == *id; });
    if (queued != inbox.end())
        return false;
    if (Pelvane::Wallet::GetInstance().HasTransaction(kTransactionPrefix + *id))
    {
        GameTrace::OnGift(*id, kind, TracedAmount(text), "duplicate");
        Acknowledge(*id);
        return false;
    }

    Gift gift;
    gift.id = *id;
    gift.currency = currency;
    int64_t amount = 0;
    // ParseWhole comes first, so amount is compared only after a successful parse. With giftMax
    // 500, "500" passes while "0", "501" and "5.0" are refused. As giftMax is at most 1000000, the
    // later cast to int32_t loses nothing.
    const bool allowed = currency ? ParseWhole(text, amount) && amount >= 1 && amount <= giftMax : IsListedItem(text);
    if (!allowed)
    {
        PELVANE_LOG_WARNING("Deep links: the %s gift of notification %s is not allowed; refused", kind, id->c_str());
        GameTrace::OnGift(*id, kind, TracedAmount(text), "refused");
        Acknowledge(*id);
        return true;
    }
    if (inbox.size() >= kInboxSize)
    {
        // Not acknowledged: it is asked for again once the inbox is paid.
        PELVANE_LOG_WARNING("Deep links: the gift inbox is full; notification %s waits for the next delivery",
                            id->c_str());
        // Each id is remembered once. Past kMostWaiting it is not remembered, so PayGifts will not
        // ask for that one again.
        if (waitingForRoom.size() < kMostWaiting &&
            std::find(waitingForRoom.begin(), waitingForRoom.end(), *id) == waitingForRoom.end())
            waitingForRoom.push_back(*id);
        return false;
    }
    if (currency)
        gift.amount = static_cast<int32_t>(amount);
    else
        gift.item = text;
    inbox.push_back(std::move(gift));
    giftStays = true;
    return true;
}

void DeepLinkHandler::PayGifts()
{
    if (IsGameBusy())
        return;
    // Paying may not add gifts, but take the inbox first all the same.
    std::vector<Gift> paying;
    paying.swap(inbox);
    // The swap left inbox with the capacity of a new vector, so its space is reserved again.
    inbox.reserve(kInboxSize);
    for (const Gift& gift : paying)
        Pay(gift);
    // Room again: what found the inbox full comes at its next delivery.
    std::vector<std::string> waiting;
    // Swapped out first as well: should a delivery come back during the loop, TakeGift may add to
    // waitingForRoom, which would upset a loop running over it.
    waiting.swap(waitingForRoom);
    for (const std::string& id : waiting)
        DeliverAgain(id);
}

void DeepLinkHandler::Pay(const Gift& gift)
{
    Pelvane::Wallet& wallet = Pelvane::Wallet::GetInstance();
    const std::string transaction = kTransactionPrefix + gift.id;
    const char* kind = gift.currency ? "currency" : "item";
    const std::string amount = gift.currency ? std::to_string(gift.amount) : gift.item;
    // Asked again because time has passed since TakeGift looked, and an id recorded meanwhile must
    // not be paid twice.
    if (wallet.HasTransaction(transaction))
    {
        GameTrace::OnGift(gift.id, kind, amount, "duplicate");
        Acknowledge(gift.id);
        return;
    }
    // The gift and its id are one commit: paid once, or not at all.
    Pelvane::SaveCommit commit;
    if (gift.currency)
    {
        wallet.AddCurrency(CoinValue::kCurrency, gift.amount);
        PlayOnTopBar("awardCurrency");
    }
    else
    {
        wallet.AddQuantity(gift.item.c_str(), 1);
        PlayOnTopBar(LaunchParams::GetGiftAnimation(gift.item.c_str()));
    }
    // Must come before Save and Commit below: were the id recorded after them, a gift could be on
    // disk without the mark that stops its second payment.
    wallet.RecordTransaction(transaction);
    // The broker hears of it only once the paid id is on disk; until then it
    // hands the notification out again and the id stops a second payment.
    if ((wallet.IsBound() && !wallet.Save()) || !commit.Commit())
    {
        PELVANE_LOG_WARNING("Deep links: the gift of notification %s could not be saved; nothing was paid",
                            gift.id.c_str());
        RefreshCounters();
        return;
    }
    RefreshCounters();
    GameTrace::OnGift(gift.id, kind, amount, "paid");
    Acknowledge(gift.id);
}

void DeepLinkHandler::Acknowledge(const std::string& id)
{
    if (auto* push = Pelvane::ServiceManager::GetInstance().GetServiceAggregate<Pelvane::IPushService>())
        push->AcknowledgeNotification(AsciiString(id.c_str()));
}

void DeepLinkHandler::DeliverAgain(const std::string& id)
{
    if (auto* push = Pelvane::ServiceManager::GetInstance().GetServiceAggregate<Pelvane::IPushService>())
        push->DeliverAgain(AsciiString(id.c_str()));
}
