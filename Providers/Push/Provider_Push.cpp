/*
 * Sets up the push and deep-link services, chooses the broker address and routes incoming
 * notifications. The constructor subscribes to the application's notification event, while the
 * services are made only once Initialise has found a configuration and an allowed address. An
 * event is parsed in PushReceivedCallback and passed to TriggerPushReceivedOnServices, which gives
 * it to both services and then decides about the acknowledgement. Update refreshes the remote
 * values that GetServerURL and GetBuildId return.
 */
#include "Providers/Push/Provider_Push.h"

#include "Core/Log.h"
#include "Core/Shell/ApplicationEvents.h"
#include "Game/App/Flow/GameTrace.h"
#include "IO/Documents/Settings.h"
#include "Providers/Push/DeepLinkService_Push.h"
#include "Providers/Push/PushPlatformData.h"
#include "Providers/Push/PushService_Broker.h"
#include "Services/Framework/ProviderRegistrations.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Framework/ServiceManagerConfig.h"
#include "Services/RemoteConfig/RemoteConfigSettings.h"
#include "Services/Users/KeyStore.h"

#include <json/value.h>

namespace Pelvane
{

namespace
{

std::string WithoutTrailingSlash(std::string url)
{
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

// A missing element and a missing attribute both give an empty string; a std::string must not be
// built from the null that Attribute returns.
std::string ChildValue(TiXmlElement* root, const char* name)
{
    TiXmlElement* child = root->FirstChildElement(name);
    const char* value = child != nullptr ? child->Attribute("value") : nullptr;
    return value != nullptr ? value : "";
}

} // namespace

Provider_Push::Provider_Push(ServiceManagerBackend* backendOfManager) : IProvider(backendOfManager)
{
    const Settings& settings = Settings::GetInstance();
    // These addresses are stored as they are, even when empty; GetServerURL checks the chosen one
    // each time it is asked.
    servers["dev"] = settings.GetString("push_broker_dev_url").CStr();
    servers["stag"] = settings.GetString("push_broker_stag_url").CStr();
    servers["live"] = settings.GetString("push_broker_live_url").CStr();
    RegisterCommand(AsciiString("SetActiveServerAsDev"), {this, &Provider_Push::SetActiveServerAsDev});
    RegisterCommand(AsciiString("SetActiveServerAsStag"), {this, &Provider_Push::SetActiveServerAsStag});
    RegisterCommand(AsciiString("SetActiveServerAsLive"), {this, &Provider_Push::SetActiveServerAsLive});
    // From here on an event can arrive before Initialise, or after it has returned false, so
    // TriggerPushReceivedOnServices tests each service pointer.
    ApplicationEvents::GetInstance().PushNotificationEvent.Register({this, &Provider_Push::PushReceivedCallback});
}

Provider_Push::~Provider_Push()
{
    // Unsubscribing comes first, so that no event can reach the services while they are being
    // deleted.
    ApplicationEvents::GetInstance().PushNotificationEvent.UnRegister({this, &Provider_Push::PushReceivedCallback});
    if (pushService != nullptr)
    {
        // The backend has to let go of the service before it is deleted, or it would be left with
        // a dangling pointer.
        backend->RemoveService(pushService);
        delete pushService;
    }
    if (deepLinkService != nullptr)
    {
        backend->RemoveService(deepLinkService);
        delete deepLinkService;
    }
}

bool Provider_Push::Initialise()
{
    // The services exist already, so a second call must not make and add another pair.
    if (pushService != nullptr)
        return true;
    ServiceManagerConfig* config = backend->GetConfig();
    TiXmlElement* root = config != nullptr ? config->GetProviderConfig(kName) : nullptr;
    if (root == nullptr)
    {
        PELVANE_LOG_INFO("Push: off (no %s configuration)", kName);
        return false;
    }
    const std::string url = Settings::GetInstance().GetString(kUrlSetting).CStr();
    if (url.empty())
    {
        PELVANE_LOG_INFO("Push: off (%s is empty)", kUrlSetting);
        return false;
    }
    if (!RemoteConfigSettings::IsAllowedServerUrl(url))
    {
        PELVANE_LOG_WARNING("Push: off (%s must be https, or http to this machine)", kUrlSetting);
        return false;
    }
    settingUrl = WithoutTrailingSlash(url);
    sku = ChildValue(root, "sku");
    appId = ChildValue(root, "app_id");
    AsciiString key;
    // A missing key does not stop the provider; appKey just stays empty.
    if (KeyStore::GetInstance().Read(kAppKeyItem, key))
        appKey = key.CStr();

    pushService = new PushService_Broker(*this);
    deepLinkService = new DeepLinkService_Push(backend->GetManager());
    pushService->Initialise();
    deepLinkService->Initialise();
    // Takes the remote address and build id, if they are already loaded, before the services are
    // added to the backend and enabled.
    Update();
    backend->AddService(pushService);
    pushService->SetEnabled(true);
    backend->AddService(deepLinkService);
    deepLinkService->SetEnabled(true);
    return true;
}

void Provider_Push::Update()
{
    ServiceManagerConfig* config = backend->GetConfig();
    if (config == nullptr || !config->HasRemoteConfig())
        return;
    const Json::Value* push = config->GetRemoteValue("push");
    if (push != nullptr && push->isObject() && push->isMember("uri") && (*push)["uri"].isString())
    {
        const std::string uri = (*push)["uri"].asString();
        // Comparing rfind at position 0 tests the beginning of the string. The rule is stricter
        // than for the setting: plain http is refused here even to this machine.
        if (uri.rfind("https://", 0) == 0)
            pushUri = WithoutTrailingSlash(uri);
        else if (!uri.empty() && pushUri != uri)
        {
            PELVANE_LOG_WARNING("Push: the remote broker address is not https; kept %s", kUrlSetting);
            // With pushUri empty, GetServerURL falls back to settingUrl, the setting named in the
            // warning.
            pushUri.clear();
        }
    }
    // A missing or non-text value leaves the earlier build id in place.
    const Json::Value* build = config->GetRemoteValue("buildId");
    if (build != nullptr && build->isString())
        buildId = build->asString();
}

std::string Provider_Push::GetServerURL() const
{
    // The server picked by command comes first, then the remote address, then the setting. After
    // SetActiveServerAsStag with an address that is not allowed, the lookup falls through to the
    // remote address, so a bad choice does not leave the provider without a broker.
    if (!activeServer.empty())
    {
        const auto found = servers.find(activeServer);
        if (found != servers.end() && RemoteConfigSettings::IsAllowedServerUrl(found->second))
            return WithoutTrailingSlash(found->second);
    }
    return !pushUri.empty() ? pushUri : settingUrl;
}

bool Provider_Push::AreCallbacksSet() const
{
    return deepLinkService != nullptr && deepLinkService->HasActionCallback();
}

void Provider_Push::PushReceivedCallback(void* platformNotification)
{
    // The event carries an untyped pointer, so whoever raises it must pass a
    // PushPlatformNotification; the cast cannot check that.
    const auto* received = static_cast<const PushPlatformNotification*>(platformNotification);
    if (received == nullptr || received->payload == nullptr)
        return;
    PushNotificationData notification;
    ParsePushNotification(*received->payload, notification, received->state);
    // Done after parsing so that the platform's id replaces any "id" from the payload. The trace,
    // the deep-link options and the acknowledgement all read this entry.
    if (!received->id.empty())
        notification.namedValues[AsciiString("id")] = AsciiString(received->id.c_str());
    TriggerPushReceivedOnServices(notification);
}

void Provider_Push::TriggerPushReceivedOnServices(const PushNotificationData& notification)
{
    const auto id = notification.namedValues.find(AsciiString("id"));
    const AsciiString idText = id != notification.namedValues.end() ? id->second : AsciiString();
    GameTrace::OnPushReceived(idText.IsEmpty() ? "-" : idText.CStr());
    if (pushService != nullptr)
        pushService->PushReceivedCallback(notification);
    bool gameAnswers = false;
    if (deepLinkService != nullptr)
        gameAnswers = deepLinkService->PushReceivedCallback(notification);
    // Comes last because it needs the deep-link service's answer. A notification with id "n42" and
    // only openScreen is acknowledged here; when the game's callback was given giveItem, it is
    // not. Without an id there is nothing to acknowledge.
    if (pushService != nullptr && !idText.IsEmpty() && !gameAnswers)
        pushService->AcknowledgeNotification(idText);
}

namespace ServiceProviders
{

void InstallPushProviders()
{
    AddProviderRegistrationsOf<Provider_Push>();
}

} // namespace ServiceProviders

} // namespace Pelvane
