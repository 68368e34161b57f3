/*
 * Fills a numbered-placeholder template in one left-to-right pass. The printf-style format is
 * first turned into its "{n}" form by the helper, and literal stretches and argument texts are
 * then appended to out in turn. Inserted argument text is not scanned again, so braces inside an
 * argument stay as they are.
 */
#include "Core/Strings/StringFormat.h"

#include "Core/Strings/StringFormatHelper.h"

#include <cstring>
#include <string>

namespace Pelvane
{

namespace
{

constexpr size_t kArgumentSlots = 12;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

void StringFormat(const char* format, AsciiString& out, std::initializer_list<const char*> arguments)
{
    std::string converted;
    StringFormatHelper::ConvertPrintfFormat(format, converted);

    // Arguments must not point into out, since its old text goes here before they are read; format
    // may, being converted already.
    out = AsciiString();
    const char* p = converted.c_str();
    const char* end = p + converted.size();
    while (p < end)
    {
        const char* open = static_cast<const char*>(std::memchr(p, '{', static_cast<size_t>(end - p)));
        if (open == nullptr)
        {
            out.Append(p, static_cast<unsigned>(end - p));
            break;
        }
        out.Append(p, static_cast<unsigned>(open - p));
        const char* q = open + 1;
        size_t index = 0;
        while (q < end && IsDigit(*q))
        {
            // Past the slots the value only has to stay above them.
            if (index < kArgumentSlots)
                index = index * 10 + static_cast<size_t>(*q - '0');
            ++q;
        }
        const bool placeholder = q > open + 1 && q < end && *q == '}';
        if (!placeholder)
        {
            // Only the brace is consumed, so "{{0}" yields "{" followed by argument 0.
            out.AppendChar('{');
            p = open + 1;
            continue;
        }
        // "{12}" and, with two arguments, "{2}" fail this test and are copied whole.
        if (index < kArgumentSlots && index < arguments.size())
        {
            const char* argument = arguments.begin()[index];
            StringFormatHelper::AppendString(out, argument,
                                             argument != nullptr ? static_cast<uint32_t>(std::strlen(argument)) : 0);
        }
        else
        {
            out.Append(open, static_cast<unsigned>(q + 1 - open));
        }
        p = q + 1;
    }
    LogOutput(out.CStr());
}

} // namespace Pelvane
