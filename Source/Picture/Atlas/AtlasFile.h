// The atlas file: page size, padding and format, then per page its packing
// tree (68-byte node records in index order) and its entries (key bytes and
// a node index), then the page pictures, either named files beside the atlas
// or embedded picture files. Little-endian, no byte-order marker.
//
// ReadAtlasFile checks everything a page relies on before anything is built:
// counts against the bytes left, each record's index against its position,
// child indices (both or none, each after its parent and used once),
// rectangles inside the page, entry keys of at most 12 bytes naming existing
// nodes, and page names that stay inside the atlas's folder.
#pragma once

#include "Picture/Atlas/AtlasNode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Pelvane
{

struct AtlasFileNode
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t rect[4] = {};   // x0, y0, x1, y1
    float uv[4] = {};       // uMin, vMin, uMax, vMax
    float extra[4] = {};    // the first two extra vectors
    uint32_t index = 0;
    int32_t childA = -1;
    int32_t childB = -1;
};

struct AtlasFileEntry
{
    uint8_t keyLength = 0;
    uint8_t key[AtlasNode::KeyBytes] = {};
    uint32_t node = 0;
};

struct AtlasFilePage
{
    std::vector<AtlasFileNode> nodes;
    std::vector<AtlasFileEntry> entries;
    // Separate pictures: the stored name. Embedded: the picture file's bytes.
    std::string pictureName;
    std::vector<uint8_t> pictureBytes;
};

struct AtlasFileData
{
    static constexpr uint32_t NodeRecordSize = 68;
    // Larger pages are refused: they would not fit any GPU this runs on.
    static constexpr uint32_t MaxPageSide = 8192;

    uint32_t pageWidth = 0;
    uint32_t pageHeight = 0;
    uint32_t padding = 0;
    uint32_t formatCode = 0;
    uint8_t pagesEmbedded = 0;
    std::vector<AtlasFilePage> pages;
};

// False, with a log line naming what is wrong, for a file that breaks any of
// the rules above; out is then unspecified.
bool ReadAtlasFile(const uint8_t* bytes, uint32_t size, AtlasFileData& out);
// The file's bytes.
std::vector<uint8_t> WriteAtlasFile(const AtlasFileData& data);

// Whether a stored page name stays inside the atlas's folder once joined to
// it: no ".." component, no drive or empty name.
bool IsSafePageName(const std::string& name);

} // namespace Pelvane
