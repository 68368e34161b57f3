/*
 * Wraps an EVP digest context that the first Begin allocates and later ones reuse. The running
 * flag ties the calls together: a successful Begin sets it, a failed Update or any End clears it,
 * and Update and End refuse to work without it.
 */
#include "Crypto/DigestContext.h"

#include "Core/Log.h"
#include "Crypto/CryptoError.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>
#include <utility>

namespace Pelvane
{

DigestContext::~DigestContext()
{
    EVP_MD_CTX_free(context);
}

// The source is left without a context and not running, so its destructor frees nothing and a new
// Begin can still revive it.
DigestContext::DigestContext(DigestContext&& other) noexcept
    : context(std::exchange(other.context, nullptr)), name(other.name), running(std::exchange(other.running, false))
{
}

DigestContext& DigestContext::operator=(DigestContext&& other) noexcept
{
    if (this != &other)
    {
        EVP_MD_CTX_free(context);
        context = std::exchange(other.context, nullptr);
        name = other.name;
        running = std::exchange(other.running, false);
    }
    return *this;
}

bool DigestContext::Begin(const EVP_MD* algorithm, const char* algorithmName)
{
    name = algorithmName;
    // Cleared first, so a failed start cannot leave an earlier message running.
    running = false;
    if (context == nullptr)
        context = EVP_MD_CTX_new();
    if (context == nullptr || EVP_DigestInit_ex(context, algorithm, nullptr) != 1)
    {
        LogCryptoFailure((std::string("Starting ") + name).c_str());
        return false;
    }
    running = true;
    return true;
}

bool DigestContext::Update(const void* data, size_t len)
{
    if (!running)
    {
        PELVANE_LOG_ERROR("%s: data given to a digest that was not begun or has failed", name);
        return false;
    }
    // Empty input succeeds without reaching libcrypto, but only on a running digest.
    if (len == 0)
        return true;
    if (EVP_DigestUpdate(context, data, len) != 1)
    {
        LogCryptoFailure((std::string("Hashing with ") + name).c_str());
        running = false;
        return false;
    }
    return true;
}

bool DigestContext::End(uint8_t* out, size_t outLen)
{
    // libcrypto writes the whole digest, which may be longer than out, so it lands here first.
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    bool ok = running;
    // Cleared whatever the outcome, so a second End fails until the next Begin.
    running = false;
    if (!ok)
        PELVANE_LOG_ERROR("%s: a digest that was not begun or has failed cannot end", name);
    else if (EVP_DigestFinal_ex(context, digest, &size) != 1)
    {
        LogCryptoFailure((std::string("Ending ") + name).c_str());
        ok = false;
    }
    if (ok)
    {
        if (outLen > size)
            outLen = size;
        std::memcpy(out, digest, outLen);
    }
    else if (outLen > 0)
    {
        std::memset(out, 0, outLen);
    }
    OPENSSL_cleanse(digest, sizeof digest);
    return ok;
}

} // namespace Pelvane
