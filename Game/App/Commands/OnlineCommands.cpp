/*
 * Runs the script commands for the store, the news, the web links, the rating question and the
 * search for an opponent. A link command is looked up in a table of named actions, and an argument
 * that is not in it is taken as a web address; addresses also come from the settings, from a news
 * post and from the custom JSON of catalogue entries. Work that ends later is remembered in
 * file-level marks: one waits for the ad's dismissal, another for UpdateOnlineCommands, which must
 * be called repeatedly to bring the versus games back. "launchUrl" opens what "displayNews" last
 * stored.
 */
#include "Game/App/Commands/OnlineCommands.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "Core/Vars/RegisteredVarRegistry.h"
#include "Game/App/Flow/GameScreens.h"
#include "Game/App/Hud/ScoreTask.h"
#include "Game/App/Online/OnlineLogin.h"
#include "Game/App/Online/OnlineMedia.h"
#include "Game/App/Text/GameText.h"
#include "Game/Menus/Lists/ListDataSourceHost.h"
#include "Game/Menus/Lists/MenuComponents.h"
#include "Game/Menus/Results/ConsumableCounterTask.h"
#include "Game/Menus/Results/ShareTask.h"
#include "Game/Menus/Shop/Item.h"
#include "Game/Menus/Shop/ItemManager.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Waves/VersusMatch.h"
#include "IO/Documents/Settings.h"
#include "Platform/Views/DialogManager.h"
#include "Platform/Views/OpenURL.h"
#include "Services/Framework/DialogPresenter.h"
#include "Services/Framework/Event.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/AdvertisingService.h"
#include "Services/Matches/MultiplayerDefaultDelegates.h"
#include "Services/Online/Media/TollamerNewsFeed.h"
#include "Services/Social/IPurchaseStore.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/StoreProduct.h"
#include "Services/Store/Wallet.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Manager/UIManager.h"
#include "UI/Scripts/UIScriptCommands.h"
#include "UI/Values/UIValue.h"

#include <json/reader.h>

#include <cctype>
#include <cstring>
#include <set>

using KestUI::Component;
using Pelvane::AsciiString;
using MenuComponents::Child;
using MenuComponents::SetStringProperty;

namespace
{

// Catalogue entries the commands read.
constexpr const char* kSalesEntry = "60010";
constexpr const char* kPrivacyEntry = "60009";
constexpr const char* kSocialPageA = "60007";
constexpr const char* kSocialPageB = "60006";
constexpr const char* kMoreGamesEntry = "60008";
constexpr const char* kSignUpGift = "60001";

// The rating question's texts, by entry number.
constexpr int32_t kRateTitle = 215;
constexpr int32_t kRateFirstButton = 218;
constexpr int32_t kRateMessage = 219;
constexpr int32_t kRateSecondButton = 220;

// The duels of two players on one device.
constexpr int32_t kZenDuelMode = 4;
constexpr int32_t kClassicDuelMode = 5;

constexpr const char* kNewsButtonPath =
    "mainscreen.news.newsPopUp.newsSwipe.scrollableSpace.SwipiePagesRoot.SwipiePage_0.ComponentButton";
constexpr const char* kNewsTextPath =
    "mainscreen.news.newsPopUp.newsSwipe.scrollableSpace.SwipiePagesRoot.SwipiePage_0.newsText";

// The post that "displayNews" formatted last. "launchUrl" and GetShownNewsPost read this copy, not
// the feed, so they keep matching what is on the screen when the feed moves on.
NewsPostText shownNews;

KestUI::UIManager& UI()
{
    return KestUI::UIManager::GetInstance();
}

Pelvane::StoreProduct* FindProduct(const char* id)
{
    return Pelvane::ProductCatalogue::GetInstance().FindProduct(AsciiString(id));
}

// The custom JSON of the entry as an object; false without the entry or
// when it does not parse to one.
bool ReadEntryJson(const char* id, Json::Value& out)
{
    const Pelvane::StoreProduct* product = FindProduct(id);
    // Callers index the result by key, which JsonCpp allows only on an object or a null value, so
    // an entry holding an array or a bare value is turned down here.
    return product != nullptr && product->ReadCustomJson(out) && out.isObject();
}

void SendEvent(const char* name)
{
    Pelvane::Event event(name);
    event.Send();
}

void RefreshCounters()
{
    if (ConsumableCounterTask* counters = GetConsumableCounterTask())
        counters->Refresh(ConsumableCounterTask::kRefreshAll);
}

// Whether some blade or background is locked and has a product with custom
// JSON: a sale can only be for an item still to buy.
bool AnyLockedItemOnSale()
{
    const ItemManager& items = ItemManager::GetInstance();
    for (size_t i = 0; i < items.GetItemCount(); ++i)
    {
        const Item* item = items.GetItemAt(i);
        // Only these two item types count, and an item already unlocked is passed over before its
        // product's JSON is parsed.
        if (item == nullptr || (item->GetType() != Item::kSlashModifier && item->GetType() != Item::kBackground) ||
            !item->IsLocked())
            continue;
        Json::Value json;
        if (item->GetProduct() != nullptr && item->GetProduct()->ReadCustomJson(json))
            return true;
    }
    return false;
}

// The text of a registered variable, when one of that name exists.
bool ReadVariableText(const AsciiString& name, AsciiString& out)
{
    Pelvane::WeakPtr<Pelvane::IRegisteredVarNode> found;
    if (!Pelvane::RegisteredVarRegistry::GetInstance().Find(name, found))
        return false;
    const Pelvane::SmartPtr<Pelvane::IRegisteredVarNode> variable = found.Lock();
    if (!variable)
        return false;
    out = variable->GetString();
    return true;
}

// Whether text at i starts the word, each letter of either case.
bool MatchesAt(const std::string& text, size_t i, const char* word)
{
    for (size_t k = 0; word[k] != '\0'; ++k)
    {
        // Only the text is lowered, so the word must be given in lower case: "[url=" matches
        // "[URL=", while a word with a capital could not match. The bounds test comes first, which
        // lets i lie close to the end, and the cast is needed because tolower is undefined for
        // negative char values.
        if (i + k >= text.size() || std::tolower(static_cast<unsigned char>(text[i + k])) != word[k])
            return false;
    }
    return true;
}

// The settings' web address for a link; empty (logged once per setting)
// when not given.
std::string LinkSetting(const char* key)
{
    static std::set<std::string> logged;
    const AsciiString value = Pelvane::Settings::GetInstance().GetString(key);
    // The set is touched only for an empty value, and insert reports true only the first time a
    // key goes in, which keeps repeated presses from filling the log.
    if (value.IsEmpty() && logged.insert(key).second)
        PELVANE_LOG_INFO("Links: no %s setting; that link is off", key);
    return value.CStr();
}

Pelvane::TollamerNewsFeed* PendingNewsFeed()
{
    // The result is null both when no item is pending and when the pending one is not a
    // FeedNewsItem, so callers need a single null test for "no feed".
    auto* item = dynamic_cast<FeedNewsItem*>(static_cast<NewsItem*>(game_work.pendingNewsItem));
    return item != nullptr ? item->GetFeed() : nullptr;
}

// Fits the three-argument signed-in callback to the sign-up's ending: signing in to an existing
// account and creating a new one both lead to the same gift step.
void OnRewardSignedIn(int, int, int)
{
    OnRewardSignupComplete();
}

void ClearRewardCallbacks()
{
    // Empty callbacks replace both, so a later sign-in made for another reason no longer runs the
    // gift step. "FlushCallbacks" uses this directly, and OnRewardSignupComplete ends with it.
    Pelvane::PlayerDashboardForwarder* dashboard = Pelvane::SocialNetworkManager::GetInstance().GetPlayerDashboard();
    dashboard->SetSignedInCallback(Pelvane::IPlayerDashboard::SignedInCallback());
    dashboard->SetSignedUpCallback(Pelvane::IPlayerDashboard::SignedUpCallback());
}

void OnRatingAnswered(int button)
{
    // Either answer sets the mark, which RunRateApp tests first, so the question is not put again.
    // Buttons count from 0, so 1 is the second one, and only that one opens the page.
    if (game_work.saveData != nullptr)
        game_work.saveData->rated = 1;
    if (button == 1)
    {
        const std::string page = LinkSetting("rating_page");
        if (!page.empty())
            OpenWebLink(page.c_str());
    }
}

// A page of a catalogue entry, opened after saving; the event when it
// opened.
void OpenEntryPage(const char* entry, const char* event)
{
    // The save comes before the link is tried, so it happens even when the entry has no link that
    // opens; the event is sent only after one did.
    GameTask::SaveGame(0);
    if (OpenCatalogueLink(entry))
        SendEvent(event);
}

void FollowSocialPage(const char* entry, const char* event)
{
    // 17 is the length of the key and has to change with it. The count goes up before
    // OpenEntryPage saves, and it does so whether or not the page opens.
    if (game_work.saveData != nullptr)
        game_work.saveData->AddValue("twitterbook_posts", Pelvane::HashString("twitterbook_posts", 17), 1, true, true);
    OpenEntryPage(entry, event);
}

void OpenGiftPage(const char* setting)
{
    const std::string page = LinkSetting(setting);
    if (!page.empty())
        OpenWebLink(page.c_str());
}

void ShowRewardDashboard()
{
    Pelvane::PlayerDashboardForwarder* dashboard = Pelvane::SocialNetworkManager::GetInstance().GetPlayerDashboard();
    // A signed-in player gets the dashboard at once and no callbacks are set. Otherwise both must
    // be in place before the sign-up is shown, so that neither way of finishing it goes unheard.
    if (dashboard->IsPlayerSignedIn())
    {
        dashboard->ShowDashboard(0);
        return;
    }
    dashboard->SetSignedInCallback(&OnRewardSignedIn);
    dashboard->SetSignedUpCallback(&OnRewardSignupComplete);
    dashboard->ShowSignUp();
}

// The results after the full-screen ad: brought in, and both ad marks
// cleared. A duel of two players on one device ends on the two-player end,
// both scores and its winner; every other game on the results screen.
void ShowResultsAfterAd()
{
    // Cleared for every mode before a screen is chosen. With fullScreenAdReady at 0, a further
    // "ShowAd" goes straight to the results until something marks an ad as ready again.
    game_work.fullScreenAdReady = 0;
    game_work.bannerShowing = 0;
    if (game_work.gameMode == kZenDuelMode || game_work.gameMode == kClassicDuelMode)
    {
        ShowScreenWithAnimation("multiLocalEnd");
        return;
    }
    Component* results = ShowScreenWithAnimation("resultsScreen");
    ShowScreenWithAnimation("topBar");
    if (results != nullptr)
        results->PlayAnimation(AsciiString("Init"), false);
}

// Hears the one dismissal of the ad "ShowAd" showed, then lets go.
void OnAdDismissed();
// One shared object serves for adding and for removing, so both calls name the same listener. The
// handler is declared above it because the handler's own body uses this object.
const Pelvane::IAdvertisingService::Callback kAdDismissed(&OnAdDismissed);
bool waitingForAd = false;

void OnAdDismissed()
{
    if (auto* ads = Pelvane::ServiceManager::GetInstance().GetServiceAggregate<Pelvane::IAdvertisingService>())
        ads->RemoveFullscreenAdDismissedListener(kAdDismissed);
    // A dismissal nobody waits for stops here, after the listener has been removed. The mark is
    // cleared before the results are shown, so one "ShowAd" brings them in once.
    if (!waitingForAd)
        return;
    waitingForAd = false;
    ShowResultsAfterAd();
}

// The loaded full-screen ad, unless ads were removed, then the results once
// it has gone; without an ad the results come at once.
void ShowFullscreenAd()
{
    auto* ads = Pelvane::ServiceManager::GetInstance().GetServiceAggregate<Pelvane::IAdvertisingService>();
    if (waitingForAd)
        return; // the ad of an earlier press is up
    if (AreAdsRemoved() || ads == nullptr || game_work.fullScreenAdReady == 0)
    {
        ShowResultsAfterAd();
        return;
    }
    // Set before the ad is requested because the dismissal can arrive inside ShowFullscreenAd
    // itself; with the mark still false, OnAdDismissed would ignore it and the results would not
    // come.
    waitingForAd = true;
    // Removing before adding keeps a single registration, even if an earlier one was left behind.
    ads->RemoveFullscreenAdDismissedListener(kAdDismissed);
    ads->AddFullscreenAdDismissedListener(kAdDismissed);
    // The dismissal follows every show request, at once when there is no ad.
    ads->ShowFullscreenAd();
}

// What a restore of earlier purchases came to, told to the player in a
// dialog: the purchases given back, nothing to give back, or no restore
// possible now (no purchase store, or payments off).
void OnRestoreResult(bool ran, int restored)
{
    ListDataSourceHost& texts = GetListDataSourceHost();
    const char* title = texts.FindText("UI_RESTORE_TITLE");
    std::string message;
    // FindText can return null, and a std::string must not be built from null, so a missing text
    // becomes an empty message instead.
    if (!ran)
        message = texts.FindText("UI_RESTORE_OFF") != nullptr ? texts.FindText("UI_RESTORE_OFF") : "";
    else if (restored == 0)
        message = texts.FindText("UI_RESTORE_NONE") != nullptr ? texts.FindText("UI_RESTORE_NONE") : "";
    else
        message = texts.FormatText("UI_RESTORE_DONE", std::to_string(restored).c_str());
    if (restored > 0)
        RefreshCounters();
    Pelvane::DialogPresenter::Dialog dialog;
    dialog.kind = "restore";
    dialog.title = title != nullptr ? title : "";
    dialog.message = message.c_str();
    Pelvane::DialogPresenter::Get().ShowDialog(dialog, Pelvane::DialogPresenter::ButtonHandler());
}

// Asks the purchase store to give back earlier purchases.
void RestorePurchases()
{
    Pelvane::IPurchaseStore* store = Pelvane::SocialNetworkManager::GetInstance().GetCurrentStore();
    if (store == nullptr)
    {
        // Without a store the same function reports the outcome, with ran false, so the player
        // gets a dialog on this path as well.
        OnRestoreResult(false, 0);
        return;
    }
    // The listener goes in before the request, so an answer given during Restore is heard too.
    store->SetRestoreListener(OnRestoreResult);
    store->Restore();
}

// ---- Looking for an online opponent
//
// The versus games' online fruit leaves its screen and asks for the
// matchmaker. When no matchmaker can be shown, or one goes away without a
// match (cancelled, or the lobby failed), the versus games come back once
// their screen has gone; unless the player cancelled, a dialog says that
// online play is not available (and none is added over a question the
// network asks itself, such as its sign-in).
constexpr const char* kVersusGamesScreen = "modeScreen";
// Both marks are written together by ReturnToVersusGames and used by UpdateOnlineCommands. The
// second has meaning only while the first is true, and a later request overwrites an earlier one
// that has not been served.
bool returnToVersusGames = false;
bool tellOnlineUnavailable = false;

void ReturnToVersusGames(bool tell)
{
    returnToVersusGames = true;
    tellOnlineUnavailable = tell;
}

void OnMatchmakingEnded(int how)
{
    // An existing match means the search succeeded, so the versus games stay away. Without one
    // they come back in any case, and the reason only decides whether the dialog is shown.
    if (VersusMatch::GetMatch() == nullptr)
        ReturnToVersusGames(how != Pelvane::MultiplayerDefaultDelegates::kMatchmakingCancelled);
}

const char* TextOr(const char* key, const char* fallback)
{
    // A missing text can show itself as null or as the NotFound string, which is compared by
    // content, not by address. Both give the fallback, so the dialog always has words.
    const char* text = GameText::Get(key, 0);
    return text != nullptr && std::strcmp(text, GameText::NotFound) != 0 ? text : fallback;
}

void TellOnlineUnavailable()
{
    Pelvane::DialogPresenter::Dialog dialog;
    dialog.kind = "online-unavailable";
    dialog.title = TextOr("UI_VS_ONLINE", "ONLINE");
    dialog.message = TextOr("UI_VS_ONLINE_UNAVAILABLE", "Online play is not available right now.");
    dialog.buttons[0] = TextOr("DIALOG_OK", "OK");
    dialog.buttonCount = 1;
    dialog.cancelButton = 0;
    Pelvane::DialogPresenter::Get().ShowDialog(dialog, Pelvane::DialogPresenter::ButtonHandler());
}

void LookForOpponent()
{
    // Set before the matchmaker is asked for, so that an ending reported early still reaches
    // OnMatchmakingEnded.
    Pelvane::MultiplayerDefaultDelegates::GetInstance().SetMatchmakingEndedCallback(
        Pelvane::MultiplayerDefaultDelegates::MatchmakingEndedCallback(&OnMatchmakingEnded));
    // A result of 0 means no matchmaker came up, so nothing will report an ending and the return
    // is requested here. The dialog is asked for only when no other one is queued.
    if (VersusMatch::ShowMatchMaker() == 0)
        ReturnToVersusGames(Pelvane::DialogManager::GetInstance().GetQueuedCount() == 0);
}

// The actions take no arguments and are plain function pointers, so a lambda in the table below
// cannot capture anything; what an action needs must come from constants or shared state.
struct LinkAction
{
    const char* name;
    void (*run)();
};

// The actions "ExternalLink" knows, compared without regard to case.
const LinkAction kLinkActions[] = {
    {"PrivacyPolicy", [] { OpenEntryPage(kPrivacyEntry, "privacyLink"); }},
    {"FollowSocialA", [] { FollowSocialPage(kSocialPageA, "socialLinkA"); }},
    {"FollowSocialB", [] { FollowSocialPage(kSocialPageB, "socialLinkB"); }},
    {"ShowMoreGames",
     [] {
         // A result of 0 means the provider had no view to show; only then is the catalogue's link
         // used.
         if (Pelvane::SocialNetworkManager::GetInstance().ShowProviderView(3, "") == 0)
             OpenMoreGamesLink();
     }},
    {"SocialNetworkDashboard",
     [] {
         Pelvane::SocialNetworkManager& social = Pelvane::SocialNetworkManager::GetInstance();
         social.ShowProviderView(social.IsProviderSignedIn(2) ? 1 : 0, "");
     }},
    {"SocialNetworkAddFriends", [] { Pelvane::SocialNetworkManager::GetInstance().ShowProviderView(5, ""); }},
    // The achievements' own view (kind 5 would be the friend requests).
    {"SocialNetworkAchievements", [] { Pelvane::SocialNetworkManager::GetInstance().ShowProviderView(1, ""); }},
    // The leaderboard of the mode played last.
    {"SocialNetworkLeaderboards", ShowFriendsView},
    {"RewardSignup", ShowRewardDashboard},
    {"FlushCallbacks", ClearRewardCallbacks},
    {"GiftEditionA", [] { OpenGiftPage("gift_page_a"); }},
    {"GiftEditionB", [] { OpenGiftPage("gift_page_b"); }},
    {"RateApp", [] { RunRateApp(); }},
    {"ShowAd", ShowFullscreenAd},
    {"P2PMatchMaker", LookForOpponent},
    // One share at a time: a press while one runs does nothing.
    {"ShareScore", [] { ShareTask::StartShare(); }},
    {"RestorePurchases", RestorePurchases},
};

} // namespace

bool AreAdsRemoved()
{
    const Pelvane::StoreProduct* removal = FindProduct("60003");
    // One of the three marks is enough. A catalogue without the removal product just leaves the
    // decision to the first two.
    return game_work.isRemoveAdsPurchased.Get() || game_work.adsRemoved != 0 ||
           (removal != nullptr && removal->IsPurchased());
}

// ---- The store commands --------------------------------------------------------

KestUI::UICommandResult RunCheckSales(const std::vector<AsciiString>& arguments)
{
    if (arguments.size() < 2)
        return KestUI::UICommandResultContinue;
    Component* component = UI().FindComponent(arguments[0].CStr());
    Component* sticker = Child(component, "saleSticker");
    if (sticker == nullptr)
        return KestUI::UICommandResultContinue;
    // Hidden first, so each early return below leaves the sticker off and a sale that has ended
    // disappears on the next check. Only a run that reaches the end turns it on again.
    sticker->SetEnabled(false);
    // The third argument is optional; when it is true, a sale counts only while a locked item is
    // still there to buy.
    if (arguments.size() >= 3 && KestUI::UIValue::ParseBool(arguments[2].CStr()) && !AnyLockedItemOnSale())
        return KestUI::UICommandResultContinue;

    Json::Value sales;
    if (!ReadEntryJson(kSalesEntry, sales) || !sales.isMember(arguments[1].CStr()))
        return KestUI::UICommandResultContinue;
    const Json::Value& sale = sales[arguments[1].CStr()];
    if (!sale.isObject() || !sale["string"].isString())
        return KestUI::UICommandResultContinue;
    // The "string" member names the text and is required, while "stringValue" fills it and may be
    // left out. With "string" set to a known key and "stringValue" to "50", the text is formatted
    // with "50"; a number 50 is not a string, so the text gets "".
    const Json::Value& value = sale["stringValue"];
    ListDataSourceHost& texts = GetListDataSourceHost();
    const char* key = sale["string"].asCString();
    if (texts.FindText(key) == nullptr)
        return KestUI::UICommandResultContinue;
    const std::string text = texts.FormatText(key, value.isString() ? value.asCString() : "");
    SetStringProperty(Child(sticker, "stickerText"), "text", AsciiString(text.c_str()));
    sticker->SetEnabled(true);
    // The sale sticker takes the place of the "new" one. This is the only path that returns Stop;
    // without a sale to show the script carries on.
    if (Component* newSticker = Child(component, "newSticker"))
        newSticker->SetEnabled(false);
    return KestUI::UICommandResultStop;
}

void RunPurchaseConsumable(const std::vector<AsciiString>& arguments)
{
    if (arguments.empty())
        return;
    AsciiString id = arguments[0];
    // With a true second argument the first is the product id itself. Otherwise it is read as a
    // variable's name and the variable's value is the id, or the argument itself when no such
    // variable exists.
    const bool literal = arguments.size() >= 2 && KestUI::UIValue::ParseBool(arguments[1].CStr());
    if (!literal && !ReadVariableText(arguments[0], id))
        id = arguments[0];
    Pelvane::StoreProduct* product = FindProduct(id.CStr());
    // The tests run left to right, so a purchase is attempted only for a known and affordable
    // product, and a refused one leaves without an event or a counter refresh.
    if (product == nullptr || !product->IsAffordable() || !product->Purchase())
        return;
    RefreshCounters();
    const std::string& category = product->GetCategoryId();
    // The category decides which event is sent: "60" is reported as a gift with the pack's
    // quantity gained, while a lone "6" is too short and counts as an ordinary consumable.
    if (category.size() >= 2 && category[0] == '6')
    {
        Pelvane::Event event("starfruitGifted");
        event.SetParameter("SF_CHANGE", product->qtyInPack);
        event.Send();
        return;
    }
    Pelvane::Event event("purchaseConsumable");
    event.SetParameter("ITEM_TYPE", ItemManager::GetConsumableAnalyticsName(product));
    event.SetParameter("ITEM_CODE", product->GetCatalogueId().c_str());
    event.SetParameter("SF_COST", product->GetCost());
    // The change is the cost with its sign turned: a product costing 25 is sent with SF_COST 25
    // and SF_CHANGE -25.
    event.SetParameter("SF_CHANGE", -product->GetCost());
    event.Send();
}

KestUI::UICommandResult RunIfItemPurchased(const std::vector<AsciiString>& arguments)
{
    if (arguments.empty() || FindProduct(arguments[0].CStr()) == nullptr)
        return KestUI::UICommandResultSkip;
    // The wallet's count is asked, not whether the product was ever bought, so a consumable that
    // has been used up skips as an unknown product does.
    const int count = Pelvane::ProductCatalogue::GetInstance().GetWallet().GetItemCount(arguments[0].CStr());
    return count < 1 ? KestUI::UICommandResultSkip : KestUI::UICommandResultContinue;
}

// ---- The news ------------------------------------------------------------------

NewsPostText FormatNewsPost(const char* post)
{
    NewsPostText out;
    std::string text = post != nullptr ? post : "";
    for (char& c : text)
    {
        // Each character is replaced by one space, so lengths stay the same; line feeds are kept.
        if (c == '\r' || c == '\t')
            c = ' ';
    }
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '[')
        {
            out.text += text[i];
            continue;
        }
        out.buttonEnabled = true;
        if (MatchesAt(text, i, "[url="))
        {
            // For "Hi [url=abc]Go[/url]x" the bracket is at 3, urlStart is 8, urlEnd 11 and
            // labelEnd 14. The url is the 3 characters "abc", the label the 14 - 11 - 1 = 2
            // characters "Go", and the text stays "Hi ": the return drops whatever follows the
            // link.
            const size_t urlStart = i + 5;
            const size_t urlEnd = text.find(']', urlStart);
            const size_t labelEnd = urlEnd == std::string::npos ? std::string::npos : text.find('[', urlEnd + 1);
            // labelEnd is also npos when urlEnd is, so this one test guards the subtractions.
            // Parts of exactly kMaxLinkPart characters pass. When the check fails, the bracket
            // becomes plain text and the scan goes on with the next character, so a later link can
            // still be found.
            if (labelEnd != std::string::npos && MatchesAt(text, labelEnd, "[/url]") &&
                urlEnd - urlStart <= NewsPostText::kMaxLinkPart && labelEnd - urlEnd - 1 <= NewsPostText::kMaxLinkPart)
            {
                out.url = text.substr(urlStart, urlEnd - urlStart);
                out.label = text.substr(urlEnd + 1, labelEnd - urlEnd - 1);
                return out;
            }
        }
        out.text += '[';
    }
    return out;
}

const NewsPostText& GetShownNewsPost()
{
    return shownNews;
}

void RunNewsPost(const AsciiString& action)
{
    if (action == "displayNews")
    {
        // The button goes off before the post is looked up, so it cannot stay on for an older post
        // when there is nothing to show.
        Component* button = UI().FindComponent(kNewsButtonPath);
        if (button != nullptr)
            button->SetEnabled(false);
        Pelvane::TollamerNewsFeed* feed = PendingNewsFeed();
        const Pelvane::TollamerNewsItem* post = feed != nullptr ? feed->GetCurrent() : nullptr;
        if (post == nullptr)
            return;
        shownNews = FormatNewsPost(post->GetText());
        SetStringProperty(UI().FindComponent(kNewsTextPath), "text", AsciiString(shownNews.text.c_str()));
        if (button != nullptr)
        {
            button->SetEnabled(shownNews.buttonEnabled);
            SetStringProperty(Child(button, "ComponentText"), "text", AsciiString(shownNews.label.c_str()));
        }
    }
    else if (action == "showButton")
    {
        ShowNewsButton();
    }
    else if (action == "hideButton")
    {
        HideNewsButton();
    }
    else if (action == "launchUrl")
    {
        if (shownNews.url.empty())
            return;
        GameTask::SaveGame(0);
        OpenWebLink(shownNews.url.c_str());
    }
    else if (action == "newsPostRead")
    {
        if (Pelvane::TollamerNewsFeed* feed = PendingNewsFeed())
        {
            // Marked before counting, so that the stored unread count already reflects this post.
            feed->MarkCurrentRead();
            game_work.unreadNewsPostCount.Set(feed->GetUnreadCount());
        }
    }
}

// ---- The links -----------------------------------------------------------------

bool OpenWebLink(const char* url)
{
    // The links of this code all pass this check, whether they come from the settings, the
    // catalogue, a news post or a script. True means that the address was handed to the presenter.
    if (!Pelvane::IsOpenableURL(url))
        return false;
    Pelvane::DialogPresenter::Get().OpenLink(url);
    return true;
}

bool OpenCatalogueLink(const char* catalogueId)
{
    Json::Value json;
    if (catalogueId == nullptr || !ReadEntryJson(catalogueId, json))
        return false;
    const Json::Value& link = json["link"];
    if (link.isString() && OpenWebLink(link.asCString()))
        return true;
    // Here the fallback is a second address, tried when the first is missing or refused. In
    // OpenMoreGamesLink a member of the same name holds the name of another node instead.
    const Json::Value& fallback = json["fallback"];
    return fallback.isString() && OpenWebLink(fallback.asCString());
}

bool OpenMoreGamesLink()
{
    Json::Value root;
    if (!ReadEntryJson(kMoreGamesEntry, root))
        return false;
    // Remembers the nodes already tried, so a chain that loops comes to an end: if "ios" falls
    // back to "web" and "web" to "ios", the second insert of "ios" fails and the result is false.
    std::set<std::string> visited;
    std::string name = "ios";
    while (visited.insert(name).second)
    {
        // Since root is not const, JsonCpp answers an unknown name with a null value instead of
        // failing, and the test below then ends the search.
        const Json::Value& node = root[name];
        if (!node.isObject())
            return false;
        const Json::Value& link = node["link"];
        if (link.isString() && !link.asString().empty() && OpenWebLink(link.asCString()))
        {
            SendEvent("moreGamesLink");
            return true;
        }
        const Json::Value& fallback = node["fallback"];
        if (!fallback.isString())
            return false;
        name = fallback.asString();
    }
    return false;
}

bool RunExternalLink(const AsciiString& argument)
{
    for (const LinkAction& action : kLinkActions)
    {
        if (AsciiString::CompareNoCase(argument, AsciiString(action.name)) == 0)
        {
            action.run();
            return true;
        }
    }
    // Reached when no action has this name. True is returned here as well, so it tells that the
    // argument was dealt with, not that a page opened.
    OpenWebLink(argument.CStr());
    return true;
}

void UpdateOnlineCommands()
{
    // Waits until the old screen is no longer found, because it may still be leaving when the
    // return is requested. The request stays set through the calls in between.
    if (!returnToVersusGames || UI().FindScreen(kVersusGamesScreen) != nullptr)
        return;
    returnToVersusGames = false;
    ShowScreenWithAnimation(kVersusGamesScreen);
    if (tellOnlineUnavailable)
        TellOnlineUnavailable();
}

// ---- The prize sign-up and the rating prompt -----------------------------------

void OnRewardSignupComplete()
{
    Pelvane::StoreProduct* gift = FindProduct(kSignUpGift);
    // The purchase test keeps the gift to one for each player, even if the sign-up finishes again;
    // the counters are refreshed only when something was given.
    if (gift != nullptr && !gift->IsPurchased() && gift->Purchase())
        RefreshCounters();
    if (Component* results = UI().FindComponent("resultsScreen"))
        results->PlayAnimation(AsciiString("PrizeSignupComplete"), false);
    ClearRewardCallbacks();
}

bool RunRateApp()
{
    SaveData* save = game_work.saveData;
    // Asked only of a player who has not answered before and whose saved "games" value is at least
    // 6. The score board is tested here because the score is read from it next.
    if (save == nullptr || save->rated != 0 || save->GetValue("games") < 6 || game_work.scoreBoard == nullptr)
        return false;
    const int32_t score = game_work.scoreBoard->GetScore(0);
    const int32_t mode = game_work.gameMode;
    // The mode's range is checked before it indexes the high scores. The score must be 50 or more
    // and at most 10 below the saved best: with a best of 120, 110 passes and 109 does not.
    if (score < 50 || mode < 0 || mode >= kGameModeCount || score + 10 < save->modeHighScores[mode])
        return false;
    ListDataSourceHost& texts = GetListDataSourceHost();
    // A missing text becomes an empty string, so the dialog's fields are not given null.
    auto text = [&texts](int32_t number) {
        const char* found = texts.GetTextByNumber(number);
        return found != nullptr ? found : "";
    };
    Pelvane::DialogPresenter::Dialog dialog;
    dialog.kind = "rating";
    dialog.title = text(kRateTitle);
    dialog.message = text(kRateMessage);
    dialog.buttons[0] = text(kRateFirstButton);
    dialog.buttons[1] = text(kRateSecondButton);
    dialog.buttonCount = 2;
    // The first button only records the answer: the way out.
    dialog.cancelButton = 0;
    Pelvane::DialogPresenter::Get().ShowDialog(dialog, &OnRatingAnswered);
    return true;
}
