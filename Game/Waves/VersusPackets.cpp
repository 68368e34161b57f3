/*
 * Turns the versus messages into bytes for the match and back. On receipt, the factory picks a
 * type by the header's id and its ReadFrom builds a bounded reader, lets BeginRead check length
 * and id, then takes the fields in order. On sending, WriteTo gathers the body in a PacketWriter
 * and hands it to the base class's Write. Fields carry no tags or lengths, so a ReadFrom, its
 * WriteTo and the type's length constant must change together, on both peers.
 */
#include "Game/Waves/VersusPackets.h"

#include "Network/PacketWriter.h"

#include <algorithm>
#include <bit>
#include <cstring>

using Pelvane::NetworkPacket;
using Pelvane::PacketReader;
using Pelvane::PacketWriter;

namespace
{

// Copies at most size - 1 bytes of text into field and NUL-fills the rest.
void CopyText(char (&field)[VersusPacket::kTextSize], const char* text)
{
    // Clears the whole field first, so a null text reads as empty and the last byte, which the
    // copy never reaches, stays NUL.
    std::memset(field, 0, sizeof field);
    if (text != nullptr)
        std::strncpy(field, text, sizeof field - 1);
}

std::string TextOf(const char (&field)[VersusPacket::kTextSize])
{
    return std::string(field, strnlen(field, sizeof field));
}

// Reads a 64-byte text as it stands, then forces its last byte to NUL.
void ReadText(PacketReader& reader, char (&field)[VersusPacket::kTextSize])
{
    reader.ReadBytes(field, sizeof field);
    field[sizeof field - 1] = '\0';
}

} // namespace

PacketReader VersusPacket::ReaderOf(const NetworkPacket& header)
{
    // A header claiming 89 bytes when 33 arrived gives 33, and so does one claiming 33 when 89
    // arrived. A null buffer gives an empty reader, which every BeginRead length check then
    // refuses.
    const uint32_t bound = std::min(header.GetTotalLength(), header.GetRawLength());
    return PacketReader(header.GetRawBuffer(), header.GetRawBuffer() != nullptr ? bound : 0);
}

bool VersusPacket::BeginRead(const NetworkPacket& header, uint32_t bodyLength, PacketReader& reader)
{
    // bodyLength counts the 13 header bytes too, so this must be compared before they are skipped.
    // Returning here also keeps a null buffer from reaching Read below.
    if (reader.GetRemaining() < bodyLength)
        return false;
    const uint8_t* cursor = header.GetRawBuffer();
    Read(cursor, GetCapacity());
    uint8_t headerBytes[kHeaderSize];
    // The header fields were taken by Read above; these bytes are read only to move the reader on
    // to the body.
    reader.ReadBytes(headerBytes, sizeof headerBytes);
    return reader.ReadUInt32() == header.GetId() && reader.IsValid();
}

VersusComboPacket::VersusComboPacket(uint32_t waveNumber, int32_t value, int32_t x, int32_t y)
    : VersusPacket(kId, kCapacity), waveNumber(waveNumber), value(value), x(x), y(y)
{
}

bool VersusComboPacket::ReadFrom(const NetworkPacket& header)
{
    PacketReader reader = ReaderOf(header);
    if (!BeginRead(header, kLength, reader))
        return false;
    waveNumber = reader.ReadUInt32();
    value = reader.ReadInt32();
    x = reader.ReadInt32();
    y = reader.ReadInt32();
    return reader.IsValid();
}

uint32_t VersusComboPacket::WriteTo(uint8_t* buffer, uint32_t capacity)
{
    // The body is five 4-byte fields, 20 bytes, which with the 13-byte header makes kLength, 33.
    PacketWriter writer;
    writer.AppendUInt32(kId);
    writer.AppendUInt32(waveNumber);
    writer.AppendInt32(value);
    writer.AppendInt32(x);
    writer.AppendInt32(y);
    return Write(writer, buffer, capacity);
}

bool VersusSlicePacket::ReadFrom(const NetworkPacket& header)
{
    PacketReader reader = ReaderOf(header);
    if (!BeginRead(header, kLength, reader))
        return false;
    waveNumber = reader.ReadUInt32();
    // The cast keeps all 16 bits: an angle sent as 49152, three quarters of a turn, is read as
    // -16384 and becomes 49152 again.
    fruitId = static_cast<uint16_t>(reader.ReadInt16());
    angle = static_cast<uint16_t>(reader.ReadInt16());
    // The float travels as its raw bits, so it arrives exactly as sent, and any bit pattern is
    // accepted here, NaN included.
    speed = std::bit_cast<float>(reader.ReadUInt32());
    points = reader.ReadInt32();
    return reader.IsValid();
}

uint32_t VersusSlicePacket::WriteTo(uint8_t* buffer, uint32_t capacity)
{
    PacketWriter writer;
    writer.AppendUInt32(kId);
    writer.AppendUInt32(waveNumber);
    writer.AppendUInt16(fruitId);
    writer.AppendUInt16(angle);
    writer.AppendUInt32(std::bit_cast<uint32_t>(speed));
    writer.AppendInt32(points);
    return Write(writer, buffer, capacity);
}

// nonce and final keep their defaults, 0 and false, unless the caller sets them before sending.
VersusWavePacket::VersusWavePacket(uint32_t waveNumber, int32_t score, float timeLeft)
    : VersusPacket(kId, kCapacity), waveNumber(waveNumber), score(score), timeLeft(timeLeft)
{
}

bool VersusWavePacket::ReadFrom(const NetworkPacket& header)
{
    PacketReader reader = ReaderOf(header);
    if (!BeginRead(header, kLength, reader))
        return false;
    waveNumber = reader.ReadUInt32();
    score = reader.ReadInt32();
    timeLeft = std::bit_cast<float>(reader.ReadUInt32());
    nonce = reader.ReadUInt32();
    final = reader.ReadBool();
    return reader.IsValid();
}

uint32_t VersusWavePacket::WriteTo(uint8_t* buffer, uint32_t capacity)
{
    PacketWriter writer;
    writer.AppendUInt32(kId);
    writer.AppendUInt32(waveNumber);
    writer.AppendInt32(score);
    writer.AppendUInt32(std::bit_cast<uint32_t>(timeLeft));
    writer.AppendUInt32(nonce);
    writer.AppendByte(final ? 1 : 0);
    return Write(writer, buffer, capacity);
}

bool VersusControlPacket::ReadFrom(const NetworkPacket& header)
{
    PacketReader reader = ReaderOf(header);
    // Only the 25 fixed bytes are required, so a message without a name passes. With 55 bytes, 30
    // remain after the command, fewer than 64, and that partial name is dropped whole rather than
    // read in part.
    if (!BeginRead(header, kLengthWithoutName, reader))
        return false;
    value = reader.ReadUInt32();
    command = reader.ReadUInt32();
    // The name is the one field a sender may leave out.
    if (reader.GetRemaining() >= kTextSize)
        ReadText(reader, playerName);
    else
        CopyText(playerName, nullptr);
    return reader.IsValid();
}

uint32_t VersusControlPacket::WriteTo(uint8_t* buffer, uint32_t capacity)
{
    PacketWriter writer;
    writer.AppendUInt32(kId);
    writer.AppendUInt32(value);
    writer.AppendUInt32(command);
    // The name always goes out as its full 64 bytes, even when empty, so a sent message has the
    // full 89-byte layout.
    writer.AppendBytes(playerName, sizeof playerName);
    return Write(writer, buffer, capacity);
}

void VersusControlPacket::SetPlayerName(const char* name)
{
    CopyText(playerName, name);
}

std::string VersusControlPacket::GetPlayerName() const
{
    return TextOf(playerName);
}

VersusQuitPacket::VersusQuitPacket(uint32_t reason, const char* quitText) : VersusPacket(kId, kCapacity), reason(reason)
{
    CopyText(text, quitText);
}

bool VersusQuitPacket::ReadFrom(const NetworkPacket& header)
{
    PacketReader reader = ReaderOf(header);
    if (!BeginRead(header, kLength, reader))
        return false;
    reason = reader.ReadUInt32();
    // BeginRead has already required 85 bytes, and 85 - 13 - 4 - 4 leaves exactly the 64 this text
    // needs.
    ReadText(reader, text);
    return reader.IsValid();
}

uint32_t VersusQuitPacket::WriteTo(uint8_t* buffer, uint32_t capacity)
{
    PacketWriter writer;
    writer.AppendUInt32(kId);
    writer.AppendUInt32(reason);
    writer.AppendBytes(text, sizeof text);
    return Write(writer, buffer, capacity);
}

std::string VersusQuitPacket::GetText() const
{
    return TextOf(text);
}

std::unique_ptr<VersusPacket> VersusPacketFactory::Create(const NetworkPacket& header)
{
    std::unique_ptr<VersusPacket> message;
    switch (header.GetId())
    {
    case VersusComboPacket::kId:
        message = std::make_unique<VersusComboPacket>();
        break;
    case VersusSlicePacket::kId:
        message = std::make_unique<VersusSlicePacket>();
        break;
    case VersusWavePacket::kId:
        message = std::make_unique<VersusWavePacket>();
        break;
    case VersusControlPacket::kId:
        message = std::make_unique<VersusControlPacket>();
        break;
    case VersusQuitPacket::kId:
        message = std::make_unique<VersusQuitPacket>();
        break;
    default:
        return nullptr;
    }
    // A refused message may be partly filled, so it is destroyed here and the caller gets null,
    // the same answer as for an unknown id.
    if (!message->ReadFrom(header))
        return nullptr;
    return message;
}
