/*
 * Reads and writes the container with two functions that mirror each other field by field, so a
 * change to one side needs the same change on the other. Reading moves a cursor once from the
 * magic to the level data and compares each variable-length part with the bytes left before sizing
 * a list for it. Pixel data is not copied: each entry of the image points into the caller's bytes.
 * Writing gathers and checks every level first and appends afterwards, so a refused image leaves
 * the output untouched.
 */
#include "Picture/Formats/TexContainer.h"

#include "Core/Log.h"
#include "Core/Memory/LittleEndian.h"
#include "Picture/Pixels/BorrowedImages.h"

#include <cstring>
#include <memory>

namespace Pelvane
{

namespace
{

// A little-endian cursor over the input that never reads past its end.
class Cursor
{
public:
    Cursor(const uint8_t* bytes, uint32_t size) : bytes(bytes), size(size) {}

    // Stays meaningful only while position is at most size; past that the unsigned subtraction
    // would wrap to a huge count.
    uint32_t Left() const { return size - position; }
    const uint8_t* Here() const { return bytes + position; }
    void Skip(uint32_t n) { position += n; }

    // The reads below, like Skip, do no bounds check themselves: the caller compares Left() or the
    // total size with what it is about to take.
    uint8_t U8() { return bytes[position++]; }
    uint16_t U16()
    {
        const uint16_t value = LoadLE16(bytes + position);
        position += 2;
        return value;
    }
    uint32_t U32()
    {
        const uint32_t value = LoadLE32(bytes + position);
        position += 4;
        return value;
    }
    float F32()
    {
        const uint32_t bits = U32();
        float value;
        // Copies the bit pattern instead of converting the number, so 0x3F800000 becomes 1.0f.
        std::memcpy(&value, &bits, 4);
        return value;
    }

private:
    const uint8_t* bytes;
    uint32_t size;
    uint32_t position = 0;
};

} // namespace

uint8_t PackingFromStored(uint8_t stored)
{
    // The low four bits move to the top, bits 4-6 move to bits 1-3, and bit 7 drops to bit 0. For
    // example, 0xA3 gives 0x30 | 0x04 | 0x01 = 0x35.
    return uint8_t(((stored & 0x0F) << 4) | (((stored >> 4) & 7) << 1) | (stored >> 7));
}

uint8_t PackingToStored(uint8_t packing)
{
    // Exact inverse of PackingFromStored: 0x35 gives 0x03 | 0x20 | 0x80 = 0xA3. Changing one
    // without the other breaks the round trip.
    return uint8_t((packing >> 4) | (((packing >> 1) & 7) << 4) | ((packing & 1) << 7));
}

ImageData* ReadTexContainer(const uint8_t* bytes, uint32_t size)
{
    if (bytes == nullptr || size < 4)
    {
        return nullptr;
    }
    Cursor in(bytes, size);
    // A foreign magic is an ordinary outcome while TextureLoader::Decode tries its decoders in
    // turn, so it returns without logging.
    if (in.U32() != TexContainerMagic)
    {
        return nullptr;
    }
    // The 44 bytes are 4 of magic, 12 of format, 4 of type, 8 for the four 16-bit counts, 12 for
    // the apparent size and extra word, and 4 for the point count. This one check therefore covers
    // every read up to and including the point count.
    if (size < TexContainerHeaderSize)
    {
        PELVANE_LOG_ERROR("tex: header cut short (%u bytes)", size);
        return nullptr;
    }
    auto image = std::make_unique<TexContainerImage>();
    PixelFormat& format = image->format;
    format.family = in.U8();
    format.variant = in.U8();
    format.reserved = in.U8();
    format.packing = PackingFromStored(in.U8());
    for (PixelChannel& channel : format.channels)
    {
        channel.bits = in.U8();
        channel.kind = in.U8();
    }
    image->textureType = in.U32();
    image->width = in.U16();
    image->height = in.U16();
    image->faces = in.U16();
    image->levels = in.U16();
    image->apparentWidth = in.U32();
    image->apparentHeight = in.U32();
    image->extraWord = in.U32();
    if (image->width == 0 || image->height == 0 || image->faces == 0 || image->levels == 0)
    {
        PELVANE_LOG_ERROR("tex: empty picture (%ux%u, %u faces, %u levels)", image->width, image->height,
                          image->faces, image->levels);
        return nullptr;
    }
    if (image->width > MaxPictureSide || image->height > MaxPictureSide)
    {
        PELVANE_LOG_ERROR("tex: %u x %u is larger than any texture (%u)", image->width, image->height, MaxPictureSide);
        return nullptr;
    }

    // Counts are checked against the bytes left before anything is allocated.
    const uint32_t pointCount = in.U32();
    // The product is taken in 64 bits because 0x20000000 points times 8 would wrap to 0 in 32 bits
    // and pass the check.
    if (uint64_t(pointCount) * 8 > in.Left())
    {
        PELVANE_LOG_ERROR("tex: %u points but %u bytes left", pointCount, in.Left());
        return nullptr;
    }
    image->points.resize(pointCount);
    for (ImagePoint& point : image->points)
    {
        point.x = in.F32();
        point.y = in.F32();
    }
    if (in.Left() < 4)
    {
        PELVANE_LOG_ERROR("tex: index count cut short");
        return nullptr;
    }
    const uint32_t indexCount = in.U32();
    if (uint64_t(indexCount) * 2 > in.Left())
    {
        PELVANE_LOG_ERROR("tex: %u indices but %u bytes left", indexCount, in.Left());
        return nullptr;
    }
    image->indices.resize(indexCount);
    for (uint16_t& index : image->indices)
    {
        index = in.U16();
    }

    // Two 16-bit factors fit in 32 bits, but four bytes per entry may not, so the count is kept in
    // 64 bits for the check.
    const uint64_t entryCount = uint64_t(image->faces) * image->levels;
    if (entryCount * 4 > in.Left())
    {
        PELVANE_LOG_ERROR("tex: level table of %llu entries cut short", (unsigned long long)entryCount);
        return nullptr;
    }
    std::vector<uint32_t> sizes(entryCount);
    for (uint32_t& levelSize : sizes)
    {
        levelSize = in.U32();
    }
    image->entries.resize(entryCount);
    for (uint32_t face = 0; face < image->faces; ++face)
    {
        for (uint32_t level = 0; level < image->levels; ++level)
        {
            // All levels of one face come before the next face: with 3 levels, face 1 level 2 is
            // entry 5.
            const size_t index = size_t(face) * image->levels + level;
            const uint64_t expected =
                format.GetLevelByteSize(image->GetLevelWidth(level), image->GetLevelHeight(level));
            // An expected size of zero is refused even when the table also says zero, so no
            // accepted level is empty.
            if (expected == 0 || sizes[index] != expected)
            {
                PELVANE_LOG_ERROR("tex: face %u level %u holds %u bytes, its format needs %llu", face, level,
                                  sizes[index], (unsigned long long)expected);
                return nullptr;
            }
            if (sizes[index] > in.Left())
            {
                PELVANE_LOG_ERROR("tex: face %u level %u runs past the end", face, level);
                return nullptr;
            }
            // Levels lie back to back without padding, so skipping exactly this level's size puts
            // the cursor at the start of the next one.
            image->entries[index] = {in.Here(), sizes[index]};
            in.Skip(sizes[index]);
        }
    }
    // Ownership passes to the caller here; on each earlier return the unique_ptr frees the
    // half-filled image.
    return image.release();
}

bool WriteTexContainer(ImageData& image, std::vector<uint8_t>& out)
{
    const uint32_t entryCount = uint32_t(image.faces) * image.levels;
    // The pointers are collected now and read only in the last loop, so what GetLevel returns must
    // stay valid across the later GetLevel calls.
    std::vector<const uint8_t*> data(entryCount);
    std::vector<uint32_t> sizes(entryCount);
    for (uint32_t face = 0; face < image.faces; ++face)
    {
        for (uint32_t level = 0; level < image.levels; ++level)
        {
            const size_t index = size_t(face) * image.levels + level;
            data[index] = image.GetLevel(face, level, sizes[index]);
            const uint64_t expected =
                image.format.GetLevelByteSize(image.GetLevelWidth(level), image.GetLevelHeight(level));
            // These are the same size rules the reader applies, so a level it would reject for its
            // size is not written.
            if (data[index] == nullptr || expected == 0 || sizes[index] != expected)
            {
                PELVANE_LOG_ERROR("tex: cannot write face %u level %u (%u bytes, format needs %llu)", face, level,
                                  sizes[index], (unsigned long long)expected);
                return false;
            }
        }
    }
    AppendLE32(out, TexContainerMagic);
    out.push_back(image.format.family);
    out.push_back(image.format.variant);
    out.push_back(image.format.reserved);
    out.push_back(PackingToStored(image.format.packing));
    for (const PixelChannel& channel : image.format.channels)
    {
        out.push_back(channel.bits);
        out.push_back(channel.kind);
    }
    AppendLE32(out, image.textureType);
    AppendLE16(out, image.width);
    AppendLE16(out, image.height);
    AppendLE16(out, image.faces);
    AppendLE16(out, image.levels);
    AppendLE32(out, image.apparentWidth);
    AppendLE32(out, image.apparentHeight);
    AppendLE32(out, image.extraWord);
    AppendLE32(out, uint32_t(image.points.size()));
    for (const ImagePoint& point : image.points)
    {
        uint32_t bits;
        // Writes the float's bits unchanged, as the counterpart of Cursor::F32.
        std::memcpy(&bits, &point.x, 4);
        AppendLE32(out, bits);
        std::memcpy(&bits, &point.y, 4);
        AppendLE32(out, bits);
    }
    AppendLE32(out, uint32_t(image.indices.size()));
    for (uint16_t index : image.indices)
    {
        AppendLE16(out, index);
    }
    for (uint32_t levelSize : sizes)
    {
        AppendLE32(out, levelSize);
    }
    // Follows the order of the size table, since the reader finds each level only by adding up the
    // sizes before it.
    for (uint32_t i = 0; i < entryCount; ++i)
    {
        out.insert(out.end(), data[i], data[i] + sizes[i]);
    }
    return true;
}

} // namespace Pelvane
