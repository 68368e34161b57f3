// The input manager: owns the devices, loads the bindings files, hands the
// game's action delegates to the devices and runs the per-frame input pass.
//
// Rules a caller must keep:
// - Update, the bindings calls (SetActionDelegate, Bind, RemoveListeners) and
//   device creation and shutdown run on one thread, the frame's.
// - LoadBindings may run on another thread: a load and Update exclude each
//   other (a frame during a load produces no events). It must not be called
//   from inside a listener's delegate; such a call is refused.
#pragma once

#include "Core/Math/Vector2.h"
#include "Core/Memory/SmartPtr.h"
#include "Core/Threads/Mutex.h"
#include "Platform/Input/InputConsumer.h"
#include "Platform/Input/InputDevice.h"
#include "Platform/Input/InputListener.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Pelvane
{

class InputManager
{
public:
    // Created on first use, destroyed at exit (without the devices: Shutdown
    // destroys those).
    static InputManager& GetInstance();

    virtual ~InputManager();

    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    // Passes its argument to InputDevice::Receive of every device.
    virtual void ForwardToDevices(void* argument);

    // Creates the keyboard device (made the current keyboard), the
    // thread-safe touch device (made the current touch device) and the mouse
    // emulation that follows it, in that order. The argument is not used.
    void CreateDevices(uint32_t unused);
    // Initialises device and appends it; the manager owns it from then on.
    void AddDevice(InputDevice* device);

    // Reads a bindings file through the mounted file systems and binds its
    // lines on every device, owned by the HashString of path. False when the
    // file is missing or unreadable, or when called from inside a listener.
    bool LoadBindings(const char* path);
    void Bind(const std::vector<uint32_t>& codes, uint32_t stateMask, const SmartPtr<InputListener>& listener);
    // An action that no device has a listener for is left alone.
    void SetActionDelegate(uint32_t actionId, const InputDelegate& delegate);
    // 0 removes every binding.
    void RemoveListeners(uint32_t ownerId);
    void ResetDevices();

    // One frame: opens the UI's input pass, updates every device in order
    // (they dispatch their events), closes the pass. Nothing during a load.
    void Update(float dt);
    // How many input passes Update has run since the program started (the
    // shell tells by it when the game first takes input).
    uint64_t GetInputPassCount() const { return inputPasses; }

    // Removes every listener and destroys every device.
    void Shutdown();

    // The code of a control name's HashString; 0 for an unknown name.
    static uint32_t GetControlCode(uint32_t nameHash);
    // The state flag of a state name's HashString; 0 for an unknown name.
    static uint32_t GetStateFlag(uint32_t nameHash);

    // Null restores the default, which consumes nothing. The consumer must
    // outlive its installation.
    void SetInputConsumer(IInputConsumer* consumer);
    IInputConsumer& GetInputConsumer() const { return *consumer; }

    const std::vector<InputDevice*>& GetDevices() const { return devices; }
    // The rectangle of device positions that the UI maps onto its viewport;
    // (0, 0) to (1, 1) unless set.
    void SetPointerRange(const Vector2& min, const Vector2& max)
    {
        pointerRangeMin = min;
        pointerRangeMax = max;
    }
    const Vector2& GetPointerRangeMin() const { return pointerRangeMin; }
    const Vector2& GetPointerRangeMax() const { return pointerRangeMax; }
    bool IsLoading() const { return loading.load() != 0; }

private:
    InputManager();

    std::atomic<int> loading{0};
    std::atomic<bool> dispatching{false};
    Mutex loadLock; // one load at a time
    std::vector<InputDevice*> devices;
    Vector2 pointerRangeMin{0.0f, 0.0f};
    Vector2 pointerRangeMax{1.0f, 1.0f};
    IInputConsumer* consumer;
    uint64_t inputPasses = 0;
};

} // namespace Pelvane
