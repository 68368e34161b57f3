/*
 * Decodes common picture files through the FreeImage library and brings them to 8-bit colour
 * layouts the engine can describe. The input is wrapped as a seekable stream, its type is
 * detected, and the side limits are checked from the header where the format allows it. The loaded
 * bitmap is then converted step by step, flipped, and handed to an image object that owns it. One
 * lock is held throughout decoding, and on every failure path the bitmap is unloaded before null
 * is returned.
 */
#include "Picture/FreeImageReader.h"

#include "Core/Log.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace Pelvane
{

namespace
{

// The library is set up on first use and torn down at exit.
struct LibraryLifetime
{
    // TRUE limits the library to its built-in formats, so no external plugins are loaded.
    LibraryLifetime() { FreeImage_Initialise(TRUE); }
    ~LibraryLifetime() { FreeImage_DeInitialise(); }
};

void EnsureLibrary()
{
    // A function-local static is constructed on the first call only and destroyed at program exit.
    static LibraryLifetime lifetime;
}

// The bytes as a stream for the library's handle interface.
struct MemoryStream
{
    const uint8_t* base;
    // Stays between base and base + size; ReadProc and SeekProc both keep it there, and ReadProc's
    // count of the bytes left depends on it.
    const uint8_t* position;
    uint32_t size;
};

unsigned DLL_CALLCONV ReadProc(void* buffer, unsigned itemSize, unsigned count, fi_handle handle)
{
    MemoryStream* stream = static_cast<MemoryStream*>(handle);
    // A zero item size would divide by zero below.
    if (itemSize == 0)
        return 0;
    const uint64_t left = uint64_t(stream->base + stream->size - stream->position);
    // Only whole items are delivered, as with fread: with 10 bytes left, a request for 3 items of
    // 4 bytes returns 2 and leaves 2 bytes unread.
    const unsigned items = unsigned(std::min<uint64_t>(count, left / itemSize));
    std::memcpy(buffer, stream->position, size_t(items) * itemSize);
    stream->position += size_t(items) * itemSize;
    return items;
}

unsigned DLL_CALLCONV WriteProc(void*, unsigned itemSize, unsigned, fi_handle)
{
    // Nothing is stored, because the stream is a view of constant input; the function fills the
    // write slot of the library's table.
    return itemSize;
}

int DLL_CALLCONV SeekProc(fi_handle handle, long offset, int origin)
{
    MemoryStream* stream = static_cast<MemoryStream*>(handle);
    int64_t from = 0;
    if (origin == SEEK_CUR)
        from = stream->position - stream->base;
    else if (origin == SEEK_END)
        from = stream->size;
    const int64_t wanted = from + offset;
    // A target outside the data moves to the nearest end and reports failure: in 100 bytes,
    // SEEK_END with offset 5 stops at 100 and returns -1.
    const int64_t clamped = std::clamp<int64_t>(wanted, 0, stream->size);
    stream->position = stream->base + clamped;
    return clamped == wanted ? 0 : -1;
}

long DLL_CALLCONV TellProc(fi_handle handle)
{
    MemoryStream* stream = static_cast<MemoryStream*>(handle);
    return long(stream->position - stream->base);
}

// Channel entries of a standard bitmap from the library's masks.
PixelFormat FormatOfBitmap(FIBITMAP* bitmap)
{
    const uint32_t bpp = FreeImage_GetBPP(bitmap);
    const uint32_t r = FreeImage_GetRedMask(bitmap);
    const uint32_t g = FreeImage_GetGreenMask(bitmap);
    const uint32_t b = FreeImage_GetBlueMask(bitmap);
    // All bits of one pixel, for example 0xFFFFFF at 24 bits. The 32-bit case is separate because
    // shifting a 32-bit value by 32 is undefined.
    const uint32_t word = bpp >= 32 ? 0xFFFFFFFFu : (1u << bpp) - 1;
    // Alpha is whatever part of the pixel no colour mask claims: 16-bit masks 0x7C00, 0x03E0 and
    // 0x001F leave 0x8000. The fifth entry collects colour bits that lie outside the pixel.
    struct Entry
    {
        uint32_t mask;
        uint8_t kind;
    } entries[5] = {{r, ChannelRed},
                    {g, ChannelGreen},
                    {b, ChannelBlue},
                    {word & ~(r | g | b), ChannelAlpha},
                    {(r | g | b) & ~word, ChannelNone}};
    // Sorting by mask value puts the channel with the highest bits first, and unused zero masks
    // sink to the end.
    std::stable_sort(std::begin(entries), std::end(entries),
                     [](const Entry& x, const Entry& y) { return x.mask > y.mask; });
    PixelFormat format{};
    for (int i = 0; i < 4; ++i)
    {
        const uint8_t width = MaskWidth(entries[i].mask);
        format.channels[i] = {width, width == 0 ? uint8_t(ChannelNone) : entries[i].kind};
    }
    const uint32_t wordSize = bpp / 8;
    // The word size less one goes into the top four bits: 32 bits per pixel gives 0x30 and 24
    // gives 0x20.
    format.packing = uint8_t(((wordSize == 0 ? 0 : wordSize - 1) & 15) << 4);
    return format;
}

// Replaces the bitmap by a converted copy (or null), unloading the old one.
FIBITMAP* Replace(FIBITMAP* bitmap, FIBITMAP* converted)
{
    // The converted copy is made while the arguments are evaluated, so the old bitmap is still
    // alive for it. The old one is unloaded even when conversion failed, which leaves the caller
    // one pointer to check.
    FreeImage_Unload(bitmap);
    return converted;
}

// A 16-bit greyscale picture as an 8-bit one: each sample's top byte, which
// is the 8-bit value a 16-bit one was widened from (v * 257).
FIBITMAP* GreyFromSixteenBits(FIBITMAP* wide)
{
    const unsigned width = FreeImage_GetWidth(wide);
    const unsigned height = FreeImage_GetHeight(wide);
    FIBITMAP* grey = FreeImage_Allocate(int(width), int(height), 8);
    if (grey == nullptr)
        return nullptr;
    RGBQUAD* palette = FreeImage_GetPalette(grey);
    // An identity ramp makes index v show as grey v, so the caller can expand the result like any
    // other 8-bit greyscale bitmap.
    for (unsigned i = 0; i < 256; ++i)
        palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    for (unsigned y = 0; y < height; ++y)
    {
        const auto* in = reinterpret_cast<const uint16_t*>(FreeImage_GetScanLine(wide, int(y)));
        BYTE* out = FreeImage_GetScanLine(grey, int(y));
        // For a widened sample such as 0xABAB the shift gives back exactly 0xAB.
        for (unsigned x = 0; x < width; ++x)
            out[x] = BYTE(in[x] >> 8);
    }
    return grey;
}

} // namespace

FreeImageImage::~FreeImageImage()
{
    if (bitmap != nullptr)
        FreeImage_Unload(bitmap);
}

const uint8_t* FreeImageImage::GetLevel(uint32_t, uint32_t, uint32_t& size)
{
    // The face and level arguments are ignored because the bitmap holds a single picture. The
    // returned pointer belongs to this image and is valid only as long as the image is.
    size = 0;
    if (bitmap == nullptr)
        return nullptr;
    const uint32_t line = FreeImage_GetLine(bitmap);
    const uint32_t pitch = FreeImage_GetPitch(bitmap);
    const uint32_t rows = FreeImage_GetHeight(bitmap);
    // The library rounds rows up to 4 bytes: 5 pixels of 24 bits need 15 bytes but take 16.
    // Without such padding its own memory is handed out directly.
    if (line == pitch)
    {
        size = line * rows;
        return FreeImage_GetBits(bitmap);
    }
    if (!packed)
    {
        // The library pads rows; hand out a packed copy, made once.
        packedSize = line * rows;
        packed.reset(new uint8_t[packedSize]);
        const uint8_t* bits = FreeImage_GetBits(bitmap);
        for (uint32_t y = 0; y < rows; ++y)
            std::memcpy(packed.get() + size_t(y) * line, bits + size_t(y) * pitch, line);
    }
    size = packedSize;
    return packed.get();
}

ImageData* ReadImageWithFreeImage(const uint8_t* bytes, uint32_t size)
{
    // The library takes sizes and offsets as signed int and long, so a size above the 32-bit
    // signed range cannot be passed on.
    if (bytes == nullptr || size == 0 || size > 0x7FFFFFFFu)
        return nullptr;
    // The library keeps global state that is not safe to enter from two
    // threads at once.
    static std::mutex libraryLock;
    std::lock_guard<std::mutex> lock(libraryLock);
    EnsureLibrary();

    FreeImageIO io{ReadProc, WriteProc, SeekProc, TellProc};
    MemoryStream stream{bytes, bytes, size};
    const FREE_IMAGE_FORMAT type = FreeImage_GetFileTypeFromHandle(&io, &stream, int(size));
    if (type == FIF_UNKNOWN || type == FIF_GIF || !FreeImage_FIFSupportsReading(type))
        return nullptr;
    // The header first, where the format can be read without its pixels: a
    // picture larger than any texture is refused before it is decoded.
    if (FreeImage_FIFSupportsNoPixels(type))
    {
        // Rewinds because type detection reads through the same stream; the full load below
        // rewinds for the same reason.
        stream.position = stream.base;
        FIBITMAP* header = FreeImage_LoadFromHandle(type, &io, &stream, FIF_LOAD_NOPIXELS);
        if (header == nullptr)
            return nullptr;
        const unsigned width = FreeImage_GetWidth(header);
        const unsigned height = FreeImage_GetHeight(header);
        FreeImage_Unload(header);
        if (width > MaxPictureSide || height > MaxPictureSide)
        {
            PELVANE_LOG_ERROR("FreeImage: %u x %u is larger than any texture (%u)", width, height, MaxPictureSide);
            return nullptr;
        }
    }
    stream.position = stream.base;
    FIBITMAP* bitmap = FreeImage_LoadFromHandle(type, &io, &stream, 0);
    if (bitmap == nullptr)
        return nullptr;
    // A bitmap can carry only a header, and the conversions below need pixels.
    if (!FreeImage_HasPixels(bitmap))
    {
        FreeImage_Unload(bitmap);
        return nullptr;
    }

    // 16-bit greyscale comes down to 8 bits first: the library converts it
    // to no other kind.
    if (FreeImage_GetImageType(bitmap) == FIT_UINT16)
    {
        bitmap = Replace(bitmap, GreyFromSixteenBits(bitmap));
        if (bitmap == nullptr)
            return nullptr;
    }
    // Greyscale, palette and CMYK pictures are expanded to 32 bits, since a palette index or an
    // ink value cannot be described by colour masks. RGB and RGBA pass through unchanged.
    switch (FreeImage_GetColorType(bitmap))
    {
    case FIC_MINISWHITE:
    case FIC_MINISBLACK:
    case FIC_PALETTE:
    case FIC_CMYK:
        bitmap = Replace(bitmap, FreeImage_ConvertTo32Bits(bitmap));
        break;
    case FIC_RGB:
    case FIC_RGBALPHA:
        break;
    default:
        FreeImage_Unload(bitmap);
        return nullptr;
    }
    // Catches a conversion that failed inside the switch; Replace has already unloaded the source.
    if (bitmap == nullptr)
        return nullptr;
    // Pictures with 16 bits per channel come down to 8.
    const FREE_IMAGE_TYPE imageType = FreeImage_GetImageType(bitmap);
    // The 32-bit target keeps the alpha channel, while pictures without one go to 24 bits.
    if (imageType == FIT_RGBA16)
        bitmap = Replace(bitmap, FreeImage_ConvertTo32Bits(bitmap));
    else if (imageType == FIT_RGB16)
        bitmap = Replace(bitmap, FreeImage_ConvertTo24Bits(bitmap));
    else if (imageType != FIT_BITMAP)
    {
        FreeImage_Unload(bitmap);
        return nullptr;
    }
    // The sides are checked again because formats without header-only loading have not been
    // checked yet, and they are narrowed to 16 bits below.
    if (bitmap == nullptr || FreeImage_GetImageType(bitmap) != FIT_BITMAP || FreeImage_GetBPP(bitmap) % 8 != 0 ||
        FreeImage_GetWidth(bitmap) == 0 || FreeImage_GetHeight(bitmap) == 0 ||
        FreeImage_GetWidth(bitmap) > MaxPictureSide || FreeImage_GetHeight(bitmap) > MaxPictureSide)
    {
        if (bitmap != nullptr)
            FreeImage_Unload(bitmap);
        return nullptr;
    }
    // The library stores the bottom row first; flipping before the image is handed out makes
    // GetLevel return rows from top to bottom.
    FreeImage_FlipVertical(bitmap);

    auto image = std::make_unique<FreeImageImage>();
    // From here the image owns the bitmap, so the failure return below needs no explicit unload.
    image->bitmap = bitmap;
    image->textureType = ImageTexture2D;
    image->width = uint16_t(FreeImage_GetWidth(bitmap));
    image->height = uint16_t(FreeImage_GetHeight(bitmap));
    image->apparentWidth = image->width;
    image->apparentHeight = image->height;
    image->format = FormatOfBitmap(bitmap);
    // Level sizes are worked out from the format elsewhere, so its bits per pixel must match the
    // bitmap's real pixel size.
    if (image->format.GetBitsPerPixel() != FreeImage_GetBPP(bitmap))
    {
        PELVANE_LOG_ERROR("FreeImage: channel masks do not fill the %u-bit pixel", FreeImage_GetBPP(bitmap));
        return nullptr;
    }
    return image.release();
}

} // namespace Pelvane
