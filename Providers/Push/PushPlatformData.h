// What this platform's push delivery raises through the application event
// hub: the token of PushTokenEvent and the notification of
// PushNotificationEvent. Both are valid for the raise only.
#pragma once

#include "Services/Interfaces/PushPayload.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Json
{
class Value;
}

namespace Pelvane
{

struct PushPlatformToken
{
    const uint8_t* bytes = nullptr;
    size_t size = 0;
};

struct PushPlatformNotification
{
    // The notification's payload object ("aps", "p", "s", "o").
    const Json::Value* payload = nullptr;
    PushApplicationState state = PushApplicationState::Active;
    // The broker's id of the notification; empty when it has none.
    std::string id;
};

} // namespace Pelvane
