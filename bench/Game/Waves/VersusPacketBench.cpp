// The five versus messages encoded (WriteTo) and decoded (the factory, as a
// receiver does) beside a hand-written coder of the same bytes with memcpy
// and htobe32 into and out of plain structs. A frame of online versus sends
// and receives a few of them at most: the ratio is the price of the packet
// writer's buffer and of one heap message a received packet.
#include "Game/Waves/VersusPackets.h"

#include <benchmark/benchmark.h>
#include <endian.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

namespace
{

// Runs five messages through two coders, each with an encode and a decode benchmark. The packet
// side builds message objects, writes them into a Wire and reads them back through a header packet
// and the factory; the naive side moves the fields of one flat struct by a cursor that advances
// through the same kind of buffer. Both decoders work on messages encoded once before timing
// starts. Each sums the message ids, which gives the decoded result a use.
constexpr uint32_t kHeader = Pelvane::NetworkPacket::kHeaderSize;

struct Wire
{
    // Each message has its own 100-byte row; the longest that the naive coder writes takes 89.
    uint8_t bytes[5][100];
    uint32_t lengths[5];
};

void SetHeader(Pelvane::NetworkPacket& message, uint32_t sequence)
{
    message.SetChannelId(1);
    message.SetSequence(sequence);
}

void EncodeAll(Wire& wire, uint32_t sequence)
{
    // The packets are built on every call, so their construction is part of the encode time.
    // MakeNaive repeats these field values by hand; a change here has to be made there too.
    VersusComboPacket combo(3, 5, 120, -30);
    VersusSlicePacket slice;
    slice.waveNumber = 3;
    slice.fruitId = 17;
    slice.angle = 0x4000;
    slice.speed = 900.0f;
    slice.points = 1;
    VersusWavePacket wave(3, 250, 41.5f);
    wave.nonce = 777;
    VersusControlPacket control(VersusControlPacket::kReady);
    control.value = 3;
    control.SetPlayerName("Player 1234");
    VersusQuitPacket quit(0, "I Quit!");
    Pelvane::NetworkPacket* messages[5] = {&combo, &slice, &wave, &control, &quit};
    for (int i = 0; i < 5; ++i)
    {
        SetHeader(*messages[i], sequence);
        wire.lengths[i] = messages[i]->WriteTo(wire.bytes[i], sizeof wire.bytes[i]);
    }
}

void BM_VersusMessagesEncode(benchmark::State& state)
{
    Wire wire{};
    uint32_t sequence = 0;
    for (auto _ : state)
    {
        EncodeAll(wire, sequence++);
        // Together these make the compiler treat the buffers as read, so it cannot drop the writes
        // of a pass whose bytes are overwritten by the next.
        benchmark::DoNotOptimize(wire);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_VersusMessagesEncode);

void BM_VersusMessagesDecode(benchmark::State& state)
{
    Wire wire{};
    EncodeAll(wire, 1);
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (int i = 0; i < 5; ++i)
        {
            Pelvane::NetworkPacket header;
            header.ReadHeader(wire.bytes[i], wire.lengths[i]);
            // The message is released at the end of each turn, so its destruction is timed along
            // with its creation.
            std::unique_ptr<VersusPacket> message = VersusPacketFactory::Create(header);
            sum += message->GetId();
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_VersusMessagesDecode);

// The naive coder's view of the same messages.
struct Naive
{
    uint32_t wave;
    int32_t value, x, y;
    uint16_t fruitId, angle;
    float speed;
    int32_t points, score;
    float timeLeft;
    uint32_t nonce;
    uint8_t final;
    uint32_t controlValue, command;
    char name[64];
    uint32_t reason;
    char text[64];
};

// Stores the value with its high byte first, so 33 becomes 00 00 00 21, and moves the caller's
// cursor on. memcpy is needed because the header's single byte leaves later fields unaligned.
void Put32(uint8_t*& out, uint32_t value)
{
    value = htobe32(value);
    std::memcpy(out, &value, 4);
    out += 4;
}

void Put16(uint8_t*& out, uint16_t value)
{
    value = htobe16(value);
    std::memcpy(out, &value, 2);
    out += 2;
}

uint32_t Get32(const uint8_t*& in)
{
    uint32_t value;
    std::memcpy(&value, in, 4);
    in += 4;
    return be32toh(value);
}

uint16_t Get16(const uint8_t*& in)
{
    uint16_t value;
    std::memcpy(&value, in, 2);
    in += 2;
    return be16toh(value);
}

// Writes 4 + 4 + 1 + 4 + 4 = 17 bytes, the id twice, and returns where the body starts. The length
// counts header and body together.
uint8_t* NaiveHeader(uint8_t* out, uint32_t length, uint32_t id, uint32_t sequence)
{
    Put32(out, length);
    Put32(out, id);
    *out++ = 1;
    Put32(out, sequence);
    Put32(out, id);
    return out;
}

// The lengths are fixed by hand: 17 of header and four 32-bit fields make 33, and 17 + 8 + 64 make
// 89. A new field must raise both the length given to NaiveHeader and its entry in the array at
// the end, or the decoder skips the message.
void NaiveEncodeAll(const Naive& n, Wire& wire, uint32_t sequence)
{
    uint8_t* out = NaiveHeader(wire.bytes[0], 33, 100, sequence);
    Put32(out, n.wave);
    Put32(out, static_cast<uint32_t>(n.value));
    Put32(out, static_cast<uint32_t>(n.x));
    Put32(out, static_cast<uint32_t>(n.y));
    out = NaiveHeader(wire.bytes[1], 33, 101, sequence);
    Put32(out, n.wave);
    Put16(out, n.fruitId);
    Put16(out, n.angle);
    // The float's bit pattern is sent, not its converted value: 41.5 travels as 0x42260000, where
    // a cast would leave 41.
    Put32(out, std::bit_cast<uint32_t>(n.speed));
    Put32(out, static_cast<uint32_t>(n.points));
    out = NaiveHeader(wire.bytes[2], 34, 102, sequence);
    Put32(out, n.wave);
    Put32(out, static_cast<uint32_t>(n.score));
    Put32(out, std::bit_cast<uint32_t>(n.timeLeft));
    Put32(out, n.nonce);
    *out++ = n.final;
    out = NaiveHeader(wire.bytes[3], 89, 103, sequence);
    Put32(out, n.controlValue);
    Put32(out, n.command);
    std::memcpy(out, n.name, 64);
    out = NaiveHeader(wire.bytes[4], 85, 104, sequence);
    Put32(out, n.reason);
    std::memcpy(out, n.text, 64);
    const uint32_t lengths[5] = {33, 33, 34, 89, 85};
    std::memcpy(wire.lengths, lengths, sizeof lengths);
}

Naive MakeNaive()
{
    // Zeroing sets the fields not assigned below, reason and final, and the rest of both text
    // arrays, which are sent as full 64-byte blocks.
    Naive n{};
    n.wave = 3;
    n.value = 5;
    n.x = 120;
    n.y = -30;
    n.fruitId = 17;
    n.angle = 0x4000;
    n.speed = 900.0f;
    n.points = 1;
    n.score = 250;
    n.timeLeft = 41.5f;
    n.nonce = 777;
    n.controlValue = 3;
    n.command = 3;
    std::strcpy(n.name, "Player 1234");
    std::strcpy(n.text, "I Quit!");
    return n;
}

void BM_NaiveMessagesEncode(benchmark::State& state)
{
    const Naive n = MakeNaive();
    Wire wire{};
    uint32_t sequence = 0;
    for (auto _ : state)
    {
        NaiveEncodeAll(n, wire, sequence++);
        benchmark::DoNotOptimize(wire);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NaiveMessagesEncode);

void BM_NaiveMessagesDecode(benchmark::State& state)
{
    Wire wire{};
    NaiveEncodeAll(MakeNaive(), wire, 1);
    for (auto _ : state)
    {
        // Left unset because the five messages between them fill every field; wave is written
        // three times.
        Naive n;
        uint32_t sum = 0;
        for (int i = 0; i < 5; ++i)
        {
            const uint8_t* in = wire.bytes[i];
            // A wrong length skips this message only, and its id then stays out of the sum. With
            // all five accepted the sum is 510.
            if (Get32(in) != wire.lengths[i])
                continue;
            const uint32_t id = Get32(in);
            in += 5;
            // The five bytes just passed over are the single byte and the sequence, which brings
            // the cursor to the second copy of the id.
            if (Get32(in) != id)
                continue;
            sum += id;
            switch (id)
            {
            case 100:
                n.wave = Get32(in);
                n.value = static_cast<int32_t>(Get32(in));
                n.x = static_cast<int32_t>(Get32(in));
                n.y = static_cast<int32_t>(Get32(in));
                break;
            case 101:
                n.wave = Get32(in);
                n.fruitId = Get16(in);
                n.angle = Get16(in);
                n.speed = std::bit_cast<float>(Get32(in));
                n.points = static_cast<int32_t>(Get32(in));
                break;
            case 102:
                n.wave = Get32(in);
                n.score = static_cast<int32_t>(Get32(in));
                n.timeLeft = std::bit_cast<float>(Get32(in));
                n.nonce = Get32(in);
                n.final = *in != 0;
                break;
            case 103:
                n.controlValue = Get32(in);
                n.command = Get32(in);
                std::memcpy(n.name, in, 64);
                // Ends the string even if all 64 received bytes are in use, at the cost of the
                // last one.
                n.name[63] = '\0';
                break;
            default:
                n.reason = Get32(in);
                std::memcpy(n.text, in, 64);
                n.text[63] = '\0';
                break;
            }
        }
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_NaiveMessagesDecode);

} // namespace
