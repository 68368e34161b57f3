// The push provider: PushService_Broker under "IPushService" and
// DeepLinkService_Push under "IDeepLinkService".
//
// The broker's address is the setting "push_broker_url" (https, or http to
// this machine); empty or unusable, the provider is off (one log line). The
// remote configuration's "push"."uri" replaces it when it is https. Debug
// builds have the commands "SetActiveServerAsDev", "...AsStag" and
// "...AsLive", which switch to the settings "push_broker_dev_url",
// "push_broker_stag_url" and "push_broker_live_url". The application key is
// the key-store item "push_app_key"; "sku" and "app_id" come from the
// provider's file.
//
// Every notification raised on the application event hub goes to the push
// service, then to the deep-link service; the provider then acknowledges it
// (when it has an id) unless the game took a gift from it, which the game
// acknowledges once it has dealt with the gift.
#pragma once

#include "Services/Framework/IProvider.h"
#include "Services/Framework/SingleServiceProvider.h"

#include <map>
#include <string>

namespace Pelvane
{

class DeepLinkService_Push;
class PushService_Broker;
class ServiceManager;
struct PushNotificationData;

class Provider_Push : public IProvider
{
public:
    static constexpr const char* kName = "Provider_Push";
    static constexpr const char* kUrlSetting = "push_broker_url";
    static constexpr const char* kAppKeyItem = "push_app_key";

    explicit Provider_Push(ServiceManagerBackend* backend);
    ~Provider_Push() override;

    bool Initialise() override;
    const char* GetName() const override { return kName; }
    // Takes the remote "push"."uri" and "buildId".
    void Update() override;

    // The hub's notification event (a PushPlatformNotification).
    void PushReceivedCallback(void* platformNotification);
    // Hands a notification to the push service, then the deep-link service;
    // acknowledges it unless the game took a gift from it.
    void TriggerPushReceivedOnServices(const PushNotificationData& notification);

    void SetActiveServerAsDev() { activeServer = "dev"; }
    void SetActiveServerAsStag() { activeServer = "stag"; }
    void SetActiveServerAsLive() { activeServer = "live"; }

    const std::string& GetAppId() const { return appId; }
    const std::string& GetBuildId() const { return buildId; }
    const std::string& GetSKU() const { return sku; }
    const std::string& GetAppKey() const { return appKey; }
    // The broker's base address without a trailing '/'; empty when none.
    std::string GetServerURL() const;

    // Whether the game has set its deep-link action, so that a polled
    // notification reaches it.
    bool AreCallbacksSet() const;

    PushService_Broker* GetPushService() const { return pushService; }
    DeepLinkService_Push* GetDeepLinkService() const { return deepLinkService; }

private:
    std::string appId;
    std::string buildId;
    std::string sku;
    std::string pushUri;
    std::string settingUrl;
    std::string appKey;
    std::string activeServer;
    std::map<std::string, std::string> servers;
    PushService_Broker* pushService = nullptr;
    DeepLinkService_Push* deepLinkService = nullptr;
};

namespace ServiceProviders
{

// Makes "Provider_Push" known to the start-up's provider registration by
// name. The program calls it once before the start-up.
void InstallPushProviders();

} // namespace ServiceProviders

} // namespace Pelvane
