/*
 * Reads an atlas file into plain records and writes such records back, with both directions
 * walking the fields in the same order. Reading takes the header, then each page's nodes and
 * entries, checks that page's tree, and only after the last tree reads the page pictures. Counts
 * and lengths are compared with the bytes left before they size a buffer, so a damaged file is
 * refused before it causes a huge allocation. Writing checks nothing and relies on its caller for
 * consistent records.
 */
#include "Picture/Atlas/AtlasFile.h"

#include "Core/Log.h"
#include "Core/Memory/LittleEndian.h"

#include <cstring>

namespace Pelvane
{

namespace
{

// Copies the float's bits unchanged, so a value read from a file is written back exactly.
void PutF32(std::vector<uint8_t>& out, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, sizeof(v));
    AppendLE32(out, v);
}

// Reads seventeen four-byte fields, which make up the 68 bytes of NodeRecordSize. A field added
// here must also go into WriteAtlasFile and that constant. After the first failed read the rest
// are skipped.
bool ReadNode(LittleEndianReader& in, AtlasFileNode& node)
{
    bool ok = in.I32(node.width) && in.I32(node.height);
    for (int32_t& v : node.rect)
    {
        ok = ok && in.I32(v);
    }
    for (float& v : node.uv)
    {
        ok = ok && in.F32(v);
    }
    for (float& v : node.extra)
    {
        ok = ok && in.F32(v);
    }
    return ok && in.U32(node.index) && in.I32(node.childA) && in.I32(node.childB);
}

bool Fail(uint32_t page, const char* what)
{
    PELVANE_LOG_ERROR("Atlas file: page %u: %s", page, what);
    return false;
}

// The rules a page's tree must keep for the packer to walk it safely.
bool CheckTree(const AtlasFileData& data, uint32_t p, const AtlasFilePage& page)
{
    // Runs once the page's nodes and entries are both read. Nodes are checked first, because the
    // entry checks rely on ordered rectangles and paired children.
    const size_t count = page.nodes.size();
    if (count == 0)
    {
        return Fail(p, "no root node");
    }
    std::vector<bool> hasParent(count, false);
    for (size_t i = 0; i < count; ++i)
    {
        const AtlasFileNode& node = page.nodes[i];
        if (node.index != i)
        {
            return Fail(p, "a node record's index differs from its position");
        }
        const int32_t* r = node.rect;
        // The casts to unsigned are reached only when x1 and y1 are known not to be negative. The
        // far edges are exclusive: on a page 256 wide x1 may be 256 but not 257. An empty
        // rectangle passes.
        if (r[0] < 0 || r[1] < 0 || r[0] > r[2] || r[1] > r[3] || uint32_t(r[2]) > data.pageWidth ||
            uint32_t(r[3]) > data.pageHeight)
        {
            return Fail(p, "a node's rectangle lies outside the page");
        }
        // AtlasNode::IsLeaf looks at childA alone and Insert follows both children of an inner
        // node, so a lone child would lead it to a null node.
        if ((node.childA < 0) != (node.childB < 0))
        {
            return Fail(p, "a node has one child");
        }
        for (int32_t child : {node.childA, node.childB})
        {
            if (child < 0)
            {
                continue;
            }
            // Children come after their parent, so the tree has no cycle.
            if (size_t(child) >= count || size_t(child) <= i || node.childA == node.childB)
            {
                return Fail(p, "a child index lies outside the page's nodes");
            }
            // Two parents sharing a node would let the same area be handed out twice. Node 0 can
            // never be a child, since a child's index must exceed its parent's.
            if (hasParent[size_t(child)])
            {
                return Fail(p, "a node is the child of two nodes");
            }
            hasParent[size_t(child)] = true;
        }
    }
    for (const AtlasFileEntry& entry : page.entries)
    {
        if (entry.node >= count)
        {
            return Fail(p, "an entry names a node that does not exist");
        }
        const AtlasFileNode& node = page.nodes[entry.node];
        // A picture occupies a whole leaf. The packer passes through inner nodes without looking
        // at their keys.
        if (node.childA >= 0)
        {
            return Fail(p, "an entry names a node that is not a leaf");
        }
        // The entry's size is compared with its rectangle, whose sides are already known not to be
        // negative. A node from x 10 to 42 is 32 wide, so a width of 30 passes and 33 fails.
        if (node.width < 0 || node.height < 0 || node.width > node.rect[2] - node.rect[0] ||
            node.height > node.rect[3] - node.rect[1])
        {
            return Fail(p, "an entry is larger than its node");
        }
    }
    return true;
}

} // namespace

// Splits the name at both kinds of slash and refuses it if any component is exactly "..". So
// "pages/../a.tex" fails while "..a.tex" passes. Colons and embedded zero bytes are refused
// anywhere in the name.
bool IsSafePageName(const std::string& name)
{
    if (name.empty() || name.find(':') != std::string::npos || name.find('\0') != std::string::npos)
    {
        return false;
    }
    size_t start = 0;
    // Start may equal the size, which gives an empty last component after a trailing slash. The
    // step past the end then stops the loop.
    while (start <= name.size())
    {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
        {
            end = name.size();
        }
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
        {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool ReadAtlasFile(const uint8_t* bytes, uint32_t size, AtlasFileData& out)
{
    // A null pointer is treated as an empty file, so it fails at the header instead of being read.
    LittleEndianReader in(bytes, bytes != nullptr ? size : 0);
    uint32_t pageCount = 0;
    if (!in.U32(out.pageWidth) || !in.U32(out.pageHeight) || !in.U32(out.padding) || !in.U32(out.formatCode) ||
        !in.U8(out.pagesEmbedded) || !in.U32(pageCount))
    {
        PELVANE_LOG_ERROR("Atlas file: the header is cut short (%u bytes)", size);
        return false;
    }
    if (out.pageWidth < 1 || out.pageHeight < 1 || out.pageWidth > AtlasFileData::MaxPageSide ||
        out.pageHeight > AtlasFileData::MaxPageSide)
    {
        PELVANE_LOG_ERROR("Atlas file: page size %u x %u is outside 1 .. %u", out.pageWidth, out.pageHeight,
                          AtlasFileData::MaxPageSide);
        return false;
    }
    // Each page takes at least its two counts and its picture's length word.
    if (pageCount > in.Remaining() / 12)
    {
        PELVANE_LOG_ERROR("Atlas file: %u pages cannot fit in the %u bytes left", pageCount, in.Remaining());
        return false;
    }
    // The count is already bounded by the bytes left: with 100 left, at most 8 pages get here.
    // Assigning fresh pages also clears what an earlier read left in out, including key bytes.
    out.pages.assign(pageCount, AtlasFilePage{});
    for (uint32_t p = 0; p < pageCount; ++p)
    {
        AtlasFilePage& page = out.pages[p];
        uint32_t nodeCount = 0;
        // Dividing the bytes left avoids the overflow that multiplying the count by 68 could
        // cause. With 136 bytes left, 2 nodes are accepted and 3 refused.
        if (!in.U32(nodeCount) || nodeCount > in.Remaining() / AtlasFileData::NodeRecordSize)
        {
            return Fail(p, "the node count exceeds the file");
        }
        page.nodes.resize(nodeCount);
        for (AtlasFileNode& node : page.nodes)
        {
            if (!ReadNode(in, node))
            {
                return Fail(p, "a node record is cut short");
            }
        }
        uint32_t entryCount = 0;
        // Five bytes is the smallest entry: a length byte, an empty key and a four-byte node
        // index.
        if (!in.U32(entryCount) || entryCount > in.Remaining() / 5)
        {
            return Fail(p, "the entry count exceeds the file");
        }
        page.entries.resize(entryCount);
        for (AtlasFileEntry& entry : page.entries)
        {
            if (!in.U8(entry.keyLength))
            {
                return Fail(p, "an entry is cut short");
            }
            // Must come before the key is read, because the key goes into a fixed 12-byte array. A
            // shorter key keeps zeros in its remaining bytes.
            if (entry.keyLength > AtlasNode::KeyBytes)
            {
                return Fail(p, "an entry key is longer than 12 bytes");
            }
            if (!in.Bytes(entry.key, entry.keyLength) || !in.U32(entry.node))
            {
                return Fail(p, "an entry is cut short");
            }
        }
        if (!CheckTree(out, p, page))
        {
            return false;
        }
    }
    // The pictures follow the trees of all pages, so they need a second pass in the same page
    // order.
    for (uint32_t p = 0; p < pageCount; ++p)
    {
        AtlasFilePage& page = out.pages[p];
        uint32_t length = 0;
        if (!in.U32(length) || length > in.Remaining())
        {
            return Fail(p, "the page picture is cut short");
        }
        // Any non-zero flag means embedded pictures. The results of the reads below are not tested
        // because length was already compared with the bytes left.
        if (out.pagesEmbedded != 0)
        {
            page.pictureBytes.resize(length);
            in.Bytes(page.pictureBytes.data(), length);
        }
        else
        {
            page.pictureName.resize(length);
            in.Bytes(page.pictureName.data(), length);
            std::string name = page.pictureName;
            // Only the copy loses one leading slash; pictureName keeps the stored text. A name of
            // just "/" becomes empty here and is refused.
            if (!name.empty() && (name[0] == '/' || name[0] == '\\'))
            {
                name.erase(0, 1);
            }
            if (!IsSafePageName(name))
            {
                PELVANE_LOG_ERROR("Atlas file: page %u: the picture name \"%s\" leaves the atlas's folder", p,
                                  page.pictureName.c_str());
                return false;
            }
        }
    }
    // Bytes left over after the last picture are ignored.
    return true;
}

// The order of fields here is the file format, so any change must be matched in ReadAtlasFile.
std::vector<uint8_t> WriteAtlasFile(const AtlasFileData& data)
{
    std::vector<uint8_t> out;
    AppendLE32(out, data.pageWidth);
    AppendLE32(out, data.pageHeight);
    AppendLE32(out, data.padding);
    AppendLE32(out, data.formatCode);
    out.push_back(data.pagesEmbedded);
    AppendLE32(out, static_cast<uint32_t>(data.pages.size()));
    for (const AtlasFilePage& page : data.pages)
    {
        AppendLE32(out, static_cast<uint32_t>(page.nodes.size()));
        for (const AtlasFileNode& node : page.nodes)
        {
            AppendLE32(out, uint32_t(node.width));
            AppendLE32(out, uint32_t(node.height));
            for (int32_t v : node.rect)
            {
                AppendLE32(out, uint32_t(v));
            }
            for (float v : node.uv)
            {
                PutF32(out, v);
            }
            for (float v : node.extra)
            {
                PutF32(out, v);
            }
            AppendLE32(out, node.index);
            // A missing child, -1, is stored as 0xFFFFFFFF and becomes -1 again when read as
            // signed.
            AppendLE32(out, uint32_t(node.childA));
            AppendLE32(out, uint32_t(node.childB));
        }
        AppendLE32(out, static_cast<uint32_t>(page.entries.size()));
        for (const AtlasFileEntry& entry : page.entries)
        {
            out.push_back(entry.keyLength);
            // Only keyLength bytes are stored, taken from a 12-byte array, so the caller must keep
            // keyLength at 12 or less.
            out.insert(out.end(), entry.key, entry.key + entry.keyLength);
            AppendLE32(out, entry.node);
        }
    }
    for (const AtlasFilePage& page : data.pages)
    {
        // The flag decides which of the two picture fields is written; the other is ignored even
        // if filled.
        if (data.pagesEmbedded != 0)
        {
            AppendLE32(out, static_cast<uint32_t>(page.pictureBytes.size()));
            out.insert(out.end(), page.pictureBytes.begin(), page.pictureBytes.end());
        }
        else
        {
            AppendLE32(out, static_cast<uint32_t>(page.pictureName.size()));
            out.insert(out.end(), page.pictureName.begin(), page.pictureName.end());
        }
    }
    return out;
}

} // namespace Pelvane
