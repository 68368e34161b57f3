// A 33-byte match message (a versus size: the header, the id again and 16
// bytes) written with PacketWriter and NetworkPacket::Write, then read back
// with ReadHeader and a PacketReader, beside a hand-written coder of the same
// bytes with memcpy and htobe32. Their ratio is the cost of the writer's
// growable buffer and prepends.
#include "Network/NetworkPacket.h"
#include "Network/PacketWriter.h"

#include <benchmark/benchmark.h>
#include <endian.h>

#include <cstdint>
#include <cstring>

namespace
{

constexpr uint32_t kId = 100;
constexpr uint32_t kSize = 33;
const uint8_t kFields[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void BM_PacketWriterRoundTrip(benchmark::State& state)
{
    uint8_t buffer[kSize];
    uint32_t sequence = 0;
    for (auto _ : state)
    {
        Pelvane::NetworkPacket packet(kId, kSize);
        packet.SetChannelId(1);
        packet.SetSequence(sequence++);
        Pelvane::PacketWriter writer;
        writer.AppendUInt32(kId);
        writer.AppendBytes(kFields, sizeof kFields);
        const uint32_t length = packet.Write(writer, buffer, sizeof buffer);
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();

        Pelvane::NetworkPacket header;
        header.ReadHeader(buffer, length);
        Pelvane::PacketReader reader(buffer + Pelvane::NetworkPacket::kHeaderSize,
                                     length - Pelvane::NetworkPacket::kHeaderSize);
        uint8_t fields[16];
        const uint32_t id = reader.ReadUInt32();
        reader.ReadBytes(fields, sizeof fields);
        benchmark::DoNotOptimize(id + header.GetSequence() + fields[15]);
    }
}
BENCHMARK(BM_PacketWriterRoundTrip);

void BM_NaiveCoderRoundTrip(benchmark::State& state)
{
    uint8_t buffer[kSize];
    uint32_t sequence = 0;
    for (auto _ : state)
    {
        const uint32_t length = htobe32(kSize);
        const uint32_t id = htobe32(kId);
        const uint32_t number = htobe32(sequence++);
        std::memcpy(buffer, &length, 4);
        std::memcpy(buffer + 4, &id, 4);
        buffer[8] = 1;
        std::memcpy(buffer + 9, &number, 4);
        std::memcpy(buffer + 13, &id, 4);
        std::memcpy(buffer + 17, kFields, sizeof kFields);
        // The bytes leave for the network: the reads below cannot be folded
        // into the writes.
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();

        uint32_t readLength = 0;
        uint32_t readId = 0;
        uint32_t readSequence = 0;
        uint32_t payloadId = 0;
        uint8_t fields[16];
        std::memcpy(&readLength, buffer, 4);
        std::memcpy(&readId, buffer + 4, 4);
        std::memcpy(&readSequence, buffer + 9, 4);
        std::memcpy(&payloadId, buffer + 13, 4);
        std::memcpy(fields, buffer + 17, sizeof fields);
        benchmark::DoNotOptimize(be32toh(readLength) + be32toh(readId) + be32toh(readSequence) + be32toh(payloadId) +
                                 buffer[8] + fields[15]);
    }
}
BENCHMARK(BM_NaiveCoderRoundTrip);

} // namespace
