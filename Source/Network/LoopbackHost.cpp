#include "Network/LoopbackHost.h"

namespace Pelvane
{

bool IsLoopbackHost(std::string_view host)
{
    if (host == "localhost" || host == "[::1]")
        return true;
    int parts = 0;
    int value = -1;
    bool first127 = false;
    for (size_t i = 0; i <= host.size(); ++i)
    {
        if (i == host.size() || host[i] == '.')
        {
            if (value < 0)
                return false;
            if (parts == 0)
                first127 = value == 127;
            ++parts;
            value = -1;
        }
        else if (host[i] >= '0' && host[i] <= '9')
        {
            value = (value < 0 ? 0 : value * 10) + (host[i] - '0');
            if (value > 255)
                return false;
        }
        else
            return false;
    }
    return parts == 4 && first127;
}

} // namespace Pelvane
