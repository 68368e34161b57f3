/*
 * Delivers named profiling samples and values from the threads that produce them to the displays
 * and channels registered under the same name. Producers append to two queues with a mutex each;
 * once a frame Flush empties both, looks up each item's name under the mutex of the map concerned
 * and calls the receivers while that mutex is held. An item whose name has no receiver at that
 * moment is dropped. OnFrame, ShowReport and SetReportFactory test the created flag first, so that
 * none of them makes a profiler as a side effect.
 */
#include "UI/Debug/Profiler.h"

#include "Core/Shell/ApplicationEvents.h"
#include "UI/Manager/ScreenObserver.h"
#include "UI/Manager/UIManager.h"

#include <algorithm>
#include <atomic>

namespace KestUI
{

namespace
{

const char kReportScreenName[] = "Pelvane_ProfilingReportingScreen";

std::atomic<bool> created{false};
ProfilerReportFactory reportFactory = nullptr;

} // namespace

// ---- The program's profiler --------------------------------------------------

Profiler& Profiler::GetInstance()
{
    // The UI manager is made first so that it outlives the profiler, whose
    // report observer leaves the manager's events when it goes.
    static UIManager& manager = UIManager::GetInstance();
    (void)manager;
    // The hub too: the frame hook listens to its end of frame from here on.
    static Pelvane::ApplicationEvents& hub = Pelvane::ApplicationEvents::GetInstance();
    static Profiler instance;
    // exchange returns the old flag, so just the first caller sees false and registers the hook; a
    // second registration would flush twice a frame. The flag is set after the instance is built,
    // so IsCreated cannot report it too early.
    if (!created.exchange(true))
        hub.ProfilerEndFrameEvent.Register(Pelvane::Delegate<void>(&Profiler::OnFrame));
    return instance;
}

bool Profiler::IsCreated()
{
    return created.load();
}

void Profiler::OnFrame()
{
    if (IsCreated())
        GetInstance().Flush();
}

bool Profiler::ShowReport()
{
    if (!IsCreated())
        return false;
    return UIManager::GetInstance().DisplayOrCreateScreen(kReportScreenName) != nullptr;
}

const char* Profiler::GetReportScreenName()
{
    return kReportScreenName;
}

void Profiler::SetReportFactory(ProfilerReportFactory factory)
{
    reportFactory = factory;
    // The factory may arrive before or after the profiler: the constructor picks up an earlier
    // one, this call a later one.
    if (IsCreated())
        GetInstance().MakeReport();
}

// ---- Lifetime ------------------------------------------------------------------

Profiler::Profiler()
{
    MakeReport();
}

Profiler::~Profiler()
{
    // The report hands every borrowed display back as it goes; listeners
    // and channels belong to whoever registered them.
    delete report;
    report = nullptr;
}

void Profiler::MakeReport()
{
    // A report that already exists is kept, even when a different factory is installed later.
    if (report == nullptr && reportFactory != nullptr)
        report = reportFactory(*this);
}

// ---- Registration ----------------------------------------------------------------

void Profiler::SetChannel(const Pelvane::AsciiString& name, IProfilerChannel* channel)
{
    Pelvane::ScopedLock lock(channelsMutex);
    // A null channel stays in the map as an entry without a receiver; RemoveChannel takes the name
    // itself out.
    channels[name] = channel;
}

void Profiler::RemoveChannel(const Pelvane::AsciiString& name)
{
    Pelvane::ScopedLock lock(channelsMutex);
    channels.erase(name);
}

void Profiler::AddListener(const Pelvane::AsciiString& name, IProfilerDisplay* display)
{
    if (display == nullptr)
        return;
    Pelvane::ScopedLock lock(listenersMutex);
    std::vector<IProfilerDisplay*>& list = listeners[name];
    // A display listed twice under one name would be told each sample twice.
    if (std::find(list.begin(), list.end(), display) == list.end())
        list.push_back(display);
}

void Profiler::RemoveListener(const Pelvane::AsciiString& name, IProfilerDisplay* display)
{
    Pelvane::ScopedLock lock(listenersMutex);
    auto found = listeners.find(name);
    if (found == listeners.end())
        return;
    std::vector<IProfilerDisplay*>& list = found->second;
    list.erase(std::remove(list.begin(), list.end(), display), list.end());
    // An emptied list goes together with its name, so FindListeners gives null rather than an
    // empty list.
    if (list.empty())
        listeners.erase(found);
}

// ---- Producers -----------------------------------------------------------------

void Profiler::QueueSample(const Pelvane::AsciiString& name, const Pelvane::AsciiString& label,
                           const Json::Value& value)
{
    Pelvane::ScopedLock lock(sampleQueueMutex);
    sampleQueue.push_back({name, label, value});
}

void Profiler::QueueValue(const Pelvane::AsciiString& name, const Json::Value& value)
{
    Pelvane::ScopedLock lock(valueQueueMutex);
    valueQueue.push_back({name, value});
}

size_t Profiler::GetQueuedSampleCount()
{
    Pelvane::ScopedLock lock(sampleQueueMutex);
    return sampleQueue.size();
}

size_t Profiler::GetQueuedValueCount()
{
    Pelvane::ScopedLock lock(valueQueueMutex);
    return valueQueue.size();
}

// ---- The frame -------------------------------------------------------------------

void Profiler::Flush()
{
    // Each queue is taken whole under its mutex and delivered after the
    // mutex is free again: producers on other threads wait only for the
    // swap, and a delivery that queues more cannot grow the list being read.
    std::vector<Sample> samples;
    {
        Pelvane::ScopedLock lock(sampleQueueMutex);
        samples.swap(sampleQueue);
    }
    for (const Sample& sample : samples)
        DeliverSample(sample.name, sample.label, sample.value);

    // The value queue is taken only after the samples are delivered: a value queued from OnSample
    // still goes out in this flush, while a sample queued from OnValue waits for the next.
    std::vector<ChannelValue> values;
    {
        Pelvane::ScopedLock lock(valueQueueMutex);
        values.swap(valueQueue);
    }
    for (const ChannelValue& value : values)
        DeliverChannelValue(value.name, value.value);

    {
        // The map is being walked here, so a channel must not remove its own name from OnFrameEnd.
        Pelvane::ScopedLock lock(channelsMutex);
        for (const auto& [name, channel] : channels)
            if (channel != nullptr)
                channel->OnFrameEnd();
    }
    // Counted last, so the samples of the first flush carry frame 0 and those of the third carry
    // frame 2.
    ++frameCounter;
}

void Profiler::DeliverSample(const Pelvane::AsciiString& name, const Pelvane::AsciiString& label,
                             const Json::Value& value)
{
    Pelvane::ScopedLock lock(listenersMutex);
    auto found = listeners.find(name);
    if (found == listeners.end())
        return;
    // OnSample must not add or remove listeners of this name, because that changes the vector
    // under the loop.
    for (IProfilerDisplay* display : found->second)
        display->OnSample(frameCounter, label, value);
}

void Profiler::DeliverChannelValue(const Pelvane::AsciiString& name, const Json::Value& value)
{
    // FindChannel takes the same mutex again on this thread, so this relies on a mutex that its
    // holder may lock twice.
    Pelvane::ScopedLock lock(channelsMutex);
    if (IProfilerChannel* channel = FindChannel(name))
        channel->OnValue(value);
}

IProfilerChannel* Profiler::FindChannel(const Pelvane::AsciiString& name) const
{
    Pelvane::ScopedLock lock(channelsMutex);
    auto found = channels.find(name);
    return found != channels.end() ? found->second : nullptr;
}

const std::vector<IProfilerDisplay*>* Profiler::FindListeners(const Pelvane::AsciiString& name) const
{
    Pelvane::ScopedLock lock(listenersMutex);
    auto found = listeners.find(name);
    // The pointer outlives the lock: it stays good until the name's last listener is removed, and
    // adding other names does not move the list.
    return found != listeners.end() ? &found->second : nullptr;
}

// ---- Sorted names ----------------------------------------------------------------

void AddUniqueSorted(std::vector<Pelvane::AsciiString>& names, const Pelvane::AsciiString& name)
{
    // The scan is linear, so names need not be sorted on entry; a name already present returns
    // early and leaves the order as it was.
    for (const Pelvane::AsciiString& held : names)
        if (Pelvane::AsciiString::Compare(held, name) == 0)
            return;
    names.push_back(name);
    std::sort(names.begin(), names.end());
}

} // namespace KestUI
