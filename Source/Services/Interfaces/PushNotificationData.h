// A remote notification as the push services hand it on: where it came from,
// its alert text, the custom keys "p" and "s" and the numbered options of "o".
//
// The record that launched the application is kept for the push and
// deep-link services, which read it when they initialise.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <map>

namespace Pelvane
{

struct PushNotificationData
{
    // 0 when the application was inactive (opened from the notification), 1
    // when it was active or in the background.
    int state = 0;
    // 2: a remote notification.
    int source = 0;
    AsciiString alert;
    AsciiString p;
    AsciiString s;
    std::map<long, AsciiString> options;
    std::map<AsciiString, AsciiString> namedValues;
    int extra = 0;
};

// Keeps a copy of the notification that launched the application (called once
// at launch, only when one did).
void SetLaunchPushNotification(const PushNotificationData& notification);
// The launching notification, or null when the application was not launched
// by one.
const PushNotificationData* GetLaunchPushNotification();
// Forgets the launching notification (tests that set one).
void ClearLaunchPushNotification();

} // namespace Pelvane
