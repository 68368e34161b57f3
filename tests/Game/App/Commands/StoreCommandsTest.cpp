// The store's "ItemManager" command: an owned item is equipped, a locked one
// is bought first when the wallet can pay for it, and nothing happens when
// it cannot or no item is selected. Other command names go on to the
// handler installed before the store's.
#include "Game/App/Commands/StoreCommands.h"
#include "Audio/Sounds/SoundManager.h"
#include "Core/Vars/RegisteredVarHandle.h"
#include "Game/App/Commands/GameUICommandServices.h"
#include "Game/Menus/Results/ConsumableCounterTask.h"
#include "Game/Menus/Shop/Item.h"
#include "Game/Menus/Shop/ItemManager.h"
#include "Game/Session/Core/Task.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Services/Framework/Event.h"
#include "Services/Framework/EventDispatcher.h"
#include "support/Fakes/ShopItems.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Pelvane::AsciiString;
using ShopItems::Shop;

// Records each purchase event as one line of type, code, cost and change. Buying the item with
// code 10002 for 150 gives "blade 10002 150 -150".
struct PurchaseEvents
{
    void OnEvent(Pelvane::Event& event)
    {
        sent.push_back(std::string(event.GetParameterAsString("ITEM_TYPE").CStr()) + " " +
                       event.GetParameterAsString("ITEM_CODE").CStr() + " " +
                       event.GetParameterAsString("SF_COST").CStr() + " " +
                       event.GetParameterAsString("SF_CHANGE").CStr());
    }
    std::vector<std::string> sent;
};

// Runs the store's commands on a loaded test shop, with real sound voices and counters, so a test
// can check the wallet, the equipped item, the sound and the event after one command.
class StoreCommandsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        // The null driver is set before this start, so no sound device is needed. A driver already
        // chosen in the environment is kept, since setenv is told not to overwrite.
        Pelvane::SoundManager::GetInstance().Start();
        pool = std::make_unique<GameSoundPool>();
        game_work.soundPool = pool.get();
        shop.SetUp();
        shop.Load();
        // The task list owns the counters; this pointer and the one in game_work only borrow them,
        // and DeleteAll in TearDown ends their life.
        counters = TaskList::GetInstance().Add(new ConsumableCounterTask());
        game_work.consumableCounter = counters;
        Pelvane::EventDispatcher::GetInstance().AddListener("purchaseItem", listener);
        GetGameCallRecord().Clear();
        InstallStoreCommands();
    }

    void TearDown() override
    {
        RemoveStoreCommands();
        Pelvane::EventDispatcher::GetInstance().RemoveListener("purchaseItem", listener);
        TaskList::GetInstance().DeleteAll();
        game_work.consumableCounter = nullptr;
        shop.TearDown();
        // game_work lets go of the pool before it is freed, and the pool is freed while the sound
        // manager still runs.
        game_work.soundPool = nullptr;
        pool.reset();
        Pelvane::SoundManager::GetInstance().Shutdown();
    }

    // Selects an item and runs the command. The selection travels through a registered variable
    // holding the hash of the item's name, not through the command's arguments.
    void Run(int32_t item)
    {
        selected.Init(AsciiString("itemManagerSelectedId"), ShopItems::Hash(ShopItems::kItems[item].name));
        Execute("ItemManager");
    }

    // Calls the handler directly, without a UI manager or an owner. The fixed argument has no
    // effect on ItemManager, but it shows in the call record when a name is passed on, as
    // "ResultsBoard(ignored)".
    static KestUI::UICommandResult Execute(const char* command)
    {
        return GetGameCommandHandler().Execute(AsciiString(command), nullptr, {AsciiString("ignored")});
    }

    // Counts the voices in use that play this sound at full weight, so a sound started twice gives
    // 2.
    int Voices(const char* name) const
    {
        int count = 0;
        for (const GameSoundVoice& voice : pool->voices)
            count += voice.free == 0 && voice.nameHash == ShopItems::Hash(name) && voice.weight == 1.0f ? 1 : 0;
        return count;
    }

    static Item* Equipped(int32_t slot) { return ItemManager::GetInstance().GetEquippedItem(slot); }

    Shop shop;
    std::unique_ptr<GameSoundPool> pool;
    ConsumableCounterTask* counters = nullptr;
    PurchaseEvents events;
    // Keeps the address of events, so it has to be removed from the dispatcher before the fixture
    // is destroyed.
    Pelvane::EventDispatcher::Listener listener{&events, &PurchaseEvents::OnEvent};
    Pelvane::RegisteredVarHandle<unsigned> selected;
};

TEST_F(StoreCommandsTest, AnOwnedItemIsOnlyEquipped)
{
    // There is money to spare, so a purchase made by mistake would show as a smaller wallet.
    ShopItems::SetWallet(ShopItems::kStarfruit, 1000);
    Item* item = Shop::GetItem(2);
    ASSERT_FALSE(item->IsSeen());
    Run(2);
    EXPECT_EQ(Equipped(Item::kSlashModifier), item);
    EXPECT_TRUE(item->IsSeen());
    EXPECT_EQ(Voices("equip-new-sword"), 1);
    EXPECT_TRUE(events.sent.empty());
    EXPECT_EQ(ShopItems::GetWallet(ShopItems::kStarfruit), 1000);
    // The number owned stays at 1: equipping neither uses the item up nor adds another.
    EXPECT_EQ(ShopItems::GetWallet("10003"), 1);
}

TEST_F(StoreCommandsTest, ALockedItemThatCanBePaidForIsBoughtThenEquipped)
{
    struct Case
    {
        int32_t item;
        int32_t slot;
        const char* event;
        const char* sound;
    };
    // One item for each slot, since the slot decides the sound. Item 1 costs 150 and item 4 costs
    // 450, and the event carries the cost and the same amount as a negative change.
    const Case cases[] = {
        {1, Item::kSlashModifier, "blade 10002 150 -150", "equip-new-sword"},
        {4, Item::kBackground, "background 20002 450 -450", "equip-new-wallpaper"},
    };
    for (const Case& c : cases)
    {
        const int32_t cost = ShopItems::Cost(c.item);
        // Seven more than the price: for item 1 the wallet holds 157, and 157 - 150 leaves the 7
        // expected below.
        ShopItems::SetWallet(ShopItems::kStarfruit, cost + 7);
        // Drops the event of the case before, so the list compared below holds this purchase
        // alone.
        events.sent.clear();
        Run(c.item);
        Item* item = Shop::GetItem(c.item);
        EXPECT_FALSE(item->IsLocked()) << c.item;
        EXPECT_EQ(ShopItems::GetWallet(ShopItems::kStarfruit), 7) << c.item;
        EXPECT_EQ(Equipped(c.slot), item) << c.item;
        EXPECT_EQ(events.sent, std::vector<std::string>{c.event}) << c.item;
        EXPECT_EQ(Voices(c.sound), 1) << c.item;
        // The counters read the wallet again.
        EXPECT_EQ(counters->GetCounter(ConsumableCounterTask::kStarfruitCounter).target, 7) << c.item;
    }
    // The achievement that would have given the blade is done with.
    EXPECT_EQ(shop.save.GetAchievementState(ShopItems::Hash("blade_count")), 1);
}

TEST_F(StoreCommandsTest, NothingHappensWithoutTheMoneyOrAnItem)
{
    Item* bladeBefore = Equipped(Item::kSlashModifier);
    // One short of the price, 149 for a cost of 150, to test the limit itself.
    ShopItems::SetWallet(ShopItems::kStarfruit, ShopItems::Cost(1) - 1);
    Run(1);
    // No item of that hash, and a selection that is no number.
    selected.Init(AsciiString("itemManagerSelectedId"), 12345u);
    Execute("ItemManager");
    // The name has to be free before it is registered again as a string. After text.Destroy below,
    // no variable holds it at all, which is the last case tried.
    selected.Destroy();
    Pelvane::RegisteredVarHandle<AsciiString> text(AsciiString("itemManagerSelectedId"), AsciiString("blade_new"));
    Execute("ItemManager");
    text.Destroy();
    Execute("ItemManager");

    EXPECT_TRUE(Shop::GetItem(1)->IsLocked());
    EXPECT_EQ(ShopItems::GetWallet(ShopItems::kStarfruit), ShopItems::Cost(1) - 1);
    EXPECT_EQ(Equipped(Item::kSlashModifier), bladeBefore);
    EXPECT_TRUE(events.sent.empty());
    EXPECT_EQ(Voices("equip-new-sword"), 0);
    // Stays at 0, where a purchase of this blade sets it to 1.
    EXPECT_EQ(shop.save.GetAchievementState(ShopItems::Hash("blade_count")), 0);
    // The store's command is its own: the handler behind saw none of it.
    EXPECT_TRUE(GetGameCallRecord().GetCalls().empty());
}

TEST_F(StoreCommandsTest, ASelectionHeldAsAnIntWorksTooAndOtherCommandsGoOn)
{
    // A hash can be larger than an int can hold and then turns negative in the cast. The command
    // has to turn it back into the same unsigned value to find the item.
    Pelvane::RegisteredVarHandle<int> asInt(AsciiString("itemManagerSelectedId"),
                                            static_cast<int>(ShopItems::Hash("blade_new")));
    Execute("ItemManager");
    EXPECT_EQ(Equipped(Item::kSlashModifier), Shop::GetItem(2));

    EXPECT_EQ(Execute("ExternalLink"), KestUI::UICommandResultContinue);
    EXPECT_EQ(GetGameCallRecord().GetCalls(), std::deque<std::string>{}) << "a word that is no address opens nothing";
    // The results commands are not installed in this fixture, so the name goes through to the
    // default handler and is recorded.
    EXPECT_EQ(Execute("ResultsBoard"), KestUI::UICommandResultContinue);
    EXPECT_EQ(GetGameCallRecord().GetCalls(), std::deque<std::string>{"ResultsBoard(ignored)"});
    // Installed twice it is still one handler; removed, the command is the
    // default's again.
    InstallStoreCommands();
    // One removal undoes both installs. TearDown removes again, so a removal with nothing
    // installed has to do nothing.
    RemoveStoreCommands();
    Execute("ItemManager");
    EXPECT_EQ(GetGameCallRecord().GetCalls().back(), "ItemManager(ignored)");
}

TEST_F(StoreCommandsTest, PurchaseIAPBuysTheProductOfItsCatalogueAndCategoryIds)
{
    ShopItems::SetWallet(ShopItems::kStarfruit, 1000);
    const uint32_t before = TaskList::GetInstance().GetCount();
    // Called without Execute, which can only pass its fixed argument. The product id comes first,
    // then the category id.
    EXPECT_EQ(GetGameCommandHandler().Execute(AsciiString("PurchaseIAP"), nullptr,
                                              {AsciiString("10002"), AsciiString("10000")}),
              KestUI::UICommandResultContinue);
    EXPECT_EQ(ShopItems::GetWallet("10002"), 1);
    // The product costs 150, so 1000 - 150 leaves 850. The money and the item have changed hands
    // before any task update.
    EXPECT_EQ(ShopItems::GetWallet(ShopItems::kStarfruit), 850);
    EXPECT_EQ(TaskList::GetInstance().GetCount(), before + 1) << "the task ends at its next update";
    // One update is enough for the purchase task to leave the list.
    TaskList::GetInstance().Update(0.02f);
    EXPECT_EQ(TaskList::GetInstance().GetCount(), before);
    EXPECT_TRUE(GetGameCallRecord().GetCalls().empty());
}

} // namespace
