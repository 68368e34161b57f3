/*
 * Turns the configured update level into an online or offline state for the services and, where
 * needed, a prompt to the player. Dispatcher events and a return from the background lead to
 * Check, which first switches the services through SetServicesOnline and then asks ShowPrompt for
 * a dialog. The player's answer comes back to OnPromptButton, which either opens the download link
 * or sets the time before which optional prompts stay silent. promptShowing spans the time from
 * dialog to answer and holds back further checks.
 */
#include "Services/Interfaces/UpdateCheckService.h"

#include "Core/Log.h"
#include "Core/Shell/ApplicationEvents.h"
#include "Core/Time/Clock.h"
#include "IO/Documents/Settings.h"
#include "IO/Documents/StringTable.h"
#include "Services/Framework/EventDispatcher.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Framework/ServiceManagerConfig.h"
#include "Services/Framework/ServicesTrace.h"
#include "UI/Manager/UIManager.h"

#include <json/value.h>

namespace Pelvane
{

namespace
{

// The prompts' texts: the "tollamer" string table's when it is loaded and
// has the key, else the built-in English. The game registers the table as
// "Tollamer": its name is matched in any letter case.
const char* PromptText(const char* key, const char* builtIn)
{
    const StringTable* table = KestUI::UIManager::GetInstance().FindStringTableIgnoringCase("tollamer");
    if (table == nullptr)
    {
        return builtIn;
    }
    const StringTableKey* entry = table->FindKey(key);
    // The built-in text covers a missing table, a missing key and a key without text alike, so the
    // result is null only if builtIn is.
    const char* text = entry != nullptr ? table->GetText(entry->textIndex) : nullptr;
    return text != nullptr ? text : builtIn;
}

} // namespace

UpdateCheckService::UpdateCheckService(ServiceManager* owner) : manager(owner)
{
    EventDispatcher& events = EventDispatcher::GetInstance();
    events.AddListener("OnMainMenu", EventDispatcher::Listener(this, &UpdateCheckService::OnMainMenu));
    events.AddListener("OnInGameCheck", EventDispatcher::Listener(this, &UpdateCheckService::OnInGameCheck));
    ApplicationEvents& application = ApplicationEvents::GetInstance();
    application.BackgroundEvent.Register(Delegate0<void>(this, &UpdateCheckService::OnEnterBackground));
    application.ForegroundEvent.Register(Delegate0<void>(this, &UpdateCheckService::OnEnterForeground));
}

// Each removal names the same object and method as its registration in the constructor. The two
// lists must stay in step, or an event would call into a destroyed service.
UpdateCheckService::~UpdateCheckService()
{
    EventDispatcher& events = EventDispatcher::GetInstance();
    events.RemoveListener("OnMainMenu", EventDispatcher::Listener(this, &UpdateCheckService::OnMainMenu));
    events.RemoveListener("OnInGameCheck", EventDispatcher::Listener(this, &UpdateCheckService::OnInGameCheck));
    ApplicationEvents& application = ApplicationEvents::GetInstance();
    application.BackgroundEvent.UnRegister(Delegate0<void>(this, &UpdateCheckService::OnEnterBackground));
    application.ForegroundEvent.UnRegister(Delegate0<void>(this, &UpdateCheckService::OnEnterForeground));
}

const AsciiString& UpdateCheckService::GetProviderName() const
{
    static const AsciiString name("Provider_Default");
    return name;
}

int UpdateCheckService::GetUpdateState()
{
    const ServiceManagerConfig* config = manager != nullptr ? manager->GetConfig() : nullptr;
    // Without a manager or configuration the level is 0, so the services stay usable and no prompt
    // appears.
    return config != nullptr ? config->GetUpdateLevel() : 0;
}

const char* UpdateCheckService::GetUpdateURL()
{
    const ServiceManagerConfig* config = manager != nullptr ? manager->GetConfig() : nullptr;
    if (config == nullptr || !config->HasRemoteConfig())
    {
        return nullptr;
    }
    const Json::Value* buildId = config->GetRemoteValue("buildId");
    if (buildId == nullptr || !buildId->isString() || buildId->asString().empty())
    {
        return nullptr;
    }
    const AsciiString base = Settings::GetInstance().GetString("update_link_base");
    if (base.IsEmpty())
    {
        // The flag limits the message to once per service object, since the link is asked for at
        // every press of the download button.
        if (!missingLinkBaseLogged)
        {
            PELVANE_LOG_INFO("Services: no update_link_base setting; the update prompt opens no link");
            missingLinkBaseLogged = true;
        }
        return nullptr;
    }
    // The text lives in the member so that the returned pointer outlasts this call; it is valid
    // until the next successful call or the service's destruction. No separator is added: a base
    // ending in "id=" and a buildId of "42" end in "id=42".
    updateURL = base.CStr();
    updateURL += buildId->asString();
    return updateURL.c_str();
}

void UpdateCheckService::OnMainMenu(Event& /*event*/)
{
    Check(false);
}

void UpdateCheckService::OnInGameCheck(Event& /*event*/)
{
    Check(true);
}

void UpdateCheckService::OnEnterBackground()
{
    backgroundTime = GetTimeSeconds();
}

void UpdateCheckService::OnEnterForeground()
{
    // Exactly 300 seconds away does not count, 301 does. The check runs as for the main menu, so
    // level 3 brings the mandatory prompt even if the player returns to a running game.
    if (GetTimeSeconds() - backgroundTime > kLongBackgroundSeconds)
    {
        Check(false);
    }
}

void UpdateCheckService::Check(bool inGame)
{
    // An open prompt holds back the online switch as well as a second dialog; a level that changed
    // meanwhile takes effect at the next check after the answer.
    if (promptShowing)
    {
        return;
    }
    switch (GetUpdateState())
    {
    case kCurrent:
        SetServicesOnline(true);
        break;
    case kOptionalUpdate:
        SetServicesOnline(true);
        ShowPrompt(Prompt::Optional);
        break;
    case kOnlineNeedsUpdate:
        // Switched before the prompt and apart from it: ShowPrompt may return silently after "Ask
        // me later", but the services must still go offline.
        SetServicesOnline(false);
        ShowPrompt(Prompt::OnlineRequired);
        break;
    case kMandatoryUpdate:
        SetServicesOnline(false);
        ShowPrompt(inGame ? Prompt::OnlineRequired : Prompt::Mandatory);
        break;
    default:
        break;
    }
}

void UpdateCheckService::ShowPrompt(Prompt prompt)
{
    DialogPresenter::Dialog dialog;
    dialog.title = PromptText("UPDATE", "Update Available");
    // Download has to stay at index 0, because OnPromptButton takes every other index as "Ask me
    // later".
    dialog.buttons[0] = PromptText("UPGRADE_DOWNLOAD", "Download");
    if (prompt == Prompt::Mandatory)
    {
        dialog.kind = "mandatory";
        dialog.message = PromptText("UPGRADE_MANDATORY", "To continue playing, please download the latest version!");
        dialog.buttonCount = 1;
    }
    else
    {
        // One time serves both the optional and the online-required prompt, so putting off one
        // silences the other too. It starts at 0, which lets the first prompt through. The
        // mandatory prompt never reaches this test.
        if (GetTimeSeconds() < nextPromptTime)
        {
            return;
        }
        if (prompt == Prompt::Optional)
        {
            dialog.kind = "optional";
            dialog.message = PromptText("UPGRADE_NOT_MANDATORY",
                                        "A newer version of the game is now available. Would you like to upgrade now?");
        }
        else
        {
            dialog.kind = "online-required";
            dialog.message = PromptText(
                "UPGRADE_NOT_MANDATORY_OFFLINE",
                "A new version of the game is required to use online features. Would you like to upgrade now?");
        }
        dialog.buttons[1] = PromptText("UPGRADE_ASKLATER", "Ask me later");
        dialog.buttonCount = 2;
        dialog.cancelButton = 1;
    }
    // Set before the dialog is shown: if the answer came during ShowDialog, setting it afterwards
    // would leave the flag true and block every later check.
    promptShowing = true;
    DialogPresenter::Get().ShowDialog(dialog,
                                      DialogPresenter::ButtonHandler(this, &UpdateCheckService::OnPromptButton));
}

void UpdateCheckService::OnPromptButton(int index)
{
    promptShowing = false;
    if (index != 0)
    {
        // An answer at second 1000 silences prompts until 87400; at that second the next one is
        // due again. The time is held in memory only, so a new service object starts without it.
        nextPromptTime = GetTimeSeconds() + kAskLaterSeconds;
        return;
    }
    // The level is read afresh, so what counts is the level at the time of the answer. At level 3
    // this also follows the in-game online-required prompt, turning it into the mandatory one. The
    // new dialog goes up before the link opens, so a missing link does not let the player past it.
    if (GetUpdateState() == kMandatoryUpdate)
    {
        ShowPrompt(Prompt::Mandatory);
    }
    const char* url = GetUpdateURL();
    if (url != nullptr)
    {
        DialogPresenter::Get().OpenLink(url);
    }
}

Event1<bool>& UpdateCheckService::ServicesOnlineEvent()
{
    // One event is shared by all instances, so listeners can register before an update check
    // service exists and stay registered after it is gone.
    static Event1<bool> event;
    return event;
}

void UpdateCheckService::SetServicesOnline(bool online)
{
    // The state starts as online, so a first check at level 0 notifies nobody; listeners hear of
    // changes, not of the initial state.
    if (servicesOnline == online)
    {
        return;
    }
    // Stored before anyone is told, so that code reacting to the change already reads the new
    // value from AreServicesOnline.
    servicesOnline = online;
    if (manager != nullptr)
    {
        for (const auto& [name, aggregate] : manager->GetAggregates())
        {
            // The version services, this class among them, are left out, so going offline does not
            // reach the check that later brings the others back.
            if (name == IVersionServiceAggregate::GetServiceName())
            {
                continue;
            }
            for (int i = 0; i < aggregate->GetServiceCount(); ++i)
            {
                aggregate->GetService(i)->SetOnline(online);
            }
        }
        for (IProvider* provider : manager->GetProviders())
        {
            provider->SetOnline(online);
        }
    }
    // Fired last, when the manager's services and providers have already been switched, and also
    // when there is no manager.
    ServicesOnlineEvent().Fire(online);
    WriteServicesTrace(online ? "services online" : "services offline");
}

} // namespace Pelvane
