// merchpeer: the merchandise test server as a program of its own, for runs of
// the game against it. Serves the fixture catalogue "r1" (or the revision and
// catalogue file given) on 127.0.0.1 and a free port; prints
// "<port> <catalogue URL> <order URL>" on one line, then serves until SIGTERM
// or SIGINT. Then it prints what it recorded of the orders and ends:
//
//   posts COUNT            the POSTs to the order path
//   order INDEX KEY VALUE  each form field of each order, in order
//
// KEY and VALUE with every byte outside '!'..'~', and '%', written as %XX.
//
//   merchpeer [revision catalogue.json]
#include "support/Peers/MerchPeer.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace
{

bool ReadText(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

// The text with the bytes that would break a line's words apart as %XX.
std::string Escaped(const std::string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte > '~' || byte == '%')
        {
            out.push_back('%');
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 15]);
        }
        else
            out.push_back(c);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string revision = argc > 2 ? argv[1] : "r1";
    const std::string path = argc > 2 ? argv[2] : std::string(MERCH_FIXTURES) + "/r1.json";
    std::string catalogue;
    if (!ReadText(path, catalogue))
    {
        std::fprintf(stderr, "merchpeer: cannot read %s\n", path.c_str());
        return 1;
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    PelvaneTest::MerchPeer peer;
    peer.SetRevision(revision);
    peer.SetCatalogue(revision, catalogue);
    const std::string base = peer.BaseUrl();
    // The order server's address is the folder above "parvelle/".
    std::printf("%d %s %s\n", peer.GetPort(), base.c_str(), base.c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    peer.Stop();
    std::printf("posts %d\n", peer.GetRequestCount("/merch/parvelle/redirect.php"));
    const auto orders = peer.GetOrders();
    for (size_t i = 0; i < orders.size(); ++i)
        for (const auto& [key, value] : orders[i])
            std::printf("order %zu %s %s\n", i, Escaped(key).c_str(), Escaped(value).c_str());
    std::fflush(stdout);
    return 0;
}
