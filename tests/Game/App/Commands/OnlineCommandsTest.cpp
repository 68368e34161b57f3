// The store and online commands: sale stickers, starfruit packs and gifts,
// ownership, the news pop-up's text and link, the outside links (web
// addresses only, a fallback chain that ends), the prize sign-up gift and
// the rating question.
#include "Game/App/Commands/OnlineCommands.h"
#include "Game/Menus/Results/ShareTask.h"
#include "Game/App/Commands/GameUICommandServices.h"
#include "Game/App/Commands/GameUICommands.h"
#include "Game/App/Commands/StoreCommands.h"
#include "Game/App/Online/OnlineMedia.h"
#include "Services/Online/Media/TollamerNewsFeed.h"
#include "Game/Menus/Lists/ListDataSourceHost.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/Task.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/App/Hud/ScoreTask.h"
#include "Services/Framework/DialogPresenter.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/AdvertisingService.h"
#include "Services/Framework/Event.h"
#include "Services/Framework/EventDispatcher.h"
#include "Services/Matches/MatchFakes.h"
#include "Services/Social/SocialNetworkManager.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Animation/UIAnimation.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIProjectConfig.h"
#include "support/Fakes/ServiceFakes.h"
#include "support/Fakes/ShopItems.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

using KestUI::Component;
using Pelvane::AsciiString;
using Strings = std::vector<std::string>;

// A link splits the post: the text before it is kept with its trailing space, the text after it is
// dropped, and the tags match in any letter case. Without a complete link the whole post is shown.
TEST(NewsPostTextTest, ALinkEndsTheTextAndLabelsTheButton)
{
    struct Case
    {
        const char* post;
        const char* text;
        const char* url;
        const char* label;
        // In these cases the button is enabled as soon as the post has a '[', even when no link
        // comes of it, as with "A [note] here".
        bool button;
    };
    const std::string longUrl(600, 'a');
    const std::string longPost = "See [URL=https://" + longUrl + "]here[/URL]";
    // In the first case the tab and the carriage return each become a space while the line feed
    // stays, so "news\r\nline" turns into "news \nline".
    const Case cases[] = {
        {"Plain\tnews\r\nline", "Plain news \nline", "", "", false},
        {"New blades! [URL=https://example.org/b]Look[/URL] and more", "New blades! ", "https://example.org/b",
         "Look", true},
        {"Mixed [uRl=http://x.example/]Go[/url]", "Mixed ", "http://x.example/", "Go", true},
        {"A [note] here", "A [note] here", "", "", true},
        {"Open [URL=https://example.org]but never closed", "Open [URL=https://example.org]but never closed", "", "",
         true},
        {"Two [ then [URL=https://example.org/t]T[/URL]", "Two [ then ", "https://example.org/t", "T", true},
        {longPost.c_str(), longPost.c_str(), "", "", true},
    };
    for (const Case& c : cases)
    {
        const NewsPostText shown = FormatNewsPost(c.post);
        EXPECT_EQ(shown.text, c.text) << c.post;
        EXPECT_EQ(shown.url, c.url) << c.post;
        EXPECT_EQ(shown.label, c.label) << c.post;
        EXPECT_EQ(shown.buttonEnabled, c.button) << c.post;
    }
}

// The dialogs put and the links opened, with the answer a test gives.
class RecordingPresenter : public Pelvane::DialogPresenter
{
public:
    // The dialog becomes one line, "kind|title|message|first button|second button", so a test
    // compares it whole. Both labels are read, so the dialog must have two. Nothing is answered
    // here: the handler is kept until the test calls it.
    void ShowDialog(const Dialog& dialog, const ButtonHandler& handler) override
    {
        shown.push_back(std::string(dialog.kind) + "|" + dialog.title + "|" + dialog.message + "|" +
                        dialog.buttons[0] + "|" + dialog.buttons[1]);
        pressed = handler;
    }
    void OpenLink(const char* url) override { links.push_back(url); }

    Strings shown;
    Strings links;
    // The handler of the latest dialog; it is called with the button's index, so Call(1) presses
    // the second button.
    ButtonHandler pressed;
};

class Texts : public ListDataSourceHost
{
public:
    // An unknown key gives null, which is how the sale test reaches a text that is in no table.
    // The pointer leads into the map's own string and holds as long as that entry does.
    const char* FindText(const char* key) override
    {
        const auto found = texts.find(key);
        return found != texts.end() ? found->second.c_str() : nullptr;
    }
    const char* GetTextByNumber(int32_t number) override
    {
        const auto found = numbered.find(number);
        return found != numbered.end() ? found->second.c_str() : nullptr;
    }
    // The key must be one that FindText knows, since a string can't be built from null. Only the
    // first "{0}" is replaced: "{0} off!" with "50%" gives "50% off!".
    std::string FormatText(const char* key, const char* argument) override
    {
        std::string text = FindText(key);
        const size_t at = text.find("{0}");
        return at == std::string::npos ? text : text.replace(at, 3, argument);
    }

    std::map<std::string, std::string> texts{{"SALE_HALF", "{0} off!"}};
    // The rating question takes its title from 215, its message from 219 and its buttons from 218
    // and 220.
    std::map<int32_t, std::string> numbered{{215, "Rate us"}, {218, "No thanks"}, {219, "Enjoying it?"}, {220, "Rate"}};
};

// Writes each event as its name followed by the listed parameters that aren't empty. The order is
// that of the key list, not the one in which the sender set them, so the lines can be compared as
// plain strings.
struct EventLog
{
    void OnEvent(Pelvane::Event& event)
    {
        std::string line = event.GetName();
        for (const char* key : {"ITEM_TYPE", "ITEM_CODE", "SF_COST", "SF_CHANGE"})
        {
            const AsciiString value = event.GetParameterAsString(key);
            if (!value.IsEmpty())
                line += std::string(" ") + key + "=" + value.CStr();
        }
        sent.push_back(line);
    }
    Strings sent;
};

// One catalogue record to add: the cost is in starfruit, the quantity is what one pack holds, and
// the JSON carries links or sale texts.
struct Extra
{
    const char* id;
    const char* category;
    int cost;
    int quantity;
    const char* json;
};

// The "settings" rows are no goods but data for the commands. 60009, 60007 and 60006 serve the
// privacy and the two social links, 60008 the more-games chain. 60010 lists the sales:
// "blade_count" is complete, "bg_elite" names a text that doesn't exist, and "blade_new" has a
// number where a text key belongs.
const Extra kExtras[] = {
    {"50101", "50100", 60, 3, ""},
    {"60001", "60000", 0, 25, ""},
    {"60002", "60000", 500, 10, ""},
    {"60009", "settings", 0, 0, "{\"link\": \"https://example.org/privacy\"}"},
    {"60007", "settings", 0, 0, "{\"link\": \"javascript:alert(1)\", \"fallback\": \"https://example.org/a\"}"},
    {"60006", "settings", 0, 0, "{\"link\": null, \"fallback\": \"file:///etc/passwd\"}"},
    {"60008", "settings", 0, 0,
     "{\"ios\": {\"link\": \"\", \"fallback\": \"android\"}, \"android\": {\"link\": \"market://x\", "
     "\"fallback\": \"web\"}, \"web\": {\"link\": \"ftp://x\", \"fallback\": \"ios\"}}"},
    {"60010", "settings", 0, 0,
     "{\"blade_count\": {\"string\": \"SALE_HALF\", \"stringValue\": \"50%\"}, \"bg_elite\": {\"string\": "
     "\"NO_SUCH_TEXT\"}, \"blade_new\": {\"string\": 7}}"},
};

// The log hears only these events. A test that expects another one must add its name here; SetUp
// and TearDown walk the same list, so the listener is removed wherever it was added.
const char* const kEvents[] = {"purchaseConsumable", "starfruitGifted", "privacyLink", "socialLinkA",
                               "socialLinkB",        "moreGamesLink"};

// Commands run by name through the UI manager, with the fixture's own members in place of the text
// tables, the dialogs and the event listener. What a command did is then read from those members,
// the save data or the wallet.
class OnlineCommandsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        game_work.Reset();
        ui.Shutdown();
        KestUI::UIProjectConfig config;
        config.createsSimple2D = false;
        config.loadsDefaultTextures = false;
        ui.Init(config, "~iPad");
        // A failure here ends SetUp and skips the test body, but TearDown still runs.
        ASSERT_NE(ui.GetRoot(), nullptr);
        RegisterGameUICommands(ui);
        // The shop sets up and loads its own items first; the extra records are then added to the
        // same catalogue.
        shop.SetUp();
        shop.Load();
        Pelvane::ProductCatalogue& catalogue = Pelvane::ProductCatalogue::GetInstance();
        for (const Extra& extra : kExtras)
        {
            Pelvane::StoreProduct record;
            record.SetCatalogueId(extra.id);
            record.categoryId = extra.category;
            record.isBoughtWithCurrencyId = ShopItems::kStarfruit;
            record.cost = extra.cost;
            record.qtyInPack = extra.quantity;
            // 60001 alone is not consumable: it can be owned for good, which the sign-up gift
            // relies on to be granted once.
            record.consumable = std::string(extra.id) != "60001";
            record.customJSON = extra.json;
            catalogue.AddProduct(&record);
        }
        // Cleared here, so that a test finding the record empty speaks of its own commands only.
        GetGameCallRecord().Clear();
        InstallStoreCommands();
        SetListDataSourceHost(&texts);
        Pelvane::DialogPresenter::Set(&presenter);
        for (const char* name : kEvents)
            Pelvane::EventDispatcher::GetInstance().AddListener(name, listener);
    }

    // The listener, the presenter and the texts are members of this fixture, so the shared
    // dispatcher and the global hooks must let go of them before it is destroyed.
    void TearDown() override
    {
        for (const char* name : kEvents)
            Pelvane::EventDispatcher::GetInstance().RemoveListener(name, listener);
        Pelvane::DialogPresenter::Set(nullptr);
        SetListDataSourceHost(nullptr);
        RemoveStoreCommands();
        TaskList::GetInstance().DeleteAll();
        shop.TearDown();
        ui.Shutdown();
        game_work.Reset();
    }

    // No component owns the command. The result steers a script: 0 goes on, 1 skips the if branch
    // and 2 stops the script.
    int32_t Run(const char* name, const std::vector<AsciiString>& arguments)
    {
        return ui.ExecuteCommand(nullptr, name, arguments);
    }

    // Pass a component in "made" to attach a derived type, such as a text; without one a plain
    // component is made.
    static Component* Attach(Component* parent, const char* name, Component* made = nullptr)
    {
        if (made == nullptr)
            made = new Component();
        made->SetName(AsciiString(name));
        parent->AddChild(made);
        return made;
    }

    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    ShopItems::Shop shop;
    // Refers into the shop above, so a test that changes it changes the shop's save data.
    SaveData& save = shop.save;
    Texts texts;
    RecordingPresenter presenter;
    EventLog events;
    // Bound to the log above; the same object is used to add and to remove the listener.
    Pelvane::EventDispatcher::Listener listener{&events, &EventLog::OnEvent};
};

TEST_F(OnlineCommandsTest, ASaleStickerShowsForAListedKeyAndStopsTheScript)
{
    Component* screen = ui.DisplayOrCreateScreen("senseiScreen");
    Component* button = Attach(screen, "buyButton");
    Component* sticker = Attach(button, "saleSticker");
    auto* stickerText = static_cast<KestUI::ComponentText*>(Attach(sticker, "stickerText", new KestUI::ComponentText()));
    Component* newSticker = Attach(button, "newSticker");

    struct Case
    {
        std::vector<AsciiString> arguments;
        int32_t result;
    };
    const Case hidden[] = {
        {{"senseiScreen.buyButton", "blade_plain"}, 0}, // not listed
        {{"senseiScreen.buyButton", "bg_elite"}, 0},    // its text is in no table
        {{"senseiScreen.buyButton", "blade_new"}, 0},   // its text key is no text
        {{"senseiScreen.nothing", "blade_count"}, 0},
        {{"senseiScreen.buyButton", "blade_count", "true"}, 0}, // no locked item has sale data
    };
    for (const Case& c : hidden)
    {
        // The sticker is switched on before each case, so finding it off proves that the command
        // hid it.
        sticker->SetEnabled(true);
        EXPECT_EQ(Run("CheckSales", c.arguments), c.result) << c.arguments[1].CStr();
        // For "senseiScreen.nothing" the command finds no button and so has no sticker to hide;
        // only the result is checked.
        if (c.arguments[0] == "senseiScreen.buyButton")
        {
            EXPECT_FALSE(sticker->GetEnabledValue()) << c.arguments[1].CStr();
        }
    }
    EXPECT_TRUE(newSticker->GetEnabledValue());

    // With a usable sale the result is 2, and the sale sticker takes the place of the "new" one,
    // which the failed cases left alone.
    EXPECT_EQ(Run("CheckSales", {"senseiScreen.buyButton", "blade_count"}), 2);
    EXPECT_TRUE(sticker->GetEnabledValue());
    EXPECT_FALSE(newSticker->GetEnabledValue());
    EXPECT_EQ(std::string(stickerText->GetText().CStr()), "50% off!");

    // The third argument turns the check to locked items. Sale data on one is enough to stop the
    // script, even an empty JSON object.
    ShopItems::Product("10002")->customJSON = "{}";
    EXPECT_EQ(Run("CheckSales", {"senseiScreen.buyButton", "blade_count", "true"}), 2);
}

TEST_F(OnlineCommandsTest, APackIsBoughtAndAGiftIsToldApart)
{
    ShopItems::SetWallet(ShopItems::kStarfruit, 1000);
    Run("PurchaseConsumable", {"50101", "true"});
    // 60002 is reported as a gift of the 10 starfruit it holds; its listed price of 500 doesn't
    // appear in the event.
    Run("PurchaseConsumable", {"60002", "1"});
    // Through a variable holding the id.
    Pelvane::RegisteredVarHandle<AsciiString> chosen(AsciiString("chosenPack"), AsciiString("50101"));
    Run("PurchaseConsumable", {"chosenPack"});
    // Neither a product nor affordable.
    Run("PurchaseConsumable", {"nothing"});
    // With 10 starfruit the pack at 60 is refused: the wallet stays at 10 and no fourth event is
    // sent.
    ShopItems::SetWallet(ShopItems::kStarfruit, 10);
    Run("PurchaseConsumable", {"50101", "true"});

    EXPECT_EQ(events.sent, (Strings{"purchaseConsumable ITEM_TYPE=bomb_deflect ITEM_CODE=50101 SF_COST=60 SF_CHANGE=-60",
                                    "starfruitGifted SF_CHANGE=10",
                                    "purchaseConsumable ITEM_TYPE=bomb_deflect ITEM_CODE=50101 SF_COST=60 SF_CHANGE=-60"}));
    EXPECT_EQ(ShopItems::GetWallet(ShopItems::kStarfruit), 10);
    // Two purchases of a pack of 3 make 6, counted in the wallet under the pack's own id.
    EXPECT_EQ(ShopItems::GetWallet("50101"), 6);
}

TEST_F(OnlineCommandsTest, OwnershipSkipsTheIfBranchUnlessTheWalletHoldsOne)
{
    // An unknown id and a known product that isn't held both give 1, so a script treats them
    // alike.
    EXPECT_EQ(Run("IfItemPurchased", {"nothing"}), 1);
    EXPECT_EQ(Run("IfItemPurchased", {"60002"}), 1);
    ShopItems::SetWallet("60002", 1);
    EXPECT_EQ(Run("IfItemPurchased", {"60002"}), 0);
    EXPECT_TRUE(GetGameCallRecord().GetCalls().empty()) << "the store's commands are not recorded";
}

TEST_F(OnlineCommandsTest, OnlyWebAddressesAreOpened)
{
    // The first two pass. The rest are plain text, other schemes, and a web scheme with no host
    // after it.
    for (const char* argument : {"https://example.org/news", "http://example.org", "not a link", "file:///etc/passwd",
                                 "javascript:alert(1)", "mailto:a@b.c", "https://"})
        Run("ExternalLink", {argument});
    EXPECT_EQ(presenter.links, (Strings{"https://example.org/news", "http://example.org"}));

    // A catalogue link that is no web address falls back; a fallback that is
    // none opens nothing.
    presenter.links.clear();
    Run("ExternalLink", {"PrivacyPolicy"});
    // The link of 60007 is a script address, so its fallback opens. For 60006 the link is null and
    // the fallback is a file, so the next command opens nothing. Action names match in any letter
    // case.
    Run("ExternalLink", {"followsociala"});
    Run("ExternalLink", {"FollowSocialB"});
    EXPECT_EQ(presenter.links, (Strings{"https://example.org/privacy", "https://example.org/a"}));
    // An event is sent only for a link that opened, so "socialLinkB" is missing, yet the post
    // count is 2 after the two social commands.
    EXPECT_EQ(events.sent, (Strings{"privacyLink", "socialLinkA"}));
    EXPECT_EQ(save.GetValue("twitterbook_posts"), 2);
    EXPECT_FALSE(OpenCatalogueLink("60404"));
    // JSON that breaks off in the middle counts as having no link.
    ShopItems::Product("60009")->customJSON = "{\"link\": ";
    EXPECT_FALSE(OpenCatalogueLink("60009"));
}

TEST_F(OnlineCommandsTest, TheMoreGamesChainEndsWhenItComesBackOnItself)
{
    // Each platform's link is empty or no web address, and the fallbacks run ios, android, web and
    // back to ios. The search must notice the circle, or it would never return; nothing is opened
    // and no event is sent.
    Run("ExternalLink", {"ShowMoreGames"});
    EXPECT_TRUE(presenter.links.empty());
    EXPECT_TRUE(events.sent.empty());

    // Now ios has no link of its own but falls back to web, whose address opens.
    ShopItems::Product("60008")->customJSON =
        "{\"ios\": {\"fallback\": \"web\"}, \"web\": {\"link\": \"https://example.org/games\"}}";
    Run("ExternalLink", {"ShowMoreGames"});
    EXPECT_EQ(presenter.links, (Strings{"https://example.org/games"}));
    EXPECT_EQ(events.sent, (Strings{"moreGamesLink"}));
}

TEST_F(OnlineCommandsTest, EveryLinkActionIsHandledHere)
{
    // Without a share sheet the share ends at once, cancelled.
    const uint32_t tasks = TaskList::GetInstance().GetCount();
    Run("ExternalLink", {"ShareScore"});
    Run("ExternalLink", {"GiftEditionA"});
    EXPECT_TRUE(GetGameCallRecord().GetCalls().empty());
    EXPECT_TRUE(presenter.links.empty()) << "no gift page is set";
    EXPECT_EQ(ShareTask::GetRunning(), nullptr);
    // The count from before the commands is compared after one update, by which time the list must
    // have dropped the finished share.
    TaskList::GetInstance().Update(0.01f);
    EXPECT_EQ(TaskList::GetInstance().GetCount(), tasks) << "the finished share left the list";
}

TEST_F(OnlineCommandsTest, TheMatchmakerLinkShowsTheGamesNetworksMatchmaker)
{
    // The journal is shared by the fakes, so entries of earlier tests are cleared before this one
    // counts its own.
    SocialFakes::Journal().clear();
    Pelvane::SocialNetworkManager network;
    network.AddProvider(new MatchFakes::MatchNetwork(64, "Matches"));
    network.Initialise(0);
    // The command is given no network; it finds the running manager by itself.
    Run("ExternalLink", {"P2PMatchMaker"});
    EXPECT_EQ(SocialFakes::JournalOf("view"), (Strings{"view Matches 8 -"}));
    EXPECT_TRUE(GetGameCallRecord().GetCalls().empty());
    network.Shutdown();
}

TEST_F(OnlineCommandsTest, TheRatingQuestionWaitsForTheSixthGoodGame)
{
    ScoreTask* scores = TaskList::GetInstance().Add(new ScoreTask());
    game_work.scoreBoard = scores;
    game_work.gameMode = 0;
    // A score of 115 against a best of 120 is 5 below, near enough to count as good, so only the
    // number of games holds the question back.
    save.modeHighScores[0] = 120;
    scores->SetScore(115, 0);
    save.AddValue("games", ShopItems::Hash("games"), 5, true, false);
    Run("ExternalLink", {"RateApp"});
    EXPECT_TRUE(presenter.shown.empty()) << "after the fifth game";

    // AddValue adds to what is stored: 5 and 1 make the sixth game.
    save.AddValue("games", ShopItems::Hash("games"), 1, true, false);
    Run("ExternalLink", {"RateApp"});
    ASSERT_EQ(presenter.shown, (Strings{"rating|Rate us|Enjoying it?|No thanks|Rate"}));
    // The second button is "Rate". The answer is saved in "rated", which keeps the question from
    // coming again.
    presenter.pressed.Call(1);
    EXPECT_EQ(save.rated, 1);
    EXPECT_TRUE(presenter.links.empty()) << "no rating page is set";
    Run("ExternalLink", {"RateApp"});
    EXPECT_EQ(presenter.shown.size(), 1u) << "answered once, never asked again";

    // The answer is taken back so that only the score decides: 126 less 115 is 11, one more than
    // the 10 allowed.
    save.rated = 0;
    save.modeHighScores[0] = 126;
    EXPECT_FALSE(RunRateApp()) << "more than 10 below the best";
    game_work.scoreBoard = nullptr;
}

TEST_F(OnlineCommandsTest, TheSignUpGiftIsGrantedOnce)
{
    Component* results = ui.DisplayOrCreateScreen("resultsScreen");
    // The long duration keeps the animation running until the test asks whether it plays.
    results->AddAnimation(AsciiString("PrizeSignupComplete"), 0, AsciiString())->ExtendDuration(1000);
    // The second call must add nothing: the wallet holds one pack's 25, not 50.
    OnRewardSignupComplete();
    OnRewardSignupComplete();
    EXPECT_EQ(ShopItems::GetWallet("60001"), 25);
    EXPECT_TRUE(ShopItems::Product("60001")->IsPurchased());
    EXPECT_TRUE(results->IsAnimationPlaying(AsciiString("PrizeSignupComplete"), false));
}

TEST_F(OnlineCommandsTest, TheNewsPopUpShowsThePostAndOpensItsLink)
{
    const std::string page = "mainscreen.news.newsPopUp.newsSwipe.scrollableSpace.SwipiePagesRoot.SwipiePage_0";
    Component* parent = ui.DisplayOrCreateScreen("mainscreen");
    // Each pass hangs the next name under the one before, so "parent" ends as the first page,
    // where the command looks for the text and the button.
    for (const char* name : {"news", "newsPopUp", "newsSwipe", "scrollableSpace", "SwipiePagesRoot", "SwipiePage_0"})
        parent = Attach(parent, name);
    auto* newsText = static_cast<KestUI::ComponentText*>(Attach(parent, "newsText", new KestUI::ComponentText()));
    Component* button = Attach(parent, "ComponentButton");
    auto* label = static_cast<KestUI::ComponentText*>(Attach(button, "ComponentText", new KestUI::ComponentText()));

    Pelvane::SmartPtr<Pelvane::TollamerNewsFeed> feed(new Pelvane::TollamerNewsFeed());
    feed->AddItem(std::make_unique<Pelvane::TollamerNewsItem>(
        "Big news!\t[URL=https://example.org/news]Read[/URL] (details)", true, Pelvane::Delegate0<void>()));
    // The second post has a label but a script address: the label is still shown, and opening it
    // must do nothing.
    feed->AddItem(std::make_unique<Pelvane::TollamerNewsItem>("[url=javascript:alert(1)]Bad[/url]", true,
                                                              Pelvane::Delegate0<void>()));
    feed->SetUnreadCount(2);
    auto* item = new FeedNewsItem(feed.Get());
    game_work.pendingNewsItem = static_cast<NewsItem*>(item);

    Run("NewsPost", {"displayNews"});
    EXPECT_EQ(std::string(newsText->GetText().CStr()), "Big news! ");
    EXPECT_EQ(std::string(label->GetText().CStr()), "Read");
    EXPECT_TRUE(button->GetEnabledValue());
    Run("NewsPost", {"launchUrl"});
    EXPECT_EQ(presenter.links, (Strings{"https://example.org/news"}));

    // Marking the post as read lowers the unread count from 2 to 1 and moves on to the second
    // post, which the next "displayNews" shows.
    Run("NewsPost", {"newsPostRead"});
    EXPECT_EQ(game_work.unreadNewsPostCount.Get(), 1);
    Run("NewsPost", {"displayNews"});
    EXPECT_EQ(std::string(label->GetText().CStr()), "Bad");
    Run("NewsPost", {"launchUrl"});
    EXPECT_EQ(presenter.links.size(), 1u) << "a link that is no web address is never opened";

    // The global pointer is cleared before the item is released, so it never points to a freed
    // item.
    game_work.pendingNewsItem = nullptr;
    item->Release();
}

} // namespace

namespace
{

// An advertising service whose full-screen ad the test lets go.
class HeldAdService : public ServiceFakes::FakeAdService
{
public:
    HeldAdService() : FakeAdService("Provider_Held") {}
    // Only counts the call; the ad then stays up until the test fires "dismissed".
    void ShowFullscreenAd() override { ++shows; }
    void AddFullscreenAdDismissedListener(const Callback& listener) override { dismissed.Register(listener); }
    void RemoveFullscreenAdDismissedListener(const Callback& listener) override { dismissed.UnRegister(listener); }

    int shows = 0;
    Pelvane::Event0 dismissed;
};

TEST_F(OnlineCommandsTest, ShowAdBringsTheResultsOnceTheAdHasGoneOrAtOnceWithoutOne)
{
    Pelvane::ServiceManager& services = Pelvane::ServiceManager::GetInstance();
    services.Initialise("no-such-folder/", "1.0.0");
    HeldAdService ads;
    // The backend is handed the address of a local object, so the service must be removed again
    // before the test ends.
    services.GetBackend()->AddService(&ads);
    ads.SetEnabled(true);
    Component* results = Attach(ui.GetRoot(), "resultsScreen");
    // Puts back the state before a press: results hidden, an ad loaded, the banner showing.
    const auto reset = [&] {
        results->SetEnabled(false);
        game_work.fullScreenAdReady = 1;
        game_work.bannerShowing = 1;
    };

    // A loaded ad: shown, the results wait for its dismissal.
    reset();
    Run("ExternalLink", {"ShowAd"});
    EXPECT_EQ(ads.shows, 1);
    EXPECT_FALSE(results->GetEnabledValue());
    Run("ExternalLink", {"ShowAd"});
    EXPECT_EQ(ads.shows, 1) << "a second press while the ad is up";
    // The dismissal brings the results and clears both flags, so the used ad no longer counts as
    // loaded.
    ads.dismissed.Fire();
    EXPECT_TRUE(results->GetEnabledValue());
    EXPECT_EQ(game_work.fullScreenAdReady, 0);
    EXPECT_EQ(game_work.bannerShowing, 0);
    results->SetEnabled(false);
    // The command's listener is gone after the first dismissal, so a second one leaves the results
    // hidden.
    ads.dismissed.Fire();
    EXPECT_FALSE(results->GetEnabledValue()) << "heard once";

    // No ad loaded, or ads removed: the results at once, nothing shown.
    reset();
    game_work.fullScreenAdReady = 0;
    Run("ExternalLink", {"ShowAd"});
    EXPECT_TRUE(results->GetEnabledValue());
    reset();
    // The reset has marked an ad as loaded again, so it is the removal of ads alone that keeps it
    // from being shown. The show count stays at 1.
    game_work.adsRemoved = 1;
    Run("ExternalLink", {"ShowAd"});
    EXPECT_TRUE(results->GetEnabledValue());
    EXPECT_EQ(game_work.bannerShowing, 0);
    EXPECT_EQ(ads.shows, 1);

    services.GetBackend()->RemoveService(&ads);
    // The service manager is shared too, so it is initialised anew once the held service is out.
    services.Initialise("no-such-folder/", "1.0.0");
}

} // namespace
