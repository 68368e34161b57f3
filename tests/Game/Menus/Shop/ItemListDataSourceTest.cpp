// The blade and background shop's list: what each page shows, the lock and
// description texts, the "new" marker's animations, the sale sticker, the
// variables of the item in view, the page the shop opens at and the jump to
// an item from a link.
#include "Game/Menus/Lists/ListTestSupport.h"
#include "Game/Menus/Shop/ItemListDataSource.h"
#include "UI/Components/Scrolling/ComponentSwipiePage.h"
#include "UI/Components/Text/ComponentText.h"
#include "support/Fakes/ShopItems.h"

#include "Core/Vars/RegisteredVarRegistry.h"

#include <string>
#include <vector>

namespace
{

using MenusTest::ListFixture;
using Pelvane::AsciiString;
using ShopItems::Shop;

constexpr const char* kPageXml = "<component type=\"Component\" Id=\"itemTemplate\">"
                                 "<component type=\"ComponentText\" Id=\"itemName\"/>"
                                 "<component type=\"ComponentText\" Id=\"itemCategory\"/>"
                                 "<component type=\"ComponentTexture\" Id=\"itemIcon\"/>"
                                 "<component type=\"Component\" Id=\"saleSticker\">"
                                 "<component type=\"ComponentText\" Id=\"stickerText\"/>"
                                 "</component></component>";

// Each variable of the shop as text.
std::string Variable(const char* name)
{
    Pelvane::WeakPtr<Pelvane::IRegisteredVarNode> found;
    if (!Pelvane::RegisteredVarRegistry::GetInstance().Find(AsciiString(name), found))
        return "<none>";
    const Pelvane::SmartPtr<Pelvane::IRegisteredVarNode> node = found.Lock();
    switch (node->GetType())
    {
    case Pelvane::RegisteredVarTypeBool:
        return node->GetBool() ? "true" : "false";
    case Pelvane::RegisteredVarTypeInt:
        return std::to_string(node->GetInt());
    case Pelvane::RegisteredVarTypeUInt:
        return std::to_string(node->GetUInt());
    default:
        return node->GetString().CStr();
    }
}

class ItemListDataSourceTest : public ListFixture
{
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        shop.SetUp();
        shop.Load();
        ItemListDataSource::SetLastViewedPage(-1);
        list = AddList("senseiScreen", "list", kPageXml);
        ASSERT_NE(list, nullptr);
        KestUI::Component* itemTemplate =
            list->FindChild(AsciiString("SwipiePageTemplate"))->FindChild(AsciiString("itemTemplate"));
        for (const char* name : {"newItemIn", "newItemOut", "saleItemOut", "saleIn"})
            AddAnimation(itemTemplate, name, 500);
        texts.texts = {{"BLADE_FREE_NAME", "Free Blade"},
                       {"BLADE_FREE_DESC", "The first blade."},
                       {"BG_ELITE_DESC", "A night sky."},
                       {"BG_ELITE_PREMIUM", "Members only."},
                       {"BLADE_COUNT_LOCKED", "100% sure: slice %d more fruit (%s)"},
                       {"BLADE_COUNT_LOCKED_SINGULAR", "Slice one more fruit"},
                       {"BLADE_PLAIN_LOCKED", "Score %d in zen"},
                       {"SALE_OFF", "{0}% off"}};
        texts.numbered = {{308, "Buy"}, {311, "Unlock"}};
    }

    void TearDown() override
    {
        DestroyAllDataSources();
        shop.TearDown();
        ListFixture::TearDown();
    }

    ItemListDataSource* Open(const char* name = "SwagLink")
    {
        return static_cast<ItemListDataSource*>(
            CreateDataSource(AsciiString(name), AsciiString("senseiScreen.list"), AsciiString("ItemManager"),
                             AsciiString()));
    }

    KestUI::Component* Part(int32_t page, const char* path)
    {
        return list->GetPage(page)->FindComponent(AsciiString((std::string("itemTemplate.") + path).c_str()));
    }

    std::string Text(int32_t page, const char* path)
    {
        return static_cast<KestUI::ComponentText*>(Part(page, path))->GetText().CStr();
    }

    std::string Texture(int32_t page)
    {
        KestUI::ComponentProperty* texture = Part(page, "itemIcon")->FindProperty(AsciiString("texture"));
        return static_cast<KestUI::TypedComponentProperty<AsciiString>*>(texture)->GetValue().CStr();
    }

    // The queued animations as "page:name".
    static std::vector<std::string> Queued(const ItemListDataSource& source)
    {
        std::vector<std::string> queued;
        for (const ItemListDataSource::QueuedAnimation& animation : source.GetQueuedAnimations())
            queued.push_back(std::to_string(animation.page) + ":" + animation.name.CStr());
        return queued;
    }

    bool PlayingOn(int32_t page, const char* animation)
    {
        return Playing(Part(page, "")->GetParent()->FindChild(AsciiString("itemTemplate")), animation);
    }

    Shop shop;
    KestUI::ComponentSwipie* list = nullptr;
};

TEST_F(ItemListDataSourceTest, EveryItemHasAPageWithItsNameKindAndIcon)
{
    ItemListDataSource* source = Open();
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(list->GetNumPages(), ShopItems::kItemCount);

    struct Case
    {
        int32_t page;
        const char* kind;
        const char* icon;
    };
    const Case cases[] = {
        {0, "CODE_SHOP_BLADE", "textures/blade_free.tex"},
        {1, "CODE_SHOP_BLADE", "textures/locked_stroke.tex"},
        {2, "CODE_SHOP_BLADE", "textures/blade_new.tex"},
        {3, "CODE_SHOP_BACKGROUND", "textures/item_bg_free.tex"},
        {4, "CODE_SHOP_ELITE_BACKGROUND", "textures/locked_premium_content.tex"},
        {5, "CODE_SHOP_BLADE", "textures/locked_stroke.tex"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Text(c.page, "itemCategory"), c.kind) << c.page;
        EXPECT_EQ(Texture(c.page), c.icon) << c.page;
    }
    // A name the tables hold is shown as it is, not looked up again; the
    // others keep the page's own text.
    EXPECT_EQ(Text(0, "itemName"), "Free Blade");
    EXPECT_FALSE(static_cast<KestUI::ComponentText*>(Part(0, "itemName"))->GetLocaliseText());
    EXPECT_EQ(Text(1, "itemName"), "");
}

TEST_F(ItemListDataSourceTest, LockTextsFollowTheItemsStateAndItsCounter)
{
    ItemListDataSource* source = Open();
    ASSERT_NE(source, nullptr);
    struct Case
    {
        int32_t item;
        int32_t counter;
        const char* expected;
    };
    const Case cases[] = {
        // Unlocked: the description.
        {0, 0, "The first blade."},
        // Purchase only: the premium text.
        {4, 0, "Members only."},
        // Counting down from 10: the count still to go goes in place of the
        // one "%d" as text; the other "%" signs stay as they are.
        {1, 7, "100% sure: slice 3 more fruit (%s)"},
        {1, 0, "100% sure: slice 10 more fruit (%s)"},
        {1, 25, "100% sure: slice 0 more fruit (%s)"},
        // One to go, with a singular text.
        {1, 9, "Slice one more fruit"},
        // No counter: the locked text as it stands.
        {5, 0, "Score %d in zen"},
    };
    for (const Case& c : cases)
    {
        shop.save.SetValue("fruitSliced", c.counter, false, false);
        EXPECT_EQ(source->GetLockText(*Shop::GetItem(c.item)), c.expected) << c.item << " at " << c.counter;
    }

    // Without a singular text one to go takes the counted one.
    texts.texts.erase("BLADE_COUNT_LOCKED_SINGULAR");
    shop.save.SetValue("fruitSliced", 9, false, false);
    EXPECT_EQ(source->GetLockText(*Shop::GetItem(1)), "100% sure: slice 1 more fruit (%s)");

    // Purchase only without a premium text: the description.
    texts.texts.erase("BG_ELITE_PREMIUM");
    EXPECT_EQ(source->GetLockText(*Shop::GetItem(4)), "A night sky.");

    // A key no table holds gives no text, not the text of the item before.
    EXPECT_EQ(source->GetLockText(*Shop::GetItem(0)), "The first blade.");
    EXPECT_EQ(source->GetLockText(*Shop::GetItem(2)), "");
    texts.texts.erase("BLADE_COUNT_LOCKED");
    EXPECT_EQ(source->GetLockText(*Shop::GetItem(0)), "The first blade.");
    EXPECT_EQ(source->GetLockText(*Shop::GetItem(1)), "");
}

TEST_F(ItemListDataSourceTest, TheNewMarkerComesInOnceAndGoesOnceTheItemIsSeen)
{
    ItemListDataSource* source = Open();
    ASSERT_NE(source, nullptr);
    // Only the new item's page queues it; every page without a sale text
    // lets its sticker go.
    std::vector<std::string> queued = Queued(*source);
    EXPECT_NE(std::find(queued.begin(), queued.end(), "2:newItemIn"), queued.end());
    EXPECT_EQ(std::count_if(queued.begin(), queued.end(),
                            [](const std::string& q) { return q.find("newItem") != std::string::npos; }),
              1);

    // A page out of view is disabled and keeps its animation waiting; in
    // view it plays.
    Frame();
    Frame();
    EXPECT_FALSE(list->GetPage(2)->GetEnabledValue());
    queued = Queued(*source);
    EXPECT_NE(std::find(queued.begin(), queued.end(), "2:newItemIn"), queued.end());
    EXPECT_FALSE(PlayingOn(2, "newItemIn"));
    list->SetCurrentPage(2, true);
    Frame();
    Frame();
    EXPECT_TRUE(PlayingOn(2, "newItemIn"));
    list->GetPage(2)->FindChild(AsciiString("itemTemplate"))->StopAllAnimations();

    // Filled again while still new: it does not come in a second time.
    source->RequestRefresh();
    Frame();
    queued = Queued(*source);
    EXPECT_EQ(std::find(queued.begin(), queued.end(), "2:newItemIn"), queued.end());
    Frame();
    EXPECT_FALSE(PlayingOn(2, "newItemIn"));

    // Seen (equipped), then filled: it goes, once (queued by the fill,
    // played by the next frame).
    ItemManager::GetInstance().EquipItem(0, Shop::GetItem(2));
    source->Reload();
    Frame();
    Frame();
    EXPECT_TRUE(PlayingOn(2, "newItemOut"));
    list->GetPage(2)->FindChild(AsciiString("itemTemplate"))->StopAllAnimations();
    source->RequestRefresh();
    Frame();
    Frame();
    EXPECT_FALSE(PlayingOn(2, "newItemOut"));
    EXPECT_FALSE(source->GetEntries()[2].newMarker);
}

TEST_F(ItemListDataSourceTest, TheSaleStickerFollowsTheProductsSettings)
{
    ShopItems::Product("20002")->customJSON = R"({"saleAnimationIn":"saleIn","string":"SALE_OFF","stringValue":"50"})";
    ShopItems::Product("10001")->customJSON = R"({"saleAnimationIn":"saleIn","animation":"x"})";
    ShopItems::Product("10002")->customJSON = R"({"string":"SALE_OFF"})";
    ShopItems::Product("20001")->customJSON = "{not json";
    ShopItems::Product("10003")->customJSON = R"({"saleAnimationIn":7})";
    ItemListDataSource* source = Open();
    ASSERT_NE(source, nullptr);
    const std::vector<std::string> queued = Queued(*source);
    auto has = [&](const char* q) { return std::find(queued.begin(), queued.end(), q) != queued.end(); };

    // Locked and on sale: the sticker shows with its text.
    EXPECT_TRUE(has("4:saleIn"));
    EXPECT_TRUE(Part(4, "saleSticker")->GetEnabledValue());
    EXPECT_EQ(Text(4, "saleSticker.stickerText"), "50% off");
    // Owned: no sale animation, and the sticker is left as it was.
    EXPECT_FALSE(has("0:saleIn"));
    EXPECT_FALSE(has("0:saleItemOut"));
    // No sale animation named: the sticker goes; the text without a value.
    EXPECT_FALSE(Part(1, "saleSticker")->GetEnabledValue());
    EXPECT_EQ(Text(1, "saleSticker.stickerText"), "% off");
    // Settings that do not parse, or none at all: the sale goes out.
    EXPECT_TRUE(has("3:saleItemOut"));
    EXPECT_TRUE(has("5:saleItemOut"));
    // An animation that is no text plays nothing.
    EXPECT_FALSE(has("2:saleItemOut"));
    EXPECT_EQ(std::count_if(queued.begin(), queued.end(),
                            [](const std::string& q) { return q.rfind("2:sale", 0) == 0; }),
              0);
}

TEST_F(ItemListDataSourceTest, TheItemInViewGoesIntoTheVariables)
{
    ItemListDataSource* source = Open();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(Variable("itemManagerLocked"), "true");

    list->SetCurrentPage(4, true);
    PutDataSourcePageToVars(AsciiString("SwagLink"), AsciiString());
    EXPECT_EQ(Variable("itemManagerPremium"), "true");
    EXPECT_EQ(Variable("itemManagerCost"), std::to_string(ShopItems::Cost(4)));
    EXPECT_EQ(Variable("itemManagerIsEquipped"), "false");
    EXPECT_EQ(Variable("itemManagerSelectedId"), std::to_string(ShopItems::Hash("bg_elite")));
    EXPECT_EQ(Variable("itemManagerDesc"), "Members only.");
    EXPECT_EQ(Variable("itemManagerPurchaseText"), "Buy");
    EXPECT_EQ(Variable("itemManagerHint"), "");
    EXPECT_EQ(ItemListDataSource::GetLastViewedPage(), 4);

    list->SetCurrentPage(0, true);
    PutDataSourcePageToVars(AsciiString("SwagLink"), AsciiString());
    EXPECT_EQ(Variable("itemManagerPremium"), "false");
    EXPECT_EQ(Variable("itemManagerIsEquipped"), "true");
    EXPECT_EQ(Variable("itemManagerPurchaseText"), "Unlock");
    // Only the lock information touches the lock state.
    EXPECT_EQ(Variable("itemManagerLocked"), "true");
    PutDataSourcePageToVars(AsciiString("SwagLink"), AsciiString("lockinfo"));
    EXPECT_EQ(Variable("itemManagerLocked"), "false");
    EXPECT_EQ(Variable("itemManagerLockChanged"), "true");
    PutDataSourcePageToVars(AsciiString("SwagLink"), AsciiString("LockInfo"));
    EXPECT_EQ(Variable("itemManagerLockChanged"), "false");
    EXPECT_EQ(Variable("itemManagerDesc"), "The first blade.");

    // The variables go with the source.
    DestroyDataSource(AsciiString("SwagLink"));
    EXPECT_EQ(Variable("itemManagerDesc"), "<none>");
}

TEST_F(ItemListDataSourceTest, TheShopOpensAtTheLinkedItemOnceThenWhereThePlayerLeftIt)
{
    auto* title = new KestUI::ComponentText();
    title->SetName(AsciiString("titleText"));
    Add("senseiScreen.rightSide.rightBack.description")->AddChild(title);
    title->SetText(AsciiString("TITLE"));

    texts.launch = {{"targetScreen", "senseiScreen"}, {"targetItem", "20001"}};
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(list->GetCurrentPage(), 3);
    EXPECT_EQ(texts.launch["hasOpenedSwag"], "true");
    // Every lock text was laid out on the title, which keeps its own.
    EXPECT_EQ(std::string(title->GetText().CStr()), "TITLE");

    list->SetCurrentPage(5, true);
    PutDataSourcePageToVars(AsciiString("SwagLink"), AsciiString());
    DestroyDataSource(AsciiString("SwagLink"));
    list->SetCurrentPage(0, true);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(list->GetCurrentPage(), 5);

    // A link while the shop is open brings its item into view.
    EXPECT_TRUE(SelectShopItemByLink("20002"));
    EXPECT_EQ(list->GetCurrentPage(), 4);
    EXPECT_FALSE(SelectShopItemByLink("99999"));
    EXPECT_FALSE(SelectShopItemByLink("2000"));
    EXPECT_EQ(list->GetCurrentPage(), 4);
    DestroyDataSource(AsciiString("SwagLink"));
    EXPECT_FALSE(SelectShopItemByLink("20002"));
    // Only the shop's own source answers a link.
    ASSERT_NE(Open("OtherName"), nullptr);
    EXPECT_FALSE(SelectShopItemByLink("20002"));
}

} // namespace
