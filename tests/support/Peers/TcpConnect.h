// A blocking TCP connection to "IPv4:PORT", for tests that talk to a server
// process of ours (the match lobby) as a client would.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace PelvaneTest
{

// The connected socket, or -1. With from (an IPv4 address of this
// machine, "127.0.0.7"), the connection comes from there.
inline int ConnectTcp(const std::string& address, const std::string& from = "")
{
    const size_t colon = address.rfind(':');
    if (colon == std::string::npos)
        return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(std::stoi(address.substr(colon + 1))));
    if (inet_pton(AF_INET, address.substr(0, colon).c_str(), &to.sin_addr) != 1)
        return -1;
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket >= 0 && !from.empty())
    {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (inet_pton(AF_INET, from.c_str(), &local.sin_addr) != 1 ||
            bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        {
            close(socket);
            return -1;
        }
    }
    if (socket >= 0 && connect(socket, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0)
    {
        close(socket);
        return -1;
    }
    return socket;
}

} // namespace PelvaneTest
