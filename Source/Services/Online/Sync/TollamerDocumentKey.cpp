#include "Services/Online/Sync/TollamerDocumentKey.h"

#include "Core/Log.h"
#include "Core/Strings/AsciiString.h"
#include "IO/Saving/LocalKeyStore.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace Pelvane
{

namespace
{

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kAlphabetSize = sizeof kAlphabet - 1; // 62

bool IsLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// 32 characters drawn evenly from the alphabet (bytes of 248 or more are
// drawn again, so that no character is likelier than another).
bool Draw(std::string& out)
{
    std::string text;
    while (text.size() < TollamerDocumentKey::kTextLength)
    {
        unsigned char bytes[64];
        const ssize_t got = ::getrandom(bytes, sizeof bytes, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        for (ssize_t i = 0; i < got && text.size() < TollamerDocumentKey::kTextLength; ++i)
            if (bytes[i] < 248)
                text += kAlphabet[bytes[i] % kAlphabetSize];
    }
    out = text;
    return true;
}

} // namespace

bool TollamerDocumentKey::FromText(const std::string& text, TollamerDocumentKey& out)
{
    if (text.size() != kTextLength)
        return false;
    for (const char c : text)
        if (!IsLetterOrDigit(c))
            return false;
    std::memcpy(out.key, text.data(), 16);
    std::memcpy(out.iv, text.data() + 16, 16);
    return true;
}

bool TollamerDocumentKey::LoadOrCreate(TollamerDocumentKey& out)
{
    AsciiString stored;
    if (LocalKeyStore::Read(kStoreName, stored))
    {
        if (FromText(stored.CStr(), out))
            return true;
        // A damaged pair is not replaced: the documents written under it
        // would be lost for good.
        PELVANE_LOG_ERROR("Online documents: the stored document key is damaged; documents are not written");
        return false;
    }
    std::string text;
    if (!Draw(text))
    {
        PELVANE_LOG_ERROR("Online documents: no random bytes for the document key; documents are not written");
        return false;
    }
    if (!LocalKeyStore::Write(kStoreName, text.c_str(), nullptr))
    {
        // Another process may have stored its pair in between: that one counts.
        if (LocalKeyStore::Read(kStoreName, stored) && FromText(stored.CStr(), out))
            return true;
        PELVANE_LOG_ERROR("Online documents: the document key cannot be stored; documents are not written");
        return false;
    }
    return FromText(text, out);
}

} // namespace Pelvane
