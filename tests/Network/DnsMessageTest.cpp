/*
 * Checks the DNS wire format in both directions against bytes written out by hand, and the reading
 * of text from a TXT record. Serialise appends a message to a string and leaves the string alone
 * when it fails. Parse takes a buffer, its size and a start offset, and returns the offset just
 * past the message, or 0 when it refuses the bytes. Header and Bytes build the replies that the
 * parsing tests feed in.
 */
#include "Network/DnsMessage.h"
#include "Network/DnsTxtRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Pelvane
{
namespace
{

// Goes by the string's length, so zero bytes inside the message are kept.
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Header of a reply with the given counts.
std::string Header(uint16_t id, uint16_t flags, uint16_t qd, uint16_t an)
{
    // Only the low byte of either count is written, so a test can ask for at most 255 entries. The
    // authority and additional counts stay zero.
    const uint8_t h[12] = {uint8_t(id >> 8), uint8_t(id), uint8_t(flags >> 8), uint8_t(flags), 0, uint8_t(qd), 0, uint8_t(an), 0, 0, 0, 0};
    return std::string(reinterpret_cast<const char*>(h), 12);
}

TEST(DnsMessage, QuestionSerialisesAsLabelsTypeAndClass)
{
    DnsMessage message;
    message.id = 0x1234;
    message.flags = DnsMessage::kFlagRecursionDesired;
    DnsQuestion& question = message.AddQuestion();
    question.name = "a.b";
    question.type = DnsMessage::kTypeTxt;
    question.dnsClass = DnsMessage::kClassIn;

    std::string wire;
    ASSERT_TRUE(message.Serialise(wire));
    // The lengths are given because the literals contain zero bytes: 12 for the header, 9 for the
    // question (two labels of 2 bytes, the end byte, type and class). "\x01" and "a" are separate
    // literals because a hex escape would otherwise take the letter as another digit.
    const std::string expected = std::string("\x12\x34\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", 12) +
                                 std::string("\x01" "a" "\x01" "b" "\x00" "\x00\x10\x00\x01", 9);
    EXPECT_EQ(wire, expected);

    // A trailing dot adds nothing.
    question.name = "a.b.";
    // A fresh string, since Serialise would append to the first one.
    std::string again;
    ASSERT_TRUE(message.Serialise(again));
    EXPECT_EQ(again, expected);
}

TEST(DnsMessage, RefusesNamesThatCannotBeWritten)
{
    DnsMessage message;
    // One letter more than the 63 a label may have.
    message.AddQuestion().name = std::string(64, 'x') + ".com";
    std::string wire = "keep";
    EXPECT_FALSE(message.Serialise(wire));
    EXPECT_EQ(wire, "keep");

    // Each label of 60 fits by itself; it is the whole name that exceeds the 255 bytes allowed.
    std::string longName;
    for (int i = 0; i < 5; ++i)
    {
        longName += std::string(60, 'y') + ".";
    }
    message.questions[0].name = longName; // 305 bytes on the wire
    EXPECT_FALSE(message.Serialise(wire));
}

TEST(DnsMessage, AnswerNamedByPointerAndTxtText)
{
    std::string reply = Header(7, 0x8180, 1, 1);
    reply += std::string("\x01" "a" "\x01" "b" "\x00" "\x00\x10\x00\x01", 9);
    // C0 0C points to offset 12, the question's name right after the header. Type 16, class 1, a
    // lifetime of 0x3C = 60 and a data length of 6 follow: the length byte 5 and "hello".
    reply += std::string("\xC0\x0C" "\x00\x10\x00\x01" "\x00\x00\x00\x3C" "\x00\x06" "\x05" "hello", 18);
    const std::vector<uint8_t> bytes = Bytes(reply);

    DnsMessage message;
    ASSERT_EQ(message.Parse(bytes.data(), uint32_t(bytes.size()), 0), bytes.size());
    EXPECT_EQ(message.id, 7);
    ASSERT_EQ(message.questions.size(), 1u);
    // Parsed names end in a dot, although Serialise accepts them with or without it.
    EXPECT_EQ(message.questions[0].name, "a.b.");
    ASSERT_EQ(message.answers.size(), 1u);
    EXPECT_EQ(message.answers[0].name, message.questions[0].name);
    EXPECT_EQ(message.answers[0].ttl, 60u);

    DnsTxtRecord txt;
    txt.SetRecord(&message.answers[0]);
    std::string text;
    ASSERT_TRUE(txt.GetText(text));
    EXPECT_EQ(text, "hello");
}

TEST(DnsMessage, PointerAfterLabelsIsFollowed)
{
    std::string reply = Header(1, 0x8180, 1, 1);
    reply += std::string("\x03" "com" "\x00" "\x00\x10\x00\x01", 9);
    // "x" followed by a pointer to "com" at offset 12.
    reply += std::string("\x01" "x" "\xC0\x0C" "\x00\x10\x00\x01" "\x00\x00\x00\x00" "\x00\x00", 14);
    const std::vector<uint8_t> bytes = Bytes(reply);
    DnsMessage message;
    // The label before the pointer is kept, and reading resumes behind the pointer's two bytes,
    // not where the jump led; otherwise the end would not match the size.
    ASSERT_EQ(message.Parse(bytes.data(), uint32_t(bytes.size()), 0), bytes.size());
    EXPECT_EQ(message.answers[0].name, "x.com.");
}

TEST(DnsMessage, RoundTripsEveryList)
{
    DnsMessage message;
    message.flags = 0x8180;
    message.AddQuestion() = {"example.org", 16, 1};
    message.AddAnswer() = {"example.org", 16, 1, 300, std::string("\x02hi", 3)};
    // "ns" is not an encoded name; it passes because record data travels as plain bytes.
    message.AddAuthority() = {"org", 2, 1, 5, "ns"};
    message.AddAdditional() = {"ns.org", 1, 1, 7, std::string("\x7f\x00\x00\x01", 4)};
    // The prefix shows that Serialise appends. Parse therefore starts at 3, and its result counts
    // from the start of the buffer, prefix included.
    std::string wire = "pre";
    ASSERT_TRUE(message.Serialise(wire));
    const std::vector<uint8_t> bytes = Bytes(wire);

    DnsMessage parsed;
    ASSERT_EQ(parsed.Parse(bytes.data(), uint32_t(bytes.size()), 3), bytes.size());
    EXPECT_EQ(parsed.id, message.id);
    EXPECT_EQ(parsed.flags, 0x8180);
    EXPECT_EQ(parsed.questions[0].name, "example.org.");
    EXPECT_EQ(parsed.answers[0].data, message.answers[0].data);
    EXPECT_EQ(parsed.authority[0].ttl, 5u);
    EXPECT_EQ(parsed.additional[0].data, message.additional[0].data);
}

// Hostile and truncated replies are refused and leave an empty message.
TEST(DnsMessage, RejectsMalformedReplies)
{
    const std::string question = std::string("\x01" "a" "\x00" "\x00\x10\x00\x01", 7);
    // Each entry breaks one rule. The forward pointer aims at 0x20 = 32 in an 18-byte reply; 0x41
    // has the top bits 01, which mark neither a label nor a pointer; FF FF claims 65535 data bytes
    // where one follows; the last header promises 255 answers and brings none.
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"short header", std::string("\x00\x01\x81", 3)},
        {"missing question", Header(1, 0x8180, 1, 0)},
        {"label past the end", Header(1, 0x8180, 1, 0) + std::string("\x05" "ab", 3)},
        {"pointer to itself", Header(1, 0x8180, 1, 0) + std::string("\xC0\x0C" "\x00\x10\x00\x01", 6)},
        {"pointer forward", Header(1, 0x8180, 1, 0) + std::string("\xC0\x20" "\x00\x10\x00\x01", 6)},
        // Label at 12 then a pointer back to 12: a loop only a jump limit ends.
        {"pointer loop", Header(1, 0x8180, 1, 0) + std::string("\x01" "a" "\xC0\x0C" "\x00\x10\x00\x01", 8)},
        {"reserved label kind", Header(1, 0x8180, 1, 0) + std::string("\x41" "a" "\x00" "\x00\x10\x00\x01", 7)},
        {"data longer than the reply", Header(1, 0x8180, 1, 1) + question +
                                           std::string("\xC0\x0C" "\x00\x10\x00\x01" "\x00\x00\x00\x00" "\xFF\xFF" "x", 13)},
        {"counts beyond the data", Header(1, 0x8180, 1, 255) + question},
    };
    for (const auto& c : cases)
    {
        const std::vector<uint8_t> bytes = Bytes(c.bytes);
        DnsMessage message;
        // Left over from earlier use: a refused Parse must clear this too.
        message.AddAnswer().name = "stale";
        EXPECT_EQ(message.Parse(bytes.data(), uint32_t(bytes.size()), 0), 0u) << c.what;
        EXPECT_TRUE(message.questions.empty() && message.answers.empty()) << c.what;
    }
}

TEST(DnsMessage, IdsAreNeverTheTopValueAndVary)
{
    bool differ = false;
    DnsMessage first;
    for (int i = 0; i < 64; ++i)
    {
        DnsMessage message;
        EXPECT_LT(message.id, 65535);
        // One equal id is possible by chance, so a single difference among the 64 is enough.
        differ = differ || message.id != first.id;
    }
    EXPECT_TRUE(differ);
}

TEST(DnsTxtRecord, TruncatedOrMissingDataGivesNoText)
{
    DnsTxtRecord txt;
    std::string text = "old";
    // With no record set there is no text, and the old content is cleared as well.
    EXPECT_FALSE(txt.GetText(text));
    EXPECT_TRUE(text.empty());

    DnsResourceRecord record;
    // The length byte claims nine characters where three follow.
    record.data = std::string("\x09" "abc", 4);
    txt.SetRecord(&record);
    EXPECT_FALSE(txt.GetText(text));

    // No second SetRecord is needed: txt reads through the pointer it holds, so the record must
    // outlive its use.
    record.data = std::string("\x02" "ab" "\x03" "cde", 7);
    ASSERT_TRUE(txt.GetText(text));
    EXPECT_EQ(text, "ab"); // only the first character string
}

} // namespace
} // namespace Pelvane
