/*
 * Rebuilds a TinyXML tree from a binary image in one forward pass. Read checks the header, fixes
 * the end of the string table and then walks the records with an explicit stack instead of
 * recursion. The small readers share cursor, which moves forward only after a bounds check and so
 * never passes length; ReadString also needs stringsEnd, which Read sets before the first record.
 * A failed step comes back as false or null and ends in Fail, which logs the cause and marks the
 * document.
 */
#include "IO/Documents/BinaryXmlReader.h"

#include "Core/Log.h"
#include "Core/Memory/LittleEndian.h"

#include <cstring>
#include <vector>

namespace Pelvane
{

bool IsBinaryXml(const uint8_t* data, uint32_t length)
{
    return data != nullptr && length >= 5 && std::memcmp(data, BinaryXmlTag, 4) == 0;
}

// A null image counts as empty, so the first read fails and data is never dereferenced.
BinaryXmlReader::BinaryXmlReader(const uint8_t* image, uint32_t imageLength)
    : data(image), length(image != nullptr ? imageLength : 0)
{
}

bool BinaryXmlReader::ReadU8(uint8_t& value)
{
    if (length - cursor < 1)
        return false;
    value = data[cursor++];
    return true;
}

bool BinaryXmlReader::ReadU16(uint16_t& value)
{
    if (length - cursor < 2)
        return false;
    value = LoadLE16(data + cursor);
    cursor += 2;
    return true;
}

bool BinaryXmlReader::ReadU32(uint32_t& value)
{
    if (length - cursor < 4)
        return false;
    value = LoadLE32(data + cursor);
    cursor += 4;
    return true;
}

// A string must start inside the string table and end there too: its NUL may
// not be borrowed from the records that follow.
bool BinaryXmlReader::ReadString(const char*& text)
{
    uint32_t offset = 0;
    if (!ReadU32(offset))
        return false;
    const uint32_t start = BinaryXmlHeaderSize + offset;
    // The offset is tested first because start may have wrapped for a huge offset; memchr then
    // runs only inside the table. With stringsEnd at 20, offsets 0 to 7 pass and 8 is refused; an
    // empty table refuses every offset.
    if (offset >= stringsEnd - BinaryXmlHeaderSize
        || std::memchr(data + start, 0, stringsEnd - start) == nullptr)
    {
        badString = true;
        return false;
    }
    text = reinterpret_cast<const char*>(data + start);
    return true;
}

// Reads the element's name and attributes; the child count is left at the
// cursor. Null when the record is cut short or names a bad string.
TiXmlElement* BinaryXmlReader::ReadElement()
{
    const char* name = nullptr;
    uint32_t attributeCount = 0;
    if (!ReadString(name) || !ReadU32(attributeCount))
        return nullptr;
    // An attribute takes two u32 offsets, 8 bytes, so 20 bytes left allow at most 2. An impossible
    // count is refused before an element is created.
    if (attributeCount > (length - cursor) / 8)
        return nullptr;
    TiXmlElement* element = new TiXmlElement(name);
    for (uint32_t i = 0; i < attributeCount; ++i)
    {
        const char* attributeName = nullptr;
        const char* value = nullptr;
        // TinyXML cannot hold two attributes without a name (it asserts), and
        // no text document has one.
        if (!ReadString(attributeName) || !ReadString(value) || attributeName[0] == 0)
        {
            // attributeName is still null when its own read failed, and the cause is then left to
            // badString. The element is not linked yet, so it must be deleted here.
            badName = attributeName != nullptr && attributeName[0] == 0;
            delete element;
            return nullptr;
        }
        element->SetAttribute(attributeName, value);
    }
    return element;
}

const uint8_t* BinaryXmlReader::Fail(TiXmlDocument& document, int error, const char* cause)
{
    PELVANE_LOG_ERROR("Binary XML %s: %s at byte %u", document.Value(), cause, cursor);
    document.SetError(error, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    return nullptr;
}

const uint8_t* BinaryXmlReader::Read(TiXmlDocument& document)
{
    // TinyXML keeps the first error it is given, so an old one would hide a new failure.
    document.ClearError();
    cursor = 0;
    badString = false;
    badName = false;

    uint8_t tag[4] = {};
    for (uint8_t& byte : tag)
    {
        if (!ReadU8(byte))
            return Fail(document, TiXmlBase::TIXML_ERROR, "image shorter than its header");
    }
    uint16_t version = 0;
    uint16_t maxDepth = 0;
    uint32_t nodesOffset = 0;
    if (std::memcmp(tag, BinaryXmlTag, 4) != 0 || !ReadU16(version) || !ReadU16(maxDepth) || !ReadU32(nodesOffset))
        return Fail(document, TiXmlBase::TIXML_ERROR, "no binary XML header");
    if (version != BinaryXmlVersion)
        return Fail(document, TiXmlBase::TIXML_ERROR_OPENING_FILE, "unsupported version");
    // The 12 header bytes have been read by now, so the subtraction cannot wrap.
    if (nodesOffset > length - BinaryXmlHeaderSize)
        return Fail(document, TiXmlBase::TIXML_ERROR, "node list outside the image");
    stringsEnd = BinaryXmlHeaderSize + nodesOffset;
    cursor = stringsEnd;

    uint32_t childrenLeft = 0;
    if (!ReadU32(childrenLeft))
        return Fail(document, TiXmlBase::TIXML_ERROR, "image cut short");

    // The walk's stack grows with the nesting actually met, never beyond
    // maxDepth, so a hostile maxDepth costs nothing.
    std::vector<Level> stack;
    TiXmlNode* parent = &document;
    for (;;)
    {
        // Closes the levels whose children are all read; one record can end several at once, hence
        // a loop. Zero left with an empty stack means the top-level nodes are complete.
        while (childrenLeft == 0)
        {
            if (stack.empty())
                return data + cursor;
            parent = stack.back().parent;
            childrenLeft = stack.back().childrenLeft;
            stack.pop_back();
        }
        --childrenLeft;

        uint8_t type = 0;
        if (!ReadU8(type))
            return Fail(document, TiXmlBase::TIXML_ERROR, "image cut short");
        if (type == BinaryXmlElement)
        {
            TiXmlElement* element = ReadElement();
            if (element == nullptr)
                return Fail(document, TiXmlBase::TIXML_ERROR, badName ? "attribute without a name"
                                                              : badString ? "string outside the string table"
                                                                          : "image cut short");
            // Linked before the checks that follow, so the document owns the element if one of
            // them fails.
            parent->LinkEndChild(element);
            // The stack holds one entry per open ancestor: with maxDepth 2, an element inside two
            // others finds size 2 and is refused.
            if (stack.size() >= maxDepth)
                return Fail(document, TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, "elements nested deeper than the header allows");
            uint32_t childCount = 0;
            if (!ReadU32(childCount))
                return Fail(document, TiXmlBase::TIXML_ERROR, "image cut short");
            // childrenLeft no longer counts this element, so the saved number is the siblings
            // still to read after its subtree. childCount needs no check of its own: every record
            // consumes bytes, so too high a count cannot loop past the image.
            stack.push_back({parent, childrenLeft});
            parent = element;
            childrenLeft = childCount;
            continue;
        }

        TiXmlNode* node = nullptr;
        const char* first = nullptr;
        if (type == BinaryXmlDeclaration)
        {
            const char* encoding = nullptr;
            const char* standalone = nullptr;
            if (ReadString(first) && ReadString(encoding) && ReadString(standalone))
                node = new TiXmlDeclaration(first, encoding, standalone);
        }
        else if (type == BinaryXmlComment || type == BinaryXmlUnknown || type == BinaryXmlText)
        {
            if (ReadString(first))
            {
                if (type == BinaryXmlComment)
                    node = new TiXmlComment(first);
                else if (type == BinaryXmlText)
                    node = new TiXmlText(first);
                else
                {
                    node = new TiXmlUnknown();
                    node->SetValue(first);
                }
            }
        }
        else
        {
            // Steps back so that the logged position is the type byte itself.
            --cursor;
            return Fail(document, TiXmlBase::TIXML_ERROR, "unknown record type");
        }
        if (node == nullptr)
            return Fail(document, TiXmlBase::TIXML_ERROR, badString ? "string outside the string table" : "image cut short");
        parent->LinkEndChild(node);
    }
}

// The returned pointer leads into data, not into the temporary reader, so it outlives this call.
const uint8_t* ReadBinaryXml(TiXmlDocument& document, const uint8_t* data, uint32_t length)
{
    return BinaryXmlReader(data, length).Read(document);
}

} // namespace Pelvane
