// A versus message is made of whatever bytes arrive: the factory either
// refuses them or gives a message of one of the five types, which encodes
// again to its type's length and decodes from those bytes to the same
// message.
#include "Game/Waves/VersusPackets.h"
#include "Network/NetworkPacket.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{

uint32_t LengthOf(uint32_t id)
{
    switch (id)
    {
    case VersusComboPacket::kId:
        return VersusComboPacket::kLength;
    case VersusSlicePacket::kId:
        return VersusSlicePacket::kLength;
    case VersusWavePacket::kId:
        return VersusWavePacket::kLength;
    case VersusControlPacket::kId:
        return VersusControlPacket::kLength;
    case VersusQuitPacket::kId:
        return VersusQuitPacket::kLength;
    default:
        return 0;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    Pelvane::NetworkPacket header;
    header.ReadHeader(data, static_cast<uint32_t>(size));
    std::unique_ptr<VersusPacket> message = VersusPacketFactory::Create(header);
    if (message == nullptr)
        return 0;

    const uint32_t length = LengthOf(message->GetId());
    if (length == 0 || message->GetId() != header.GetId())
        std::abort();
    uint8_t encoded[128];
    if (message->WriteTo(encoded, sizeof encoded) != length)
        std::abort();

    Pelvane::NetworkPacket again;
    again.ReadHeader(encoded, length);
    std::unique_ptr<VersusPacket> decoded = VersusPacketFactory::Create(again);
    uint8_t reencoded[128];
    if (decoded == nullptr || decoded->WriteTo(reencoded, sizeof reencoded) != length ||
        std::memcmp(encoded, reencoded, length) != 0)
        std::abort();
    return 0;
}
