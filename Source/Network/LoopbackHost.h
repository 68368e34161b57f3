// Whether a host name stays on this machine: "localhost", "[::1]" or an
// address of 127.0.0.0/8 written as four decimal numbers. Plain http is
// allowed only to such hosts.
#pragma once

#include <string>
#include <string_view>

namespace Pelvane
{

bool IsLoopbackHost(std::string_view host);

// The host of the URL whose authority ("host[:port]", an IPv6 host in
// brackets) starts at authorityStart and runs to the path, query, fragment
// or end. False for an authority with user information (so that
// "http://127.0.0.1@elsewhere/" names no loopback host) or an unclosed
// bracket; host may then be empty.
bool GetUrlHost(const std::string& url, size_t authorityStart, std::string& host);

// Whether url is https, or http to a loopback host (the scheme in any case).
bool IsSecureOrLoopbackUrl(const std::string& url);

} // namespace Pelvane
