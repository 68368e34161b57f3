// The signature of a request to a partner service: HMAC-SHA256 under a
// shared key of the method, the target (path and query as sent), the time,
// a nonce and the SHA-256 of the body, each on a line of its own:
//
//   METHOD "\n" TARGET "\n" TIME "\n" NONCE "\n" hex(SHA-256(body))
//
// Sent as the headers below; the partner refuses a signature that does not
// match, a nonce it has seen and a time too far from its own clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Pelvane
{

inline constexpr const char* kPartnerTimeHeader = "X-Partner-Time";
inline constexpr const char* kPartnerNonceHeader = "X-Partner-Nonce";
inline constexpr const char* kPartnerSignatureHeader = "X-Partner-Signature";
// The largest difference between the sender's clock and the partner's.
inline constexpr int64_t kPartnerMaxSkewSeconds = 300;

// Lowercase hex of the HMAC-SHA256; empty when libcrypto fails.
std::string PartnerSignature(std::string_view key, std::string_view method, std::string_view target, int64_t time,
                             std::string_view nonce, std::string_view body);

// 32 lowercase hex characters from the system's random source; empty when it
// has none to give.
std::string NewPartnerNonce();

} // namespace Pelvane
