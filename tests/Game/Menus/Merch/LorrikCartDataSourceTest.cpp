// The gift cart: which catalogue products each page lists and in what order,
// what an entry puts into the cart's variables, the page a new cart opens
// at, and a link's jump to an entry (its page remembered for the next cart,
// its entry brought into view once the list exists).
#include "Game/Menus/Lists/ListTestSupport.h"
#include "Game/Menus/Merch/LorrikCartDataSource.h"
#include "UI/Components/Scrolling/ComponentSwipiePage.h"
#include "UI/Components/Text/ComponentText.h"

#include "Core/Vars/RegisteredVarRegistry.h"
#include "Services/Store/ProductCatalogue.h"

#include <string>
#include <vector>

namespace
{

using MenusTest::ListFixture;
using Pelvane::AsciiString;

// Checks gift carts against a catalogue built from kProducts and a small text table. SetUp makes
// the cart variables and fills the catalogue before a test opens a cart through the data source
// registry; the cart's results are then read from its entries, from its list pages or, with
// Variable, from the registered variables. The selected page and the pending page and item live
// outside the carts, so one cart or link can leave them for the next, and ClearLorrikCartTexts
// empties them between tests.
constexpr const char* kPageXml = "<component type=\"ComponentTexture\" Id=\"purchaseItem\">"
                                 "<component type=\"ComponentText\" Id=\"numberText\"/>"
                                 "<component type=\"ComponentText\" Id=\"typeText\"/>"
                                 "<component type=\"ComponentTexture\" Id=\"insideTexture\"/>"
                                 "<component type=\"Component\" Id=\"itemMessage\">"
                                 "<component type=\"ComponentText\" Id=\"itemText\"/>"
                                 "</component></component>";

std::string Variable(const char* name)
{
    Pelvane::WeakPtr<Pelvane::IRegisteredVarNode> found;
    if (!Pelvane::RegisteredVarRegistry::GetInstance().Find(AsciiString(name), found))
        return "<none>";
    const Pelvane::SmartPtr<Pelvane::IRegisteredVarNode> node = found.Lock();
    if (node->GetType() == Pelvane::RegisteredVarTypeInt)
        return std::to_string(node->GetInt());
    return node->GetString().CStr();
}

// One catalogue row, which SetUp turns into a StoreProduct.
struct Product
{
    const char* id;
    // Holds page and slot in one number: 50107 is slot 7 of page 50100. It is separate from the id
    // so that two products can share a slot, as 50105 and 50106 do.
    int position;
    // Decides the entry's kind: "category" gives 0, "item" 1, "popup" 2 and an empty string 3, the
    // locked entry.
    const char* parameters;
    // The stem of the text keys: CART_STAR leads to CART_STAR_TITLE and CART_STAR_DESC.
    const char* key;
    int quantity;
    const char* json;
};

// The top page: two categories (slots 1 and 2) and an item; the inner page
// 1 (the first category's) holds items, two of them in one slot listed
// last-id first; page 12 one item. 40001 is no cart product.
const Product kProducts[] = {
    {"50002", 50002, "category", "CART_TOOLS", 0, ""},
    {"50001", 50001, "category", "CART_FRUIT", 0, ""},
    {"50003", 50003, "item", "CART_STAR", 5, "{\"animation\": \"saleBounce\", \"string\": \"SALE\", \"stringValue\": \"2\"}"},
    {"50107", 50107, "item", "CART_PEACH", 3, ""},
    {"50106", 50105, "popup", "AB", 1, ""},
    {"50105", 50105, "item", "CART_BERRY", 4, "not json"},
    {"50104", 50104, "", "CART_SECRET", 1, ""},
    {"51205", 51205, "item", "CART_FAR", 2, ""},
    {"40001", 50101, "item", "CART_OTHER", 1, ""},
};

class LorrikCartDataSourceTest : public ListFixture
{
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        CreateLorrikCartVariables();
        ClearLorrikCartTexts();
        Pelvane::ProductCatalogue& catalogue = Pelvane::ProductCatalogue::GetInstance();
        catalogue.Clear();
        for (const Product& p : kProducts)
        {
            Pelvane::StoreProduct record;
            record.SetCatalogueId(p.id);
            // Product 40001 has position 50101, which would put it on the first category's page;
            // only its other category keeps it out of the cart.
            record.categoryId = p.id[0] == '4' ? "40000" : LorrikCartDataSource::kCategoryId;
            record.position = p.position;
            record.customParameters = p.parameters;
            record.translationKey = AsciiString(p.key);
            // Drops the five characters of "CART_", so CART_STAR becomes STAR and its icon text is
            // found under STAR_ICON. The key AB has no such prefix and stays whole.
            record.description = std::string(p.key).substr(0, 4) == "CART" ? std::string(p.key).substr(5) : p.key;
            record.qtyInPack = p.quantity;
            record.cost = p.quantity * 10;
            record.customJSON = p.json;
            catalogue.AddProduct(&record);
        }
        // Some texts are there to be passed over: "Unused" would show if a locked entry took its
        // ordinary description, and "Cut too far" if the two-character key AB were shortened to
        // nothing before "_MENU_TITLE".
        texts.texts = {{"CART_FR_MENU_TITLE", "Fruit"},   {"CART_TOOLS_TITLE", "Tools"},
                       {"CART_STAR_TITLE", "Starfruit"},  {"CART_STAR_DESC", "{0} starfruit for a friend"},
                       {"STAR_ICON", "SF"},               {"CART_SECRET_LOCKED", "Not yet"},
                       {"CART_SECRET_DESC", "Unused"},    {"AB_TITLE", "Short key"},
                       {"_MENU_TITLE", "Cut too far"},    {"SALE", "{0} for 1"}};
    }

    void TearDown() override
    {
        // The carts go before the variables they write to; the base TearDown would destroy them
        // only after those were released.
        DestroyAllDataSources();
        ClearLorrikCartTexts();
        Pelvane::ProductCatalogue::GetInstance().Clear();
        ReleaseLorrikCartVariables();
        ListFixture::TearDown();
    }

    KestUI::ComponentSwipie* AddCartList()
    {
        KestUI::ComponentSwipie* list = AddList("lorrikScreen.storeList", "swipeList", kPageXml);
        // The animation is put on the template, and the pages made from it carry it too, so this
        // has to happen before a cart fills the list.
        if (list != nullptr)
            AddAnimation(list->FindChild(AsciiString("SwipiePageTemplate"))->FindChild(AsciiString("purchaseItem")),
                         "saleBounce", 500);
        return list;
    }

    // Makes a cart through the registry, which keeps it until it is destroyed by name or with all
    // the others. The extra text is a page number, "SELECTED" or empty; a page left pending by a
    // link decides where the cart opens. Tests with several carts give each its own name, because
    // a lookup reaches the first match.
    static LorrikCartDataSource* Open(const char* extra, const char* name = "lorrikLink")
    {
        return static_cast<LorrikCartDataSource*>(CreateDataSource(
            AsciiString(name), AsciiString(LorrikCartDataSource::kListPath), AsciiString("LorrikCart"),
            AsciiString(extra)));
    }

    // Writes each entry as id and kind, such as "50104:3", so one comparison covers order and kind
    // together.
    static std::vector<std::string> Ids(const LorrikCartDataSource& cart)
    {
        std::vector<std::string> ids;
        for (const LorrikCartEntry& entry : cart.GetEntries())
            ids.push_back(std::string(entry.catalogueId.CStr()) + ":" + std::to_string(entry.kind));
        return ids;
    }
};

TEST_F(LorrikCartDataSourceTest, EachPageListsItsProductsBySlotThenId)
{
    LorrikCartDataSource* top = Open("");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetPageNumber(), 50000);
    EXPECT_EQ(Variable("lorrikCurrentCategory"), "50000");
    EXPECT_EQ(Ids(*top), (std::vector<std::string>{"50001:0", "50002:0", "50003:1"}));

    // Equal slots come in catalogue id order whatever the catalogue's order.
    LorrikCartDataSource* inner = Open("50100", "inner");
    // Slots 4, 5, 5 and 7: 50105 and 50106 share position 50105, and the id settles their order
    // although the table has 50106 first.
    EXPECT_EQ(Ids(*inner), (std::vector<std::string>{"50104:3", "50105:1", "50106:2", "50107:1"}));
    EXPECT_EQ(Ids(*Open("51200", "far")), (std::vector<std::string>{"51205:1"}));
    EXPECT_TRUE(Open("50900", "empty")->GetEntries().empty());
}

TEST_F(LorrikCartDataSourceTest, PagesShowQuantityIconPanelAndPromotion)
{
    KestUI::ComponentSwipie* list = AddCartList();
    ASSERT_NE(list, nullptr);
    // The list already exists, so making the cart fills its three pages at once and no frame is
    // needed.
    Open("");
    ASSERT_EQ(list->GetNumPages(), 3);
    auto text = [&](int32_t page, const char* path) {
        return std::string(static_cast<KestUI::ComponentText*>(
                               list->GetPage(page)->FindComponent(AsciiString((std::string("purchaseItem.") + path).c_str())))
                               ->GetText()
                               .CStr());
    };
    EXPECT_EQ(text(2, "numberText"), "x5");
    EXPECT_EQ(text(2, "typeText"), "SF");
    // The product's JSON names the text SALE, "{0} for 1", and its stringValue 2 replaces the
    // marker.
    EXPECT_EQ(text(2, "itemMessage.itemText"), "2 for 1");
    EXPECT_EQ(text(0, "numberText"), "") << "a category shows no quantity";
    EXPECT_TRUE(Playing(list->GetPage(2)->FindChild(AsciiString("purchaseItem")), "saleBounce"));
}

TEST_F(LorrikCartDataSourceTest, AnEntryInViewFillsTheVariables)
{
    LorrikCartDataSource* top = Open("");
    // The variables are filled from the cart's entries by index, so this works without any list on
    // the screen.
    top->PutPageToVars(2, AsciiString());
    EXPECT_EQ(Variable("lorrikSelectedTitle"), "Starfruit");
    EXPECT_EQ(Variable("lorrikSelectedDesc"), "5 starfruit for a friend");
    EXPECT_EQ(Variable("lorrikSelectedDialog"), "SF");
    // SetUp prices a product at ten times its quantity, here 5 * 10.
    EXPECT_EQ(Variable("lorrikSelectedCost"), "50");
    EXPECT_EQ(Variable("lorrikSelectedId"), "50003");
    EXPECT_EQ(Variable("lorrikCurrentItemType"), "1");
    EXPECT_EQ(GetLorrikSelectedPage(), "50000");

    // A category's title may be its key less three characters and
    // "_MENU_TITLE"; viewing it selects its page.
    top->PutPageToVars(0, AsciiString());
    EXPECT_EQ(Variable("lorrikSelectedTitle"), "Fruit");
    EXPECT_EQ(Variable("lorrikSelectedCost"), "50") << "only an item sets the cost";
    EXPECT_EQ(GetLorrikSelectedPage(), "50100");
    top->PutPageToVars(1, AsciiString());
    // A category's slot gives its page: slot 2 is 50000 + 2 * 100.
    EXPECT_EQ(GetLorrikSelectedPage(), "50200");
    top->PutPageToVars(7, AsciiString());
    EXPECT_EQ(Variable("lorrikSelectedId"), "50002") << "an index outside the entries changes nothing";

    LorrikCartDataSource* inner = Open("50100", "inner");
    inner->PutPageToVars(0, AsciiString());
    EXPECT_EQ(Variable("lorrikSelectedDesc"), "Not yet") << "a locked entry tells its locked text";
    // CART_SECRET has no title text, so the title is emptied and the previous entry's does not
    // linger.
    EXPECT_EQ(Variable("lorrikSelectedTitle"), "");
    inner->PutPageToVars(2, AsciiString());
    EXPECT_EQ(Variable("lorrikSelectedTitle"), "Short key") << "a key of two characters is never cut";
    EXPECT_EQ(Variable("lorrikCurrentItemType"), "2");
}

TEST_F(LorrikCartDataSourceTest, ACartMadeWithSelectedOpensTheCategoryLastViewed)
{
    Open("")->PutPageToVars(0, AsciiString());
    // The selected page is not part of the cart, so it is still there for the next one after this.
    DestroyAllDataSources();
    LorrikCartDataSource* cart = Open("SELECTED");
    EXPECT_EQ(cart->GetPageNumber(), 50100);
    EXPECT_EQ(Variable("lorrikCurrentCategory"), "50100");
    EXPECT_EQ(Ids(*cart).size(), 4u);
}

TEST_F(LorrikCartDataSourceTest, ALinkRemembersThePageOfAnyPositionForTheNextCart)
{
    struct Case
    {
        const char* position;
        bool stored;
        const char* page;
    };
    // A position below 50000 counts from the top page, so "1205" means 51205 on page 51200 and "3"
    // is on page 50000. A sign, a letter or an empty text is refused and leaves both pending
    // values empty.
    const Case cases[] = {
        {"1205", true, "51200"}, {"51205", true, "51200"}, {"50107", true, "50100"}, {"3", true, "50000"},
        {"-105", false, ""},     {"12x", false, ""},       {"", false, ""},
    };
    for (const Case& c : cases)
    {
        ClearLorrikCartTexts();
        EXPECT_FALSE(SelectLorrikItemByLink(c.position)) << "no cart is open: " << c.position;
        EXPECT_EQ(GetLorrikPendingPage(), c.page) << c.position;
        // The item is kept exactly as the link wrote it: "1205" is not extended to "51205".
        EXPECT_EQ(GetLorrikPendingItem(), c.stored ? c.position : "") << c.position;
    }

    ClearLorrikCartTexts();
    SelectLorrikItemByLink("51205");
    LorrikCartDataSource* cart = Open("targetItem");
    EXPECT_EQ(cart->GetPageNumber(), 51200);
    EXPECT_EQ(cart->GetTarget(), "51205");
    // The new cart takes over both pending values and clears them, so a later cart does not jump
    // again.
    EXPECT_TRUE(GetLorrikPendingPage().empty());
    EXPECT_TRUE(GetLorrikPendingItem().empty());
}

TEST_F(LorrikCartDataSourceTest, TheTargetIsSoughtEveryFrameUntilItsEntryIsThere)
{
    KestUI::Component* screen = Add("lorrikScreen");
    for (const char* name : {"priceIn", "refreshSelected_Item", "refreshSelected_Category"})
        AddAnimation(screen, name, 500);
    SelectLorrikItemByLink("50107");
    // The extra text is empty, yet the cart opens at the link's page and not at the top.
    LorrikCartDataSource* cart = Open("");
    EXPECT_EQ(cart->GetPageNumber(), 50100);
    for (int frame = 0; frame < 3; ++frame)
        Frame();
    EXPECT_EQ(cart->GetTarget(), "50107") << "no list yet";
    EXPECT_EQ(Variable("lorrikCartPushItem"), "-1");

    ASSERT_NE(AddCartList(), nullptr);
    Frame();
    EXPECT_TRUE(cart->GetTarget().empty());
    // Page 50100 lists 50104, 50105, 50106 and 50107, so the target's index is 3; -1 stood for no
    // entry found yet.
    EXPECT_EQ(Variable("lorrikCartPushItem"), "3");
    EXPECT_TRUE(Playing(screen, "priceIn"));

    // A link while the cart is open: the next cart's page and item are
    // remembered, and the screen is told to bring it in.
    EXPECT_TRUE(SelectLorrikItemByLink("50002"));
    // The kind of the linked product picks the animation: 50002 is a category, 50105 below an
    // item.
    EXPECT_TRUE(Playing(screen, "refreshSelected_Category"));
    EXPECT_EQ(GetLorrikPendingPage(), "50000");
    EXPECT_TRUE(SelectLorrikItemByLink("50105"));
    EXPECT_TRUE(Playing(screen, "refreshSelected_Item"));
}

} // namespace
