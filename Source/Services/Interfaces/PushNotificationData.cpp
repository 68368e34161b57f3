/*
 * Holds one launch notification in a function-local static, created on first use. The held flag
 * tells an empty notification from none. Pointers handed out refer to that single record, so a
 * later set or clear changes what they show.
 */
#include "Services/Interfaces/PushNotificationData.h"

namespace Pelvane
{

namespace
{

struct LaunchRecord
{
    PushNotificationData notification;
    bool held = false;
};

LaunchRecord& GetLaunchRecord()
{
    static LaunchRecord record;
    return record;
}

} // namespace

void SetLaunchPushNotification(const PushNotificationData& notification)
{
    LaunchRecord& record = GetLaunchRecord();
    record.notification = notification;
    record.held = true;
}

const PushNotificationData* GetLaunchPushNotification()
{
    const LaunchRecord& record = GetLaunchRecord();
    return record.held ? &record.notification : nullptr;
}

void ClearLaunchPushNotification()
{
    GetLaunchRecord() = LaunchRecord();
}

} // namespace Pelvane
