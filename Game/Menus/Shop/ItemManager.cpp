/*
 * Owns the shop's items and brings together the wallet, the item save and the equipped slots. Load
 * matches the item list against the store catalogue, grants free and earned items, reads the save
 * and then equips what the slots hold. Ownership comes from the wallet; the save adds only the
 * seen flags and the choice of equipped items. The slots and lookup maps hold plain pointers into
 * the owned items, so they have to be emptied before the items go. The equipped blade supplies the
 * sounds, and consumables are wallet counts reached through a fixed table of ids.
 */
#include "Game/Menus/Shop/ItemManager.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "Game/Menus/Results/ConsumableCounterTask.h"
#include "Game/Menus/Shop/ItemXml.h"
#include "Game/Menus/Shop/SlashModifierItem.h"
#include "Game/Session/Blades/BladeStyle.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Progress/AchievementManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Progress/SaveDocument.h"
#include "IO/Documents/XmlFile.h"
#include "IO/Files/File.h"
#include "IO/Files/FileSystemRegistry.h"
#include "Services/Framework/Event.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/StoreProduct.h"
#include "Services/Store/Wallet.h"

#include <tinyxml.h>

#include <cstring>
#include <string>
#include <unordered_map>

using Pelvane::AsciiString;
using Pelvane::File;
using Pelvane::StoreProduct;

namespace
{

// The order is not numeric: index 1 is "40003" and index 2 is "40002". The last entry is the text
// "NULL" and not a null pointer, so it is passed to the wallet like any other id.
constexpr const char* kConsumableIds[ItemManager::kConsumableCount] = {"40001", "40003", "40002", "NULL"};

// The equips that may keep a background the game already shows: the two of
// the first Load.
int32_t startupAllowance = 2;

// Null gives 0, so a missing XML attribute can be passed straight in.
uint32_t Hash(const char* text)
{
    return text != nullptr ? Pelvane::HashString(text, static_cast<unsigned>(std::strlen(text))) : 0;
}

// Reading, saving and keeping aside all take the id from here, so they reach the same file system.
uint32_t SaveFileSystemId()
{
    return Hash(kSaveFileSystemName);
}

int WalletCount(const Item& item)
{
    return Pelvane::Wallet::GetInstance().GetItemCount(item.GetIapId().CStr());
}

bool Owned(const Item& item)
{
    return !item.IsLocked();
}

// Credits the wallet with the item's product unless it is purchased already.
void Grant(Item& item)
{
    StoreProduct* product = item.GetProduct();
    if (product != nullptr && !product->IsPurchased())
        product->CompletePurchase();
}

// Keeps an unreadable item save beside it ("ItemSave.xml.bad") so that the
// next save does not take the only copy of what the player had.
void KeepAside(const char* path, const uint8_t* bytes, uint32_t size)
{
    const std::string kept = std::string(path) + ".bad";
    File file(kept.c_str(), Pelvane::FileModeWriteNew, SaveFileSystemId());
    const bool written = file.Open() && file.Write(bytes, size);
    // Close stands first in the condition so that it is called even after a failed write; with the
    // operands swapped, a failed write would skip it.
    if (file.Close() && written)
        PELVANE_LOG_ERROR("%s cannot be read: it is kept as %s and the items keep their defaults", path,
                          kept.c_str());
    else
        PELVANE_LOG_ERROR("%s cannot be read and cannot be kept aside: the items keep their defaults", path);
}

} // namespace

// --- Construction

ItemManager& ItemManager::GetInstance()
{
    // Created on the first call and destroyed at exit, which is when the destructor below runs.
    static ItemManager manager;
    return manager;
}

ItemManager::ItemManager()
{
    hasNewItem.Init(AsciiString("hasNewItem"), false);
}

// At exit nothing is unequipped (the sound pool may be gone): the slots are
// only emptied so that nothing points into the items as they go.
ItemManager::~ItemManager()
{
    equipped[Item::kSlashModifier] = nullptr;
    equipped[Item::kBackground] = nullptr;
}

int32_t ItemManager::GetStartupAllowance()
{
    return startupAllowance;
}

void ItemManager::SetStartupAllowance(int32_t value)
{
    startupAllowance = value;
}

// --- Load

void ItemManager::Load()
{
    // The products of the unlockable items and what the wallet holds of them.
    struct Entry
    {
        StoreProduct* product;
        // Read before the list is walked, so it is the count from before this Load grants
        // anything.
        int count;
    };
    std::unordered_map<std::string, Entry> products;
    Pelvane::ProductCatalogue& catalogue = Pelvane::ProductCatalogue::GetInstance();
    // Stops at the first null product, so the catalogue's indexes have to run without gaps.
    for (int i = 0; StoreProduct* product = catalogue.GetProductAt(i); ++i)
    {
        const std::string& category = product->GetCategoryId();
        // Products of other categories stay out of the map, and list items that name them are
        // skipped below.
        if (category == kBladeCategory || category == kBackgroundCategory)
            products[product->GetCatalogueId()] = {product,
                                                   Pelvane::Wallet::GetInstance().GetItemCount(
                                                       product->GetCatalogueId().c_str())};
    }

    // The old items have to go before new ones are added: a slot takes its default only while it
    // is empty, so an occupied one would keep its old item.
    ClearItems();

    TiXmlDocument document;
    // Stays null when the file does not load or has another root. The item loop then runs zero
    // times, but the save is still read and both slots are still equipped, as empty.
    const TiXmlElement* root = nullptr;
    if (Pelvane::XmlFile::Load(document, kListFileName))
    {
        root = document.RootElement();
        if (root != nullptr && std::strcmp(root->Value(), "itemManagerFile") != 0)
        {
            PELVANE_LOG_ERROR("%s: the root element must be <itemManagerFile>", kListFileName);
            root = nullptr;
        }
    }
    for (const TiXmlElement* e = root != nullptr ? root->FirstChildElement("item") : nullptr; e != nullptr;
         e = e->NextSiblingElement("item"))
    {
        const char* iapId = e->Attribute("iap_id");
        // A missing attribute is replaced first, because a std::string must not be built from a
        // null pointer. An item whose product is not in the map is left out without a message.
        const auto found = products.find(iapId != nullptr ? iapId : "");
        if (found == products.end())
            continue;
        const int32_t type = Item::ParseType(e->Attribute("type"));
        if (type < 0)
        {
            PELVANE_LOG_WARNING("%s line %d: item \"%s\" has no known type (\"%s\"): left out", kListFileName,
                                e->Row(), e->Attribute("name") != nullptr ? e->Attribute("name") : "",
                                e->Attribute("type") != nullptr ? e->Attribute("type") : "");
            continue;
        }
        std::unique_ptr<Item> item;
        if (type == Item::kSlashModifier)
            item = std::make_unique<SlashModifierItem>();
        else
            item = std::make_unique<BackgroundItem>();
        // Type, id and product are filled in before the item reads its element, so its own loading
        // can use them.
        item->type = type;
        item->iapId = AsciiString(iapId);
        item->product = found->second.product;
        item->Load(*e);

        // Free and earned items.
        if (found->second.count < 1)
        {
            // Reached only when the wallet held none of the product. An item without requirements
            // is granted, and a purchase-only item with requirements is not. Otherwise a nonzero
            // achievement state grants it; at state 0 it is held back if HasAchievement is true
            // for its hash, else granted and marked unseen.
            bool grant = true;
            if (item->HasRequirements())
            {
                if (item->IsPurchaseOnly())
                {
                    grant = false;
                }
                else
                {
                    // The achievement is looked up under the item's own name hash, so the two have
                    // to share a name. Without save data the state counts as 0.
                    const int32_t state =
                        game_work.saveData != nullptr ? game_work.saveData->GetAchievementState(item->nameHash) : 0;
                    if (state == 0)
                    {
                        if (AchievementManager::GetInstance().HasAchievement(item->nameHash))
                            grant = false;
                        else
                            item->seen = false;
                    }
                }
            }
            if (grant)
                Grant(*item);
        }

        // Taken before the move, which leaves the local pointer empty. The object itself stays
        // where it is when the vector grows, so the maps and slots can keep its address.
        Item* added = item.get();
        items.push_back(std::move(item));
        itemsByHash[added->nameHash] = added;
        itemsByType[type][added->nameHash] = added;
        // The first item of each type in the list file becomes the default, which ReadSave may
        // replace.
        if (equipped[type] == nullptr)
            equipped[type] = added;
    }

    ReadSave();
    // Runs after ReadSave, which only changes the slot pointers; these calls put the choice into
    // effect. The blade is already in its slot, so it gets OnUnequip and then OnEquip.
    EquipItem(Item::kSlashModifier, equipped[Item::kSlashModifier]);
    EquipItem(Item::kBackground, equipped[Item::kBackground]);
    // Needed even after the two equips, because equipping an empty slot does not bring the flag up
    // to date.
    UpdateNewItemFlag();
}

// The seen flags and the equipped items of "ItemSave.xml". The wallet
// decides what the player owns: an entry for an item the player does not
// own changes nothing.
void ItemManager::ReadSave()
{
    // The path is worked out once and kept. While it is empty, each Load or Save tries again.
    if (savePath.empty())
    {
        char path[kSaveFilePathSize] = {};
        savePath = GetSaveFilePath(path, kSaveFileName, sizeof(path));
    }
    if (savePath.empty())
        return;
    const uint32_t fileSystem = SaveFileSystemId();
    // With no save file yet, the defaults from the item list stay and nothing is logged.
    if (!File::Exists(savePath.c_str(), fileSystem))
        return;
    File file(savePath.c_str(), Pelvane::FileModeRead, fileSystem);
    if (!file.Load())
    {
        PELVANE_LOG_ERROR("%s cannot be read: the items keep their defaults", savePath.c_str());
        return;
    }
    TiXmlDocument document;
    // The size is tested first, so an empty file counts as unreadable and is kept aside like a
    // damaged one.
    const bool parsed = file.GetSize() > 0 && Pelvane::XmlFile::LoadFromMemory(document, file.GetData(), file.GetSize());
    const TiXmlElement* root = parsed ? document.RootElement() : nullptr;
    // A document that parses but has another root is treated like one that does not parse.
    if (root == nullptr || std::strcmp(root->Value(), "item_save_file") != 0)
    {
        KeepAside(savePath.c_str(), file.GetData(), file.GetSize());
        return;
    }

    // Each saved item of the list that the wallet holds; the others are
    // told of and skipped.
    auto forEachOwned = [&](const char* list, const char* notHeld, auto&& use) {
        const TiXmlElement* parent = root->FirstChildElement(list);
        for (const TiXmlElement* e = parent != nullptr ? parent->FirstChildElement("item") : nullptr; e != nullptr;
             e = e->NextSiblingElement("item"))
        {
            const char* name = e->Attribute("name");
            // Hash accepts a null name, so the lookup may run before the name is tested.
            Item* item = GetItemByHash(Hash(name));
            if (name == nullptr || name[0] == '\0' || item == nullptr)
                continue;
            if (!Owned(*item))
            {
                PELVANE_LOG_INFO("%s names \"%s\" %s", savePath.c_str(), name, notHeld);
                continue;
            }
            use(*e, *item);
        }
    };
    forEachOwned("boughtItems", "as bought, but the wallet holds none: it stays locked",
                 [&](const TiXmlElement& e, Item& item) {
                     item.seen = ItemXml::IsTrue(e.Attribute("seen"));
                     // This only raises the flag. Load settles it at the end, after equipping has
                     // marked the equipped items as seen.
                     if (!item.seen)
                         hasNewItem.Set(true);
                 });
    // Sets the slot pointer without equipping, which Load does afterwards. If two entries are of
    // the same type, the last one read wins.
    forEachOwned("equippedItems", "as equipped, but the wallet holds none: the slot keeps its default",
                 [&](const TiXmlElement&, Item& item) { equipped[item.type] = &item; });
}

// --- Save

bool ItemManager::Save()
{
    if (savePath.empty())
    {
        char path[kSaveFilePathSize] = {};
        savePath = GetSaveFilePath(path, kSaveFileName, sizeof(path));
    }
    if (savePath.empty())
        return false;

    TiXmlDocument document;
    // In TinyXML a linked node belongs to its parent, so the document frees the whole tree
    // whichever way this method returns.
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("item_save_file");
    // Written for the record: ReadSave does not look at it.
    root->SetAttribute("version", GetRunningVersionText());
    document.LinkEndChild(root);
    auto* bought = new TiXmlElement("boughtItems");
    root->LinkEndChild(bought);
    for (const std::unique_ptr<Item>& item : items)
    {
        // Filtered by the wallet count, in keeping with ReadSave, which skips entries the player
        // does not own.
        if (WalletCount(*item) < 1)
            continue;
        auto* e = new TiXmlElement("item");
        e->SetAttribute("name", item->name.c_str());
        e->SetAttribute("seen", item->seen ? "true" : "false");
        bought->LinkEndChild(e);
    }
    auto* worn = new TiXmlElement("equippedItems");
    root->LinkEndChild(worn);
    for (const Item* item : equipped)
    {
        // A default the wallet does not hold is left out too. The next Load then falls back to the
        // first item of that type in the list.
        if (item == nullptr || WalletCount(*item) < 1)
            continue;
        auto* e = new TiXmlElement("item");
        e->SetAttribute("name", item->name.c_str());
        worn->LinkEndChild(e);
    }

    TiXmlPrinter printer;
    printer.SetIndent("    ");
    document.Accept(&printer);
    const uint32_t fileSystem = SaveFileSystemId();
    // Checked before the file is opened, so that an unmounted file system is reported as such and
    // not as a failed write.
    if (Pelvane::FileSystemRegistry::GetInstance().Find(fileSystem) == nullptr)
    {
        PELVANE_LOG_ERROR("Cannot save %s: no file system is mounted as \"%s\"", savePath.c_str(),
                          kSaveFileSystemName);
        return false;
    }
    // The file layer writes a temporary file and renames it over the old
    // one when every byte is down: a failed save leaves the last one whole.
    File file(savePath.c_str(), Pelvane::FileModeWriteNew, fileSystem);
    const bool written = file.Open() && file.Write(printer.CStr(), static_cast<uint32_t>(printer.Size()));
    // Close runs whatever became of the write, and its own result counts: the data is saved only
    // when both succeed.
    const bool committed = file.Close();
    if (!written || !committed)
    {
        PELVANE_LOG_ERROR("Saving %s failed; the previous file stays", savePath.c_str());
        return false;
    }
    return true;
}

// --- Equipping

void ItemManager::EquipItem(int32_t slot, Item* item)
{
    // slot indexes the equipped array, so it is checked before anything is touched.
    if (slot < 0 || slot >= Item::kTypeCount)
    {
        PELVANE_LOG_WARNING("Item manager: no equip slot %d", slot);
        return;
    }
    // Slots and item types share one numbering. EquippedBlade casts without a test on the strength
    // of this rule, which Load and ReadSave keep by writing only to the slot of the item's own
    // type.
    if (item != nullptr && item->type != slot)
    {
        PELVANE_LOG_WARNING("Item manager: \"%s\" does not fit slot %d", item->name.c_str(), slot);
        return;
    }

    if (slot == Item::kBackground)
    {
        Pelvane::SmartPtr<Pelvane::Texture> shown;
        if (startupAllowance >= 1)
            GetBackground(shown);
        // While the allowance lasts, a background already on screen stays, though the slot below
        // still records the item. With none shown or the allowance used up, the item's texture is
        // set, or null for no item.
        if (!(startupAllowance >= 1 && shown))
            SetBackground(item != nullptr ? item->texture.c_str() : nullptr);
    }
    else
    {
        // The old blade is let go before the new one is equipped, also when both are the same
        // item.
        if (equipped[slot] != nullptr)
            equipped[slot]->OnUnequip();
        if (item != nullptr)
        {
            item->OnEquip();
        }
        else
        {
            // With no blade there is no OnEquip to set the style, so it is reset here.
            BladeStyle::Reset();
            BladeStyle::SetTrailParameters(1.0f, 1.0f, 0.0f, 1.0f, 0, 0, 0.0f);
        }
    }

    // Either slot uses up one. In the first Load the blade takes the allowance from 2 to 1, so the
    // background still finds 1 and then leaves 0.
    if (startupAllowance >= 1)
        --startupAllowance;
    // Assigned only now, because the unequip above needs the previous pointer.
    equipped[slot] = item;
    TraceSession(slot == Item::kSlashModifier ? "equip-blade" : "equip-background",
                 item != nullptr ? static_cast<int32_t>(item->nameHash) : 0);
    if (item != nullptr)
    {
        // Equipping counts as seeing. This may have been the last unseen item, so the flag is
        // worked out again; a null item changes no seen flag.
        item->seen = true;
        UpdateNewItemFlag();
    }
}

Item* ItemManager::GetItemByHash(uint32_t nameHash) const
{
    const auto found = itemsByHash.find(nameHash);
    return found != itemsByHash.end() ? found->second : nullptr;
}

const std::map<uint32_t, Item*>& ItemManager::GetItemsOfType(int32_t type) const
{
    // A static empty map, so that an unknown type still gets a reference that stays valid after
    // the return.
    static const std::map<uint32_t, Item*> none;
    return type >= 0 && type < Item::kTypeCount ? itemsByType[type] : none;
}

Item* ItemManager::GetEquippedItem(int32_t slot) const
{
    return slot >= 0 && slot < Item::kTypeCount ? equipped[slot] : nullptr;
}

// --- Unlocking and the new-item badge

bool ItemManager::UnlockItem(uint32_t nameHash)
{
    Item* item = GetItemByHash(nameHash);
    // An unknown hash and an item already unlocked both end here, with no event sent and the seen
    // flag untouched.
    if (item == nullptr || !item->IsLocked())
        return false;
    Pelvane::Event event("unlockItem");
    event.SetParameter("ITEM_TYPE", item->type == Item::kBackground ? "background" : "blade");
    event.SetParameter("ITEM_CODE", item->product != nullptr ? item->product->GetCatalogueId().c_str() : "");
    event.Send();
    if (item->product != nullptr)
        item->product->CompletePurchase();
    // Marks the item as new. The flag can be set without a search, since this one unseen item is
    // enough to make it true. Save is not called here, so the caller has to see to that.
    item->seen = false;
    hasNewItem.Set(true);
    return true;
}

int32_t ItemManager::GetUnlockedCount() const
{
    int32_t count = 0;
    for (const std::unique_ptr<Item>& item : items)
        if (!item->IsLocked())
            ++count;
    return count;
}

bool ItemManager::UpdateNewItemFlag()
{
    for (const std::unique_ptr<Item>& item : items)
    {
        // The first unseen item settles the answer. Only the seen flag counts here; the lock state
        // is not asked.
        if (!item->seen)
        {
            hasNewItem.Set(true);
            return true;
        }
    }
    hasNewItem.Set(false);
    return false;
}

bool ItemManager::HasNewItem() const
{
    // Returns the stored flag without going through the items, so code that changes a seen flag
    // has to bring it up to date.
    return hasNewItem.Get();
}

void ItemManager::DeleteItems()
{
    ClearItems();
}

void ItemManager::ClearItems()
{
    // The blade has to be unequipped while it still exists. The background has no such call; its
    // slot is only emptied.
    if (equipped[Item::kSlashModifier] != nullptr)
        equipped[Item::kSlashModifier]->OnUnequip();
    equipped[Item::kSlashModifier] = nullptr;
    equipped[Item::kBackground] = nullptr;
    itemsByHash.clear();
    for (std::map<uint32_t, Item*>& byType : itemsByType)
        byType.clear();
    // Emptied last: this vector owns the objects, and by now no slot or map points into them.
    items.clear();
}

// --- The equipped blade's sounds

SlashModifierItem* ItemManager::EquippedBlade() const
{
    // EquipItem lets only blades into slot 0.
    return static_cast<SlashModifierItem*>(equipped[Item::kSlashModifier]);
}

// Swipe and impact sounds pass -1 where PlayComboSound passes the caller's index. All three return
// false when no blade is equipped.
bool ItemManager::PlaySwipeSound(float a, float b)
{
    SlashModifierItem* blade = EquippedBlade();
    return blade != nullptr && blade->GetSwipeSounds().Play(-1, a, b);
}

bool ItemManager::PlayImpactSound(float a, float b)
{
    SlashModifierItem* blade = EquippedBlade();
    return blade != nullptr && blade->GetImpactSounds().Play(-1, a, b);
}

bool ItemManager::PlayComboSound(int32_t index)
{
    SlashModifierItem* blade = EquippedBlade();
    return blade != nullptr && blade->GetComboSounds().Play(index, 1.0f, 1.0f);
}

void ItemManager::SetSwipeLoopLevel(float level)
{
    SlashModifierItem* blade = EquippedBlade();
    // A blade without a loop sound is left alone.
    if (blade != nullptr && blade->GetLoopSound().HasSound())
        blade->GetLoopSound().SetTarget(level);
}

void ItemManager::UpdateSounds(float dt)
{
    // Only the equipped blade's sounds are given time here, so this has to be called regularly for
    // them to advance.
    SlashModifierItem* blade = EquippedBlade();
    if (blade == nullptr)
        return;
    blade->GetSwipeSounds().Update(dt);
    blade->GetImpactSounds().Update(dt);
    blade->GetComboSounds().Update(dt);
    blade->GetLoopSound().Update(dt);
}

bool ItemManager::IsBladeSound(const char* name) const
{
    SlashModifierItem* blade = EquippedBlade();
    if (blade == nullptr || name == nullptr)
        return false;
    // The loop sound is a single sound and is compared on its own; the three sets below are
    // searched name by name.
    if (blade->GetLoopSound().GetName() == name)
        return true;
    // The list holds the sets' addresses, so the loop walks the blade's own sets and copies none.
    for (BladeSoundSet* set : {&blade->GetSwipeSounds(), &blade->GetImpactSounds(), &blade->GetComboSounds()})
        for (int32_t i = 0; i < set->GetCount(); ++i)
            if (set->GetName(i) == name)
                return true;
    return false;
}

// --- Consumables

void ItemManager::AddConsumable(const char* id, int32_t amount)
{
    if (id == nullptr)
        return;
    // The wallet changes before the counters are told, so that they can read the new count.
    Pelvane::Wallet::GetInstance().AddItemCount(id, amount);
    if (ConsumableCounterTask* counters = GetConsumableCounterTask())
        counters->OnConsumableChanged(id);
}

int32_t ItemManager::GetConsumableCount(uint32_t index) const
{
    // Keeps the table from being read past its end. The index is unsigned, so a negative value
    // passed in turns into a large one and is caught too. Here a bad index gives 0, while
    // GetConsumableId gives null.
    if (index >= kConsumableCount)
        return 0;
    return Pelvane::Wallet::GetInstance().GetItemCount(kConsumableIds[index]);
}

const char* ItemManager::GetConsumableId(uint32_t index)
{
    return index < kConsumableCount ? kConsumableIds[index] : nullptr;
}

const char* ItemManager::GetConsumableAnalyticsName(const StoreProduct* product)
{
    const std::string* id = product != nullptr ? &product->GetCatalogueId() : nullptr;
    // A missing product and an id shorter than three characters both end here, so the third
    // character read below is sure to exist.
    if (id == nullptr || id->size() < 3)
        return "unknown";
    switch ((*id)[2])
    {
    case '1':
        return "bomb_deflect";
    case '2':
        return "peachy_time";
    case '3':
        return "berry_blast";
    default:
        return "unknown";
    }
}
