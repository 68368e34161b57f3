// The serving half every loopback HTTP peer of the tests shares: an
// httplib::Server on 127.0.0.1 and a free port, listening on a thread of its
// own, and a stop that wakes every answer waiting on purpose (slow and silent
// modes) before it joins the thread.
//
// A peer adds its routes to `server`, then calls StartServing; its destructor
// calls Stop before its own members go, since answers in progress read them.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace PelvaneTest
{

class LoopbackHttpPeer
{
public:
    LoopbackHttpPeer(const LoopbackHttpPeer&) = delete;
    LoopbackHttpPeer& operator=(const LoopbackHttpPeer&) = delete;

    // Stops serving and waits for answers in progress.
    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        stopped.notify_all();
        if (thread.joinable())
        {
            server.stop();
            thread.join();
        }
    }

    int GetPort() const { return port; }

protected:
    LoopbackHttpPeer()
    {
        // One request a connection, so stopping never waits for an idle one.
        server.set_keep_alive_max_count(1);
    }
    ~LoopbackHttpPeer() { Stop(); }

    // Binds and listens; a peer that cannot serve ends the test program with
    // the reason, since every test of it would only time out.
    void StartServing()
    {
        port = server.bind_to_any_port("127.0.0.1");
        if (port <= 0)
        {
            std::fprintf(stderr, "loopback peer: no free port on 127.0.0.1\n");
            std::abort();
        }
        thread = std::thread([this] { server.listen_after_bind(); });
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!server.is_running())
        {
            if (std::chrono::steady_clock::now() > giveUp)
            {
                std::fprintf(stderr, "loopback peer: the server did not start listening\n");
                std::abort();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // "http://127.0.0.1:<port><path>".
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    // Waits until the time passes or Stop is called, with lock held on mutex;
    // false when stopping.
    bool WaitUnlessStopped(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds time)
    {
        stopped.wait_for(lock, time, [this] { return stopping; });
        return !stopping;
    }

    httplib::Server server;
    // Guards the peer's own state as well as the stopping flag.
    std::mutex mutex;

private:
    int port = 0;
    std::thread thread;
    std::condition_variable stopped;
    bool stopping = false;
};

} // namespace PelvaneTest
