/*
 * Reports installs, users, events and revenue to a collector over HTTP. Initialise checks the
 * configuration and the address, then builds the HTTP client, the API that sends through it and
 * the trigger map; when a check fails it returns false before building them. Update drives the
 * running service, and its order matters: answers come in first, then a changed address is
 * applied, then the queue moves on. The request methods share one path: they do nothing while
 * offline or without an API, otherwise they pass the user id and their arguments to the API and
 * the resulting request id to Trace.
 */
#include "Providers/Analytics/AnalyticsService_Rest.h"

#include "Core/Log.h"
#include "Core/Shell/DeviceProperties.h"
#include "Core/Strings/StringHash.h"
#include "Core/Time/Clock.h"
#include "Game/App/Flow/GameTrace.h"
#include "IO/Documents/Settings.h"
#include "IO/Files/File.h"
#include "Network/HttpClient.h"
#include "Providers/Analytics/AnalyticBuilders.h"
#include "Providers/Analytics/AnalyticsApi.h"
#include "Providers/Analytics/Crc64.h"
#include "Providers/Analytics/Provider_Analytics.h"
#include "Services/Analytics/AnalyticTrigger.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Framework/ServiceManagerConfig.h"
#include "Services/RemoteConfig/RemoteConfigSettings.h"
#include "Services/Users/KeyStore.h"

#include <json/value.h>

#include <sys/random.h>

#include <cerrno>
#include <cinttypes>

namespace Pelvane
{

namespace
{

const uint32_t kSave = HashString("save", 4);

double NowSeconds()
{
    return static_cast<double>(MicrosecondsSinceStart()) / 1e6;
}

// 32 hexadecimal digits from the system's random source; empty when it has
// none.
std::string RandomDeviceId()
{
    // 16 bytes give the 32 digits that IsHexId and the size test in MakeUserId expect.
    uint8_t bytes[16];
    size_t filled = 0;
    while (filled < sizeof bytes)
    {
        // The call may be interrupted by a signal or return fewer bytes than asked, so the loop
        // continues from what is already filled.
        const ssize_t got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return {};
        filled += size_t(got);
    }
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : bytes)
    {
        // High half first: 0xAF becomes "af".
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

// Accepts only the form RandomDeviceId writes, lower case included, so a kept file with other
// content is replaced by a new id.
bool IsHexId(const std::string& text)
{
    if (text.size() != 32)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace

AnalyticsService_Rest::AnalyticsService_Rest(ServiceManager* serviceManager) : manager(serviceManager)
{
    RegisterAnalyticBuilderCreators();
}

AnalyticsService_Rest::~AnalyticsService_Rest()
{
    triggers.reset();
    // The API saves its queue; the client then cancels what is in flight.
    api.reset();
    // The API holds a plain pointer to this client, so the client has to outlive it.
    http.reset();
}

const AsciiString& AnalyticsService_Rest::GetProviderName() const
{
    static const AsciiString name(Provider_Analytics::kName);
    return name;
}

bool AnalyticsService_Rest::Initialise()
{
    ServiceManagerConfig* config = manager != nullptr ? manager->GetConfig() : nullptr;
    if (config == nullptr || config->GetProviderConfig(Provider_Analytics::kName) == nullptr)
    {
        PELVANE_LOG_INFO("Analytics: off (no configuration for %s)", Provider_Analytics::kName);
        return false;
    }
    const std::string url = Settings::GetInstance().GetString(kUrlSetting).CStr();
    if (url.empty())
    {
        PELVANE_LOG_INFO("Analytics: off (%s is empty)", kUrlSetting);
        return false;
    }
    // The same test guards the remote address, which must be https as well; here http to this
    // machine passes too.
    if (!RemoteConfigSettings::IsAllowedServerUrl(url))
    {
        PELVANE_LOG_WARNING("Analytics: off (%s must be https, or http to this machine)", kUrlSetting);
        return false;
    }
    TiXmlElement* section = config->GetServiceConfig(Provider_Analytics::kName, "IAnalyticsService");
    if (section == nullptr)
    {
        PELVANE_LOG_INFO("Analytics: off (%s has no IAnalyticsService section)", Provider_Analytics::kName);
        return false;
    }
    // A missing key does not stop the service: the API gets an empty one and holds its requests
    // until a remote member brings a key.
    AsciiString key;
    if (!KeyStore::GetInstance().Read(kKeyItem, key) || key.IsEmpty())
    {
        PELVANE_LOG_INFO("Analytics: no key-store item %s; requests wait in the queue", kKeyItem);
        key = "";
    }
    http.reset(HttpClient::Create());
    api = std::make_unique<AnalyticsApi>(http.get(), kSave);
    currentKey = key.CStr();
    api->SetApi(url, currentKey);
    triggers = std::make_unique<AnalyticTriggerMap>();
    LoadAnalyticTriggers(*section, *triggers);
    // Has to run before the first request, since every request method reads userIdText.
    MakeUserId();
    return true;
}

void AnalyticsService_Rest::MakeUserId()
{
    const char* property = DeviceProperties::Get(DeviceProperties::DeviceIdentifier);
    deviceId = property != nullptr ? property : "";
    if (deviceId.empty())
    {
        File kept(kDeviceIdFile, FileModeRead, kSave);
        // The size is compared before loading, so a file of another length is never read into
        // memory.
        if (File::Exists(kDeviceIdFile, kSave) && File::GetFileSize(kDeviceIdFile, kSave) == 32 && kept.Load())
            deviceId.assign(reinterpret_cast<const char*>(kept.GetData()), kept.GetSize());
        // A missing file ends up here too, because deviceId is then still empty and fails the
        // length test.
        if (!IsHexId(deviceId))
        {
            deviceId = RandomDeviceId();
            File file(kDeviceIdFile, FileModeWriteNew, kSave);
            // The id is used for this run even when it cannot be written; the next run then draws
            // another one and counts as a different user.
            if (deviceId.empty() || !file.Open() ||
                !file.Write(deviceId.data(), static_cast<uint32_t>(deviceId.size())) || !file.Close())
                PELVANE_LOG_WARNING("Analytics: the device has no id and none could be kept; this run's is %s",
                                    deviceId.empty() ? "empty" : "its own");
        }
    }
    // With the top bit cleared the number also fits a signed 64-bit integer: 0x8000000000000005
    // becomes 5. The largest value has 19 digits, so the 24-byte buffer below holds it with its
    // NUL.
    userNumber = _crc64(deviceId.data(), static_cast<int>(deviceId.size())) & 0x7FFFFFFFFFFFFFFFull;
    char text[24];
    std::snprintf(text, sizeof text, "%" PRIu64, userNumber);
    userIdText = text;
}

void AnalyticsService_Rest::Update()
{
    // Runs ahead of the online test, so answers to requests already sent are still delivered while
    // the service is offline.
    if (http)
        http->Update();
    if (!IsOnline() || !api)
        return;
    const ServiceManagerConfig* config = manager != nullptr ? manager->GetConfig() : nullptr;
    // Applied before the API's update, so waiting requests go to the new address in the same
    // frame.
    if (config != nullptr && config->HasRemoteConfig())
        ApplyRemoteMember(config->GetRemoteValue(kRemoteMember));
    api->Update();
    if (!installedSent)
        SendApplicationInstalled();
    const double now = NowSeconds();
    // The next time counts from now, not from the missed time: due at 30 s but reached at 50 s,
    // one heartbeat goes out and the next is due at 80 s.
    if (nextHeartbeat < 0.0 || now >= nextHeartbeat)
    {
        nextHeartbeat = now + kHeartbeatSeconds;
        PageRequestAndUserLocation(nullptr, nullptr, nullptr);
    }
}

void AnalyticsService_Rest::ApplyRemoteMember(const Json::Value* member)
{
    // The object test comes first because JsonCpp does not allow a lookup by name on other kinds
    // of value. A name that is absent yields a null value, which fails isString.
    if (member == nullptr || !member->isObject() || !(*member)["uri"].isString() || !api)
        return;
    const std::string uri = (*member)["uri"].asString();
    const Json::Value& keyValue = (*member)["key"];
    const std::string key = keyValue.isString() ? keyValue.asString() : std::string();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (uri.rfind("https://", 0) != 0 || !RemoteConfigSettings::IsAllowedServerUrl(uri))
    {
        // Update passes the member in every frame, so without this flag the warning would repeat
        // each time.
        if (!remoteRefusalLogged)
            PELVANE_LOG_WARNING("Analytics: the remote configuration's collector address is not https; kept the "
                                "setting's");
        remoteRefusalLogged = true;
        return;
    }
    // A member without a key keeps the key in use.
    const std::string newKey = key.empty() ? currentKey : key;
    // The usual case: the member is unchanged since the last frame and the API is left alone.
    if (uri == api->GetUri() && newKey == currentKey)
        return;
    currentKey = newKey;
    api->SetApi(uri, currentKey);
}

void AnalyticsService_Rest::SendApplicationInstalled()
{
    if (!IsOnline() || !api)
        return;
    // Set before the file test, so the file system is asked only once per run.
    installedSent = true;
    if (File::Exists(kInstalledFile, kSave))
        return;
    // The request goes to the API before the marker is written: a crash in between repeats the
    // notice on the next run, where the opposite order could lose it.
    ApplicationAdded(nullptr, nullptr, nullptr);
    File marker(kInstalledFile, FileModeWriteNew, kSave);
    if (!marker.Open() || !marker.Close())
        PELVANE_LOG_WARNING("Analytics: %s could not be written; the install notice goes again next run",
                            kInstalledFile);
}

void AnalyticsService_Rest::SendUserInformation()
{
    if (!IsOnline() || !api)
        return;
    const char* system = DeviceProperties::Get(DeviceProperties::SystemVersion);
    const std::string os = std::string("linux_") + (system != nullptr ? system : "");
    const char* model = DeviceProperties::Get(DeviceProperties::HardwareModel);
    std::string version = manager != nullptr ? manager->GetVersion().CStr() : "";
    // The colon is written even without a build id: version "1.2" with build id "345" gives
    // "1.2:345", and "1.2:" when the id is missing or not a string.
    version += ':';
    const ServiceManagerConfig* config = manager != nullptr ? manager->GetConfig() : nullptr;
    const Json::Value* buildId = config != nullptr ? config->GetRemoteValue("buildId") : nullptr;
    if (buildId != nullptr && buildId->isString())
        version += buildId->asString();
    // The null arguments are facts this service does not know; the API leaves them out of the
    // request. The local strings live until the call returns, so passing their c_str is fine.
    UserInformation(nullptr, nullptr, nullptr, nullptr, nullptr, os.c_str(), nullptr, model, nullptr, version.c_str(),
                    nullptr);
}

void AnalyticsService_Rest::ApplicationAdded(const char* uniqueTrackingTag, const char* shortTrackingTag,
                                             const Json::Value* data)
{
    if (!IsOnline() || !api)
        return;
    // The empty completion means nobody here waits for the outcome; the returned id says only
    // whether the request was built.
    Trace(api->ApplicationAdded({}, userIdText.c_str(), uniqueTrackingTag, shortTrackingTag, data), "apa", nullptr);
}

void AnalyticsService_Rest::UserInformation(const char* birthYear, const char* gender, const char* country,
                                            const char* state, const char* friendCount, const char* os,
                                            const char* manufacturer, const char* model, const char* carrierName,
                                            const char* productVersion, const Json::Value* data)
{
    if (!IsOnline() || !api)
        return;
    Trace(api->UserInformation({}, userIdText.c_str(), birthYear, gender, country, state, friendCount, os,
                               manufacturer, model, carrierName, productVersion, data),
          "cpu", nullptr);
}

void AnalyticsService_Rest::PageRequestAndUserLocation(const char* pageAddress, const char* ipAddress,
                                                       const Json::Value* data)
{
    if (!IsOnline() || !api)
        return;
    Trace(api->PageRequestAndUserLocation({}, userIdText.c_str(), pageAddress, ipAddress, data), "pgr", nullptr);
}

void AnalyticsService_Rest::CustomEvent(const char* eventName, const char* value, const char* level,
                                        const char* subtype1, const char* subtype2, const char* subtype3,
                                        const Json::Value* data)
{
    if (!IsOnline() || !api)
        return;
    // The only request whose trace carries a name, since the code "evt" alone does not tell events
    // apart.
    Trace(api->CustomEvent({}, userIdText.c_str(), eventName, value, level, subtype1, subtype2, subtype3, data),
          "evt", eventName);
}

void AnalyticsService_Rest::RevenueTracking(const char* value, const char* transactionType, const char* subtype1,
                                            const char* subtype2, const char* subtype3, const Json::Value* data)
{
    if (!IsOnline() || !api)
        return;
    Trace(api->RevenueTracking({}, userIdText.c_str(), value, transactionType, subtype1, subtype2, subtype3, data),
          "mtu", nullptr);
}

// A refused request leaves no trace, while one that was merely queued does, because it has an id
// as well.
void AnalyticsService_Rest::Trace(uint32_t requestId, const char* code, const char* name)
{
    if (requestId != AnalyticsApi::kNoRequest)
        GameTrace::OnAnalyticsRequest(code, name);
}

} // namespace Pelvane
