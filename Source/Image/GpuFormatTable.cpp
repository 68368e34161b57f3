/*
 * Collects the formats the driver can take, sorts them by pixel format, and picks one for a
 * picture. FindBest tries the exact format by binary search, then prices the uncompressed entries
 * with Cost, which adds up PairCost over the wanted channels. The entries do not change after the
 * constructor, so the pointers handed out stay good as long as the table does.
 */
#include "Image/GpuFormatTable.h"

#include "Image/GlExtensionList.h"
#include "Render/Device/GLES2.h"

#include <algorithm>

namespace Pelvane
{

namespace
{

constexpr uint32_t kGLAlpha = 0x1906;
constexpr uint32_t kGLLuminanceAlpha = 0x190A;
constexpr uint32_t kGLRGB = 0x1907;
constexpr uint32_t kGLRGBA = 0x1908;
constexpr uint32_t kGLUnsignedByte = 0x1401;
constexpr uint32_t kGLUnsigned565 = 0x8363;
constexpr uint32_t kGLUnsigned4444 = 0x8033;
constexpr uint32_t kGLUnsigned5551 = 0x8034;

struct CompressedCandidate
{
    uint32_t glFormat;
    const PixelFormat* format;
};

// Asks for the count first, because GL writes the whole list into the buffer without being told
// its size. A count of zero skips the second query.
std::vector<uint32_t> QueryCompressedFormats()
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &count);
    std::vector<GLint> formats(count > 0 ? static_cast<size_t>(count) : 0);
    if (!formats.empty())
    {
        glGetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, formats.data());
    }
    return std::vector<uint32_t>(formats.begin(), formats.end());
}

} // namespace

GpuFormatTable::GpuFormatTable(const std::vector<uint32_t>& compressedFormats, const GlExtensionList& extensions)
{
    entries = {
        {kGLAlpha, kGLUnsignedByte, PixelFormatA8},
        {kGLLuminanceAlpha, kGLUnsignedByte, PixelFormatLA8},
        {kGLRGB, kGLUnsignedByte, PixelFormatRGB8},
        {kGLRGB, kGLUnsigned565, PixelFormatRGB565},
        {kGLLuminanceAlpha, kGLUnsignedByte, PixelFormatLA8},
        {kGLRGBA, kGLUnsignedByte, PixelFormatRGBA8},
        {kGLRGBA, kGLUnsigned4444, PixelFormatRGBA4444},
        {kGLRGBA, kGLUnsigned5551, PixelFormatRGBA5551},
    };

    const CompressedCandidate listed[] = {
        {0x8C01, &PVRTC_RGB_2},  {0x8C00, &PVRTC_RGB_4},       {0x8C03, &PVRTC_RGBA_2},
        {0x8C02, &PVRTC_RGBA_4}, {0x8D64, &ETC1_RGB},          {0x8C92, &ATC_RGB},
        {0x8C93, &ATC_RGBA_EXPLICIT}, {0x87EE, &ATC_RGBA_INTERPOLATED},
    };
    for (const CompressedCandidate& candidate : listed)
    {
        if (std::find(compressedFormats.begin(), compressedFormats.end(), candidate.glFormat) !=
            compressedFormats.end())
        {
            entries.push_back({candidate.glFormat, 0, *candidate.format});
        }
    }

    // The s3tc extension brings all three formats; the dxt1 extension alone brings only DXT1.
    const bool s3tc = extensions.Contains("GL_EXT_texture_compression_s3tc");
    const bool dxt1 = s3tc || extensions.Contains("GL_EXT_texture_compression_dxt1");
    if (dxt1)
    {
        entries.push_back({0x83F1, 0, DXT1});
    }
    if (s3tc)
    {
        entries.push_back({0x83F2, 0, DXT3});
        entries.push_back({0x83F3, 0, DXT5});
    }

    // FindBest searches with this same comparison, so entries must not be added after the sort.
    // Entries that compare equal keep the order in which they were added.
    std::stable_sort(entries.begin(), entries.end(), [](const GpuFormatEntry& a, const GpuFormatEntry& b) {
        return PixelFormat::Compare(a.format, b.format) < 0;
    });
}

const GpuFormatTable& GpuFormatTable::GetInstance()
{
    static const GpuFormatTable instance(QueryCompressedFormats(), GlExtensionList::GetInstance());
    return instance;
}

// Price of storing wanted channel a in candidate channel b: a penalty for differing kinds plus a
// power of two that grows with the difference in bits. For equal kinds, 8 bits into 8 cost 1 << 3
// = 8, 8 into 5 cost 1 << 6 = 64, and 5 into 8 cost 1 << 7 = 128. The order of the arguments
// therefore matters.
uint32_t GpuFormatTable::PairCost(const PixelChannel& a, const PixelChannel& b)
{
    const uint32_t kindA = a.kind & 0x7F;
    const uint32_t kindB = b.kind & 0x7F;
    uint32_t k = 0;
    if (kindA != kindB)
    {
        const bool colourB = kindB == ChannelRed || kindB == ChannelGreen || kindB == ChannelBlue;
        switch (kindA)
        {
        case ChannelNone:
            // An unused wanted channel costs nothing against a channel of another kind.
            return 0;
        case ChannelAlpha:
            k = 0x8000000;
            break;
        case ChannelRed:
        case ChannelGreen:
        case ChannelBlue:
            // Colour and luminance can stand in for each other at a far smaller penalty than other
            // mismatches, such as red for green.
            k = kindB == ChannelLuminance ? 0x20000 : 0x8000000;
            break;
        case ChannelLuminance:
            k = colourB ? 0x20000 : 0x8000000;
            break;
        default:
            k = 0;
            break;
        }
    }
    const uint32_t difference = a.bits >= b.bits ? a.bits - b.bits : b.bits - a.bits;
    const uint32_t e = (a.bits >= b.bits ? 3u : 4u) + difference;
    // Shifting a 32-bit value by 32 or more is undefined, so such a difference adds nothing.
    return k + (e < 32 ? (1u << e) : 0u);
}

// Each wanted channel takes its cheapest candidate channel, and two may take the same one. An
// 8-bit channel matched by a 5-bit one at index 2 adds (64 >> 4) + 8 * 2 = 20; an equal one at
// index 0 adds 0. The shift also keeps the sum of four channels within 32 bits.
uint32_t GpuFormatTable::Cost(const PixelFormat& wanted, const PixelFormat& candidate)
{
    uint32_t total = 0;
    for (const PixelChannel& q : wanted.channels)
    {
        uint32_t best = PairCost(q, candidate.channels[0]);
        uint32_t bestIndex = 0;
        for (uint32_t j = 1; j < 4; ++j)
        {
            const uint32_t cost = PairCost(q, candidate.channels[j]);
            // Strictly less, so a tie stays with the lower index, which adds less to the total.
            if (cost < best)
            {
                best = cost;
                bestIndex = j;
            }
        }
        total += (best >> 4) + 8 * bestIndex;
    }
    return total;
}

const GpuFormatEntry* GpuFormatTable::FindBest(const PixelFormat& format) const
{
    auto found = std::lower_bound(entries.begin(), entries.end(), format,
                                  [](const GpuFormatEntry& e, const PixelFormat& f) {
                                      return PixelFormat::Compare(e.format, f) < 0;
                                  });
    if (found != entries.end() && PixelFormat::Compare(found->format, format) == 0)
    {
        return &*found;
    }
    const GpuFormatEntry* best = nullptr;
    uint32_t bestCost = 0;
    for (const GpuFormatEntry& entry : entries)
    {
        // The exact search above may return a compressed entry, but a picture is never sent to one
        // as a substitute.
        if (entry.format.family != PixelFamilyUncompressed)
        {
            continue;
        }
        const uint32_t cost = Cost(format, entry.format);
        // On equal cost the entry earlier in the sorted order wins.
        if (best == nullptr || cost < bestCost)
        {
            best = &entry;
            bestCost = cost;
        }
    }
    return best;
}

const GpuFormatEntry* GpuFormatTable::FindGL(uint32_t glFormat, uint32_t glType) const
{
    // A plain walk, as the entries are not sorted by GL codes. With glType 0 the first entry of
    // that GL format is returned, whatever its type.
    for (const GpuFormatEntry& entry : entries)
    {
        if (entry.glFormat == glFormat && (glType == 0 || entry.glType == glType))
        {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace Pelvane
