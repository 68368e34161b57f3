#include "Picture/Formats/FreeImageReader.h"

#include "Core/Log.h"
#include "Core/SystemLibrary.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace Pelvane
{

namespace
{

// The functions of the image library this reader calls, found in it when
// the first picture comes to it rather than when the program starts: a run
// whose pictures the engine's own decoders read never loads the library and
// the twenty-odd libraries it brings.
struct FreeImageLibrary
{
    decltype(&FreeImage_Allocate) Allocate = nullptr;
    decltype(&FreeImage_ConvertTo24Bits) ConvertTo24Bits = nullptr;
    decltype(&FreeImage_ConvertTo32Bits) ConvertTo32Bits = nullptr;
    decltype(&FreeImage_DeInitialise) DeInitialise = nullptr;
    decltype(&FreeImage_FIFSupportsNoPixels) FIFSupportsNoPixels = nullptr;
    decltype(&FreeImage_FIFSupportsReading) FIFSupportsReading = nullptr;
    decltype(&FreeImage_FlipVertical) FlipVertical = nullptr;
    decltype(&FreeImage_GetBPP) GetBPP = nullptr;
    decltype(&FreeImage_GetBits) GetBits = nullptr;
    decltype(&FreeImage_GetBlueMask) GetBlueMask = nullptr;
    decltype(&FreeImage_GetColorType) GetColorType = nullptr;
    decltype(&FreeImage_GetFileTypeFromHandle) GetFileTypeFromHandle = nullptr;
    decltype(&FreeImage_GetGreenMask) GetGreenMask = nullptr;
    decltype(&FreeImage_GetHeight) GetHeight = nullptr;
    decltype(&FreeImage_GetImageType) GetImageType = nullptr;
    decltype(&FreeImage_GetLine) GetLine = nullptr;
    decltype(&FreeImage_GetPalette) GetPalette = nullptr;
    decltype(&FreeImage_GetPitch) GetPitch = nullptr;
    decltype(&FreeImage_GetRedMask) GetRedMask = nullptr;
    decltype(&FreeImage_GetScanLine) GetScanLine = nullptr;
    decltype(&FreeImage_GetWidth) GetWidth = nullptr;
    decltype(&FreeImage_HasPixels) HasPixels = nullptr;
    decltype(&FreeImage_Initialise) Initialise = nullptr;
    decltype(&FreeImage_LoadFromHandle) LoadFromHandle = nullptr;
    decltype(&FreeImage_Unload) Unload = nullptr;
};

constexpr const char* kSoname = "libfreeimage.so.3";

// The library is loaded and set up on first use (null, the cause logged
// once, when it is missing or lacks a function) and torn down at exit.
struct LibraryLifetime
{
    LibraryLifetime()
    {
        if (!library.Open(kSoname, "pictures only it decodes (PNG, JPEG and the like) are not read"))
            return;
        // Every function is looked for, so that the log names each one missing.
        bool found = true;
#define PELVANE_FREEIMAGE_FIND(member) found = library.Find(functions.member, "FreeImage_" #member) && found
        PELVANE_FREEIMAGE_FIND(Initialise);
        PELVANE_FREEIMAGE_FIND(DeInitialise);
        PELVANE_FREEIMAGE_FIND(Allocate);
        PELVANE_FREEIMAGE_FIND(ConvertTo24Bits);
        PELVANE_FREEIMAGE_FIND(ConvertTo32Bits);
        PELVANE_FREEIMAGE_FIND(FIFSupportsNoPixels);
        PELVANE_FREEIMAGE_FIND(FIFSupportsReading);
        PELVANE_FREEIMAGE_FIND(FlipVertical);
        PELVANE_FREEIMAGE_FIND(GetBPP);
        PELVANE_FREEIMAGE_FIND(GetBits);
        PELVANE_FREEIMAGE_FIND(GetBlueMask);
        PELVANE_FREEIMAGE_FIND(GetColorType);
        PELVANE_FREEIMAGE_FIND(GetFileTypeFromHandle);
        PELVANE_FREEIMAGE_FIND(GetGreenMask);
        PELVANE_FREEIMAGE_FIND(GetHeight);
        PELVANE_FREEIMAGE_FIND(GetImageType);
        PELVANE_FREEIMAGE_FIND(GetLine);
        PELVANE_FREEIMAGE_FIND(GetPalette);
        PELVANE_FREEIMAGE_FIND(GetPitch);
        PELVANE_FREEIMAGE_FIND(GetRedMask);
        PELVANE_FREEIMAGE_FIND(GetScanLine);
        PELVANE_FREEIMAGE_FIND(GetWidth);
        PELVANE_FREEIMAGE_FIND(HasPixels);
        PELVANE_FREEIMAGE_FIND(LoadFromHandle);
        PELVANE_FREEIMAGE_FIND(Unload);
#undef PELVANE_FREEIMAGE_FIND
        if (!found)
            return;
        functions.Initialise(TRUE);
        loaded = &functions;
    }
    ~LibraryLifetime()
    {
        if (loaded != nullptr)
            loaded->DeInitialise();
    }

    SystemLibrary library;
    FreeImageLibrary functions;
    const FreeImageLibrary* loaded = nullptr;
};

const FreeImageLibrary* EnsureLibrary()
{
    static LibraryLifetime lifetime;
    return lifetime.loaded;
}

// The loaded library: only where EnsureLibrary has answered with it, as
// everywhere a bitmap of its exists.
const FreeImageLibrary& Library()
{
    return *EnsureLibrary();
}

// The bytes as a stream for the library's handle interface.
struct MemoryStream
{
    const uint8_t* base;
    const uint8_t* position;
    uint32_t size;
};

unsigned DLL_CALLCONV ReadProc(void* buffer, unsigned itemSize, unsigned count, fi_handle handle)
{
    MemoryStream* stream = static_cast<MemoryStream*>(handle);
    if (itemSize == 0)
        return 0;
    const uint64_t left = uint64_t(stream->base + stream->size - stream->position);
    const unsigned items = unsigned(std::min<uint64_t>(count, left / itemSize));
    std::memcpy(buffer, stream->position, size_t(items) * itemSize);
    stream->position += size_t(items) * itemSize;
    return items;
}

unsigned DLL_CALLCONV WriteProc(void*, unsigned itemSize, unsigned, fi_handle)
{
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
    const uint32_t bpp = Library().GetBPP(bitmap);
    const uint32_t r = Library().GetRedMask(bitmap);
    const uint32_t g = Library().GetGreenMask(bitmap);
    const uint32_t b = Library().GetBlueMask(bitmap);
    const uint32_t word = bpp >= 32 ? 0xFFFFFFFFu : (1u << bpp) - 1;
    struct Entry
    {
        uint32_t mask;
        uint8_t kind;
    } entries[5] = {{r, ChannelRed},
                    {g, ChannelGreen},
                    {b, ChannelBlue},
                    {word & ~(r | g | b), ChannelAlpha},
                    {(r | g | b) & ~word, ChannelNone}};
    std::stable_sort(std::begin(entries), std::end(entries),
                     [](const Entry& x, const Entry& y) { return x.mask > y.mask; });
    PixelFormat format{};
    for (int i = 0; i < 4; ++i)
    {
        const uint8_t width = MaskWidth(entries[i].mask);
        format.channels[i] = {width, width == 0 ? uint8_t(ChannelNone) : entries[i].kind};
    }
    const uint32_t wordSize = bpp / 8;
    format.packing = uint8_t(((wordSize == 0 ? 0 : wordSize - 1) & 15) << 4);
    return format;
}

// Replaces the bitmap by a converted copy (or null), unloading the old one.
FIBITMAP* Replace(FIBITMAP* bitmap, FIBITMAP* converted)
{
    Library().Unload(bitmap);
    return converted;
}

// A 16-bit greyscale picture as an 8-bit one: each sample's top byte, which
// is the 8-bit value a 16-bit one was widened from (v * 257).
FIBITMAP* GreyFromSixteenBits(FIBITMAP* wide)
{
    const unsigned width = Library().GetWidth(wide);
    const unsigned height = Library().GetHeight(wide);
    FIBITMAP* grey = Library().Allocate(int(width), int(height), 8, 0, 0, 0);
    if (grey == nullptr)
        return nullptr;
    RGBQUAD* palette = Library().GetPalette(grey);
    for (unsigned i = 0; i < 256; ++i)
        palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    for (unsigned y = 0; y < height; ++y)
    {
        const auto* in = reinterpret_cast<const uint16_t*>(Library().GetScanLine(wide, int(y)));
        BYTE* out = Library().GetScanLine(grey, int(y));
        for (unsigned x = 0; x < width; ++x)
            out[x] = BYTE(in[x] >> 8);
    }
    return grey;
}

} // namespace

FreeImageImage::~FreeImageImage()
{
    if (bitmap != nullptr)
        Library().Unload(bitmap);
}

const uint8_t* FreeImageImage::GetLevel(uint32_t, uint32_t, uint32_t& size)
{
    size = 0;
    if (bitmap == nullptr)
        return nullptr;
    const uint32_t line = Library().GetLine(bitmap);
    const uint32_t pitch = Library().GetPitch(bitmap);
    const uint32_t rows = Library().GetHeight(bitmap);
    if (line == pitch)
    {
        size = line * rows;
        return Library().GetBits(bitmap);
    }
    if (!packed)
    {
        // The library pads rows; hand out a packed copy, made once.
        packedSize = line * rows;
        packed.reset(new uint8_t[packedSize]);
        const uint8_t* bits = Library().GetBits(bitmap);
        for (uint32_t y = 0; y < rows; ++y)
            std::memcpy(packed.get() + size_t(y) * line, bits + size_t(y) * pitch, line);
    }
    size = packedSize;
    return packed.get();
}

ImageData* ReadImageWithFreeImage(const uint8_t* bytes, uint32_t size)
{
    if (bytes == nullptr || size == 0 || size > 0x7FFFFFFFu)
        return nullptr;
    // The library keeps global state that is not safe to enter from two
    // threads at once.
    static std::mutex libraryLock;
    std::lock_guard<std::mutex> lock(libraryLock);
    if (EnsureLibrary() == nullptr)
        return nullptr;

    FreeImageIO io{ReadProc, WriteProc, SeekProc, TellProc};
    MemoryStream stream{bytes, bytes, size};
    const FREE_IMAGE_FORMAT type = Library().GetFileTypeFromHandle(&io, &stream, int(size));
    if (type == FIF_UNKNOWN || type == FIF_GIF || !Library().FIFSupportsReading(type))
        return nullptr;
    // The header first, where the format can be read without its pixels: a
    // picture larger than any texture is refused before it is decoded.
    if (Library().FIFSupportsNoPixels(type))
    {
        stream.position = stream.base;
        FIBITMAP* header = Library().LoadFromHandle(type, &io, &stream, FIF_LOAD_NOPIXELS);
        if (header == nullptr)
            return nullptr;
        const unsigned width = Library().GetWidth(header);
        const unsigned height = Library().GetHeight(header);
        Library().Unload(header);
        if (width > MaxPictureSide || height > MaxPictureSide)
        {
            PELVANE_LOG_ERROR("FreeImage: %u x %u is larger than any texture (%u)", width, height, MaxPictureSide);
            return nullptr;
        }
    }
    stream.position = stream.base;
    FIBITMAP* bitmap = Library().LoadFromHandle(type, &io, &stream, 0);
    if (bitmap == nullptr)
        return nullptr;
    if (!Library().HasPixels(bitmap))
    {
        Library().Unload(bitmap);
        return nullptr;
    }

    // 16-bit greyscale comes down to 8 bits first: the library converts it
    // to no other kind.
    if (Library().GetImageType(bitmap) == FIT_UINT16)
    {
        bitmap = Replace(bitmap, GreyFromSixteenBits(bitmap));
        if (bitmap == nullptr)
            return nullptr;
    }
    switch (Library().GetColorType(bitmap))
    {
    case FIC_MINISWHITE:
    case FIC_MINISBLACK:
    case FIC_PALETTE:
    case FIC_CMYK:
        bitmap = Replace(bitmap, Library().ConvertTo32Bits(bitmap));
        break;
    case FIC_RGB:
    case FIC_RGBALPHA:
        break;
    default:
        Library().Unload(bitmap);
        return nullptr;
    }
    if (bitmap == nullptr)
        return nullptr;
    // Pictures with 16 bits per channel come down to 8.
    const FREE_IMAGE_TYPE imageType = Library().GetImageType(bitmap);
    if (imageType == FIT_RGBA16)
        bitmap = Replace(bitmap, Library().ConvertTo32Bits(bitmap));
    else if (imageType == FIT_RGB16)
        bitmap = Replace(bitmap, Library().ConvertTo24Bits(bitmap));
    else if (imageType != FIT_BITMAP)
    {
        Library().Unload(bitmap);
        return nullptr;
    }
    if (bitmap == nullptr || Library().GetImageType(bitmap) != FIT_BITMAP || Library().GetBPP(bitmap) % 8 != 0 ||
        Library().GetWidth(bitmap) == 0 || Library().GetHeight(bitmap) == 0 ||
        Library().GetWidth(bitmap) > MaxPictureSide || Library().GetHeight(bitmap) > MaxPictureSide)
    {
        if (bitmap != nullptr)
            Library().Unload(bitmap);
        return nullptr;
    }
    Library().FlipVertical(bitmap);

    auto image = std::make_unique<FreeImageImage>();
    image->bitmap = bitmap;
    image->textureType = ImageTexture2D;
    image->width = uint16_t(Library().GetWidth(bitmap));
    image->height = uint16_t(Library().GetHeight(bitmap));
    image->apparentWidth = image->width;
    image->apparentHeight = image->height;
    image->format = FormatOfBitmap(bitmap);
    if (image->format.GetBitsPerPixel() != Library().GetBPP(bitmap))
    {
        PELVANE_LOG_ERROR("FreeImage: channel masks do not fill the %u-bit pixel", Library().GetBPP(bitmap));
        return nullptr;
    }
    return image.release();
}

} // namespace Pelvane
