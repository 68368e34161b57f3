// The push service's saved queue and registration time come from the disk:
// reading them must stay in bounds, keep within the queue's count, path and
// body bounds, take only the broker's paths, and leave the queue empty when
// a file is refused. What is read writes back to the very same bytes.
#include "Providers/Push/PushWire.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Pelvane;
    const std::vector<uint8_t> bytes(data, data + size);

    std::deque<PushRequest> queue{{"/event", "payload=earlier"}};
    std::string why;
    if (PushWire::ReadQueue(bytes, queue, why))
    {
        if (queue.size() > PushWire::kMaxQueuedRequests || PushWire::WriteQueue(queue) != bytes)
            __builtin_trap();
        for (const PushRequest& request : queue)
        {
            if (!PushWire::IsKnownPath(request.path) || request.path.size() > PushWire::kMaxSavedPathLength ||
                request.body.size() > PushWire::kMaxSavedBodyLength)
                __builtin_trap();
        }
    }
    else if (!queue.empty() || why.empty())
    {
        __builtin_trap();
    }

    int64_t seconds = 12345;
    if (PushWire::ReadRegisterTime(bytes, seconds))
    {
        if (size != 8 || PushWire::WriteRegisterTime(seconds) != bytes)
            __builtin_trap();
    }
    else if (size == 8 || seconds != 12345)
    {
        __builtin_trap();
    }
    return 0;
}
