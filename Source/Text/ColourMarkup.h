// Colour tags in a text: "<name>" starts a run coloured by a registered name,
// a tag starting with '/' ends it. Apply strips the tags in place and records
// the colour of every visible character of a run; opaque black means none.
#pragma once

#include "Core/Math/Colour.h"
#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <map>

namespace Pelvane
{

enum : uint32_t
{
    TextColourisationNone = 0,
    TextColourisationColourise = 1,
    TextColourisationStripTagsOnly = 2,
};

// "Colourise" 1, "StripTagsOnly" 2 (exactly), anything else 0.
uint32_t ParseTextColourisationMode(const AsciiString& mode);

class ColourMarkup
{
public:
    void DefineColour(const AsciiString& name, const Colour& colour) { namedColours[name] = colour; }
    // Strips the tags of a NUL-terminated UTF-8 text in place.
    void Apply(char* text);
    // False, leaving out untouched, when no colour (or opaque black) is
    // recorded for the index.
    bool GetColourAt(int32_t index, Colour& out) const;

    const std::map<int32_t, Colour>& GetIndexColours() const { return indexColours; }

private:
    std::map<int32_t, Colour> indexColours;
    std::map<AsciiString, Colour> namedColours;
};

} // namespace Pelvane
