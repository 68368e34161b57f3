#include "Providers/GameNet/MatchHost.h"

#include "Core/Log.h"

#include <cstdlib>

namespace
{

bool StartTransport()
{
    // Once for the process; the transport's state lives until exit.
    static const bool started = [] {
        if (enet_initialize() != 0)
            return false;
        std::atexit(enet_deinitialize);
        return true;
    }();
    return started;
}

} // namespace

std::unique_ptr<MatchHost> MatchHost::Open(const char* bindAddress)
{
    if (!StartTransport())
    {
        PELVANE_LOG_ERROR("Match: the network transport could not be started");
        return nullptr;
    }
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = 0;
    if (bindAddress != nullptr && bindAddress[0] != '\0' && enet_address_set_host_ip(&address, bindAddress) != 0)
    {
        PELVANE_LOG_ERROR("Match: \"%s\" is not an address to bind a match to", bindAddress);
        return nullptr;
    }
    // A few peers: the one the lobby sent, and room to turn others away.
    ENetHost* host = enet_host_create(&address, 4, kChannelCount, 0, 0);
    if (host == nullptr)
    {
        PELVANE_LOG_ERROR("Match: no network host could be opened on %s", bindAddress != nullptr ? bindAddress : "");
        return nullptr;
    }
    host->maximumPacketSize = kLargestAssembled;
    host->maximumWaitingData = 4 * kLargestAssembled;
    // The bound port (the host answers 0 for port 0 until asked).
    ENetAddress bound{};
    if (enet_socket_get_address(host->socket, &bound) == 0)
        host->address.port = bound.port;
    return std::unique_ptr<MatchHost>(new MatchHost(host));
}

MatchHost::~MatchHost()
{
    enet_host_destroy(host);
}
