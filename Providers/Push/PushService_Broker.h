// The push service on our push broker.
//
// Requests (register, unregister, session start and end, events, pushes to
// another player, acknowledgements) are POSTed as form bodies
// ("payload=<JSON>", or "id=..&token=.." for "/ack") with the form content
// type, one at a time, from a queue of at most 15 (the oldest dropped) that
// is saved by temporary file and rename on every change. A request that
// fails (no answer, a connection failure, 404, 408, 429, 3xx, 5xx) stays at
// the head and the queue waits 5 s, doubling up to 5 min; one the broker
// refuses outright (any other 4xx) is dropped with a log line.
//
// Notifications come by a long poll, "GET /poll?token=HEX&wait=20", which
// the broker holds up to 20 s and answers with the notifications not yet
// acknowledged. One poll is in flight at a time (time-out 30 s); it is not
// pending work (HasPendingHttpRequests ignores it) and starts only once the
// game has set its callbacks. A failed or refused reply is dropped whole
// and the next poll waits as the queue does. Each new notification is
// raised through the application event hub, so the provider hands it on.
//
// The token is 16 random bytes kept as the key-store item "push_token" and
// raised as the platform's push token when the service is enabled.
#pragma once

#include "Providers/Push/PushWire.h"
#include "Core/Vars/RegisteredVarHandle.h"
#include "Services/Interfaces/PushService.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <map>
#include <string>

namespace Pelvane
{

class AnalyticTriggerMap;
class HttpClient;
class HttpRequest;
class HttpResponse;
class Provider_Push;

// Doubling waits after failures: 5 s, 10 s, ... up to 5 min; a success
// clears it.
class PushBackoff
{
public:
    static constexpr double kFirst = 5.0;
    static constexpr double kLongest = 300.0;

    void Fail(double now);
    void Succeed() { wait = 0.0; readyAt = 0.0; }
    bool IsReady(double now) const { return now >= readyAt; }
    double GetWait() const { return wait; }

private:
    double wait = 0.0;
    double readyAt = 0.0;
};

class PushService_Broker : public IPushService
{
public:
    using Clock = std::function<double()>;

    static constexpr int kPollWaitSeconds = 20;
    static constexpr int kPollTimeoutSeconds = 30;
    static constexpr int kRequestTimeoutSeconds = 30;
    // The first session opens this long after the service starts.
    static constexpr double kFirstSessionDelay = 10.0;
    static constexpr int64_t kRegisterInterval = 86400;
    static constexpr const char* kQueueFile = "push_queue.dat";
    static constexpr const char* kRegisterTimeFile = "push_register_time.dat";
    static constexpr const char* kTokenItem = "push_token";
    static constexpr size_t kTokenSize = 16;

    explicit PushService_Broker(Provider_Push& provider);
    ~PushService_Broker() override;

    // Reads the device's texts, the triggers and the saved queue; true.
    bool Initialise() override;
    // Sends the head of the queue, polls, completes finished requests.
    void Update() override;
    const AsciiString& GetLogData() const override { return EmptyText(); }
    const AsciiString& GetProviderName() const override;
    const AsciiString& GetCustomName() const override { return EmptyText(); }
    const std::vector<IService*>& GetServices() const override { return NoServices(); }
    // Raises the token (made and kept on first use) through the hub.
    void OnEnabled() override;

    void StartSession() override;
    void EndSession() override;
    void RegisterDevice() override;
    void UnregisterDevice() override;
    void RegisterEvent(const AsciiString& type, const AsciiString& label) override;
    void SendTollamerIdPush(const char* recipientId, const char* message) override;
    void SendPlayerPush(const AsciiString& player, const PushNotificationData& notification) override;
    // True while a queued request is on its way (the poll does not count).
    bool HasPendingHttpRequests() override;
    void SetNotificationReceivedCallback(const NotificationCallback& callback) override;
    void AcknowledgeNotification(const AsciiString& id) override;
    // Forgets that the notification was raised (unless it was acknowledged
    // since): the next poll that serves it raises it again.
    void DeliverAgain(const AsciiString& id) override;
    const PushNotificationData* GetLastReceivedNotificationData() override { return &lastNotification; }

    // Reads a poll reply's text and raises each notification not raised
    // before through the application event hub, as a poll does when the
    // broker answers 200. False when the reply is refused (nothing raised,
    // the next poll backs off) or carries nothing new.
    bool TakePollReply(const char* text, size_t size);

    // The provider hands every notification on here first.
    void PushReceivedCallback(const PushNotificationData& notification);
    bool HasNotificationCallback() const { return !callback.IsEmpty(); }

    // The hub's token event: the token's hexadecimal text becomes the
    // device token.
    void PushRegisterSuccessCallback(void* token);
    void ResignActive();
    void EnteringBackground();
    void WillTerminate();
    void BecameActive();

    // Request bodies as queued.
    std::string BuildRegisterPayload() const;
    std::string BuildSessionPayload() const;
    std::string BuildEventPayload(const AsciiString& type, const AsciiString& label) const;

    // Whether a registration is due: no readable time, a time a day or more
    // ago, or one in the future.
    bool CanRegisterDevice() const;
    void SavePayloadList();
    void LoadPayloadList();

    // Tests: the clock in seconds (default: the engine's), the save folder
    // (default: the "save" file system's), the queue.
    void SetClock(Clock clock) { this->clock = std::move(clock); }
    void SetSaveFolder(const std::string& folder) { saveFolder = folder; }
    const std::deque<PushRequest>& GetQueue() const { return queue; }
    const std::string& GetDeviceToken() const { return deviceToken; }
    bool IsPolling() const { return pollInFlight; }
    const PushBackoff& GetSendBackoff() const { return sendBackoff; }
    const PushBackoff& GetPollBackoff() const { return pollBackoff; }
    bool IsSessionOpen() const { return sessionOpen; }

private:
    double Now() const { return clock ? clock() : DefaultNow(); }
    static double DefaultNow();
    void Queue(const std::string& path, const std::string& body);
    bool PostHead();
    void OnResponse(HttpRequest* request, HttpResponse* response);
    void StartPoll();
    void OnPollReply(HttpRequest* request, HttpResponse* response);
    bool IsAckWaiting(const std::string& id) const;
    bool ReadFile(const char* name, std::vector<uint8_t>& bytes) const;
    bool WriteFile(const char* name, const std::vector<uint8_t>& bytes) const;
    void KeepAside(const char* name) const;
    void ResetLastNotification();
    Json::Value IdentityMembers() const;

    Provider_Push& provider;
    std::unique_ptr<HttpClient> client;
    std::unique_ptr<HttpClient> pollClient;
    std::unique_ptr<AnalyticTriggerMap> triggers;
    RegisteredVarHandle<AsciiString> splitId;
    Clock clock;
    std::string saveFolder;
    std::deque<PushRequest> queue;
    PushRequest inFlightRequest;
    PushBackoff sendBackoff;
    PushBackoff pollBackoff;
    // The ids raised in this run, each with whether it was acknowledged.
    std::map<std::string, bool> raisedIds;
    std::deque<std::string> raisedOrder;
    NotificationCallback callback;
    PushNotificationData lastNotification;
    std::string deviceToken;
    std::string deviceId;
    std::string appVersion;
    std::string osVersion;
    std::string model;
    std::string deviceCategory;
    std::string language;
    double startTime = -1.0;
    double pollStarted = 0.0;
    double pollNotBefore = 0.0;
    bool sessionOpen = false;
    bool launchedFromPush = false;
    bool firstSessionStarted = false;
    bool inFlight = false;
    bool pollInFlight = false;
    bool holdSaves = false;
    bool saveHeld = false;
};

} // namespace Pelvane
