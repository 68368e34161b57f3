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

// Binds server to 127.0.0.1 and listens on thread, back once it serves. With
// port 0 it takes a free port and sets port; otherwise it binds that port
// again (a peer that keeps its address across a stop and a start), waiting
// for the old socket to let go. A peer that cannot serve ends the test
// program with the reason (who names it), since every test of it would only
// time out.
inline void ListenOnLoopback(httplib::Server& server, int& port, std::thread& thread, const char* who)
{
    if (port == 0)
    {
        port = server.bind_to_any_port("127.0.0.1");
    }
    else
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!server.bind_to_port("127.0.0.1", port) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (port <= 0 || !server.is_valid())
    {
        std::fprintf(stderr, "%s: cannot listen on 127.0.0.1:%d\n", who, port);
        std::abort();
    }
    httplib::Server* serving = &server;
    thread = std::thread([serving] { serving->listen_after_bind(); });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!server.is_running())
    {
        if (std::chrono::steady_clock::now() > giveUp)
        {
            std::fprintf(stderr, "%s: the server did not start listening\n", who);
            std::abort();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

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

    // Binds a free port and listens.
    void StartServing() { ListenOnLoopback(server, port, thread, "loopback peer"); }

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
