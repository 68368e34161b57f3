/*
 * Keeps the one process-wide record of audio category, activity and interruption state. The mutex
 * guards the category, the active flag and the listener with its data, while the other-audio and
 * interrupted flags are atomics and are read without it. Both interruption hooks go through
 * Notify, which updates the flag and then calls the listener.
 */
#include "Audio/Sounds/AudioSession.h"

namespace Pelvane
{

AudioSession& AudioSession::GetInstance()
{
    static AudioSession session;
    return session;
}

void AudioSession::Initialize(InterruptionListener newListener, void* userData)
{
    std::lock_guard<std::mutex> lock(mutex);
    listener = newListener;
    listenerData = userData;
}

void AudioSession::RemoveListener(void* userData)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (listenerData == userData)
    {
        listener = nullptr;
        listenerData = nullptr;
    }
}

void AudioSession::SetCategory(Category value)
{
    std::lock_guard<std::mutex> lock(mutex);
    category = value;
}

AudioSession::Category AudioSession::GetCategory() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return category;
}

void AudioSession::SetActive(bool value)
{
    std::lock_guard<std::mutex> lock(mutex);
    active = value;
}

bool AudioSession::IsActive() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return active;
}

bool AudioSession::IsOtherAudioPlaying() const
{
    return otherAudio.load();
}

bool AudioSession::IsInterrupted() const
{
    return interrupted.load();
}

void AudioSession::SimulateOtherAudio(bool playing)
{
    otherAudio.store(playing);
}

void AudioSession::SimulateBeginInterruption()
{
    Notify(kBeginInterruption);
}

void AudioSession::SimulateEndInterruption()
{
    Notify(kEndInterruption);
}

void AudioSession::Notify(uint32_t state)
{
    // Set before the listener runs, so that it and everyone after it see the
    // session as it now stands.
    interrupted.store(state == kBeginInterruption);
    InterruptionListener target;
    void* data;
    {
        // Function and data are copied as a pair under the lock and used after it is released. A
        // listener that calls back into the session, say SetActive, would otherwise deadlock on
        // the non-recursive mutex.
        std::lock_guard<std::mutex> lock(mutex);
        target = listener;
        data = listenerData;
    }
    if (target != nullptr)
    {
        target(data, state);
    }
}

} // namespace Pelvane
