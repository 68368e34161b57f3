// UI messages and their handlers.
//
// Before each update pass, each draw pass and each input event the UI
// manager offers a message to the registered handlers, which lets game code
// watch a pass or veto it. A message names its type, its sender (none for
// the library's own) and a payload that lives on the sender's stack for the
// duration of the dispatch.
//
// A handler answers a message through two out values: setting `handled`
// consumes it (later handlers do not see it, the pass goes on); setting the
// result to 2 vetoes the pass, event or layer that sent it.
#pragma once

#include "Core/Delegate.h"
#include "Core/Event.h"
#include "Core/Strings/AsciiString.h"

#include <cstdint>

namespace Pelvane
{
struct InputEvent;
}

namespace KestUI
{

class Component;

// The message kinds. The aliases mark the ends of the category ranges.
enum UIMessageType : int32_t
{
    UIMessageType_Invalid = -1,
    UIMessageType_None = 0,
    UIMessageType_Draw = 1,
    UIMessageType_DrawComponent = 2,
    UIMessageType_Update = 3,
    UIMessageType_UpdateComponent = 4,
    UIMessageType_TouchDown = 5,
    UIMessageType_TouchUp = 6,
    UIMessageType_HandleInput = 7,
    UIMessageType_AnimationDispatchEvent = 8,
    UIMessageType_Command = 9,

    UIMessageType_FirstValid = 1,
    UIMessageType_RealtimeMin = 1,
    UIMessageType_RealtimeMax = 4,
    UIMessageType_InputMin = 5,
    UIMessageType_InputMax = 7,
    UIMessageType_AnimationMin = 8,
    UIMessageType_AnimationMax = 8,
};

// Category bits of the message kinds.
namespace UIMessageCategory
{
constexpr uint32_t None = 0;
constexpr uint32_t Realtime = 1;    // Draw .. UpdateComponent
constexpr uint32_t Input = 2;       // TouchDown .. HandleInput
constexpr uint32_t Animation = 4;   // AnimationDispatchEvent
constexpr uint32_t Command = 8;     // Command
constexpr uint32_t Invalid = 0x80000000u; // -1 and every unknown value
} // namespace UIMessageCategory

// The category of a message type; 0 for None.
uint32_t GetMessageTypeCategory(int32_t type);
// The value of a type name (exact comparison, letter case included; aliases
// count); -1 for an unknown name. Used by the SendMessage script command.
int32_t GetMessageTypeByName(const char* name);
// The last name registered for a value ("RealtimeMax" for 4, "InputMax" for
// 7, ...); "Invalid" for a value without a name.
const char* GetMessageTypeName(int32_t type);

class UIMessagePayload;

// One message. The payload is not owned.
struct UIMessageData
{
    int32_t type = UIMessageType_None;
    // HashString of the sender's name; 0 when there is no sender.
    uint32_t senderNameHash = 0;
    Component* sender = nullptr;
    UIMessagePayload* payload = nullptr;

    // Appends the payload's dump; nothing without a payload.
    void Dump(Pelvane::AsciiString& out) const;
};

// The base of every payload. A payload with a dump function writes its text
// through it; one without writes "UIMessageData(<address>)".
class UIMessagePayload
{
public:
    using DumpFunction = void (*)(const UIMessagePayload& payload, Pelvane::AsciiString& out);

    explicit UIMessagePayload(DumpFunction function = nullptr) : dumpFunction(function) {}
    virtual ~UIMessagePayload() = default;

    // Appends the payload's text to out.
    virtual void Dump(Pelvane::AsciiString& out) const;

    DumpFunction dumpFunction;
};

// The payload of a Draw message: the layer being drawn (1337 for all).
class UIMessageDataDraw : public UIMessagePayload
{
public:
    explicit UIMessageDataDraw(int32_t drawLayer);
    int32_t layer;
};

// The payload of an Update message: the frame time in seconds.
class UIMessageDataUpdate : public UIMessagePayload
{
public:
    explicit UIMessageDataUpdate(float frameTime);
    float dt;
};

// The payload of a HandleInput message: the event on offer (not owned).
class UIMessageDataHandleInput : public UIMessagePayload
{
public:
    explicit UIMessageDataHandleInput(const Pelvane::InputEvent* event);
    const Pelvane::InputEvent* inputEvent;
};

// Decides, after the mask or fixed type matched, whether a handler takes a
// message. May be null.
using UIMessageFilter = bool (*)(const UIMessageData& message);

// What a handler receives: the message, the result (0 on entry; 2 vetoes)
// and the handled flag (false on entry; true consumes the message).
using UIMessageDelegate = Pelvane::Delegate<void, const UIMessageData&, int32_t&, bool&>;

// Which messages a handler receives.
struct UIMessageSelector
{
    uint32_t categoryMask = 0xFFFFFFFFu;
    // When not 0, the handler receives exactly this type, whatever the mask.
    int32_t fixedType = 0;
    UIMessageFilter filter = nullptr;
};

// A named receiver of messages. Owned by whoever registers it; it must be
// removed from the manager before it is destroyed.
class UIMessageHandler
{
public:
    static const UIMessageSelector AllMessages; // {0xFFFFFFFF, 0, null}
    static const UIMessageSelector Realtime;    // {1, 0, null}
    static const UIMessageSelector Input;       // {2, 0, null}
    static const UIMessageSelector Animation;   // {4, 0, null}
    static const UIMessageSelector InvalidOnly; // {0x80000000, 0, null}

    UIMessageHandler(const Pelvane::AsciiString& handlerName, const UIMessageDelegate& delegate,
                     const UIMessageSelector& selector);

    UIMessageHandler(const UIMessageHandler&) = delete;
    UIMessageHandler& operator=(const UIMessageHandler&) = delete;

    // Whether the handler takes the message: its fixed type, else its mask
    // against the type's category, then its filter.
    bool Matches(const UIMessageData& message) const;

    Pelvane::AsciiString name;
    Pelvane::MulticastEvent<const UIMessageData&, int32_t&, bool&> delegates;
    uint32_t categoryMask;
    int32_t fixedType;
    UIMessageFilter filter;
};

// The manager's handler array: pointers only, with a change counter. The
// capacity starts at 16 and grows to the larger of 1 + capacity * 3 / 2 and
// the size needed. Adding or removing during a dispatch is allowed: the
// dispatch re-reads the count at every step.
class UIMessageHandlerList
{
public:
    static constexpr uint32_t InitialCapacity = 16;

    UIMessageHandlerList();
    ~UIMessageHandlerList();

    UIMessageHandlerList(const UIMessageHandlerList&) = delete;
    UIMessageHandlerList& operator=(const UIMessageHandlerList&) = delete;

    // False when the handler is null or already in the list.
    bool Add(UIMessageHandler* handler);
    // Removes the first occurrence, closing the gap; false when absent.
    bool Remove(UIMessageHandler* handler);
    // Offers the message to every matching handler in order; stops at a
    // handler that set handled or result 2. False when the last handler
    // that ran vetoed.
    bool Dispatch(const UIMessageData& message);

    uint32_t GetCount() const { return count; }
    uint32_t GetCapacity() const { return capacity; }
    uint32_t GetChangeCount() const { return changeCount; }
    UIMessageHandler* GetAt(uint32_t index) const { return index < count ? handlers[index] : nullptr; }

private:
    UIMessageHandler** handlers = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    uint32_t changeCount = 0;
};

} // namespace KestUI
