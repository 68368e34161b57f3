// The analytics requests: 10 000 custom events with a 200-byte data object,
// built by our client (compact JSON, base64, our URL encoding) against the
// same request built from the already encoded data with curl_easy_escape
// and plain appends (no JSON step); and 100 events queued while offline,
// the queue file replaced (temporary file and rename) on every change
// against one write for the frame they all arrived in. fsync is kept apart:
// the client's own saves include it, the two comparison rows do not.
#include "Core/Strings/StringHash.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Providers/Analytics/AnalyticsApi.h"
#include "Providers/Analytics/AnalyticsQueueFile.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <json/value.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

using namespace Pelvane;

namespace
{

// Requests built in one iteration; the time of a row is for all of them, not for one.
constexpr int kEvents = 10000;
constexpr int kOfflineEvents = 100;

// A data object whose compact JSON text is about 200 bytes.
const Json::Value& Data()
{
    // Built on the first call and shared from then on, so both request rows encode the same
    // object.
    static const Json::Value data = [] {
        Json::Value value(Json::objectValue);
        value["mode"] = "classic";
        value["score"] = 123456;
        value["combo"] = 7;
        value["fruit"] = "apple, banana, coconut, dragon fruit, kiwi & lime = many";
        value["blade"] = "blade_of_the_ninth_dawn";
        value["background"] = "bamboo_grove_at_dusk";
        value["session"] = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
        return value;
    }();
    return data;
}

void OurRequests(benchmark::State& state)
{
    size_t bytes = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kEvents; ++i)
        {
            // Encoded again for each event, which puts the JSON step inside the time; the curl row
            // does it once before its loop.
            std::string data;
            AnalyticsApi::JsonEncode(&Data(), data);
            const AnalyticsApi::Pair pairs[] = {{"s", "4611686018427387903"}, {"n", "game over"},
                                                {"v", "1234"},                {"st1", "classic"},
                                                {"data", data.c_str()}};
            // The pairs only point into the data string, so it must live until the request is
            // built. The 5 must match the number of pairs. The last argument is the value that the
            // curl row writes out as its "sq" pair.
            const std::string request = AnalyticsApi::BuildRequest("evt", pairs, 5, "0123456789abcdef.42");
            bytes += request.size();
            benchmark::DoNotOptimize(request.data());
        }
    }
    // The library multiplies the value by the iterations and divides by the time: 20 iterations in
    // half a second would show 10000 x 20 / 0.5 = 400000 requests per second.
    state.counters["requests/s"] = benchmark::Counter(double(kEvents), benchmark::Counter::kIsIterationInvariantRate);
    // Mean length of one request. Comparing it between the two rows shows whether they build
    // requests of the same size.
    state.counters["bytes"] = double(bytes) / double(state.iterations() * kEvents);
}

void CurlEscapeRequests(benchmark::State& state)
{
    std::string data;
    AnalyticsApi::JsonEncode(&Data(), data);
    // One handle serves all the escaping and is released after the loop, so its setup is not part
    // of the time.
    CURL* curl = curl_easy_init();
    size_t bytes = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kEvents; ++i)
        {
            // Six pairs here against five in our row, because "sq" has to be listed by hand when
            // no builder adds it.
            const char* pairs[][2] = {{"s", "4611686018427387903"}, {"n", "game over"}, {"v", "1234"},
                                      {"st1", "classic"},           {"data", data.c_str()}, {"sq", "0123456789abcdef.42"}};
            std::string request = "evt/?";
            bool first = true;
            for (const auto& pair : pairs)
            {
                if (!first)
                    request += '&';
                first = false;
                // Length 0 makes curl measure the string itself. Each call returns a newly
                // allocated string that curl_free must release, which makes 12 such strings per
                // request.
                char* key = curl_easy_escape(curl, pair[0], 0);
                char* value = curl_easy_escape(curl, pair[1], 0);
                request += key;
                request += '=';
                request += value;
                curl_free(key);
                curl_free(value);
            }
            bytes += request.size();
            benchmark::DoNotOptimize(request.data());
        }
    }
    curl_easy_cleanup(curl);
    state.counters["requests/s"] = benchmark::Counter(double(kEvents), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = double(bytes) / double(state.iterations() * kEvents);
}

// A save file system on a folder of the bench's own.
struct SaveFolder
{
    // Clears the whole registry before mounting the folder, so it is the only file system mounted,
    // and only one SaveFolder may live at a time. The "save" hash must match the one passed to
    // AnalyticsApi, which finds its folder by it.
    SaveFolder()
    {
        folder = std::filesystem::temp_directory_path() / ("analytics-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        FileSystemRegistry::GetInstance().UnmountAll();
        auto* save = new NativeFileSystem;
        save->SetRoot(folder.c_str(), false);
        FileSystemRegistry::GetInstance().Mount(save, HashString("save", 4), 1);
    }
    // Unmounts first, so that no mounted file system is left pointing at a folder that is gone.
    ~SaveFolder()
    {
        FileSystemRegistry::GetInstance().UnmountAll();
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
};

// One queue entry: a request with a timestamp. The number appears both as the value and at the end
// of the last argument, so entries differ, while the constant time gives the same bytes on every
// run.
std::string Event(int i)
{
    const std::string value = std::to_string(i);
    const AnalyticsApi::Pair pairs[] = {{"s", "4611686018427387903"}, {"n", "game over"}, {"v", value.c_str()}};
    return AnalyticsApi::WithTimestamp(AnalyticsApi::BuildRequest("evt", pairs, 3, "0123456789abcdef." + std::to_string(i)),
                                       1700000000);
}

// Writes the whole queue to a temporary file and renames it over the file,
// without fsync.
void ReplaceWithoutSync(const std::filesystem::path& path, const std::deque<std::string>& queue)
{
    // The count comes first and the entries follow in queue order. The whole file is put together
    // in memory and handed over in one write.
    std::string bytes;
    AnalyticsQueueFile::AppendCount(bytes, static_cast<uint32_t>(queue.size()));
    for (const std::string& entry : queue)
        AnalyticsQueueFile::AppendEntry(bytes, entry);
    // Placed beside the real file, so both are on one file system and the rename can replace the
    // old queue in a single step.
    const std::string temporary = path.string() + ".tmp";
    // Truncation discards what an earlier temporary file held. If the open fails, the function
    // returns and the queue file stays as it was.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return;
    benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
    ::close(fd);
    std::rename(temporary.c_str(), path.c_str());
}

void OfflineSavesPerChangeWithSync(benchmark::State& state)
{
    SaveFolder save;
    for (auto _ : state)
    {
        // Starts each iteration without the queue file of the one before. The removal and the
        // client's construction are inside the time.
        std::filesystem::remove(save.folder / AnalyticsApi::kQueueFile);
        AnalyticsApi api(nullptr, HashString("save", 4));
        for (int i = 0; i < kOfflineEvents; ++i)
            api.CustomEvent({}, "4611686018427387903", "game over", std::to_string(i).c_str(), nullptr, nullptr,
                            nullptr, nullptr, nullptr);
    }
}

// Rewrites the file after each event, so the cost grows with the queue: 1 + 2 + ... + 100 = 5050
// entries written per iteration, for 100 events.
void OfflineSavesPerChange(benchmark::State& state)
{
    SaveFolder save;
    const std::filesystem::path path = save.folder / AnalyticsApi::kQueueFile;
    for (auto _ : state)
    {
        std::deque<std::string> queue;
        for (int i = 0; i < kOfflineEvents; ++i)
        {
            queue.push_back(Event(i));
            ReplaceWithoutSync(path, queue);
        }
    }
}

// Builds the same 100 events but writes them once, so 100 entries reach the file instead of 5050.
// The difference between the two rows is the price of the repeated rewriting.
void OfflineOneWritePerFrame(benchmark::State& state)
{
    SaveFolder save;
    const std::filesystem::path path = save.folder / AnalyticsApi::kQueueFile;
    for (auto _ : state)
    {
        std::deque<std::string> queue;
        for (int i = 0; i < kOfflineEvents; ++i)
            queue.push_back(Event(i));
        ReplaceWithoutSync(path, queue);
    }
}

} // namespace

BENCHMARK(OurRequests)->Unit(benchmark::kMillisecond);
BENCHMARK(CurlEscapeRequests)->Unit(benchmark::kMillisecond);
// Five iterations are fixed here instead of leaving the count to the library, which makes 500
// synced events in all.
BENCHMARK(OfflineSavesPerChangeWithSync)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(OfflineSavesPerChange)->Unit(benchmark::kMillisecond);
BENCHMARK(OfflineOneWritePerFrame)->Unit(benchmark::kMillisecond);
