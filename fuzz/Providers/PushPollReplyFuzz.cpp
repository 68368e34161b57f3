// The broker's poll replies come from the network: reading one must stay in
// bounds, refuse what is over the size or item limit or not shaped as a
// reply, take only short printable ids, and take nothing from a refused
// reply. Each notification taken then goes the way the provider sends it:
// into its record and through the deep-link mapping, whose options may
// only be whitelisted names and the notification's id.
#include "Core/Log.h"
#include "Core/Strings/AsciiString.h"
#include "Providers/Push/DeepLinkService_Push.h"
#include "Providers/Push/PushWire.h"
#include "Services/Interfaces/DeepLinkOptions.h"
#include "Services/Interfaces/PushPayload.h"

#include <json/value.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

void Quiet(Pelvane::LogLevel, const char*)
{
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Pelvane;
    SetLogSink(&Quiet);
    static DeepLinkService_Push deepLinks(nullptr);
    static const bool initialised = deepLinks.Initialise();
    (void)initialised;

    // The reply in a buffer of its own size, so that a read past it is seen.
    const std::vector<char> text(data, data + size);
    std::vector<PushWire::PolledNotification> out(1);
    std::string why;
    if (!PushWire::ReadPollReply(text.data(), text.size(), out, why))
    {
        if (!out.empty() || why.empty())
            __builtin_trap();
        return 0;
    }
    if (size > PushWire::kMaxPollReplySize || out.size() > PushWire::kMaxPollReplyItems)
        __builtin_trap();
    for (const PushWire::PolledNotification& notification : out)
    {
        if (notification.id.size() > PushWire::kMaxNotificationIdLength || !notification.payload.isObject())
            __builtin_trap();
        if (std::any_of(notification.id.begin(), notification.id.end(), [](char c) { return c <= ' ' || c >= 0x7F; }))
            __builtin_trap();

        PushNotificationData record;
        ParsePushNotification(notification.payload, record, PushApplicationState::Active);
        if (record.options.size() > kMaxPushOptions)
            __builtin_trap();
        if (!notification.id.empty())
            record.namedValues[AsciiString("id")] = AsciiString(notification.id.c_str());
        DeepLinkOptions options;
        deepLinks.BuildOptions(record, options);
        for (const auto& [key, value] : options.GetValues())
        {
            if (key == kDeepLinkNotificationIdOption)
            {
                if (value != notification.id)
                    __builtin_trap();
            }
            else if (key != "openScreen" && key != "highlightItem" && key != "giveCurrency" && key != "giveItem")
            {
                __builtin_trap();
            }
        }
    }
    return 0;
}
