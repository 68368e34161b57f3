// The texture holder of textured components.
//
// Turns a texture name into something to draw and keeps it alive. The name
// is tried, in order, as the UI manager's "placeholder" default texture, as
// an SVG file rasterised to the component's size on screen, as an atlas
// entry "file.atlas#entry", as the entry an image in a folder has in that
// folder's atlas (ui/menu/button.png: ui/menu/menu.atlas#button), and last
// as a plain texture file. A name that changes only in letter case loads
// nothing again.
//
// Atlas files are shared process-wide: a cache maps the lower-cased file
// name to a weak reference, so a second user of an atlas reuses it while
// anybody holds it.
//
// Main thread only; loading needs the texture manager and, for SVG names,
// a render device (the image is rasterised at once).
#pragma once

#include "Core/Math/Vector2.h"
#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"
#include "Image/UITransformRecord.h"
#include "Render/Device/Texture.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Pelvane
{
class GpuTextureAtlas;
class VectorImageSprite;
struct AtlasNode;
} // namespace Pelvane

namespace KestUI
{

class ComponentTextureHandler
{
public:
    ComponentTextureHandler();
    ~ComponentTextureHandler();

    ComponentTextureHandler(const ComponentTextureHandler&) = delete;
    ComponentTextureHandler& operator=(const ComponentTextureHandler&) = delete;

    // Takes a new name. The same name in other letter case replaces the
    // text only. Otherwise the name is trimmed of blanks and tabs at both
    // ends and, when it still differs, loads on the next Load.
    void SetTextureName(const Pelvane::AsciiString& name);
    const Pelvane::AsciiString& GetTextureName() const { return textureName; }
    // The name of the last Load.
    const Pelvane::AsciiString& GetLoadedTextureName() const { return loadedTextureName; }

    // Holds a ready texture in place of whatever the name gave; nothing is
    // left pending.
    void SetTexture(const Pelvane::SmartPtr<Pelvane::Texture>& texture);

    // Loads the name. False only for an empty name, or "placeholder" when
    // the UI manager has no such default texture; a name that loads nothing
    // still counts as handled (the component then draws nothing).
    bool Load();
    // Releases the texture, the vector image and the atlas.
    void Clear();

    void MarkLoadPending() { loadPending = true; }
    bool IsLoadPending() const { return loadPending; }
    bool IsSvg() const { return isSvg; }
    // An SVG name where SVGs are allowed: drawn as a vector image.
    bool UsesVectorImage() const { return isSvg && allowSvg; }
    // The vector image for an SVG name, else the texture.
    bool HasTexture() const;
    Pelvane::SmartPtr<Pelvane::Texture> GetTexture() const { return texture; }
    Pelvane::VectorImageSprite* GetVectorImage() const { return vectorImage.get(); }
    // The atlas entry in use, or null.
    const Pelvane::AtlasNode* GetAtlasEntry() const { return atlasEntry; }
    // Which of the UI manager's default textures "placeholder" names.
    void SetDefaultTextureIndex(uint32_t index) { defaultTextureIndex = index; }
    uint32_t GetDefaultTextureIndex() const { return defaultTextureIndex; }
    // Whether ".svg" names load as vector images (else as plain files).
    void SetAllowSvg(bool allow) { allowSvg = allow; }
    bool GetAllowSvg() const { return allowSvg; }

    // The pixel size of what is held: the atlas entry's, else the
    // texture's, else for an SVG name the magnitude of the image's size on
    // screen; 0 when nothing is known.
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;

    // Where the vector image goes: its centre in UI space, its size (the
    // height negative, since y runs down) and its turn in radians. Passed
    // on to a loaded vector image at once.
    void SetSvgPosition(const Pelvane::Vector2& position);
    void SetSvgSize(const Pelvane::Vector2& size);
    void SetSvgRotation(float radians);
    const Pelvane::Vector2& GetSvgPosition() const { return svgPosition; }
    const Pelvane::Vector2& GetSvgSize() const { return svgSize; }
    float GetSvgRotation() const { return svgRotation; }
    // The transform record the vector image reads: the space its position
    // lives in and the UI's projection.
    const Pelvane::UITransformRecord& GetVectorImageSettings() const { return vectorImageSettings; }

    // For a clone: the names, flags, texture, atlas and entry and the SVG
    // placement. A vector image is never shared: the copy's SVG name is left
    // pending, so it rasterises its own on its first update.
    void CopyFrom(const ComponentTextureHandler& other);

    // "ComponentTextureHandler\n{\n  textureName = \"...\",\n ... }".
    void Dump(Pelvane::AsciiString& out) const;

    // The entry an atlas-less name derives: the folder part, the last
    // folder's name, ".atlas#", the file name up to its first ".";
    // ui/menu/button.png gives ui/menu/menu.atlas#button.
    static Pelvane::AsciiString DeriveAtlasName(const Pelvane::AsciiString& name);
    // Atlas files of the process-wide cache still in use by somebody.
    static size_t GetLiveAtlasCount();

private:
    bool LoadSvg();
    bool LoadAtlasEntry(const Pelvane::AsciiString& file, const Pelvane::AsciiString& entry);
    void ReleaseVectorImage();
    void RefreshVectorImageSettings();

    Pelvane::AsciiString textureName;
    bool allowSvg = true;
    bool loadPending = true;
    uint32_t defaultTextureIndex = 0;
    Pelvane::AsciiString loadedTextureName;
    Pelvane::SmartPtr<Pelvane::Texture> texture;
    bool isSvg = false;
    std::unique_ptr<Pelvane::VectorImageSprite> vectorImage;
    Pelvane::UITransformRecord vectorImageSettings;
    Pelvane::Vector2 svgPosition{0, 0};
    Pelvane::Vector2 svgSize{0, 0};
    float svgRotation = 0.0f;
    Pelvane::SmartPtr<Pelvane::GpuTextureAtlas> atlas;
    uint32_t atlasEntryWidth = 0;
    uint32_t atlasEntryHeight = 0;
    const Pelvane::AtlasNode* atlasEntry = nullptr;
};

} // namespace KestUI
