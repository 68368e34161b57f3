/*
 * Fills the pages of the blade and background shop and copies the item in view into the registered
 * variables. OnStart collects the entries from the item manager, fills the pages, picks one to
 * show and lays out the lock texts. FillPage and ShowSale play no animation themselves: they queue
 * it under a page number, and Update plays it once that page's template is enabled. Items are
 * looked up again by name hash through GetItem wherever they are needed, so every user of it has
 * to cope with null.
 */
#include "Game/Menus/Shop/ItemListDataSource.h"

#include "Core/Strings/StringHash.h"
#include "Game/Menus/Lists/ListDataSourceHost.h"
#include "Game/Menus/Lists/MenuComponents.h"
#include "Game/Menus/Results/MenusTrace.h"
#include "Game/Menus/Shop/Item.h"
#include "Game/Menus/Shop/ItemManager.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/TextHelpers.h"
#include "Game/Session/Progress/SaveData.h"
#include "Services/Store/StoreProduct.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Components/Scrolling/ComponentSwipie.h"
#include "UI/Components/Scrolling/ComponentSwipiePage.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "UI/Scripts/UIScriptCommands.h"
#include "UI/Values/UIValue.h"

#include <json/reader.h>

#include <algorithm>
#include <cstring>

using Pelvane::AsciiString;
using KestUI::Component;
using MenuComponents::Child;
using MenuComponents::SetBoolProperty;
using MenuComponents::SetStringProperty;

namespace
{

// The numbered texts of the buy button: a purchase-only item is bought, any
// other unlocked.
constexpr int32_t kPurchaseOnlyText = 308;
constexpr int32_t kUnlockText = 311;

// Written by PutPageToVars and read by the next OnStart, which takes page 0 for any negative
// value.
int32_t lastViewedPage = -1;

// Keeps a null pointer out of the AsciiString that PutPageToVars builds when the tables have no
// such text.
const char* TextOr(const char* text, const char* fallback)
{
    return text != nullptr ? text : fallback;
}

} // namespace

// ---- Construction --------------------------------------------------------------

ItemListDataSource::ItemListDataSource(const AsciiString& name, const AsciiString& listPath)
    : ListDataSource(name, listPath)
{
    description.Init(AsciiString("itemManagerDesc"), AsciiString());
    purchaseText.Init(AsciiString("itemManagerPurchaseText"), AsciiString());
    hint.Init(AsciiString("itemManagerHint"), AsciiString());
    locked.Init(AsciiString("itemManagerLocked"), true);
    premium.Init(AsciiString("itemManagerPremium"), false);
    cost.Init(AsciiString("itemManagerCost"), 0);
    isEquipped.Init(AsciiString("itemManagerIsEquipped"), false);
    lockChanged.Init(AsciiString("itemManagerLockChanged"), false);
    selectedId.Init(AsciiString("itemManagerSelectedId"), 0u);
}

int32_t ItemListDataSource::GetLastViewedPage()
{
    return lastViewedPage;
}

void ItemListDataSource::SetLastViewedPage(int32_t page)
{
    lastViewedPage = page;
}

// Looks the item up anew on each call. An index outside the entries and a hash the manager does
// not know both give null, so callers test the result and not the index.
Item* ItemListDataSource::GetItem(int32_t index) const
{
    // Negative values have to be caught here: cast to size_t below, -1 would become a huge index.
    if (index < 0 || index >= static_cast<int32_t>(entries.size()))
        return nullptr;
    return ItemManager::GetInstance().GetItemByHash(entries[static_cast<size_t>(index)].nameHash);
}

// ---- Task ----------------------------------------------------------------------

void ItemListDataSource::OnStart()
{
    const ItemManager& items = ItemManager::GetInstance();
    // Starting from empty keeps a second start from doubling the list.
    entries.clear();
    for (size_t i = 0; i < items.GetItemCount(); ++i)
    {
        const Item* item = items.GetItemAt(i);
        // Only these two types get a page. An index into entries is therefore a page number and
        // need not match the item's index in the manager.
        if (item != nullptr && (item->GetType() == Item::kSlashModifier || item->GetType() == Item::kBackground))
            entries.push_back(Entry{item->GetNameHash(), false});
    }

    Refresh();

    if (KestUI::ComponentSwipie* list = FindList())
    {
        ListDataSourceHost& host = GetListDataSourceHost();
        // A launch that names this screen leads to its item once. "hasOpenedSwag" is set whether
        // or not the item was found, so a later opening with the same parameters takes the last
        // viewed page instead.
        if (host.GetLaunchParam("targetScreen") == kScreenName && !(host.GetLaunchParam("hasOpenedSwag") == "true"))
        {
            SelectItem(host.GetLaunchParam("targetItem").CStr());
            host.SetLaunchParam("hasOpenedSwag", "true");
        }
        else
        {
            // A remembered -1 becomes page 0. With page 12 remembered and 10 entries left, the
            // page becomes 9; with no entries, max(-1, 0) gives 0.
            int32_t page = lastViewedPage < 0 ? 0 : lastViewedPage;
            // The item list may have shrunk since.
            if (page >= GetCount())
                page = std::max(GetCount() - 1, 0);
            list->SetCurrentPage(page, true);
        }
    }

    LayOutLockTexts();
}

void ItemListDataSource::LayOutLockTexts()
{
    Component* found = KestUI::UIManager::GetInstance().FindComponent(kTitleTextPath);
    if (found == nullptr || !found->IsOfType(&KestUI::ComponentTypes::ComponentText))
        return;
    auto* title = static_cast<KestUI::ComponentText*>(found);
    // A copy, because the loop overwrites the component's text; it goes back in after the last
    // item.
    const AsciiString remembered = title->GetText();
    for (int32_t i = 0; i < GetCount(); ++i)
    {
        const Item* item = GetItem(i);
        if (item == nullptr)
            continue;
        // GetLockText returns a reference to one shared buffer that the next item overwrites, so
        // the text is handed over within the same pass.
        title->SetText(AsciiString(GetLockText(*item).c_str()));
        title->Update(0.1f);
        title->RebuildTextNow();
    }
    title->SetText(remembered);
}

bool ItemListDataSource::Update(float)
{
    if (!queued.empty())
    {
        // The waiting ones are walked from a copy of their own: a played
        // animation's scripts may fill pages, which queues more.
        waiting.swap(queued);
        KestUI::ComponentSwipie* list = FindList();
        // Animations that cannot play yet go back into the queue in their old order, though ones
        // queued by a script during the walk may land between them.
        for (QueuedAnimation& animation : waiting)
        {
            Component* itemTemplate = nullptr;
            // The page number dates from when the animation was queued, so it is checked against
            // the page count of the moment. An animation whose page does not exist stays queued.
            if (list != nullptr && animation.page >= 0 && animation.page < list->GetPageCount())
                itemTemplate = Child(list->GetPages()[static_cast<size_t>(animation.page)], "itemTemplate");
            if (itemTemplate != nullptr && itemTemplate->IsEnabled())
            {
                itemTemplate->PlayAnimation(animation.name, false);
                // Its scripts may have changed the screens.
                list = FindList();
            }
            else
                queued.push_back(std::move(animation));
        }
        // The next swap hands this vector to queued, so it has to be empty: anything left in it
        // would be walked a second time.
        waiting.clear();
    }
    Refresh();
    return true;
}

void ItemListDataSource::Reload()
{
    PutCurrentPageToVars(AsciiString());
    RequestRefresh();
}

// Nothing plays here. Several animations may wait for one page, and Update goes through them in
// the order they were queued.
void ItemListDataSource::Queue(int32_t page, const char* animation)
{
    queued.push_back(QueuedAnimation{page, AsciiString(animation)});
}

// ---- Pages ---------------------------------------------------------------------

void ItemListDataSource::FillPage(Component* page, int32_t index)
{
    Item* item = GetItem(index);
    Component* itemTemplate = Child(page, "itemTemplate");
    if (item == nullptr || itemTemplate == nullptr)
        return;
    // GetItem has returned an item, so index is known to lie within entries. The reference
    // matters: the marker state changed below has to last until the next fill.
    Entry& entry = entries[static_cast<size_t>(index)];
    ListDataSourceHost& host = GetListDataSourceHost();
    const bool isLocked = item->IsLocked();
    const bool isBackground = item->GetType() == Item::kBackground;

    if (const char* name = host.FindText(item->GetNameKey().CStr()))
    {
        Component* nameText = Child(itemTemplate, "itemName");
        // FindText has already turned the key into display text, so the component's own
        // localisation is switched off before the text goes in.
        SetBoolProperty(nameText, "localiseText", false);
        SetStringProperty(nameText, "text", AsciiString(name));
    }

    // Unlike the name, this is handed over as a code, with localiseText left as it is. A
    // purchase-only blade gives "CODE_SHOP_ELITE_BLADE".
    const char* kind = item->IsPurchaseOnly()
                           ? (isBackground ? "CODE_SHOP_ELITE_BACKGROUND" : "CODE_SHOP_ELITE_BLADE")
                           : (isBackground ? "CODE_SHOP_BACKGROUND" : "CODE_SHOP_BLADE");
    SetStringProperty(Child(itemTemplate, "itemCategory"), "text", AsciiString(kind));

    AsciiString icon;
    if (isLocked)
    {
        icon = item->IsPurchaseOnly() ? "textures/locked_premium_content.tex" : "textures/locked_stroke.tex";
    }
    else
    {
        // The path is built from the item's texture name: "sky" gives "textures/item_sky.tex" for
        // a background and "textures/sky.tex" for a blade.
        icon = "textures/";
        if (isBackground)
            icon.Append("item_");
        icon.Append(item->GetTexture().c_str());
        icon.Append(".tex");
    }
    SetStringProperty(Child(itemTemplate, "itemIcon"), "texture", icon);

    // The marker comes in once and goes once the player has seen the item.
    if (!isLocked && !item->IsSeen() && !entry.newMarker)
    {
        Queue(index, "newItemIn");
        // Set when the animation is queued, not when it plays. The page may be filled many times
        // before its template is enabled, and each fill would queue another "newItemIn".
        entry.newMarker = true;
    }
    else if (!isLocked && item->IsSeen() && entry.newMarker)
    {
        // Reached on the first fill after the item became seen, for example because
        // ItemManager::EquipItem marked it.
        Queue(index, "newItemOut");
        entry.newMarker = false;
    }

    ShowSale(itemTemplate, index, *item);
}

void ItemListDataSource::ShowSale(Component* itemTemplate, int32_t page, const Item& item)
{
    const Pelvane::StoreProduct* product = item.GetProduct();
    Json::Value sale;
    // The object test has to come before isMember, which JsonCpp does not allow on a number, a
    // string or an array.
    if (product == nullptr || !product->ReadCustomJson(sale) || !sale.isObject())
    {
        Queue(page, "saleItemOut");
        return;
    }
    Component* sticker = Child(itemTemplate, "saleSticker");
    if (sale.isMember("saleAnimationIn"))
    {
        const Json::Value& animation = sale["saleAnimationIn"];
        // The sticker and its animation are brought in only for an item that is still locked. The
        // animation's name comes from the product's data, so its type is checked before it is read
        // as a string.
        if (item.IsLocked() && animation.isString())
        {
            if (sticker != nullptr)
                sticker->SetEnabled(true);
            Queue(page, animation.asCString());
        }
    }
    else if (sticker != nullptr)
    {
        sticker->SetEnabled(false);
    }
    if (sale.isMember("string") && sale["string"].isString())
    {
        // A missing "stringValue" reads as a JSON null, which is not a string, so the text is then
        // formatted with an empty argument.
        const Json::Value& value = sale["stringValue"];
        const std::string text = GetListDataSourceHost().FormatText(sale["string"].asCString(),
                                                                    value.isString() ? value.asCString() : "");
        SetStringProperty(Child(sticker, "stickerText"), "text", AsciiString(text.c_str()));
    }
}

// ---- Variables -----------------------------------------------------------------

void ItemListDataSource::PutPageToVars(int32_t index, const AsciiString& argument)
{
    Item* item = GetItem(index);
    if (item == nullptr)
        return;
    // Recorded before the "LockInfo" branch, so both kinds of call remember the page.
    lastViewedPage = index;
    const bool isLocked = item->IsLocked();
    if (AsciiString::CompareNoCase(argument, AsciiString("LockInfo")) == 0)
    {
        // Compared with the old value, so this has to come before locked is overwritten; in the
        // other order the result would be false each time.
        lockChanged.Set(isLocked != locked.Get());
        locked.Set(isLocked);
        return;
    }
    const Pelvane::StoreProduct* product = item->GetProduct();
    ListDataSourceHost& host = GetListDataSourceHost();
    premium.Set(item->IsPurchaseOnly());
    // An item without a product shows a cost of 0.
    cost.Set(product != nullptr ? product->GetCost() : 0);
    // Compares pointers: the item is equipped when it is the very object in the slot of its own
    // type.
    isEquipped.Set(ItemManager::GetInstance().GetEquippedItem(item->GetType()) == item);
    selectedId.Set(item->GetNameHash());
    description.Set(AsciiString(GetLockText(*item).c_str()));
    purchaseText.Set(
        AsciiString(TextOr(host.GetTextByNumber(item->IsPurchaseOnly() ? kPurchaseOnlyText : kUnlockText), "")));
    hint.Set(AsciiString());
}

const std::string& ItemListDataSource::GetLockText(const Item& item)
{
    ListDataSourceHost& host = GetListDataSourceHost();
    const char* text = nullptr;
    // The cases are tried in a fixed order: unlocked, purchase-only, counted, plain lock. An
    // unlocked item therefore shows its description even if it has a counter.
    if (!item.IsLocked())
    {
        text = host.FindText(item.GetDescriptionKey().CStr());
    }
    else if (item.IsPurchaseOnly())
    {
        text = host.FindText(item.GetPremiumKey().CStr());
        if (text == nullptr)
            text = host.FindText(item.GetDescriptionKey().CStr());
    }
    else if (const char* counter = item.GetTotal())
    {
        // Without save data this stays 0, so a countdown from 50 then shows the full 50.
        int32_t remaining = 0;
        if (game_work.saveData != nullptr)
            remaining = game_work.saveData->GetValueByHash(
                Pelvane::HashString(counter, static_cast<unsigned>(std::strlen(counter))));
        // With a countdown from 50 and a counter of 49, 1 is left; with a counter of 60, max(-10,
        // 0) gives 0. When the countdown start is below 1, the counter's own value is shown.
        if (item.GetCountDownFrom() >= 1)
            remaining = std::max(item.GetCountDownFrom() - remaining, 0);
        // The singular text is used as it stands, with no number put in. If the tables have none,
        // the counted text below is used with "1".
        const char* singular = remaining == 1 ? host.FindText(item.GetLockedKey(1).CStr()) : nullptr;
        if (singular != nullptr)
        {
            lockText = singular;
            return lockText;
        }
        // The count goes in as text in place of the one "%d": a stray "%" in
        // a translation is never read as a format.
        text = host.FindText(item.GetLockedKey(0).CStr());
        lockText = text != nullptr ? ReplaceMarker(text, "%d", std::to_string(remaining), true) : std::string();
        return lockText;
    }
    else
    {
        text = host.FindText(item.GetLockedKey(0).CStr());
    }
    // A key no table holds shows nothing rather than the previous item's text.
    lockText = text != nullptr ? text : "";
    return lockText;
}

bool ItemListDataSource::SelectItem(const char* iapId)
{
    if (iapId == nullptr)
        return false;
    for (int32_t i = 0; i < GetCount(); ++i)
    {
        const Item* item = GetItem(i);
        if (item == nullptr || !(item->GetIapId() == iapId))
            continue;
        // The result tells whether an item has the id, not whether the list moved: with no list
        // found, the trace is still written and true returned.
        if (KestUI::ComponentSwipie* list = FindList())
            list->SetCurrentPage(i, true);
        WriteMenusTrace(std::string("shop-item ") + iapId);
        return true;
    }
    return false;
}

bool SelectShopItemByLink(const char* iapId)
{
    // The cast gives null both when there is no such source and when it is of another type, so one
    // test covers both.
    auto* source = dynamic_cast<ItemListDataSource*>(FindDataSource(AsciiString("SwagLink")));
    return source != nullptr && source->SelectItem(iapId);
}
