// 600 frames of five measures: each frame queues a value and a sample for
// each of the five names and flushes. The profiler takes its queues whole at
// every flush, so each frame delivers its own ten items; beside it, a flush
// that reads the queues and never empties them (the queues kept growing, so
// frame n delivers n frames' worth again), as a plain copy written here.
// Reports the time of both over the same 600 frames and their ratio.
#include "Core/Threads/Mutex.h"
#include "UI/Debug/Profiler.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <vector>

using KestUI::IProfilerChannel;
using KestUI::IProfilerDisplay;
using KestUI::Profiler;
using Pelvane::AsciiString;

namespace
{

constexpr int kFrames = 600;
const char* const kNames[] = {"frame", "update", "render", "uiUpdate", "uiDraw"};

struct Sink : IProfilerChannel, IProfilerDisplay
{
    void OnValue(const Json::Value& value) override { sum += value.asDouble(); }
    void OnFrameEnd() override {}
    KestUI::Component* GetDisplayComponent() override { return nullptr; }
    void ReleaseDisplayComponent(KestUI::Component*) override {}
    void OnSample(uint32_t, const AsciiString&, const Json::Value& value) override { sum += value.asDouble(); }
    double sum = 0.0;
};

// The flush that reads its queues and leaves them as they are.
class UnemptiedQueues
{
public:
    void SetChannel(const AsciiString& name, IProfilerChannel* channel) { channels[name] = channel; }
    void AddListener(const AsciiString& name, IProfilerDisplay* display) { listeners[name].push_back(display); }
    void QueueSample(const AsciiString& name, const AsciiString& label, const Json::Value& value)
    {
        Pelvane::ScopedLock lock(sampleMutex);
        samples.push_back({name, label, value});
    }
    void QueueValue(const AsciiString& name, const Json::Value& value)
    {
        Pelvane::ScopedLock lock(valueMutex);
        values.push_back({name, value});
    }
    void Flush()
    {
        {
            Pelvane::ScopedLock lock(sampleMutex);
            for (const Sample& s : samples)
            {
                Pelvane::ScopedLock inner(listenersMutex);
                auto found = listeners.find(s.name);
                if (found != listeners.end())
                    for (IProfilerDisplay* d : found->second)
                        d->OnSample(frame, s.label, s.value);
            }
        }
        {
            Pelvane::ScopedLock lock(valueMutex);
            for (const Value& v : values)
            {
                Pelvane::ScopedLock inner(channelsMutex);
                auto found = channels.find(v.name);
                if (found != channels.end() && found->second != nullptr)
                    found->second->OnValue(v.value);
            }
        }
        {
            Pelvane::ScopedLock lock(channelsMutex);
            for (auto& [name, channel] : channels)
                if (channel != nullptr)
                    channel->OnFrameEnd();
        }
        ++frame;
    }

private:
    struct Sample
    {
        AsciiString name;
        AsciiString label;
        Json::Value value;
    };
    struct Value
    {
        AsciiString name;
        Json::Value value;
    };
    std::map<AsciiString, IProfilerChannel*> channels;
    std::map<AsciiString, std::vector<IProfilerDisplay*>> listeners;
    std::vector<Sample> samples;
    std::vector<Value> values;
    Pelvane::Mutex sampleMutex;
    Pelvane::Mutex valueMutex;
    Pelvane::Mutex channelsMutex;
    Pelvane::Mutex listenersMutex;
    uint32_t frame = 0;
};

template <typename P>
double RunFrames(P& profiler, Sink& sink)
{
    const AsciiString label("ms");
    std::vector<AsciiString> names(std::begin(kNames), std::end(kNames));
    for (const AsciiString& name : names)
    {
        profiler.SetChannel(name, &sink);
        profiler.AddListener(name, &sink);
    }
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; ++f)
    {
        for (const AsciiString& name : names)
        {
            profiler.QueueValue(name, 1.0);
            profiler.QueueSample(name, label, 1.0);
        }
        profiler.Flush();
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_ProfilerFlush600FramesOfFiveMeasures(benchmark::State& state)
{
    double ours = 0.0;
    double unemptied = 0.0;
    double delivered = 0.0;
    double deliveredUnemptied = 0.0;
    for (auto _ : state)
    {
        Sink sink;
        Profiler profiler;
        ours += RunFrames(profiler, sink);
        delivered = sink.sum;
        Sink naiveSink;
        UnemptiedQueues naive;
        unemptied += RunFrames(naive, naiveSink);
        deliveredUnemptied = naiveSink.sum;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["profiler_ms"] = ours / runs;
    state.counters["unemptied_ms"] = unemptied / runs;
    state.counters["ratio"] = ours > 0.0 ? unemptied / ours : 0.0;
    // Items delivered in the 600 frames: 6,000 against about 1.8 million.
    state.counters["delivered"] = delivered;
    state.counters["delivered_unemptied"] = deliveredUnemptied;
}

} // namespace

BENCHMARK(BM_ProfilerFlush600FramesOfFiveMeasures)->Iterations(3)->Unit(benchmark::kMillisecond);
