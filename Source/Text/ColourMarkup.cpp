/*
 * Strips angle-bracket tags from a text and notes the colour of the characters that remain. Apply
 * walks the text once, copies what lies outside the tags and files colours under the index of the
 * visible character; GetColourAt answers from that map. Names are looked up during the walk, so
 * they have to be defined before Apply.
 */
#include "Text/ColourMarkup.h"

#include "Core/Strings/Utf8.h"

#include <cstring>
#include <string>

namespace Pelvane
{

uint32_t ParseTextColourisationMode(const AsciiString& mode)
{
    if (mode == "Colourise")
    {
        return TextColourisationColourise;
    }
    if (mode == "StripTagsOnly")
    {
        return TextColourisationStripTagsOnly;
    }
    return TextColourisationNone;
}

void ColourMarkup::Apply(char* text)
{
    if (text == nullptr || *text == '\0')
    {
        return;
    }
    indexColours.clear();
    std::string output;
    output.reserve(std::strlen(text));
    int32_t depth = 0;
    const char* tagStart = nullptr;
    Colour current = Colour::Black;
    bool colouring = false;
    int32_t visible = 0;
    const char* cursor = text;
    for (;;)
    {
        const char* at = cursor;
        const uint32_t c = Utf8DecodeNext(&cursor);
        if (c == 0)
        {
            break;
        }
        bool copy = false;
        if (c == '<')
        {
            // The outermost '<' marks the start, so "<a<b>>" is one tag named "a<b>". A tag left
            // open swallows the rest of the text.
            if (depth < 1)
            {
                tagStart = cursor;
            }
            ++depth;
        }
        else if (c == '>')
        {
            --depth;
            if (depth < 0)
            {
                // A '>' with no open tag is ordinary text.
                depth = 0;
                copy = true;
            }
            else if (depth == 0)
            {
                const AsciiString tag(tagStart, static_cast<unsigned>(at - tagStart));
                // An empty "<>" leaves the current run as it is.
                if (!tag.IsEmpty())
                {
                    if (tag.CStr()[0] == '/')
                    {
                        current = Colour::Black;
                        colouring = false;
                    }
                    else
                    {
                        auto found = namedColours.find(tag);
                        current = found != namedColours.end() ? found->second : Colour::Black;
                        colouring = true;
                    }
                }
            }
        }
        else
        {
            copy = depth == 0;
        }
        if (copy)
        {
            output.append(at, static_cast<size_t>(cursor - at));
            if (colouring)
            {
                // Indices count code points, not bytes: "a<red>bc</>d" becomes "abcd" with entries
                // for 1 and 2.
                indexColours[visible] = current;
            }
            ++visible;
        }
    }
    // The output copies source bytes only, so it never outgrows the text.
    std::memcpy(text, output.data(), output.size());
    text[output.size()] = '\0';
}

bool ColourMarkup::GetColourAt(int32_t index, Colour& out) const
{
    auto found = indexColours.find(index);
    if (found == indexColours.end() || found->second == Colour::Black)
    {
        return false;
    }
    out = found->second;
    return true;
}

} // namespace Pelvane
