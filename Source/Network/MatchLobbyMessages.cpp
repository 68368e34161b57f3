/*
 * Turns Join and Match messages into bytes and back. The encoders check the names, append the
 * payload and let Finish add the header. The decoders let Frame judge the header and find the
 * payload, then read the fields through a Cursor. A decoded message reaches the caller only once
 * its whole payload has proved valid.
 */
#include "Network/MatchLobbyMessages.h"

#include "Network/NetworkPacket.h"
#include "Network/PacketWriter.h"

#include <cstring>

namespace Pelvane
{

namespace MatchLobby
{

namespace
{

// The callers have passed text through IsValidName, so its size is at most 64 and fits the length
// byte.
void AppendName(PacketWriter& writer, const std::string& text)
{
    writer.AppendByte(static_cast<uint8_t>(text.size()));
    writer.AppendBytes(text.data(), text.size());
}

// The packet keeps channel 0 and sequence 0, which Frame insists on. The buffer starts at the
// longest size and is cut to what was written; the largest join takes 13 + 3 * 65 + 2 = 210 bytes,
// so the 256 suffice.
std::vector<uint8_t> Finish(PacketWriter& writer, uint32_t id)
{
    NetworkPacket packet(id, kLongestMessage);
    std::vector<uint8_t> bytes(kLongestMessage);
    const uint32_t length = packet.Write(writer, bytes.data(), kLongestMessage);
    bytes.resize(length);
    return bytes;
}

// A bounded cursor over one message's payload: every read fails once the
// payload ends.
class Cursor
{
public:
    Cursor(const uint8_t* bytes, size_t length) : at(bytes), end(bytes + length) {}

    bool Byte(uint8_t& value)
    {
        if (end - at < 1)
            return false;
        value = PacketReader::ReadByte(at);
        return true;
    }
    bool UInt16(uint16_t& value)
    {
        if (end - at < 2)
            return false;
        // ReadInt16 is signed, so the cast restores the upper half of the range: port 50000 is
        // read as -15536 and becomes 50000 again.
        value = static_cast<uint16_t>(PacketReader::ReadInt16(at));
        return true;
    }
    bool UInt32(uint32_t& value)
    {
        if (end - at < 4)
            return false;
        value = PacketReader::ReadUInt32(at);
        return true;
    }
    bool Bytes(uint8_t* out, size_t count)
    {
        // at never passes end, so the difference is not negative and the cast keeps its value.
        if (static_cast<size_t>(end - at) < count)
            return false;
        PacketReader::ReadBytes(at, out, count);
        return true;
    }
    bool Name(std::string& text)
    {
        uint8_t size = 0;
        // The size is tested against the bytes left before any are taken. A zero byte inside the
        // text is found only by IsValidName below, when the cursor has already moved on; the
        // decoders give up at the first false, so that does no harm.
        if (!Byte(size) || size == 0 || size > kLongestName || static_cast<size_t>(end - at) < size)
            return false;
        text.assign(reinterpret_cast<const char*>(at), size);
        at += size;
        return IsValidName(text);
    }
    bool AtEnd() const { return at == end; }

private:
    const uint8_t* at;
    const uint8_t* end;
};

// Checks the header of the message at the front of bytes; Complete with the
// payload's place once the whole message is there.
ReadResult Frame(const uint8_t* bytes, size_t length, uint32_t id, uint32_t shortest, const uint8_t*& payload,
                 size_t& payloadLength, size_t& consumed)
{
    // consumed and the payload outputs are written only for Complete; on the other results they
    // keep what the caller put there.
    if (length < NetworkPacket::kHeaderSize)
        return ReadResult::Incomplete;
    NetworkPacket header;
    header.ReadHeader(bytes, NetworkPacket::kHeaderSize);
    // Judged before waiting for the payload. The lower bound keeps the payload length below from
    // wrapping under zero, and the upper one limits how much a caller has to gather: for a join,
    // totals from 21 to 256 pass.
    if (header.GetId() != id || header.GetChannelId() != 0 || header.GetSequence() != 0 ||
        header.GetTotalLength() < NetworkPacket::kHeaderSize + shortest ||
        header.GetTotalLength() > kLongestMessage)
        return ReadResult::Malformed;
    if (length < header.GetTotalLength())
        return ReadResult::Incomplete;
    payload = bytes + NetworkPacket::kHeaderSize;
    payloadLength = header.GetTotalLength() - NetworkPacket::kHeaderSize;
    consumed = header.GetTotalLength();
    return ReadResult::Complete;
}

} // namespace

bool IsValidName(const std::string& text)
{
    return !text.empty() && text.size() <= kLongestName && std::memchr(text.data(), 0, text.size()) == nullptr;
}

std::vector<uint8_t> EncodeJoin(const Join& join)
{
    if (!IsValidName(join.group) || !IsValidName(join.id) || !IsValidName(join.alias))
        return {};
    PacketWriter writer;
    AppendName(writer, join.group);
    AppendName(writer, join.id);
    AppendName(writer, join.alias);
    writer.AppendUInt16(join.port);
    return Finish(writer, kJoinId);
}

std::vector<uint8_t> EncodeMatch(const Match& match)
{
    if (!IsValidName(match.id) || !IsValidName(match.alias))
        return {};
    PacketWriter writer;
    writer.AppendByte(static_cast<uint8_t>(match.role));
    AppendName(writer, match.id);
    AppendName(writer, match.alias);
    writer.AppendUInt32(match.address);
    writer.AppendUInt16(match.port);
    writer.AppendBytes(match.token.data(), match.token.size());
    return Finish(writer, kMatchId);
}

ReadResult DecodeJoin(const uint8_t* bytes, size_t length, Join& join, size_t& consumed)
{
    const uint8_t* payload = nullptr;
    size_t payloadLength = 0;
    // Three names of a byte at least, each with its length, and the port.
    const ReadResult framed = Frame(bytes, length, kJoinId, 3 * 2 + 2, payload, payloadLength, consumed);
    if (framed != ReadResult::Complete)
        return framed;
    Cursor cursor(payload, payloadLength);
    Join read;
    // The operands run left to right, so their order is the order of the fields in the message and
    // has to match EncodeJoin. Bytes left over after the port make the message malformed, as does
    // port 0.
    if (!cursor.Name(read.group) || !cursor.Name(read.id) || !cursor.Name(read.alias) || !cursor.UInt16(read.port) ||
        !cursor.AtEnd() || read.port == 0)
        return ReadResult::Malformed;
    // Assigned only now, so a failed read leaves the caller's join as it was.
    join = std::move(read);
    return ReadResult::Complete;
}

ReadResult DecodeMatch(const uint8_t* bytes, size_t length, Match& match, size_t& consumed)
{
    const uint8_t* payload = nullptr;
    size_t payloadLength = 0;
    // The shortest payload is the role, two one-byte names with their lengths, address, port and
    // token: 1 + 4 + 4 + 2 + 16 = 27 bytes.
    const ReadResult framed =
        Frame(bytes, length, kMatchId, 1 + 2 * 2 + 4 + 2 + kTokenSize, payload, payloadLength, consumed);
    if (framed != ReadResult::Complete)
        return framed;
    Cursor cursor(payload, payloadLength);
    Match read;
    uint8_t role = 0;
    // The role is bounded before the cast below, so read.role is always one of the two
    // enumerators. The order of the reads has to match EncodeMatch.
    if (!cursor.Byte(role) || role > 1 || !cursor.Name(read.id) || !cursor.Name(read.alias) ||
        !cursor.UInt32(read.address) || !cursor.UInt16(read.port) || !cursor.Bytes(read.token.data(), kTokenSize) ||
        !cursor.AtEnd() || read.port == 0)
        return ReadResult::Malformed;
    read.role = static_cast<Role>(role);
    match = std::move(read);
    return ReadResult::Complete;
}

} // namespace MatchLobby

} // namespace Pelvane
