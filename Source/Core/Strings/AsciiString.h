// The engine's byte-string value type: names, paths, keys and messages.
//
// Texts of up to 31 characters live inside the object; longer ones on the
// heap. The string keeps a lazily computed case-insensitive hash
// (HashString), which equality and ordering use as a fast pre-test, so the
// ordering of maps keyed by an AsciiString is by length, then hash, then
// bytes: it is NOT alphabetical.
//
// Rules a caller keeps: the text is always NUL-terminated at Length(); it may
// hold NUL bytes of its own, but the hash covers only the part before the
// first one. Pointers from CStr() and GetWriteBuffer() are invalidated by any
// change of the text. A string shared between threads may be read (and
// hashed) concurrently, but not changed.
#pragma once

#include "Core/Memory/MicroBuffer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace Pelvane
{

class AsciiString
{
public:
    // Texts stay inline up to this many characters (plus the NUL).
    static constexpr unsigned kInlineLength = 31;
    // The longest text a string holds; longer requests are refused.
    static constexpr unsigned kMaxLength = 0x7FFFFFFFu;

    // The one shared empty string.
    static const AsciiString EmptyString;

    constexpr AsciiString() : m_buffer(1), m_hash(0) {}
    AsciiString(const char* text);
    AsciiString(const char* bytes, unsigned length);
    AsciiString(const AsciiString& other);
    AsciiString(AsciiString&& other) noexcept;
    ~AsciiString() = default;

    AsciiString& operator=(const AsciiString& other);
    AsciiString& operator=(AsciiString&& other) noexcept;
    AsciiString& operator=(const char* text);

    // Copies exactly length bytes, embedded NULs included. A null pointer
    // gives the empty string. The bytes may lie inside this string's own text.
    void Assign(const char* bytes, unsigned length);

    const char* CStr() const { return m_buffer.Data(); }
    unsigned Length() const { return m_buffer.Size() - 1; }
    bool IsEmpty() const { return m_buffer.Size() <= 1; }

    // Sets the length. New bytes are uninitialised (fill them through
    // GetWriteBuffer); the NUL is written at len. An unchanged length keeps
    // the cached hash.
    void Resize(unsigned len);

    // The text for writing in place, e.g. after Resize. Forgets the cached
    // hash, since the caller is about to change the bytes.
    char* GetWriteBuffer();

    // --- Appending. Null and empty inputs change nothing. The appended
    // bytes may lie inside this string's own text.
    void Append(const char* bytes, unsigned n);
    void Append(const char* text);
    void Append(const AsciiString& other);
    void AppendChar(char c);
    void AppendInt(int value);
    void AppendUnsigned(unsigned value);
    void AppendUnsignedLong(unsigned long value);
    // Fixed notation with six decimals, however long the value is.
    void AppendFloat(float value);
    void AppendBool(bool value);

    // --- Comparison and hashing.
    // The cached HashString of the text; 0 for the empty string.
    uint32_t GetHash() const;

    // Length, then hash (unsigned), then bytes: negative, zero or positive.
    static int Compare(const AsciiString& a, const AsciiString& b);
    // The same, bytes compared with A-Z folded: -1, 0 or 1.
    static int CompareNoCase(const AsciiString& a, const AsciiString& b);

    // Whether the text equals bytes[0..len), given those bytes' HashString.
    bool Equals(const char* bytes, unsigned len, uint32_t hash) const;
    bool EqualsNoCase(const char* bytes, unsigned len, uint32_t hash) const;

    bool EndsWith(const char* bytes, unsigned n) const;
    bool StartsWithNoCase(const char* bytes, unsigned n) const;

    // --- Derived strings; the source is left unchanged.
    static constexpr unsigned kToEnd = 0xFFFFFFFFu;
    // Bytes [start, end). Bounds are clamped to the text, so an end past
    // the text reads to its end and a start past end gives the empty string.
    AsciiString Substring(unsigned start, unsigned end = kToEnd) const;
    AsciiString ToLower() const;
    AsciiString Replace(char from, char to) const;
    AsciiString Remove(char c) const;
    // Without leading and trailing spaces and tabs.
    AsciiString Trim() const;
    // Exactly width characters: align 1 is right-aligned (a longer text
    // keeps its rightmost width characters), anything else left-aligned (a
    // longer text is cut at the right). Shorter texts are filled with spaces.
    AsciiString PadToWidth(unsigned width, int align) const;
    // prefix before the first line (unless mode bit 0 is set) and after
    // every '\n' (unless mode bit 1 is set).
    AsciiString PrefixLines(const AsciiString& prefix, uint32_t mode) const;

    // The index of the first byte c (a NUL ends the search), or -1.
    int Find(char c) const;
    // The index of the last byte c, or -1.
    int FindLast(char c) const;

    // --- Operators for maps and everyday use, all in the engine's ordering.
    friend bool operator==(const AsciiString& a, const AsciiString& b)
    {
        return a.m_buffer.Size() == b.m_buffer.Size() && a.GetHash() == b.GetHash() && SameBytes(a, b);
    }
    friend bool operator==(const AsciiString& a, const char* text);
    friend bool operator<(const AsciiString& a, const AsciiString& b) { return Compare(a, b) < 0; }
    friend bool operator>(const AsciiString& a, const AsciiString& b) { return Compare(a, b) > 0; }
    friend bool operator<=(const AsciiString& a, const AsciiString& b) { return Compare(a, b) <= 0; }
    friend bool operator>=(const AsciiString& a, const AsciiString& b) { return Compare(a, b) >= 0; }

private:
    static bool SameBytes(const AsciiString& a, const AsciiString& b);
    bool Overlaps(const char* bytes) const;
    void AppendFormatted(const char* digits, const char* end);

    MicroBuffer<char, kInlineLength + 1> m_buffer;
    // 0 while not computed. Written by const GetHash through a relaxed
    // atomic, so shared strings may be hashed from several threads.
    mutable uint32_t m_hash;
};

} // namespace Pelvane

template <>
struct std::hash<Pelvane::AsciiString>
{
    size_t operator()(const Pelvane::AsciiString& s) const noexcept { return s.GetHash(); }
};
