// A DNS message (RFC 1035) with its wire form: header, questions and the
// answer, authority and additional records.
//
// Names are dotted text. Parsed names always end with '.'; names to write
// may end with '.' or not. Parse reads only inside the bytes it is given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Pelvane
{

struct DnsQuestion
{
    std::string name;
    uint16_t type = 0;
    uint16_t dnsClass = 0;
};

struct DnsResourceRecord
{
    std::string name;
    uint16_t type = 0;
    uint16_t dnsClass = 0;
    uint32_t ttl = 0;
    std::string data; // the record's raw RDATA bytes
};

class DnsMessage
{
public:
    static constexpr uint16_t kTypeTxt = 16;
    static constexpr uint16_t kClassIn = 1;
    static constexpr uint16_t kFlagResponse = 0x8000;
    static constexpr uint16_t kFlagRecursionDesired = 0x0100;
    static constexpr uint16_t kResponseCodeMask = 0x000F;
    static constexpr uint32_t kHeaderSize = 12;
    // A name's wire form may not exceed this (RFC 1035 2.3.4).
    static constexpr uint32_t kMaxNameLength = 255;
    // Compression pointers followed while reading one name, at most.
    static constexpr int kMaxPointerJumps = 16;

    // A fresh message: a random id below 65535, flags 0, no entries.
    DnsMessage();

    DnsQuestion& AddQuestion();
    DnsResourceRecord& AddAnswer();
    DnsResourceRecord& AddAuthority();
    DnsResourceRecord& AddAdditional();

    // Appends the wire form to out. False, with out unchanged, when a label
    // is longer than 63 bytes, a name longer than 255, a record's data
    // longer than 65535 bytes or a list longer than 65535 entries.
    bool Serialise(std::string& out) const;

    // Replaces this message by the one at data[offset..size). Returns the
    // offset just after it, or 0 (message emptied) when the bytes are not a
    // well-formed message.
    uint32_t Parse(const uint8_t* data, uint32_t size, uint32_t offset);

    // Empties the four lists; id and flags are kept.
    void Clear();

    uint16_t id;
    uint16_t flags;
    std::vector<DnsQuestion> questions;
    std::vector<DnsResourceRecord> answers;
    std::vector<DnsResourceRecord> authority;
    std::vector<DnsResourceRecord> additional;
};

} // namespace Pelvane
