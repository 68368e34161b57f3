// The worst single HttpClient::Update with many requests in flight to a
// loopback server: the frame cost the transfer layer can add.
#include "Network/HttpClient.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace
{

struct Counter
{
    int done = 0;
    void OnDone(Pelvane::HttpRequest*, Pelvane::HttpResponse* response)
    {
        done += response->GetStatusCode() == 200 ? 1 : 0;
    }
};

void BM_HttpClientWorstUpdate(benchmark::State& state)
{
    const int inFlight = static_cast<int>(state.range(0));
    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    server.set_keep_alive_max_count(1);
    server.Get("/item", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(2048, 'x'), "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&server] { server.listen_after_bind(); });
    while (!server.is_running())
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/item";

    std::unique_ptr<Pelvane::HttpClient> client(Pelvane::HttpClient::Create());
    double worst = 0.0;
    double total = 0.0;
    int64_t updates = 0;
    for (auto _ : state)
    {
        Counter counter;
        for (int i = 0; i < inFlight; ++i)
        {
            Pelvane::HttpRequest request(url.c_str(), Pelvane::HttpRequest::MethodGet);
            request.SetCompletion(Pelvane::HttpCompletion(&counter, &Counter::OnDone));
            client->Send(request);
        }
        while (client->HasPending())
        {
            const auto start = std::chrono::steady_clock::now();
            client->Update();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            worst = std::max(worst, seconds);
            total += seconds;
            ++updates;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        if (counter.done != inFlight)
        {
            state.SkipWithError("not every request succeeded");
            break;
        }
    }
    state.counters["worst_update_us"] = worst * 1e6;
    state.counters["mean_update_us"] = updates > 0 ? total / static_cast<double>(updates) * 1e6 : 0.0;
    client.reset();
    server.stop();
    thread.join();
}

BENCHMARK(BM_HttpClientWorstUpdate)->Arg(100)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
