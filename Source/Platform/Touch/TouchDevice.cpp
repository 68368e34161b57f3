/*
 * Turns raw touch reports into per-frame input events through two arrays of slots. TouchInput and
 * ClearTouches change only the pending array; LatchFrame copies it to the latched array and moves
 * the pending slots on to the next frame; SendEvents and the lookups read only the latched copy,
 * so latching must come before sending. The sequence counter, start index and current device are
 * atomics shared by all devices.
 */
#include "Platform/Touch/TouchDevice.h"

#include <atomic>

namespace Pelvane
{

namespace
{

std::atomic<uint32_t> g_touchSequence{0};
std::atomic<uint32_t> g_startIndex{0};
std::atomic<TouchDevice*> g_currentTouchDevice{nullptr};

} // namespace

TouchDevice::TouchDevice() : latched{}, pending{}
{
}

TouchDevice::~TouchDevice()
{
    TouchDevice* self = this;
    // Clears the current device only if it is this one, so destroying an old device leaves a newer
    // one in place. A failed exchange overwrites its expected argument, hence the local copy.
    g_currentTouchDevice.compare_exchange_strong(self, nullptr);
}

TouchDevice* TouchDevice::GetInstance()
{
    return g_currentTouchDevice.load();
}

void TouchDevice::SetInstance(TouchDevice* device)
{
    g_currentTouchDevice.store(device);
}

uint32_t TouchDevice::NextTouchSequence()
{
    uint32_t sequence;
    do
    {
        // fetch_add returns the old value, so the first touch gets 1. When the counter wraps from
        // 0xFFFFFFFF the sum is 0, the mark of a free slot, and the loop goes on to 1.
        sequence = g_touchSequence.fetch_add(1) + 1;
    } while (sequence == 0);
    return sequence;
}

uint32_t TouchDevice::GetStartIndex()
{
    return g_startIndex.load();
}

void TouchDevice::SetStartIndex(uint32_t index)
{
    g_startIndex.store(index % SlotCount);
}

void TouchDevice::Update(float)
{
    LatchFrame();
    SendEvents();
}

void TouchDevice::GetTouches(TouchIteratorHolder& holder) const
{
    holder.Construct<TouchIterator>(latched);
}

void TouchDevice::TouchInput(uint64_t id, uint32_t phase, float x, float y)
{
    const uint32_t start = g_startIndex.load();
    int32_t candidate = -1;
    // The search does not stop at a free slot, because the slot that owns this id may come later.
    for (uint32_t k = 0; k < SlotCount; ++k)
    {
        const uint32_t i = (start + k) % SlotCount;
        TouchSlot& slot = pending[i];
        // Only a touch still in progress owns its id: once it ended, a report
        // with the same id (platforms reuse them) is a new touch.
        if (slot.sequence != 0 && slot.down != 0 && slot.endAfterFrame == 0 && slot.id == id)
        {
            // Where the finger left the screen counts as much as where it
            // moved.
            slot.MoveTo(x, y);
            if (phase != PhaseMoved)
            {
                // No frame has seen it down yet: it stays down for one frame.
                if (slot.wasDown == 0)
                    slot.endAfterFrame = 1;
                else
                    slot.down = 0;
            }
            return;
        }
        // With start 0 and every slot free the first touch lands in slot 15; start is then 1, and
        // the next touch lands in slot 0.
        if (slot.sequence == 0)
        {
            // The last free slot in visiting order: the one just before the
            // start index in cyclic order.
            candidate = static_cast<int32_t>(i);
        }
    }
    // An end for an id no slot owns is ignored, and so is a new touch when all slots are taken. A
    // move for an unknown id starts a touch, so a finger still moving after ClearTouches comes
    // back as a new one.
    if (candidate < 0 || phase != PhaseMoved)
    {
        return;
    }
    g_startIndex.store((start + 1) % SlotCount);
    TouchSlot& slot = pending[candidate];
    slot.sequence = NextTouchSequence();
    slot.id = id;
    slot.down = 1;
    slot.endAfterFrame = 0;
    slot.pathCount = 0;
    // Marks the touch-down as reported, so that a move later in the same frame pushes it into the
    // path.
    slot.reportedThisFrame = 1;
    slot.prevX = x;
    slot.prevY = y;
    slot.x = x;
    slot.y = y;
}

void TouchDevice::ClearTouches()
{
    for (TouchSlot& slot : pending)
    {
        if (slot.sequence != 0 && slot.wasDown != 0)
        {
            // Reported down by a frame: the next frame reports its release.
            slot.id = 0;
            slot.down = 0;
            slot.endAfterFrame = 0;
        }
        else
        {
            slot = TouchSlot{};
        }
    }
}

void TouchDevice::LatchFrame()
{
    activeCount = 0;
    for (uint32_t i = 0; i < SlotCount; ++i)
    {
        // The copy must precede EndFrame, which empties the path and sets wasDown from down. A tap
        // within one frame latches as down 1, wasDown 0, then as 0 and 1, then as 0 and 0, and
        // only then is its slot freed; activeCount includes it in all three frames.
        latched[i] = pending[i];
        if (latched[i].sequence != 0)
        {
            ++activeCount;
        }
        pending[i].EndFrame();
    }
}

void TouchDevice::SendEvents()
{
    for (uint32_t i = 0; i < SlotCount; ++i)
    {
        const TouchSlot& slot = latched[i];
        const uint32_t button = InputControl::Touch1 + i;
        if (slot.down != 0 || slot.wasDown != 0)
            SendPath(i, slot);
        if (slot.down != 0)
        {
            const bool fresh = slot.wasDown == 0;
            if (fresh)
            {
                SendButtonEvent(button, InputEvent::PRESSED, 1.0f, 0, 0);
                SendPointerEvent(&slot, slot.sequence, InputEvent::PRESSED, 0);
            }
            SendButtonEvent(button, InputEvent::DOWN, 1.0f, 0, 0);
            SendPointerEvent(&slot, slot.sequence, InputEvent::DOWN, 0);
        }
        else
        {
            if (slot.wasDown != 0)
            {
                SendButtonEvent(button, InputEvent::RELEASED, 1.0f, 0, 0);
                SendPointerEvent(&slot, slot.sequence, InputEvent::RELEASED, 0);
            }
            // Sent every frame for each slot that is not down, free ones included.
            SendButtonEvent(button, InputEvent::UP, 1.0f, 0, 0);
        }
    }
}

void TouchDevice::SendPath(uint32_t index, const TouchSlot& slot)
{
    // A new touch has no previous position of its own to move from; a
    // released one moves only when it was reported somewhere new.
    const bool fresh = slot.down != 0 && slot.wasDown == 0;
    float fromX = fresh ? (slot.pathCount > 0 ? slot.pathX[0] : slot.x) : slot.prevX;
    float fromY = fresh ? (slot.pathCount > 0 ? slot.pathY[0] : slot.y) : slot.prevY;
    if (slot.down == 0 && slot.pathCount == 0 && slot.x == fromX && slot.y == fromY)
        return;
    // The step past the end of the path sends (x, y) itself, so a finger held still sends one move
    // of 0. A touch down at 0.2 that moved to 0.5 in the same frame sends 0.2 with delta 0, then
    // 0.5 with delta 0.3.
    for (uint32_t k = 0; k <= slot.pathCount; ++k)
    {
        const float x = k < slot.pathCount ? slot.pathX[k] : slot.x;
        const float y = k < slot.pathCount ? slot.pathY[k] : slot.y;
        SendAxisEvent(InputControl::TouchAxisX1 + index, InputEvent::MOVED, x, x - fromX, 0, 0);
        SendAxisEvent(InputControl::TouchAxisY1 + index, InputEvent::MOVED, y, y - fromY, 0, 0);
        fromX = x;
        fromY = y;
    }
}

const TouchSlot* TouchDevice::FindLatched(uint32_t sequence) const
{
    // Free slots carry sequence 0, so a search for 0 would return one of them.
    if (sequence == 0)
    {
        return nullptr;
    }
    for (const TouchSlot& slot : latched)
    {
        if (slot.sequence == sequence)
        {
            return &slot;
        }
    }
    return nullptr;
}

bool TouchDevice::GetTouchPosition(uint32_t sequence, float* x, float* y) const
{
    const TouchSlot* slot = FindLatched(sequence);
    if (slot == nullptr)
    {
        return false;
    }
    *x = slot->x;
    *y = slot->y;
    return slot->down != 0;
}

bool TouchDevice::GetTouchDelta(uint32_t sequence, float* dx, float* dy) const
{
    *dx = 0.0f;
    *dy = 0.0f;
    const TouchSlot* slot = FindLatched(sequence);
    if (slot == nullptr)
    {
        return false;
    }
    // A fresh touch keeps 0, as its prevX is only its own touch-down position. A held finger going
    // from 0.2 to 0.5 gives -0.3, the opposite sign of the axis events.
    if (!(slot->down != 0 && slot->wasDown == 0))
    {
        *dx = slot->prevX - slot->x;
        *dy = slot->prevY - slot->y;
    }
    return slot->down != 0;
}

uint32_t TouchDevice::GetNewestTouch() const
{
    uint32_t newest = 0;
    for (const TouchSlot& slot : latched)
    {
        if (slot.down != 0 && slot.sequence > newest)
        {
            newest = slot.sequence;
        }
    }
    return newest;
}

} // namespace Pelvane
