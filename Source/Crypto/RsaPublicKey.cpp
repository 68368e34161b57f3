#include "Crypto/RsaPublicKey.h"

#include "Core/Clock.h"
#include "Core/Log.h"


namespace Pelvane
{

RsaPublicKey::RsaPublicKey(const uint8_t* mod, size_t modLen, const uint8_t* exp, size_t expLen)
    : modulus(BigUnsigned::FromBytes(mod, modLen)), exponent(BigUnsigned::FromBytes(exp, expLen))
{
    if (modulus.IsZero())
        PELVANE_LOG_ERROR("RsaPublicKey: the modulus is zero");
}

void RsaPublicKey::Step(RsaApplyJob& job) const
{
    BigUnsigned quotient;
    if (job.exponent.IsOdd())
    {
        BigUnsigned::Multiply(job.result, job.result, job.base);
        BigUnsigned::DivideWithRemainder(job.result, modulus, quotient);
    }
    BigUnsigned::ShiftRight(job.exponent, job.exponent, 1);
    // The last square would never be used.
    if (!job.exponent.IsZero())
    {
        BigUnsigned::Multiply(job.base, job.base, job.base);
        BigUnsigned::DivideWithRemainder(job.base, modulus, quotient);
    }
}

size_t RsaPublicKey::Apply(const void* sig, size_t sigLen, uint8_t* out, size_t size) const
{
    return FinishApply(BeginApply(sig, sigLen), out, size);
}

std::unique_ptr<RsaApplyJob> RsaPublicKey::BeginApply(const void* sig, size_t sigLen) const
{
    auto job = std::make_unique<RsaApplyJob>();
    job->base = BigUnsigned::FromBytes(sig, sigLen);
    job->result = BigUnsigned(1u);
    job->exponent = exponent;
    return job;
}

bool RsaPublicKey::ContinueApply(RsaApplyJob& job, uint64_t budgetMicroseconds) const
{
    // Without a modulus nothing reduces the numbers; FinishApply reports it.
    if (modulus.IsZero())
        return true;
    // Time comes from the engine clock, so tests and fixed-step runs decide it.
    const uint64_t start = GetTicks();
    const double budgetNanoseconds = static_cast<double>(budgetMicroseconds) * 1000.0;
    for (;;)
    {
        if (job.exponent.IsZero())
            return true;
        if (TicksToNanoseconds(GetTicks() - start) >= budgetNanoseconds)
            return false;
        Step(job);
    }
}

size_t RsaPublicKey::FinishApply(std::unique_ptr<RsaApplyJob> job, uint8_t* out, size_t size) const
{
    if (!job)
        return 0;
    if (modulus.IsZero())
    {
        PELVANE_LOG_ERROR("RsaPublicKey: cannot apply a key whose modulus is zero");
        return 0;
    }
    while (!job->exponent.IsZero())
        Step(*job);
    // An exponent of 0 leaves result at 1, which still needs reducing mod 1.
    BigUnsigned quotient;
    BigUnsigned::DivideWithRemainder(job->result, modulus, quotient);
    const size_t written = job->result.ToBytes(out, size);
    if (written == 0 && !job->result.IsZero())
        PELVANE_LOG_ERROR("RsaPublicKey: the result does not fit %zu bytes", size);
    return written;
}

} // namespace Pelvane
