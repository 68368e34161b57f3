// A test's own online-service provider: a document key, a scratch save
// folder mounted as "save" and a scratch data folder (for "xml/..." files),
// the game settings (the sync key pair, "online_host_dev"), and the provider
// started over a social network manager, value store, wallet and catalogue
// of the test's own, with the settings the game's social settings give it.
//
// StartProvider and StopProvider may run several times in one test (a
// restart of the program); TearDown stops the provider and removes the
// folders.
#pragma once

#include "Core/Strings/StringHash.h"
#include "Core/Vars/NamedValueStore.h"
#include "IO/Documents/Settings.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Network/HttpClient.h"
#include "Services/Online/OnlineFolders.h"
#include "Services/Online/Sync/TollamerDocument.h"
#include "Services/Online/TollamerAccount.h"
#include "Services/Online/TollamerProvider.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/Wallet.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace OnlineTest
{

// The sync key pair of the tests' settings (the peer reads the same).
constexpr const char* kSyncKey = "0123456789ABCDEF";
constexpr const char* kSyncIv = "FEDCBA9876543210";
constexpr const char* kDocumentKey = "TestDocumentKey0TestDocumentIv00";
constexpr const char* kProductId = "kivastorel-hd";

class OnlineFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Pelvane::TollamerDocumentKey::FromText(kDocumentKey, documentKey));
        Pelvane::TollamerDocument::SetKey(&documentKey);
        static int counter = 0;
        root = std::filesystem::temp_directory_path() /
               ("online-provider-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "save");
        std::filesystem::create_directories(root / "data" / "xml");
        Pelvane::FileSystemRegistry& registry = Pelvane::FileSystemRegistry::GetInstance();
        saveMount = new Pelvane::NativeFileSystem;
        saveMount->SetRoot((root / "save").c_str(), false);
        registry.Mount(saveMount, Pelvane::HashString("save", 4), 100);
        dataMount = new Pelvane::NativeFileSystem;
        dataMount->SetRoot((root / "data").c_str(), true);
        registry.Mount(dataMount, 0, 100);
        providerSettings = {{"PRODUCT_ID", kProductId},
                            {"SERVER", "dev"},
                            {"HD_BUILD", "true"},
                            {"LITE_BUILD", "false"},
                            {"MARKETING_FAMILY", "kivastorel"}};
        settingsText = std::string("remote_config_key = ") + kSyncKey + "\nremote_config_iv = " + kSyncIv + "\n";
        Pelvane::Settings::SetInstance(&settings);
    }

    void TearDown() override
    {
        StopProvider();
        Pelvane::Settings::SetInstance(nullptr);
        Pelvane::FileSystemRegistry& registry = Pelvane::FileSystemRegistry::GetInstance();
        registry.Unmount(saveMount);
        registry.Unmount(dataMount);
        Pelvane::TollamerDocument::SetKey(nullptr);
        std::filesystem::remove_all(root);
    }

    // Points "online_host_dev" at a loopback port.
    void UseHost(int port) { settingsText += "online_host_dev = 127.0.0.1:" + std::to_string(port) + "\n"; }

    // Starts and initialises the provider, as the game's start-up does.
    Pelvane::TollamerProvider& StartProvider()
    {
        settings.Parse(settingsText.c_str());
        manager = std::make_unique<Pelvane::SocialNetworkManager>();
        values = std::make_unique<Pelvane::NamedValueStore>();
        wallet = std::make_unique<Pelvane::Wallet>(*values, *manager);
        catalogue = std::make_unique<Pelvane::ProductCatalogue>(*wallet, *manager);
        Pelvane::TollamerProvider::Start(*manager, *values, *catalogue);
        provider = Pelvane::TollamerProvider::GetInstance();
        for (const auto& [name, value] : providerSettings)
            provider->SetSetting(name.c_str(), value.c_str());
        provider->Initialise();
        return *provider;
    }

    // Shuts the provider down as the game's end does (a later StartProvider
    // is the next run of the program).
    void StopProvider()
    {
        if (manager)
            manager->Shutdown();
        provider = nullptr;
        catalogue.reset();
        wallet.reset();
        values.reset();
        manager.reset();
    }

    // Runs the provider's frames until done() holds or the deadline passes;
    // false on the deadline.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds deadline = std::chrono::seconds(30))
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            if (provider != nullptr)
                provider->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // The folder that holds everything the provider writes.
    std::filesystem::path OnlineRoot() const { return root / "save" / Pelvane::OnlineFolders::kRootName; }
    std::filesystem::path SharedFolder() const { return OnlineRoot() / Pelvane::OnlineFolders::kSharedPath; }
    std::filesystem::path ProductFolder() const { return SharedFolder() / kProductId; }
    // The account folder of a user name (encoded as the provider does).
    std::filesystem::path AccountFolder(const std::string& name) const
    {
        std::string segment;
        EXPECT_TRUE(Pelvane::EncodeOnlinePathSegment(name, segment)) << name;
        return ProductFolder() / segment;
    }

public:
    static std::string ReadBytes(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

protected:
    // A document's data file as the device decrypts it; null when it does
    // not read.
    Json::Value ReadDocument(const std::filesystem::path& path) const
    {
        const std::string bytes = ReadBytes(path);
        Json::Value out;
        if (!Pelvane::TollamerDocument::DecodeDataFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                                      documentKey, out))
            return Json::Value();
        return out;
    }

    // A file of the data folder ("xml/offline.json", "xml/sku.json").
    void WriteDataFile(const std::string& name, const std::string& text) const
    {
        std::ofstream(root / "data" / name, std::ios::binary) << text;
    }

    Pelvane::TollamerDocumentKey documentKey;
    std::filesystem::path root;
    Pelvane::Settings settings;
    std::string settingsText;
    std::map<std::string, std::string> providerSettings;
    Pelvane::NativeFileSystem* saveMount = nullptr;
    Pelvane::NativeFileSystem* dataMount = nullptr;
    std::unique_ptr<Pelvane::SocialNetworkManager> manager;
    std::unique_ptr<Pelvane::NamedValueStore> values;
    std::unique_ptr<Pelvane::Wallet> wallet;
    std::unique_ptr<Pelvane::ProductCatalogue> catalogue;
    Pelvane::TollamerProvider* provider = nullptr;
};

} // namespace OnlineTest
