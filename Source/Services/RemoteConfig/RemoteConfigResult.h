// The outcome a remote configuration request reports, once.
#pragma once

namespace Pelvane
{

enum class RemoteConfigResult
{
    Unchanged = 0, // the signature is the one applied already; only a new expiry
    Updated = 1,   // a verified, decrypted new document
    Failed = 2,
};

// "unchanged", "updated" or "failed".
const char* RemoteConfigResultName(RemoteConfigResult result);

// Hears the outcome of every request the configuration object finishes
// (the game traces them): Updated only when the document was applied. One
// listener for the process; null removes it. Returns the previous one.
using RemoteConfigResultListener = void (*)(RemoteConfigResult result);
RemoteConfigResultListener SetRemoteConfigResultListener(RemoteConfigResultListener listener);
void NotifyRemoteConfigResult(RemoteConfigResult result);

} // namespace Pelvane
