// Opened URLs come from anywhere outside the program: parsing one must stay
// in bounds, refuse what is too long, and let through only whitelisted keys
// whose decoded values hold no control byte.
#include "Core/Log.h"
#include "Services/Interfaces/DeepLinkOptions.h"
#include "Services/Interfaces/DeepLinkService_URL.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

void Quiet(Pelvane::LogLevel, const char*)
{
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Pelvane::SetLogSink(&Quiet);
    static Pelvane::DeepLinkService_URL service(nullptr);
    static const bool initialised = service.Initialise();
    (void)initialised;

    const std::string url(reinterpret_cast<const char*>(data), size);
    Pelvane::DeepLinkOptions options;
    const bool read = service.ParseUrl(url.c_str(), options);
    if (!read && !options.IsEmpty())
        __builtin_trap();
    if (read && std::string(url.c_str()).size() > Pelvane::DeepLinkService_URL::kMaxUrlLength)
        __builtin_trap();
    for (const auto& [key, value] : options.GetValues())
    {
        if (key != "openScreen" && key != "highlightItem")
            __builtin_trap();
        for (const char c : value)
        {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7F)
                __builtin_trap();
        }
    }
    service.OnUrlOpened(url.c_str());
    return 0;
}
