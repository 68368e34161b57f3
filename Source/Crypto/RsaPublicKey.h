// An RSA public key and its operation signature^exponent mod modulus, in one
// call or as a job stepped under a time budget so that a check spread over
// several frames never stalls one. The arithmetic is libcrypto's.
//
// The key's numbers come from big-endian byte arrays that the caller holds
// (settings, never literals). The signature value must be below the modulus,
// as every valid signature is. A failure of libcrypto is logged and makes the
// operation answer 0.
#pragma once

#include "Crypto/BigUnsigned.h"

#include <openssl/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Pelvane
{

struct BignumFree
{
    void operator()(BIGNUM* number) const;
};
struct BignumContextFree
{
    void operator()(BN_CTX* context) const;
};
struct MontgomeryContextFree
{
    void operator()(BN_MONT_CTX* context) const;
};
using BignumPointer = std::unique_ptr<BIGNUM, BignumFree>;
using BignumContextPointer = std::unique_ptr<BN_CTX, BignumContextFree>;
using MontgomeryContextPointer = std::unique_ptr<BN_MONT_CTX, MontgomeryContextFree>;

// One exponentiation in progress: right-to-left binary, one exponent bit a step.
struct RsaApplyJob
{
    BignumPointer base;     // initially the signature value
    BignumPointer result;   // initially 1
    BignumPointer exponent; // a copy of the key's exponent, consumed bit by bit
    BignumContextPointer scratch;
    bool failed = false;    // a libcrypto call failed (logged); the job answers 0
};

// Owns libcrypto numbers: movable, not copyable.
class RsaPublicKey
{
public:
    RsaPublicKey(const uint8_t* modulus, size_t modLen, const uint8_t* exponent, size_t expLen);

    const BigUnsigned& GetModulus() const { return modulus; }
    const BigUnsigned& GetExponent() const { return exponent; }

    // sig^exponent mod modulus written as BigUnsigned::ToBytes writes. Returns
    // the count written, 0 on failure.
    size_t Apply(const void* sig, size_t sigLen, uint8_t* out, size_t size) const;

    // Never null; a job whose set-up failed finishes at once and answers 0.
    std::unique_ptr<RsaApplyJob> BeginApply(const void* sig, size_t sigLen) const;
    // Runs steps until the exponent is used up (true) or budgetMicroseconds
    // have passed since the call began (false: call again next frame).
    bool ContinueApply(RsaApplyJob& job, uint64_t budgetMicroseconds) const;
    // Runs the remaining steps without a budget, writes the result and frees
    // the job. Returns the count written, 0 on failure.
    size_t FinishApply(std::unique_ptr<RsaApplyJob> job, uint8_t* out, size_t size) const;

private:
    bool Step(RsaApplyJob& job) const;
    bool IsUsable() const;
    // result = base^power mod modulus.
    bool Power(BIGNUM* result, const BIGNUM* base, const BIGNUM* power, BN_CTX* scratch) const;

    BigUnsigned modulus;
    BigUnsigned exponent;
    BignumPointer modulusNumber;
    BignumPointer exponentNumber;
    // Set up once for an odd modulus (every RSA modulus is odd), as libcrypto
    // keeps it with its own keys; an even one goes without.
    MontgomeryContextPointer montgomery;
};

} // namespace Pelvane
