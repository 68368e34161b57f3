/*
 * Drains libcrypto's error queue into a single log line, oldest reason first.
 */
#include "Crypto/CryptoError.h"

#include "Core/Log.h"

#include <openssl/err.h>

#include <string>

namespace Pelvane
{

void LogCryptoFailure(const char* what)
{
    std::string reasons;
    // ERR_get_error removes the entry it returns and answers 0 once the queue is empty.
    while (const unsigned long code = ERR_get_error())
    {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        if (!reasons.empty())
            reasons += "; ";
        reasons += text;
    }
    PELVANE_LOG_ERROR("%s failed: %s", what, reasons.empty() ? "libcrypto gave no reason" : reasons.c_str());
}

} // namespace Pelvane
