/*
 * Turns DNS messages into wire bytes and back. Writing goes through the Put functions, which
 * append big-endian fields to a string; Serialise collects them in a buffer of its own and hands
 * it over only when the whole message could be written. Reading goes through WireReader, whose
 * position moves along the bytes given to Parse; the first failed read ends the parse and empties
 * the lists. Both directions visit the sections in the same order: header, questions, answers,
 * authority, additional.
 */
#include "Network/DnsMessage.h"

#include "Core/Log.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace Pelvane
{

namespace
{

// The top two bits of a length byte mark pointers and reserved kinds (see WireReader::Name), which
// leaves six bits for the length.
constexpr uint32_t kMaxLabelLength = 63;

// Ids must be hard to guess, or a forged reply could be taken for the real
// one; they come from the system's random source.
uint16_t NewMessageId()
{
    uint16_t value = 0;
    for (;;)
    {
        const ssize_t got = getrandom(&value, sizeof(value), 0);
        if (got == static_cast<ssize_t>(sizeof(value)))
        {
            break;
        }
        if (got < 0 && errno != EINTR)
        {
            PELVANE_LOG_ERROR("DNS: no random id (%s)", std::strerror(errno));
            break;
        }
    }
    // The remainder lies between 0 and 65534; a drawn 65535 becomes 0.
    return static_cast<uint16_t>(value % 65535u);
}

// High byte first, as DNS wants it: 300 is written as 01 2C.
void PutU16(std::string& out, uint32_t value)
{
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
    out.push_back(static_cast<char>(value & 0xFF));
}

void PutU32(std::string& out, uint32_t value)
{
    PutU16(out, value >> 16);
    PutU16(out, value & 0xFFFF);
}

// Writes a dotted name as length-prefixed labels and a closing zero: "a.bc" becomes 1 a 2 b c 0.
// Empty labels are skipped, so a trailing dot makes no difference and an empty name is the lone
// zero. On false, out may already hold some labels; Serialise then drops its buffer.
bool PutName(std::string& out, const std::string& name)
{
    // Starts at 1 to count the closing zero.
    uint32_t wireLength = 1;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find('.', start);
        if (end == std::string::npos)
        {
            end = name.size();
        }
        const size_t length = end - start;
        if (length > kMaxLabelLength)
        {
            return false;
        }
        if (length > 0)
        {
            wireLength += 1 + static_cast<uint32_t>(length);
            if (wireLength > DnsMessage::kMaxNameLength)
            {
                return false;
            }
            out.push_back(static_cast<char>(length));
            out.append(name, start, length);
        }
        start = end + 1;
    }
    out.push_back('\0');
    return true;
}

bool PutRecords(std::string& out, const std::vector<DnsResourceRecord>& records)
{
    for (const DnsResourceRecord& record : records)
    {
        // The data's length goes into a 16-bit field, so a longer one would be cut and the reader
        // would lose its place.
        if (record.data.size() > 0xFFFF || !PutName(out, record.name))
        {
            return false;
        }
        PutU16(out, record.type);
        PutU16(out, record.dnsClass);
        PutU32(out, record.ttl);
        PutU16(out, static_cast<uint32_t>(record.data.size()));
        out += record.data;
    }
    return true;
}

// Reads from one message of length bytes; every read is checked against it.
class WireReader
{
public:
    // position never passes size, so the unsigned size - position in the checks below cannot wrap
    // round.
    WireReader(const uint8_t* message, uint32_t length) : bytes(message), size(length), position(0) {}

    bool U16(uint16_t& value)
    {
        if (size - position < 2)
        {
            return false;
        }
        value = static_cast<uint16_t>((bytes[position] << 8) | bytes[position + 1]);
        position += 2;
        return true;
    }

    bool U32(uint32_t& value)
    {
        uint16_t high = 0;
        uint16_t low = 0;
        if (!U16(high) || !U16(low))
        {
            return false;
        }
        value = (static_cast<uint32_t>(high) << 16) | low;
        return true;
    }

    bool Bytes(std::string& out, uint32_t count)
    {
        if (size - position < count)
        {
            return false;
        }
        out.assign(reinterpret_cast<const char*>(bytes + position), count);
        position += count;
        return true;
    }

    // Labels, compression pointers anywhere in the name (each pointing
    // before itself) and at most kMaxPointerJumps of them, so hostile
    // pointers cannot loop or leave the message.
    bool Name(std::string& out)
    {
        out.clear();
        // at walks the labels and may jump back, while position, where the next field starts, is
        // set only once: just past the first pointer, or past the closing zero when there was no
        // pointer.
        uint32_t at = position;
        uint32_t wireLength = 1;
        int jumps = 0;
        bool jumped = false;
        for (;;)
        {
            if (at >= size)
            {
                return false;
            }
            const uint8_t length = bytes[at];
            if ((length & 0xC0) == 0xC0)
            {
                // Pointing backwards does not by itself end the loop, since the labels at the
                // target can lead up to the same pointer again; hence the count of jumps.
                if (at + 1 >= size || ++jumps > DnsMessage::kMaxPointerJumps)
                {
                    return false;
                }
                // The lower 14 bits are an offset from the start of the message: C0 0C gives 12,
                // the first byte after the header.
                const uint32_t target = (static_cast<uint32_t>(length & 0x3F) << 8) | bytes[at + 1];
                if (target >= at)
                {
                    return false;
                }
                if (!jumped)
                {
                    position = at + 2;
                    jumped = true;
                }
                at = target;
                continue;
            }
            if ((length & 0xC0) != 0)
            {
                return false; // reserved label kinds
            }
            if (length == 0)
            {
                if (!jumped)
                {
                    position = at + 1;
                }
                return true;
            }
            wireLength += 1u + length;
            // at is below size here, so size - at - 1, the bytes left after the length byte,
            // cannot wrap. A label may end exactly at size; the check at the top of the loop then
            // catches the missing closing zero.
            if (wireLength > DnsMessage::kMaxNameLength || size - at - 1 < length)
            {
                return false;
            }
            out.append(reinterpret_cast<const char*>(bytes + at + 1), length);
            out.push_back('.');
            at += 1u + length;
        }
    }

    bool Record(DnsResourceRecord& record)
    {
        uint16_t dataLength = 0;
        // The && chain reads the fields in wire order and stops at the first failure, so
        // dataLength is filled before Bytes uses it.
        return Name(record.name) && U16(record.type) && U16(record.dnsClass) && U32(record.ttl) &&
               U16(dataLength) && Bytes(record.data, dataLength);
    }

    uint32_t Position() const { return position; }

private:
    const uint8_t* bytes;
    uint32_t size;
    uint32_t position;
};

bool ReadRecords(WireReader& reader, std::vector<DnsResourceRecord>& records, uint16_t count)
{
    for (uint16_t i = 0; i < count; ++i)
    {
        // The entry is added before it is read, so a failure leaves a partial one for Parse to
        // clear. A count larger than the bytes can hold ends at the first record that does not
        // fit.
        if (!reader.Record(records.emplace_back()))
        {
            return false;
        }
    }
    return true;
}

} // namespace

DnsMessage::DnsMessage() : id(NewMessageId()), flags(0)
{
}

// The reference returned here and by the other Add methods holds only until the next entry is
// added to the same list, which may move the elements.
DnsQuestion& DnsMessage::AddQuestion()
{
    return questions.emplace_back();
}

DnsResourceRecord& DnsMessage::AddAnswer()
{
    return answers.emplace_back();
}

DnsResourceRecord& DnsMessage::AddAuthority()
{
    return authority.emplace_back();
}

DnsResourceRecord& DnsMessage::AddAdditional()
{
    return additional.emplace_back();
}

void DnsMessage::Clear()
{
    questions.clear();
    answers.clear();
    authority.clear();
    additional.clear();
}

bool DnsMessage::Serialise(std::string& out) const
{
    if (questions.size() > 0xFFFF || answers.size() > 0xFFFF || authority.size() > 0xFFFF ||
        additional.size() > 0xFFFF)
    {
        return false;
    }
    std::string wire;
    PutU16(wire, id);
    PutU16(wire, flags);
    PutU16(wire, static_cast<uint32_t>(questions.size()));
    PutU16(wire, static_cast<uint32_t>(answers.size()));
    PutU16(wire, static_cast<uint32_t>(authority.size()));
    PutU16(wire, static_cast<uint32_t>(additional.size()));
    for (const DnsQuestion& question : questions)
    {
        if (!PutName(wire, question.name))
        {
            return false;
        }
        PutU16(wire, question.type);
        PutU16(wire, question.dnsClass);
    }
    if (!PutRecords(wire, answers) || !PutRecords(wire, authority) || !PutRecords(wire, additional))
    {
        return false;
    }
    out += wire;
    return true;
}

uint32_t DnsMessage::Parse(const uint8_t* data, uint32_t size, uint32_t offset)
{
    Clear();
    if (data == nullptr || offset > size)
    {
        return 0;
    }
    // The reader starts at offset because compression pointers count from the message's first
    // byte, not from data.
    WireReader reader(data + offset, size - offset);
    uint16_t counts[4] = {};
    bool ok = reader.U16(id) && reader.U16(flags);
    for (uint16_t& count : counts)
    {
        ok = ok && reader.U16(count);
    }
    for (uint16_t i = 0; ok && i < counts[0]; ++i)
    {
        DnsQuestion& question = questions.emplace_back();
        ok = reader.Name(question.name) && reader.U16(question.type) && reader.U16(question.dnsClass);
    }
    ok = ok && ReadRecords(reader, answers, counts[1]) && ReadRecords(reader, authority, counts[2]) &&
         ReadRecords(reader, additional, counts[3]);
    if (!ok)
    {
        // Only the lists are emptied; id and flags keep what was read before the failure.
        Clear();
        return 0;
    }
    // Never 0 on success, since the header alone takes 12 bytes. Bytes left after the message are
    // no error here; the caller can compare the result with its size.
    return offset + reader.Position();
}

} // namespace Pelvane
