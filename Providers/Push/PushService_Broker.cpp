/*
 * Runs push over two HTTP clients that Update drives: one sends the saved request queue from its
 * head, the other polls the broker for notifications. Session, event and acknowledgement calls
 * only build a body and queue it; PostHead sends the head and OnResponse removes it or backs off.
 * Polled notifications are raised through the application event hub, and PushReceivedCallback
 * keeps the last one, whose texts go into later session and event bodies. Initialise creates the
 * clients, and nothing is sent or polled until the hub's token event has set the device token.
 */
#include "Providers/Push/PushService_Broker.h"

#include "Core/Shell/ApplicationEvents.h"
#include "Core/Time/Clock.h"
#include "Core/Shell/Device.h"
#include "Core/Shell/DeviceProperties.h"
#include "Core/Log.h"
#include "Core/Shell/PelvaneGame.h"
#include "IO/Saving/DurableWrite.h"
#include "Network/HttpClient.h"
#include "Providers/Push/PushAnalyticBuilder.h"
#include "Providers/Push/PushPlatformData.h"
#include "Providers/Push/Provider_Push.h"
#include "Services/Analytics/AnalyticTrigger.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Framework/ServiceManagerConfig.h"
#include "Services/Online/OnlineFolders.h"
#include "Services/Social/ISocialNetworkProvider.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Social/SocialNetworkUser.h"
#include "Services/Users/KeyStore.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace Pelvane
{

namespace
{

constexpr const char* kFormContentType = "Content-Type: application/x-www-form-urlencoded";
// The ids of notifications raised in this run, so that a notification the
// broker serves again (its acknowledgement not yet through) is raised once.
constexpr size_t kRememberedIds = 256;
// A poll answered at once with nothing new waits this long before the next.
constexpr double kIdlePollPause = 5.0;
constexpr uint32_t kMaxFileSize = 1u << 20;
constexpr int kOnlineServiceProvider = 4096;

// A missing provider, user or id gives "unknown_user", so the bodies carry some text in their id
// members even when nobody is signed in.
std::string GetTollamerUserId()
{
    ISocialNetworkProvider* provider = SocialNetworkManager::GetInstance().FindProvider(kOnlineServiceProvider);
    SocialNetworkUser* user = provider != nullptr ? provider->GetLocalUser() : nullptr;
    const char* id = user != nullptr ? user->GetId() : nullptr;
    return id != nullptr && id[0] != '\0' ? id : "unknown_user";
}

std::string Text(const AsciiString& text)
{
    return std::string(text.CStr(), text.Length());
}

std::string Property(int32_t key, const char* fallback)
{
    const char* value = DeviceProperties::Exists() ? DeviceProperties::Get(key) : nullptr;
    return value != nullptr && value[0] != '\0' ? value : fallback;
}

// Accepts 32 lower-case digits and nothing else. OnEnabled relies on this before it parses a
// stored token, since std::stoi throws on text that is not a number.
bool IsHexToken(const std::string& text)
{
    return text.size() == PushService_Broker::kTokenSize * 2 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Whether a failed status means "try again later" rather than "never".
bool IsRetryable(int status)
{
    // OnResponse passes 0 when no answer came and deals with 200 before asking. So 0, 302, 429 and
    // 503 keep the request, while 400 or 403 drops it.
    return status <= 0 || status < 400 || status >= 500 || status == 404 || status == 408 || status == 429;
}

} // namespace

void PushBackoff::Fail(double now)
{
    // Repeated failures wait 5, 10, 20, 40, 80, 160 and then 300 s, where doubling would give 320.
    // A failure at second 100 after a wait of 10 makes the next try due at 120.
    wait = wait <= 0.0 ? kFirst : std::min(wait * 2.0, kLongest);
    readyAt = now + wait;
}

PushService_Broker::PushService_Broker(Provider_Push& owner) : provider(owner)
{
    splitId.Init(AsciiString("pushSplitId"), AsciiString());
    ApplicationEvents& hub = ApplicationEvents::GetInstance();
    hub.PushTokenEvent.Register({this, &PushService_Broker::PushRegisterSuccessCallback});
    hub.ResignActiveEvent.Register({this, &PushService_Broker::ResignActive});
    hub.BackgroundEvent.Register({this, &PushService_Broker::EnteringBackground});
    hub.TerminateEvent.Register({this, &PushService_Broker::WillTerminate});
    hub.BecomeActiveEvent.Register({this, &PushService_Broker::BecameActive});
    AnalyticBuilderFactory::RegisterCreator(std::make_unique<AnalyticBuilderCreator_PushCustom>(this));
}

PushService_Broker::~PushService_Broker()
{
    // The hub and the analytic creator hold this object's address. Whatever the constructor
    // registers must be taken back here, or a later event would call a destroyed service.
    ApplicationEvents& hub = ApplicationEvents::GetInstance();
    hub.PushTokenEvent.UnRegister({this, &PushService_Broker::PushRegisterSuccessCallback});
    hub.ResignActiveEvent.UnRegister({this, &PushService_Broker::ResignActive});
    hub.BackgroundEvent.UnRegister({this, &PushService_Broker::EnteringBackground});
    hub.TerminateEvent.UnRegister({this, &PushService_Broker::WillTerminate});
    hub.BecomeActiveEvent.UnRegister({this, &PushService_Broker::BecameActive});
    AnalyticBuilderCreator_PushCustom::UnregisterFor(this);
}

const AsciiString& PushService_Broker::GetProviderName() const
{
    // Static because the caller receives a reference, which has to outlive this call.
    static const AsciiString name(Provider_Push::kName);
    return name;
}

double PushService_Broker::DefaultNow()
{
    // Counts from the engine's start, so it serves for waits within one run. Times that are kept
    // in files come from GetTimeSeconds instead.
    return static_cast<double>(MicrosecondsSinceStart()) / 1e6;
}

bool PushService_Broker::Initialise()
{
    client.reset(HttpClient::Create());
    // The poll has a client of its own, so the size limit applies to poll replies alone and
    // HasPendingHttpRequests can ask the other client without counting the poll.
    pollClient.reset(HttpClient::Create());
    pollClient->SetMaxResponseSize(PushWire::kMaxPollReplySize);

    // The shared id is preferred. The device property is only the fallback, and the id stays empty
    // when that is missing too.
    if (!GetSharedDeviceId(deviceId))
        deviceId = Property(DeviceProperties::DeviceIdentifier, "");
    ServiceManager* manager = provider.GetBackend()->GetManager();
    appVersion = manager != nullptr ? Text(manager->GetVersion()) : "";
    const char* platformModel = Device::GetPlatformString();
    model = platformModel != nullptr && platformModel[0] != '\0' ? platformModel : "unknown";
    deviceCategory = Property(DeviceProperties::DeviceClass, "unknown");
    osVersion = Property(DeviceProperties::SystemVersion, "0");
    const PelvaneGame* game = PelvaneGame::Peek();
    const char* gameLanguage = game != nullptr ? game->GetLanguageCode() : nullptr;
    language = gameLanguage != nullptr && gameLanguage[0] != '\0' ? gameLanguage : "en";

    ServiceManagerConfig* config = manager != nullptr ? manager->GetConfig() : nullptr;
    TiXmlElement* section = config != nullptr ? config->GetServiceConfig(Provider_Push::kName, "IPushService") : nullptr;
    if (section != nullptr)
    {
        triggers = std::make_unique<AnalyticTriggerMap>();
        LoadAnalyticTriggers(*section, *triggers);
    }

    // A folder given through SetSaveFolder is kept. The folder must be known before
    // LoadPayloadList, because ReadFile fails while it is empty and the saved requests would not
    // be loaded.
    if (saveFolder.empty())
        OnlineFolders::GetSaveFolder(saveFolder);
    LoadPayloadList();

    // The game may not have set its callback yet, so the notification that launched it is only
    // noted here. SetNotificationReceivedCallback hands it on later, and session bodies built
    // meanwhile already carry its texts.
    if (const PushNotificationData* launch = GetLaunchPushNotification())
    {
        launchedFromPush = true;
        lastNotification = *launch;
        splitId.Set(launch->s);
    }
    return true;
}

void PushService_Broker::OnEnabled()
{
    KeyStore& store = KeyStore::GetInstance();
    AsciiString stored;
    std::string hex;
    if (store.Read(kTokenItem, stored))
        hex = stored.CStr();
    // A missing, shortened or otherwise malformed stored token is replaced by a fresh one, just as
    // on first use.
    if (!IsHexToken(hex))
    {
        uint8_t fresh[kTokenSize];
        // A short read counts as a failure too. Without a token raised here deviceToken stays
        // empty, and both PostHead and StartPoll then refuse to send.
        if (::getrandom(fresh, sizeof fresh, 0) != static_cast<ssize_t>(sizeof fresh))
        {
            PELVANE_LOG_ERROR("Push: no random bytes for the device token; notifications stay off");
            return;
        }
        AsciiString text;
        PushTokenToText(fresh, text);
        hex = text.CStr();
        if (!store.Write(kTokenItem, hex.c_str()))
            PELVANE_LOG_WARNING("Push: the device token could not be kept; a new one is made next run");
    }
    uint8_t bytes[kTokenSize];
    // Two digits make one byte: the pair at positions 0 and 1, say "1f", becomes 31 in bytes[0].
    for (size_t i = 0; i < kTokenSize; ++i)
        bytes[i] = static_cast<uint8_t>(std::stoi(hex.substr(i * 2, 2), nullptr, 16));
    PushPlatformToken token{bytes, kTokenSize};
    // The token takes the same way as any platform token: the hub calls
    // PushRegisterSuccessCallback, which sets deviceToken. The bytes live on this stack frame, so
    // a handler has to copy what it keeps.
    ApplicationEvents::GetInstance().RaisePushToken(&token);
}

void PushService_Broker::PushRegisterSuccessCallback(void* token)
{
    const auto* received = static_cast<const PushPlatformToken*>(token);
    // An empty token or one over 256 bytes is ignored, and a token received earlier stays in use.
    if (received == nullptr || received->bytes == nullptr || received->size == 0 || received->size > 256)
        return;
    AsciiString text;
    PushTokenToText({received->bytes, received->size}, text);
    deviceToken = text.CStr();
}

void PushService_Broker::ResignActive()
{
    EndSession();
    // Queueing the session's end saves already, but EndSession queues nothing when offline or when
    // no session is open. This call writes the queue in those cases as well.
    SavePayloadList();
}

void PushService_Broker::EnteringBackground()
{
    // When ResignActive has already closed the session, this adds no second "/session/end",
    // because sessionOpen is false by then.
    EndSession();
}

void PushService_Broker::WillTerminate()
{
    SavePayloadList();
}

void PushService_Broker::BecameActive()
{
    StartSession();
}

// --- Requests

Json::Value PushService_Broker::IdentityMembers() const
{
    Json::Value members(Json::objectValue);
    // The user is looked up when the body is built. A request that waits in the queue keeps the id
    // of that moment, even if another user signs in before it is sent.
    const std::string onlineId = GetTollamerUserId();
    members["tollamerId"] = onlineId;
    members["puid"] = onlineId;
    members["buildId"] = provider.GetBuildId();
    members["deviceId"] = deviceId;
    return members;
}

std::string PushService_Broker::BuildRegisterPayload() const
{
    // An empty body marks a registration queued before the token was known. PostHead builds the
    // real one when it sends the request.
    if (deviceToken.empty())
        return {};
    Json::Value payload = IdentityMembers();
    payload["sku"] = provider.GetSKU();
    payload["deviceToken"] = deviceToken;
    payload["language"] = language;
    payload["model"] = model;
    payload["timezoneOffset"] = PushWire::GetGMTOffset();
    payload["osType"] = "linux";
    payload["appVersion"] = appVersion;
    payload["osVersion"] = osVersion;
    payload["deviceCategory"] = deviceCategory;
    return PushWire::PayloadBody(payload);
}

std::string PushService_Broker::BuildSessionPayload() const
{
    Json::Value payload = IdentityMembers();
    payload["appKey"] = provider.GetAppKey();
    payload["appId"] = provider.GetAppId();
    // These two members tie the session to the notification that led to it and are left out when
    // it had none. EndSession therefore has to build its body before it resets lastNotification.
    if (!lastNotification.p.IsEmpty())
        payload["phash"] = Text(lastNotification.p);
    if (!lastNotification.s.IsEmpty())
        payload["splitId"] = Text(lastNotification.s);
    payload["appName"] = provider.GetSKU();
    payload["appVersion"] = appVersion;
    Json::Value device(Json::objectValue);
    device["manufacturer"] = "unknown";
    device["type"] = deviceCategory;
    device["version"] = model;
    device["osName"] = "linux";
    device["osVersion"] = osVersion;
    payload["device"] = device;
    payload["platform"] = "linux";
    payload["timestamp"] = std::to_string(GetTimeSeconds());
    return PushWire::PayloadBody(payload);
}

std::string PushService_Broker::BuildEventPayload(const AsciiString& type, const AsciiString& label) const
{
    Json::Value payload = IdentityMembers();
    payload["eventType"] = Text(type);
    payload["eventLabel"] = Text(label);
    payload["appKey"] = provider.GetAppKey();
    payload["appId"] = provider.GetAppId();
    // The time of queueing, not of sending: the event may wait through failures, or in the saved
    // file until a later run.
    payload["timestamp"] = std::to_string(GetTimeSeconds());
    if (!lastNotification.p.IsEmpty())
        payload["phash"] = Text(lastNotification.p);
    if (!lastNotification.s.IsEmpty())
        payload["splitId"] = Text(lastNotification.s);
    return PushWire::PayloadBody(payload);
}

void PushService_Broker::Queue(const std::string& path, const std::string& body)
{
    queue.push_back({path, body});
    if (queue.size() > PushWire::kMaxQueuedRequests)
    {
        PELVANE_LOG_WARNING("Push: more than %zu requests waiting; the oldest is dropped",
                            PushWire::kMaxQueuedRequests);
        // The dropped head may be the request now in flight. OnResponse allows for that by
        // comparing the head with inFlightRequest before it removes anything.
        while (queue.size() > PushWire::kMaxQueuedRequests)
            queue.pop_front();
    }
    // While TakePollReply raises notifications, handlers may queue several acknowledgements.
    // saveHeld records that a write is owed, and TakePollReply makes it after its loop.
    if (holdSaves)
        saveHeld = true;
    else
        SavePayloadList();
}

void PushService_Broker::StartSession()
{
    if (!IsOnline() || sessionOpen)
        return;
    // Registration comes first because the queue is sent in order: a registration that is due
    // reaches the broker before the session that depends on the same device.
    RegisterDevice();
    Queue("/session/start", BuildSessionPayload());
    sessionOpen = true;
}

void PushService_Broker::EndSession()
{
    if (!IsOnline())
        return;
    if (sessionOpen)
    {
        // The body is built before ResetLastNotification below, so the end of the session still
        // names the notification that its start named, unless a newer one has come since.
        Queue("/session/end", BuildSessionPayload());
        sessionOpen = false;
    }
    ResetLastNotification();
}

void PushService_Broker::ResetLastNotification()
{
    lastNotification = PushNotificationData();
    lastNotification.state = 1;
    lastNotification.source = 2;
    splitId.Set(AsciiString());
}

void PushService_Broker::RegisterDevice()
{
    if (!IsOnline() || !CanRegisterDevice())
        return;
    Queue("/register", BuildRegisterPayload());
    // The time is written when the request is queued, not when the broker accepts it. Another
    // StartSession on the same day thus adds no second registration while the first still waits.
    if (!WriteFile(kRegisterTimeFile, PushWire::WriteRegisterTime(GetTimeSeconds())))
        PELVANE_LOG_WARNING("Push: the registration time could not be written");
}

void PushService_Broker::UnregisterDevice()
{
    if (!IsOnline())
        return;
    Queue("/unregister", BuildRegisterPayload());
    // Emptying the file removes the old time, so that it no longer holds back the next
    // RegisterDevice.
    WriteFile(kRegisterTimeFile, {});
}

void PushService_Broker::RegisterEvent(const AsciiString& type, const AsciiString& label)
{
    if (IsOnline())
        Queue("/event", BuildEventPayload(type, label));
}

void PushService_Broker::SendTollamerIdPush(const char* recipientId, const char* message)
{
    if (!IsOnline())
        return;
    Json::Value payload(Json::objectValue);
    // A null recipient or message becomes an empty text; the request is queued all the same.
    payload["toTollamerId"] = recipientId != nullptr ? recipientId : "";
    payload["message"] = message != nullptr ? message : "";
    payload["buildId"] = provider.GetBuildId();
    payload["fromTollamerId"] = GetTollamerUserId();
    Queue("/player-push", PushWire::PayloadBody(payload));
}

void PushService_Broker::SendPlayerPush(const AsciiString& player, const PushNotificationData& notification)
{
    if (!IsOnline())
        return;
    Json::Value payload(Json::objectValue);
    payload["toTollamerId"] = Text(player);
    payload["message"] = Text(notification.alert);
    Json::Value meta(Json::objectValue);
    meta["o"] = PushWire::OptionsText(notification);
    payload["metaData"] = meta;
    payload["buildId"] = provider.GetBuildId();
    payload["fromTollamerId"] = GetTollamerUserId();
    Queue("/player-push", PushWire::PayloadBody(payload));
}

void PushService_Broker::AcknowledgeNotification(const AsciiString& id)
{
    if (id.IsEmpty() || deviceToken.empty())
        return;
    const auto raised = raisedIds.find(Text(id));
    // Marking the id here does two things: DeliverAgain will no longer forget it, and
    // TakePollReply knows to send the acknowledgement again if the broker still serves the
    // notification. An id not found in the map is still acknowledged.
    if (raised != raisedIds.end())
        raised->second = true;
    Queue("/ack", PushWire::AckBody(Text(id), deviceToken));
}

void PushService_Broker::DeliverAgain(const AsciiString& id)
{
    const auto raised = raisedIds.find(Text(id));
    if (raised == raisedIds.end() || raised->second)
        return;
    // Both containers must forget the id. If raisedOrder kept its old entry, the id would stand
    // there twice once raised again, and trimming the older entry would erase the newer record
    // from raisedIds too early.
    raisedIds.erase(raised);
    raisedOrder.erase(std::remove(raisedOrder.begin(), raisedOrder.end(), Text(id)), raisedOrder.end());
}

bool PushService_Broker::HasPendingHttpRequests()
{
    return inFlight && client != nullptr && client->HasPending();
}

// --- Notifications

void PushService_Broker::SetNotificationReceivedCallback(const NotificationCallback& newCallback)
{
    callback = newCallback;
    // The launch notification is handed over once, to the first callback that is not empty.
    // Setting an empty callback leaves the flag, so a later one still receives it.
    if (launchedFromPush && !callback.IsEmpty())
    {
        launchedFromPush = false;
        // The callback gets a copy because it may call back into this service, and EndSession, for
        // one, overwrites lastNotification. Clearing the flag beforehand stops a nested call from
        // delivering it twice.
        const PushNotificationData copy = lastNotification;
        callback.Call(copy);
    }
}

void PushService_Broker::PushReceivedCallback(const PushNotificationData& notification)
{
    // Stored before the callback runs, so that an event the game registers from inside it already
    // carries this notification's "phash" and "splitId".
    lastNotification = notification;
    splitId.Set(notification.s);
    if (!callback.IsEmpty())
        callback.Call(notification);
}

// --- Sending and polling

void PushService_Broker::Update()
{
    const double now = Now();
    // The negative start value means that no Update has run yet. The delay of the first session
    // counts from the first Update, not from the constructor.
    if (startTime < 0.0)
        startTime = now;
    if (IsOnline())
    {
        // BecameActive may have opened a session before the delay is over. StartSession then
        // returns at once, and the flag keeps this branch from running again.
        if (!firstSessionStarted && now - startTime >= kFirstSessionDelay)
        {
            firstSessionStarted = true;
            StartSession();
        }
        // PostHead returns false while the server address or the token is missing. Counting that
        // as a failure spaces out the tries instead of repeating them on each Update.
        if (!queue.empty() && !inFlight && sendBackoff.IsReady(now) && !PostHead())
            sendBackoff.Fail(now);
        if (!pollInFlight && pollBackoff.IsReady(now) && now >= pollNotBefore && HasNotificationCallback() &&
            provider.AreCallbacksSet())
            StartPoll();
    }
    // Outside the online check, so that requests already on their way can finish after the
    // connection state changes. Without their completions inFlight and pollInFlight would stay set
    // and block all further sending.
    if (client != nullptr)
        client->Update();
    if (pollClient != nullptr)
        pollClient->Update();
}

bool PushService_Broker::PostHead()
{
    const std::string server = provider.GetServerURL();
    if (server.empty() || deviceToken.empty() || client == nullptr)
        return false;
    PushRequest request = queue.front();
    // Fills in the body of a registration that was queued without a token. Only the copy changes;
    // the queue keeps the request as it was saved.
    if (request.body.size() < 2 && (request.path == "/register" || request.path == "/unregister"))
        request.body = BuildRegisterPayload();
    HttpRequest http((server + request.path).c_str(), HttpRequest::MethodPost);
    http.AddHeader(kFormContentType);
    http.AppendBody(request.body.data(), static_cast<uint32_t>(request.body.size()));
    http.SetTimeout(kRequestTimeoutSeconds);
    http.SetCompletion({this, &PushService_Broker::OnResponse});
    // Must be the queue's own entry, not the copy with the filled-in body. OnResponse compares it
    // with the head, and a changed body would not match, so the request would be sent again after
    // each success.
    inFlightRequest = queue.front();
    // Set before Send, so that a completion running inside that call would not have its reset
    // overwritten.
    inFlight = true;
    client->Send(http);
    return true;
}

void PushService_Broker::OnResponse(HttpRequest*, HttpResponse* response)
{
    inFlight = false;
    const int status = response != nullptr && response->IsReceived() ? response->GetStatusCode() : 0;
    // With 15 requests waiting, a sixteenth pushes out the head even while it is in flight. The
    // answer then belongs to a request no longer queued, and removing the new head would lose one
    // that was not sent.
    const bool headIsSent = !queue.empty() && queue.front() == inFlightRequest;
    if (status == 200)
    {
        sendBackoff.Succeed();
        if (headIsSent)
        {
            queue.pop_front();
            SavePayloadList();
        }
        return;
    }
    if (!IsRetryable(status))
    {
        PELVANE_LOG_WARNING("Push: the broker refused %s with %d; the request is dropped", inFlightRequest.path.c_str(),
                            status);
        // The back-off is left alone: the broker did answer, so the next request need not wait for
        // this one's refusal.
        if (headIsSent)
        {
            queue.pop_front();
            SavePayloadList();
        }
        return;
    }
    // The request stays at the head, so the ones behind it wait as well and their order is kept.
    sendBackoff.Fail(Now());
    PELVANE_LOG_INFO("Push: %s failed (%d); next try in %.0f s", inFlightRequest.path.c_str(), status,
                     sendBackoff.GetWait());
}

void PushService_Broker::StartPoll()
{
    const std::string server = provider.GetServerURL();
    if (server.empty() || deviceToken.empty() || pollClient == nullptr)
        return;
    // The token is hexadecimal text, so it can go into the address without escaping.
    const std::string url =
        server + "/poll?token=" + deviceToken + "&wait=" + std::to_string(kPollWaitSeconds);
    HttpRequest http(url.c_str(), HttpRequest::MethodGet);
    // Ten seconds longer than the broker may hold the poll, so that an empty answer at the end of
    // the wait arrives before the time-out.
    http.SetTimeout(kPollTimeoutSeconds);
    http.SetCompletion({this, &PushService_Broker::OnPollReply});
    pollInFlight = true;
    pollStarted = Now();
    pollClient->Send(http);
}

void PushService_Broker::OnPollReply(HttpRequest*, HttpResponse* response)
{
    pollInFlight = false;
    const double now = Now();
    const int status = response != nullptr && response->IsReceived() ? response->GetStatusCode() : 0;
    if (status != 200)
    {
        pollBackoff.Fail(now);
        PELVANE_LOG_INFO("Push: a poll failed (%d); next in %.0f s", status, pollBackoff.GetWait());
        return;
    }
    const std::vector<uint8_t> body = response->ReleaseBody();
    const bool anyNew = TakePollReply(reinterpret_cast<const char*>(body.data()), body.size());
    // The broker may answer at once with notifications that were raised but not yet acknowledged,
    // and polling again immediately would loop without a pause. A poll begun at 100 and answered
    // at 103 with nothing new allows the next at 108; one held for 10 s or more is followed at
    // once. A refused reply is excluded, as it has set the back-off already.
    if (!anyNew && pollBackoff.GetWait() <= 0.0 && now - pollStarted < kPollWaitSeconds / 2.0)
        pollNotBefore = now + kIdlePollPause;
}

bool PushService_Broker::TakePollReply(const char* text, size_t size)
{
    const double now = Now();
    std::vector<PushWire::PolledNotification> notifications;
    std::string why;
    // The whole reply is read before the first notification is raised, so a fault near its end
    // cannot leave half of it delivered.
    if (!PushWire::ReadPollReply(text, size, notifications, why))
    {
        pollBackoff.Fail(now);
        PELVANE_LOG_WARNING("Push: a poll reply is dropped whole (%s); next poll in %.0f s", why.c_str(),
                            pollBackoff.GetWait());
        return false;
    }
    pollBackoff.Succeed();
    bool anyNew = false;
    // The acknowledgements of one reply are saved together, once it is
    // handed on.
    holdSaves = true;
    for (const PushWire::PolledNotification& notification : notifications)
    {
        // A notification without an id cannot be recognised when served again, so it is raised
        // each time it comes.
        if (!notification.id.empty())
        {
            const auto raised = raisedIds.find(notification.id);
            if (raised != raisedIds.end())
            {
                // Served again though dealt with: its acknowledgement was
                // lost (the queue overflowed or the broker refused it), so
                // it is sent again rather than the broker serving it for
                // ever and the next run raising it twice.
                if (raised->second && !IsAckWaiting(notification.id))
                {
                    PELVANE_LOG_INFO("Push: notification %s is served again; its acknowledgement is sent again",
                                     notification.id.c_str());
                    Queue("/ack", PushWire::AckBody(notification.id, deviceToken));
                }
                continue;
            }
            // Recorded before the raise below, because handlers may call AcknowledgeNotification
            // or DeliverAgain for this id during it, and both look it up here.
            raisedIds.emplace(notification.id, false);
            raisedOrder.push_back(notification.id);
            // The 257th id pushes out the oldest. Map and order are trimmed together, and a
            // forgotten id counts as new if the broker serves it again.
            if (raisedOrder.size() > kRememberedIds)
            {
                raisedIds.erase(raisedOrder.front());
                raisedOrder.pop_front();
            }
        }
        anyNew = true;
        PushPlatformNotification platform;
        // Points into the list read above, which lives until this method returns. A handler that
        // needs the payload later has to copy it.
        platform.payload = &notification.payload;
        platform.state = PushApplicationState::Active;
        platform.id = notification.id;
        ApplicationEvents::GetInstance().RaisePushNotification(&platform);
    }
    holdSaves = false;
    if (saveHeld)
    {
        saveHeld = false;
        SavePayloadList();
    }
    return anyNew;
}

bool PushService_Broker::IsAckWaiting(const std::string& id) const
{
    const std::string body = PushWire::AckBody(id, deviceToken);
    const auto isAck = [&](const PushRequest& request) { return request.path == "/ack" && request.body == body; };
    // The request in flight is checked separately, since an overflow may have dropped it from the
    // queue. Whole bodies are compared, so an acknowledgement queued under a different token does
    // not count.
    return (inFlight && isAck(inFlightRequest)) || std::any_of(queue.begin(), queue.end(), isAck);
}

// --- Files

bool PushService_Broker::ReadFile(const char* name, std::vector<uint8_t>& bytes) const
{
    bytes.clear();
    if (saveFolder.empty())
        return false;
    std::ifstream in(saveFolder + "/" + name, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // A file that is too large, or whose size cannot be told, is reported as read but with
    // oversized content. LoadPayloadList then sees it refused and keeps it aside, where a plain
    // false would look like a missing file.
    if (size < 0 || size > static_cast<std::streamoff>(kMaxFileSize))
    {
        bytes.assign(kMaxFileSize + 1, 0); // over every bound the readers set
        return true;
    }
    in.seekg(0);
    bytes.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    return static_cast<bool>(in) || size == 0;
}

bool PushService_Broker::WriteFile(const char* name, const std::vector<uint8_t>& bytes) const
{
    if (saveFolder.empty())
        return false;
    std::string why;
    if (ReplaceFileDurably(saveFolder + "/" + name, std::string(bytes.begin(), bytes.end()), why))
        return true;
    PELVANE_LOG_WARNING("Push: %s could not be written (%s)", name, why.c_str());
    return false;
}

void PushService_Broker::KeepAside(const char* name) const
{
    // The refused file is moved away because the next SavePayloadList would overwrite it. The
    // folder is synced afterwards so that the rename itself lasts through a power loss.
    const std::string file = saveFolder + "/" + name;
    const std::string aside = file + ".bad";
    if (RenameNow(file.c_str(), aside.c_str()))
        SyncParentFolder(file.c_str());
}

void PushService_Broker::SavePayloadList()
{
    while (queue.size() > PushWire::kMaxQueuedRequests)
        queue.pop_front();
    // An empty queue is written as well; otherwise requests already sent would come back from the
    // old file in the next run.
    WriteFile(kQueueFile, PushWire::WriteQueue(queue));
}

void PushService_Broker::LoadPayloadList()
{
    queue.clear();
    std::vector<uint8_t> bytes;
    // No file or an empty one is the normal first start, so the queue begins empty without a
    // warning.
    if (!ReadFile(kQueueFile, bytes) || bytes.empty())
        return;
    std::string why;
    if (!PushWire::ReadQueue(bytes, queue, why))
    {
        PELVANE_LOG_WARNING("Push: %s is refused (%s); kept aside as %s.bad, the queue starts empty", kQueueFile,
                            why.c_str(), kQueueFile);
        KeepAside(kQueueFile);
    }
}

bool PushService_Broker::CanRegisterDevice() const
{
    std::vector<uint8_t> bytes;
    int64_t last = 0;
    if (!ReadFile(kRegisterTimeFile, bytes) || !PushWire::ReadRegisterTime(bytes, last))
        return true;
    const int64_t now = GetTimeSeconds();
    // With a stored time of 1000000, the answer is false at 1086399 and true at 1086400. A time in
    // the future means that the clock was set back; without the first test, registration would
    // wait until the clock had caught up and a day more.
    return last > now || now - last >= kRegisterInterval;
}

} // namespace Pelvane
