/*
 * Runs the item manager against real files in a temporary folder: each test writes a list, and
 * sometimes a save, loads the manager and checks ownership, the equipped slots, the wallet counts
 * and the log. Slot 0 holds a blade and slot 1 a background. What is owned comes from the wallet,
 * the achievements and the list's requirements, while the save adds only the seen flags and the
 * equipped choice. The wallet, catalogue, achievements and item manager are singletons shared by
 * the tests, so the base fixture resets them around each one, and a test must set up its state
 * before it calls Load.
 */
#include "Game/Menus/Shop/ItemTestSupport.h"

#include "Core/Vars/RegisteredVarRef.h"
#include "Game/Menus/Shop/SlashModifierItem.h"
#include "Services/Framework/Event.h"
#include "Services/Framework/EventDispatcher.h"
#include "support/Graphics/TestTexture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using ItemTest::Hash;

// The achievements the ownership cases name: one queued, one unlocked, one
// not yet earned.
constexpr const char* kAchievements = R"(<achievementManagerFile>
  <achievement id="blade_queued" name="A1" type="SCORE" total="10"/>
  <achievement id="blade_unlocked" name="A2" type="SCORE" total="10"/>
  <achievement id="blade_pending" name="A3" type="SCORE" total="10"/>
</achievementManagerFile>)";

// Adds the products that the lists below refer to. Category 10000 makes a product a blade and
// 20000 a background, and an item enters the game only if its iap_id leads to a product in one of
// these two.
class ItemManagerTest : public ItemTest::Fixture
{
protected:
    void SetUp() override
    {
        // The base must run first: it clears the catalogue, so products added before it would be
        // lost.
        Fixture::SetUp();
        AddProduct("10001", "10000", "STORE_FREE");
        AddProduct("10002", "10000");
        AddProduct("10003", "10000");
        AddProduct("10004", "10000");
        AddProduct("10005", "10000");
        AddProduct("10006", "10000");
        // A product that exists but has a category of neither kind, so that an item naming it is
        // dropped for its category and not for an absent product.
        AddProduct("10007", "blades");
        AddProduct("20001", "20000");
        AddProduct("20002", "20000", "STORE_PREMIUM_BG");
    }

    // Blades and backgrounds over the products above.
    void WriteStandardList()
    {
        // Ten entries, of which Load keeps eight: old_category has the wrong category and not_sold
        // has no product. The types are written in mixed case on purpose, and slash_modifier and
        // Background must still count as a blade and a background. Empty requirements tie an item
        // to the achievement whose id equals the item's name.
        WriteList(R"(
            <item name="free" iap_id="10001" type="SLASH_MODIFIER" texture="icon_free"/>
            <item name="blade_queued" iap_id="10002" type="slash_modifier"><requirements/></item>
            <item name="blade_unlocked" iap_id="10003" type="SLASH_MODIFIER"><requirements/></item>
            <item name="blade_pending" iap_id="10004" type="SLASH_MODIFIER"><requirements/></item>
            <item name="no_achievement" iap_id="10005" type="SLASH_MODIFIER"><requirements/></item>
            <item name="premium_blade" iap_id="10006" type="SLASH_MODIFIER">
              <requirements purchase_only="true"/></item>
            <item name="old_category" iap_id="10007" type="SLASH_MODIFIER"/>
            <item name="not_sold" iap_id="19999" type="SLASH_MODIFIER"/>
            <item name="bg_free" iap_id="20001" type="BACKGROUND" texture="bg_free" falloff="0.3" tiles="true"/>
            <item name="bg_premium" iap_id="20002" type="Background" texture="bg_premium">
              <requirements purchase_only="true"/></item>
        )");
    }

    // Loads the standard list with one achievement queued and one unlocked. The order matters:
    // ItemManager::Load settles what is owned, so the achievements and their state in the save
    // data have to be there before it runs.
    void LoadStandard()
    {
        WriteText("data/Config/achievementList.xml", kAchievements);
        AchievementManager::GetInstance().Load();
        game_work.saveData->QueueAchievement("blade_queued", Hash("blade_queued"));
        game_work.saveData->MarkAchievementUnlocked("blade_unlocked", Hash("blade_unlocked"));
        WriteStandardList();
        ItemManager::GetInstance().Load();
    }

    // Reads the badge flag through the variable registry by its name. The check is an EXPECT
    // because gtest's ASSERT macros cannot be used in a function that returns a value.
    static bool HasNewItem()
    {
        Pelvane::RegisteredVarRef ref(Pelvane::AsciiString("hasNewItem"));
        EXPECT_TRUE(ref.Resolve());
        return ref.GetBool();
    }
};

// --- Loading and ownership

TEST_F(ItemManagerTest, TheWalletAchievementsAndRequirementsDecideWhatIsOwned)
{
    LoadStandard();
    struct Case
    {
        const char* name;
        const char* id;
        bool owned;
        bool seen;
    };
    // The seen column is true for locked items as well, so they raise no badge. Only
    // no_achievement is both owned and unseen, which makes it the single source of the badge in
    // the standard list.
    const Case cases[] = {
        {"free", "10001", true, true},                    // no requirements
        {"blade_queued", "10002", true, true},            // its achievement is queued
        {"blade_unlocked", "10003", true, true},          // its achievement is unlocked
        {"blade_pending", "10004", false, true},          // its achievement is not earned yet
        {"no_achievement", "10005", true, false},         // requirements naming no achievement
        {"premium_blade", "10006", false, true},          // only bought
        {"bg_free", "20001", true, true},                 //
        {"bg_premium", "20002", false, true},             //
    };
    ItemManager& items = ItemManager::GetInstance();
    for (const Case& c : cases)
    {
        const Item* item = Find(c.name);
        // Fatal, because the next lines dereference the item.
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(!item->IsLocked(), c.owned) << c.name;
        // Loading writes ownership into the wallet: the fixture set every count to 0, so a 1 here
        // was granted by Load.
        EXPECT_EQ(Count(c.id), c.owned ? 1 : 0) << c.name;
        EXPECT_EQ(item->IsSeen(), c.seen) << c.name;
    }
    EXPECT_EQ(items.GetItemCount(), 8u);
    // The five are free, blade_queued, blade_unlocked, no_achievement and bg_free.
    EXPECT_EQ(items.GetUnlockedCount(), 5);
    EXPECT_TRUE(HasNewItem());
    EXPECT_EQ(items.GetItemsOfType(Item::kSlashModifier).size(), 6u);
    EXPECT_EQ(items.GetItemsOfType(Item::kBackground).size(), 2u);
    // The first item of each type in the file is equipped.
    EXPECT_EQ(items.GetEquippedItem(0), Find("free"));
    EXPECT_EQ(items.GetEquippedItem(1), Find("bg_free"));
}

// Seven entries go in and one comes out. The first three fail on their product, the next three on
// their type: a number such as 0 is no more accepted than an unknown word or no type at all.
TEST_F(ItemManagerTest, ItemsWithoutAProductOfTheTwoCategoriesOrAKnownTypeDoNotExist)
{
    WriteList(R"(
        <item name="old_category" iap_id="10007" type="SLASH_MODIFIER"/>
        <item name="not_sold" iap_id="19999" type="SLASH_MODIFIER"/>
        <item name="no_id" type="SLASH_MODIFIER"/>
        <item name="sword" iap_id="10001" type="SWORD"/>
        <item name="untyped" iap_id="10002"/>
        <item name="numbered" iap_id="10003" type="0"/>
        <item name="kept" iap_id="10004" type="SLASH_MODIFIER"/>
    )");
    PelvaneTest::LogCapture log;
    ItemManager::GetInstance().Load();
    EXPECT_EQ(ItemManager::GetInstance().GetItemCount(), 1u);
    EXPECT_NE(Find("kept"), nullptr);
    // The name is searched with its quotes, so each warning has to name the item itself.
    for (const char* name : {"sword", "untyped", "numbered"})
        EXPECT_TRUE(log.Contains(std::string("\"") + name + "\"", Pelvane::LogLevel::Warning)) << name;
    // A product that is not an item of the list is not granted either.
    EXPECT_EQ(Count("10001"), 0);
}

TEST_F(ItemManagerTest, AMissingListLeavesNoItemsAndBothSlotsEmpty)
{
    // The capture has to exist before Load for the error to land in it. No list is written, so the
    // file is absent from the mounted data folder.
    PelvaneTest::LogCapture log;
    ItemManager& items = ItemManager::GetInstance();
    items.Load();
    EXPECT_TRUE(log.Contains("Config/itemList.xml", Pelvane::LogLevel::Error));
    EXPECT_EQ(items.GetItemCount(), 0u);
    EXPECT_EQ(items.GetEquippedItem(0), nullptr);
    EXPECT_EQ(items.GetEquippedItem(1), nullptr);
    // With nothing equipped there is no item to supply a sound, and both calls report false
    // instead of failing.
    EXPECT_FALSE(items.PlaySwipeSound(1.0f, 1.0f));
    EXPECT_FALSE(items.PlayComboSound(0));
    EXPECT_EQ(items.GetUnlockedCount(), 0);
}

TEST_F(ItemManagerTest, LoadingAgainReplacesTheEarlierItems)
{
    LoadStandard();
    ItemManager& items = ItemManager::GetInstance();
    const size_t count = items.GetItemCount();
    WriteList(R"(<item name="only" iap_id="10001" type="SLASH_MODIFIER"/>)");
    items.Load();
    EXPECT_EQ(items.GetItemCount(), 1u);
    // Guards the test itself: had the first load also left one item, the count of 1 above would
    // prove nothing.
    EXPECT_NE(count, 1u);
    EXPECT_EQ(Find("blade_queued"), nullptr);
    EXPECT_EQ(items.GetEquippedItem(0), Find("only"));
    // The new list has no background, so the slot must become empty and not keep a pointer to an
    // item of the first load.
    EXPECT_EQ(items.GetEquippedItem(1), nullptr);
    EXPECT_EQ(items.GetItemsOfType(Item::kBackground).size(), 0u);
}

// --- The item save

TEST_F(ItemManagerTest, SaveKeepsSeenFlagsAndEquippedItemsOfOwnedItemsOnly)
{
    LoadStandard();
    ItemManager& items = ItemManager::GetInstance();
    items.EquipItem(0, Find("blade_queued"));
    // Not owned: equipped (a preview) but never written as equipped.
    items.EquipItem(1, Find("bg_premium"));
    ASSERT_TRUE(items.Save());
    const std::string text = ReadSave();
    EXPECT_NE(text.find("<item_save_file version="), std::string::npos) << text;
    // Cuts the save into its two sections, since the same item name can stand in both. The second
    // argument of substr is a length, hence the difference of the two positions. If a section is
    // absent, find returns npos and substr throws, which fails the test.
    const std::string bought = text.substr(text.find("<boughtItems>"), text.find("</boughtItems>") - text.find("<boughtItems>"));
    const std::string worn = text.substr(text.find("<equippedItems>"));
    for (const char* name : {"free", "blade_queued", "blade_unlocked", "no_achievement", "bg_free"})
        EXPECT_NE(bought.find(std::string("name=\"") + name + "\""), std::string::npos) << name;
    // Searched in the whole text, so a locked item may appear in neither section, although
    // bg_premium is in slot 1 at this moment.
    for (const char* name : {"blade_pending", "premium_blade", "bg_premium"})
        EXPECT_EQ(text.find(std::string("name=\"") + name + "\""), std::string::npos) << name;
    EXPECT_NE(bought.find(R"(name="no_achievement" seen="false")"), std::string::npos) << bought;
    EXPECT_NE(bought.find(R"(name="free" seen="true")"), std::string::npos) << bought;
    EXPECT_NE(worn.find(R"(name="blade_queued")"), std::string::npos) << worn;
    EXPECT_EQ(worn.find("bg_"), std::string::npos) << worn;
    // No temporary file may be left beside the save once Save has succeeded.
    EXPECT_FALSE(HostExists("save/ItemSave.xml.tmp"));

    // Read back: the same flags and the same equipped blade.
    items.Load();
    EXPECT_EQ(items.GetEquippedItem(0), Find("blade_queued"));
    // The save names no background because the preview was not owned, so the slot falls back to
    // the first background of the list.
    EXPECT_EQ(items.GetEquippedItem(1), Find("bg_free"));
    EXPECT_FALSE(Find("no_achievement")->IsSeen());
}

TEST_F(ItemManagerTest, OnlyTheExactTextTrueReadsAsSeen)
{
    struct Case
    {
        const char* attribute;
        bool seen;
    };
    const Case cases[] = {{R"(seen="true")", true}, {R"(seen="TRUE")", false}, {R"(seen="1")", false},
                          {R"(seen="")", false},    {"", false}};
    // An owned item that is not equipped (equipping marks an item seen).
    game_work.saveData->MarkAchievementUnlocked("blade_unlocked", Hash("blade_unlocked"));
    // The free blade comes first and takes the slot by default, which leaves blade_unlocked as the
    // only item that can be unseen. That is why the badge below is exactly the opposite of its
    // seen flag.
    WriteList(R"(<item name="free" iap_id="10001" type="SLASH_MODIFIER"/>
                 <item name="blade_unlocked" iap_id="10003" type="SLASH_MODIFIER"><requirements/></item>)");
    for (const Case& c : cases)
    {
        WriteSave(std::string(R"(<item_save_file version="1.0"><boughtItems><item name="blade_unlocked" )") +
                  c.attribute + R"(/></boughtItems><equippedItems/></item_save_file>)");
        ItemManager::GetInstance().Load();
        ASSERT_NE(Find("blade_unlocked"), nullptr);
        EXPECT_EQ(Find("blade_unlocked")->IsSeen(), c.seen) << c.attribute;
        EXPECT_EQ(HasNewItem(), !c.seen) << c.attribute;
    }
}

// The save claims two purchase-only items, an unknown name and an empty name. None of them may
// change the wallet, and the equipped entries for items not owned give way to the defaults.
TEST_F(ItemManagerTest, TheSaveGrantsNothingTheWalletDoesNotHold)
{
    WriteStandardList();
    WriteSave(R"(<item_save_file version="1.0">
        <boughtItems>
          <item name="premium_blade" seen="true"/>
          <item name="bg_premium" seen="false"/>
          <item name="unknown" seen="true"/>
          <item name="" seen="true"/>
        </boughtItems>
        <equippedItems>
          <item name="premium_blade"/>
          <item name="bg_premium"/>
        </equippedItems>
      </item_save_file>)");
    PelvaneTest::LogCapture log;
    ItemManager& items = ItemManager::GetInstance();
    items.Load();
    EXPECT_TRUE(log.Contains("\"bg_premium\" as equipped", Pelvane::LogLevel::Info));
    EXPECT_TRUE(Find("premium_blade")->IsLocked());
    EXPECT_TRUE(Find("bg_premium")->IsLocked());
    EXPECT_EQ(Count("10006"), 0);
    EXPECT_EQ(Count("20002"), 0);
    EXPECT_EQ(items.GetEquippedItem(0), Find("free"));
    EXPECT_EQ(items.GetEquippedItem(1), Find("bg_free"));

    // Once bought, the same save equips them.
    Pelvane::Wallet::GetInstance().SetItemCount("10006", 1);
    Pelvane::Wallet::GetInstance().SetItemCount("20002", 1);
    items.Load();
    EXPECT_EQ(items.GetEquippedItem(0), Find("premium_blade"));
    EXPECT_EQ(items.GetEquippedItem(1), Find("bg_premium"));
}

TEST_F(ItemManagerTest, AnUnreadableSaveIsKeptAsideAndTheDefaultsHold)
{
    WriteStandardList();
    // Cut off inside an attribute value, so the XML cannot be parsed.
    const std::string damaged = R"(<item_save_file version="1.0"><boughtItems><item name="free" seen="fal)";
    WriteSave(damaged);
    PelvaneTest::LogCapture log;
    ItemManager& items = ItemManager::GetInstance();
    items.Load();
    EXPECT_EQ(items.GetEquippedItem(0), Find("free"));
    EXPECT_TRUE(Find("free")->IsSeen());
    EXPECT_EQ(ReadText("save/ItemSave.xml.bad"), damaged);
    EXPECT_TRUE(log.Contains("ItemSave.xml.bad", Pelvane::LogLevel::Error));
    ASSERT_TRUE(items.Save());
    // The second check shows that writing a new save leaves the copy of the damaged one untouched.
    EXPECT_EQ(ReadText("save/ItemSave.xml.bad"), damaged);
}

// --- Equipping, unlocking and the start-up

TEST_F(ItemManagerTest, EquippingTracesTheSlotAndNameAndRefusesWhatDoesNotFit)
{
    // Static so that the lambda below can use it without a capture. It outlives the test, so it is
    // cleared first in case the test is repeated in the same process.
    static std::vector<std::string> traced;
    traced.clear();
    GetGameHooks().trace = [](const char* what, int32_t value) {
        // Keeps only the equip traces. The hook passes the hash as a signed number, so it is cast
        // back before printing: 0x80000001 arrives as -2147483647 and prints as 2147483649, the
        // form that Hash gives in the expected list.
        if (std::strncmp(what, "equip-", 6) == 0)
            traced.push_back(std::string(what) + " " + std::to_string(static_cast<uint32_t>(value)));
    };
    LoadStandard();
    // Started after the load so that only warnings from the three equips below are counted.
    PelvaneTest::LogCapture log;
    ItemManager& items = ItemManager::GetInstance();
    items.EquipItem(0, nullptr);
    items.EquipItem(1, Find("free"));
    items.EquipItem(2, Find("bg_free"));
    // The first two entries come from the defaults that Load equips. Emptying slot 0 is a valid
    // equip and traces 0, while the blade offered to slot 1 and the slot number 2 are refused with
    // a warning each and leave no trace.
    const std::vector<std::string> expected = {
        "equip-blade " + std::to_string(Hash("free")), "equip-background " + std::to_string(Hash("bg_free")),
        "equip-blade 0"};
    EXPECT_EQ(traced, expected);
    EXPECT_EQ(log.Count(Pelvane::LogLevel::Warning), 2);
    EXPECT_EQ(items.GetEquippedItem(0), nullptr);
    EXPECT_EQ(items.GetEquippedItem(1), Find("bg_free"));
}

TEST_F(ItemManagerTest, EquippingMarksTheItemSeenAndClearsTheBadge)
{
    LoadStandard();
    ItemManager& items = ItemManager::GetInstance();
    ASSERT_TRUE(HasNewItem());
    // This is the only owned item still unseen, so seeing it leaves nothing to keep the badge up.
    items.EquipItem(0, Find("no_achievement"));
    EXPECT_TRUE(Find("no_achievement")->IsSeen());
    EXPECT_FALSE(HasNewItem());
}

TEST_F(ItemManagerTest, UnlockingALockedItemSendsTheEventGrantsItAndMarksItNew)
{
    struct Listener
    {
        void OnEvent(Pelvane::Event& event)
        {
            seen.push_back(std::string(event.GetName()) + " " + event.GetParameterAsString("ITEM_TYPE").CStr() + " " +
                           event.GetParameterAsString("ITEM_CODE").CStr());
        }
        std::vector<std::string> seen;
    } listener;
    const Pelvane::EventDispatcher::Listener delegate(&listener, &Listener::OnEvent);
    // Registered before the load, so the exact list of events checked below also shows that items
    // granted while loading send no unlockItem event.
    Pelvane::EventDispatcher::GetInstance().AddListener("unlockItem", delegate);
    LoadStandard();
    ItemManager& items = ItemManager::GetInstance();
    // Clears the badge first, so that the later true can only come from the unlocks.
    items.EquipItem(0, Find("no_achievement"));
    ASSERT_FALSE(HasNewItem());

    EXPECT_TRUE(items.UnlockItem(Hash("bg_premium")));
    // A direct unlock does not wait for the achievement, which is still not earned here.
    EXPECT_TRUE(items.UnlockItem(Hash("blade_pending")));
    EXPECT_FALSE(items.UnlockItem(Hash("bg_premium"))) << "owned now";
    // Already owned, then unknown: both return false and send nothing.
    EXPECT_FALSE(items.UnlockItem(Hash("free")));
    EXPECT_FALSE(items.UnlockItem(Hash("nothing")));
    // The delegate points at a local object, so it has to leave the dispatcher before that object
    // goes out of scope.
    Pelvane::EventDispatcher::GetInstance().RemoveListener("unlockItem", delegate);

    EXPECT_EQ(listener.seen, (std::vector<std::string>{"unlockItem background 20002", "unlockItem blade 10004"}));
    EXPECT_EQ(Count("20002"), 1);
    EXPECT_FALSE(Find("bg_premium")->IsSeen());
    EXPECT_TRUE(HasNewItem());
}

// Load equips one blade and one background, and each equip uses up one of the allowance of 2, so
// it stands at 0 afterwards. While it lasts, the slot changes but the texture on screen stays.
TEST_F(ItemManagerTest, TheFirstTwoEquipsKeepABackgroundTheGameAlreadyShows)
{
    WriteStandardList();
    const Pelvane::SmartPtr<Pelvane::Texture> shown(new TestTexture());
    GetGameTaskState().backgroundTexture = shown;
    ItemManager::SetStartupAllowance(2);
    ItemManager& items = ItemManager::GetInstance();
    items.Load();
    EXPECT_EQ(ItemManager::GetStartupAllowance(), 0);
    Pelvane::SmartPtr<Pelvane::Texture> now;
    GetBackground(now);
    // Compared by address: shown stays in scope for the whole test, so the same pointer means the
    // same texture.
    EXPECT_EQ(now.Get(), shown.Get());
    EXPECT_EQ(items.GetEquippedItem(1), Find("bg_free"));

    // Later equips load their picture (none here: the file is missing).
    items.EquipItem(1, Find("bg_free"));
    GetBackground(now);
    EXPECT_NE(now.Get(), shown.Get());
}

// --- Text keys and consumables

TEST_F(ItemManagerTest, TextKeysComeFromTheProductsTranslationKey)
{
    LoadStandard();
    const Item* item = Find("bg_premium");
    EXPECT_STREQ(item->GetNameKey().CStr(), "STORE_PREMIUM_BG_NAME");
    EXPECT_STREQ(item->GetDescriptionKey().CStr(), "STORE_PREMIUM_BG_DESC");
    EXPECT_STREQ(item->GetLockedKey(0).CStr(), "STORE_PREMIUM_BG_LOCKED");
    // Only a count of exactly 1 selects the singular key; 0 and 2 share the plain one.
    EXPECT_STREQ(item->GetLockedKey(1).CStr(), "STORE_PREMIUM_BG_LOCKED_SINGULAR");
    EXPECT_STREQ(item->GetLockedKey(2).CStr(), "STORE_PREMIUM_BG_LOCKED");
    EXPECT_STREQ(item->GetPremiumKey().CStr(), "STORE_PREMIUM_BG_PREMIUM");
}

// Counts are read by table index but added by product id. Indexes 0 to 3 stand for 40001, 40003,
// 40002 and the literal id NULL, so index 1 gives 5 and index 2 gives 7. Anything beyond the table
// gives 0.
TEST_F(ItemManagerTest, ConsumableCountsFollowTheIdTable)
{
    Pelvane::Wallet& wallet = Pelvane::Wallet::GetInstance();
    wallet.SetItemCount("40001", 3);
    wallet.SetItemCount("40003", 5);
    wallet.SetItemCount("40002", 7);
    wallet.SetItemCount("NULL", 9);
    ItemManager& items = ItemManager::GetInstance();
    const int32_t expected[] = {3, 5, 7, 9, 0, 0};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(items.GetConsumableCount(i), expected[i]) << i;
    // The largest unsigned value, which would be -1 if the index were treated as signed, must also
    // count as beyond the table.
    EXPECT_EQ(items.GetConsumableCount(0xFFFFFFFFu), 0);

    // A negative amount takes away: 5 - 2 leaves 3 at index 1, and 3 + 4 gives 7 at index 0.
    items.AddConsumable("40003", -2);
    items.AddConsumable("40001", 4);
    EXPECT_EQ(items.GetConsumableCount(1), 3);
    EXPECT_EQ(items.GetConsumableCount(0), 7);
}

TEST_F(ItemManagerTest, PackAnalyticsNamesGoByTheThirdCharacterOfTheId)
{
    struct Case
    {
        const char* id;
        const char* name;
    };
    // In 50203 the third character is 2, which gives peachy_time; the digits after it do not
    // matter. 50401 has a third character with no name, and the last two ids are too short to have
    // one, so all three give unknown.
    const Case cases[] = {{"50101", "bomb_deflect"}, {"50203", "peachy_time"}, {"50302", "berry_blast"},
                          {"50401", "unknown"},      {"50", "unknown"},          {"", "unknown"}};
    for (const Case& c : cases)
    {
        Pelvane::StoreProduct pack;
        pack.SetCatalogueId(c.id);
        EXPECT_STREQ(ItemManager::GetConsumableAnalyticsName(&pack), c.name) << c.id;
    }
    // A null product is accepted and gives the same fallback name.
    EXPECT_STREQ(ItemManager::GetConsumableAnalyticsName(nullptr), "unknown");
}

} // namespace
