// The log message formatter: printf conversions become numbered placeholders
// filled with the texts given; what is not a placeholder stays as written.
#include "Core/Strings/StringFormat.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

using namespace Pelvane;

// Conversions take numbers in the order they appear, so "%s and %s" with one text leaves "{1}"
// standing. An index with no matching argument stays as written, and one too large for an integer
// must not wrap round to a valid index. A null argument prints as "<NULL>".
TEST(StringFormat, FillsPlaceholdersAndLeavesEverythingElseAsWritten)
{
    struct Case
    {
        const char* format;
        std::initializer_list<const char*> arguments;
        const char* expected;
    };
    const Case cases[] = {
        {"%s scored %d", {"Ana", "120"}, "Ana scored 120"},
        {"%s and %s", {"one"}, "one and {1}"},
        {"{1}-{0}", {"a", "b"}, "b-a"},
        {"{12} {99999999999999999999}", {"a"}, "{12} {99999999999999999999}"},
        {"{ {x} {} {3", {"a"}, "{ {x} {} {3"},
        {"100%% of %s", {nullptr}, "100% of <NULL>"},
        {"{11}", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "eleven", "twelve"}, "eleven"},
        {"", {"unused"}, ""},
    };
    for (const Case& c : cases)
    {
        // The earlier text must be replaced, not added to; a null format below clears it too.
        AsciiString out("earlier");
        StringFormat(c.format, out, c.arguments);
        EXPECT_STREQ(out.CStr(), c.expected) << c.format;
    }
    AsciiString out("earlier");
    StringFormat(nullptr, out);
    EXPECT_STREQ(out.CStr(), "");
}
