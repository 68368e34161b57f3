// The output that plays the root mix through OpenAL on a thread of its own:
// every 10 ms it mixes 40 ms of stereo into each OpenAL buffer that has been
// played and queues it again on one source.
//
// Without an OpenAL device the thread never touches OpenAL; it runs the same
// passes at the pace of the engine clock (GetTicks), so voices still move on
// and end as they would if they were heard.
//
// The audio session's interruption listener runs on the main thread: on the
// start of an interruption it waits (with a time-out) until the thread has
// suspended the output.
// Rule: one output per process (Create answers the live one).
#pragma once

#include "Audio/Mixing/MixerOutput.h"
#include "Core/Threads/Thread.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace Pelvane
{

class OpenALMixerOut : public MixerOutput, public Thread
{
public:
    static constexpr uint32_t kBufferFrames = 1764; // 40 ms
    static constexpr uint32_t kBufferCount = 5;
    static constexpr uint32_t kPrimedBuffers = 3;
    static constexpr uint32_t kCycleMilliseconds = 10;
    static constexpr uint32_t kSuspendedMilliseconds = 500;
    static constexpr float kMusicFadeOutSeconds = 0.5f;
    static constexpr float kMusicFadeInSeconds = 1.5f;
    // How long the interruption listener waits for the thread to suspend.
    static constexpr uint32_t kInterruptionWaitMilliseconds = 2000;

    // interruptionState values.
    static constexpr uint32_t kNotInterrupted = 0;
    static constexpr uint32_t kInterruptionBegan = 1;
    static constexpr uint32_t kInterruptionSuspended = 2;
    static constexpr uint32_t kInterruptionEnded = 3;

    enum class DeviceState
    {
        Starting, // the thread has not opened OpenAL yet
        Playing,  // an OpenAL device plays the mix
        NoDevice, // no device: passes run by the engine clock
    };

    // The live output, or a new one on the default device.
    static SmartPtr<MixerOutput> Create();

    // deviceName null opens the default device.
    explicit OpenALMixerOut(const char* deviceName = nullptr);
    ~OpenALMixerOut() override;

    void Pause() override;
    void Resume() override;

    void Run() override;

    DeviceState GetDeviceState() const { return deviceState.load(); }
    // Passes mixed since the thread started.
    uint64_t GetPassCount() const { return passCount.load(); }
    // Turns of the thread's loop so far. Each turn looks at the pause, the
    // interruption and the clock once; so once this has grown by two, the
    // thread has seen whatever was changed before the first reading.
    uint64_t GetCycleCount() const { return cycleCount.load(); }
    uint32_t GetInterruptionState() const;
    // Whether the output is playing (not suspended by a pause or an
    // interruption).
    bool IsContextActive() const { return contextActive.load(); }

    // Handed to the audio session; userData is the output.
    static void InterruptionListener(void* userData, uint32_t state);

private:
    bool OpenDevice();
    void CloseDevice();
    void ActOnInterruption();
    void ActOnPause();
    void SuspendContext();
    void ResumeContext();
    void FillBuffers();
    bool RenderAndQueue();
    void ReclaimBuffers();
    void MixOnePass();
    void RunClockPasses();
    // Sleeps in short steps, ending early when a stop or an interruption is
    // asked for.
    void Nap(uint32_t milliseconds);
    void OnInterruption(uint32_t state);

    std::string deviceName;
    bool defaultDevice;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint buffers[kBufferCount] = {};
    ALuint source = 0;
    // The buffers free to fill, oldest first: a ring as long as the buffer
    // set, so that the mixing thread never allocates.
    class BufferQueue
    {
    public:
        bool Empty() const { return count == 0; }
        uint32_t Size() const { return count; }
        ALuint Front() const { return ids[head]; }
        void PopFront()
        {
            head = (head + 1) % kBufferCount;
            --count;
        }
        // Only kBufferCount buffers exist, so the ring never overflows.
        void PushBack(ALuint id)
        {
            ids[(head + count) % kBufferCount] = id;
            ++count;
        }
        void Clear() { head = count = 0; }

    private:
        ALuint ids[kBufferCount] = {};
        uint32_t head = 0;
        uint32_t count = 0;
    };
    BufferQueue freeBuffers;

    std::atomic<bool> otherAudioPlaying{false};
    std::atomic<bool> paused{false};
    std::atomic<bool> contextActive{false};
    std::atomic<DeviceState> deviceState{DeviceState::Starting};
    std::atomic<uint64_t> passCount{0};
    std::atomic<uint64_t> cycleCount{0};
    // Changed with Core/Threads/Atomic.h; the mutex and condition only carry the
    // thread's word back to a waiting listener.
    uint32_t interruptionState = kNotInterrupted;
    std::mutex interruptionMutex;
    std::condition_variable interruptionChanged;

    // No-device pacing: the clock reading of the last look and the time not
    // yet mixed.
    uint64_t lastTicks = 0;
    uint64_t unmixedNanoseconds = 0;
};

} // namespace Pelvane
