// The push service interface and its aggregate.
#pragma once

#include "Core/Delegate.h"
#include "Services/Framework/ServiceAggregate.h"
#include "Services/Interfaces/PushNotificationData.h"

namespace Pelvane
{

class PushServiceAggregate;

class IPushService : public IService
{
public:
    using BaseAggregateType = PushServiceAggregate;
    using NotificationCallback = Delegate1<void, const PushNotificationData&>;

    virtual void StartSession() = 0;
    virtual void EndSession() = 0;
    virtual void RegisterDevice() = 0;
    virtual void UnregisterDevice() = 0;
    virtual void RegisterEvent(const AsciiString& name, const AsciiString& value) = 0;
    virtual void SendTollamerIdPush(const char* recipientId, const char* message) = 0;
    virtual void SendPlayerPush(const AsciiString& player, const PushNotificationData& notification) = 0;
    virtual bool HasPendingHttpRequests() = 0;
    virtual void SetNotificationReceivedCallback(const NotificationCallback& callback) = 0;
    // Tells the broker that the notification of that id (its "id" named value)
    // has been dealt with, so that it is not handed out again. A service whose
    // broker keeps no such record does nothing.
    virtual void AcknowledgeNotification(const AsciiString& id) { (void)id; }
    // Tells the service that the notification of that id was handed on but
    // not dealt with (the game had no room for it yet): it is handed on again
    // when the broker next delivers it, rather than in the next run.
    virtual void DeliverAgain(const AsciiString& id) { (void)id; }
    // The last notification the service received, or null. Members only: the
    // aggregate has none of its own.
    virtual const PushNotificationData* GetLastReceivedNotificationData() { return nullptr; }
};

class IPushServiceAggregate : public IPushService
{
public:
    // "IPushService".
    static const AsciiString& GetServiceName();
};

class PushServiceAggregate : public ServiceAggregate<IPushService, IPushServiceAggregate>
{
public:
    void StartSession() override;
    void EndSession() override;
    void RegisterDevice() override;
    void UnregisterDevice() override;
    void RegisterEvent(const AsciiString& name, const AsciiString& value) override;
    void SendTollamerIdPush(const char* recipientId, const char* message) override;
    void SendPlayerPush(const AsciiString& player, const PushNotificationData& notification) override;
    // True as soon as any member, enabled or not, has requests pending.
    bool HasPendingHttpRequests() override;
    void SetNotificationReceivedCallback(const NotificationCallback& callback) override;
    void AcknowledgeNotification(const AsciiString& id) override;
    void DeliverAgain(const AsciiString& id) override;
};

} // namespace Pelvane
