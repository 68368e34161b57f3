// What the game's start-up, pause and background frames ask of the
// subsystems: the game UI set-up, the online login backup, the
// social-network manager, the service manager with its provider builders,
// the power-ups and combo checker, the leaderboard lists, the matchmaking
// texts, the items, the toy's touch patterns, the rewarded-video offer, the
// on-screen keyboard and the deep links.
//
// One small interface per subsystem. The game installs its own object where
// a subsystem's step needs the game (MenusGlue.h, InstallGameUI); the
// default object answers as a device with nothing behind it would (no HUD,
// no iCloud, no aggregates, nothing pending). Every call that does
// something is written, by name and with the arguments a check needs, into
// one shared call log of the latest calls, so that the order of the
// start-up can be read back. Queries the frames
// ask (the HUD, pending work, the aggregates) are not written. The service
// manager's default is the exception: it drives the real manager, whose
// state a check reads instead. The social networks' default is written to
// the log and drives the program's social-network manager as well (its
// settings, set-up, current provider, stored values and shutdown). Main
// thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace KestUI
{
class Component;
}

// --- The shared call log of the defaults

// Every call the defaults received since the last clear, oldest first
// ("Social.LoadSettings Config/socialnetworks.xml ..."); the latest
// kStartupCallLimit of them.
constexpr size_t kStartupCallLimit = 4096;
const std::vector<std::string>& GetStartupCalls();
void RecordStartupCall(std::string call);
void ClearStartupCalls();

// --- The game UI set-up and its in-game HUD
class StartupGameUI
{
public:
    virtual ~StartupGameUI() = default;
    // Reads the UI project and registers the game's screens and commands.
    virtual void InitialiseGameUI();
    // Loads the screen of that name and sets its "enabled" property false;
    // nothing when there is no such screen.
    virtual void LoadScreenDisabled(const char* name);
    // The UI viewport's size (the default: the virtual screen's).
    virtual void GetViewportSize(float& width, float& height);
    // Whether the in-game HUD screen of the current mode is loaded.
    virtual bool IsIngameHudLoaded();
    // The in-game HUD screen of the current mode, or null.
    virtual KestUI::Component* GetIngameHudScreen();
    // Releases the UI manager (the last UI step of the shutdown).
    virtual void ReleaseUI();
};

// --- The iCloud backup of the online-service login
class LoginBackup
{
public:
    virtual ~LoginBackup() = default;
    virtual void Init();
    // Whether iCloud can be used on this device (never here).
    virtual bool IsICloudUsable();
    // Restores the login from the backup, or registers for its status.
    virtual void RestoreLoginFromiCloudBackup();
};

// --- The social-network manager
class SocialNetworks
{
public:
    virtual ~SocialNetworks() = default;
    // The news-changed, video-id, change-event and account callbacks.
    virtual void SetCallbacks();
    // The manager reads the settings file; the saved settings only when the
    // file exists.
    virtual void LoadSettings(const char* settingsFile, const char* savePath, const char* product,
                              const char* platform);
    // The manager's Initialise (the game passes 0).
    virtual void SecondSetup(int32_t value);
    virtual void SetCurrentProvider(int32_t providerId);
    // The manager's current provider id (also when no provider has it); 0
    // while none is set.
    virtual int32_t GetCurrentProviderId();
    // The manager's stored values (kept by the first provider that keeps
    // them).
    virtual void SetDeviceValue(const char* name, const char* value);
    // The post-counted callback.
    virtual void SetPostCallback();
    // Whether the provider of that id (4096: the online service) has work
    // in flight that needs background frames: the online service's requests.
    virtual bool HasPendingWork(int32_t providerId);
    // Lets every social provider go (the manager's Shutdown).
    virtual void ReleaseProviders();
    // Starts the social providers: the online service, the games network
    // and the third start routine (the application's constructor). The
    // online service's provider is made and added to the manager (which
    // initialises it in SecondSetup); its outcomes reach the trace. The
    // games network's is started through the function the program installed
    // (SetGameNetStart); without one there is none.
    virtual void StartProviders();
    // Has the online service write its changed local documents (the
    // application loses the focus): the current account's inventory and bank.
    virtual void WriteChangedDocuments();
    // Configures the online-support button from its settings.
    virtual void ConfigureSupportButton();
};

// The games network's start routine: makes its provider and adds it to the
// manager. The program installs it (null: none, the default).
void SetGameNetStart(void (*start)());

// --- The service manager, its provider builders and aggregates

namespace Pelvane
{
class ServiceManager;
}

// A provider the start-up can register by name: the function hands the
// provider's builder to the manager.
struct ProviderBuilderEntry
{
    const char* name;
    void (*registerProvider)(Pelvane::ServiceManager& manager);
};

// The builders RegisterProvider looks names up in: the game's own, unless a
// test installed a table of its own (an empty table puts the game's back).
std::span<const ProviderBuilderEntry> GetProviderBuilders();
void SetProviderBuilders(std::span<const ProviderBuilderEntry> table);

// The default drives the program's Pelvane::ServiceManager and records
// nothing: the questions go to the aggregates of the registered providers.
class ServiceManagerSetup
{
public:
    // The advertising service's load results.
    struct AdCallbacks
    {
        void (*fullScreenLoaded)() = nullptr;
        void (*fullScreenFailed)() = nullptr;
        void (*bannerLoaded)() = nullptr;
        void (*bannerFailed)() = nullptr;
    };

    virtual ~ServiceManagerSetup() = default;
    virtual void Initialise(const char* configFolder, const char* versionText);
    virtual void SetDefine(const char* name, const char* value);
    // Registers the provider builder of that name ("Provider_Push", ...):
    // its provider reads "Config/Services/<name>.xml". A name without a
    // builder in this build is skipped with a log line.
    virtual void RegisterProvider(const char* builderName);
    virtual void InitialiseProviders();
    // The analytics aggregate: whether one exists; sends the user record.
    virtual bool HasAnalytics();
    virtual void SendUserInformation();
    // The advertising service: whether one exists, its viewport (as its
    // edges), its four load-result callbacks and a banner load.
    virtual bool HasAdvertising();
    virtual void SetAdViewport(int32_t left, int32_t top, int32_t right, int32_t bottom);
    virtual void SetAdCallbacks(const AdCallbacks& callbacks);
    virtual void LoadBanner(const char* name);
    // Whether the push aggregate reports work pending.
    virtual bool HasPushPendingWork();
    // Whether the push-service aggregate exists, and the subscription of the
    // game's push-notification handler (DeepLinkHandler::OnPushNotification)
    // to its push event.
    virtual bool HasPushAggregate();
    virtual void SubscribePushNotifications();
};

// --- Power-ups, the combo checker and the matchmaking texts
class PlaySetup
{
public:
    virtual ~PlaySetup() = default;
    virtual void LoadPowerList();
    // Makes the combo checker, has it read its file and puts it in
    // game_work; from then on the blades keep their best combo by its codes.
    // The release frees it.
    virtual void CreateComboChecker(const char* fileName);
    virtual void ReleaseComboChecker();
    // The matchmaking texts, slots 0 to 10.
    virtual void SetMatchmakingText(int32_t slot, const char* text);
    virtual void SetNetworkPreferenceCallback();
    virtual void OnNetworkPreferenceChanged(bool enabled);
    virtual void CheckNetworkPreference(bool atStart);
    virtual void ReleaseMatchmaking();
};

// --- The menus' data: leaderboard lists, items, consumables, rewarded video
class MenuSetup
{
public:
    virtual ~MenuSetup() = default;
    // The leaderboard score lists made, fetching while the current provider
    // is signed in and may show leaderboards (CanFetchLeaderboards); the
    // release destroys every list.
    virtual void CreateLeaderboardLists();
    virtual void ReleaseLeaderboardLists();
    virtual void LoadItems();
    virtual void ReleaseItems();
    // The consumable counters object (made once).
    virtual void CreateConsumableCounters();
    virtual void InitialiseRewardedVideo(const char* product);
};

// --- The player's input besides touch: the on-screen keyboard and the
// links the game is opened with
class InputSetup
{
public:
    virtual ~InputSetup() = default;
    // Makes the on-screen keyboard again where it was (Keyboard::Recreate).
    virtual void LayoutKeyboard();
    // Installs the game's deep-link handler (DeepLinkHandler::Install): the
    // deep-link services' action callback, then a URL opened before now.
    virtual void RegisterDeepLinkHandler();
};

StartupGameUI& GetStartupGameUI();
// Whether a game UI set-up other than the default is installed.
bool HasStartupGameUI();
LoginBackup& GetLoginBackup();
SocialNetworks& GetSocialNetworks();
ServiceManagerSetup& GetServiceManagerSetup();
PlaySetup& GetPlaySetup();
MenuSetup& GetMenuSetup();
InputSetup& GetInputSetup();

void SetStartupGameUI(StartupGameUI* service);
void SetLoginBackup(LoginBackup* service);
void SetSocialNetworks(SocialNetworks* service);
void SetServiceManagerSetup(ServiceManagerSetup* service);
void SetPlaySetup(PlaySetup* service);
void SetMenuSetup(MenuSetup* service);
void SetInputSetup(InputSetup* service);
// Every interface back to its default (the call log is kept).
void ResetStartupServices();
