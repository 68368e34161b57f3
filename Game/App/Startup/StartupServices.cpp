/*
 * Gives the game's start-up its replaceable services: the UI, login backup, social networks,
 * service manager, play, menus and input. Each has a default object and a pointer to the one in
 * use; the getters hand out the latter, the setters exchange it, and null brings the default back.
 * Many defaults append their name and arguments to one shared call log, from which the start-up's
 * order can be read. Some do nothing more, while others go on to drive the real singletons, such
 * as the social network manager, the service manager and the power-up manager. Callers therefore
 * need no null checks on a service, and a replacement can override a few methods and inherit the
 * rest.
 */
#include "Game/App/Startup/StartupServices.h"

#include "Core/Log.h"
#include "Game/App/Commands/StoreCommands.h"
#include "Game/App/DeepLinks/DeepLinkHandler.h"
#include "Game/App/Online/OnlineAccount.h"
#include "Game/App/Online/OnlineLogin.h"
#include "Game/Menus/Results/LeaderboardScoreLists.h"
#include "Game/Session/Blades/Slash.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Progress/SaveDocument.h"
#include "Game/Waves/ComboChecker.h"
#include "Game/Waves/PowerUpManager.h"
#include "IO/Files/File.h"
#include "Platform/Input/Keyboard.h"
#include "Services/Framework/ProviderRegistrations.h"
#include "Services/Framework/Provider_Default.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Framework/ServiceManagerConfig.h"
#include "Services/Interfaces/AdvertisingService.h"
#include "Services/Interfaces/AnalyticsService.h"
#include "Services/Interfaces/Provider_URL.h"
#include "Services/Interfaces/PushService.h"
#include "Services/Online/TollamerProvider.h"
#include "Services/Social/SocialNetworkManager.h"

#include <string_view>
#include <utility>

namespace
{

// The log is a function-local static, so it is built at the first call and can be used however
// early that call comes. No lock guards its contents.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Null must be caught here, since building a std::string from a null pointer is undefined. In the
// log a null argument reads "(null)" and so differs from an empty one.
std::string Text(const char* text)
{
    return text != nullptr ? text : "(null)";
}

void Record(const char* call)
{
    RecordStartupCall(call);
}

// One space parts the call from its arguments: slot 2 with the text "Go" is logged as
// "Play.SetMatchmakingText 2 Go".
void Record(const char* call, const std::string& arguments)
{
    RecordStartupCall(std::string(call) + " " + arguments);
}

Pelvane::SocialNetworkManager& Social()
{
    return Pelvane::SocialNetworkManager::GetInstance();
}

StartupGameUI defaultGameUI;
LoginBackup defaultLoginBackup;
SocialNetworks defaultSocial;
ServiceManagerSetup defaultServices;
PlaySetup defaultPlay;
MenuSetup defaultMenus;
InputSetup defaultInput;

// The services in use. These pointers start at the defaults and are changed through Install alone,
// so they are never null and the getters can dereference them unchecked.
StartupGameUI* gameUI = &defaultGameUI;
LoginBackup* loginBackup = &defaultLoginBackup;
SocialNetworks* social = &defaultSocial;
ServiceManagerSetup* services = &defaultServices;
PlaySetup* play = &defaultPlay;
MenuSetup* menus = &defaultMenus;
InputSetup* input = &defaultInput;

// Called at the end of StartProviders; null means there is nothing to start.
void (*gameNetStart)() = nullptr;

// The slot is taken by reference, so the caller's pointer itself changes. Nothing is deleted or
// copied: an installed service stays its owner's and must live until it is replaced or reset.
template <typename T>
void Install(T*& slot, T* service, T& fallback)
{
    slot = service != nullptr ? service : &fallback;
}

} // namespace

// This is the live log, not a copy. A later record or clear changes it and can invalidate
// iterators and references to its entries.
const std::vector<std::string>& GetStartupCalls()
{
    return Calls();
}

void RecordStartupCall(std::string call)
{
    // A long session's focus changes must not grow the log without end:
    // the oldest calls go once it is full.
    std::vector<std::string>& calls = Calls();
    // The oldest entry goes before the new one is added, so a full log keeps its size of
    // kStartupCallLimit. Past that point the log no longer begins with the first call of the
    // start-up.
    if (calls.size() >= kStartupCallLimit)
        calls.erase(calls.begin());
    calls.push_back(std::move(call));
}

void ClearStartupCalls()
{
    Calls().clear();
}

// --- Defaults

void StartupGameUI::InitialiseGameUI() { Record("UI.InitialiseGameUI"); }
void StartupGameUI::LoadScreenDisabled(const char* name) { Record("UI.LoadScreenDisabled", Text(name)); }
// Without a running UI the viewport is the virtual screen. The game's own StartupGameUI also falls
// back to this until the UI manager is initialised.
void StartupGameUI::GetViewportSize(float& width, float& height)
{
    width = GetVirtualScreenWidth();
    height = GetVirtualScreenHeight();
}
// Agrees with GetIngameHudScreen below: no HUD is loaded, and the screen asked for is null.
bool StartupGameUI::IsIngameHudLoaded() { return false; }
KestUI::Component* StartupGameUI::GetIngameHudScreen() { return nullptr; }
void StartupGameUI::ReleaseUI() { Record("UI.Release"); }

void LoginBackup::Init() { Record("Login.Init"); }
bool LoginBackup::IsICloudUsable()
{
    Record("Login.IsICloudUsable");
    return false;
}
void LoginBackup::RestoreLoginFromiCloudBackup() { Record("Login.Restore"); }

void SocialNetworks::SetCallbacks() { Record("Social.SetCallbacks"); }
// The log gets savePath as the caller gave it, even when the file is missing and the manager is
// handed null instead.
void SocialNetworks::LoadSettings(const char* settingsFile, const char* savePath, const char* product,
                                  const char* platform)
{
    Record("Social.LoadSettings",
           Text(settingsFile) + " " + Text(savePath) + " " + Text(product) + " " + Text(platform));
    // Nothing writes the saved settings yet: a missing file is the usual
    // case, and the providers simply get none.
    const bool saved = savePath != nullptr && Pelvane::File::Exists(savePath);
    Social().LoadSettings(settingsFile, saved ? savePath : nullptr, product, platform);
}
void SocialNetworks::SecondSetup(int32_t value)
{
    Record("Social.SecondSetup", std::to_string(value));
    Social().Initialise(value);
}
void SocialNetworks::SetCurrentProvider(int32_t providerId)
{
    Record("Social.SetCurrentProvider", std::to_string(providerId));
    Social().SetCurrentProvider(providerId);
}
int32_t SocialNetworks::GetCurrentProviderId() { return Social().GetCurrentProviderId(); }
// A null name or value is logged as "(null)" but stored as an empty string, so the log can tell
// apart two calls that store the same thing.
void SocialNetworks::SetDeviceValue(const char* name, const char* value)
{
    Record("Social.SetDeviceValue", Text(name) + "=" + Text(value));
    Social().SetStoredValue(name != nullptr ? name : "", value != nullptr ? value : "");
}
void SocialNetworks::SetPostCallback() { Record("Social.SetPostCallback"); }
// Only the online service's provider is asked. Any other id gives false, and so does the online
// service's id while its provider does not exist.
bool SocialNetworks::HasPendingWork(int32_t providerId)
{
    const Pelvane::TollamerProvider* provider = Pelvane::TollamerProvider::GetInstance();
    return providerId == kOnlineServiceProviderId && provider != nullptr && provider->HasPending();
}

// The provider is started first, then the two listeners are attached, and the game's own network
// start runs last, when all of these calls have been made.
void SocialNetworks::StartProviders()
{
    Record("Social.StartProviders");
    Pelvane::TollamerProvider::Start();
    ListenToOnlineService();
    ListenToPurchaseStore();
    if (gameNetStart != nullptr)
        gameNetStart();
}

// The function is only stored here. It has to be set before StartProviders runs, because setting
// it afterwards starts nothing until the next such call. Null takes it out.
void SetGameNetStart(void (*start)())
{
    gameNetStart = start;
}

// The call is logged even when there is no provider and so nothing to save.
void SocialNetworks::WriteChangedDocuments()
{
    Record("Social.WriteChangedDocuments");
    if (Pelvane::TollamerProvider* provider = Pelvane::TollamerProvider::GetInstance())
        provider->SaveWalletDocuments();
}
void SocialNetworks::ConfigureSupportButton() { Record("Social.ConfigureSupportButton"); }
void SocialNetworks::ReleaseProviders()
{
    Record("Social.ReleaseProviders");
    Social().Shutdown();
}

// --- The service manager: the default drives the real one

namespace
{

// The provider builders this build has, by the name the start-up registers.
// The networks' providers add their line here as they are built.
constexpr ProviderBuilderEntry kGameProviderBuilders[] = {
    {"Provider_Default", &Pelvane::ServiceProviders::RegisterProvider_Default},
    {"Provider_URL", &Pelvane::ServiceProviders::RegisterProvider_URL},
};

// A span refers to the entries and does not own them, so a table set from outside must outlive its
// use here.
std::span<const ProviderBuilderEntry> providerBuilders = kGameProviderBuilders;

Pelvane::ServiceManager& Manager()
{
    return Pelvane::ServiceManager::GetInstance();
}

// Push messages take the same road as deep links, through the one DeepLinkHandler that
// RegisterDeepLinkHandler installs.
void OnPushNotificationReceived(const Pelvane::PushNotificationData& notification)
{
    DeepLinkHandler::GetInstance().OnPushNotification(notification);
}

} // namespace

std::span<const ProviderBuilderEntry> GetProviderBuilders()
{
    return providerBuilders;
}

// An empty table puts the build's own one back, so this cannot be used to run with no builders at
// all. Registrations made by name are looked up separately and are not affected.
void SetProviderBuilders(std::span<const ProviderBuilderEntry> table)
{
    providerBuilders = table.empty() ? std::span<const ProviderBuilderEntry>(kGameProviderBuilders) : table;
}

void ServiceManagerSetup::Initialise(const char* configFolder, const char* versionText)
{
    Manager().Initialise(configFolder, versionText, nullptr);
}
// When the manager has no config the define is dropped, not kept for later.
void ServiceManagerSetup::SetDefine(const char* name, const char* value)
{
    if (Pelvane::ServiceManagerConfig* config = Manager().GetConfig())
        config->SetDefine(name, value);
}
// Looks in the builder table first and then among the registrations made by name, so a table entry
// wins when both know the name. "Provider_URL" matches the second entry of the built-in table and
// returns at once. A name found in neither is logged and skipped, so one absent provider does not
// stop the start-up.
void ServiceManagerSetup::RegisterProvider(const char* builderName)
{
    // Null becomes an empty name, and the view makes the comparison below one of characters, not
    // of pointers.
    const std::string_view name = builderName != nullptr ? builderName : "";
    for (const ProviderBuilderEntry& entry : providerBuilders)
    {
        if (name == entry.name)
        {
            entry.registerProvider(Manager());
            return;
        }
    }
    // Providers the program added by name (those above the game).
    if (const auto registerProvider = Pelvane::ServiceProviders::FindProviderRegistration(name))
    {
        registerProvider(Manager());
        return;
    }
    PELVANE_LOG_INFO("Services: no builder for %s in this build; skipped", Text(builderName).c_str());
}
void ServiceManagerSetup::InitialiseProviders() { Manager().InitialiseProviders(); }
// A null aggregate means that there is no such service. This method and those below ask the
// manager afresh at each call and keep no pointer, so they follow whatever it has at that moment.
bool ServiceManagerSetup::HasAnalytics() { return Manager().GetServiceAggregate<Pelvane::IAnalyticsService>() != nullptr; }
void ServiceManagerSetup::SendUserInformation()
{
    if (auto* analytics = Manager().GetServiceAggregate<Pelvane::IAnalyticsService>())
        analytics->SendUserInformation();
}
bool ServiceManagerSetup::HasAdvertising()
{
    return Manager().GetServiceAggregate<Pelvane::IAdvertisingService>() != nullptr;
}
// The bounds are four edges, not a position and a size.
void ServiceManagerSetup::SetAdViewport(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (auto* ads = Manager().GetServiceAggregate<Pelvane::IAdvertisingService>())
        ads->SetViewportBounds(left, top, right, bottom);
}
// Without an advertising service the callbacks are dropped, not remembered, so the call has to
// come once the service is there.
void ServiceManagerSetup::SetAdCallbacks(const AdCallbacks& callbacks)
{
    auto* ads = Manager().GetServiceAggregate<Pelvane::IAdvertisingService>();
    if (ads == nullptr)
        return;
    using Callback = Pelvane::IAdvertisingService::Callback;
    ads->SetFullscreenAdLoadedCallback(Callback(callbacks.fullScreenLoaded));
    ads->SetFullscreenAdFailedCallback(Callback(callbacks.fullScreenFailed));
    ads->SetBannerAdLoadedCallback(Callback(callbacks.bannerLoaded));
    ads->SetBannerAdFailedCallback(Callback(callbacks.bannerFailed));
}
void ServiceManagerSetup::LoadBanner(const char* name)
{
    if (auto* ads = Manager().GetServiceAggregate<Pelvane::IAdvertisingService>())
        ads->LoadBannerAd(Text(name).c_str());
}
bool ServiceManagerSetup::HasPushPendingWork()
{
    auto* push = Manager().GetServiceAggregate<Pelvane::IPushService>();
    return push != nullptr && push->HasPendingHttpRequests();
}
bool ServiceManagerSetup::HasPushAggregate() { return Manager().GetServiceAggregate<Pelvane::IPushService>() != nullptr; }
// As with the advert callbacks, nothing is remembered when the service is absent; HasPushAggregate
// tells beforehand whether the subscription can take hold.
void ServiceManagerSetup::SubscribePushNotifications()
{
    if (auto* push = Manager().GetServiceAggregate<Pelvane::IPushService>())
        push->SetNotificationReceivedCallback(Pelvane::IPushService::NotificationCallback(&OnPushNotificationReceived));
}

void PlaySetup::LoadPowerList()
{
    Record("Play.LoadPowerList");
    PowerUpManager::GetInstance().LoadPowerList();
    // The running powers go into the saved game and come back from it.
    SaveDocumentSeams& seams = GetSaveDocumentSeams();
    // The two hooks belong together: what one writes into the saved game the other reads back.
    // They must be in place before a game with running powers is saved or loaded.
    seams.writePowers = &PowerUpManager::WritePowersElement;
    seams.readPowers = &PowerUpManager::ReadPowersElement;
}
void PlaySetup::CreateComboChecker(const char* fileName)
{
    Record("Play.CreateComboChecker", Text(fileName));
    // game_work owns the checker. A repeated call replaces the old one, and on the first call
    // deleting null does nothing.
    delete game_work.comboChecker;
    game_work.comboChecker = new ComboChecker();
    game_work.comboChecker->Load(fileName);
    // The blades' best combo is kept by the checker's code from now on.
    GetSlashHooks().evaluateCombo = EvaluateGameCombo;
}
void PlaySetup::ReleaseComboChecker()
{
    Record("Play.ReleaseComboChecker");
    delete game_work.comboChecker;
    // Clearing the pointer makes a second release harmless and lets a later CreateComboChecker
    // delete it without freeing the same object twice.
    game_work.comboChecker = nullptr;
}
void PlaySetup::SetMatchmakingText(int32_t slot, const char* text)
{
    Record("Play.SetMatchmakingText", std::to_string(slot) + " " + Text(text));
}
void PlaySetup::SetNetworkPreferenceCallback() { Record("Play.SetNetworkPreferenceCallback"); }
void PlaySetup::OnNetworkPreferenceChanged(bool enabled)
{
    // Flags are logged as 1 or 0.
    Record("Play.OnNetworkPreferenceChanged", enabled ? "1" : "0");
}
void PlaySetup::CheckNetworkPreference(bool atStart)
{
    Record("Play.CheckNetworkPreference", atStart ? "1" : "0");
}
void PlaySetup::ReleaseMatchmaking() { Record("Play.ReleaseMatchmaking"); }

void MenuSetup::CreateLeaderboardLists()
{
    Record("Menus.CreateLeaderboardLists");
    // The gate is a function the lists can ask whether they may fetch; ReleaseLeaderboardLists
    // takes it away again after deleting the lists.
    LeaderboardScoreLists::GetInstance().SetFetchGate(&CanFetchLeaderboards);
}
void MenuSetup::ReleaseLeaderboardLists()
{
    Record("Menus.ReleaseLeaderboardLists");
    LeaderboardScoreLists& lists = LeaderboardScoreLists::GetInstance();
    lists.DeleteAll();
    lists.SetFetchGate(nullptr);
}
void MenuSetup::LoadItems() { Record("Menus.LoadItems"); }
void MenuSetup::ReleaseItems() { Record("Menus.ReleaseItems"); }
void MenuSetup::CreateConsumableCounters() { Record("Menus.CreateConsumableCounters"); }
// Only logs the product. The game's own MenuSetup calls this first and then starts the real offer,
// so the log entry is the same with either.
void MenuSetup::InitialiseRewardedVideo(const char* product)
{
    Record("Menus.InitialiseRewardedVideo", Text(product));
}

void InputSetup::LayoutKeyboard() { Pelvane::Keyboard::GetInstance().Recreate(); }
void InputSetup::RegisterDeepLinkHandler()
{
    Record("Input.RegisterDeepLinkHandler");
    DeepLinkHandler::GetInstance().Install();
}

// --- Access and installation

StartupGameUI& GetStartupGameUI() { return *gameUI; }
// Compares addresses, so any installed object counts, whatever its type. InstallGameUI relies on
// this to leave alone a UI that is already installed.
bool HasStartupGameUI() { return gameUI != &defaultGameUI; }
LoginBackup& GetLoginBackup() { return *loginBackup; }
SocialNetworks& GetSocialNetworks() { return *social; }
ServiceManagerSetup& GetServiceManagerSetup() { return *services; }
PlaySetup& GetPlaySetup() { return *play; }
MenuSetup& GetMenuSetup() { return *menus; }
InputSetup& GetInputSetup() { return *input; }

void SetStartupGameUI(StartupGameUI* service) { Install(gameUI, service, defaultGameUI); }
void SetLoginBackup(LoginBackup* service) { Install(loginBackup, service, defaultLoginBackup); }
void SetSocialNetworks(SocialNetworks* service) { Install(social, service, defaultSocial); }
void SetServiceManagerSetup(ServiceManagerSetup* service) { Install(services, service, defaultServices); }
void SetPlaySetup(PlaySetup* service) { Install(play, service, defaultPlay); }
void SetMenuSetup(MenuSetup* service) { Install(menus, service, defaultMenus); }
void SetInputSetup(InputSetup* service) { Install(input, service, defaultInput); }

// Puts the seven services back to their defaults. The call log, the provider builder table and the
// function given to SetGameNetStart stay as they are and have to be reset on their own.
void ResetStartupServices()
{
    SetStartupGameUI(nullptr);
    SetLoginBackup(nullptr);
    SetSocialNetworks(nullptr);
    SetServiceManagerSetup(nullptr);
    SetPlaySetup(nullptr);
    SetMenuSetup(nullptr);
    SetInputSetup(nullptr);
    // The default's one piece of state is the manager's selection.
    Social().SetCurrentProvider(0);
}
