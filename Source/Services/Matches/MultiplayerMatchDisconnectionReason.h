// Why a match, or one player of it, went away.
#pragma once

namespace Pelvane
{

enum class MultiplayerMatchDisconnectionReason
{
    Unknown = 0,
    // This side asked for it (Disconnect).
    Requested = 1,
    // The other side left the match.
    PeerLeft = 2,
    // The connection to the other side broke.
    ConnectionLost = 3,
};

} // namespace Pelvane
