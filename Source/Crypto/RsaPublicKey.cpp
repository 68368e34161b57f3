// The stepped form keeps the right-to-left binary method, one exponent bit a
// step, so a frame's budget buys a known share of the work; everything done in
// one go (Apply, and the rest of a job in FinishApply) is one libcrypto
// exponentiation, which gives the same number.
#include "Crypto/RsaPublicKey.h"

#include "Core/Log.h"
#include "Core/Time/Clock.h"
#include "Crypto/CryptoError.h"

#include <openssl/bn.h>

#include <climits>

namespace Pelvane
{

void BignumFree::operator()(BIGNUM* number) const
{
    BN_free(number);
}

void BignumContextFree::operator()(BN_CTX* context) const
{
    BN_CTX_free(context);
}

void MontgomeryContextFree::operator()(BN_MONT_CTX* context) const
{
    BN_MONT_CTX_free(context);
}

namespace
{
// A null pointer when libcrypto cannot make the number (logged).
BignumPointer NumberFromBytes(const void* data, size_t len, const char* what)
{
    if (len > size_t(INT_MAX))
    {
        PELVANE_LOG_ERROR("RsaPublicKey: the %s is too long (%zu bytes)", what, len);
        return nullptr;
    }
    BignumPointer number(BN_bin2bn(static_cast<const uint8_t*>(data), static_cast<int>(len), nullptr));
    if (!number)
        LogCryptoFailure("RsaPublicKey: reading a number");
    return number;
}

// Big-endian bytes without leading zeros from out[0], as BigUnsigned::ToBytes
// writes them.
size_t WriteResult(const BIGNUM* result, uint8_t* out, size_t size)
{
    const size_t count = static_cast<size_t>(BN_num_bytes(result));
    if (out == nullptr || count > size)
    {
        if (count > 0)
            PELVANE_LOG_ERROR("RsaPublicKey: the result does not fit %zu bytes", size);
        return 0;
    }
    BN_bn2bin(result, out);
    return count;
}
} // namespace

RsaPublicKey::RsaPublicKey(const uint8_t* mod, size_t modLen, const uint8_t* exp, size_t expLen)
    : modulus(BigUnsigned::FromBytes(mod, modLen)), exponent(BigUnsigned::FromBytes(exp, expLen)),
      modulusNumber(NumberFromBytes(mod, modLen, "modulus")), exponentNumber(NumberFromBytes(exp, expLen, "exponent"))
{
    if (modulus.IsZero())
    {
        PELVANE_LOG_ERROR("RsaPublicKey: the modulus is zero");
        return;
    }
    if (!modulusNumber || !BN_is_odd(modulusNumber.get()))
        return;
    const BignumContextPointer scratch(BN_CTX_new());
    montgomery.reset(BN_MONT_CTX_new());
    if (!scratch || !montgomery || BN_MONT_CTX_set(montgomery.get(), modulusNumber.get(), scratch.get()) != 1)
    {
        // Only slower without it.
        LogCryptoFailure("RsaPublicKey: preparing the modulus");
        montgomery.reset();
    }
}

bool RsaPublicKey::Power(BIGNUM* result, const BIGNUM* base, const BIGNUM* power, BN_CTX* scratch) const
{
    if (montgomery)
        return BN_mod_exp_mont(result, base, power, modulusNumber.get(), scratch, montgomery.get()) == 1;
    return BN_mod_exp(result, base, power, modulusNumber.get(), scratch) == 1;
}

bool RsaPublicKey::IsUsable() const
{
    return !modulus.IsZero() && modulusNumber && exponentNumber;
}

bool RsaPublicKey::Step(RsaApplyJob& job) const
{
    BIGNUM* const m = modulusNumber.get();
    if (BN_is_odd(job.exponent.get()) &&
        BN_mod_mul(job.result.get(), job.result.get(), job.base.get(), m, job.scratch.get()) != 1)
        return false;
    if (BN_rshift1(job.exponent.get(), job.exponent.get()) != 1)
        return false;
    // The last square would never be used.
    if (!BN_is_zero(job.exponent.get()) && BN_mod_sqr(job.base.get(), job.base.get(), m, job.scratch.get()) != 1)
        return false;
    return true;
}

size_t RsaPublicKey::Apply(const void* sig, size_t sigLen, uint8_t* out, size_t size) const
{
    if (!IsUsable())
    {
        PELVANE_LOG_ERROR("RsaPublicKey: cannot apply a key whose modulus is zero or unreadable");
        return 0;
    }
    const BignumPointer base = NumberFromBytes(sig, sigLen, "signature");
    const BignumPointer result(BN_new());
    const BignumContextPointer scratch(BN_CTX_new());
    if (!base || !result || !scratch || !Power(result.get(), base.get(), exponentNumber.get(), scratch.get()))
    {
        LogCryptoFailure("RsaPublicKey: the public-key operation");
        return 0;
    }
    return WriteResult(result.get(), out, size);
}

std::unique_ptr<RsaApplyJob> RsaPublicKey::BeginApply(const void* sig, size_t sigLen) const
{
    auto job = std::make_unique<RsaApplyJob>();
    if (!IsUsable())
    {
        job->failed = true;
        return job;
    }
    job->base = NumberFromBytes(sig, sigLen, "signature");
    job->result.reset(BN_new());
    job->exponent.reset(BN_dup(exponentNumber.get()));
    job->scratch.reset(BN_CTX_new());
    if (!job->base || !job->result || !job->exponent || !job->scratch || BN_one(job->result.get()) != 1)
    {
        LogCryptoFailure("RsaPublicKey: starting the public-key operation");
        job->failed = true;
    }
    return job;
}

bool RsaPublicKey::ContinueApply(RsaApplyJob& job, uint64_t budgetMicroseconds) const
{
    // A failed job has nothing left to do; FinishApply reports it.
    if (job.failed)
        return true;
    // Time comes from the engine clock, so tests and fixed-step runs decide it.
    const uint64_t start = GetTicks();
    const double budgetNanoseconds = static_cast<double>(budgetMicroseconds) * 1000.0;
    for (;;)
    {
        if (BN_is_zero(job.exponent.get()))
            return true;
        if (TicksToNanoseconds(GetTicks() - start) >= budgetNanoseconds)
            return false;
        if (!Step(job))
        {
            LogCryptoFailure("RsaPublicKey: a step of the public-key operation");
            job.failed = true;
            return true;
        }
    }
}

size_t RsaPublicKey::FinishApply(std::unique_ptr<RsaApplyJob> job, uint8_t* out, size_t size) const
{
    if (!job)
        return 0;
    if (!IsUsable())
    {
        PELVANE_LOG_ERROR("RsaPublicKey: cannot apply a key whose modulus is zero or unreadable");
        return 0;
    }
    if (job->failed)
        return 0;
    // The steps left multiply the result by base^exponent; one exponentiation
    // does them all. It also reduces the result when the exponent was 0 from
    // the start (1 mod 1 is 0).
    const BignumPointer rest(BN_new());
    if (!rest || !Power(rest.get(), job->base.get(), job->exponent.get(), job->scratch.get()) ||
        BN_mod_mul(job->result.get(), job->result.get(), rest.get(), modulusNumber.get(), job->scratch.get()) != 1)
    {
        LogCryptoFailure("RsaPublicKey: finishing the public-key operation");
        return 0;
    }
    return WriteResult(job->result.get(), out, size);
}

} // namespace Pelvane
