/*
 * Turns the store's UI commands into purchases, equipped items and calls to the online commands,
 * and lends the list data sources the game's texts and launch parameters. The item command reads
 * the selected item's hash from a registered variable, buys the item if it is locked, and equips
 * it only once it is unlocked. Completed store transactions arrive separately, through a listener
 * that asks the top bar's counter to catch up. Installing puts the handler, the list host and the
 * cart variables in place together, and removal undoes all three.
 */
#include "Game/App/Commands/StoreCommands.h"

#include "Core/Vars/RegisteredVarRegistry.h"
#include "Game/App/Commands/MerchCommands.h"
#include "Game/App/Commands/OnlineCommands.h"
#include "Game/App/Text/GameText.h"
#include "Game/Menus/Lists/ListDataSourceHost.h"
#include "Game/Menus/Merch/LorrikCartDataSource.h"
#include "Game/Menus/Results/ConsumableCounterTask.h"
#include "Game/Menus/Shop/IAPScreenTask.h"
#include "Game/Menus/Shop/Item.h"
#include "Game/Menus/Shop/ItemManager.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Progress/AchievementManager.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Services/Framework/Event.h"
#include "Services/Social/IPurchaseStore.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Store/StoreProduct.h"

#include <cstring>

using Pelvane::AsciiString;

namespace
{

// The game's three text tables, in table order, and the launch parameters of
// the game record.
class AppListDataSourceHost : public ListDataSourceHost
{
public:
    const char* FindText(const char* key) override
    {
        // A negative slot means that no table has the key. The caller gets null then, and not a
        // placeholder text.
        const int32_t slot = GameText::FindTable(key);
        return slot >= 0 ? GameText::Get(key, slot) : nullptr;
    }

    const char* GetTextByNumber(int32_t number) override
    {
        // Numbers are looked up in table 0 alone. A miss comes back as the NotFound text, so it is
        // recognised by its content and turned into null, as FindText reports a miss.
        const char* text = GameText::GetByIndex(number, 0);
        return std::strcmp(text, GameText::NotFound) == 0 ? nullptr : text;
    }

    std::string FormatText(const char* key, const char* argument) override
    {
        const int32_t slot = GameText::FindTable(key);
        // A key found in no table is formatted against table 0, so the caller still gets a string
        // where FindText would return null.
        return GameText::Format(key, slot >= 0 ? slot : 0, argument);
    }

    AsciiString GetLaunchParam(const char* key) override
    {
        return key != nullptr ? game_work.launchParams.Get(AsciiString(key)) : AsciiString();
    }

    void SetLaunchParam(const char* key, const char* value) override
    {
        // A null value is stored as an empty text; a null key changes nothing.
        if (key != nullptr)
            game_work.launchParams.Set(AsciiString(key), AsciiString(value != nullptr ? value : ""));
    }
};

// The selected item's name hash; false when the variable is missing or holds
// no whole number.
bool ReadSelectedItem(uint32_t& nameHash)
{
    // The registry hands out a weak pointer, so a variable can be found and yet be gone; Lock
    // keeps it alive while it is read. A hash above 2147483647 is negative in an int variable, and
    // the cast back to unsigned restores the same 32 bits.
    Pelvane::WeakPtr<Pelvane::IRegisteredVarNode> found;
    if (!Pelvane::RegisteredVarRegistry::GetInstance().Find(AsciiString("itemManagerSelectedId"), found))
        return false;
    const Pelvane::SmartPtr<Pelvane::IRegisteredVarNode> variable = found.Lock();
    if (!variable)
        return false;
    // The shop's list publishes it unsigned; an int works the same.
    if (variable->GetType() == Pelvane::RegisteredVarTypeUInt)
        nameHash = variable->GetUInt();
    else if (variable->GetType() == Pelvane::RegisteredVarTypeInt)
        nameHash = static_cast<uint32_t>(variable->GetInt());
    else
        return false;
    return true;
}

// Pays for a locked item; false when it cannot be bought now.
bool BuyItem(Item& item)
{
    // An item without a product cannot be bought, so it stays locked and RunItemManagerCommand
    // leaves it unequipped.
    Pelvane::StoreProduct* product = item.GetProduct();
    if (product == nullptr || !product->IsAffordable())
        return false;
    // A purchase that failed, or one still with the store, is not yet the
    // player's: nothing is equipped or reported.
    if (!product->Purchase() || item.IsLocked())
        return false;
    // The achievement is found by the item's own name hash, so the two must share a name. Items
    // without such an achievement skip this step.
    AchievementManager& achievements = AchievementManager::GetInstance();
    if (achievements.HasAchievement(item.GetNameHash()))
        achievements.MarkUnlocked(item.GetNameHash());
    if (ConsumableCounterTask* counters = GetConsumableCounterTask())
        counters->Refresh(ConsumableCounterTask::kRefreshAll);
    // Sent only after the purchase went through and the item is unlocked. The cost goes out twice,
    // as a price and as a change of the balance: a cost of 500 gives SF_COST 500 and SF_CHANGE
    // -500.
    Pelvane::Event event("purchaseItem");
    event.SetParameter("ITEM_TYPE", item.GetType() == Item::kBackground ? "background" : "blade");
    event.SetParameter("ITEM_CODE", product->GetCatalogueId().c_str());
    event.SetParameter("SF_COST", product->GetCost());
    event.SetParameter("SF_CHANGE", -product->GetCost());
    event.Send();
    return true;
}

// The counter takes the wallet's amount at its next update, once the credit
// is saved (or has gone back, when its save failed).
void OnStoreTransaction(const Pelvane::PurchaseTransaction& transaction)
{
    // A failed transaction leaves the counter as it is.
    if (!transaction.success)
        return;
    if (ConsumableCounterTask* counters = GetConsumableCounterTask())
        counters->RequestStarfruitRefresh();
}

AppListDataSourceHost appHost;
StoreCommandHandler storeHandler;

} // namespace

void RunItemManagerCommand()
{
    uint32_t nameHash = 0;
    if (!ReadSelectedItem(nameHash))
        return;
    ItemManager& items = ItemManager::GetInstance();
    Item* item = items.GetItemByHash(nameHash);
    if (item == nullptr)
        return;
    // An item already unlocked skips BuyItem and costs nothing, so selecting an owned item again
    // just equips it.
    if (item->IsLocked() && !BuyItem(*item))
        return;
    items.EquipItem(item->GetType(), item);
    if (game_work.soundPool != nullptr)
        game_work.soundPool->Play(item->GetType() == Item::kBackground ? "equip-new-wallpaper" : "equip-new-sword",
                                  1.0f, 1.0f);
}

void ListenToPurchaseStore()
{
    // Only the store that is current at this moment gets the listener. After a change of store
    // this has to be called again, and without a store it does nothing.
    if (Pelvane::IPurchaseStore* store = Pelvane::SocialNetworkManager::GetInstance().GetCurrentStore())
        store->SetDelegate(Pelvane::IPurchaseStore::Listener(&OnStoreTransaction));
}

void RunPurchaseIAPCommand(const std::vector<AsciiString>& arguments)
{
    // Stands in for either missing argument, and lives until StartIAPPurchase returns.
    const AsciiString none;
    StartIAPPurchase(arguments.size() > 0 ? arguments[0] : none, arguments.size() > 1 ? arguments[1] : none);
}

KestUI::UICommandResult StoreCommandHandler::Execute(const AsciiString& command, KestUI::Component* owner,
                                                     const std::vector<AsciiString>& arguments)
{
    if (command == "ItemManager")
    {
        RunItemManagerCommand();
        return KestUI::UICommandResultContinue;
    }
    if (command == "PurchaseIAP")
    {
        RunPurchaseIAPCommand(arguments);
        return KestUI::UICommandResultContinue;
    }
    if (command == "CheckSales")
        return RunCheckSales(arguments);
    if (command == "PurchaseConsumable")
    {
        RunPurchaseConsumable(arguments);
        return KestUI::UICommandResultContinue;
    }
    if (command == "IfItemPurchased")
        return RunIfItemPurchased(arguments);
    if (command == "NewsPost")
    {
        // "NewsPost" without an action still counts as handled, so it does not reach the next
        // handler.
        if (!arguments.empty())
            RunNewsPost(arguments[0]);
        return KestUI::UICommandResultContinue;
    }
    // The link actions whose owners come later stay with the next handler.
    if (command == "ExternalLink" && !arguments.empty() && RunExternalLink(arguments[0]))
        return KestUI::UICommandResultContinue;
    // An "ExternalLink" without arguments, or one that RunExternalLink turns down, matches nothing
    // from here on and ends in PassOn.
    if (command == "ToyStoreBasket")
        return RunToyStoreBasketCommand(owner, arguments);
    return PassOn(command, owner, arguments);
}

void InstallStoreCommands()
{
    // A false result means the handler was not newly installed, so the host and the cart variables
    // are not set up a second time.
    if (!InstallGameCommandHandler(storeHandler))
        return;
    SetListDataSourceHost(&appHost);
    CreateLorrikCartVariables();
}

void RemoveStoreCommands()
{
    // Removing a handler that is not installed ends here, which keeps the release of the cart
    // variables paired with their creation.
    if (!RemoveGameCommandHandler(storeHandler))
        return;
    ReleaseLorrikCartVariables();
    // The host is cleared only while it is still this file's; one that someone else has set since
    // then stays in place.
    if (&GetListDataSourceHost() == &appHost)
        SetListDataSourceHost(nullptr);
}
