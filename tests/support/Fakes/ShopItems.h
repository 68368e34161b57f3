// A small shop for the store's tests: the blades and backgrounds of an item
// list written into a scratch folder (mounted as the only file system), their
// products in the catalogue, the achievements that hold some of them back,
// a save document for the counters, and the wallet emptied. Load brings up
// the item manager over them.
//
//   index  name         iap id  type        how it starts
//   0      blade_free   10001   blade       free: owned, seen, equipped
//   1      blade_count  10002   blade       locked: "fruitSliced" counts down from 10
//   2      blade_new    10003   blade       earned without an achievement: owned, new
//   3      bg_free      20001   background  free: owned, seen, equipped
//   4      bg_elite     20002   background  locked, purchase only
//   5      blade_plain  10004   blade       locked behind an achievement, no counter
//
// Every product costs its index x 100 + 50 starfruit (currency "1") and
// credits one item; its translation key is its name in capitals.
#pragma once

#include "Core/Strings/StringHash.h"
#include "Core/Vars/NamedValueStore.h"
#include "Game/Menus/Shop/ItemManager.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Progress/AchievementManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "IO/Files/FileSystemRegistry.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/StoreProduct.h"
#include "Services/Store/Wallet.h"
#include "support/ScratchFolder.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace ShopItems
{

struct ShopItem
{
    const char* name;
    const char* iapId;
    const char* type;
    const char* requirements;
};

constexpr ShopItem kItems[] = {
    {"blade_free", "10001", "SLASH_MODIFIER", ""},
    {"blade_count", "10002", "SLASH_MODIFIER", "<requirements total=\"fruitSliced\" countDownFrom=\"10\"/>"},
    {"blade_new", "10003", "SLASH_MODIFIER", "<requirements/>"},
    {"bg_free", "20001", "BACKGROUND", ""},
    {"bg_elite", "20002", "BACKGROUND", "<requirements purchase_only=\"true\"/>"},
    {"blade_plain", "10004", "SLASH_MODIFIER", "<requirements/>"},
};
constexpr int32_t kItemCount = static_cast<int32_t>(sizeof(kItems) / sizeof(kItems[0]));
constexpr const char* kStarfruit = "1";

inline int32_t Cost(int32_t index)
{
    return index * 100 + 50;
}

inline uint32_t Hash(const char* text)
{
    return Pelvane::HashString(text, static_cast<unsigned>(std::strlen(text)));
}

inline std::string Upper(const char* text)
{
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// A currency's record or an item's count.
inline void SetWallet(const char* name, int value)
{
    Pelvane::NamedValueStore::GetInstance().SetValueByName(name, value);
}

inline int GetWallet(const char* name)
{
    Pelvane::NamedValueStore& store = Pelvane::NamedValueStore::GetInstance();
    if (const Pelvane::NamedValueStore::NamedRecord* record = store.FindRecord(name))
        return record->value;
    const Pelvane::NamedValueStore::NamedValue* value = store.FindValue(name);
    return value != nullptr ? value->value : 0;
}

inline Pelvane::StoreProduct* Product(const char* iapId)
{
    return Pelvane::ProductCatalogue::GetInstance().FindProduct(Pelvane::AsciiString(iapId));
}

class Shop
{
public:
    // The files, the products and the save document; the item manager is
    // not loaded yet (Load).
    void SetUp()
    {
        folder = MountOnlyScratchFolder("pelvane-shop");
        // The wallet's save folder too: a wallet that an earlier test bound
        // writes there, and a purchase it cannot save fails.
        auto* saveFolder = new Pelvane::NativeFileSystem;
        saveFolder->SetRoot(folder.c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(
            saveFolder,
            Pelvane::HashString(Pelvane::Wallet::kSaveFileSystemName,
                                static_cast<unsigned>(std::strlen(Pelvane::Wallet::kSaveFileSystemName))),
            0);
        std::filesystem::create_directories(folder / "Config");
        std::ofstream list(folder / "Config/itemList.xml");
        list << "<itemManagerFile>\n";
        for (const ShopItem& item : kItems)
            list << "<item name=\"" << item.name << "\" iap_id=\"" << item.iapId << "\" type=\"" << item.type
                 << "\" texture=\"" << item.name << "\">" << item.requirements << "</item>\n";
        list << "</itemManagerFile>\n";
        list.close();
        std::ofstream achievements(folder / "Config/achievementList.xml");
        achievements << "<achievementManagerFile>\n"
                        "<achievement id=\"blade_count\" name=\"ACHIEVEMENT_18\" score=\"0\" total=\"10\""
                        " type=\"SPECIFIC\" specific_type=\"fruitSliced\"/>\n"
                        "<achievement id=\"blade_plain\" name=\"ACHIEVEMENT_19\" score=\"0\" total=\"500\""
                        " type=\"SCORE\"/>\n"
                        "</achievementManagerFile>\n";
        achievements.close();

        // The wallet is process-wide and keeps its names: every count to 0.
        Pelvane::NamedValueStore& store = Pelvane::NamedValueStore::GetInstance();
        for (size_t i = 0; const char* name = store.GetNameAt(i); ++i)
            store.SetValue({name, 0});
        store.SetRecord({kStarfruit, "", 0});

        Pelvane::ProductCatalogue& catalogue = Pelvane::ProductCatalogue::GetInstance();
        catalogue.Clear();
        for (int32_t i = 0; i < kItemCount; ++i)
        {
            Pelvane::StoreProduct record;
            record.SetCatalogueId(kItems[i].iapId);
            record.categoryId = kItems[i].iapId[0] == '1' ? "10000" : "20000";
            record.isBoughtWithCurrencyId = kStarfruit;
            record.cost = Cost(i);
            record.qtyInPack = 1;
            record.translationKey = Pelvane::AsciiString(Upper(kItems[i].name).c_str());
            catalogue.AddProduct(&record);
        }

        game_work.saveData = &save;
        AchievementManager::GetInstance().Load();
    }

    void Load() { ItemManager::GetInstance().Load(); }

    void TearDown()
    {
        ItemManager::GetInstance().DeleteItems();
        AchievementManager::GetInstance().Clear();
        Pelvane::ProductCatalogue::GetInstance().Clear();
        game_work.saveData = nullptr;
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static Item* GetItem(int32_t index)
    {
        return ItemManager::GetInstance().GetItemByHash(Hash(kItems[index].name));
    }

    SaveData save;
    std::filesystem::path folder;
};

} // namespace ShopItems
