// The feed entry as the player reads it: the fields of a whole entry, the
// thumbnail's time field, titles in the order they come, refused replies
// (which leave the entry as it was), and the ids that may enter an address.
#include "Media/VideoFeed.h"

#include "support/Peers/MediaClips.h"

#include <gtest/gtest.h>

#include <string>

using namespace Pelvane::Video;
using Pelvane::AsciiString;

namespace
{

// Passes the length along with the bytes, so the reader gets exactly the text's size, which is 0
// for the empty reply.
bool Read(const std::string& text, VideoEntry& entry, std::string& error)
{
    return ReadVideoEntry(reinterpret_cast<const uint8_t*>(text.data()), text.size(), entry, error);
}

// The wrapper declares no media namespace, so the cases that use media: names also require the
// reader to accept that prefix undeclared.
std::string Entry(const std::string& children)
{
    return "<?xml version=\"1.0\"?><entry>" + children + "</entry>";
}

TEST(VideoFeed, AWholeEntryFillsEveryField)
{
    VideoEntry entry;
    std::string error;
    ASSERT_TRUE(Read(PelvaneTest::MediaClips::Feed("intro.xml"), entry, error)) << error;
    // media:title comes after the entry's title and wins.
    EXPECT_EQ(entry.title, "Intro: the blade is sharp");
    EXPECT_EQ(entry.description, "Four seconds of numbered bars and a tone.");
    EXPECT_EQ(entry.duration, 4);
    EXPECT_STREQ(entry.videoId.CStr(), "intro");
    // Stops the test here on a wrong count, because the lines below index both thumbnails.
    ASSERT_EQ(entry.thumbnails.size(), 2u);
    EXPECT_EQ(entry.thumbnails[0].url, "http://127.0.0.1/thumbs/intro/0.jpg");
    EXPECT_EQ(entry.thumbnails[0].width, 160);
    EXPECT_EQ(entry.thumbnails[0].height, 90);
    EXPECT_FLOAT_EQ(entry.thumbnails[0].time, 1.5f);
    EXPECT_EQ(entry.thumbnails[0].name, "start");
    EXPECT_FLOAT_EQ(entry.thumbnails[1].time, -1.0f);
    EXPECT_EQ(entry.thumbnails[1].name, "default");
}

TEST(VideoFeed, ThumbnailTimes)
{
    // Fields count from the left as hours, minutes and seconds, whatever their number: 00:01:30.5
    // is 0 + 60 + 30.5 = 90.5, and 1:2 is 3600 + 120 = 3720. Fifteen characters in a field still
    // count, so 999999999999999 hours give about 3.6e18 seconds, while sixteen make the whole time
    // -1.
    const struct
    {
        const char* text;
        float seconds;
    } cases[] = {
        {"00:01:30.5", 90.5f},
        {"12", 43200.0f},            // one field: hours
        {"1:2", 3720.0f},            // two fields: hours and minutes
        {"0:0:7:99", 7.0f},          // a fourth field is not read
        {"::", 0.0f},                // empty fields read 0
        {"x:1:2.5", 62.5f},          // a field that is no number reads 0
        {"0:0:2.5abc", 2.5f},        // as much of the number as there is
        {"0:0:1234567890123456", -1.0f}, // a field longer than 15 characters
        {"0:0:123456789012345", 123456789012345.0f},
        {"999999999999999", 3.6e18f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(ParseThumbnailTime(c.text), c.seconds) << c.text;
    // A null text gives the same -1 as a time that cannot be used, which differs from the 0 that
    // empty fields give.
    EXPECT_FLOAT_EQ(ParseThumbnailTime(nullptr), -1.0f);

    // In an entry: a thumbnail without the attribute keeps -1.
    VideoEntry entry;
    std::string error;
    ASSERT_TRUE(Read(Entry("<media:group><media:thumbnail time=\"00:01:30.5\"/><media:thumbnail url=\"u\"/>"
                           "</media:group>"),
                     entry, error));
    ASSERT_EQ(entry.thumbnails.size(), 2u);
    EXPECT_FLOAT_EQ(entry.thumbnails[0].time, 90.5f);
    EXPECT_FLOAT_EQ(entry.thumbnails[1].time, -1.0f);
}

TEST(VideoFeed, TheLastTitleReadWins)
{
    // Both kinds of title write the same field, so document order decides, not the element's name.
    // Spaces inside a title are kept as they are, and an entry with no title is still accepted.
    const struct
    {
        const char* children;
        const char* title;
    } cases[] = {
        {"<title>entry</title><media:group><media:title>media</media:title></media:group>", "media"},
        {"<media:group><media:title>media</media:title></media:group><title>entry</title>", "entry"},
        {"<title>  spaced   out  </title>", "  spaced   out  "},
        {"<media:group/>", ""},
    };
    for (const auto& c : cases)
    {
        // Each case gets a new entry, so the empty title expected of the last one cannot be mixed
        // up with an earlier case's title.
        VideoEntry entry;
        std::string error;
        ASSERT_TRUE(Read(Entry(c.children), entry, error)) << c.children << ": " << error;
        EXPECT_EQ(entry.title, c.title) << c.children;
    }
}

TEST(VideoFeed, RefusedRepliesLeaveTheEntryAsItWas)
{
    // Forty open tags inside the entry make 41 levels. None of them is closed, so the depth has to
    // be refused before the reader reports the text as not well-formed.
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += "<a>";
    const std::string whole = PelvaneTest::MediaClips::Feed("intro.xml");
    // Each reason is a piece of the expected message, found by searching, so the rest of the
    // wording may change. The oversized title alone fills kMaxFeedBytes, and the tags around it
    // push the reply over the limit.
    const struct
    {
        std::string reply;
        const char* why;
    } cases[] = {
        {"", "empty"},
        {"<feed><title>t</title></feed>", "not a feed entry"},
        {"not xml at all", "not well-formed"},
        {whole.substr(0, whole.size() / 2), "not well-formed"},
        {"bxml\x01\x02\x03\x04", "binary"},
        {Entry(deep), "nests deeper"},
        {Entry("<title>" + std::string(kMaxFeedBytes, 'x') + "</title>"), "larger than"},
    };
    for (const auto& c : cases)
    {
        VideoEntry entry;
        // A marker set beforehand shows whether a refused reply has touched the entry. The cut-off
        // feed tests this best, as it breaks only after half of its text.
        entry.title = "kept";
        std::string error;
        EXPECT_FALSE(Read(c.reply, entry, error)) << c.why;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_EQ(entry.title, "kept") << c.why;
    }
}

TEST(VideoFeed, OnlyPlainIdsEnterAddresses)
{
    // An id has 1 to 64 characters; the accepted cases use letters, digits, hyphen and underscore.
    // Slashes, question marks, percent signs, spaces and line breaks are refused, since the
    // address functions below put the id into a path, where such characters could change what is
    // requested.
    const struct
    {
        std::string id;
        bool valid;
    } cases[] = {
        {"intro", true},
        {"A-z_09", true},
        {std::string(64, 'a'), true},
        {std::string(65, 'a'), false},
        {"", false},
        {"../admin", false},
        {"a?b", false},
        {"a b", false},
        {"a%2f", false},
        {"intro\r\nHost: x", false},
        {"caf\xc3\xa9", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidVideoId(AsciiString(c.id.c_str())), c.valid) << c.id;

    // A base address with or without its final slash gives the same feed address, so a setting may
    // be written either way.
    EXPECT_EQ(FeedAddress("http://h:1", AsciiString("intro")), "http://h:1/feeds/api/videos/intro?v=2");
    EXPECT_EQ(FeedAddress("http://h:1/", AsciiString("intro")), "http://h:1/feeds/api/videos/intro?v=2");
    EXPECT_EQ(MediaAddressOf("https://m/media/", AsciiString("intro")), "https://m/media/intro.webm");
}

} // namespace
