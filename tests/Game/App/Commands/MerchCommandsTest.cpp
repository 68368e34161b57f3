// The basket's "ToyStoreBasket" command through the store's command handler:
// the address check, the order by e-mail only for a valid address, the web
// cart, and one more or one less of the product in view or of a basket
// line named by its component.
#include "Game/App/Commands/MerchCommands.h"
#include "Game/App/Commands/StoreCommands.h"
#include "Game/App/Commands/GameUICommandServices.h"
#include "Game/Menus/Merch/MerchBasket.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/Task.h"
#include "IO/Documents/Settings.h"
#include "support/Fakes/MerchStoreFake.h"

#include "Core/Vars/RegisteredVarHandle.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIProjectConfig.h"
#include "UI/Values/UIValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Pelvane::AsciiString;

// Each test starts with an empty basket, two products in the fake store and a screen holding an
// empty e-mail field. Tests send commands through Run and read the outcome from the fake store's
// orders, the address flag and the basket's quantities.
class MerchCommandsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The UI manager is shared by the whole process, so what an earlier test left is dropped
        // before Init.
        ui.Shutdown();
        KestUI::UIProjectConfig config;
        config.createsSimple2D = false;
        config.loadsDefaultTextures = false;
        ui.Init(config, "~iPad");
        // One "key = value" to a line. SetInstance points the game at this fixture's own member,
        // so TearDown has to put null back before the member dies.
        settings.Parse("merch_order_url = https://orders.test/\nmerch_cart_url = https://cart.test/\n");
        Pelvane::Settings::SetInstance(&settings);
        // The task list keeps the basket and TearDown empties it through DeleteAll; the fixture
        // and game_work only hold plain pointers to it.
        basket = TaskList::GetInstance().Add(new MerchBasket());
        game_work.toyStoreBasket = basket;
        store.store.AddProduct("P1", "Plush Melon", "12.50");
        store.store.AddProduct("P2", "Phone Case", "3.99", "iPhone");
        screen = new KestUI::ComponentScreen();
        screen->SetName(AsciiString("parvelleScreen"));
        // Under the root, the screen's name starts dotted paths such as "parvelleScreen.email".
        ui.GetRoot()->AddChild(screen);
        email = AddWithText(screen, "email", "");
        InstallStoreCommands();
    }

    void TearDown() override
    {
        // The commands go first, so none can run on a basket that DeleteAll has removed;
        // game_work's pointer is cleared right after.
        RemoveStoreCommands();
        TaskList::GetInstance().DeleteAll();
        game_work.toyStoreBasket = nullptr;
        Pelvane::Settings::SetInstance(nullptr);
        ui.Shutdown();
    }

    static KestUI::Component* AddWithText(KestUI::Component* parent, const char* name, const char* text)
    {
        auto* component = new KestUI::Component();
        component->SetName(AsciiString(name));
        parent->AddChild(component);
        SetText(component, text);
        return component;
    }

    static void SetText(KestUI::Component* component, const char* text)
    {
        // GetOrAdd makes the "text" property on first use and finds it again later, so a test can
        // set the same component's text many times.
        component->GetPropertyList(KestUI::UIValueTraits<AsciiString>::kTypeId)
            .GetOrAdd<AsciiString>("text", AsciiString())
            ->SetValue(AsciiString(text));
    }

    // The owner matters: "this" means the owner itself, and "useComponentName" reads the name of
    // the owner's parent.
    static void Run(KestUI::Component* owner, const char* action, const char* argument)
    {
        GetGameCommandHandler().Execute(AsciiString("ToyStoreBasket"), owner,
                                        {AsciiString(action), AsciiString(argument)});
    }

    // Quantities come in line order, so one comparison checks both the amounts and which product
    // came first.
    std::vector<int> Quantities() const
    {
        std::vector<int> out;
        for (int32_t i = 0; i < basket->GetLineCount(); ++i)
            out.push_back(basket->GetLine(i)->quantity);
        return out;
    }

    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    Pelvane::Settings settings;
    MerchTest::InstalledStore store;
    // The command and the test meet in this variable by its name; the command writes the result of
    // the address check there.
    Pelvane::RegisteredVarHandle<bool> addressValid{AsciiString("EmailAddressValid"), false};
    // The player's account names each order.
    Pelvane::RegisteredVarHandle<AsciiString> account{AsciiString("TollamerId"), AsciiString("player-1")};
    MerchBasket* basket = nullptr;
    KestUI::Component* screen = nullptr;
    KestUI::Component* email = nullptr;
};

TEST_F(MerchCommandsTest, TheAddressIsCheckedBeforeAnOrderGoes)
{
    // With a product in the basket, a missing order can only be due to the address.
    basket->AddProductById("P1", 1);
    // In turn: empty, no dot after the '@', nothing before it, two '@', a space, and an empty part
    // between two dots.
    for (const char* bad : {"", "x@y", "@y.z", "x@@y.z", "x y@z.a", "x@y..z"})
    {
        SetText(email, bad);
        Run(email, "validateemail", "this");
        EXPECT_FALSE(addressValid.Get()) << bad;
        // The flag is forced to true so that SendEmail can't rely on it: it has to check the
        // address again, set the flag back to false and send nothing.
        addressValid.Set(true);
        Run(email, "SendEmail", "parvelleScreen.email");
        EXPECT_FALSE(addressValid.Get()) << bad;
    }
    EXPECT_TRUE(store.store.orders.empty());

    // An address with '&' and '=' goes whole to the store, which encodes it.
    SetText(email, "x&items[0][quantity]=99@a.b");
    Run(screen, "ValidateEmail", "parvelleScreen.email");
    EXPECT_TRUE(addressValid.Get());
    Run(screen, "SendEmail", "parvelleScreen.email");
    ASSERT_EQ(store.store.orders.size(), 1u);
    // Mode 0 is the order by e-mail; the web cart's order has mode 1.
    EXPECT_EQ(store.store.orders[0].mode, 0);
    EXPECT_EQ(store.store.orders[0].email, "x&items[0][quantity]=99@a.b");
    EXPECT_EQ(store.store.orders[0].language, "en");
    EXPECT_EQ(store.store.orders[0].deviceId, "player-1");
    EXPECT_TRUE(basket->IsOrderWaiting());
}

TEST_F(MerchCommandsTest, TheWebCartTakesTheBasket)
{
    basket->AddProductById("P2", 2);
    // The path leads to no component, yet the order goes: the web cart needs no e-mail address.
    Run(screen, "OpenStoreURL", "parvelleScreen.nowhere");
    ASSERT_EQ(store.store.orders.size(), 1u);
    EXPECT_EQ(store.store.orders[0].mode, 1);
    EXPECT_EQ(store.store.orders[0].quantities, std::vector<int>{2});
}

TEST_F(MerchCommandsTest, CartActionsNameTheProductInViewOrTheLineOfTheirComponent)
{
    Pelvane::RegisteredVarHandle<AsciiString> inView(AsciiString("toyStoreCurrentId"), AsciiString("P2"));
    // Two adds of P2, in different letter case, share one line of 2; P1 then opens a second line,
    // which gives {2, 1}.
    Run(screen, "AddToCart", "useSelectedItem");
    Run(screen, "ADDTOCART", "UseSelectedItem");
    inView.Set(AsciiString("P1"));
    Run(screen, "AddToCart", "useSelectedItem");
    EXPECT_EQ(Quantities(), (std::vector<int>{2, 1}));

    // A basket line's button: its parent is named by the line number.
    KestUI::Component* line = AddWithText(screen, "basketLine_0", "");
    KestUI::Component* minus = AddWithText(line, "minus", "");
    // The owner is "minus", whose parent "basketLine_0" names the first line: P2 falls from 2 to
    // 1.
    Run(minus, "SubFromCart", "useComponentName");
    EXPECT_EQ(Quantities(), (std::vector<int>{1, 1}));

    // Names that number no line, other sources and actions: nothing.
    for (const char* name : {"basketLine_9", "basketLine_x", "short", "basketLine_-1"})
    {
        KestUI::Component* other = AddWithText(screen, name, "");
        Run(AddWithText(other, "minus", ""), "SubFromCart", "useComponentName");
    }
    // An unknown source and an unknown action leave the basket as it was.
    Run(screen, "AddToCart", "somethingElse");
    Run(screen, "Checkout", "useSelectedItem");
    EXPECT_EQ(Quantities(), (std::vector<int>{1, 1}));
}

} // namespace
