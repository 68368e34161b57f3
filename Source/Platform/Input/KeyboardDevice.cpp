/*
 * Turns key and button reports that may come at any time into one ordered batch of events per
 * frame. ButtonInput and WheelInput add to pending state under the mutex; Update copies that
 * state, resets it for the next frame and sends events from the copy. The current device is an
 * atomic pointer shared by all threads.
 */
#include "Platform/Input/KeyboardDevice.h"

#include <algorithm>
#include <atomic>

namespace Pelvane
{

namespace
{

std::atomic<KeyboardDevice*> g_currentKeyboard{nullptr};

} // namespace

KeyboardDevice::~KeyboardDevice()
{
    KeyboardDevice* self = this;
    // Clears the pointer when it still names this device, so destroying an old keyboard leaves a
    // newer one current. A failed exchange writes into self, hence the local copy.
    g_currentKeyboard.compare_exchange_strong(self, nullptr);
}

KeyboardDevice* KeyboardDevice::GetInstance()
{
    return g_currentKeyboard.load();
}

void KeyboardDevice::SetInstance(KeyboardDevice* device)
{
    g_currentKeyboard.store(device);
}

void KeyboardDevice::ButtonInput(uint32_t code, bool down)
{
    ScopedLock lock(mutex);
    Key& key = pending[code];
    // Counting changes alone keeps presses and releases alternating, at most one apart, which Send
    // relies on to rebuild their order.
    if (down && !key.down)
        ++key.presses;
    else if (!down && key.down)
        ++key.releases;
    key.down = down;
}

void KeyboardDevice::WheelInput(int32_t notches, float x, float y)
{
    ScopedLock lock(mutex);
    // Bounded: a flood of events cannot overflow the sum.
    const int64_t sum = static_cast<int64_t>(wheelNotches) + notches;
    // With 990 notches pending, 50 more give 1000, not 1040.
    wheelNotches = static_cast<int32_t>(std::clamp<int64_t>(sum, -kMaxWheelNotches, kMaxWheelNotches));
    wheelX = x;
    wheelY = y;
}

void KeyboardDevice::Reset()
{
    ScopedLock lock(mutex);
    pending.clear();
    wheelNotches = 0;
}

void KeyboardDevice::Update(float)
{
    ++frameCount;
    int32_t notches = 0;
    float x = 0.0f;
    float y = 0.0f;
    {
        ScopedLock lock(mutex);
        // Sending from this copy after the lock is released lets a listener or the platform report
        // new input meanwhile; it goes out next frame.
        latched = pending;
        notches = wheelNotches;
        x = wheelX;
        y = wheelY;
        wheelNotches = 0;
        // Start the next frame: keep the held keys, drop the idle ones.
        for (auto key = pending.begin(); key != pending.end();)
        {
            key->second.wasDown = key->second.down;
            key->second.presses = 0;
            key->second.releases = 0;
            if (key->second.down)
                ++key;
            else
                key = pending.erase(key);
        }
    }
    for (const auto& [code, key] : latched)
        Send(code, key);
    // Opposite notches cancel: two up and two down within a frame send nothing.
    if (notches != 0)
        SendWheelEvent(static_cast<float>(notches), x, y, frameCount);
}

void KeyboardDevice::Send(uint32_t code, const Key& key)
{
    auto send = [this, code](uint32_t state) { SendButtonEvent(code, state, 1.0f, frameCount, 0); };
    bool down = key.wasDown;
    uint32_t presses = key.presses;
    uint32_t releases = key.releases;
    // A key held from before, let go and pressed again has wasDown true with one release and one
    // press. It sends RELEASED, UP, PRESSED, DOWN, and this flag stops a second DOWN after the
    // loop.
    bool sentDown = false;
    // Replay the changes in the order they must have happened: from down a
    // change is a release, from up a press.
    while (presses + releases > 0)
    {
        if (down && releases > 0)
        {
            send(InputEvent::RELEASED);
            send(InputEvent::UP);
            --releases;
            down = false;
        }
        else if (!down && presses > 0)
        {
            send(InputEvent::PRESSED);
            send(InputEvent::DOWN);
            sentDown = true;
            --presses;
            down = true;
        }
        else
        {
            break; // cannot happen: presses and releases alternate
        }
    }
    if (down && !sentDown)
        send(InputEvent::DOWN);
}

} // namespace Pelvane
