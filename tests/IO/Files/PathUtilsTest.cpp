/*
 * Tables of paths check how the path helpers normalise, cut, split and join text. Parent, name and
 * extension are cut from the path as written; only normalising and combining resolve dots.
 */
#include "IO/Files/PathUtils.h"

#include <gtest/gtest.h>

using namespace Pelvane;

TEST(PathUtils, NormaliseAndParentFolder)
{
    struct Case
    {
        const char* path;
        const char* normalised;
        const char* parent;
    };
    const Case cases[] = {
        {"/a/./b/../c/", "a/c", "a/./b/.."},
        {"a\\b/../../..", "..", "a/b/../.."},
        {"../../x", "../../x", "../.."},
        {"", "", ""},
        {"file.bin", "file.bin", ""},
        {"a/b/c.txt", "a/b/c.txt", "a/b"},
        {"/var/x/file.bin", "var/x/file.bin", "var/x"},
        {"a//b\\\\c", "a/b/c", "a/b"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(NormalisePath(c.path).CStr(), c.normalised) << c.path;
        // Taking the parent drops empty components and the last one but resolves no dots, so
        // "/a/./b/../c/" gives "a/./b/.." while normalising gives "a/c".
        EXPECT_STREQ(GetParentFolder(c.path).CStr(), c.parent) << c.path;
    }
    EXPECT_STREQ(CombinePaths("data/models", "../textures/./a.tex").CStr(), "data/textures/a.tex");
}

TEST(PathUtils, SplitPathFindsNameAndExtension)
{
    struct Case
    {
        const char* path;
        int32_t nameStart;
        int32_t extensionDot;
    };
    // Without a dot in the name, extensionDot is the path's length: "a.b/c" gives 5, as the
    // folder's dot does not count. The last dot wins, so "x.tar.gz" after "dir\" gives 9.
    const Case cases[] = {
        {"models/fruit.binmodel", 7, 12},
        {"a.b/c", 4, 5},
        {".profile", 0, 0},
        {"", 0, 0},
        {"plain", 0, 5},
        {"dir\\x.tar.gz", 4, 9},
        {"dir/", 4, 4},
    };
    for (const Case& c : cases)
    {
        const SplitPath split(c.path);
        EXPECT_EQ(split.nameStart, c.nameStart) << c.path;
        EXPECT_EQ(split.extensionDot, c.extensionDot) << c.path;
        EXPECT_STREQ(split.path.CStr(), c.path);
    }
}

TEST(PathUtils, SplitComponentsKeepsEmptyOnlyWhenAsked)
{
    const AsciiString slash[1] = {AsciiString("/")};
    std::vector<AsciiString> parts;
    SplitPathComponents(parts, "a//b/", slash, 1, true);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_STREQ(parts[0].CStr(), "a");
    EXPECT_STREQ(parts[1].CStr(), "");
    EXPECT_STREQ(parts[2].CStr(), "b");
    EXPECT_STREQ(parts[3].CStr(), "");

    parts.clear();
    SplitPathComponents(parts, "/a//b/", slash, 1, false);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_STREQ(JoinPathComponents(parts, 0, 2).CStr(), "a/b");
    // The numbers are a start and a count; an exclusive end would make (1, 1) empty.
    EXPECT_STREQ(JoinPathComponents(parts, 1, 1).CStr(), "b");

    // Multi-character separators are tried in the order given.
    const AsciiString separators[2] = {AsciiString("::"), AsciiString(":")};
    parts.clear();
    // With ":" first, the kept empty part between the two colons would make four parts, not three.
    SplitPathComponents(parts, "x::y:z", separators, 2, true);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_STREQ(parts[1].CStr(), "y");
}
