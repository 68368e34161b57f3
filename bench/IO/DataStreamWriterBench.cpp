// 100 000 records of a big-endian u32 and a short string written through the
// data stream writer against the same bytes pushed into a std::vector with
// htonl. Both start from 1024 bytes of room and grow by doubling.
#include "IO/Files/DataStreamWriter.h"

#include <benchmark/benchmark.h>
#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Both benchmarks write this many records and StreamBytes adds up as many, so the reported byte
// rate stays right when the number changes.
constexpr uint32_t RecordCount = 100000;

const std::vector<std::string>& Names()
{
    // Built on the first call, which both benchmarks make before their timed loops. The names are
    // 9 to 16 bytes long: entry 0 is "request-0", entry 13 has six x's before its number.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (int i = 0; i < 16; ++i)
            list.push_back("request-" + std::string(size_t(i % 7), 'x') + std::to_string(i));
        return list;
    }();
    return names;
}

uint64_t StreamBytes()
{
    uint64_t bytes = 0;
    // The 8 is two four-byte words a record, its number and the string's length. Sixteen records
    // come to 321 bytes, and 6250 such groups to 2 006 250.
    for (uint32_t i = 0; i < RecordCount; ++i)
        bytes += 8 + Names()[i % 16].size();
    return bytes;
}

void DataStreamWriter_Engine(benchmark::State& state)
{
    const std::vector<std::string>& names = Names();
    for (auto _ : state)
    {
        Pelvane::DataStreamWriter writer(Pelvane::DataStreamReversedOrder);
        // The writer is new in each iteration, so its growth is timed too: eleven doublings from
        // 1024 give 2 097 152, the first size that holds the stream.
        writer.Reserve(1024);
        for (uint32_t i = 0; i < RecordCount; ++i)
        {
            writer.WriteUInt32(i);
            writer.WriteString(names[i % 16]);
        }
        benchmark::DoNotOptimize(writer.GetData());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * RecordCount);
    state.SetBytesProcessed(int64_t(state.iterations() * StreamBytes()));
}

void PutWord(std::vector<uint8_t>& out, uint32_t value)
{
    const uint32_t word = htonl(value);
    const size_t at = out.size();
    // The resize may move the buffer, so data() is read after it, while the offset is taken before
    // it.
    out.resize(at + 4);
    std::memcpy(out.data() + at, &word, 4);
}

void DataStreamWriter_Reference(benchmark::State& state)
{
    const std::vector<std::string>& names = Names();
    for (auto _ : state)
    {
        std::vector<uint8_t> out;
        out.reserve(1024);
        for (uint32_t i = 0; i < RecordCount; ++i)
        {
            PutWord(out, i);
            const std::string& name = names[i % 16];
            // The length goes ahead of the characters, and no terminator follows them.
            PutWord(out, uint32_t(name.size()));
            out.insert(out.end(), name.begin(), name.end());
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * RecordCount);
    state.SetBytesProcessed(int64_t(state.iterations() * StreamBytes()));
}

} // namespace

BENCHMARK(DataStreamWriter_Engine);
BENCHMARK(DataStreamWriter_Reference);
