// The item manager: the unlockable blades and backgrounds, the two equip
// slots (0 the blade, 1 the background), the equipped blade's sounds, the
// "hasNewItem" badge of the menus and the consumable counts.
//
// Load reads "Config/itemList.xml", ties each item to its product of the
// catalogue (category "10000" blades, "20000" backgrounds), grants the free
// and earned ones, restores the seen flags and the equipped items from
// "ItemSave.xml" and equips both slots. The wallet decides what the player
// owns: the save only remembers seen flags and equipped items of owned
// items. Load runs after the save document, the achievements and the
// product catalogue exist; running it again replaces the earlier items.
//
// A function-local singleton created on first use. Main thread only.
#pragma once

#include "Core/Vars/RegisteredVarHandle.h"
#include "Game/Menus/Shop/Item.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class SlashModifierItem;

namespace Pelvane
{
class StoreProduct;
}

class ItemManager
{
public:
    static constexpr const char* kListFileName = "Config/itemList.xml";
    static constexpr const char* kSaveFileName = "ItemSave.xml";
    static constexpr const char* kBladeCategory = "10000";
    static constexpr const char* kBackgroundCategory = "20000";
    // Index 0 bomb deflect, 1 berry blast, 2 time peach, 3 the starfruit,
    // which has no store item ("NULL").
    static constexpr uint32_t kConsumableCount = 4;
    // The game's background when no background item is equipped.
    static constexpr const char* kDefaultBackground = "gb_game";

    static ItemManager& GetInstance();

    ItemManager();
    ~ItemManager();
    ItemManager(const ItemManager&) = delete;
    ItemManager& operator=(const ItemManager&) = delete;

    // --- Items

    // Reads the item list and the item save and equips both slots. Items of
    // an earlier Load are deleted first.
    void Load();
    // Writes "ItemSave.xml" (temporary file and rename): the seen flags of
    // the owned items and the owned equipped items. False when it could not
    // be written (the earlier file is kept).
    bool Save();
    // Equips item (null: none) in slot 0 (blade) or 1 (background); any
    // other slot is refused.
    void EquipItem(int32_t slot, Item* item);
    // The item of that name hash, or null.
    Item* GetItemByHash(uint32_t nameHash) const;
    // Grants a locked item (an achievement of its name was unlocked): sends
    // "unlockItem", completes the purchase of its product and marks it new.
    // False when the item is unknown or not locked.
    bool UnlockItem(uint32_t nameHash);
    // The number of items that are not locked.
    int32_t GetUnlockedCount() const;
    // "hasNewItem" = whether any item is unseen; returns it.
    bool UpdateNewItemFlag();
    bool HasNewItem() const;
    // Deletes every item and empties both slots (at shutdown).
    void DeleteItems();

    // The items in the order of the list file.
    size_t GetItemCount() const { return items.size(); }
    Item* GetItemAt(size_t index) const { return index < items.size() ? items[index].get() : nullptr; }
    // The items of one type (0 blades, 1 backgrounds) by name hash; empty
    // for any other type.
    const std::map<uint32_t, Item*>& GetItemsOfType(int32_t type) const;
    // The item of slot 0 or 1, or null.
    Item* GetEquippedItem(int32_t slot) const;

    // --- The equipped blade's sounds (nothing, false, without a blade)

    // Swipe and impact: queue one sound of the set. Combo: the combo set's
    // sound at index. True when the blade's set replaces the game's own
    // sound (false for an empty set or one that plays on top of it).
    bool PlaySwipeSound(float a, float b);
    bool PlayImpactSound(float a, float b);
    bool PlayComboSound(int32_t index);
    // The level the looping swipe sound moves towards.
    void SetSwipeLoopLevel(float level);
    // Once a frame: the queued sounds and the loop sound.
    void UpdateSounds(float dt);
    // Whether name is one of the equipped blade's sounds.
    bool IsBladeSound(const char* name) const;

    // --- Consumables

    // Adds a (possibly negative) amount to the wallet count of a consumable
    // and tells the results' consumable counters.
    void AddConsumable(const char* id, int32_t amount);
    // The wallet count of the consumable at index 0-3; 0 for any other.
    int32_t GetConsumableCount(uint32_t index) const;
    // The consumable's item id at index 0-3, or null.
    static const char* GetConsumableId(uint32_t index);
    // "bomb_deflect", "peachy_time", "berry_blast" by the third character of
    // a pack's catalogue id; "unknown" otherwise.
    static const char* GetConsumableAnalyticsName(const Pelvane::StoreProduct* product);

    // How many more equips may keep a background the game already shows
    // (2 at program start: the two equips of the first Load).
    static int32_t GetStartupAllowance();
    static void SetStartupAllowance(int32_t value);

private:
    SlashModifierItem* EquippedBlade() const;
    void ClearItems();
    void ReadSave();

    std::vector<std::unique_ptr<Item>> items;
    std::map<uint32_t, Item*> itemsByHash;
    std::map<uint32_t, Item*> itemsByType[Item::kTypeCount];
    Item* equipped[Item::kTypeCount] = {nullptr, nullptr};
    Pelvane::RegisteredVarHandle<bool> hasNewItem;
    std::string savePath;
};
