// The engine's compact binary XML: a document stored as one table of
// NUL-terminated strings followed by its nodes as a pre-order list of records,
// rebuilt into TinyXML nodes without parsing text.
//
// Layout (little-endian): "bxml", u16 version (1), u16 maxDepth, u32
// nodesOffset; the string table (nodesOffset bytes from byte 12; every string
// offset counts from byte 12); u32 topCount; then the records. A record is a
// type byte and u32 fields (string offsets, except the counts):
//   1 element:     name, attributeCount, (name, value) pairs, childCount;
//                  its childCount child records follow it at once
//   2 comment:     text
//   3 unknown:     text
//   4 text:        text
//   5 declaration: version, encoding, standalone
// BinaryXmlWriter writes this layout; this reader never reads past the image
// it is given.
#pragma once

#include <tinyxml.h>

#include <cstdint>

namespace Pelvane
{

constexpr char BinaryXmlTag[4] = {'b', 'x', 'm', 'l'};
constexpr uint16_t BinaryXmlVersion = 1;
constexpr uint32_t BinaryXmlHeaderSize = 12;

enum BinaryXmlRecordType : uint8_t
{
    BinaryXmlElement = 1,
    BinaryXmlComment = 2,
    BinaryXmlUnknown = 3,
    BinaryXmlText = 4,
    BinaryXmlDeclaration = 5,
};

// True when the bytes are a binary XML image: at least 5 bytes, the first
// four "bxml". (A 4-byte "bxml" is left to the text parser, which refuses it.)
bool IsBinaryXml(const uint8_t* data, uint32_t length);

// Reads one binary XML image into a document.
class BinaryXmlReader
{
public:
    BinaryXmlReader(const uint8_t* data, uint32_t length);

    // Appends the image's nodes to document (the caller clears it first) and
    // returns the position after the last record. On damaged input (short
    // image, offsets outside it, strings not ending in the string table, an
    // unknown record type, an attribute without a name, nesting deeper than
    // maxDepth, another version)
    // the document's error is set, the cause logged and null returned; nodes
    // built before the damage stay in the document.
    const uint8_t* Read(TiXmlDocument& document);

private:
    struct Level
    {
        TiXmlNode* parent;
        uint32_t childrenLeft;
    };

    bool ReadU8(uint8_t& value);
    bool ReadU16(uint16_t& value);
    bool ReadU32(uint32_t& value);
    bool ReadString(const char*& text);
    TiXmlElement* ReadElement();
    const uint8_t* Fail(TiXmlDocument& document, int error, const char* cause);

    const uint8_t* data;
    uint32_t length;
    uint32_t cursor = 0;
    uint32_t stringsEnd = 0; // one past the string table
    bool badString = false;
    bool badName = false;
};

// The same as BinaryXmlReader(data, length).Read(document).
const uint8_t* ReadBinaryXml(TiXmlDocument& document, const uint8_t* data, uint32_t length);

} // namespace Pelvane
