// The one owner of TrueType text: the FreeType library, the faces by file
// name, the shared glyph atlas, the live text blocks and the process-wide
// text settings (raster scale, language size factor and letter spacing,
// right-to-left mode, the drawing direction of the Y axis).
//
// Two recursive locks: the manager lock around Init, Shutdown, Refresh,
// FlushGlyphAtlas and the block list; the FreeType lock around every FreeType
// call and the scratch buffer. Init takes the manager lock, then FreeType's.
#pragma once

#include "Core/Event.h"
#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"
#include "Core/Threads/Mutex.h"
#include "Image/GpuTextureAtlas.h"

#include <cstdint>
#include <map>
#include <vector>

typedef struct FT_LibraryRec_* FT_Library;

namespace Pelvane
{

class FontFace;
class TextBlock;

class FontManager
{
public:
    // Glyph face ids are 8 bits of the glyph key: no more faces than this.
    static constexpr uint32_t MaxFaces = 256;

    static FontManager& GetInstance();

    FontManager();
    ~FontManager();

    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    // Creates the glyph atlas (pixel format 0 alpha, 1 luminance-alpha, 2
    // RGBA) and starts FreeType. False, with errorText set, when FreeType
    // does not start.
    bool Init(float scale, float sizeFactor, uint32_t pixelFormat);
    void Shutdown();
    bool IsInitialised() const { return library != nullptr; }

    // The face of a file, created on first request whether or not it loads.
    // Never null. Keyed by the lower-cased, normalised name; the file itself
    // is opened by the normalised name as given.
    FontFace* GetFont(const char* fileName);
    bool CanLoadFont(const char* fileName);

    // The face that every other face, loaded now or later, falls back to
    // after its own fallbacks, for the code points it lacks. A face that did
    // not load is refused (false); null only stops adding it to new faces.
    bool SetFallbackFace(FontFace* face);
    FontFace* GetFallbackFace() const { return fallbackFace; }

    // Right-to-left texts: the string tables shape the texts of a
    // right-to-left language through the bidirectional shaper when they
    // load. Installed once, before the first such table loads.
    static void InstallRightToLeftShaper();

    void SetTextScale(float scale);
    float GetTextScale() const { return textScale; }
    void SetLanguageLetterSpacing(int32_t pixels) { languageLetterSpacing = pixels; }

    // Drops every cached glyph (a new atlas) and invalidates the live blocks.
    void Refresh();
    void FlushGlyphAtlas();
    void CreateGlyphAtlas();

    void RegisterTextBlock(TextBlock* block);
    void UnregisterTextBlock(TextBlock* block);
    const std::vector<TextBlock*>& GetLiveBlocks() const { return liveBlocks; }

    // At least size bytes, reallocated (contents lost) only when too small.
    uint8_t* GetScratchBuffer(uint32_t size);

    FT_Library GetLibrary() const { return library; }
    GpuTextureAtlas* GetGlyphAtlas() const { return glyphAtlas.Get(); }
    Mutex& GetFreeTypeLock() { return freeTypeLock; }
    const char* GetErrorText() const { return errorText; }
    uint32_t GetGlyphPixelFormat() const { return glyphPixelFormat; }
    // The next face's id; faces take it in their constructor.
    uint32_t TakeFaceId() { return nextFaceId++; }

    // Settings read by blocks, layouts and line fitting; the UI writes
    // yDirection, the game's start-up the language values.
    float languageSizeFactor = 1.0f;
    bool rightToLeft = false;
    int32_t defaultLetterSpacing = 0;
    int32_t languageLetterSpacing = 0;
    float yDirection = 1.0f;
    uint32_t resolution = 100;
    uint32_t atlasPageWidth = 512;
    uint32_t atlasPageHeight = 512;
    Event0 fontsRefreshed;

private:
    FT_Library library = nullptr;
    float textScale = 0.0f;
    std::vector<TextBlock*> liveBlocks;
    char errorText[256] = {};
    bool initialised = false;
    uint32_t glyphPixelFormat = 1;
    std::vector<uint8_t> scratch;
    SmartPtr<GpuTextureAtlas> glyphAtlas;
    uint32_t nextFaceId = 0;
    Mutex managerLock;
    Mutex freeTypeLock;
    std::map<AsciiString, FontFace*> faces;
    FontFace* fallbackFace = nullptr;
};

} // namespace Pelvane
