// The platform's audio session as the output sees it: the category the game
// plays in, whether another application is playing audio, and the
// interruptions (a call, an alarm) that the listener is told of.
//
// No other application's audio is known on this platform, so the session
// answers "no other audio" and never interrupts by itself; the Simulate
// hooks let tests play the other application's part.
// Rule: the listener is called on the thread that raises the interruption
// (the main thread), never while the session's lock is held.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Pelvane
{

class AudioSession
{
public:
    // Values passed to the interruption listener.
    enum : uint32_t
    {
        kEndInterruption = 0,
        kBeginInterruption = 1,
    };

    enum class Category
    {
        None,
        Ambient,
    };

    using InterruptionListener = void (*)(void* userData, uint32_t state);

    static AudioSession& GetInstance();

    // Installs the interruption listener (replacing any earlier one).
    void Initialize(InterruptionListener listener, void* userData);
    // Removes the listener when it is still the one installed for userData.
    void RemoveListener(void* userData);

    void SetCategory(Category category);
    Category GetCategory() const;
    void SetActive(bool active);
    bool IsActive() const;

    // Read by the output thread before each mix.
    bool IsOtherAudioPlaying() const;
    // True from the start of an interruption until its end.
    bool IsInterrupted() const;

    // --- The other application's side.
    void SimulateOtherAudio(bool playing);
    void SimulateBeginInterruption();
    void SimulateEndInterruption();

private:
    AudioSession() = default;
    void Notify(uint32_t state);

    mutable std::mutex mutex;
    InterruptionListener listener = nullptr;
    void* listenerData = nullptr;
    Category category = Category::None;
    bool active = false;
    std::atomic<bool> otherAudio{false};
    std::atomic<bool> interrupted{false};
};

} // namespace Pelvane
