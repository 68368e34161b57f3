// The merchandise basket: lines and quantities, its totals in cents, the
// order by e-mail with its time-out, the browser's cart, the basket's list
// and the basket as JSON.
#include "Core/Shell/Device.h"
#include "Game/Menus/Lists/ListTestSupport.h"
#include "Game/Menus/Merch/MerchBasket.h"
#include "Game/Menus/Merch/ParvelleShop.h"
#include "Game/Menus/Merch/ToyStoreBasketDataSource.h"
#include "Game/Session/Core/GameWork.h"
#include "IO/Documents/Settings.h"
#include "support/Fakes/MerchStoreFake.h"

#include "Core/Vars/RegisteredVarHandle.h"
#include "Core/Vars/RegisteredVarRef.h"
#include "UI/Components/Scrolling/ComponentSwipie.h"
#include "UI/Components/Scrolling/ComponentSwipiePage.h"
#include "UI/Components/Text/ComponentText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using MerchTest::InstalledStore;
using MerchTest::TraceLines;
using Pelvane::AsciiString;

// Each test gets a real MerchBasket, run by the task list, in front of a fake store that records
// orders instead of sending them. What the basket does is read back from its lines, the registered
// variables and the traced screen calls.
class MerchBasketTest : public MenusTest::ListFixture
{
protected:
    // The base fixture comes first, and the settings are in place before the basket exists. P1 at
    // 12.50 and P2 at 3.99 are the prices behind the sums in the tests below.
    void SetUp() override
    {
        ListFixture::SetUp();
        account.Init(AsciiString("TollamerId"), AsciiString("user-1"));
        settings.Parse("merch_order_url = http://127.0.0.1:8099/\nmerch_cart_url = https://cart.test/\n");
        Pelvane::Settings::SetInstance(&settings);
        basket = new MerchBasket();
        game_work.toyStoreBasket = TaskList::GetInstance().Add(basket);
        store.store.AddProduct("P1", "Plush Melon", "12.50");
        store.store.AddProduct("P2", "Phone Case", "3.99", "iPhone");
    }

    // The two global pointers are cleared before the base fixture tears down, because settings is
    // a member of this fixture and must not be reachable once the fixture is gone.
    void TearDown() override
    {
        game_work.toyStoreBasket = nullptr;
        Pelvane::Settings::SetInstance(nullptr);
        account.Destroy();
        ListFixture::TearDown();
    }

    // Quantities come out in line order, so one comparison checks the number of lines, their order
    // and their values.
    std::vector<int> Quantities() const
    {
        std::vector<int> out;
        for (int32_t i = 0; i < basket->GetLineCount(); ++i)
            out.push_back(basket->GetLine(i)->quantity);
        return out;
    }

    // Reads a registered variable by name as text, which is the form in which the basket publishes
    // its total price.
    static std::string Variable(const char* name)
    {
        return Pelvane::RegisteredVarRef(AsciiString(name)).GetString().CStr();
    }

    // Counts exact, whole-line matches in the shared trace, so a test can tell a screen call made
    // once from one that was repeated.
    static size_t Traced(const char* line)
    {
        const std::vector<std::string>& lines = TraceLines::Lines();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }

    // Frames of the game's length until seconds have passed.
    static void Run(float seconds)
    {
        // Time is simulated: each step hands the tasks a sixtieth of a second, so 15.9 seconds are
        // about 954 updates and no real waiting.
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f)
            TaskList::GetInstance().Update(1.0f / 60.0f);
    }

    Pelvane::Settings settings;
    // The player's account, which names an order.
    Pelvane::RegisteredVarHandle<AsciiString> account;
    InstalledStore store;
    TraceLines trace;
    // Created in SetUp and handed to the task list; the fixture keeps the pointer only to call it
    // and does not delete it.
    MerchBasket* basket = nullptr;
};

TEST_F(MerchBasketTest, QuantitiesNeverGoBelowZeroAndLinesStay)
{
    // Taking away what is not there makes a line of 0.
    basket->AddProductById("P2", -1);
    basket->AddProductById("P1", 1);
    basket->AddProductById("P1", 1);
    // The line already stands at 0, so taking one more away must leave it at 0 and not at -1.
    basket->AddProductById("P2", -1);
    // An id the store does not know, like the empty id after it, must add no line at all.
    basket->AddProductById("missing", 1);
    basket->AddProductById("", 1);
    // P2 was named first and so keeps the first place, even at 0; P1 follows with 1 + 1 = 2.
    EXPECT_EQ(Quantities(), (std::vector<int>{0, 2}));
    // The published item count is the sum of the quantities, 0 + 2, not the number of lines.
    EXPECT_EQ(Pelvane::RegisteredVarRef(AsciiString("toyStoreBasketTotalItems")).GetInt(), 2);
}

TEST_F(MerchBasketTest, TheTotalIsExactWithTheLastProductsSymbol)
{
    std::string text;
    // With no line there is no product to take a symbol from, so the dollar sign stands in.
    basket->TotalPriceText(text);
    EXPECT_EQ(text, "$ 0.00");

    // Gives P2 a dollar symbol of its own, which makes it visible whose symbol the total takes.
    store.store.products[1]->AddPrice("USD", "3.99", "US$");
    basket->AddProductById("P1", 2);
    basket->AddProductById("P2", 1);
    // 2 x 1250 + 1 x 399 = 2899 cents. The text then carries P2's "US$", since P2 was added last.
    EXPECT_EQ(basket->GetTotalCents(), 2899);
    EXPECT_EQ(Variable("toyStoreBasketTotalPrice"), "US$ 28.99");

    // Ninety-nine of a price that a float sum gets wrong.
    basket->AddProductById("P2", 98);
    // P2 now stands at 1 + 98 = 99 pieces: 2500 + 39501 = 42001 cents.
    EXPECT_EQ(basket->GetTotalCents(), 2500 + 99 * 399);
}

TEST_F(MerchBasketTest, ADiscountedLineCountsItsPromotionPrice)
{
    // The text "50" is a percentage: P1 falls from 1250 to 625 cents.
    store.store.AddPromotion("half", {"P1"}, "50");
    // Inactive, or in no category the game shows: no discount.
    store.store.AddPromotion("off", {"P2"}, "50", false);
    store.store.AddPromotion("tees", {"P2"}, "50", true, "T-Shirts");
    basket->AddProductById("P1", 1);
    basket->AddProductById("P2", 1);
    // An ASSERT for the discounted line, since the sum below makes sense only if the promotion was
    // found.
    ASSERT_NE(basket->GetLine(0)->promotion, nullptr);
    EXPECT_EQ(basket->GetLine(1)->promotion, nullptr);
    // Half of 1250 plus the full 399 gives 1024 cents.
    EXPECT_EQ(basket->GetTotalCents(), 625 + 399);
}

// This device as the platform tells it, with a shared id or none.
class DeviceWithId final : public Pelvane::IDevicePlatform
{
public:
    // Keeps the pointer and not a copy, so the text must outlive the device; null means a device
    // without a shared id.
    explicit DeviceWithId(const char* shared) : id(shared) {}
    const char* GetPlatform() override { return "test"; }
    const char* GetPlatformString() override { return "test"; }
    const char* GetSystemVersion() override { return "1.0"; }
    const char* GetLanguage() override { return "en"; }
    const char* GetCountryCode() override { return "GB"; }
    const char* GetLocaleIdentifier() override { return "en_GB"; }
    bool IsTablet() override { return false; }
    bool IsRetina() override { return false; }
    bool IsFastHardware() override { return true; }
    bool CanUseDisplayLink() override { return false; }
    bool GetSharedDeviceId(std::string& out) override
    {
        // Without an id the call answers false and leaves the caller's string as it was.
        if (id == nullptr)
            return false;
        out = id;
        return true;
    }

    const char* id;
};

// An empty basket sends nothing, by e-mail (which says it could not be
// sent) or to the browser; without an account the order is named by this
// device, and one that can be named by neither is not sent.
TEST_F(MerchBasketTest, AnOrderNeedsProductsAndAnIdToNameIt)
{
    basket->SendOrder(MerchBasket::OrderByEmail, "x@y.z", "en");
    basket->SendOrder(MerchBasket::OrderInBrowser, "", "en");
    EXPECT_TRUE(store.store.orders.empty());
    // Two sends but one failure line: the e-mail order reports it, the browser order stays silent.
    EXPECT_EQ(Traced("merch mailFailed"), 1u);
    EXPECT_FALSE(basket->IsOrderWaiting());

    basket->AddProductById("P1", 1);
    // An empty account id makes the basket fall back to the device's shared id for the order's
    // name.
    account.Set(AsciiString());
    DeviceWithId device("device-9");
    // The platform is held by pointer to a local object, so it is set back to null further down,
    // before both devices go out of scope.
    Pelvane::Device::SetPlatform(&device);
    basket->SendOrder(MerchBasket::OrderByEmail, "x@y.z", "en");
    ASSERT_EQ(store.store.orders.size(), 1u);
    EXPECT_EQ(store.store.orders[0].deviceId, "device-9");
    // Refusing the order ends the wait and traces the second "mailFailed".
    store.store.AnswerOrder(false);

    DeviceWithId anonymous(nullptr);
    Pelvane::Device::SetPlatform(&anonymous);
    basket->SendOrder(MerchBasket::OrderByEmail, "x@y.z", "en");
    Pelvane::Device::SetPlatform(nullptr);
    EXPECT_EQ(store.store.orders.size(), 1u);
    // The three failures are the empty basket, the store's refusal and the order that nothing
    // could name.
    EXPECT_EQ(Traced("merch mailFailed"), 3u);
    EXPECT_FALSE(basket->IsOrderWaiting());
}

TEST_F(MerchBasketTest, AnOrderByEmailSendsTheLinesOfOneOrMore)
{
    // Replaces the fixture's account, so the id checked below can only come from the value current
    // when the order is sent.
    account.Set(AsciiString("user-7"));
    basket->AddProductById("P1", 2);
    // Leaves a line of 0 in the basket, which must not appear in the order.
    basket->AddProductById("P2", -1);
    basket->SendOrder(MerchBasket::OrderByEmail, "x@y.z", "fr");
    ASSERT_EQ(store.store.orders.size(), 1u);
    const MerchTest::PlacedOrder& order = store.store.orders[0];
    // Mode 0 is the e-mail order; the browser order further down is recorded as 1.
    EXPECT_EQ(order.mode, 0);
    EXPECT_EQ(order.productIds, std::vector<std::string>{"P1"});
    EXPECT_EQ(order.quantities, std::vector<int>{2});
    EXPECT_EQ(order.baseUrl, "http://127.0.0.1:8099/");
    EXPECT_EQ(order.email, "x@y.z");
    EXPECT_EQ(order.deviceId, "user-7");
    EXPECT_EQ(order.language, "fr");
    // The basket keeps waiting until the store answers or the time runs out.
    EXPECT_TRUE(basket->IsOrderWaiting());

    // Success: the screen hears it and the basket empties.
    store.store.AnswerOrder(true);
    EXPECT_EQ(Traced("merch mailSuccess"), 1u);
    EXPECT_EQ(basket->GetLineCount(), 0);
    EXPECT_EQ(Variable("toyStoreBasketTotalPrice"), "$ 0.00");
    // The callback is taken back once answered, so the store has nothing left to call a second
    // time.
    EXPECT_TRUE(store.store.orderCallback.IsEmpty());
}

TEST_F(MerchBasketTest, AnOrderFailsAfterSixteenSecondsAndALateAnswerChangesNothing)
{
    basket->AddProductById("P1", 1);
    basket->SendOrder(MerchBasket::OrderByEmail, "x@y.z", "en");
    // A copy taken before the time-out, because the time-out empties the store's own callback and
    // the late call below needs one that still points at the basket.
    Pelvane::Delegate1<void, bool> held = store.store.orderCallback;
    Run(15.9f);
    EXPECT_EQ(Traced("merch mailFailed"), 0u);
    // 15.9 + 0.2 = 16.1 seconds, just past the limit, so the two runs close in on sixteen seconds
    // from both sides.
    Run(0.2f);
    EXPECT_EQ(Traced("merch mailFailed"), 1u);
    EXPECT_FALSE(basket->IsOrderWaiting());
    EXPECT_TRUE(store.store.orderCallback.IsEmpty());

    // The store answers late, even through a callback it kept.
    store.store.AnswerOrder(true);
    held.Call(true);
    EXPECT_EQ(Traced("merch mailSuccess"), 0u);
    // The failed order leaves the line in the basket, and the late success must not clear it.
    EXPECT_EQ(basket->GetLineCount(), 1);
    // A further twenty seconds show that the time-out fires once and does not start over.
    Run(20.0f);
    EXPECT_EQ(Traced("merch mailFailed"), 1u);
}

TEST_F(MerchBasketTest, WithoutAnOrderServerTheOrderFailsAtOnce)
{
    // An empty address, plain http to another host and a foreign scheme are each refused; the
    // fixture's plain http address is accepted because it is the loopback host.
    for (const char* url : {"", "http://orders.example/", "ftp://127.0.0.1/"})
    {
        settings.Parse((std::string("merch_order_url = ") + url + "\n").c_str());
        // The trace is emptied on each round so that the expected count is 1 for every address and
        // not a running total.
        TraceLines::Lines().clear();
        // Keeps the basket filled, so the failure can only come from the address and not from an
        // empty basket.
        basket->AddProductById("P1", 1);
        basket->SendOrder(MerchBasket::OrderByEmail, "x@y.z", "en");
        EXPECT_EQ(Traced("merch mailFailed"), 1u) << url;
        EXPECT_TRUE(store.store.orders.empty()) << url;
        EXPECT_FALSE(basket->IsOrderWaiting()) << url;
    }
}

TEST_F(MerchBasketTest, TheBrowserCartGetsTheBasketAndNoAnswerIsAwaited)
{
    basket->AddProductById("P2", 3);
    basket->SendOrder(MerchBasket::OrderInBrowser, "", "de");
    ASSERT_EQ(store.store.orders.size(), 1u);
    EXPECT_EQ(store.store.orders[0].mode, 1);
    // The browser order goes to the cart address, not to the order server.
    EXPECT_EQ(store.store.orders[0].baseUrl, "https://cart.test/");
    EXPECT_EQ(store.store.orders[0].quantities, std::vector<int>{3});
    EXPECT_FALSE(basket->IsOrderWaiting());
    // Handing the basket to the browser leaves its lines in place, unlike a successful e-mail
    // order, which empties it.
    EXPECT_EQ(basket->GetLineCount(), 1);

    // With the cart address emptied nothing more is sent, so the count of orders stays at 1.
    settings.Parse("merch_cart_url =\n");
    basket->SendOrder(MerchBasket::OrderInBrowser, "", "de");
    EXPECT_EQ(store.store.orders.size(), 1u);
}

TEST_F(MerchBasketTest, TheBasketAsJsonHasOneMemberPerProductInKeyOrder)
{
    std::string json;
    basket->ToJson(json);
    EXPECT_EQ(json, "{}\n");
    // The quote inside the id must come out escaped, or the result would not be valid JSON.
    store.store.AddProduct("A\"0", "Quoted", "1.00");
    basket->AddProductById("P2", 2);
    basket->AddProductById("P1", -1);
    basket->AddProductById("A\"0", 1);
    // The string still holds the first result; ToJson replaces it and does not append.
    basket->ToJson(json);
    // The products were added as P2, P1, A"0 but are written sorted by id, and P1 is written with
    // its 0.
    EXPECT_EQ(json, "{\"A\\\"0\":1,\"P1\":0,\"P2\":2}\n");
}

TEST_F(MerchBasketTest, TheBasketListShowsEveryLineAndRefillsOnChange)
{
    // The list fills a page by looking up these three ids, so the template has to carry all of
    // them.
    const std::string pageXml = "<component type=\"ComponentText\" Id=\"itemCost\"/>"
                                "<component type=\"ComponentText\" Id=\"itemNumber\"/>"
                                "<component type=\"ComponentText\" Id=\"itemName\"/>";
    KestUI::ComponentSwipie* list = AddList("parvelleScreen", "basketList", pageXml);
    ASSERT_NE(list, nullptr);
    basket->AddProductById("P1", 2);
    basket->AddProductById("P2", -1);
    CreateDataSource("basket", "parvelleScreen.basketList", "ToyStoreBasket", "");
    Frame();
    ASSERT_EQ(list->GetPageCount(), 2);
    // The child is cast without a check, so only ids from the page template above may be asked
    // for.
    auto text = [&](int32_t page, const char* child) {
        KestUI::Component* found = list->GetPage(page)->FindChild(AsciiString(child));
        return std::string(static_cast<KestUI::ComponentText*>(found)->GetText().CStr());
    };
    // The cost is the price of one piece: two are in the basket and it still reads 12.50, not
    // 25.00.
    EXPECT_EQ(text(0, "itemCost"), "$ 12.50");
    EXPECT_EQ(text(0, "itemNumber"), "2");
    EXPECT_EQ(text(0, "itemName"), "Plush Melon");
    // A line of 0 is shown in the list, although an order leaves it out.
    EXPECT_EQ(text(1, "itemNumber"), "0");

    basket->AddProductById("P2", 1);
    // The new quantity is looked for after a frame has run, since the list may refill then and not
    // inside the add call.
    Frame();
    EXPECT_EQ(text(1, "itemNumber"), "1");
    DestroyAllDataSources();
    basket->AddProductById("P2", 1); // no list left to call
}

} // namespace
