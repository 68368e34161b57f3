// The purchase store's surroundings for a test or a test program, on one
// folder: "save" (the save file system: wallet, queue, ledger), "keys" (the
// shared key store) and "settings.cfg", with the store's fixture data
// (tests/fixtures/store: its products and a small catalogue) mounted as the
// data. The process's catalogue, wallet, manager and settings are used, as
// the store uses them; the rig puts them back when it goes.
#pragma once

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Documents/Settings.h"
#include "Core/Vars/NamedValueStore.h"
#include "Core/Strings/StringHash.h"
#include "Providers/Store/LocalStore.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Store/CatalogueFile.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/Wallet.h"
#include "Services/Users/KeyStore.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace PelvaneTest
{

class LocalStoreRig
{
public:
    static constexpr const char* kKeyName = "receipts";

    // Mounts the folders (the data read-only) and reads settings.cfg of
    // folder when there is one.
    explicit LocalStoreRig(const std::filesystem::path& folder) : folder(folder)
    {
        std::filesystem::create_directories(folder / "save");
        std::filesystem::create_directories(folder / "keys");
        Pelvane::FileSystemRegistry& registry = Pelvane::FileSystemRegistry::GetInstance();
        registry.UnmountAll();
        auto* data = new Pelvane::NativeFileSystem;
        data->SetRoot(PELVANE_SOURCE_DIR "/tests/fixtures/store", true);
        registry.Mount(data, Pelvane::HashString("base", 4), 0);
        auto* save = new Pelvane::NativeFileSystem;
        save->SetRoot((folder / "save").c_str(), false);
        registry.Mount(save, Pelvane::HashString("save", 4), 2);
        keyStore = std::make_unique<Pelvane::KeyStore>((folder / "keys").c_str(), "TESTGROUP",
                                                       Pelvane::HashString("save", 4));
        Pelvane::KeyStore::SetInstance(keyStore.get());
        ReadSettings();
        Pelvane::Settings::SetInstance(&settings);
    }

    ~LocalStoreRig()
    {
        Pelvane::SocialNetworkManager::GetInstance().RemoveAllStores();
        Pelvane::ProductCatalogue::GetInstance().Clear();
        Pelvane::Settings::SetInstance(nullptr);
        Pelvane::KeyStore::SetInstance(nullptr);
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
    }

    LocalStoreRig(const LocalStoreRig&) = delete;
    LocalStoreRig& operator=(const LocalStoreRig&) = delete;

    // Writes settings.cfg (and reads it at once) and the private key into
    // the key store.
    void Configure(const std::string& settingsText, const std::string& privatePem)
    {
        std::ofstream(folder / "settings.cfg") << settingsText;
        ReadSettings();
        if (!privatePem.empty())
            keyStore->Write(kKeyName, privatePem.c_str());
    }

    // The game's start-up order: the wallet and the catalogue, then the
    // store (made, selected and initialised).
    Pelvane::LocalStore& Start()
    {
        Pelvane::NamedValueStore& values = Pelvane::NamedValueStore::GetInstance();
        for (const char* id : {"30001", "30002", "60003", "60009"})
            values.SetValue({id, 0});
        Pelvane::Wallet& wallet = Pelvane::Wallet::GetInstance();
        wallet.Load("save");
        Pelvane::CatalogueFile::Load("Config/catalogue.xml", Pelvane::ProductCatalogue::GetInstance(), wallet);
        Pelvane::SocialNetworkManager& manager = Pelvane::SocialNetworkManager::GetInstance();
        Pelvane::LocalStore* store = Pelvane::CreateLocalStore(manager);
        manager.SetCurrentStore(Pelvane::LocalStore::kStoreId);
        store->Initialise();
        return *store;
    }

    const std::filesystem::path& GetFolder() const { return folder; }
    std::filesystem::path SavePath(const char* name) const { return folder / "save" / name; }

private:
    void ReadSettings()
    {
        std::ifstream in(folder / "settings.cfg");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        settings.Parse(text.c_str());
    }

    std::filesystem::path folder;
    Pelvane::Settings settings;
    std::unique_ptr<Pelvane::KeyStore> keyStore;
};

} // namespace PelvaneTest
