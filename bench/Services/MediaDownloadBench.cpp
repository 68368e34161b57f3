// The media download manager's cost beside its floor in the same run.
//
// 50 payloads of 256 KiB from the test peer on 127.0.0.1, one GET at a time:
// through TollamerDownloadManager (each body to "<name>.part", fsync,
// rename, and the mapping document saved after each), against libcurl's easy
// interface on one handle writing the same files straight to their names,
// without fsync: what any client has to do at least.
#include "IO/Documents/Settings.h"
#include "Services/Online/Media/TollamerDownloadManager.h"
#include "Services/Online/Sync/TollamerDocument.h"
#include "support/Peers/OnlineServicePeer.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

using namespace Pelvane;

namespace
{

constexpr int kPayloads = 50;
constexpr size_t kPayloadBytes = 256u << 10;

std::string NameOf(int i)
{
    return "P" + std::to_string(i);
}

// The peer with the payloads and a scratch folder, torn down with the
// object.
class MediaBench
{
public:
    MediaBench()
    {
        TollamerDocumentKey::FromText("BenchDocumentKey0BenchDocumentIv", documentKey);
        TollamerDocument::SetKey(&documentKey);
        Settings::SetInstance(&settings);
        folder = std::filesystem::temp_directory_path() / ("kivastorel-media-bench-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        peer = std::make_unique<PelvaneTest::OnlineServicePeer>((folder / "peer").string(), "0123456789ABCDEF",
                                                                 "FEDCBA9876543210");
        for (int i = 0; i < kPayloads; ++i)
            peer->SetPayload(NameOf(i), std::string(kPayloadBytes, char('a' + i % 26)));
    }

    ~MediaBench()
    {
        peer.reset();
        Settings::SetInstance(nullptr);
        TollamerDocument::SetKey(nullptr);
        std::filesystem::remove_all(folder);
    }

    // An empty folder for the next round.
    std::string FreshFolder(const char* name) const
    {
        const std::filesystem::path path = folder / name;
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        return path.string() + "/";
    }

    std::filesystem::path folder;
    TollamerDocumentKey documentKey;
    Settings settings;
    std::unique_ptr<PelvaneTest::OnlineServicePeer> peer;
};

MediaBench& Bench()
{
    static MediaBench bench;
    return bench;
}

struct Counter
{
    int stored = 0;
    void On(const AsciiString&) { ++stored; }
};

void BM_MediaDownloadManager(benchmark::State& state)
{
    MediaBench& bench = Bench();
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::string media = bench.FreshFolder("manager");
        const std::string mapping = bench.FreshFolder("shared") + TollamerDownloadManager::kFile;
        state.ResumeTiming();

        TollamerDownloadManager manager(media, mapping);
        manager.Load();
        Counter counter;
        for (int i = 0; i < kPayloads; ++i)
            manager.Request(bench.peer->MediaUrl(NameOf(i)), TollamerDownloadManager::Callback(&counter, &Counter::On));
        while (counter.stored < kPayloads)
        {
            manager.Update();
            std::this_thread::yield();
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayloads * int64_t(kPayloadBytes));
}
BENCHMARK(BM_MediaDownloadManager)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t WriteToFile(char* data, size_t size, size_t count, void* file)
{
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file));
}

void BM_MediaDownloadCurlEasy(benchmark::State& state)
{
    MediaBench& bench = Bench();
    CURL* curl = curl_easy_init();
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::string media = bench.FreshFolder("curl");
        state.ResumeTiming();

        for (int i = 0; i < kPayloads; ++i)
        {
            const std::string url = bench.peer->MediaUrl(NameOf(i));
            std::FILE* file = std::fopen((media + TollamerDownloadManager::FileName(url)).c_str(), "wb");
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteToFile);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
            if (curl_easy_perform(curl) != CURLE_OK)
                state.SkipWithError("curl failed");
            std::fclose(file);
        }
    }
    curl_easy_cleanup(curl);
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayloads * int64_t(kPayloadBytes));
}
BENCHMARK(BM_MediaDownloadCurlEasy)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
