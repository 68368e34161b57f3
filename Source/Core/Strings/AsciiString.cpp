// AsciiString: construction, appending, comparison and derived strings, in
// that order.
#include "Core/Strings/AsciiString.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"

#include <charconv>
#include <cstring>

namespace Pelvane
{

// Constant-initialised, so other static objects may use it in their constructors whatever the
// order of initialisation.
constinit const AsciiString AsciiString::EmptyString;

namespace
{

// Adds 0x20 to A-Z only ('A' 0x41 becomes 'a' 0x61); bytes from 0x80 up stay as they are, whatever
// the locale.
inline unsigned char FoldCase(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 0x20) : c;
}

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Compares n bytes with A-Z folded: -1, 0 or 1 by the first difference.
int CompareFolded(const char* a, const char* b, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
    {
        const unsigned char fa = FoldCase(static_cast<unsigned char>(a[i]));
        const unsigned char fb = FoldCase(static_cast<unsigned char>(b[i]));
        if (fa != fb)
        {
            return fa < fb ? -1 : 1;
        }
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and assignment

AsciiString::AsciiString(const char* text) : AsciiString()
{
    if (text != nullptr)
    {
        Assign(text, unsigned(std::strlen(text)));
    }
}

AsciiString::AsciiString(const char* bytes, unsigned length) : AsciiString()
{
    Assign(bytes, length);
}

AsciiString::AsciiString(const AsciiString& other) : m_hash(0)
{
    m_buffer.Resize(other.m_buffer.Size(), 0);
    // The buffer size counts the terminator, so the copy brings it along.
    std::memcpy(m_buffer.Data(), other.m_buffer.Data(), other.m_buffer.Size());
    // Read atomically because GetHash, though const, may be storing the hash of other on another
    // thread.
    m_hash = std::atomic_ref<uint32_t>(other.m_hash).load(std::memory_order_relaxed);
}

AsciiString::AsciiString(AsciiString&& other) noexcept : m_hash(other.m_hash)
{
    m_buffer.TakeFrom(other.m_buffer);
    // The source gets a one-byte buffer again, so a moved-from string is a valid empty one with
    // its terminator.
    other.m_buffer.Resize(1, 0);
    other.m_buffer.Data()[0] = '\0';
    other.m_hash = 0;
}

AsciiString& AsciiString::operator=(const AsciiString& other)
{
    if (this != &other)
    {
        Assign(other.CStr(), other.Length());
        // Assign has cleared the hash; the bytes are equal, so a known one is taken over instead
        // of computed again.
        m_hash = std::atomic_ref<uint32_t>(other.m_hash).load(std::memory_order_relaxed);
    }
    return *this;
}

AsciiString& AsciiString::operator=(AsciiString&& other) noexcept
{
    if (this != &other)
    {
        m_buffer.TakeFrom(other.m_buffer);
        m_hash = other.m_hash;
        other.m_buffer.Resize(1, 0);
        other.m_buffer.Data()[0] = '\0';
        other.m_hash = 0;
    }
    return *this;
}

AsciiString& AsciiString::operator=(const char* text)
{
    Assign(text, text != nullptr ? unsigned(std::strlen(text)) : 0u);
    return *this;
}

// Null or zero length empties the string. So does a length above kMaxLength, after logging: the
// old text is not kept.
void AsciiString::Assign(const char* bytes, unsigned length)
{
    if (bytes == nullptr || length == 0)
    {
        Resize(0);
        m_hash = 0;
        return;
    }
    if (length > kMaxLength)
    {
        PELVANE_LOG_ERROR("AsciiString::Assign: %u bytes is more than a string holds", length);
        Resize(0);
        m_hash = 0;
        return;
    }
    if (Overlaps(bytes))
    {
        // Resizing may move or free the very bytes we are copying.
        AsciiString copy(bytes, length);
        *this = static_cast<AsciiString&&>(copy);
        return;
    }
    Resize(length);
    std::memcpy(m_buffer.Data(), bytes, length);
    // Needed even after Resize: when the new text has the old length, Resize returns before it
    // clears the hash. Replacing "abc" by "xyz" would otherwise keep the hash of "abc".
    m_hash = 0;
}

// Sets the length and the terminator; added characters are for the caller to write. Append and
// Remove count on the characters up to the shorter of the two lengths being kept. An excessive
// length is logged and changes nothing.
void AsciiString::Resize(unsigned len)
{
    if (m_buffer.Size() != 0 && len == Length())
    {
        return;
    }
    if (len > kMaxLength)
    {
        PELVANE_LOG_ERROR("AsciiString::Resize: %u characters is more than a string holds", len);
        return;
    }
    m_hash = 0;
    m_buffer.Resize(len + 1, len);
    m_buffer.Data()[len] = '\0';
}

// The cached hash is dropped once, at this call. Finish writing before the string is hashed or
// compared, or the hash of a half-written text stays cached; do not use the pointer after a
// Resize.
char* AsciiString::GetWriteBuffer()
{
    m_hash = 0;
    return m_buffer.Data();
}

bool AsciiString::Overlaps(const char* bytes) const
{
    // Compared as integers, because ordering pointers into unrelated objects has no specified
    // result.
    const auto p = reinterpret_cast<uintptr_t>(bytes);
    const auto begin = reinterpret_cast<uintptr_t>(m_buffer.Data());
    return p >= begin && p < begin + m_buffer.Size();
}

// ---------------------------------------------------------------------------
// Appending

void AsciiString::Append(const char* bytes, unsigned n)
{
    // A first byte of zero counts as an empty text, whatever n says.
    if (n == 0 || bytes == nullptr || bytes[0] == '\0')
    {
        return;
    }
    const unsigned oldLength = Length();
    // Written as a subtraction because oldLength + n could wrap around.
    if (n > kMaxLength - oldLength)
    {
        PELVANE_LOG_ERROR("AsciiString::Append: %u + %u characters is more than a string holds", oldLength, n);
        return;
    }
    if (Overlaps(bytes))
    {
        // Resize could move the buffer that bytes points into. The copy has its own buffer, so the
        // second call goes straight through.
        const AsciiString copy(bytes, n);
        Append(copy.CStr(), n);
        return;
    }
    Resize(oldLength + n);
    std::memcpy(m_buffer.Data() + oldLength, bytes, n);
}

void AsciiString::Append(const char* text)
{
    if (text != nullptr && text[0] != '\0')
    {
        Append(text, unsigned(std::strlen(text)));
    }
}

void AsciiString::Append(const AsciiString& other)
{
    if (other.IsEmpty())
    {
        return;
    }
    const unsigned n = other.Length();
    const unsigned oldLength = Length();
    if (n > kMaxLength - oldLength)
    {
        PELVANE_LOG_ERROR("AsciiString::Append: %u + %u characters is more than a string holds", oldLength, n);
        return;
    }
    // s.Append(s) would read from the buffer being resized; through the copy "ab" becomes "abab".
    if (&other == this || Overlaps(other.CStr()))
    {
        const AsciiString copy(other);
        Append(copy);
        return;
    }
    Resize(oldLength + n);
    std::memcpy(m_buffer.Data() + oldLength, other.CStr(), n);
}

void AsciiString::AppendChar(char c)
{
    const unsigned oldLength = Length();
    if (oldLength >= kMaxLength)
    {
        PELVANE_LOG_ERROR("AsciiString::AppendChar: the string is full");
        return;
    }
    Resize(oldLength + 1);
    m_buffer.Data()[oldLength] = c;
}

void AsciiString::AppendFormatted(const char* digits, const char* end)
{
    // std::to_chars writes no terminator, so the length comes from the end pointer.
    Append(AsciiString(digits, unsigned(end - digits)));
}

void AsciiString::AppendInt(int value)
{
    // The longest int, -2147483648, takes 11 characters.
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof(digits), value);
    AppendFormatted(digits, result.ptr);
}

void AsciiString::AppendUnsigned(unsigned value)
{
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof(digits), value);
    AppendFormatted(digits, result.ptr);
}

void AsciiString::AppendUnsignedLong(unsigned long value)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof(digits), value);
    AppendFormatted(digits, result.ptr);
}

void AsciiString::AppendFloat(float value)
{
    // The widest float in fixed notation is 39 digits, a sign, a point and
    // six decimals.
    char digits[64];
    // 1.5 gives "1.500000", with a point in every locale.
    const auto result = std::to_chars(digits, digits + sizeof(digits), double(value), std::chars_format::fixed, 6);
    AppendFormatted(digits, result.ptr);
}

void AsciiString::AppendBool(bool value)
{
    Append(value ? "true" : "false");
}

// ---------------------------------------------------------------------------
// Comparison and hashing

uint32_t AsciiString::GetHash() const
{
    // 0 stands for not computed yet. Threads that find 0 at the same time compute the same value
    // from the same text, so relaxed loads and stores are enough. A text that really hashes to 0
    // is hashed anew on each call.
    std::atomic_ref<uint32_t> cached(m_hash);
    uint32_t hash = cached.load(std::memory_order_relaxed);
    if (hash != 0 || IsEmpty())
    {
        return hash;
    }
    const char* text = CStr();
    // Stops at the first zero byte, so texts that differ only after one share a hash.
    hash = HashString(text, unsigned(std::strlen(text)));
    cached.store(hash, std::memory_order_relaxed);
    return hash;
}

// Compares a.Length() bytes, so the lengths must be found equal first.
bool AsciiString::SameBytes(const AsciiString& a, const AsciiString& b)
{
    return std::memcmp(a.CStr(), b.CStr(), a.Length()) == 0;
}

// Orders by size, then by hash, and reads the bytes only when both agree. That suits equality and
// sorted containers but is not alphabetical: "b" comes before "aa" because it is shorter.
int AsciiString::Compare(const AsciiString& a, const AsciiString& b)
{
    const uint32_t sizeA = a.m_buffer.Size();
    const uint32_t sizeB = b.m_buffer.Size();
    if (sizeA != sizeB)
    {
        return sizeA < sizeB ? -1 : 1;
    }
    const uint32_t hashA = a.GetHash();
    const uint32_t hashB = b.GetHash();
    if (hashA != hashB)
    {
        return hashA < hashB ? -1 : 1;
    }
    return std::memcmp(a.CStr(), b.CStr(), a.Length());
}

int AsciiString::CompareNoCase(const AsciiString& a, const AsciiString& b)
{
    const uint32_t sizeA = a.m_buffer.Size();
    const uint32_t sizeB = b.m_buffer.Size();
    if (sizeA != sizeB)
    {
        return sizeA < sizeB ? -1 : 1;
    }
    // Testing the hash here is right only while HashString gives texts that differ just in A-Z
    // case the same hash.
    const uint32_t hashA = a.GetHash();
    const uint32_t hashB = b.GetHash();
    if (hashA != hashB)
    {
        return hashA < hashB ? -1 : 1;
    }
    return CompareFolded(a.CStr(), b.CStr(), a.Length());
}

// hash must be HashString of the same bytes, or 0 for an empty text, since GetHash answers 0 for
// an empty string. The len test lets bytes be null when len is 0.
bool AsciiString::Equals(const char* bytes, unsigned len, uint32_t hash) const
{
    return len == Length() && GetHash() == hash && (len == 0 || std::memcmp(CStr(), bytes, len) == 0);
}

bool AsciiString::EqualsNoCase(const char* bytes, unsigned len, uint32_t hash) const
{
    return len == Length() && GetHash() == hash && CompareFolded(CStr(), bytes, len) == 0;
}

bool operator==(const AsciiString& a, const char* text)
{
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    return length == a.Length() && std::memcmp(a.CStr(), text != nullptr ? text : "", length) == 0;
}

bool AsciiString::EndsWith(const char* bytes, unsigned n) const
{
    const unsigned length = Length();
    // Tested first, or length - n would wrap. For "readme.txt" and ".txt" the comparison starts at
    // 10 - 4 = 6.
    if (length < n)
    {
        return false;
    }
    return n == 0 || std::memcmp(CStr() + (length - n), bytes, n) == 0;
}

bool AsciiString::StartsWithNoCase(const char* bytes, unsigned n) const
{
    if (Length() < n)
    {
        return false;
    }
    const char* text = CStr();
    if (n == 0 || bytes == text)
    {
        return true;
    }
    for (unsigned i = 0; i < n; ++i)
    {
        const unsigned char a = FoldCase(static_cast<unsigned char>(text[i]));
        const unsigned char b = FoldCase(static_cast<unsigned char>(bytes[i]));
        if (a != b)
        {
            return false;
        }
        // A zero byte reached in both at the same place ends the comparison as a match.
        if (a == '\0')
        {
            return true;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Derived strings

AsciiString AsciiString::Substring(unsigned start, unsigned end) const
{
    const unsigned length = Length();
    // end is exclusive and clamped first, then start against it, so end - start cannot wrap. On
    // "abcdef", (4, 99) gives "ef" and (5, 2) gives "".
    end = end < length ? end : length;
    start = start < end ? start : end;
    return AsciiString(CStr() + start, end - start);
}

AsciiString AsciiString::ToLower() const
{
    AsciiString result(*this);
    // This also drops the hash that the copy brought along from the original.
    char* text = result.GetWriteBuffer();
    for (unsigned i = 0, n = result.Length(); i < n; ++i)
    {
        text[i] = static_cast<char>(FoldCase(static_cast<unsigned char>(text[i])));
    }
    return result;
}

AsciiString AsciiString::Replace(char from, char to) const
{
    AsciiString result(*this);
    char* text = result.GetWriteBuffer();
    for (unsigned i = 0, n = result.Length(); i < n; ++i)
    {
        if (text[i] == from)
        {
            text[i] = to;
        }
    }
    return result;
}

AsciiString AsciiString::Remove(char c) const
{
    if (c == '\0')
    {
        return *this;
    }
    AsciiString result;
    // Takes the full length first and shrinks at the end: "a-b-c" without '-' starts at 5 and is
    // cut to 3.
    result.Resize(Length());
    char* out = result.GetWriteBuffer();
    const char* text = CStr();
    unsigned kept = 0;
    for (unsigned i = 0, n = Length(); i < n; ++i)
    {
        if (text[i] != c)
        {
            out[kept++] = text[i];
        }
    }
    result.Resize(kept);
    return result;
}

AsciiString AsciiString::Trim() const
{
    const char* text = CStr();
    const unsigned length = Length();
    unsigned start = 0;
    while (start < length && IsBlank(text[start]))
    {
        ++start;
    }
    // Catches the empty and the all-blank string, so that length - 1 below cannot wrap.
    if (start >= length)
    {
        return EmptyString;
    }
    unsigned last = length - 1;
    while (last > start && IsBlank(text[last]))
    {
        --last;
    }
    return AsciiString(text + start, last - start + 1);
}

// The result has exactly width characters. align 1 pads and cuts on the left: "abc" in 5 gives "
// abc", "abcdef" in 4 gives "cdef". Other values pad and cut on the right, giving "abc  " and
// "abcd".
AsciiString AsciiString::PadToWidth(unsigned width, int align) const
{
    if (width == 0)
    {
        return EmptyString;
    }
    AsciiString result;
    result.Resize(width);
    char* out = result.GetWriteBuffer();
    std::memset(out, ' ', width);
    const unsigned length = Length();
    if (align == 1)
    {
        if (length >= width)
        {
            std::memcpy(out, CStr() + (length - width), width);
        }
        else
        {
            std::memcpy(out + (width - length), CStr(), length);
        }
    }
    else
    {
        std::memcpy(out, CStr(), length < width ? length : width);
    }
    return result;
}

AsciiString AsciiString::PrefixLines(const AsciiString& prefix, uint32_t mode) const
{
    // The mode bits switch prefixes off: 0 prefixes everywhere, 2 skips the start, 1 skips the
    // places after newlines and 3 gives a plain copy.
    const bool beforeFirst = (mode & 2u) == 0;
    const bool afterNewlines = (mode & 1u) == 0;
    const char* text = CStr();
    const unsigned length = Length();
    const unsigned prefixLength = prefix.Length();

    // Sized once up front: appending piece by piece would reallocate a
    // long text for every line.
    uint64_t total = length + (beforeFirst ? prefixLength : 0u);
    if (afterNewlines)
    {
        for (unsigned i = 0; i < length; ++i)
        {
            // "a\nb" with "> " counts 3 + 2 + 2 = 7 for "> a\n> b". This loop and the writing loop
            // below must agree on where a prefix goes, or the writes would leave the buffer.
            total += text[i] == '\n' ? prefixLength : 0u;
        }
    }
    if (total > kMaxLength)
    {
        PELVANE_LOG_ERROR("AsciiString::PrefixLines: the result would be %llu characters",
                          static_cast<unsigned long long>(total));
        return *this;
    }
    AsciiString result;
    result.Resize(unsigned(total));
    char* out = result.GetWriteBuffer();
    if (beforeFirst)
    {
        std::memcpy(out, prefix.CStr(), prefixLength);
        out += prefixLength;
    }
    for (unsigned i = 0; i < length; ++i)
    {
        *out++ = text[i];
        if (text[i] == '\n' && afterNewlines)
        {
            std::memcpy(out, prefix.CStr(), prefixLength);
            out += prefixLength;
        }
    }
    return result;
}

int AsciiString::Find(char c) const
{
    const char* text = CStr();
    for (unsigned i = 0, n = Length(); i < n; ++i)
    {
        if (text[i] == c)
        {
            return int(i);
        }
        // The search ends at an embedded zero byte; FindLast has no such stop and covers the full
        // length.
        if (text[i] == '\0')
        {
            return -1;
        }
    }
    return -1;
}

int AsciiString::FindLast(char c) const
{
    const char* text = CStr();
    // i is one past the index looked at, so the unsigned counter ends at 0 without wrapping.
    for (unsigned i = Length(); i > 0; --i)
    {
        if (text[i - 1] == c)
        {
            return int(i - 1);
        }
    }
    return -1;
}

} // namespace Pelvane
