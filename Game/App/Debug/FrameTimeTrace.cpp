/*
 * Times updates and renders with a steady clock and writes one line per render while a file is
 * open. Updates add to a running sum that EndRender writes and clears. Both brackets share one
 * start time, so an update and a render must not overlap.
 */
#include "Game/App/Debug/FrameTimeTrace.h"

#include "Core/Log.h"
#include "IO/Documents/Settings.h"

#include <cerrno>
#include <cstring>

FILE* FrameTimeTrace::file = nullptr;
FrameTimeTrace::Clock::time_point FrameTimeTrace::begun;
int64_t FrameTimeTrace::updateMicros = 0;

namespace
{

int64_t MicrosSince(std::chrono::steady_clock::time_point begun)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begun).count();
}

} // namespace

void FrameTimeTrace::Start()
{
    const Pelvane::AsciiString path = Pelvane::Settings::GetInstance().GetString(kSetting);
    // A trace already open is kept; opening it again would empty it.
    if (path.IsEmpty() || file != nullptr)
        return;
    file = std::fopen(path.CStr(), "w");
    if (file == nullptr)
        PELVANE_LOG_ERROR("The frame-time trace \"%s\" could not be opened for writing: %s", path.CStr(),
                          std::strerror(errno));
    updateMicros = 0;
}

void FrameTimeTrace::Stop()
{
    if (file != nullptr)
        std::fclose(file);
    file = nullptr;
}

void FrameTimeTrace::BeginUpdate()
{
    if (file != nullptr)
        begun = Clock::now();
}

void FrameTimeTrace::EndUpdate()
{
    if (file != nullptr)
        updateMicros += MicrosSince(begun);
}

void FrameTimeTrace::BeginRender()
{
    if (file != nullptr)
        begun = Clock::now();
}

void FrameTimeTrace::EndRender()
{
    if (file == nullptr)
        return;
    // Updates of 3000 and 4000 microseconds and a render of 5000 give "7000 5000".
    std::fprintf(file, "%lld %lld\n", static_cast<long long>(updateMicros), static_cast<long long>(MicrosSince(begun)));
    // Flushed per line so that the frames already written outlast a crash.
    std::fflush(file);
    updateMicros = 0;
}
