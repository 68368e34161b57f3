// Push payloads come from the push broker: reading one must stay in bounds,
// refuse texts over the size limit, and keep the options within their count.
#include "Core/Log.h"
#include "Services/Interfaces/PushPayload.h"

#include <json/json.h>

#include <cstddef>
#include <cstdint>

namespace
{

void Quiet(Pelvane::LogLevel, const char*)
{
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Pelvane::SetLogSink(&Quiet);
    Json::Value payload;
    const bool read = Pelvane::ReadPushPayload(reinterpret_cast<const char*>(data), size, payload);
    if (read && (size > Pelvane::kMaxPushPayloadSize || !payload.isObject()))
        __builtin_trap();
    if (!read && !payload.isNull())
        __builtin_trap();
    for (const Pelvane::PushApplicationState state :
         {Pelvane::PushApplicationState::Active, Pelvane::PushApplicationState::Inactive})
    {
        Pelvane::PushNotificationData record;
        Pelvane::ParsePushNotification(payload, record, state);
        if (record.options.size() > Pelvane::kMaxPushOptions || record.source != 2)
            __builtin_trap();
    }
    return 0;
}
