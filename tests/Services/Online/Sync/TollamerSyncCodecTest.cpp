// The sync's wire form: the bytes libcrypto and its base64 give for the same
// zero-filled text, the form body's escaping, and the replies it refuses.
#include "Services/Online/Sync/TollamerSyncCodec.h"
#include "support/Fakes/AesReference.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <string>

using namespace Pelvane;
using PelvaneTest::EvpBase64;
using PelvaneTest::EvpEncryptZeroFilled;

namespace
{

constexpr const char* kKey = "0123456789ABCDEF";
constexpr const char* kIv = "FEDCBA9876543210";

TollamerSyncCodec Codec()
{
    // ASSERT_TRUE can't be used in a function that returns a value, so a refused pair is reported
    // as a failure and the caller still gets a codec back.
    TollamerSyncCodec codec;
    EXPECT_TRUE(TollamerSyncCodec::FromTexts(kKey, kIv, codec));
    return codec;
}

// An object whose compact text, "\n" included, is exactly length bytes.
Json::Value ObjectOfLength(size_t length)
{
    // {"a":"..."}\n is 9 bytes around the text.
    Json::Value value(Json::objectValue);
    // The length must be at least 9, because the subtraction is unsigned and would wrap below
    // that. Length 32 gives 23 x's.
    value["a"] = std::string(length - 9, 'x');
    return value;
}

std::string Nested(int depth)
{
    // The depth counts objects, not the number inside them: Nested(2) is {"a":{"a":1}}.
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "{\"a\":";
    text += "1";
    for (int i = 0; i < depth; ++i)
        text += "}";
    return text;
}

} // namespace

TEST(TollamerSyncCodec, TheFormBodyIsLibcryptosBytesInBase64WithPlusAndSlashEscaped)
{
    const TollamerSyncCodec codec = Codec();
    bool escapedSome = false;
    // Texts of whole blocks get no block more; others are zero-filled.
    for (const size_t length : {size_t(32), size_t(33), size_t(47), size_t(48)})
    {
        const Json::Value request = ObjectOfLength(length);
        const std::string text = TollamerSyncCodec::CompactText(request);
        ASSERT_EQ(text.size(), length);
        const std::string expected = EvpBase64(EvpEncryptZeroFilled(text, kKey, kIv));
        // Length 32 stays 32 bytes and gives 44 base64 characters; 33, 47 and 48 all become 48
        // bytes and give 64.
        ASSERT_EQ(expected.size(), ((length + 15) / 16 * 16 + 2) / 3 * 4);

        std::string form;
        ASSERT_TRUE(codec.EncodeRequest(request, form));
        // In a form body a bare '+' stands for a space, so it can't travel as it is. The '=' that
        // ends the 32-byte case stays unescaped.
        std::string escaped;
        for (const char c : expected)
            escaped += c == '+' ? std::string("%2B") : c == '/' ? std::string("%2F") : std::string(1, c);
        EXPECT_EQ(form, std::string(TollamerSyncCodec::kFormPrefix) + escaped) << length;
        escapedSome = escapedSome || escaped != expected;

        // The way back must also drop the fill: the 33-byte text was encrypted with 15 zero bytes
        // behind it.
        Json::Value back;
        ASSERT_TRUE(codec.DecodeRequest(form, back));
        EXPECT_EQ(back, request);
    }
    EXPECT_TRUE(escapedSome) << "no '+' or '/' came up: the escaping went untested";
}

TEST(TollamerSyncCodec, MembersAreWrittenInByteOrderWithoutSpace)
{
    Json::Value request(Json::objectValue);
    // The members are added out of order on both levels. 'Z' sorts before 'a' because upper case
    // letters have the lower byte values.
    request["b"] = 1;
    request["Z"] = Json::Value(Json::objectValue);
    request["a"]["y"] = "t";
    request["a"]["x"] = true;
    EXPECT_EQ(TollamerSyncCodec::CompactText(request), "{\"Z\":{},\"a\":{\"x\":true,\"y\":\"t\"},\"b\":1}\n");
}

TEST(TollamerSyncCodec, OnlyUpperCaseHexPairsOfSixteenAreKeys)
{
    TollamerSyncCodec codec;
    EXPECT_TRUE(TollamerSyncCodec::FromTexts(kKey, kIv, codec));
    // In turn: empty, lower case, one character short, one too many, and a letter past F.
    for (const char* bad : {"", "0123456789abcdef", "0123456789ABCDE", "0123456789ABCDEF0", "0123456789ABCDEG"})
        EXPECT_FALSE(TollamerSyncCodec::FromTexts(bad, kIv, codec)) << bad;
    EXPECT_FALSE(TollamerSyncCodec::FromTexts(kKey, "", codec));
}

TEST(TollamerSyncCodec, RepliesThatAreNoObjectWithinTheLimitsAreRefused)
{
    const TollamerSyncCodec codec = Codec();
    TollamerSyncCodec otherKey;
    // This codec differs from the usual one in its key alone; the IV is the same.
    ASSERT_TRUE(TollamerSyncCodec::FromTexts("FEDCBA9876543210", kIv, otherKey));
    const auto reply = [&](const std::string& text, const TollamerSyncCodec& with = Codec()) {
        std::string body;
        EXPECT_TRUE(with.EncryptToBase64(text, body));
        return body;
    };

    Json::Value out;
    // An accepted reply comes first, so the refusals below can't be blamed on how reply() builds a
    // body.
    ASSERT_TRUE(codec.DecodeReply(reply("{\"error\":0}\n"), out));
    EXPECT_EQ(out["error"].asInt(), 0);
    // Line breaks and other characters outside the alphabet are skipped.
    std::string wrapped = reply("{\"error\":\"535\"}");
    wrapped.insert(8, "\r\n");
    ASSERT_TRUE(codec.DecodeReply(wrapped, out));
    EXPECT_EQ(out["error"].asString(), "535");
    EXPECT_TRUE(codec.DecodeReply(reply(Nested(TollamerSyncCodec::kMaxDepth)), out));

    // "not base64" leaves just the six characters error0 once those outside the alphabet are
    // skipped, far too few for a block. "a broken block" cuts 24 characters to 20, which decode to
    // 15 bytes, one short of a block. "too deep" is one level past the depth accepted above.
    const struct
    {
        const char* what;
        std::string body;
    } refused[] = {
        {"empty", ""},
        {"not base64", "{\"error\":0}"},
        {"a broken block", reply("{\"error\":0}").substr(0, 20)},
        {"another key", reply("{\"error\":0}", otherKey)},
        {"not JSON", reply("error")},
        {"an array", reply("[1,2]")},
        {"too deep", reply(Nested(TollamerSyncCodec::kMaxDepth + 1))},
        {"too large", reply("{\"a\":\"" + std::string(TollamerSyncCodec::kMaxReplyBytes, 'x') + "\"}")},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(codec.DecodeReply(c.body, out)) << c.what;
}
