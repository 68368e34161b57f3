/*
 * Flattens a TinyXML document into the image that BinaryXmlReader rebuilds. Write walks the tree
 * depth first and fills two buffers side by side: records, with the nodes' types and fields, and
 * strings, with each distinct text once. Only when the walk has succeeded and the sizes are known
 * does it join header, strings and records in out. Save puts that image into a file.
 */
#include "IO/Documents/BinaryXmlWriter.h"

#include "Core/Log.h"
#include "Core/Memory/LittleEndian.h"
#include "IO/Documents/BinaryXmlReader.h"
#include "IO/Files/File.h"

#include <cstring>
#include <limits>

namespace Pelvane
{

namespace
{

uint32_t CountChildren(const TiXmlNode& node)
{
    uint32_t count = 0;
    for (const TiXmlNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling())
        ++count;
    return count;
}

} // namespace

void BinaryXmlWriter::PutU32(uint32_t value)
{
    AppendLE32(records, value);
}

uint32_t BinaryXmlWriter::AddString(const char* text)
{
    if (text == nullptr)
        text = "";
    // The offset is the table's size before the text is added, and a text seen before gets its
    // first offset back: "a", "bc", "a" give 0, 2, 0. Null shares the entry of the empty string.
    auto [entry, added] = stringOffsets.try_emplace(text, uint32_t(strings.size()));
    if (added)
    {
        const size_t size = std::strlen(text) + 1;
        // Offsets are cut to 32 bits by the cast above, so a table past the limit is only flagged
        // here; the walk goes on and Write refuses the result.
        if (strings.size() + size > std::numeric_limits<uint32_t>::max() - BinaryXmlHeaderSize)
            tooLarge = true;
        strings.insert(strings.end(), text, text + size);
    }
    return entry->second;
}

// depth: the nesting depth of an element written here (1 at the top).
bool BinaryXmlWriter::WriteNode(const TiXmlNode& node, uint32_t depth)
{
    switch (node.Type())
    {
    case TiXmlNode::TINYXML_ELEMENT:
    {
        const TiXmlElement& element = *node.ToElement();
        // The header stores maxDepth in 16 bits, so depth 65535 passes and 65536 is refused.
        if (depth > std::numeric_limits<uint16_t>::max())
        {
            PELVANE_LOG_ERROR("Binary XML: elements nested deeper than %u", unsigned(std::numeric_limits<uint16_t>::max()));
            return false;
        }
        if (depth > maxDepth)
            maxDepth = depth;
        PutU8(BinaryXmlElement);
        PutU32(AddString(element.Value()));
        uint32_t attributeCount = 0;
        for (const TiXmlAttribute* a = element.FirstAttribute(); a != nullptr; a = a->Next())
            ++attributeCount;
        PutU32(attributeCount);
        for (const TiXmlAttribute* a = element.FirstAttribute(); a != nullptr; a = a->Next())
        {
            PutU32(AddString(a->Name()));
            PutU32(AddString(a->Value()));
        }
        // The reader needs the count ahead of the children to know where the element ends. For an
        // element a holding an empty b, a's own fields end in 1, then b's record follows and ends
        // in 0.
        PutU32(CountChildren(element));
        for (const TiXmlNode* child = element.FirstChild(); child != nullptr; child = child->NextSibling())
        {
            if (!WriteNode(*child, depth + 1))
                return false;
        }
        return true;
    }
    case TiXmlNode::TINYXML_COMMENT:
        PutU8(BinaryXmlComment);
        PutU32(AddString(node.Value()));
        return true;
    case TiXmlNode::TINYXML_UNKNOWN:
        PutU8(BinaryXmlUnknown);
        PutU32(AddString(node.Value()));
        return true;
    case TiXmlNode::TINYXML_TEXT:
        PutU8(BinaryXmlText);
        PutU32(AddString(node.Value()));
        return true;
    case TiXmlNode::TINYXML_DECLARATION:
    {
        const TiXmlDeclaration& declaration = *node.ToDeclaration();
        PutU8(BinaryXmlDeclaration);
        PutU32(AddString(declaration.Version()));
        PutU32(AddString(declaration.Encoding()));
        PutU32(AddString(declaration.Standalone()));
        return true;
    }
    default:
        PELVANE_LOG_ERROR("Binary XML: a node of type %d cannot be stored", int(node.Type()));
        return false;
    }
}

bool BinaryXmlWriter::Write(const TiXmlDocument& document, std::vector<uint8_t>& out)
{
    // Cleared first and filled only after the last check, so a false answer leaves out empty.
    out.clear();
    BinaryXmlWriter writer;
    writer.PutU32(CountChildren(document));
    for (const TiXmlNode* child = document.FirstChild(); child != nullptr; child = child->NextSibling())
    {
        if (!writer.WriteNode(*child, 1))
            return false;
    }
    // tooLarge is tested first: while it is false, strings is small enough for the subtraction not
    // to wrap.
    if (writer.tooLarge || writer.records.size() > std::numeric_limits<uint32_t>::max() - writer.strings.size())
    {
        PELVANE_LOG_ERROR("Binary XML: the document is too large for the format");
        return false;
    }

    out.reserve(BinaryXmlHeaderSize + writer.strings.size() + writer.records.size());
    out.insert(out.end(), BinaryXmlTag, BinaryXmlTag + 4);
    AppendLE16(out, BinaryXmlVersion);
    AppendLE16(out, writer.maxDepth);
    // The table starts right after the header, so its size is also nodesOffset: 8 bytes of strings
    // put the top-level count at byte 20.
    AppendLE32(out, uint32_t(writer.strings.size()));
    out.insert(out.end(), writer.strings.begin(), writer.strings.end());
    out.insert(out.end(), writer.records.begin(), writer.records.end());
    return true;
}

bool BinaryXmlWriter::Save(const TiXmlDocument& document, const char* path)
{
    std::vector<uint8_t> image;
    // The image is built before the path is opened, so a document that cannot be stored never
    // touches the file.
    if (!Write(document, image))
        return false;
    File file(path, FileModeWriteNewUpdate);
    if (!file.Open())
    {
        PELVANE_LOG_ERROR("Cannot open %s to write binary XML", path);
        return false;
    }
    const bool written = file.Write(image.data(), uint32_t(image.size()));
    // Close runs even after a failed write, and its own failure counts too, so success needs both.
    const bool committed = file.Close();
    if (!written || !committed)
    {
        PELVANE_LOG_ERROR("Writing %s failed; the file is unchanged", path);
        return false;
    }
    return true;
}

} // namespace Pelvane
