// The outcome code that social network callbacks and the provider change
// event carry. Providers pass their network's own non-zero codes through.
#pragma once

#include <cstdint>

namespace Pelvane
{

enum SocialNetworkErrorType : int32_t
{
    SocialNetworkErrorNone = 0,
    SocialNetworkErrorFailed = 1,
};

} // namespace Pelvane
