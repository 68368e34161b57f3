/*
 * Finds an event's control code from its kind flag and writes events out as text. GetCode uses the
 * flag to choose which union member to read, so eventType and body must agree. ToString puts the
 * text from TypeToString and the time stamp into a fixed pattern through FormatPlaceholders.
 */
#include "Platform/Input/InputEvent.h"

namespace Pelvane
{

namespace
{

// "{n}" takes argument n when there is one; anything else is copied as it
// stands, braces included.
AsciiString FormatPlaceholders(const char* pattern, const AsciiString* arguments, unsigned count)
{
    AsciiString out;
    const char* p = pattern;
    while (*p != '\0')
    {
        if (*p == '{')
        {
            const char* q = p + 1;
            unsigned number = 0;
            bool overflow = false;
            while (*q >= '0' && *q <= '9')
            {
                // Tested before multiplying and never cleared, so a number too long for the type
                // cannot wrap round to a valid index.
                overflow = overflow || number > 100000;
                number = number * 10 + static_cast<unsigned>(*q - '0');
                ++q;
            }
            if (q > p + 1 && *q == '}')
            {
                if (!overflow && number < count)
                {
                    // The inserted text is not scanned again, so braces inside an argument, such
                    // as those from TypeToString, come out unchanged. With two arguments "{1}" is
                    // replaced and "{7}" is copied.
                    out.Append(arguments[number]);
                }
                else
                {
                    out.Append(p, static_cast<unsigned>(q + 1 - p));
                }
                p = q + 1;
                continue;
            }
        }
        out.AppendChar(*p);
        ++p;
    }
    return out;
}

} // namespace

uint32_t InputEvent::GetCode() const
{
    const uint32_t kind = eventType & ~StateMask;
    // Kinds from bit 20 up must match exactly: POINTER alone gives the Pointer code, while POINTER
    // combined with another kind gives None.
    if ((kind >> 20) != 0)
    {
        return kind == POINTER ? InputControl::Pointer : InputControl::None;
    }
    if ((kind & BUTTON) != 0)
    {
        return body.button.code;
    }
    if ((kind & (AXIS | KINECT)) != 0)
    {
        return body.axis.code;
    }
    return InputControl::None;
}

AsciiString InputEvent::TypeToString(uint32_t eventType)
{
    static const struct
    {
        uint32_t flag;
        const char* name;
    } names[] = {
        {PRESSED, "PRESSED"}, {DOWN, "DOWN"}, {RELEASED, "RELEASED"}, {UP, "UP"},
        {MOVED, "MOVED"}, {BUTTON, "BUTTON"}, {AXIS, "AXIS"}, {AXIS2D, "AXIS2D"},
        {KINECT, "KINECT"}, {POINTER, "POINTER"},
    };
    // PRESSED | BUTTON is 0x10001 and gives "{ value=65537, PRESSED, BUTTON }". Bits without a
    // name show only in the number.
    AsciiString text("{ value=");
    text.AppendUnsigned(eventType);
    for (const auto& entry : names)
    {
        if ((eventType & entry.flag) != 0)
        {
            text.Append(", ");
            text.Append(entry.name);
        }
    }
    text.Append(" }");
    return text;
}

AsciiString InputEvent::ToString() const
{
    AsciiString arguments[2];
    arguments[0] = TypeToString(eventType);
    arguments[1].AppendUnsigned(timeStamp);
    return FormatPlaceholders("InputEvent\n{\n  eventType = {0};\n  timeStamp = {1};\n}", arguments, 2);
}

} // namespace Pelvane
