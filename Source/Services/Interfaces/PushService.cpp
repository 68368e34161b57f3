/*
 * Fans push calls out to the member services, so that callers deal with one IPushService however
 * many members stand behind it. Commands go through ForEachEnabled, while the pending-requests
 * query goes through AnyMember. Nothing is remembered here: a session start or callback sent while
 * a member is disabled is not repeated to it later by this code.
 */
#include "Services/Interfaces/PushService.h"

namespace Pelvane
{

const AsciiString& IPushServiceAggregate::GetServiceName()
{
    static const AsciiString name("IPushService");
    return name;
}

void PushServiceAggregate::StartSession()
{
    ForEachEnabled([](IPushService& member) { member.StartSession(); });
}

void PushServiceAggregate::EndSession()
{
    ForEachEnabled([](IPushService& member) { member.EndSession(); });
}

void PushServiceAggregate::RegisterDevice()
{
    ForEachEnabled([](IPushService& member) { member.RegisterDevice(); });
}

void PushServiceAggregate::UnregisterDevice()
{
    ForEachEnabled([](IPushService& member) { member.UnregisterDevice(); });
}

void PushServiceAggregate::RegisterEvent(const AsciiString& name, const AsciiString& value)
{
    ForEachEnabled([&](IPushService& member) { member.RegisterEvent(name, value); });
}

void PushServiceAggregate::SendTollamerIdPush(const char* recipientId, const char* message)
{
    ForEachEnabled([&](IPushService& member) { member.SendTollamerIdPush(recipientId, message); });
}

void PushServiceAggregate::SendPlayerPush(const AsciiString& player, const PushNotificationData& notification)
{
    ForEachEnabled([&](IPushService& member) { member.SendPlayerPush(player, notification); });
}

// Unlike the commands, this also asks disabled members, so a request still open in a service that
// was switched off keeps the answer true.
bool PushServiceAggregate::HasPendingHttpRequests()
{
    return AnyMember([](IPushService& member) { return member.HasPendingHttpRequests(); });
}

void PushServiceAggregate::SetNotificationReceivedCallback(const NotificationCallback& callback)
{
    ForEachEnabled([&](IPushService& member) {
        // The copy ends with this iteration, so a member that needs the callback later has to
        // store the delegate itself, not a reference to it.
        const NotificationCallback copy = callback;
        member.SetNotificationReceivedCallback(copy);
    });
}

void PushServiceAggregate::AcknowledgeNotification(const AsciiString& id)
{
    ForEachEnabled([&](IPushService& member) { member.AcknowledgeNotification(id); });
}

void PushServiceAggregate::DeliverAgain(const AsciiString& id)
{
    ForEachEnabled([&](IPushService& member) { member.DeliverAgain(id); });
}

} // namespace Pelvane
