// The base of every input device.
//
// A device produces its events inside Update and dispatches each one: first
// to the UI's input pass, then, when the UI did not consume it, to the
// listeners bound to the event's control code, one list per state bit.
// Each device keeps its own copy of the bindings. Listener maps are changed
// and read on the thread that runs the input manager only.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Platform/Input/InputEvent.h"
#include "Platform/Input/InputListener.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace Pelvane
{

class InputDevice
{
public:
    static constexpr uint32_t StateListCount = 16;

    InputDevice() = default;
    // Removes every listener.
    virtual ~InputDevice();

    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    // Called once right after construction.
    virtual void Init() = 0;
    // Produces and dispatches this frame's events.
    virtual void Update(float dt) = 0;
    virtual void RemoveAllListeners() { RemoveListeners(0); }
    virtual void Reset() {}
    // The device kind number (13 touch, 8 mouse emulation).
    virtual uint32_t GetKind() const = 0;
    // Receives what InputManager::ForwardToDevices passes on; no device here
    // uses it.
    virtual void Receive(void* argument) { (void)argument; }

    // Stores listener for its action (or adds its owners to the listener the
    // device already has for that action) and appends the stored one to the
    // list of code for every state bit set in stateMask.
    virtual void AddListener(uint32_t code, uint32_t stateMask, const SmartPtr<InputListener>& listener);

    void SendButtonEvent(uint32_t code, uint32_t state, float value, uint32_t timeStamp, uint32_t deviceData);
    // Only the low 8 bits of code are kept.
    void SendAxisEvent(uint32_t code, uint32_t state, float value, float delta, uint32_t timeStamp, uint16_t deviceData);
    // A MOVED event of MouseAxisZ: notches in delta (positive away from the
    // user), the pointer at (x, y), 0 to 1 across and down the view.
    void SendWheelEvent(float notches, float x, float y, uint32_t timeStamp);
    void SendPointerEvent(const TouchSlot* slot, uint32_t sequence, uint32_t state, uint32_t timeStamp);
    void DispatchEvent(const InputEvent& event);

    void SetListenerDelegate(uint32_t actionId, const InputDelegate& delegate);
    // Drops ownerId from every listener and removes the listeners left
    // without owners; 0 removes them all.
    void RemoveListeners(uint32_t ownerId);

    // The listener bound for the action, or null.
    InputListener* FindListener(uint32_t actionId) const;
    size_t GetListenerCount() const { return listenersByAction.size(); }

private:
    using StateLists = std::array<std::vector<InputListener*>, StateListCount>;

    void Unlink(const InputListener* listener);

    std::map<uint32_t, SmartPtr<InputListener>> listenersByAction;
    std::map<uint32_t, StateLists> listenersByCode;
};

} // namespace Pelvane
