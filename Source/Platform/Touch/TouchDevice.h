// The touch screen as an input device: sixteen finger slots.
//
// The platform records touches with TouchInput into the pending slots at any
// time; once per frame Update copies them to the latched slots and sends,
// slot by slot (Touch1 to Touch16), each finger's axis moves, button events
// and pointer events. The axis moves are one X and Y pair for every position
// reported in the frame, in order (the touch-down's and the lift's
// included), so that a stroke that starts and ends between two frames is
// heard whole; the button and pointer events come after them, once a frame. Everything else reads the latched copy, so a frame sees
// one consistent state however many reports arrived in between.
//
// This class takes no lock: TouchInput and Update must run on one thread.
// ThreadSafeTouchDevice is the one to use when touches arrive on another.
#pragma once

#include "Platform/Input/InputDevice.h"
#include "Platform/Touch/TouchIterator.h"
#include "Platform/Touch/TouchSlot.h"

#include <cstdint>

namespace Pelvane
{

class TouchDevice : public InputDevice
{
public:
    static constexpr uint32_t SlotCount = 16;
    static constexpr uint32_t Kind = 13;
    // TouchInput phases; any phase other than Moved ends the touch.
    static constexpr uint32_t PhaseEnded = 0;
    static constexpr uint32_t PhaseMoved = 1;

    TouchDevice();
    // Stops being the current touch device.
    ~TouchDevice() override;

    // The device the platform delivers touches to; null when none.
    static TouchDevice* GetInstance();
    static void SetInstance(TouchDevice* device);

    // Hands out the sequence numbers of new touches, shared by all devices;
    // never 0.
    static uint32_t NextTouchSequence();
    // Where the search for a free slot begins; shared by all devices and
    // moved on by one with each new touch.
    static uint32_t GetStartIndex();
    static void SetStartIndex(uint32_t index);

    void Init() override {}
    void Update(float dt) override;
    void Reset() override { ClearTouches(); }
    uint32_t GetKind() const override { return Kind; }

    virtual uint32_t GetActiveTouchCount() const { return activeCount; }
    // Puts an iterator over the occupied latched slots into holder.
    virtual void GetTouches(TouchIteratorHolder& holder) const;
    // Records one platform report: phase 1 for began or moved, anything else
    // for ended or cancelled; x and y from 0 to 1 of the view. id must stay
    // the same from began to ended.
    virtual void TouchInput(uint64_t id, uint32_t phase, float x, float y);
    // Lifts every pending touch. A finger that a frame has reported down is
    // released at the next frame (RELEASED is sent); others are dropped.
    virtual void ClearTouches();

    // The latched slot's position; returns whether it is down. False, with
    // the outputs untouched, for an unknown sequence.
    bool GetTouchPosition(uint32_t sequence, float* x, float* y) const;
    // Previous minus current position (0 in the frame the touch went down);
    // returns whether it is down. False, with 0 deltas, for an unknown sequence.
    bool GetTouchDelta(uint32_t sequence, float* dx, float* dy) const;
    // The largest sequence among latched slots that are down; 0 when none.
    uint32_t GetNewestTouch() const;

    const TouchSlot& GetLatchedSlot(uint32_t index) const { return latched[index % SlotCount]; }

protected:
    void LatchFrame();
    void SendEvents();

private:
    // The axis moves of one slot's reported positions in this frame.
    void SendPath(uint32_t index, const TouchSlot& slot);
    const TouchSlot* FindLatched(uint32_t sequence) const;

    TouchSlot latched[SlotCount];
    TouchSlot pending[SlotCount];
    uint32_t activeCount = 0;
};

} // namespace Pelvane
