// Whether a host name stays on this machine: "localhost", "[::1]" or an
// address of 127.0.0.0/8 written as four decimal numbers. Plain http is
// allowed only to such hosts.
#pragma once

#include <string_view>

namespace Pelvane
{

bool IsLoopbackHost(std::string_view host);

} // namespace Pelvane
