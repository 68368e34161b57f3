// The software mixer: a list of voices rendered, pass by pass, into 16-bit
// buffers through three fixed-point mixing operations (mono, one source per
// output channel, and one source from a direction).
//
// Threads and locks: the game thread adds and removes voices at any time
// through the pending lists (pendingLock); the audio thread runs each pass
// (Advance, Update, PrepareAndMix, FoldMono) under activeLock and takes the
// pending lists over at the start of it. activeLocks nest from the root
// mixer downwards; a pendingLock is always the innermost lock.
//
// Rule: a mixer is owned through SmartPtrs (its voices observe it weakly).
#pragma once

#include "Audio/Mixing/AudioMixMath.h"
#include "Core/Memory/ReferenceCounterData.h"
#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"
#include "Core/Threads/Mutex.h"

#include <cstdint>
#include <vector>

namespace Pelvane
{

class IAudioSource;
class MixerVoice;

class AudioMixer : public virtual __ReferenceCounterData
{
public:
    static constexpr size_t kReservedVoices = 64;

    AudioMixer();
    ~AudioMixer() override;

    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Sets the output channels and their directions in radians. Refuses (and
    // changes nothing) for 0 or more than kMaxMixChannels channels.
    bool SetChannelAngles(uint32_t count, const float* angles);
    uint32_t GetChannelCount() const { return channelCount; }
    const float* GetChannelAngles() const { return channelAngles.data(); }

    // --- Game thread.
    void AddVoice(const SmartPtr<MixerVoice>& voice);
    SmartPtr<MixerVoice> AddSource(const SmartPtr<IAudioSource>& source);
    void RemoveVoice(const SmartPtr<MixerVoice>& voice);
    void RemoveAll();
    uint32_t GetVoiceCount();
    AsciiString Dump();

    // --- Audio thread, once per pass in this order.
    void Advance(uint32_t frames);
    void Update();
    void PrepareAndMix(uint32_t frames, bool forceMulti);
    void FoldMono();

    const int16_t* GetMultiBuffer() const { return multiBuffer.data(); }
    const int16_t* GetMonoBuffer() const { return monoBuffer.data(); }

    // --- Mixing, called by voices during PrepareAndMix. start and count are
    // output frames (clipped to the pass); stride is the distance in samples
    // between source frames; srcFrames is how many source frames src holds,
    // and reads never go past them. Gains are clamped to [0, 1] at every
    // frame; rates are per second at kMixRate.
    virtual void MixPanned(uint32_t start, uint32_t count, uint32_t stride, const int16_t* src, uint32_t srcFrames,
                           float angle, float gain, float gainRate, float pitch, float pitchRate);
    virtual void MixMono(uint32_t start, uint32_t count, uint32_t stride, const int16_t* src, uint32_t srcFrames,
                         float gain, float gainRate, float pitch, float pitchRate);
    // One source, gain and gain rate per output channel (GetChannelCount of each).
    virtual void MixMulti(uint32_t start, uint32_t count, uint32_t stride, const int16_t* const* srcs,
                          uint32_t srcFrames, float* gains, float* gainRates, float pitch, float pitchRate);

protected:
    // Renders every active voice for a pass of frames (no buffers touched).
    void RenderVoices(uint32_t frames);

    bool needsMono = false;
    bool needsMulti = false;

private:
    // Clips [start, start + count) to the pass; false when nothing is left.
    bool ClipToPass(uint32_t start, uint32_t& count) const;
    static void AddVoiceNeeds(const MixerVoice& voice, bool& mono, bool& multi);

    uint32_t channelCount = 0;
    uint32_t frameCount = 0;
    uint32_t capacity = 0;
    std::vector<int16_t> multiBuffer;
    std::vector<int16_t> monoBuffer;
    std::vector<float> channelAngles;
    uint32_t activeCount = 0;
    bool clearRequested = false;
    std::vector<SmartPtr<MixerVoice>> pendingRemove;
    std::vector<SmartPtr<MixerVoice>> pendingAdd;
    Mutex pendingLock;
    Mutex activeLock;
    std::vector<SmartPtr<MixerVoice>> active;
    // Spare lists that Update swaps the pending ones into, so that a pass
    // allocates nothing once they have grown. Every list starts with room for
    // kReservedVoices, a game's worth of voices.
    std::vector<SmartPtr<MixerVoice>> takenRemove;
    std::vector<SmartPtr<MixerVoice>> takenAdd;
};

} // namespace Pelvane
