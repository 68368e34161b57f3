/*
 * Sorts UI messages into categories, turns message types and payloads into text, and offers a
 * message to a list of handlers until one stops it. Dispatch walks the list in order and asks
 * Matches, which compares the type, or its category bit from GetMessageTypeCategory, with what the
 * handler selected before the filter runs. A matching handler's delegates answer through a result
 * and a flag, which Dispatch reduces to one yes or no. Dumping takes a separate path: the payload
 * constructors here store a dump function, and the base class calls back through that pointer.
 */
#include "UI/Manager/UIMessage.h"

#include "Platform/Input/InputEvent.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace KestUI
{

namespace
{

struct TypeName
{
    const char* name;
    int32_t value;
};

// The name table in registration order: a value keeps the last name listed
// for it ("Draw" for 1, "RealtimeMax" for 4, "TouchDown" for 5, "InputMax"
// for 7, "AnimationMax" for 8), a name maps to its own value.
constexpr TypeName typeNames[] = {
    {"Invalid", UIMessageType_Invalid},
    {"None", UIMessageType_None},
    {"FirstValid", UIMessageType_FirstValid},
    {"RealtimeMin", UIMessageType_RealtimeMin},
    {"Draw", UIMessageType_Draw},
    {"DrawComponent", UIMessageType_DrawComponent},
    {"Update", UIMessageType_Update},
    {"UpdateComponent", UIMessageType_UpdateComponent},
    {"RealtimeMax", UIMessageType_RealtimeMax},
    {"InputMin", UIMessageType_InputMin},
    {"TouchDown", UIMessageType_TouchDown},
    {"TouchUp", UIMessageType_TouchUp},
    {"HandleInput", UIMessageType_HandleInput},
    {"InputMax", UIMessageType_InputMax},
    {"AnimationMin", UIMessageType_AnimationMin},
    {"AnimationDispatchEvent", UIMessageType_AnimationDispatchEvent},
    {"AnimationMax", UIMessageType_AnimationMax},
    {"Command", UIMessageType_Command},
};

void DumpDraw(const UIMessagePayload& payload, Pelvane::AsciiString& out)
{
    out.Append("UIMessageDataDraw {");
    out.Append("layer = ");
    // The cast is unchecked. It holds because the UIMessageDataDraw constructor is what installs
    // DumpDraw, so do not give this function to a payload of another class.
    out.AppendInt(static_cast<const UIMessageDataDraw&>(payload).layer);
    out.Append(";");
    out.Append(" }");
}

void DumpUpdate(const UIMessagePayload& payload, Pelvane::AsciiString& out)
{
    // Six decimals as "%f" writes them, without the locale's decimal mark.
    char digits[352];
    const double dt = static_cast<double>(static_cast<const UIMessageDataUpdate&>(payload).dt);
    // A float has at most 39 digits before the point, so with sign, point and six decimals it fits
    // in 47 characters and the conversion cannot run out of room. A dt of 0.5 gives 0.500000.
    const std::to_chars_result written =
        std::to_chars(digits, digits + sizeof(digits), dt, std::chars_format::fixed, 6);
    out.Append("UIMessageDataUpdate {");
    out.Append("dt = ");
    // to_chars writes no terminating zero, so the length comes from its end pointer.
    out.Append(digits, static_cast<unsigned>(written.ptr - digits));
    out.Append(";");
    out.Append(" }");
}

void DumpHandleInput(const UIMessagePayload& payload, Pelvane::AsciiString& out)
{
    const Pelvane::InputEvent* event = static_cast<const UIMessageDataHandleInput&>(payload).inputEvent;
    out.Append("UIMessageDataHandleInput\n{\n");
    out.Append("  inputEvent = \n");
    if (event != nullptr)
        out.Append(event->ToString().PrefixLines("  ", 0));
    else
        out.Append("  null");
    out.Append(";\n");
    out.Append(" }");
}

} // namespace

uint32_t GetMessageTypeCategory(int32_t type)
{
    // None has no category bit, so even the mask 0xFFFFFFFF gives 0 against it. As a fixedType of
    // 0 means no fixed type, no handler matches a None message.
    if (type == UIMessageType_None)
        return UIMessageCategory::None;
    if (type >= UIMessageType_RealtimeMin && type <= UIMessageType_RealtimeMax)
        return UIMessageCategory::Realtime;
    if (type >= UIMessageType_InputMin && type <= UIMessageType_InputMax)
        return UIMessageCategory::Input;
    if (type >= UIMessageType_AnimationMin && type <= UIMessageType_AnimationMax)
        return UIMessageCategory::Animation;
    if (type == UIMessageType_Command)
        return UIMessageCategory::Command;
    return UIMessageCategory::Invalid;
}

int32_t GetMessageTypeByName(const char* name)
{
    if (name == nullptr)
        return UIMessageType_Invalid;
    for (const TypeName& entry : typeNames)
    {
        if (std::strcmp(entry.name, name) == 0)
            return entry.value;
    }
    return UIMessageType_Invalid;
}

const char* GetMessageTypeName(int32_t type)
{
    const char* found = "Invalid";
    // The loop runs on after a match so that a later name replaces an earlier one: for 1 it passes
    // FirstValid and RealtimeMin and ends at Draw. Stopping early would return the alias.
    for (const TypeName& entry : typeNames)
    {
        if (entry.value == type)
            found = entry.name;
    }
    return found;
}

void UIMessageData::Dump(Pelvane::AsciiString& out) const
{
    if (payload != nullptr)
        payload->Dump(out);
}

void UIMessagePayload::Dump(Pelvane::AsciiString& out) const
{
    if (dumpFunction != nullptr)
    {
        dumpFunction(*this, out);
        return;
    }
    char text[64];
    std::snprintf(text, sizeof(text), "UIMessageData(%p)", static_cast<const void*>(this));
    out.Append(text);
}

UIMessageDataDraw::UIMessageDataDraw(int32_t drawLayer) : UIMessagePayload(&DumpDraw), layer(drawLayer) {}

UIMessageDataUpdate::UIMessageDataUpdate(float frameTime) : UIMessagePayload(&DumpUpdate), dt(frameTime) {}

UIMessageDataHandleInput::UIMessageDataHandleInput(const Pelvane::InputEvent* event)
    : UIMessagePayload(&DumpHandleInput), inputEvent(event)
{
}

const UIMessageSelector UIMessageHandler::AllMessages{0xFFFFFFFFu, 0, nullptr};
const UIMessageSelector UIMessageHandler::Realtime{UIMessageCategory::Realtime, 0, nullptr};
const UIMessageSelector UIMessageHandler::Input{UIMessageCategory::Input, 0, nullptr};
const UIMessageSelector UIMessageHandler::Animation{UIMessageCategory::Animation, 0, nullptr};
const UIMessageSelector UIMessageHandler::InvalidOnly{UIMessageCategory::Invalid, 0, nullptr};

UIMessageHandler::UIMessageHandler(const Pelvane::AsciiString& handlerName, const UIMessageDelegate& delegate,
                                   const UIMessageSelector& selector)
    : name(handlerName), categoryMask(selector.categoryMask), fixedType(selector.fixedType), filter(selector.filter)
{
    delegates.Register(delegate);
}

bool UIMessageHandler::Matches(const UIMessageData& message) const
{
    // A fixed type switches the mask off altogether: with fixedType 3 and mask 2, type 3 matches
    // and type 5 does not. Without a fixed type, type 5 yields bit 2 and matches that mask.
    const bool matched = fixedType != 0 ? fixedType == message.type
                                        : (categoryMask & GetMessageTypeCategory(message.type)) != 0;
    if (!matched)
        return false;
    return filter == nullptr || filter(message);
}

UIMessageHandlerList::UIMessageHandlerList()
    : handlers(new UIMessageHandler*[InitialCapacity]()), capacity(InitialCapacity)
{
}

UIMessageHandlerList::~UIMessageHandlerList()
{
    delete[] handlers;
}

bool UIMessageHandlerList::Add(UIMessageHandler* handler)
{
    if (handler == nullptr)
        return false;
    // A handler listed twice would get a message twice, and one Remove would leave a second
    // pointer behind.
    for (uint32_t i = 0; i < count; ++i)
    {
        if (handlers[i] == handler)
            return false;
    }
    if (count == capacity)
    {
        // Integer arithmetic: 16 grows to 1 + 48 / 2 = 25, and 25 grows to 1 + 75 / 2 = 38.
        const uint32_t grown = 1 + capacity * 3 / 2;
        const uint32_t needed = count + 1;
        const uint32_t newCapacity = grown > needed ? grown : needed;
        UIMessageHandler** larger = new UIMessageHandler*[newCapacity]();
        for (uint32_t i = 0; i < count; ++i)
            larger[i] = handlers[i];
        delete[] handlers;
        // Dispatch may be running while the array is replaced; it reads handlers[i] afresh at each
        // step and so does not hold on to the old array.
        handlers = larger;
        capacity = newCapacity;
    }
    handlers[count++] = handler;
    ++changeCount;
    return true;
}

bool UIMessageHandlerList::Remove(UIMessageHandler* handler)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (handlers[i] != handler)
            continue;
        // Shifting, instead of moving the last entry into the gap, keeps the dispatch order: A, B,
        // C, D without B becomes A, C, D.
        for (uint32_t j = i + 1; j < count; ++j)
            handlers[j - 1] = handlers[j];
        handlers[--count] = nullptr;
        ++changeCount;
        return true;
    }
    return false;
}

bool UIMessageHandlerList::Dispatch(const UIMessageData& message)
{
    int32_t result = 0;
    // The count is read at every step: a handler may add or remove handlers.
    for (uint32_t i = 0; i < count; ++i)
    {
        UIMessageHandler* handler = handlers[i];
        result = 0;
        if (!handler->Matches(message))
            continue;
        bool handled = false;
        handler->delegates.Fire(message, result, handled);
        if (handled || result == 2)
            break;
    }
    // An empty list, or one with no match, leaves 0 and lets the pass go on. Consuming with
    // handled alone also returns true, while handled together with result 2 returns false.
    return result != 2;
}

} // namespace KestUI
