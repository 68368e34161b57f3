// What the item manager's tests share: a data folder mounted as the game's
// files and a save folder mounted as "saveBin", a fresh session with a save
// document, the game's catalogue holding the products the test adds (every
// count in the wallet back at 0), the achievements of a small list, and a
// record of the sounds the game's sound pool plays.
#pragma once

#include "Core/Strings/StringHash.h"
#include "Game/Menus/Shop/ItemManager.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Progress/AchievementManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Progress/SaveDocument.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Files/TempFolder.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/StoreProduct.h"
#include "Services/Store/Wallet.h"
#include "support/Runs/GameSessionReset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ItemTest
{

inline uint32_t Hash(const char* text)
{
    return Pelvane::HashString(text, static_cast<unsigned>(std::strlen(text)));
}

// The sounds the pool gave a voice to, oldest first.
inline std::vector<std::string>& PlayedSounds()
{
    static std::vector<std::string> played;
    return played;
}

inline void RecordSound(const char* name)
{
    PlayedSounds().emplace_back(name);
}

class Fixture : public TempFolderTest
{
protected:
    // Every catalogue id a test may use, set back to a count of 0.
    static constexpr const char* kIds[] = {"10001", "10002", "10003", "10004", "10005", "10006", "10007",
                                           "20001", "20002", "20003", "40001", "40002", "40003", "NULL"};

    void SetUp() override
    {
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        TempFolderTest::SetUp();
        ResetGameSession();
        Pelvane::FileSystemRegistry& registry = Pelvane::FileSystemRegistry::GetInstance();
        std::filesystem::create_directories(folder / "data");
        std::filesystem::create_directories(folder / "save");
        data = new Pelvane::NativeFileSystem();
        data->SetRoot((folder / "data").c_str(), true);
        registry.Mount(data, 0, 0);
        save = new Pelvane::NativeFileSystem();
        save->SetRoot((folder / "save").c_str(), false);
        registry.Mount(save, Hash(kSaveFileSystemName), 1);

        game_work.saveData = new SaveData();
        Pelvane::ProductCatalogue::GetInstance().Clear();
        for (const char* id : kIds)
            Pelvane::Wallet::GetInstance().SetItemCount(id, 0);
        AchievementManager::GetInstance().Clear();
        ItemManager::GetInstance().DeleteItems();
        ItemManager::SetStartupAllowance(0);
        PlayedSounds().clear();
        GameSoundPool::SetPlayListener(&RecordSound);
    }

    void TearDown() override
    {
        GameSoundPool::SetPlayListener(nullptr);
        ItemManager::GetInstance().DeleteItems();
        AchievementManager::GetInstance().Clear();
        Pelvane::ProductCatalogue::GetInstance().Clear();
        delete game_work.saveData;
        game_work.saveData = nullptr;
        ResetGameSession();
        Pelvane::FileSystemRegistry& registry = Pelvane::FileSystemRegistry::GetInstance();
        registry.Unmount(save);
        registry.Unmount(data);
        TempFolderTest::TearDown();
    }

    // A product of the catalogue; a blade or background by its category.
    static Pelvane::StoreProduct* AddProduct(const char* id, const char* category, const char* key = "KEY")
    {
        Pelvane::StoreProduct record;
        record.SetCatalogueId(id);
        record.categoryId = category;
        record.translationKey = Pelvane::AsciiString(key);
        record.qtyInPack = 1;
        Pelvane::ProductCatalogue& catalogue = Pelvane::ProductCatalogue::GetInstance();
        return catalogue.GetProductAt(catalogue.AddProduct(&record));
    }

    static int Count(const char* id) { return Pelvane::Wallet::GetInstance().GetItemCount(id); }

    void WriteList(const std::string& items)
    {
        WriteText("data/Config/itemList.xml", "<itemManagerFile>" + items + "</itemManagerFile>");
    }

    void WriteSave(const std::string& text) { WriteText("save/" + std::string(ItemManager::kSaveFileName), text); }
    std::string ReadSave() const { return ReadText("save/" + std::string(ItemManager::kSaveFileName)); }

    static Item* Find(const char* name) { return ItemManager::GetInstance().GetItemByHash(Hash(name)); }

    Pelvane::NativeFileSystem* data = nullptr;
    Pelvane::NativeFileSystem* save = nullptr;
};

} // namespace ItemTest
