// Failures of libcrypto calls become log lines; the callers turn them into
// return values.
#pragma once

namespace Pelvane
{

// Logs that `what` failed, with the reasons libcrypto queued for this thread,
// and empties that queue so the next failure is reported on its own. The
// reasons name libcrypto's routines only: no key, IV or data reaches the log.
void LogCryptoFailure(const char* what);

} // namespace Pelvane
