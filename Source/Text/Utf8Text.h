// A UTF-8 text seen as code points: its count and byte length, and a cursor
// that walks it. The text is not owned. Malformed sequences read as U+FFFD.
#pragma once

#include <cstdint>

namespace Pelvane
{

class Utf8Text
{
public:
    struct Cursor
    {
        // Moves n code points on; stays on the terminating NUL.
        void Advance(uint32_t n = 1);

        const char* current = nullptr;
        const char* next = nullptr;
        uint32_t codePoint = 0;
    };

    Utf8Text() = default;
    explicit Utf8Text(const char* text) { SetText(text); }
    virtual ~Utf8Text() = default;

    virtual const char* GetText() const { return text; }
    virtual void Assign(const Utf8Text& other);
    virtual void SetText(const char* value);

    // A cursor on the first code point (code point 0 for an empty text).
    Cursor Begin() const;
    uint32_t GetCount() const { return count; }
    uint32_t GetLength() const { return length; }

private:
    const char* text = nullptr;
    uint32_t count = 0;
    uint32_t length = 0;
};

} // namespace Pelvane
