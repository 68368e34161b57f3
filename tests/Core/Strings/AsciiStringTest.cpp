/*
 * Pins down the behaviour of AsciiString: where its text is stored, when its cached hash is
 * dropped, how strings are ordered, and what the editing and searching methods return at their
 * limits. Two properties run through the tests: text up to 31 characters sits inside the object,
 * and the hash ignores ASCII case while equality does not. Expected hashes come from HashString,
 * called directly on the text, so a stale cached value shows up as a mismatch. One test also lets
 * several threads ask for the hash of the same strings.
 */
#include "Core/Memory/MicroBuffer.h"
#include "Core/Strings/AsciiString.h"
#include "Core/Strings/StringHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

using Pelvane::AsciiString;

namespace
{

// Whether the text lives inside the object rather than in a heap block.
bool IsInline(const AsciiString& s)
{
    const auto* text = reinterpret_cast<const char*>(s.CStr());
    const auto* object = reinterpret_cast<const char*>(&s);
    return text >= object && text < object + sizeof(AsciiString);
}

// Copies by length rather than up to the first NUL, so comparisons made through it also cover
// embedded NULs.
std::string Text(const AsciiString& s)
{
    return std::string(s.CStr(), s.Length());
}

} // namespace

TEST(AsciiString, EmptyStringHasOnlyItsTerminatorAndHashZero)
{
    const AsciiString empty;
    EXPECT_EQ(empty.Length(), 0u);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_STREQ(empty.CStr(), "");
    EXPECT_EQ(empty.GetHash(), 0u);
    EXPECT_EQ(AsciiString(nullptr).Length(), 0u);
    // A null pointer gives an empty string even when the length passed with it is not zero.
    EXPECT_EQ(AsciiString(nullptr, 12).Length(), 0u);
    EXPECT_TRUE(AsciiString::EmptyString.IsEmpty());
    EXPECT_EQ(AsciiString::EmptyString, empty);
}

TEST(AsciiString, ThirtyOneCharactersStayInlineAndThirtyTwoGoToTheHeap)
{
    // 31 characters and the terminator fill the 32 inline bytes exactly, so one more character
    // needs a heap block.
    const std::string text31(31, 'x');
    AsciiString s(text31.c_str());
    EXPECT_TRUE(IsInline(s));
    s.AppendChar('y');
    EXPECT_FALSE(IsInline(s));
    EXPECT_EQ(Text(s), text31 + "y");
    // Back to 31: inline again (the sanitiser build reports a block that
    // is not freed).
    s.Resize(31);
    EXPECT_TRUE(IsInline(s));
    EXPECT_EQ(Text(s), text31);
    // Shrinking has to write a new terminator, since this position held the 'y' before.
    EXPECT_EQ(s.CStr()[31], '\0');

    const AsciiString copy(AsciiString((text31 + "z").c_str()));
    EXPECT_FALSE(IsInline(copy));
    EXPECT_EQ(copy.Length(), 32u);
}

// The second argument of Resize is the slack: how much unused room a shrinking buffer may keep
// before its block is replaced.
TEST(AsciiString, MicroBufferKeepsAShrinkingBlockOnlyWithinTheSlack)
{
    Pelvane::MicroBuffer<char, 32> buffer;
    buffer.Resize(100, 0);
    char* block = buffer.Data();
    for (unsigned i = 0; i < buffer.Size(); ++i)
    {
        block[i] = 'a';
    }
    EXPECT_EQ(buffer.Capacity(), 100u);
    // Going from 100 to 60 leaves 40 unused, within the slack of 60, so the block stays where it
    // is.
    buffer.Resize(60, 60);
    EXPECT_EQ(buffer.Data(), block);
    // With no slack, any unused room forces a new block of exactly 40, and the contents must be
    // carried over.
    buffer.Resize(40, 0);
    EXPECT_NE(buffer.Data(), block);
    EXPECT_EQ(buffer.Capacity(), 40u);
    EXPECT_EQ(std::string(buffer.Data(), 40), std::string(40, 'a'));
    buffer.Resize(41, 41);
    EXPECT_EQ(buffer.Capacity(), 41u);
    // Ten bytes fit in the 32 inline ones. A capacity of 0 means that no heap block is held.
    buffer.Resize(10, 0);
    EXPECT_EQ(buffer.Capacity(), 0u);
    EXPECT_EQ(std::string(buffer.Data(), 10), std::string(10, 'a'));
}

// The hash is kept once computed, so each way of changing the text has to discard it. GetHash is
// called before each change here to make sure there is a cached value that could go stale.
TEST(AsciiString, CopiesCarryTheHashAndChangesForgetIt)
{
    AsciiString a("Sound/Splat");
    const uint32_t hash = a.GetHash();
    EXPECT_EQ(hash, Pelvane::HashString("sound/splat", 11));
    AsciiString b(a);
    AsciiString c;
    c = a;
    EXPECT_EQ(b.GetHash(), hash);
    EXPECT_EQ(c.GetHash(), hash);
    a.AppendChar('2');
    EXPECT_EQ(a.GetHash(), Pelvane::HashString("sound/splat2", 12));
    a.Resize(5);
    EXPECT_EQ(a.GetHash(), Pelvane::HashString("sound", 5));
    // The string cannot see writes made through this pointer, so handing it out must itself drop
    // the hash. The write replaces all five characters and leaves the length and terminator alone.
    std::memcpy(a.GetWriteBuffer(), "Music", 5);
    EXPECT_EQ(a.GetHash(), Pelvane::HashString("music", 5));
    AsciiString moved(std::move(b));
    EXPECT_EQ(moved.GetHash(), hash);
    EXPECT_TRUE(b.IsEmpty()); // NOLINT: a moved-from string is empty
}

TEST(AsciiString, AssignKeepsEmbeddedNulsButHashesOnlyTheFirstPart)
{
    AsciiString s;
    s.Assign("ab\0cd", 5);
    EXPECT_EQ(s.Length(), 5u);
    EXPECT_EQ(Text(s), std::string("ab\0cd", 5));
    // Hashing stops at the NUL, so the five bytes hash like "ab". Strings that differ only after a
    // NUL therefore share a hash.
    EXPECT_EQ(s.GetHash(), Pelvane::HashString("ab", 2));
    EXPECT_EQ(s.Find('c'), -1); // the NUL ends the search
    // The backward search starts from the stored length and so reaches the 'c' at index 3, behind
    // the NUL.
    EXPECT_EQ(s.FindLast('c'), 3);
}

TEST(AsciiString, AssignAndAppendAcceptBytesFromTheStringItself)
{
    // Each case crosses the inline limit, so a naive copy would read bytes
    // that the resize has already moved or freed.
    const std::string longText = "0123456789abcdefghijklmnopqrstuvwxyzABCDEF";
    AsciiString a(longText.c_str());
    // The 42-character text is on the heap and the ten characters wanted fit inline, so the source
    // lies in the very block being given up.
    a.Assign(a.CStr() + 20, 10);
    EXPECT_EQ(Text(a), longText.substr(20, 10));

    AsciiString b("0123456789abcdefghijklmnopqrstu"); // 31: inline
    // 31 + 31 = 62 characters: the source is the inline buffer, which the growing string leaves
    // for a heap block.
    b.Append(b);
    EXPECT_EQ(Text(b), "0123456789abcdefghijklmnopqrstu0123456789abcdefghijklmnopqrstu");
    b.Append(b.CStr() + 1, 3);
    EXPECT_EQ(Text(b).substr(62), "123");

    AsciiString c(longText.c_str());
    c = c.CStr() + 5;
    EXPECT_EQ(Text(c), longText.substr(5));
}

TEST(AsciiString, AppendsIgnoreNullAndEmptyAndFormatNumbers)
{
    AsciiString s("x");
    s.Append(nullptr);
    s.Append("");
    s.Append("abc", 0);
    // Text that begins with a NUL counts as empty, whatever length is passed with it.
    s.Append("\0bc", 3);
    s.Append(AsciiString());
    EXPECT_EQ(Text(s), "x");

    s.AppendInt(-42);
    s.AppendChar(',');
    // This value is above INT32_MAX, and the one after the next comma is above INT64_MAX, so
    // formatting either as signed would print a minus sign.
    s.AppendUnsigned(4000000000u);
    s.AppendChar(',');
    s.AppendUnsignedLong(18000000000000000000ul);
    s.AppendChar(',');
    s.AppendFloat(1.5f);
    s.AppendChar(',');
    s.AppendBool(true);
    s.AppendBool(false);
    EXPECT_EQ(Text(s), "x-42,4000000000,18000000000000000000,1.500000,truefalse");
}

TEST(AsciiString, AppendFloatKeepsEveryDigitOfLongValues)
{
    AsciiString s;
    // The longest output a finite float can give: a sign, 39 digits, the point and six decimals
    // make 47 characters, more than the inline buffer holds.
    s.AppendFloat(-FLT_MAX);
    EXPECT_EQ(Text(s), "-340282346638528859811704183484516925440.000000");
    AsciiString t;
    t.AppendFloat(1e20f);
    // The digits are those of the float nearest to 1e20, which is not exactly 1e20.
    EXPECT_EQ(Text(t), "100000002004087734272.000000");
}

// The order is meant for fast lookup, not for display: length is compared first, then the hash,
// and the bytes decide when both are equal. Sorted names therefore do not come out alphabetically.
TEST(AsciiString, OrdersByLengthThenHashThenBytes)
{
    EXPECT_LT(AsciiString("b"), AsciiString("aa"));
    EXPECT_EQ(AsciiString::Compare(AsciiString("zz"), AsciiString("abc")), -1);

    // Among equal lengths the hash decides, not the alphabet.
    const char* names[] = {"apple", "melon", "peach", "lemon", "mango", "grape"};
    std::vector<AsciiString> sorted(std::begin(names), std::end(names));
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i)
    {
        // A strict comparison also requires that no two of these names share a hash; otherwise the
        // bytes would have decided.
        EXPECT_LT(sorted[i - 1].GetHash(), sorted[i].GetHash());
    }

    // Same length and hash (case differs): the bytes decide.
    const AsciiString upper("Kiwi");
    const AsciiString lower("kiwi");
    ASSERT_EQ(upper.GetHash(), lower.GetHash());
    // 'K' is 0x4B and 'k' is 0x6B, so the capital comes first.
    EXPECT_LT(AsciiString::Compare(upper, lower), 0);
    EXPECT_GT(AsciiString::Compare(lower, upper), 0);
    EXPECT_NE(upper, lower);
    EXPECT_EQ(AsciiString::CompareNoCase(upper, lower), 0);
    // The caller supplies the hash along with the text. The hash of "kiwi" serves for "Kiwi" too,
    // because case does not enter into it.
    EXPECT_TRUE(upper.Equals("Kiwi", 4, lower.GetHash()));
    // Equal length and equal hash are not enough; the bytes must match as well.
    EXPECT_FALSE(upper.Equals("kiwi", 4, lower.GetHash()));
    EXPECT_TRUE(upper.EqualsNoCase("kIWI", 4, lower.GetHash()));
    EXPECT_FALSE(upper.EqualsNoCase("kiwx", 4, lower.GetHash()));
    EXPECT_TRUE(upper == "Kiwi");
    EXPECT_FALSE(upper == "Kiw");
}

TEST(AsciiString, WorksAsAMapAndSetKey)
{
    std::map<AsciiString, int> byName;
    std::unordered_set<AsciiString> seen;
    for (int i = 0; i < 200; ++i)
    {
        AsciiString name("fruit_");
        name.AppendInt(i);
        byName[name] = i;
        seen.insert(name);
    }
    EXPECT_EQ(byName.size(), 200u);
    EXPECT_EQ(byName.at(AsciiString("fruit_123")), 123);
    // This key has the same length and hash as "fruit_123", so the comparison of bytes is what
    // keeps it out.
    EXPECT_EQ(byName.count(AsciiString("Fruit_123")), 0u);
    EXPECT_EQ(seen.count(AsciiString("fruit_7")), 1u);
}

TEST(AsciiString, PrefixAndSuffixTests)
{
    const AsciiString s("Data/Sound.OGG");
    EXPECT_TRUE(s.EndsWith(".OGG", 4));
    EXPECT_FALSE(s.EndsWith(".ogg", 4));
    EXPECT_TRUE(s.EndsWith("", 0));
    // A suffix longer than the text must fail rather than be compared from before the start of the
    // text.
    EXPECT_FALSE(AsciiString("g").EndsWith(".ogg", 4));

    EXPECT_TRUE(s.StartsWithNoCase("dATA/", 5));
    EXPECT_FALSE(s.StartsWithNoCase("datb", 4));
    EXPECT_TRUE(s.StartsWithNoCase("anything", 0));
    EXPECT_TRUE(s.StartsWithNoCase(s.CStr(), s.Length()));
    EXPECT_FALSE(AsciiString("ab").StartsWithNoCase("abc", 3));
    // A NUL at the same place in both ends the comparison with a match.
    EXPECT_TRUE(AsciiString("ab\0x", 4).StartsWithNoCase("AB\0y", 4));
    EXPECT_FALSE(AsciiString("ab\0x", 4).StartsWithNoCase("ABcy", 4));
}

// The end index is exclusive and is cut to the length: 4 to 100 becomes 4 to 6 and gives "ef". A
// start beyond the text, or an end before the start, gives an empty string.
TEST(AsciiString, SubstringClampsBoundsToTheText)
{
    const AsciiString s("abcdef");
    struct Case
    {
        unsigned start;
        unsigned end;
        const char* expected;
    };
    const Case cases[] = {
        {1, 4, "bcd"},
        {2, AsciiString::kToEnd, "cdef"},
        {0, 6, "abcdef"},
        {3, 3, ""},
        {4, 100, "ef"},
        {9, 12, ""},
        {5, 2, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Text(s.Substring(c.start, c.end)), c.expected) << c.start << ".." << c.end;
    }
    EXPECT_EQ(Text(s), "abcdef");
}

TEST(AsciiString, DerivedStrings)
{
    // The space after \xC0 ends the hex escape; a digit directly after it would be read as part of
    // the same number.
    EXPECT_EQ(Text(AsciiString("MiXeD\xC0 1").ToLower()), "mixed\xC0 1");
    EXPECT_EQ(Text(AsciiString("a.b.c").Replace('.', '/')), "a/b/c");
    const AsciiString price = AsciiString("$4.99").Remove('$');
    EXPECT_EQ(Text(price), "4.99");
    EXPECT_EQ(price.Length(), 4u);
    // Removing NUL changes nothing: the terminator is not part of the text.
    EXPECT_EQ(Text(AsciiString("abc").Remove('\0')), "abc");

    struct TrimCase
    {
        const char* text;
        const char* expected;
    };
    const TrimCase trims[] = {
        {"  x \t", "x"}, {"a", "a"}, {"   ", ""}, {"", ""}, {"\ta b\t", "a b"},
    };
    for (const TrimCase& c : trims)
    {
        EXPECT_EQ(Text(AsciiString(c.text).Trim()), c.expected) << '"' << c.text << '"';
    }

    // With 1 the text is aligned to the right: spaces go in front and a long text loses its
    // beginning. With 0 it is aligned to the left, so both happen at the end.
    EXPECT_EQ(Text(AsciiString("abcdef").PadToWidth(4, 1)), "cdef");
    EXPECT_EQ(Text(AsciiString("ab").PadToWidth(4, 1)), "  ab");
    EXPECT_EQ(Text(AsciiString("abcdef").PadToWidth(4, 0)), "abcd");
    EXPECT_EQ(Text(AsciiString("ab").PadToWidth(4, 0)), "ab  ");
    EXPECT_EQ(Text(AsciiString("ab").PadToWidth(0, 1)), "");
}

// Mode 0 puts the prefix on every line, 1 on the first line, 2 on all lines but the first, and 3
// on none. A final newline opens one more, empty, line, which also gets a prefix in modes 0 and 2.
TEST(AsciiString, PrefixLinesModes)
{
    const AsciiString text("one\ntwo\n");
    const AsciiString prefix("> ");
    EXPECT_EQ(Text(text.PrefixLines(prefix, 0)), "> one\n> two\n> ");
    EXPECT_EQ(Text(text.PrefixLines(prefix, 1)), "> one\ntwo\n");
    EXPECT_EQ(Text(text.PrefixLines(prefix, 2)), "one\n> two\n> ");
    EXPECT_EQ(Text(text.PrefixLines(prefix, 3)), "one\ntwo\n");

    // Long enough to need many chunks.
    std::string longText;
    for (int i = 0; i < 500; ++i)
    {
        longText += "line " + std::to_string(i) + "\n";
    }
    const AsciiString result = AsciiString(longText.c_str()).PrefixLines(AsciiString("# "), 0);
    // 500 lines, plus the empty one that follows the last newline.
    EXPECT_EQ(std::count(result.CStr(), result.CStr() + result.Length(), '#'), 501);
    EXPECT_EQ(Text(result).substr(0, 9), "# line 0\n");
}

TEST(AsciiString, FindStopsAtTheFirstMatch)
{
    const AsciiString s("a/b/c");
    EXPECT_EQ(s.Find('/'), 1);
    EXPECT_EQ(s.FindLast('/'), 3);
    EXPECT_EQ(s.Find('x'), -1);
    EXPECT_EQ(s.FindLast('x'), -1);
    EXPECT_EQ(AsciiString().FindLast('a'), -1);
}

TEST(AsciiString, ConcurrentHashingOfASharedStringAgrees)
{
    // Names are shared read-only between the main and the audio thread; the
    // first GetHash of each may come from either.
    std::vector<AsciiString> names;
    for (int i = 0; i < 64; ++i)
    {
        AsciiString name("sfx/voice_");
        name.AppendInt(i);
        // The copies are stored without asking for a hash here, so the threads are the first in
        // this test to request one.
        names.push_back(name);
    }
    std::vector<uint32_t> seen[4];
    std::vector<std::thread> threads;
    for (auto& out : seen)
    {
        // Each thread writes to a vector of its own, so the names, with their hashes, are the only
        // data shared. The names must not be changed until the threads have been joined.
        threads.emplace_back([&names, &out]
        {
            for (const AsciiString& name : names)
            {
                out.push_back(name.GetHash());
            }
        });
    }
    for (std::thread& t : threads)
    {
        t.join();
    }
    for (size_t i = 0; i < names.size(); ++i)
    {
        const uint32_t expected = Pelvane::HashString(names[i].CStr(), names[i].Length());
        for (const auto& out : seen)
        {
            EXPECT_EQ(out[i], expected);
        }
    }
}
