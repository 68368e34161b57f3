// Helpers for the byte vectors that request and response bodies are kept in:
// appended at the back, read (and optionally consumed) from the front.
#pragma once

#include <cstdint>
#include <vector>

namespace Pelvane
{

void AppendBytes(std::vector<uint8_t>& bytes, const void* data, uint32_t count);
uint32_t ReadBytes(std::vector<uint8_t>& bytes, void* out, uint32_t count, bool consume);

} // namespace Pelvane
