// The five versus messages byte for byte, and what a receiver makes of
// short, lying and foreign ones.
#include "Game/Waves/VersusPackets.h"

#include "Core/Strings/HexText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Builds versus messages, writes them to bytes and checks those bytes against hex tables, then
// feeds good and damaged bytes back through the factory. Encode and Decode are the two directions:
// Encode stamps channel and sequence and lets the message write itself, while Decode reads a
// header and asks the factory for a message, which is null when the bytes are refused. DecodeAs
// adds a check of the concrete type. Offsets used by the damaging tests follow from the layout:
// the header takes 13 bytes (length 4, id 4, channel 1, sequence 4), so the body, starting with
// its own id, begins at byte 13.
std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    // Comparing i + 1 with the size keeps an empty string from entering the loop and leaves out a
    // trailing single digit.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Counts bytes, not digits: Zeros(61) is 122 characters.
std::string Zeros(size_t count)
{
    return std::string(count * 2, '0');
}

// Changes the message it is given, since channel and sequence are set on it, so callers need a
// named object and cannot pass a temporary.
std::vector<uint8_t> Encode(Pelvane::NetworkPacket& message, uint8_t channel, uint32_t sequence)
{
    message.SetChannelId(channel);
    message.SetSequence(sequence);
    std::vector<uint8_t> bytes(message.GetCapacity());
    // The buffer starts at the full capacity and is cut to the count WriteTo returns, so its size
    // is the encoded length.
    bytes.resize(message.WriteTo(bytes.data(), static_cast<uint32_t>(bytes.size())));
    return bytes;
}

// What a receiver makes of bytes: the header read over them, then the
// factory.
std::unique_ptr<VersusPacket> Decode(const std::vector<uint8_t>& bytes)
{
    Pelvane::NetworkPacket header;
    header.ReadHeader(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return VersusPacketFactory::Create(header);
}

// Gives null both when the factory refuses the bytes and when it makes another type; dynamic_cast
// on a null pointer is null as well.
template <typename T>
std::unique_ptr<T> DecodeAs(const std::vector<uint8_t>& bytes)
{
    std::unique_ptr<VersusPacket> message = Decode(bytes);
    auto* typed = dynamic_cast<T*>(message.get());
    if (typed == nullptr)
        return nullptr;
    // Ownership is let go only after the cast succeeded. On the early return above, message still
    // owns the object and frees it.
    message.release();
    return std::unique_ptr<T>(typed);
}

// One message of each type with every field away from its default, as the
// wire must carry it: header (length, id, channel, sequence), then the
// body with the id again.
struct Golden
{
    const char* name;
    // A plain function pointer, which the captureless lambdas below convert to; each call makes a
    // new message.
    std::unique_ptr<Pelvane::NetworkPacket> (*make)();
    // Counts the header too: a combo is 13 + 4 for the body's id + 4 fields of 4 = 33, or 0x21.
    uint32_t length;
    std::string hex;
};

// Numbers are big-endian and negatives two's complement: 120 is 00000078 and -30 is ffffffe2. The
// channel 01 and sequence 00000003 in each row must match what the test passes to Encode.
const Golden kGolden[] = {
    {"combo",
     [] { return std::unique_ptr<Pelvane::NetworkPacket>(new VersusComboPacket(7, 5, 120, -30)); }, 33,
     "00000021" "00000064" "01" "00000003" "00000064" "00000007" "00000005" "00000078" "ffffffe2"},
    {"slice",
     [] {
         // The id and angle of the fruit take two bytes each, and the speed goes out as its IEEE
         // 754 bits: 1.5 is 3fc00000.
         auto slice = std::make_unique<VersusSlicePacket>();
         slice->waveNumber = 2;
         slice->fruitId = 0x1234;
         slice->angle = 0x8000;
         slice->speed = 1.5f;
         slice->points = -3;
         return std::unique_ptr<Pelvane::NetworkPacket>(std::move(slice));
     },
     33, "00000021" "00000065" "01" "00000003" "00000065" "00000002" "1234" "8000" "3fc00000" "fffffffd"},
    {"wave",
     [] {
         auto wave = std::make_unique<VersusWavePacket>(4, 250, 12.5f);
         wave->nonce = 32523;
         wave->final = true;
         return std::unique_ptr<Pelvane::NetworkPacket>(std::move(wave));
     },
     34, "00000022" "00000066" "01" "00000003" "00000066" "00000004" "000000fa" "41480000" "00007f0b" "01"},
    {"control",
     [] {
         // The value is not set here, so the bytes carry the default 101304, which is 00018bb8.
         // The name fills a fixed 64 bytes: 3 for "Ana" and 61 zeros.
         auto control = std::make_unique<VersusControlPacket>(VersusControlPacket::kReady);
         control->SetPlayerName("Ana");
         return std::unique_ptr<Pelvane::NetworkPacket>(std::move(control));
     },
     89, "00000059" "00000067" "01" "00000003" "00000067" "00018bb8" "00000003" "416e61" + Zeros(61)},
    {"quit",
     [] { return std::unique_ptr<Pelvane::NetworkPacket>(new VersusQuitPacket(0, "I Quit!")); }, 85,
     "00000055" "00000068" "01" "00000003" "00000068" "00000000" "4920517569742100" + Zeros(56)},
};

TEST(VersusPacketsTest, EachMessageEncodesToItsGoldenBytesAndDecodesToTheSameBytes)
{
    for (const Golden& golden : kGolden)
    {
        SCOPED_TRACE(golden.name);
        std::unique_ptr<Pelvane::NetworkPacket> message = golden.make();
        const std::vector<uint8_t> bytes = Encode(*message, 1, 3);
        ASSERT_EQ(bytes.size(), golden.length);
        // The encoded length stays below the buffer offered, so it comes from the message and not
        // from where the buffer ended.
        EXPECT_LT(golden.length, message->GetCapacity());
        EXPECT_EQ(Pelvane::HexLower(bytes.data(), bytes.size()), golden.hex);

        // The temporary bytes are gone after this statement, so the checks below need a decoded
        // message that no longer reads from them.
        std::unique_ptr<VersusPacket> decoded = Decode(FromHex(golden.hex));
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(decoded->GetId(), message->GetId());
        EXPECT_EQ(decoded->GetChannelId(), 1);
        EXPECT_EQ(decoded->GetSequence(), 3u);
        EXPECT_EQ(decoded->GetTotalLength(), golden.length);
        // Encoding again compares every body byte without naming the fields of each type.
        EXPECT_EQ(Encode(*decoded, 1, 3), bytes);
    }
}

TEST(VersusPacketsTest, FieldsSurviveTheRoundTrip)
{
    VersusSlicePacket slice;
    slice.waveNumber = 9;
    // This id and the angle below lie above 0x7fff, so a reader that took them as signed 16-bit
    // numbers would fail the comparison.
    slice.fruitId = 0xfffe;
    slice.angle = 0xc000;
    slice.speed = -2.25f;
    slice.points = -250;
    auto slice2 = DecodeAs<VersusSlicePacket>(Encode(slice, 1, 0));
    ASSERT_NE(slice2, nullptr);
    EXPECT_EQ(slice2->fruitId, 0xfffe);
    EXPECT_EQ(slice2->angle, 0xc000);
    EXPECT_EQ(slice2->speed, -2.25f);
    EXPECT_EQ(slice2->points, -250);

    VersusControlPacket seed(VersusControlPacket::kRandomSeed);
    seed.value = 0xdeadbeef;
    auto seed2 = DecodeAs<VersusControlPacket>(Encode(seed, 0, 1));
    ASSERT_NE(seed2, nullptr);
    EXPECT_EQ(seed2->value, 0xdeadbeefu);
    EXPECT_EQ(seed2->command, uint32_t{VersusControlPacket::kRandomSeed});
    EXPECT_EQ(seed2->GetPlayerName(), "");
}

TEST(VersusPacketsTest, DefaultsAreTheWireDefaults)
{
    EXPECT_EQ(VersusControlPacket().value, 101304u);
    EXPECT_EQ(VersusControlPacket().command, 0u);
    EXPECT_EQ(VersusQuitPacket(0, nullptr).GetText(), "");
    EXPECT_FALSE(VersusWavePacket(1, 2, 3.0f).final);
    EXPECT_EQ(VersusWavePacket(1, 2, 3.0f).nonce, 0u);
}

TEST(VersusPacketsTest, OnlyCoordinatesFromMinus499UpShowAPopup)
{
    // One coordinate below -499 is enough to hide the popup, whichever it is: (-500, 10) and (10,
    // -501) both show none.
    const struct
    {
        int32_t x, y;
        bool popup;
    } cases[] = {{-500, -500, false}, {-499, -499, true}, {-500, 10, false}, {10, -501, false}, {0, 0, true}};
    for (const auto& c : cases)
    {
        auto combo = DecodeAs<VersusComboPacket>(
            [&] {
                // The message needs a name because Encode takes a non-const reference; the lambda
                // is called on the spot.
                VersusComboPacket message(1, 3, c.x, c.y);
                return Encode(message, 1, 0);
            }());
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->HasPopup(), c.popup) << c.x << "," << c.y;
    }
}

TEST(VersusPacketsTest, AnyNonZeroFinalByteIsSet)
{
    VersusWavePacket wave(3, 10, 1.0f);
    std::vector<uint8_t> bytes = Encode(wave, 0, 0);
    // The flag is the last of 34 bytes: 13 of header, 4 of id and four 4-byte fields put it at 33.
    // A 2 tells a non-zero test from a comparison with 1.
    bytes[33] = 2;
    auto decoded = DecodeAs<VersusWavePacket>(bytes);
    ASSERT_NE(decoded, nullptr);
    EXPECT_TRUE(decoded->final);
}

TEST(VersusPacketsTest, AControlMessageWithoutRoomForTheNameKeepsItsValueAndCommand)
{
    VersusControlPacket ready(VersusControlPacket::kReady);
    ready.value = 4;
    ready.SetPlayerName("Bo");
    std::vector<uint8_t> bytes = Encode(ready, 0, 0);
    ASSERT_EQ(bytes.size(), 89u);
    auto whole = DecodeAs<VersusControlPacket>(bytes);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->GetPlayerName(), "Bo");

    // 88 bytes, and the header says so.
    bytes.pop_back();
    // The low byte of the big-endian length; 88 fits in it, so the other three stay zero. With 63
    // of the 64 name bytes left the whole name is dropped, although "Bo" itself is still there.
    bytes[3] = 88;
    auto cut = DecodeAs<VersusControlPacket>(bytes);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->GetPlayerName(), "");
    EXPECT_EQ(cut->value, 4u);
    EXPECT_EQ(cut->command, uint32_t{VersusControlPacket::kReady});
}

TEST(VersusPacketsTest, TextsKeepAtMost63BytesWhateverTheSenderWrote)
{
    const std::string hundred(100, 'q');
    EXPECT_EQ(VersusQuitPacket(0, hundred.c_str()).GetText(), hundred.substr(0, 63));
    VersusControlPacket control(VersusControlPacket::kReady);
    control.SetPlayerName(hundred.c_str());
    EXPECT_EQ(control.GetPlayerName(), hundred.substr(0, 63));

    // A sender that fills all 64 bytes of a text without a NUL.
    for (uint32_t id : {VersusControlPacket::kId, VersusQuitPacket::kId})
    {
        VersusQuitPacket quit(0, "x");
        VersusControlPacket ready(VersusControlPacket::kReady);
        std::vector<uint8_t> bytes = id == VersusQuitPacket::kId ? Encode(quit, 1, 0) : Encode(ready, 0, 0);
        // In both messages the text is the last field, so the final 64 bytes are exactly the text.
        // The reader must stop at 63 characters by itself, with no NUL to find.
        std::fill(bytes.end() - 64, bytes.end(), static_cast<uint8_t>('A'));
        std::unique_ptr<VersusPacket> decoded = Decode(bytes);
        ASSERT_NE(decoded, nullptr) << id;
        const std::string text = id == VersusQuitPacket::kId ? static_cast<VersusQuitPacket&>(*decoded).GetText()
                                                             : static_cast<VersusControlPacket&>(*decoded).GetPlayerName();
        EXPECT_EQ(text, std::string(63, 'A')) << id;
    }
}

TEST(VersusPacketsTest, ForeignShortAndLyingMessagesAreRefused)
{
    VersusComboPacket combo(1, 2, 3, 4);
    const std::vector<uint8_t> good = Encode(combo, 1, 0);

    // Takes the bytes by value, so good stays intact for the other cases. 4000 is written as 00 00
    // 0f a0.
    auto withLength = [](std::vector<uint8_t> bytes, uint32_t declared) {
        bytes[0] = static_cast<uint8_t>(declared >> 24);
        bytes[1] = static_cast<uint8_t>(declared >> 16);
        bytes[2] = static_cast<uint8_t>(declared >> 8);
        bytes[3] = static_cast<uint8_t>(declared);
        return bytes;
    };
    // Writes only the low byte of a big-endian id, which is enough for ids below 256. The id
    // stands at 4 in the header and again at 13 in the body.
    auto withId = [](std::vector<uint8_t> bytes, size_t at, uint32_t id) {
        bytes[at + 3] = static_cast<uint8_t>(id);
        return bytes;
    };
    // 32 bytes whose header still declares 33.
    std::vector<uint8_t> shortBody(good.begin(), good.end() - 1);

    // The ids in use run from 100 to 104, so 99 and 105 are the nearest outside. Both the declared
    // length and the arrived bytes must cover the body: declaring 4000 over 33 bytes is taken,
    // while declaring 20 leaves 7 bytes for a body of 20 and is refused.
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool taken;
    } cases[] = {
        {"whole", good, true},
        {"id 99", withId(withId(good, 4, 99), 13, 99), false},
        {"id 105", withId(withId(good, 4, 105), 13, 105), false},
        {"body names another id", withId(good, 13, 101), false},
        {"a byte short, header honest", withLength(shortBody, 32), false},
        {"a byte short, header claims 33", shortBody, false},
        {"header claims more than arrived", withLength(good, 4000), true},
        {"header claims less than its body", withLength(good, 20), false},
        {"only a header", std::vector<uint8_t>(good.begin(), good.begin() + 13), false},
        {"fewer bytes than a header", std::vector<uint8_t>(good.begin(), good.begin() + 7), false},
        {"nothing", {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decode(c.bytes) != nullptr, c.taken) << c.what;
}

} // namespace
