/*
 * Feeds the mix to an OpenAL source from one loop on the output's own thread. Run opens the device
 * and queues the first buffers; then each turn settles interruption and pause, mixes what is due
 * and sleeps briefly. With a device, buffers go round from the free list through a mixing pass to
 * the source's queue and back; without one, elapsed clock time decides how many passes run. Pause,
 * Resume and the interruption listener only change shared atomic state that the loop reads, so the
 * OpenAL calls stay on the output thread.
 */
#include "Audio/Mixing/OpenALMixerOut.h"

#include "Audio/Mixing/AudioMixMath.h"
#include "Audio/Sounds/AudioSession.h"
#include "Core/Log.h"
#include "Core/Memory/WeakPtr.h"
#include "Core/Threads/Atomic.h"
#include "Core/Time/Clock.h"

#include <AL/alext.h>

#include <chrono>

namespace Pelvane
{

namespace
{

constexpr const char* kThreadName = "Pelvane - OpenALMixerOut Thread";
constexpr int kThreadPriority = 2;
// Must agree with AL_FORMAT_STEREO16 and the two channel angles set in the constructor: 1764
// frames of 4 bytes make 7056 bytes a buffer.
constexpr uint32_t kBytesPerFrame = 4; // 16-bit stereo
// 1764 frames are 40 ms at 44100 Hz, so a pass is 40,000,000 ns. The product before the division
// is 1,764,000,000,000, which needs 64 bits.
constexpr uint64_t kPassNanoseconds = uint64_t(OpenALMixerOut::kBufferFrames) * 1000000000u / kMixRate;
// A late wake-up without a device catches up at most this many passes per
// cycle; the rest follows in the next cycles.
constexpr uint32_t kMaxClockPassesPerCycle = 25;

const char* AlErrorText(ALenum error)
{
    switch (error)
    {
    case AL_INVALID_NAME:
        return "invalid name";
    case AL_INVALID_ENUM:
        return "invalid enum";
    case AL_INVALID_VALUE:
        return "invalid value";
    case AL_INVALID_OPERATION:
        return "invalid operation";
    case AL_OUT_OF_MEMORY:
        return "out of memory";
    default:
        return "unknown error";
    }
}

// A function-local static is built on first use, so the mutex exists even if Create is called
// during static initialization.
std::mutex& CreateMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

// Keeps only a weak reference, so the output dies with its last holder and a later call builds a
// new one. The lock covers both the look and the construction; otherwise two threads could each
// find nothing and build one.
SmartPtr<MixerOutput> OpenALMixerOut::Create()
{
    static WeakPtr<MixerOutput> live;
    std::lock_guard<std::mutex> lock(CreateMutex());
    SmartPtr<MixerOutput> output = live.Lock();
    if (!output)
    {
        output = SmartPtr<MixerOutput>(new OpenALMixerOut);
        live = output;
    }
    return output;
}

OpenALMixerOut::OpenALMixerOut(const char* name)
    : deviceName(name != nullptr ? name : ""), defaultDevice(name == nullptr)
{
    AudioSession& session = AudioSession::GetInstance();
    session.Initialize(&OpenALMixerOut::InterruptionListener, this);
    session.SetCategory(AudioSession::Category::Ambient);
    session.SetActive(true);

    const float angles[2] = {-kStereoAngle, kStereoAngle};
    SetChannelAngles(2, angles);
    // Started last: Run may begin at once on the new thread and relies on the members and channel
    // angles set before.
    Start(kThreadName, kThreadPriority);
}

// The listener goes first, because the session holds a raw pointer to this object. Stop is called
// here and not left to a base class, since Run uses members that are gone once this destructor
// ends.
OpenALMixerOut::~OpenALMixerOut()
{
    AudioSession::GetInstance().RemoveListener(this);
    Stop();
}

void OpenALMixerOut::Pause()
{
    paused.store(true);
}

// Not heard at once: a suspended loop naps for 500 ms, and Nap does not watch this flag, so
// resuming can take about half a second.
void OpenALMixerOut::Resume()
{
    paused.store(false);
}

uint32_t OpenALMixerOut::GetInterruptionState() const
{
    return AtomicLoad(&interruptionState);
}

// --- The thread.

void OpenALMixerOut::Run()
{
    if (OpenDevice())
    {
        deviceState.store(DeviceState::Playing);
        contextActive.store(true);
        // Up to three buffers, 120 ms of sound, are queued before the loop starts; FillBuffers
        // then tops the queue up to five, 200 ms.
        for (uint32_t i = 0; i < kPrimedBuffers && !freeBuffers.Empty(); ++i)
        {
            if (!RenderAndQueue())
            {
                break;
            }
        }
    }
    else
    {
        deviceState.store(DeviceState::NoDevice);
        // Without a device the flag means that clock passes run, so pause and interruption work
        // the same way in both modes.
        contextActive.store(true);
        lastTicks = GetTicks();
    }

    while (!IsStopRequested())
    {
        ActOnInterruption();
        if (contextActive.load())
        {
            if (device != nullptr)
            {
                FillBuffers();
            }
            else
            {
                RunClockPasses();
            }
        }
        else
        {
            Nap(kSuspendedMilliseconds);
        }
        cycleCount.fetch_add(1);
        Nap(kCycleMilliseconds);
    }
    CloseDevice();
}

// On failure device and context are null again, and the loop in Run chooses the clock passes by
// that null device.
bool OpenALMixerOut::OpenDevice()
{
    alGetError();
    device = alcOpenDevice(defaultDevice ? nullptr : deviceName.c_str());
    if (device == nullptr)
    {
        PELVANE_LOG_WARNING("OpenALMixerOut: no audio device (%s); mixing without sound",
                            defaultDevice ? "default" : deviceName.c_str());
        return false;
    }
    context = alcCreateContext(device, nullptr);
    if (context == nullptr || alcMakeContextCurrent(context) == ALC_FALSE)
    {
        PELVANE_LOG_WARNING("OpenALMixerOut: no audio context; mixing without sound");
        CloseDevice();
        return false;
    }
    // OpenAL keeps the first error until it is read. Clearing it here lets the single check below
    // speak for both alGen calls.
    alGetError();
    alGenBuffers(kBufferCount, buffers);
    alGenSources(1, &source);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
    {
        PELVANE_LOG_WARNING("OpenALMixerOut: no buffers or source (%s); mixing without sound", AlErrorText(error));
        CloseDevice();
        return false;
    }
    // The mix is already made for the speakers: play its channels as they are.
    if (alIsExtensionPresent("AL_SOFT_direct_channels"))
    {
        alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    }
    for (ALuint buffer : buffers)
    {
        freeBuffers.PushBack(buffer);
    }
    return true;
}

// Also undoes a half-finished OpenDevice, as names still 0 are skipped. The order matters: a
// buffer attached to a source cannot be deleted, and a device closes only after its context is
// destroyed.
void OpenALMixerOut::CloseDevice()
{
    if (context != nullptr)
    {
        // A pause or interruption may have left no context current, and the calls below need one.
        alcMakeContextCurrent(context);
        if (source != 0)
        {
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, 0);
            alDeleteSources(1, &source);
        }
        if (buffers[0] != 0)
        {
            alDeleteBuffers(kBufferCount, buffers);
        }
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
    if (device != nullptr)
    {
        alcCloseDevice(device);
    }
    source = 0;
    for (ALuint& buffer : buffers)
    {
        buffer = 0;
    }
    freeBuffers.Clear();
    context = nullptr;
    device = nullptr;
    contextActive.store(false);
}

// The listener sets Began and Ended; this thread answers with Suspended and NotInterrupted. The
// pause flag is not consulted during an interruption, so Resume cannot restart the sound in the
// middle of one.
void OpenALMixerOut::ActOnInterruption()
{
    switch (AtomicLoad(&interruptionState))
    {
    case kNotInterrupted:
        ActOnPause();
        break;
    case kInterruptionEnded:
        // Swaps only if the state is still Ended, so an interruption that began since the load is
        // kept for the next turn.
        AtomicCompareExchange(&interruptionState, kNotInterrupted, kInterruptionEnded);
        ActOnPause();
        break;
    case kInterruptionBegan:
        SuspendContext();
        // Runs even if a pause had already suspended the context, since the listener waits for
        // this answer. If the listener timed out and Ended has arrived meanwhile, the swap fails
        // and the next turn handles Ended.
        if (AtomicCompareAndSwap(&interruptionState, kInterruptionSuspended, kInterruptionBegan))
        {
            // Taking the mutex orders the change before a listener's wait.
            std::lock_guard<std::mutex> lock(interruptionMutex);
            interruptionChanged.notify_all();
        }
        break;
    default:
        break;
    }
}

void OpenALMixerOut::ActOnPause()
{
    if (paused.load())
    {
        SuspendContext();
    }
    else
    {
        ResumeContext();
    }
}

void OpenALMixerOut::SuspendContext()
{
    if (!contextActive.load())
    {
        return;
    }
    contextActive.store(false);
    if (context != nullptr)
    {
        alcMakeContextCurrent(nullptr);
        alcSuspendContext(context);
    }
}

void OpenALMixerOut::ResumeContext()
{
    if (contextActive.load())
    {
        return;
    }
    contextActive.store(true);
    if (context != nullptr)
    {
        alcMakeContextCurrent(context);
        alcProcessContext(context);
    }
    else
    {
        // Time spent suspended is not played.
        lastTicks = GetTicks();
        unmixedNanoseconds = 0;
    }
}

void OpenALMixerOut::FillBuffers()
{
    while (!IsStopRequested())
    {
        ReclaimBuffers();
        // A buffer OpenAL refused goes back to the free list; try it again in
        // the next cycle rather than at once.
        if (freeBuffers.Empty() || !RenderAndQueue())
        {
            break;
        }
    }
}

// The free list must not be empty. On failure the buffer returns to its back and the mixed pass is
// not queued again; the next attempt mixes a new one.
bool OpenALMixerOut::RenderAndQueue()
{
    const ALuint buffer = freeBuffers.Front();
    freeBuffers.PopFront();

    MixOnePass();

    // OpenAL copies the samples, so the next pass may overwrite the mix buffer.
    alBufferData(buffer, AL_FORMAT_STEREO16, GetMultiBuffer(), kBufferFrames * kBytesPerFrame, kMixRate);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR)
    {
        PELVANE_LOG_ERROR("OpenALMixerOut: filling buffer %u failed (%s)", buffer, AlErrorText(error));
        freeBuffers.PushBack(buffer);
        return false;
    }
    // Playing a stopped source starts again from the head of its queue. Taking played buffers off
    // first keeps them from being heard twice.
    ReclaimBuffers();
    alSourceQueueBuffers(source, 1, &buffer);
    error = alGetError();
    if (error != AL_NO_ERROR)
    {
        PELVANE_LOG_ERROR("OpenALMixerOut: queueing buffer %u failed (%s)", buffer, AlErrorText(error));
        freeBuffers.PushBack(buffer);
        return false;
    }
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING)
    {
        // Also starts a source that ran dry.
        alSourcePlay(source);
    }
    return true;
}

void OpenALMixerOut::ReclaimBuffers()
{
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    if (processed <= 0)
    {
        return;
    }
    // Limits the count to the buffers not on the free list, so neither done nor the ring can
    // overflow: with 2 free, at most 3 are taken.
    const ALint room = static_cast<ALint>(kBufferCount - freeBuffers.Size());
    ALuint done[kBufferCount];
    const ALint count = processed < room ? processed : room;
    alSourceUnqueueBuffers(source, count, done);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
    {
        PELVANE_LOG_ERROR("OpenALMixerOut: unqueueing played buffers failed (%s)", AlErrorText(error));
        return;
    }
    for (ALint i = 0; i < count; ++i)
    {
        freeBuffers.PushBack(done[i]);
    }
}

void OpenALMixerOut::MixOnePass()
{
    const bool other = AudioSession::GetInstance().IsOtherAudioPlaying();
    // Acting only on a change starts each fade once instead of anew with every 40 ms pass.
    if (other != otherAudioPlaying.load())
    {
        // Only the music gives way to another application; effects go on.
        otherAudioPlaying.store(other);
        GetMusicBusVoice()->FadeGain(other ? 0.0f : 1.0f, other ? kMusicFadeOutSeconds : kMusicFadeInSeconds);
    }
    RunPass(kBufferFrames);
    passCount.fetch_add(1);
}

// Time short of a whole pass is carried over, so 10 ms turns mix about every fourth time. After
// 1500 ms, 37 passes are due: 25 run now and the rest wait for the next turn.
void OpenALMixerOut::RunClockPasses()
{
    const uint64_t now = GetTicks();
    // A reading that has not advanced adds nothing; the unsigned difference would wrap if the
    // clock stepped back.
    if (now > lastTicks)
    {
        unmixedNanoseconds += now - lastTicks;
    }
    lastTicks = now;
    for (uint32_t n = 0; n < kMaxClockPassesPerCycle && unmixedNanoseconds >= kPassNanoseconds; ++n)
    {
        if (IsStopRequested())
        {
            return;
        }
        MixOnePass();
        unmixedNanoseconds -= kPassNanoseconds;
    }
}

// A 500 ms nap is 50 steps with a check before each, so an interruption is noticed within about 10
// ms, far inside the listener's 2000 ms wait.
void OpenALMixerOut::Nap(uint32_t milliseconds)
{
    for (uint32_t slept = 0; slept < milliseconds; slept += kCycleMilliseconds)
    {
        if (IsStopRequested() || AtomicLoad(&interruptionState) == kInterruptionBegan)
        {
            return;
        }
        Thread::Sleep(0, uint64_t(kCycleMilliseconds) * 1000000u);
    }
}

// --- The interruption listener (main thread).

void OpenALMixerOut::InterruptionListener(void* userData, uint32_t state)
{
    static_cast<OpenALMixerOut*>(userData)->OnInterruption(state);
}

void OpenALMixerOut::OnInterruption(uint32_t state)
{
    if (state == AudioSession::kBeginInterruption)
    {
        std::unique_lock<std::mutex> lock(interruptionMutex);
        AtomicStore(&interruptionState, kInterruptionBegan);
        const bool suspended =
            interruptionChanged.wait_for(lock, std::chrono::milliseconds(kInterruptionWaitMilliseconds),
                                         [this] { return AtomicLoad(&interruptionState) != kInterruptionBegan; });
        if (!suspended)
        {
            PELVANE_LOG_WARNING("OpenALMixerOut: the output thread did not suspend for the interruption in time");
        }
    }
    else if (state == AudioSession::kEndInterruption)
    {
        AudioSession& session = AudioSession::GetInstance();
        session.SetCategory(AudioSession::Category::Ambient);
        session.SetActive(true);
        // Published only after the session is active again, because the thread may resume the
        // context as soon as it sees this.
        AtomicStore(&interruptionState, kInterruptionEnded);
    }
}

} // namespace Pelvane
