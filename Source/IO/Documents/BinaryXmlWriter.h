// Writes a TinyXML document as a binary XML image (the layout is described in
// BinaryXmlReader.h), which BinaryXmlReader turns back into the same nodes.
//
// Equal strings are stored once. CDATA sections become plain text, which
// prints the same once escaped.
#pragma once

#include <tinyxml.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Pelvane
{

class BinaryXmlWriter
{
public:
    // The image of document's nodes in out (replacing its contents). False,
    // logged, when the document does not fit the format (nesting deeper than
    // 65535 elements, more than 4 GB of strings).
    static bool Write(const TiXmlDocument& document, std::vector<uint8_t>& out);

    // Writes the image to a file through the file layer; the file is replaced
    // only when every byte was written and committed.
    static bool Save(const TiXmlDocument& document, const char* path);

private:
    bool WriteNode(const TiXmlNode& node, uint32_t depth);
    uint32_t AddString(const char* text);
    void PutU8(uint8_t value) { records.push_back(value); }
    void PutU32(uint32_t value);

    std::vector<uint8_t> strings;
    std::vector<uint8_t> records;
    std::unordered_map<std::string, uint32_t> stringOffsets;
    uint32_t maxDepth = 0;
    bool tooLarge = false;
};

} // namespace Pelvane
