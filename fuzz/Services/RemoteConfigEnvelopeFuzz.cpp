// Remote configuration envelopes come from content servers and the key store:
// reading one must stay in bounds, and whatever it accepts must be a
// 128-byte signature, at least one byte of data and a clamped lifetime.
#include "Services/RemoteConfig/RemoteConfigEnvelope.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    for (bool withExpire : {false, true})
    {
        Pelvane::RemoteConfigEnvelope envelope;
        if (!envelope.Read(text, size, withExpire, "fuzz input"))
        {
            if (!envelope.signature.empty() || !envelope.data.empty())
                __builtin_trap();
            continue;
        }
        if (envelope.signature.size() != 128 || envelope.data.empty())
            __builtin_trap();
        if (withExpire && (envelope.lifetime < 60 || envelope.lifetime > 3600))
            __builtin_trap();
    }
    return 0;
}
