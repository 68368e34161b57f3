// The update check: turns the update level of the remote configuration into
// behaviour at the two points the game announces, "OnMainMenu" and
// "OnInGameCheck", and when the game returns from a long stay in the
// background.
//
//   level 0: services online, no prompt
//   level 1: services online, the optional prompt when due
//   level 2: services offline, the online-required prompt when due
//   level 3: services offline, the mandatory prompt (in game: the
//            online-required one, when due)
//   other:   nothing changes
//
// "Ask me later" silences the optional and online-required prompts for a
// day; "Download" opens the download link (and at level 3 shows the prompt
// again at once). The prompts go to the DialogPresenter, with the texts of
// the string table "tollamer" (in any letter case) or the built-in English.
//
// Whoever must go offline with the services but is no provider of the
// service manager (the online service's provider) listens to
// ServicesOnlineEvent.
#pragma once

#include "Core/Delegate.h"
#include "Core/Event.h"
#include "Services/Framework/DialogPresenter.h"
#include "Services/Interfaces/VersionService.h"

#include <cstdint>
#include <string>

namespace Pelvane
{

class Event;
class ServiceManager;

class UpdateCheckService : public IVersionService
{
public:
    // Seconds "Ask me later" silences a prompt for, and the stay in the
    // background after which the return runs the main-menu check.
    static constexpr int64_t kAskLaterSeconds = 86400;
    static constexpr int64_t kLongBackgroundSeconds = 300;

    // Listens for "OnMainMenu", "OnInGameCheck" and the application's
    // background and foreground events until destroyed.
    explicit UpdateCheckService(ServiceManager* manager);
    ~UpdateCheckService() override;

    bool Initialise() override { return true; }
    void Update() override {}
    const AsciiString& GetLogData() const override { return EmptyText(); }
    const AsciiString& GetProviderName() const override;
    const AsciiString& GetCustomName() const override { return EmptyText(); }
    const std::vector<IService*>& GetServices() const override { return NoServices(); }

    void OnRemoteConfigApplied() override {}
    // The configuration's update level.
    int GetUpdateState() override;
    // The setting "update_link_base" followed by the live "buildId"; null
    // without a remote document, a non-empty "buildId" text or the setting.
    const char* GetUpdateURL() override;

    void OnMainMenu(Event& event);
    void OnInGameCheck(Event& event);
    void OnEnterBackground();
    void OnEnterForeground();
    // A prompt's button: 0 "Download", any other "Ask me later".
    void OnPromptButton(int index);

    // Raised with the new value each time an update check switches the
    // services online or offline, after the service manager's services and
    // providers.
    static Event1<bool>& ServicesOnlineEvent();

    bool IsPromptShowing() const { return promptShowing; }
    bool AreServicesOnline() const { return servicesOnline; }

private:
    enum class Prompt
    {
        Optional,
        OnlineRequired,
        Mandatory,
    };

    void Check(bool inGame);
    void ShowPrompt(Prompt prompt);
    // SetOnline on every member of every other aggregate and on every
    // provider, then ServicesOnlineEvent, when the value changes.
    void SetServicesOnline(bool online);

    ServiceManager* manager;
    std::string updateURL;
    int64_t nextPromptTime = 0;
    bool promptShowing = false;
    bool servicesOnline = true;
    int64_t backgroundTime = 0;
    bool missingLinkBaseLogged = false;
};

} // namespace Pelvane
