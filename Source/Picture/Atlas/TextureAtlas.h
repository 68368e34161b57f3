// Packs many small pictures into a few large pages. Pictures are added one by
// one at run time (glyphs) or loaded with their pages from an atlas file, and
// are found again by a 12-byte key; names are looked up by their HashString
// followed by 8 zero bytes (KeyForName). Each page keeps a CPU copy of its
// pixels; in a GpuTextureAtlas it becomes a texture when the atlas uploads
// its changed pages (this class alone keeps pictures in memory, for tools).
//
// Every public operation holds the atlas's recursive mutex; page textures are
// made in UploadChangedPages, on the thread that owns the GL context.
#pragma once

#include "Core/Memory/ReferenceCounterData.h"
#include "Core/Strings/AsciiString.h"
#include "Core/Threads/Mutex.h"
#include "Picture/Atlas/AtlasNode.h"
#include "Picture/Atlas/AtlasPage.h"
#include "Picture/Pixels/PixelFormat.h"

#include <cstdint>
#include <vector>

namespace Pelvane
{

class File;
struct AtlasFileData;

class TextureAtlas : public virtual __ReferenceCounterData
{
public:
    // Page formats by code; any code not listed is RGBA bytes.
    enum : uint32_t
    {
        FormatA8 = 0,
        FormatLA8 = 1,
        FormatRGBA4444 = 3,
        FormatRGB8 = 4,
        FormatPVRTC4 = 5,
        FormatRGBA8 = 2,
    };

    // Sizes 0 make an empty atlas for LoadAtlasFile. Negative padding is 0.
    TextureAtlas(int32_t pageWidth = 0, int32_t pageHeight = 0, int32_t padding = 0, uint32_t formatCode = FormatRGBA8);
    ~TextureAtlas() override;

    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    static PixelFormat GetPixelFormat(uint32_t formatCode);
    static uint32_t GetBytesPerPixel(uint32_t formatCode);
    // The key of a named entry: HashString of the name, little-endian, then
    // 8 zero bytes.
    static void KeyForName(const char* name, uint8_t key[AtlasNode::KeyBytes]);

    // Places a w x h picture (rows of w * bytes per pixel, consecutive) under
    // key, opening a page when no page takes it; null when it cannot fit an
    // empty page or the key is all zero.
    AtlasNode* Allocate(const uint8_t* pixels, int32_t w, int32_t h, const uint8_t key[AtlasNode::KeyBytes]);
    AtlasNode* Find(const uint8_t key[AtlasNode::KeyBytes]);
    AtlasNode* FindByName(const char* name);

    void UploadChangedPages();
    void Invalidate();
    void Clear();

    // Reads an atlas file into this empty atlas, its pages' pictures from the
    // atlas's folder or from the file itself, then uploads the pages. False,
    // with a log line, for a damaged file; the atlas is then left empty.
    bool LoadAtlasFile(File& file);
    bool LoadAtlasData(const uint8_t* bytes, uint32_t size, const char* path);

    // This atlas as an atlas file's records (pictures left for the caller).
    void Describe(AtlasFileData& out);

    size_t GetPageCount();
    AtlasPage* GetPage(size_t index);
    int32_t GetPageWidth() const { return pageWidth; }
    int32_t GetPageHeight() const { return pageHeight; }
    int32_t GetPadding() const { return padding; }
    uint32_t GetFormatCode() const { return formatCode; }
    const AsciiString& GetName() const { return name; }

protected:
    // Makes an empty page of this atlas's size and format; the GPU atlas
    // makes pages that own a texture.
    virtual AtlasPage* NewPage();

private:
    AtlasPage* AddPage();
    bool BuildPages(const AtlasFileData& data, const char* path);

    std::vector<AtlasPage*> pages;
    int32_t pageWidth;
    int32_t pageHeight;
    int32_t padding;
    AsciiString name;
    uint32_t formatCode;
    Mutex mutex;
};

} // namespace Pelvane
