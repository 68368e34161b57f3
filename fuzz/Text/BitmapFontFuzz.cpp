// Reads arbitrary bytes as a BMFont text description: loading must never
// crash or read out of bounds, every glyph must sit on a page that exists,
// counts must stay within what the text could hold, and lookups of any id
// must be safe.
#include "Text/BitmapFont.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Pelvane::BitmapFont font;
    if (!font.LoadDescription(reinterpret_cast<const char*>(data), size, ""))
    {
        if (font.GetGlyphCount() != 0 || font.GetPageCount() != 0)
            __builtin_trap();
        return 0;
    }
    if (font.GetLineHeight() <= 0.0f)
        __builtin_trap();
    if (static_cast<size_t>(font.GetGlyphCount()) > size || static_cast<size_t>(font.GetPageCount()) > size)
        __builtin_trap();
    for (int32_t id : {-100000, -257, -256, -1, 0, 65, 255, 256, 300, 65535, 70000})
    {
        const Pelvane::BitmapGlyph* glyph = font.FindGlyph(id);
        if (glyph != nullptr && static_cast<int32_t>(glyph->page) >= font.GetPageCount())
            __builtin_trap();
    }
    Pelvane::Utf8Text text("Hello\nworld");
    font.MeasureText(text.Begin());
    return 0;
}
