// A games-network provider on a manager of its own: the game's data mounted
// read-only, a scratch save folder, settings of the test's own, recording
// screens and frames stepped by hand.
#pragma once

#include "Core/Shell/ApplicationEvents.h"
#include "Core/Strings/StringHash.h"
#include "IO/Documents/Settings.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Providers/GameNet/GameCenterLeaderboard.h"
#include "Providers/GameNet/GameCenterProvider.h"
#include "Providers/GameNet/GameNetScreens.h"
#include "Services/Social/SocialNetworkManager.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace GameNetTest
{

constexpr uint64_t kNow = 1700000000;
constexpr const char* kLocalId = "0123456789abcdef0123456789abcdef";

inline uint64_t FixedNow()
{
    return kNow;
}

inline uint32_t SaveId()
{
    return Pelvane::HashString("save", 4);
}

// Makes a scratch folder, mounts it as "save" and the game's data below it.
inline std::filesystem::path MountSaveFolder()
{
    static int counter = 0;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("gamenet-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Pelvane::FileSystemRegistry& registry = Pelvane::FileSystemRegistry::GetInstance();
    registry.UnmountAll();
    auto* data = new Pelvane::NativeFileSystem;
    data->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
    registry.Mount(data, Pelvane::HashString("data", 4), 0);
    auto* save = new Pelvane::NativeFileSystem;
    save->SetRoot(folder.c_str(), false);
    registry.Mount(save, SaveId(), 2);
    return folder;
}

inline void CopyFixture(const char* name, const std::filesystem::path& to)
{
    std::filesystem::copy_file(std::filesystem::path(PELVANE_SOURCE_DIR "/tests/fixtures/gamenet") / name, to,
                               std::filesystem::copy_options::overwrite_existing);
}

inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Screens that record what the provider asks of them.
class RecordingScreens : public GameNetScreens
{
public:
    bool Show(const char* screen, const Closed& closed) override
    {
        calls.push_back(std::string("show ") + screen);
        shown[screen] = closed;
        return true;
    }
    void Remove(const char* screen) override
    {
        calls.push_back(std::string("remove ") + screen);
        shown.erase(screen);
    }
    void Fill(const char* screen, const GameNetViewContent& content) override
    {
        filled[screen] = content;
    }
    bool IsShown(const char* screen) const { return shown.count(screen) != 0; }
    // The screen's close or cancel button.
    void Press(const char* screen)
    {
        const auto found = shown.find(screen);
        if (found != shown.end())
            found->second.Call();
    }

    std::vector<std::string> calls;
    std::map<std::string, Closed> shown;
    std::map<std::string, GameNetViewContent> filled;
};

// The provider started, its settings given; a fixture may be put in place
// of the store first. On a manager of its own, or on the program's.
class Rig
{
public:
    explicit Rig(const std::string& settingsText = "", const char* storeFixture = nullptr,
                 bool programManager = false)
        : manager(programManager ? Pelvane::SocialNetworkManager::GetInstance() : ownManager)
    {
        folder = MountSaveFolder();
        if (storeFixture != nullptr)
            CopyFixture(storeFixture, folder / GameNetStore::kFileName);
        settings.Parse(settingsText.c_str());
        Pelvane::Settings::SetInstance(&settings);
        SetGameNetScreens(&screens);
        GameCenterLeaderboard::SetClock(&FixedNow);
        provider = GameCenterProvider::Start(manager, std::make_unique<GameNetStore>(SaveId(), GameNetStore::kFileName));
        manager.ProviderChanged.Register(Pelvane::SocialNetworkManager::ProviderChangedEvent::DelegateType(
            this, &Rig::OnChanged));
    }

    ~Rig()
    {
        manager.ProviderChanged.UnRegister(Pelvane::SocialNetworkManager::ProviderChangedEvent::DelegateType(
            this, &Rig::OnChanged));
        manager.Shutdown();
        GameCenterLeaderboard::SetClock(nullptr);
        SetGameNetScreens(nullptr);
        Pelvane::Settings::SetInstance(nullptr);
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
        std::filesystem::remove_all(folder);
    }

    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Reads the game's social settings and initialises the providers.
    void Initialise()
    {
        manager.LoadSettings("Config/socialnetworks.xml", nullptr, "HD", "ios");
        manager.Initialise(0);
    }

    // One frame: the pre-update, then the providers' update.
    void Frame()
    {
        Pelvane::ApplicationEvents::GetInstance().RaisePreUpdate(1.0f / 60.0f);
        manager.UpdateProviders();
    }

    void OnChanged(Pelvane::SocialNetworkErrorType code, int providerId, Pelvane::SocialNetworkUser* user)
    {
        changes.push_back(std::to_string(code) + " " + std::to_string(providerId) + " " +
                          (user != nullptr ? user->GetDisplayName() : std::string("(none)")));
    }

    std::filesystem::path folder;
    Pelvane::Settings settings;
    Pelvane::SocialNetworkManager ownManager;
    Pelvane::SocialNetworkManager& manager;
    RecordingScreens screens;
    GameCenterProvider* provider = nullptr;
    std::vector<std::string> changes;
};

} // namespace GameNetTest
