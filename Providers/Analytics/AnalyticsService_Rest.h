// The analytics service: turns the service calls and the configured
// triggers' events into requests of the collector, through AnalyticsApi.
//
// Initialise needs the provider's configuration file with its
// "IAnalyticsService" section (the triggers) and the setting "analytics_url"
// (https, or http to a loopback host; empty: the service is off, one log
// line). The application key is the key-store item "analytics_key"; without
// it requests wait in the queue. A verified remote configuration whose member
// "analytics" holds an https "uri" (and optionally a "key") takes the place
// of both from the next frame on.
//
// Each frame while online: the HTTP client's answers, the remote member,
// the queue, the install notice ("apa", once per installation: the file
// "analytics_installed" of the save file system marks it sent) and the
// heartbeat ("pgr" every 30 s of the tick clock).
//
// The user id "s" is the CRC-64 of the device id, top bit cleared. A device
// without an id gets a random one, kept in the save file system
// ("analytics_device_id"), so that such devices are not all one user.
#pragma once

#include "Services/Interfaces/AnalyticsService.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Json
{
class Value;
}

namespace Pelvane
{

class AnalyticTriggerMap;
class AnalyticsApi;
class HttpClient;
class ServiceManager;

class AnalyticsService_Rest : public IAnalyticsService
{
public:
    static constexpr const char* kUrlSetting = "analytics_url";
    static constexpr const char* kKeyItem = "analytics_key";
    static constexpr const char* kRemoteMember = "analytics";
    static constexpr const char* kInstalledFile = "analytics_installed";
    static constexpr const char* kDeviceIdFile = "analytics_device_id";
    static constexpr double kHeartbeatSeconds = 30.0;

    explicit AnalyticsService_Rest(ServiceManager* manager);
    ~AnalyticsService_Rest() override;

    bool Initialise() override;
    void Update() override;
    const AsciiString& GetLogData() const override { return EmptyText(); }
    const AsciiString& GetProviderName() const override;
    const AsciiString& GetCustomName() const override { return EmptyText(); }
    const std::vector<IService*>& GetServices() const override { return NoServices(); }

    void SendApplicationInstalled() override;
    void SendApplicationUninstalled() override {}
    void SendUserInformation() override;

    // The requests; texts may be null (absent). Nothing happens unless the
    // service is online.
    void ApplicationAdded(const char* uniqueTrackingTag, const char* shortTrackingTag, const Json::Value* data);
    void UserInformation(const char* birthYear, const char* gender, const char* country, const char* state,
                         const char* friendCount, const char* os, const char* manufacturer, const char* model,
                         const char* carrierName, const char* productVersion, const Json::Value* data);
    void PageRequestAndUserLocation(const char* pageAddress, const char* ipAddress, const Json::Value* data);
    void CustomEvent(const char* eventName, const char* value, const char* level, const char* subtype1,
                     const char* subtype2, const char* subtype3, const Json::Value* data);
    void RevenueTracking(const char* value, const char* transactionType, const char* subtype1,
                         const char* subtype2, const char* subtype3, const Json::Value* data);

    // Takes the collector's address (and key) from the remote member when it
    // holds an https "uri"; anything else leaves them as they are.
    void ApplyRemoteMember(const Json::Value* member);

    const std::string& GetUserId() const { return userIdText; }
    uint64_t GetUserNumber() const { return userNumber; }
    AnalyticsApi* GetApi() const { return api.get(); }

private:
    // Reads the device id, or the kept random one, and derives the user id.
    void MakeUserId();
    // The trace line of a request that was built.
    static void Trace(uint32_t requestId, const char* code, const char* name);

    ServiceManager* manager;
    std::unique_ptr<AnalyticTriggerMap> triggers;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<AnalyticsApi> api;
    bool installedSent = false;
    uint64_t userNumber = 0;
    std::string userIdText;
    std::string deviceId;
    std::string currentKey;
    // Tick-clock seconds of the next heartbeat; negative until the first.
    double nextHeartbeat = -1.0;
    bool remoteRefusalLogged = false;
};

} // namespace Pelvane
