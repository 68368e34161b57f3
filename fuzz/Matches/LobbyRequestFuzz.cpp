// The lobby reads join requests from anyone who connects: whatever the
// bytes, a request is read only when it is whole and well-formed, never
// past the bytes given, and what was read writes back to the same bytes.
#include "Network/MatchLobbyMessages.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Pelvane::MatchLobby::Join join;
    size_t consumed = 0;
    if (Pelvane::MatchLobby::DecodeJoin(data, size, join, consumed) != Pelvane::MatchLobby::ReadResult::Complete)
        return 0;
    if (consumed > size || consumed > Pelvane::MatchLobby::kLongestMessage ||
        !Pelvane::MatchLobby::IsValidName(join.group) || !Pelvane::MatchLobby::IsValidName(join.id) ||
        !Pelvane::MatchLobby::IsValidName(join.alias) || join.port == 0)
        __builtin_trap();
    const std::vector<uint8_t> again = Pelvane::MatchLobby::EncodeJoin(join);
    if (again.size() != consumed || std::memcmp(again.data(), data, consumed) != 0)
        __builtin_trap();
    return 0;
}
