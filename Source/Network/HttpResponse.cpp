/*
 * Holds the outcome of a request and gives its body out as bytes or as one string. Reading can use
 * the body up, so the order of reads matters.
 */
#include "Network/HttpResponse.h"

#include "Network/ByteQueue.h"

#include <cstring>

namespace Pelvane
{

HttpResponse::HttpResponse() : status(0), received(false)
{
}

void HttpResponse::AppendBody(const void* data, uint32_t count)
{
    AppendBytes(body, data, count);
}

uint32_t HttpResponse::ReadBody(void* out, uint32_t count, bool consume)
{
    return ReadBytes(body, out, count, consume);
}

bool HttpResponse::GetBodyAsString(std::string& out)
{
    if (body.empty())
    {
        return false;
    }
    // A body of "ab", NUL, "cd" yields "ab"; the bytes after the NUL are dropped with the rest of
    // the body below.
    const void* nul = std::memchr(body.data(), 0, body.size());
    const size_t length = nul != nullptr ? static_cast<const uint8_t*>(nul) - body.data() : body.size();
    out.assign(reinterpret_cast<const char*>(body.data()), length);
    body.clear();
    body.shrink_to_fit();
    return true;
}

void HttpResponse::SetReceived(int statusCode, const char* type)
{
    status = statusCode;
    received = true;
    contentType = type != nullptr ? type : "";
}

} // namespace Pelvane
