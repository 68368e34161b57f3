// The profiler: named measurements handed, once a frame on the main thread,
// to the objects that registered for them. Each name may have one channel
// (IProfilerChannel, told every value and the end of every frame) and any
// number of display listeners (IProfilerDisplay, told every sample and
// shown as pages of the profiling report screen).
//
// Producers queue values and samples from any thread; Flush, run once a
// frame by the frame hook OnFrame, takes each queue whole under its mutex
// and delivers what it took, so every item is delivered exactly once and
// the queues never grow beyond one frame's worth.
//
// Nothing makes a profiler on its own: until something calls GetInstance,
// IsCreated is false and the frame hook does nothing. Channels and
// listeners are not owned; whoever registers one removes it before it goes.
//
// The same module provides AddUniqueSorted, a sorted set of names kept in a
// vector.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Core/Threads/Mutex.h"

#include <json/value.h>

#include <cstdint>
#include <map>
#include <vector>

namespace KestUI
{

class Component;
class ScreenObserver;
class Profiler;

// The object of one name that every value of the name goes to.
class IProfilerChannel
{
public:
    virtual ~IProfilerChannel() = default;
    virtual void OnValue(const Json::Value& value) = 0;
    // After the values of a flush were delivered.
    virtual void OnFrameEnd() = 0;
};

// A listener of one name that shows its samples; the report screen borrows
// its display component while the report is open and hands it back with
// ReleaseDisplayComponent.
class IProfilerDisplay
{
public:
    virtual ~IProfilerDisplay() = default;
    // The component that shows the listener's data; null when it has none.
    virtual Component* GetDisplayComponent() = 0;
    virtual void ReleaseDisplayComponent(Component* component) = 0;
    // frame: the number of flushes completed before this one.
    virtual void OnSample(uint32_t frame, const Pelvane::AsciiString& label, const Json::Value& value) = 0;
};

// Makes the report screen's observer for a profiler; installed by the
// components library, which knows the report's class.
using ProfilerReportFactory = ScreenObserver* (*)(Profiler& profiler);

class Profiler
{
public:
    using ChannelMap = std::map<Pelvane::AsciiString, IProfilerChannel*>;
    using ListenerMap = std::map<Pelvane::AsciiString, std::vector<IProfilerDisplay*>>;

    // The program's profiler, made on first use (destroyed at exit); every
    // call sets the created flag. The first call puts the frame hook on the
    // application hub's end of frame, which the shell raises after presenting.
    static Profiler& GetInstance();
    static bool IsCreated();
    // The frame hook: flushes the program's profiler once it exists,
    // otherwise nothing.
    static void OnFrame();
    // Opens the profiling report screen; false, doing nothing, while no
    // profiler exists.
    static bool ShowReport();
    // The report screen's name.
    static const char* GetReportScreenName();
    // Installs the report's factory. The program's profiler, when it exists
    // without a report, gets one now.
    static void SetReportFactory(ProfilerReportFactory factory);

    // A profiler of its own (tests, benchmarks); the program uses
    // GetInstance. Makes its report when a factory is installed.
    Profiler();
    ~Profiler();

    Profiler(const Profiler&) = delete;
    Profiler& operator=(const Profiler&) = delete;

    // ---- Registration (main thread) ---------------------------------------
    // Replaces the channel of the name; null leaves the name without one.
    void SetChannel(const Pelvane::AsciiString& name, IProfilerChannel* channel);
    void RemoveChannel(const Pelvane::AsciiString& name);
    // A listener already in the name's list is not added again.
    void AddListener(const Pelvane::AsciiString& name, IProfilerDisplay* display);
    void RemoveListener(const Pelvane::AsciiString& name, IProfilerDisplay* display);

    // ---- Producers (any thread) -------------------------------------------
    void QueueSample(const Pelvane::AsciiString& name, const Pelvane::AsciiString& label, const Json::Value& value);
    void QueueValue(const Pelvane::AsciiString& name, const Json::Value& value);

    // ---- The frame (main thread) -------------------------------------------
    // Delivers the queued samples, then the queued values, each once and in
    // the order queued; tells every channel the frame ended; counts the
    // frame. What a delivery queues waits for the next flush.
    void Flush();
    void DeliverSample(const Pelvane::AsciiString& name, const Pelvane::AsciiString& label, const Json::Value& value);
    void DeliverChannelValue(const Pelvane::AsciiString& name, const Json::Value& value);
    // Null when the name has no channel.
    IProfilerChannel* FindChannel(const Pelvane::AsciiString& name) const;
    // Null when the name has no listener list.
    const std::vector<IProfilerDisplay*>* FindListeners(const Pelvane::AsciiString& name) const;

    uint32_t GetFrameCounter() const { return frameCounter; }
    size_t GetQueuedSampleCount();
    size_t GetQueuedValueCount();

    // ---- For the report screen ----------------------------------------------
    // The maps are read under their mutexes: listeners first, then channels.
    Pelvane::Mutex& GetListenersMutex() { return listenersMutex; }
    Pelvane::Mutex& GetChannelsMutex() { return channelsMutex; }
    const ListenerMap& GetListeners() const { return listeners; }
    const ChannelMap& GetChannels() const { return channels; }
    // Owned; null while no factory is installed.
    ScreenObserver* GetReport() const { return report; }

private:
    struct Sample
    {
        Pelvane::AsciiString name;
        Pelvane::AsciiString label;
        Json::Value value;
    };
    struct ChannelValue
    {
        Pelvane::AsciiString name;
        Json::Value value;
    };

    void MakeReport();

    ChannelMap channels;
    ListenerMap listeners;
    mutable Pelvane::Mutex channelsMutex;
    mutable Pelvane::Mutex listenersMutex;
    uint32_t frameCounter = 0;
    std::vector<Sample> sampleQueue;
    std::vector<ChannelValue> valueQueue;
    Pelvane::Mutex sampleQueueMutex;
    Pelvane::Mutex valueQueueMutex;
    ScreenObserver* report = nullptr;
};

// Adds name to names unless an equal name is there already, then sorts
// names by the AsciiString ordering.
void AddUniqueSorted(std::vector<Pelvane::AsciiString>& names, const Pelvane::AsciiString& name);

} // namespace KestUI
