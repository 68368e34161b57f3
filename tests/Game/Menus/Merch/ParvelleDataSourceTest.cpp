// The merchandise store's list and deal board: which products and
// promotions are shown, the texts' fall-backs, the item in view in the
// variables, the store's start, the loading picture and the connection
// failure, the scroll to a target from a link or the deal board, and the
// deal board's pages.
#include "Game/Menus/Lists/ListTestSupport.h"
#include "Game/Menus/Merch/ParvelleDataSource.h"
#include "Game/Menus/Merch/ToyStoreOffersDataSource.h"
#include "support/Fakes/MerchStoreFake.h"
#include "support/ScratchFolder.h"

#include <filesystem>

#include "Core/Vars/RegisteredVarRef.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "UI/Components/Buttons/ComponentButton.h"
#include "UI/Components/Scrolling/ComponentSwipie.h"
#include "UI/Components/Scrolling/ComponentSwipiePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using MerchTest::InstalledStore;
using MerchTest::TraceLines;
using Pelvane::AsciiString;

std::string Variable(const char* name)
{
    Pelvane::RegisteredVarRef ref{AsciiString(name)};
    if (!ref.Resolve())
        return "<none>";
    return ref.GetString().CStr();
}

// Sets up an empty store screen list over a fake store. Tests fill the store first and then call
// Open, because the data source picks its items from what the store holds.
class ParvelleDataSourceTest : public MenusTest::ListFixture
{
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        // The mark that the store was started outlasts a single test, so it is cleared here or
        // only the first test would see a start.
        ParvelleDataSource::ForgetStoreStarted();
        list = AddList("parvelleScreen", "shopScroll", "<component type=\"Component\" Id=\"Item\"/>");
        ASSERT_NE(list, nullptr);
    }

    // The type name "Parvelle" selects the class that is created, which is what makes the cast
    // valid.
    ParvelleDataSource* Open()
    {
        return static_cast<ParvelleDataSource*>(
            CreateDataSource("toyShopLink", "parvelleScreen.shopScroll", "Parvelle", ""));
    }

    // The deal crate is written as "<offers>" so that its place among the products can be compared
    // too.
    std::vector<std::string> Ids(const ParvelleDataSource& source) const
    {
        std::vector<std::string> ids;
        for (const auto& item : source.GetItems())
            ids.push_back(item->IsOffersItem() ? "<offers>" : item->GetId());
        return ids;
    }

    InstalledStore store;
    TraceLines trace;
    KestUI::ComponentSwipie* list = nullptr;
};

TEST_F(ParvelleDataSourceTest, OnlyShownProductsAndPromotionsAreListed)
{
    store.store.AddProduct("tee", "T-Shirt", "9.00", "Clothing");
    store.store.AddProduct("melon", "Plush Melon", "12.50", "Plush");
    store.store.AddProduct("case", "Phone Case", "3.99", "iPhone 5");
    // Inactive, or outside the shown categories: no crate, no discount.
    store.store.AddPromotion("asleep", {"melon"}, "50", false);
    // This promotion is active and names a shown product, but its own category is hidden, so it
    // still gives no discount.
    store.store.AddPromotion("tees", {"melon"}, "50", true, "Clothing");
    ParvelleDataSource* source = Open();
    EXPECT_EQ(Ids(*source), (std::vector<std::string>{"melon", "case"}));
    EXPECT_EQ(source->GetCount(), 2);
    EXPECT_EQ(list->GetPageCount(), 2);
    // No page was put into the variables by hand: opening the list already publishes the first
    // item, here the melon at full price.
    EXPECT_EQ(Variable("toyStoreCurrentHasPromo"), "false");
    EXPECT_EQ(Variable("toyStoreCurrentPrice"), "$ 12.50");
    EXPECT_EQ(Variable("toyStoreCurrentPresalePrice"), "");

    // A live promotion puts the crate first and prices its product.
    DestroyAllDataSources();
    // 20 percent off 12.50 is 2.50, so the price becomes 10.00 and the old one moves to the
    // presale variable.
    store.store.AddPromotion("half", {"melon"}, "20").SetText("details_title_2", "en", "20% off");
    source = Open();
    EXPECT_EQ(Ids(*source), (std::vector<std::string>{"<offers>", "melon", "case"}));
    // The crate now holds page 0, which moves the melon to page 1.
    source->PutPageToVars(1, AsciiString());
    EXPECT_EQ(Variable("toyStoreCurrentHasPromo"), "true");
    EXPECT_EQ(Variable("toyStoreCurrentPrice"), "$ 10.00");
    EXPECT_EQ(Variable("toyStoreCurrentPresalePrice"), "$ 12.50");
    EXPECT_EQ(Variable("toyStoreCurrentPercentText"), "20% off");
    source->PutPageToVars(0, AsciiString());
    EXPECT_EQ(Variable("toyStoreCurrentIsOffersItem"), "true");
}

TEST_F(ParvelleDataSourceTest, AReadyStoreWithoutToysShowsAnEmptyList)
{
    // The only product is in a hidden category, so a store that is ready still yields no item, no
    // page and no crate.
    store.store.AddProduct("tee", "T-Shirt", "9.00", "Clothing");
    ParvelleDataSource* source = Open();
    Frame();
    EXPECT_EQ(source->GetCount(), 0);
    EXPECT_EQ(list->GetPageCount(), 0);
}

TEST_F(ParvelleDataSourceTest, TextsFallBackToEnglishThenToFixedTexts)
{
    store.store.language = "fr";
    Pelvane::ParvelleProduct& english = store.store.AddProduct("a", "Melon", "1.00");
    // An empty French text counts as missing, so the English name is used.
    english.SetText("product_name", "fr", "");
    // The text holds a backslash and an "n" as two characters, as catalogue text does; the list
    // turns them into a real line break.
    english.SetText("description_short", "en", "Soft.\\nWashable.");
    // A product without any name, but with a French long description, so that each text is seen to
    // fall back on its own.
    store.store.AddProduct("b", nullptr, "1.00").SetText("description_long", "fr", "Longue");
    Pelvane::ParvelleProduct& french = store.store.AddProduct("c", "Melon", "1.00");
    french.SetText("product_name", "fr", "Melon doux");

    ParvelleDataSource* source = Open();
    ASSERT_EQ(source->GetItems().size(), 3u);
    source->PutPageToVars(0, AsciiString());
    EXPECT_EQ(Variable("toyStoreCurrentTitle"), "Melon");
    EXPECT_EQ(Variable("toyStoreCurrentDesc"), "Soft.\nWashable.");
    // No long description: the short one.
    EXPECT_EQ(Variable("toyStoreCurrentDescLong"), "Soft.\nWashable.");
    source->PutPageToVars(1, AsciiString());
    EXPECT_EQ(Variable("toyStoreCurrentTitle"), "No Name Provided.");
    EXPECT_EQ(Variable("toyStoreCurrentDesc"), "No Description Provided");
    // The long description is present and is used, although the short one next to it had to take
    // the fixed text.
    EXPECT_EQ(Variable("toyStoreCurrentDescLong"), "Longue");
    source->PutPageToVars(2, AsciiString());
    EXPECT_EQ(Variable("toyStoreCurrentTitle"), "Melon doux");
}

TEST_F(ParvelleDataSourceTest, TheStoreStartsOncePerRunUnlessItLostItsCatalogue)
{
    store.store.AddProduct("melon", "Melon", "1.00");
    Open();
    DestroyAllDataSources();
    Open();
    // Two openings made one start, recorded as language and currency together.
    EXPECT_EQ(store.store.starts, std::vector<std::string>{"en USD"});
    EXPECT_TRUE(store.store.IsEnabled());

    DestroyAllDataSources();
    // State 0 stands for a store without its catalogue, which makes the next opening start it
    // again despite the earlier start.
    store.store.state = 0;
    Open();
    EXPECT_EQ(store.store.starts.size(), 2u);
}

TEST_F(ParvelleDataSourceTest, WithoutACatalogueTheLoadingShowsThenTheConnectionFailsOnce)
{
    KestUI::Component* loading = Add("parvelleScreen.loadingTexture");
    KestUI::Component* select = Add("parvelleScreen.fruitButtons.normalButtons.select");
    // Switched off beforehand, so that finding it on later proves that the data source did it.
    loading->SetEnabled(false);
    store.store.AddProduct("melon", "Melon", "1.00");
    // State 1 is a store that is started but has no catalogue yet, so the list has to wait.
    store.store.state = 1;
    ParvelleDataSource* source = Open();
    EXPECT_TRUE(loading->GetEnabledValue());
    // While it waits, neither the select button nor the list takes input, as there is no item to
    // act on.
    EXPECT_FALSE(select->GetEnabledValue());
    EXPECT_FALSE(list->GetInputEnabledValue());

    // 960 frames, sixteen seconds at sixty a second, are enough to run past the wait.
    for (int frame = 0; frame < 60 * 16; ++frame)
        Frame();
    EXPECT_EQ(std::count(trace.Lines().begin(), trace.Lines().end(), "merch connectionFailed"), 1);
    EXPECT_EQ(source->GetCount(), 0);

    // A late catalogue still fills the list.
    store.store.state = 2;
    Frame();
    EXPECT_EQ(source->GetCount(), 1);
    EXPECT_EQ(list->GetCurrentPage(), 0);
    EXPECT_TRUE(select->GetEnabledValue());
    EXPECT_TRUE(list->GetInputEnabledValue());
    EXPECT_EQ(Variable("toyStoreCurrentId"), "melon");
    // As long a run again, to show that the failure is not reported a second time once the list is
    // filled.
    for (int frame = 0; frame < 60 * 16; ++frame)
        Frame();
    EXPECT_EQ(std::count(trace.Lines().begin(), trace.Lines().end(), "merch connectionFailed"), 1);
}

// A store that is off (no catalogue server: still at state 0 once started)
// has nothing to wait for: the screen says at once that it cannot be
// reached, and the loading picture goes.
TEST_F(ParvelleDataSourceTest, AStoreThatIsOffSaysSoAtOnce)
{
    Add("parvelleScreen.loadingTexture");
    // The fake stays at 0 after its start, which is how the data source tells a store that is off
    // from one still loading.
    store.store.state = 0;
    ParvelleDataSource* source = Open();
    Frame();
    // One frame is enough here, without the long wait that a loading store gets.
    EXPECT_EQ(std::count(trace.Lines().begin(), trace.Lines().end(), "merch connectionFailed"), 1);
    EXPECT_EQ(source->GetCount(), 0);
    for (int frame = 0; frame < 60 * 16; ++frame)
        Frame();
    EXPECT_EQ(std::count(trace.Lines().begin(), trace.Lines().end(), "merch connectionFailed"), 1);
}

TEST_F(ParvelleDataSourceTest, ALinkScrollsToItsItemOnlyTheFirstTime)
{
    for (const char* id : {"a", "b", "c"})
        store.store.AddProduct(id, id, "1.00");
    // The link's values have to be there before the list opens, because the target is read while
    // opening.
    texts.launch = {{"targetScreen", "parvelleScreen"}, {"targetItem", "c"}};
    ParvelleDataSource* source = Open();
    EXPECT_EQ(source->GetTarget(), "c");
    // Leaves a mark among the launch values that the toy store has been opened; the second opening
    // below depends on it.
    EXPECT_EQ(texts.launch["hasOpenedToyStore"], "true");
    // 20 frames are a third of a second; the next 20 bring it to two thirds and so past the half
    // second.
    for (int frame = 0; frame < 20; ++frame)
        Frame();
    EXPECT_EQ(source->GetTarget(), "c"); // half a second not yet over
    for (int frame = 0; frame < 20; ++frame)
        Frame();
    EXPECT_EQ(source->GetTarget(), "");
    // The target is dropped once the list has moved to "c", the third item and so page 2.
    EXPECT_EQ(list->GetCurrentPage(), 2);

    // The link's target is still among the launch values, so it is the mark that keeps the second
    // opening from scrolling again.
    DestroyAllDataSources();
    source = Open();
    EXPECT_EQ(source->GetTarget(), "");
}

TEST_F(ParvelleDataSourceTest, TheIconIsTheSecondPictureWhenItIsThereElseTheFirst)
{
    // Only the scratch folder is mounted, so a picture is found only if this test wrote it.
    const std::filesystem::path folder = MountOnlyScratchFolder("parvelle-icons");
    std::filesystem::create_directories(folder / "Parvelle/images");
    // The content is no real picture; the choice of icon depends only on whether the file is
    // there.
    std::ofstream(folder / "Parvelle/images/front.png") << "png";
    std::ofstream(folder / "Parvelle/images/back.png") << "png";

    Pelvane::ParvelleProduct& one = store.store.AddProduct("one", "One", "1.00");
    // Only the file name after the last slash counts: the picture is looked for as "front.png" in
    // the images folder.
    one.AddImage("https://img.test/a/front.png");
    Pelvane::ParvelleProduct& two = store.store.AddProduct("two", "Two", "1.00");
    two.AddImage("https://img.test/a/front.png");
    two.AddImage("https://img.test/b/back.png");
    Pelvane::ParvelleProduct& missing = store.store.AddProduct("three", "Three", "1.00");
    missing.AddImage("front.png");
    // This second picture was never written to the folder, so the icon falls back to the first
    // one.
    missing.AddImage("gone.png");
    ParvelleDataSource* source = Open();
    source->PutPageToVars(0, AsciiString());
    EXPECT_EQ(Variable("toyStoreCurrentIcon"), "Parvelle/images/front.png");
    source->PutPageToVars(1, AsciiString());
    EXPECT_EQ(Variable("toyStoreCurrentIcon"), "Parvelle/images/back.png");
    source->PutPageToVars(2, AsciiString());
    EXPECT_EQ(Variable("toyStoreCurrentIcon"), "Parvelle/images/front.png");
    // The list is closed before the folder is unmounted and deleted, so nothing still uses its
    // files.
    DestroyAllDataSources();
    Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
    std::filesystem::remove_all(folder);
}

// Lives outside the fixture because the plain callback function below has no object to reach; the
// test resets it before counting.
int backPresses = 0;

void CountBackPress(KestUI::ComponentButton*, bool&)
{
    ++backPresses;
}

// Adds nothing of its own; it lets the deal board's tests run under their own name with the store
// list already set up.
class ToyStoreOffersTest : public ParvelleDataSourceTest
{
};

TEST_F(ToyStoreOffersTest, TheDealBoardListsPromotionsWithTextAndItsButtonsGoToTheirItem)
{
    // The board's template needs "newsItem" with "button" inside it, the path by which the button
    // is looked up below.
    const std::string pageXml = "<component type=\"Component\" Id=\"newsItem\">"
                                "<component type=\"ComponentButton\" Id=\"button\"/></component>";
    KestUI::ComponentSwipie* board = AddList("parvelleScreen.dealBoard", "offers", pageXml);
    ASSERT_NE(board, nullptr);
    for (const char* id : {"a", "b", "c"})
        store.store.AddProduct(id, id, "1.00");
    // Active, but without a promotion text, so it gets no entry on the board.
    store.store.AddPromotion("silent", {"a"}, "10");
    Pelvane::ParvellePromotion& deal = store.store.AddPromotion("deal", {"c"}, "10");
    deal.SetText("current_offers_promotion_text", "en", "Ten off");
    deal.SetText("current_offers_button_text", "en", "Show me");
    // The button's target is a product id, the same kind of value that a link gives the list.
    deal.SetText("current_offers_button_target", "en", "c");
    // It has a text but is inactive, so it is left out for the opposite reason to "silent".
    store.store.AddPromotion("asleep", {"b"}, "10", false)
        .SetText("current_offers_promotion_text", "en", "Never");

    // The store list is opened first so that the board's button has a list to send to the item.
    ParvelleDataSource* shop = Open();
    auto* offers = static_cast<ToyStoreOffersDataSource*>(
        CreateDataSource("dealBoard", "parvelleScreen.dealBoard.offers", "ToyStoreOffers", ""));
    Frame();
    ASSERT_EQ(offers->GetEntries().size(), 1u);
    EXPECT_EQ(offers->GetEntries()[0]->GetPromotionId(), "deal");
    ASSERT_EQ(board->GetPageCount(), 1);

    // The entry's button leaves the board and sends the list to "c".
    Add("parvelleScreen.dealBoard.buttons");
    // Added only after the board was opened and filled, so the board has to look it up when its
    // button is pressed.
    auto* back = AddAs<KestUI::ComponentButton>("parvelleScreen.dealBoard.buttons", "backButton");
    backPresses = 0;
    back->onButtonPressedEvent.Register(Pelvane::Delegate2<void, KestUI::ComponentButton*, bool&>(&CountBackPress));
    KestUI::Component* button =
        board->GetPage(0)->FindChild(AsciiString("newsItem"))->FindChild(AsciiString("button"));
    bool handled = false;
    auto* pressable = static_cast<KestUI::ComponentButton*>(button);
    // Raises the event directly in place of a touch, which runs the same handler the board
    // registered.
    pressable->onButtonPressedEvent.Raise(pressable, handled);
    // The target is set at once, while the scroll itself follows only after the half-second delay.
    EXPECT_EQ(shop->GetTarget(), "c");
    EXPECT_EQ(backPresses, 1);
    // 40 frames are two thirds of a second, enough for the delay to pass.
    for (int frame = 0; frame < 40; ++frame)
        Frame();
    EXPECT_EQ(list->GetCurrentPage(), 3); // after the crate and "a", "b"
}

} // namespace
