// The input record that devices produce once per frame and that the UI and
// the bindings consume.
//
// A device sets exactly one kind flag and one state flag in eventType; the
// body is read through the member that matches the kind.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstdint>

namespace Pelvane
{

struct TouchSlot;

// The control codes the devices report and the bindings name.
namespace InputControl
{
constexpr uint32_t None = 0;
// Keys of the keyboard, named "Key" and the key's label in the bindings
// ("KeyA", "Key0", "KeyEscape", ...): letters, digits, then the keys below,
// then F1 to F12.
constexpr uint32_t KeyA = 1;
constexpr uint32_t Key0 = 27;
constexpr uint32_t KeyEscape = 37;
constexpr uint32_t KeyBackspace = 38;
constexpr uint32_t KeyTab = 39;
constexpr uint32_t KeyReturn = 40;
constexpr uint32_t KeySpace = 41;
constexpr uint32_t KeyPause = 42;
constexpr uint32_t KeyLeft = 43;
constexpr uint32_t KeyRight = 44;
constexpr uint32_t KeyUp = 45;
constexpr uint32_t KeyDown = 46;
constexpr uint32_t KeyF1 = 47;
constexpr uint32_t KeyF12 = 58;
constexpr uint32_t MouseButton1 = 126;
constexpr uint32_t MouseButton8 = 133;
constexpr uint32_t MouseAxisX = 134;
constexpr uint32_t MouseAxisY = 135;
constexpr uint32_t MouseAxisZ = 136;
constexpr uint32_t Touch1 = 137;
constexpr uint32_t TouchAxisX1 = 153;
constexpr uint32_t TouchAxisY1 = 169;
constexpr uint32_t AccelAxisX = 185;
constexpr uint32_t AccelAxisY = 186;
constexpr uint32_t AccelAxisZ = 187;
constexpr uint32_t Pointer = 219;
} // namespace InputControl

struct InputEvent
{
    // State flags (low 16 bits).
    static constexpr uint32_t PRESSED = 0x1;
    static constexpr uint32_t DOWN = 0x2;
    static constexpr uint32_t RELEASED = 0x4;
    static constexpr uint32_t UP = 0x8;
    static constexpr uint32_t MOVED = 0x10;
    static constexpr uint32_t StateMask = 0xFFFF;
    // Kind flags.
    static constexpr uint32_t BUTTON = 0x10000;
    static constexpr uint32_t AXIS = 0x20000;
    static constexpr uint32_t AXIS2D = 0x40000;
    static constexpr uint32_t KINECT = 0x80000;
    static constexpr uint32_t POINTER = 0x100000;

    struct ButtonBody
    {
        uint32_t deviceData;
        uint32_t code;
        float value;
    };

    struct AxisBody
    {
        uint16_t deviceData;
        uint16_t code;
        float value;
        float delta;
        // The wheel (MouseAxisZ) only: the pointer's y, 0 to 1 down the view,
        // with its x in value and the notches in delta.
        float pointerY;
    };

    struct PointerBody
    {
        const TouchSlot* slot;
        uint32_t sequence;
    };

    union Body
    {
        ButtonBody button;
        AxisBody axis;
        PointerBody pointer;
    };

    uint32_t eventType = 0;
    Body body{};
    uint32_t timeStamp = 0;

    // The control code: the body's code for buttons and axes, Pointer for
    // pointer events, 0 for every other kind.
    uint32_t GetCode() const;
    uint32_t GetState() const { return eventType & StateMask; }

    // "{ value=<eventType>, <FLAG>, ... }" with the set flags in bit order.
    static AsciiString TypeToString(uint32_t eventType);
    // A multi-line dump of the type text and the time stamp.
    AsciiString ToString() const;
};

} // namespace Pelvane
