// A system library opened on first use: a missing library, or one without a
// function the build expects, is told in one error line naming it and what
// fails for want of it; a library that is there hands out its functions.
#include "Core/SystemLibrary.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Pelvane;

namespace
{

constexpr const char* kConsequence = "the test's feature is off";

TEST(SystemLibraryTest, AMissingLibraryOrFunctionIsToldWithWhatFails)
{
    PelvaneTest::LogCapture capture;
    SystemLibrary missing;
    EXPECT_FALSE(missing.Open("libpelvane-never-installed.so.1", kConsequence));
    size_t (*function)(const char*) = [](const char*) -> size_t { return 0; };
    EXPECT_FALSE(missing.Find(function, "strlen"));
    EXPECT_EQ(function, nullptr);
    EXPECT_EQ(capture.Count(LogLevel::Error), 1);
    EXPECT_TRUE(capture.Contains("libpelvane-never-installed.so.1 could not be loaded", LogLevel::Error));
    EXPECT_TRUE(capture.Contains(kConsequence, LogLevel::Error));

    SystemLibrary c;
    ASSERT_TRUE(c.Open("libc.so.6", kConsequence));
    EXPECT_FALSE(c.Find(function, "pelvane_no_such_function"));
    EXPECT_EQ(capture.Count(LogLevel::Error), 2);
    EXPECT_TRUE(capture.Contains("libc.so.6 has no pelvane_no_such_function", LogLevel::Error));
    ASSERT_TRUE(c.Find(function, "strlen"));
    EXPECT_EQ(function("seven c"), 7u);
    EXPECT_EQ(capture.Count(LogLevel::Error), 2);
}

} // namespace
