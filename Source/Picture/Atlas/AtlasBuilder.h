// Packs picture files into an atlas: the atlas file and its page pictures as
// ".tex" containers (RGBA bytes), either beside the atlas or embedded in it.
// Entries are named by the pictures' names (looked up by HashString). Used by
// the atlaspack tool and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Pelvane
{

struct AtlasPicture
{
    std::string name;
    std::vector<uint8_t> bytes; // a picture file any texture decoder reads
};

struct AtlasBuildOptions
{
    int32_t pageWidth = 256;
    int32_t pageHeight = 256;
    int32_t padding = 1;
    bool embedPages = false;
    // Separate pages are named <pageBaseName><index>.tex, relative to the
    // atlas's folder.
    std::string pageBaseName = "page";
};

struct AtlasBuildResult
{
    std::vector<uint8_t> atlasFile;
    // Separate pages only: names and ".tex" bytes.
    std::vector<std::string> pageNames;
    std::vector<std::vector<uint8_t>> pageFiles;
};

// False (logged) when a picture cannot be decoded, converted or placed.
bool BuildAtlas(const std::vector<AtlasPicture>& pictures, const AtlasBuildOptions& options, AtlasBuildResult& out);

} // namespace Pelvane
