// The list of the blade and background shop ("senseiScreen"): one page per
// item of the item manager in list order, showing its name, kind, icon or
// lock, a "new" marker and a sale sticker; the item in view goes into the
// registered variables that drive the screen's description, price and
// equip buttons.
//
// The source owns its nine variables ("itemManagerDesc",
// "itemManagerPurchaseText", "itemManagerHint", "itemManagerLocked",
// "itemManagerPremium", "itemManagerCost", "itemManagerIsEquipped",
// "itemManagerLockChanged", "itemManagerSelectedId"). The page last copied
// into them outlives the source, so the shop reopens where the player left
// it.
//
// A page's animations ("newItemIn", "newItemOut", the sale animations) wait
// until its template is enabled, since a page out of view is disabled. The
// entries keep the items' name hashes, not the items: an item list loaded
// again while the shop is open leaves nothing dangling. Main thread only.
#pragma once

#include "Core/Vars/RegisteredVarHandle.h"
#include "Game/Menus/Lists/ListDataSource.h"

#include <string>
#include <vector>

class Item;

class ItemListDataSource : public ListDataSource
{
public:
    static constexpr const char* kTypeName = "ItemManager";
    // The shop's screen and the component whose text lays out every lock
    // text once while the shop opens.
    static constexpr const char* kScreenName = "senseiScreen";
    static constexpr const char* kTitleTextPath = "senseiScreen.rightSide.rightBack.description.titleText";

    struct Entry
    {
        uint32_t nameHash = 0;
        // The "new" marker is shown.
        bool newMarker = false;
    };

    struct QueuedAnimation
    {
        // The page whose "itemTemplate" plays it.
        int32_t page = 0;
        Pelvane::AsciiString name;
    };

    ItemListDataSource(const Pelvane::AsciiString& name, const Pelvane::AsciiString& listPath);

    // The entries, the first fill, the page to show and the lock texts'
    // layout.
    void OnStart() override;
    // Plays the queued animations whose template is enabled, then Refresh.
    bool Update(float dt) override;
    // The current page into the variables, then a refill of every page.
    void Reload() override;
    int32_t GetCount() override { return static_cast<int32_t>(entries.size()); }
    int32_t IsReady() override { return 1; }
    void FillPage(KestUI::Component* page, int32_t index) override;
    // "LockInfo" (case ignored) sets only the lock state and whether it
    // changed; any other argument every other variable.
    void PutPageToVars(int32_t index, const Pelvane::AsciiString& argument) override;

    // Shows the page of the first item whose catalogue id is iapId, at
    // once; false when no item has it.
    bool SelectItem(const char* iapId);

    // What the shop says of an item: its description when unlocked, else
    // its premium text (purchase only), its locked text with the count still
    // to go, or its plain locked text. Empty when the tables hold no text
    // for the key chosen. Valid until the next call.
    const std::string& GetLockText(const Item& item);

    const std::vector<Entry>& GetEntries() const { return entries; }
    const std::vector<QueuedAnimation>& GetQueuedAnimations() const { return queued; }
    // The item of the entry, or null (an entry whose item has gone).
    Item* GetItem(int32_t index) const;

    // The page last copied into the variables; -1 before the first.
    static int32_t GetLastViewedPage();
    static void SetLastViewedPage(int32_t page);

private:
    void Queue(int32_t page, const char* animation);
    void ShowSale(KestUI::Component* itemTemplate, int32_t page, const Item& item);
    void LayOutLockTexts();

    std::vector<Entry> entries;
    std::vector<QueuedAnimation> queued;
    // Update's walk over the queue; kept for its memory.
    std::vector<QueuedAnimation> waiting;
    std::string lockText;

    Pelvane::RegisteredVarHandle<Pelvane::AsciiString> description;
    Pelvane::RegisteredVarHandle<Pelvane::AsciiString> purchaseText;
    Pelvane::RegisteredVarHandle<Pelvane::AsciiString> hint;
    Pelvane::RegisteredVarHandle<bool> locked;
    Pelvane::RegisteredVarHandle<bool> premium;
    Pelvane::RegisteredVarHandle<int> cost;
    Pelvane::RegisteredVarHandle<bool> isEquipped;
    Pelvane::RegisteredVarHandle<bool> lockChanged;
    Pelvane::RegisteredVarHandle<unsigned> selectedId;
};

// Brings the shop's item of that catalogue id into view in the live source
// named "SwagLink"; false when there is no such source or no such item (the
// caller then opens the shop itself).
bool SelectShopItemByLink(const char* iapId);
