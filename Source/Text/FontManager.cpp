/*
 * Keeps the FreeType library, the table of font faces, the glyph atlas and the list of live text
 * blocks together behind one shared instance. Init must succeed before faces can load; GetFont
 * then creates each face on first request and returns the same one afterwards. A change of text
 * scale goes to the faces first and then through Refresh, which replaces the atlas and invalidates
 * the registered blocks. Where both locks are needed, the manager lock is taken before the
 * FreeType lock.
 */
#include "Text/FontManager.h"

#include "Core/Log.h"
#include "IO/Documents/StringTable.h"
#include "IO/Files/File.h"
#include "IO/Files/PathUtils.h"
#include "Text/BidiShaper.h"
#include "Text/FontFace.h"
#include "Text/TextBlock.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

namespace Pelvane
{

namespace
{

// Folds slashes and case, so that "Fonts\Main.ttf" and "fonts/main.ttf" share one face.
AsciiString FontKey(const char* fileName)
{
    return NormalisePath(AsciiString(fileName).Replace('\\', '/')).ToLower();
}

} // namespace

FontManager& FontManager::GetInstance()
{
    static FontManager instance;
    return instance;
}

FontManager::FontManager() = default;

FontManager::~FontManager()
{
    Shutdown();
}

void FontManager::CreateGlyphAtlas()
{
    glyphAtlas = new GpuTextureAtlas(static_cast<int32_t>(atlasPageWidth), static_cast<int32_t>(atlasPageHeight), 1,
                                     glyphPixelFormat);
}

bool FontManager::Init(float scale, float sizeFactor, uint32_t pixelFormat)
{
    ScopedLock managerGuard(managerLock);
    // Must be set before CreateGlyphAtlas, which reads it.
    glyphPixelFormat = pixelFormat;
    CreateGlyphAtlas();
    languageSizeFactor = 1.0f;
    ScopedLock freeTypeGuard(freeTypeLock);
    // A library left from an earlier Init is kept, so calling again replaces the atlas and
    // settings without starting FreeType twice.
    if (library == nullptr && FT_Init_FreeType(&library) != 0)
    {
        library = nullptr;
        std::snprintf(errorText, sizeof(errorText), "%s", "Freetype failed to initialize");
        PELVANE_LOG_ERROR("%s", errorText);
        return false;
    }
    initialised = true;
    textScale = scale;
    languageSizeFactor = sizeFactor;
    return true;
}

void FontManager::Shutdown()
{
    ScopedLock managerGuard(managerLock);
    ScopedLock freeTypeGuard(freeTypeLock);
    // Faces asked for while FreeType was down are unloaded for good; they go
    // too, so that a later Init opens their files afresh.
    for (auto& entry : faces)
    {
        // Faces go before FT_Done_FreeType, which destroys any FreeType face still open and would
        // leave these objects with dead handles.
        delete entry.second;
    }
    faces.clear();
    fallbackFace = nullptr;
    if (!initialised)
    {
        return;
    }
    glyphAtlas = nullptr;
    // Every face and glyph is gone: ids start again.
    nextFaceId = 0;
    FT_Done_FreeType(library);
    library = nullptr;
    initialised = false;
    scratch = std::vector<uint8_t>();
    // A block that unregisters after this is simply not found, which UnregisterTextBlock accepts.
    liveBlocks.clear();
}

// A null name is treated as an empty one. A face that fails to load is stored as well, so repeated
// requests do not retry the file.
FontFace* FontManager::GetFont(const char* fileName)
{
    const char* name = fileName != nullptr ? fileName : "";
    const AsciiString key = FontKey(name);
    auto found = faces.find(key);
    if (found != faces.end())
    {
        return found->second;
    }
    // Unlike the key, the path keeps its case, which matters on case-sensitive file systems.
    const AsciiString path = NormalisePath(AsciiString(name).Replace('\\', '/'));
    FontFace* face = new FontFace(path.CStr(), this);
    faces.emplace(key, face);
    if (fallbackFace != nullptr && face->IsLoaded())
        face->AddFallback(fallbackFace);
    return face;
}

// Affects existing faces and those created later. Null only stops new faces from getting a
// fallback; chains already built stay, and a replacement is appended behind the earlier fallback.
bool FontManager::SetFallbackFace(FontFace* face)
{
    if (face != nullptr && !face->IsLoaded())
    {
        PELVANE_LOG_WARNING("Font face %s did not load: it is no fallback", face->GetFileName());
        return false;
    }
    fallbackFace = face;
    if (face == nullptr)
        return true;
    for (auto& entry : faces)
    {
        FontFace* other = entry.second;
        // Skips the face itself, which would otherwise fall back to itself, and faces that already
        // have it.
        if (other != face && other->IsLoaded() && !other->HasFallback(face))
            other->AddFallback(face);
    }
    return true;
}

void FontManager::InstallRightToLeftShaper()
{
    StringTable::SetTextShaper([](const char* text, char** out) { BidiShaper::GetInstance().Shape(text, out); });
}

// Names already in the table are answered without touching the disk; for others only the file's
// existence is checked, not its contents.
bool FontManager::CanLoadFont(const char* fileName)
{
    if (fileName == nullptr)
    {
        return false;
    }
    if (faces.find(FontKey(fileName)) != faces.end())
    {
        return true;
    }
    return File::Exists(NormalisePath(AsciiString(fileName).Replace('\\', '/')).CStr());
}

void FontManager::SetTextScale(float scale)
{
    // An unchanged scale returns early, as Refresh would throw away every rendered glyph.
    if (scale == textScale)
    {
        return;
    }
    textScale = scale;
    for (auto& entry : faces)
    {
        entry.second->SetScale(scale);
    }
    Refresh();
}

// Swaps the atlas before invalidating blocks, then fires the event with the manager lock still
// held. Invalidate must not register or unregister blocks, since that would alter the list being
// walked.
void FontManager::Refresh()
{
    ScopedLock guard(managerLock);
    if (glyphAtlas.Get() != nullptr)
    {
        CreateGlyphAtlas();
    }
    for (TextBlock* block : liveBlocks)
    {
        block->Invalidate();
    }
    fontsRefreshed.Fire();
}

void FontManager::FlushGlyphAtlas()
{
    ScopedLock guard(managerLock);
    if (glyphAtlas.Get() != nullptr)
    {
        glyphAtlas->UploadChangedPages();
    }
}

void FontManager::RegisterTextBlock(TextBlock* block)
{
    ScopedLock guard(managerLock);
    liveBlocks.push_back(block);
}

void FontManager::UnregisterTextBlock(TextBlock* block)
{
    ScopedLock guard(managerLock);
    auto found = std::find(liveBlocks.begin(), liveBlocks.end(), block);
    if (found != liveBlocks.end())
    {
        liveBlocks.erase(found);
    }
}

// Growing replaces the buffer without copying, so a larger request invalidates pointers handed out
// earlier and loses their contents.
uint8_t* FontManager::GetScratchBuffer(uint32_t size)
{
    ScopedLock guard(freeTypeLock);
    if (scratch.size() < size)
    {
        scratch = std::vector<uint8_t>(size);
    }
    return scratch.data();
}

} // namespace Pelvane
