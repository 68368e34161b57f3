#include "Core/Strings/StringHash.h"

#include <gtest/gtest.h>

#include <string>

using Pelvane::HashPath;
using Pelvane::HashString;

// Hash values are stored in data files and compared across the engine, so
// they are pinned to known values, not just checked for consistency.
TEST(StringHash, MatchesKnownValues)
{
    EXPECT_EQ(HashString("abc", 3), 0x41356EC8u);
    EXPECT_EQ(HashString("ABC", 3), 0x41356EC8u);
    // The byte is read as a signed char; an unsigned read gives another value.
    EXPECT_EQ(HashString("\xFF", 1), 0x8230C8A6u);
    EXPECT_EQ(HashPath(""), 0x6185E088u);
    // 13 bytes: one full 12-byte block through the main loop, then one more.
    EXPECT_EQ(HashPath("Data\\File.TXT"), 0x1ACF7C11u);
    EXPECT_EQ(HashString("data/file.txt", 13), 0x1ACF7C11u);
}

TEST(StringHash, EmptyOrNullTextHashesToZeroWhateverTheLength)
{
    EXPECT_EQ(HashString(nullptr, 5), 0u);
    EXPECT_EQ(HashString("", 0), 0u);
    EXPECT_EQ(HashString("\0abc", 4), 0u);
    EXPECT_EQ(HashPath(nullptr), HashPath(""));
}

TEST(StringHash, FoldsOnlyAsciiLettersAtEveryPosition)
{
    // Every tail length (0-11) after zero, one and two full blocks.
    const std::string lower = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string upper = lower;
    for (char& c : upper)
    {
        if (c >= 'a' && c <= 'z')
        {
            c = char(c - 0x20);
        }
    }
    for (unsigned n = 1; n <= lower.size(); ++n)
    {
        EXPECT_EQ(HashString(lower.data(), n), HashString(upper.data(), n)) << n;
        EXPECT_NE(HashString(lower.data(), n), HashString(lower.data(), n - 1)) << n;
    }
    // Letters outside A-Z are not folded: 0xC0 and 0xE0 stay distinct, and
    // '[' is not '{'.
    EXPECT_NE(HashString("\xC0", 1), HashString("\xE0", 1));
    EXPECT_NE(HashString("[", 1), HashString("{", 1));
    // Only paths read a backslash as a slash.
    EXPECT_NE(HashString("a\\b", 3), HashString("a/b", 3));
    EXPECT_EQ(HashPath("A\\B"), HashString("a/b", 3));
}
