// The profiler: delivery of queued samples and values, each exactly once
// and in order, to the listeners and channel of their name; the frame
// counter; the frame hook before any profiler exists; producers on two
// threads; AddUniqueSorted.
//
// Nothing in this program calls Profiler::GetInstance: the tests use
// profilers of their own, so the program's profiler is never made here.
#include "Core/Shell/ApplicationEvents.h"
#include "UI/Debug/Profiler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using KestUI::IProfilerChannel;
using KestUI::IProfilerDisplay;
using KestUI::Profiler;
using Pelvane::AsciiString;

namespace
{

// Records every call as a line.
struct RecordingChannel : IProfilerChannel
{
    void OnValue(const Json::Value& value) override { calls.push_back("value " + std::to_string(value.asInt())); }
    void OnFrameEnd() override { calls.push_back("end"); }
    std::vector<std::string> calls;
};

// A sample becomes "frame label value", such as "2 c 3", so one comparison covers order, frame
// number, label and value together.
struct RecordingDisplay : IProfilerDisplay
{
    KestUI::Component* GetDisplayComponent() override { return nullptr; }
    void ReleaseDisplayComponent(KestUI::Component*) override {}
    void OnSample(uint32_t frame, const AsciiString& label, const Json::Value& value) override
    {
        samples.push_back(std::to_string(frame) + " " + label.CStr() + " " + std::to_string(value.asInt()));
    }
    std::vector<std::string> samples;
};

} // namespace

// IsCreated is checked before and after, because calling the static hook, directly or through the
// application event, must not bring a profiler into being.
TEST(Profiler, FrameHookDoesNothingBeforeAProfilerExists)
{
    EXPECT_FALSE(Profiler::IsCreated());
    Profiler::OnFrame();
    Pelvane::ApplicationEvents::GetInstance().RaiseProfilerEndFrame();
    EXPECT_FALSE(Profiler::IsCreated());
    EXPECT_FALSE(Profiler::ShowReport());
}

// The frame counter moves on by one at each Flush, also when nothing is queued: "a" and "b" get 0,
// the empty flush uses up 1, "c" gets 2 and the counter ends at 3. The channel gets its values
// first and one frame end after them.
TEST(Profiler, EachSampleAndValueIsDeliveredOnceInOrder)
{
    Profiler profiler;
    RecordingChannel channel;
    RecordingDisplay first;
    RecordingDisplay second;
    profiler.SetChannel("frame", &channel);
    profiler.AddListener("frame", &first);
    profiler.AddListener("frame", &second);
    profiler.AddListener("frame", &first); // once only

    profiler.QueueSample("frame", "a", 1);
    profiler.QueueSample("frame", "b", 2);
    profiler.QueueValue("frame", 10);
    profiler.QueueValue("frame", 11);
    profiler.Flush();
    EXPECT_EQ(first.samples, (std::vector<std::string>{"0 a 1", "0 b 2"}));
    EXPECT_EQ(second.samples, first.samples);
    EXPECT_EQ(channel.calls, (std::vector<std::string>{"value 10", "value 11", "end"}));
    EXPECT_EQ(profiler.GetQueuedSampleCount(), 0u);
    EXPECT_EQ(profiler.GetQueuedValueCount(), 0u);

    // Nothing queued: the next flushes deliver nothing again, and only the
    // frame ends reach the channel.
    profiler.Flush();
    profiler.QueueSample("frame", "c", 3);
    profiler.Flush();
    EXPECT_EQ(first.samples, (std::vector<std::string>{"0 a 1", "0 b 2", "2 c 3"}));
    EXPECT_EQ(channel.calls, (std::vector<std::string>{"value 10", "value 11", "end", "end", "end"}));
    EXPECT_EQ(profiler.GetFrameCounter(), 3u);
}

// The items are queued for "update" while the other receivers stand under "render", so a wrong
// lookup would show up in them. Dropped items leave the queue as well, and the "render" channel
// still gets its frame end though it received no value.
TEST(Profiler, ItemsWithoutAReceiverAreDropped)
{
    struct Case
    {
        const char* what;
        bool channelSet;
        bool channelNull;
        bool listener;
    };
    const Case cases[] = {
        {"no channel, no listener", false, false, false},
        {"null channel, listener of another name", true, true, false},
        {"channel of another name", false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Profiler profiler;
        RecordingChannel other;
        RecordingDisplay otherDisplay;
        profiler.SetChannel("render", &other);
        if (c.channelSet)
            profiler.SetChannel("update", c.channelNull ? nullptr : &other);
        if (c.listener)
            profiler.AddListener("render", &otherDisplay);
        profiler.QueueSample("update", "x", 1);
        profiler.QueueValue("update", 2);
        profiler.Flush();
        EXPECT_EQ(profiler.FindChannel("update"), nullptr);
        EXPECT_EQ(profiler.FindListeners("update"), nullptr);
        EXPECT_TRUE(otherDisplay.samples.empty());
        EXPECT_EQ(other.calls, (std::vector<std::string>{"end"}));
        EXPECT_EQ(profiler.GetQueuedSampleCount() + profiler.GetQueuedValueCount(), 0u);
    }
}

// Each delivery queues one more sample, so a Flush that also took new arrivals would never finish.
// The first Flush delivers value 1 as frame 0 and leaves one sample waiting; the second delivers
// value 2 as frame 1.
TEST(Profiler, WhatADeliveryQueuesWaitsForTheNextFlush)
{
    struct Requeueing : RecordingDisplay
    {
        void OnSample(uint32_t frame, const AsciiString& label, const Json::Value& value) override
        {
            RecordingDisplay::OnSample(frame, label, value);
            owner->QueueSample("frame", "again", value.asInt() + 1);
        }
        // Has to be set before the first delivery, since OnSample uses it without a check.
        Profiler* owner = nullptr;
    };
    Profiler profiler;
    Requeueing display;
    display.owner = &profiler;
    profiler.AddListener("frame", &display);
    profiler.QueueSample("frame", "first", 1);
    profiler.Flush();
    EXPECT_EQ(display.samples, (std::vector<std::string>{"0 first 1"}));
    EXPECT_EQ(profiler.GetQueuedSampleCount(), 1u);
    profiler.Flush();
    EXPECT_EQ(display.samples, (std::vector<std::string>{"0 first 1", "1 again 2"}));
}

// The removed channel does not even get the frame end. Once the last listener of a name is gone,
// FindListeners returns null for it rather than an empty list.
TEST(Profiler, RemovedListenersAndChannelsHearNothing)
{
    Profiler profiler;
    RecordingChannel channel;
    RecordingDisplay display;
    profiler.SetChannel("frame", &channel);
    profiler.AddListener("frame", &display);
    profiler.RemoveListener("frame", &display);
    profiler.RemoveChannel("frame");
    profiler.QueueSample("frame", "a", 1);
    profiler.QueueValue("frame", 1);
    profiler.Flush();
    EXPECT_TRUE(display.samples.empty());
    EXPECT_TRUE(channel.calls.empty());
    EXPECT_EQ(profiler.FindListeners("frame"), nullptr);
}

TEST(ProfilerConcurrent, TwoProducerThreadsQueueWhileTheMainThreadFlushes)
{
    // One object serves as both channel and listener. Its counters are plain integers: the
    // producers just queue, and delivery happens inside Flush, which the main thread calls.
    // Flushing from a producer as well would make them a data race.
    struct Counting : IProfilerChannel, IProfilerDisplay
    {
        void OnValue(const Json::Value& value) override { valueSum += value.asInt64(); ++values; }
        void OnFrameEnd() override {}
        KestUI::Component* GetDisplayComponent() override { return nullptr; }
        void ReleaseDisplayComponent(KestUI::Component*) override {}
        void OnSample(uint32_t, const AsciiString&, const Json::Value& value) override
        {
            sampleSum += value.asInt64();
            ++samples;
        }
        int64_t valueSum = 0;
        int64_t sampleSum = 0;
        int64_t values = 0;
        int64_t samples = 0;
    };
    constexpr int kPerThread = 20000;
    Profiler profiler;
    Counting counting;
    profiler.SetChannel("update", &counting);
    profiler.AddListener("update", &counting);

    std::atomic<int> finished{0};
    auto produce = [&](int first) {
        for (int i = 0; i < kPerThread; ++i)
        {
            profiler.QueueSample("update", "ms", first + i);
            profiler.QueueValue("update", first + i);
        }
        finished.fetch_add(1);
    };
    std::thread a(produce, 0);
    // Starting at 20000, this thread continues where the first one's range ends, so together they
    // queue the numbers 0 to 39999 once each.
    std::thread b(produce, kPerThread);
    while (finished.load() < 2)
        profiler.Flush();
    a.join();
    b.join();
    // The loop can end with items queued after its last Flush, so one more is needed. After the
    // joins nothing can be added behind it.
    profiler.Flush();

    const int64_t n = 2 * kPerThread;
    // The sum of 0 to n - 1, here 40000 * 39999 / 2 = 799980000. A lost item and a doubled one
    // would cancel out in the count but not here, as the values are distinct.
    const int64_t expectedSum = n * (n - 1) / 2;
    EXPECT_EQ(counting.samples, n);
    EXPECT_EQ(counting.values, n);
    EXPECT_EQ(counting.sampleSum, expectedSum);
    EXPECT_EQ(counting.valueSum, expectedSum);
    EXPECT_EQ(profiler.GetQueuedSampleCount() + profiler.GetQueuedValueCount(), 0u);
}

// Five names with "LIGHTING" twice leave four. A comparison strictly below zero between neighbours
// proves both the order and that no two are equal.
TEST(Profiler, AddUniqueSortedKeepsOneOfEachNameInOrder)
{
    std::vector<AsciiString> names;
    for (const char* name : {"SKINNED", "LIGHTING", "FOG", "LIGHTING", "ALPHA_TEST"})
        KestUI::AddUniqueSorted(names, name);
    ASSERT_EQ(names.size(), 4u);
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(AsciiString::Compare(names[i - 1], names[i]), 0) << i;

    // Adding a name already there must change neither size nor order.
    const std::vector<AsciiString> before = names;
    KestUI::AddUniqueSorted(names, "FOG");
    EXPECT_EQ(names, before);
}
