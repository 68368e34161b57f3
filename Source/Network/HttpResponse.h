// The answer to one HTTP request: status, content type and body.
//
// The status stays 0 and received false until the transfer has finished;
// after that the status is the HTTP status code, or 0 when no connection
// could be made, or a negative transfer error code.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Pelvane
{

class HttpResponse
{
public:
    HttpResponse();

    int GetStatusCode() const { return status; }
    bool IsReceived() const { return received; }
    const AsciiString& GetContentType() const { return contentType; }
    uint32_t GetBodySize() const { return static_cast<uint32_t>(body.size()); }

    void AppendBody(const void* data, uint32_t count);
    // Copies up to count bytes from the front of the body; with consume they
    // are removed. Returns the number copied.
    uint32_t ReadBody(void* out, uint32_t count, bool consume);
    // Moves the body into out, which ends at the body's first NUL byte.
    // False, and out untouched, when the body is empty.
    bool GetBodyAsString(std::string& out);

    // Called by the transfer layer when the request has finished.
    void SetReceived(int statusCode, const char* type);
    // Called by the transfer layer: bytes become the body, without a copy.
    void TakeBody(std::vector<uint8_t>&& bytes) { body = std::move(bytes); }
    // Hands the body's storage over (the body is left empty).
    std::vector<uint8_t> ReleaseBody()
    {
        std::vector<uint8_t> out;
        out.swap(body);
        return out;
    }

private:
    AsciiString contentType;
    std::vector<uint8_t> body;
    int status;
    bool received;
};

} // namespace Pelvane
