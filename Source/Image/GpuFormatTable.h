// The GPU formats a texture can be uploaded in, each described by a
// PixelFormat and sorted by PixelFormat::Compare so that a picture's own
// format is found by binary search; a picture whose format is absent goes to
// the cheapest uncompressed entry and is converted in software. The eight
// uncompressed entries are always present; compressed ones only when the
// driver lists them (or, for S3TC, names the extension).
#pragma once

#include "Picture/Pixels/PixelFormat.h"

#include <cstdint>
#include <vector>

namespace Pelvane
{

class GlExtensionList;

struct GpuFormatEntry
{
    uint32_t glFormat;
    uint32_t glType; // 0 for compressed formats
    PixelFormat format;
};

class GpuFormatTable
{
public:
    // From the driver's compressed-format list and extension names.
    GpuFormatTable(const std::vector<uint32_t>& compressedFormats, const GlExtensionList& extensions);

    // Built from the current GL context on first use.
    static const GpuFormatTable& GetInstance();

    // The exact entry, else the cheapest uncompressed one; null only for an
    // empty table.
    const GpuFormatEntry* FindBest(const PixelFormat& format) const;
    // The entry whose GL format is glFormat (and glType, unless 0), or null.
    const GpuFormatEntry* FindGL(uint32_t glFormat, uint32_t glType = 0) const;

    const std::vector<GpuFormatEntry>& GetEntries() const { return entries; }

    static uint32_t Cost(const PixelFormat& wanted, const PixelFormat& candidate);
    static uint32_t PairCost(const PixelChannel& a, const PixelChannel& b);

private:
    std::vector<GpuFormatEntry> entries;
};

} // namespace Pelvane
