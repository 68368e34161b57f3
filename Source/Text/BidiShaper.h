// Prepares right-to-left text for the left-to-right glyph pipeline: reorders
// a UTF-8 text into display order with the Unicode bidirectional algorithm
// for a right-to-left paragraph (Latin words and numbers keep their own
// order, brackets pair up and face the right way, the directional marks are
// obeyed and kept) and replaces Arabic letters by their contextual
// presentation forms. Several lines come out in reverse order, as the text
// layout's right-to-left mode expects. Stateless.
#pragma once

namespace Pelvane
{

class BidiShaper
{
public:
    static BidiShaper& GetInstance();

    virtual ~BidiShaper() = default;

    // On success *out receives a new NUL-terminated UTF-8 array (an array it
    // held is deleted first) and the answer is true; on failure *out is left
    // as it was. The caller owns the result (delete[]).
    virtual bool Shape(const char* text, char** out);
};

} // namespace Pelvane
