// The root of the mixer tree: a stereo mixer that something plays, with a
// music bus (a voice group whose voice the output fades while another
// application plays audio).
//
// There is one output per process, reached through GetInstance.
// Rules: musicLock is taken only by the music switch, before any mixer lock;
// the thread that plays the output never takes it.
#pragma once

#include "Audio/Mixing/AudioMixer.h"
#include "Audio/Mixing/MixerVoice.h"
#include "Audio/Mixing/VoiceGroup.h"
#include "Core/Memory/SmartPtr.h"
#include "Core/Threads/Mutex.h"

namespace Pelvane
{

class MixerOutput : public AudioMixer
{
public:
    MixerOutput();
    ~MixerOutput() override;

    // The process's output, made on first use (over OpenAL).
    static SmartPtr<MixerOutput> GetInstance();
    // Replaces the process's output; null lets go of it, so that it is shut
    // down now rather than at exit (the next GetInstance makes a new one).
    static void SetInstance(const SmartPtr<MixerOutput>& output);

    // Stop or go on playing everything.
    virtual void Pause() = 0;
    virtual void Resume() = 0;

    Mutex& GetMusicLock() { return musicLock; }
    const SmartPtr<VoiceGroup>& GetMusicBus() const { return musicBus; }
    const SmartPtr<MixerVoice>& GetMusicBusVoice() const { return musicBusVoice; }

    // One pass as every output runs it: voices move on over the last pass,
    // take over their changes, and are mixed and folded into frames of
    // stereo in the multichannel buffer.
    void RunPass(uint32_t frames);

private:
    Mutex musicLock;
    SmartPtr<MixerVoice> musicBusVoice;
    SmartPtr<VoiceGroup> musicBus;
};

} // namespace Pelvane
