/*
 * Turns a texture name into a vector image, an atlas page with the entry on it, or a texture of
 * its own, and holds the result. SetTextureName records the name and raises the pending flag; the
 * owner later calls Load, which lowers the flag and tries the sources in turn. Each way of loading
 * empties the fields of the others, since the size getters ask the atlas first and the texture
 * second. The placement setters store their values at any time, but pass them on only to an image
 * with no load pending. Atlases are found again through one cache shared by all handlers.
 */
#include "UI/Components/Visual/ComponentTextureHandler.h"

#include "Core/Log.h"
#include "Core/Memory/WeakPtr.h"
#include "IO/Documents/XmlFile.h"
#include "IO/Files/File.h"
#include "Image/GpuTextureAtlas.h"
#include "Image/Texture2D.h"
#include "Image/TextureManager.h"
#include "Image/VectorImageSprite.h"
#include "Picture/Atlas/AtlasNode.h"
#include "Picture/Svg/SvgDocument.h"
#include "Picture/Svg/SvgReader.h"
#include "UI/Manager/UIManager.h"

#include <cmath>
#include <map>

namespace KestUI
{

using Pelvane::AsciiString;
using Pelvane::SmartPtr;

namespace
{

// Every atlas file in use, by lower-cased name. Weak: an atlas goes when its
// last user lets go, and the next user reads the file again.
std::map<AsciiString, Pelvane::WeakPtr<Pelvane::GpuTextureAtlas>>& AtlasCache()
{
    static std::map<AsciiString, Pelvane::WeakPtr<Pelvane::GpuTextureAtlas>> cache;
    return cache;
}

// Names that differ only in letter case share one atlas, while the file itself is opened under the
// spelling given. An entry whose atlas has gone is erased and the file read again. A file that is
// missing or fails to load leaves no entry, so the next call tries it afresh.
SmartPtr<Pelvane::GpuTextureAtlas> GetAtlas(const AsciiString& file)
{
    const AsciiString key = file.ToLower();
    auto& cache = AtlasCache();
    auto found = cache.find(key);
    if (found != cache.end())
    {
        SmartPtr<Pelvane::GpuTextureAtlas> live = found->second.Lock();
        if (live)
            return live;
        cache.erase(found);
    }
    if (!Pelvane::File::Exists(file.CStr()))
        return nullptr;
    Pelvane::File handle(file.CStr());
    SmartPtr<Pelvane::GpuTextureAtlas> atlas(new Pelvane::GpuTextureAtlas());
    if (!atlas->LoadAtlasFile(handle))
        return nullptr;
    // The cache takes a weak reference, so the returned pointer is what keeps the atlas alive. A
    // caller that drops it loses the atlas unless somebody else holds it.
    cache[key] = atlas;
    return atlas;
}

// A texture the texture manager could not make usable counts as none.
SmartPtr<Pelvane::Texture> Usable(const SmartPtr<Pelvane::Texture>& texture)
{
    // Only a Texture2D can be turned down here; a null pointer or another kind of texture passes
    // through unchanged.
    auto* texture2D = dynamic_cast<Pelvane::Texture2D*>(texture.Get());
    if (texture2D != nullptr && texture2D->IsUnsupported())
        return nullptr;
    return texture;
}

Pelvane::Matrix34 IdentityWorld()
{
    return Pelvane::Matrix34{{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}};
}

// Drops the fraction, so 63.9 gives 63. Negative values, NaN and infinity give 0, because
// converting them to an unsigned integer is undefined.
uint32_t PositivePart(float value)
{
    return value > 0.0f && std::isfinite(value) ? static_cast<uint32_t>(value) : 0u;
}

} // namespace

ComponentTextureHandler::ComponentTextureHandler()
{
    vectorImageSettings.world = IdentityWorld();
    vectorImageSettings.viewProjection = Pelvane::Matrix4::Identity();
}

// Defined here because the header only declares VectorImageSprite, and the unique_ptr needs the
// full type to delete it.
ComponentTextureHandler::~ComponentTextureHandler() = default;

void ComponentTextureHandler::SetTextureName(const AsciiString& name)
{
    // Compared before trimming: with "ui/a.png" held, "UI/A.png" replaces the text and loads
    // nothing. " ui/a.png " differs here but matches once trimmed, so it changes nothing at all.
    if (AsciiString::CompareNoCase(name, textureName) == 0)
    {
        textureName = name;
        return;
    }
    const AsciiString trimmed = name.Trim();
    if (AsciiString::CompareNoCase(trimmed, textureName) == 0)
        return;
    textureName = trimmed;
    loadPending = true;
    // This has to follow the name at once, because UsesVectorImage relies on it to choose between
    // the vector image and the texture.
    isSvg = textureName.EndsWith(".svg", 4);
}

void ComponentTextureHandler::SetTexture(const SmartPtr<Pelvane::Texture>& value)
{
    texture = value;
    atlas = nullptr;
    atlasEntry = nullptr;
    atlasEntryWidth = atlasEntryHeight = 0;
    vectorImage.reset();
    // A load still pending for the name would otherwise replace this texture on the owner's next
    // update.
    loadPending = false;
}

// The names and the pending flag stay as they are, so a caller that wants the name loaded again
// has to call MarkLoadPending as well.
void ComponentTextureHandler::Clear()
{
    texture = nullptr;
    vectorImage.reset();
    atlas = nullptr;
    atlasEntry = nullptr;
    atlasEntryWidth = atlasEntryHeight = 0;
}

bool ComponentTextureHandler::Load()
{
    // Lowered before anything is tried, so a name that cannot be loaded is not tried again on
    // every update.
    loadPending = false;
    loadedTextureName = textureName;
    if (textureName.IsEmpty())
    {
        Clear();
        return false;
    }
    // This comparison is by exact letter case, and it comes before the file sources, so a file of
    // this name is never looked for.
    if (textureName == "placeholder")
    {
        Clear();
        UIManager::GetInstance().GetDefaultTexture(texture, static_cast<int32_t>(defaultTextureIndex));
        return texture.Get() != nullptr;
    }
    if (UsesVectorImage())
        return LoadSvg();

    const int hash = textureName.Find('#');
    if (hash >= 0)
    {
        // A named entry: the name is handled even when the entry is missing.
        LoadAtlasEntry(textureName.Substring(0, unsigned(hash)), textureName.Substring(unsigned(hash) + 1));
        return true;
    }
    // A miss here is normal, as the image may simply not be in an atlas. LoadAtlasEntry then
    // leaves the handler empty and the name is loaded as a plain texture below.
    const AsciiString derived = DeriveAtlasName(textureName);
    const int derivedHash = derived.Find('#');
    if (derivedHash >= 0 &&
        LoadAtlasEntry(derived.Substring(0, unsigned(derivedHash)), derived.Substring(unsigned(derivedHash) + 1)))
    {
        return true;
    }

    atlas = nullptr;
    atlasEntry = nullptr;
    atlasEntryWidth = atlasEntryHeight = 0;
    vectorImage.reset();
    texture = Usable(Pelvane::TextureManager::GetInstance().GetTexture(textureName.CStr()));
    return true;
}

bool ComponentTextureHandler::LoadSvg()
{
    atlas = nullptr;
    atlasEntry = nullptr;
    atlasEntryWidth = atlasEntryHeight = 0;
    texture = nullptr;
    vectorImage.reset();

    TiXmlDocument xml;
    Pelvane::SvgRootElement* root = nullptr;
    if (Pelvane::XmlFile::Load(xml, textureName.CStr()) && xml.RootElement() != nullptr)
        root = Pelvane::ReadSvgDocument(*xml.RootElement());
    if (root == nullptr)
    {
        // The handler is left empty but the name counts as handled, so the result is true here
        // too.
        Clear();
        PELVANE_LOG_WARNING("ComponentTexture: could not load svg file: %s", textureName.CStr());
        return true;
    }
    SmartPtr<Pelvane::SvgDocument> document(new Pelvane::SvgDocument());
    document->SetRoot(root, true);
    // Create is handed the address of this record, so the projection has to be in it first.
    RefreshVectorImageSettings();
    const float position[3] = {svgPosition.x, svgPosition.y, 0.0f};
    const float scale[2] = {svgSize.x, svgSize.y};
    vectorImage = std::make_unique<Pelvane::VectorImageSprite>();
    vectorImage->Create(document, position, scale, svgRotation, &vectorImageSettings);
    return true;
}

void ComponentTextureHandler::RefreshVectorImageSettings()
{
    // The image is placed in UI space itself, so its world is the identity;
    // the projection is the UI's, which turns y down into the screen's y up.
    vectorImageSettings.world = IdentityWorld();
    vectorImageSettings.viewProjection = UIManager::GetInstance().GetProjectionMatrix();
}

bool ComponentTextureHandler::LoadAtlasEntry(const AsciiString& file, const AsciiString& entry)
{
    SmartPtr<Pelvane::GpuTextureAtlas> found = GetAtlas(file);
    const Pelvane::AtlasNode* node = found ? found->FindByName(entry.CStr()) : nullptr;
    // An entry without a page has no texture to draw from, so it counts as missing.
    if (node == nullptr || node->page == nullptr)
    {
        Clear();
        return false;
    }
    vectorImage.reset();
    // The atlas is held together with the entry because the entry is a bare pointer to a node
    // found in it; letting the atlas go first could leave that pointer dangling.
    atlas = found;
    atlasEntry = node;
    // This is the texture of the whole page. The entry's own size is kept beside it, so that
    // tiling measures the picture and not the page.
    texture = Pelvane::GpuTextureAtlas::GetGpuPage(node->page)->GetTexture();
    atlasEntryWidth = PositivePart(float(node->width));
    atlasEntryHeight = PositivePart(float(node->height));
    return true;
}

AsciiString ComponentTextureHandler::DeriveAtlasName(const AsciiString& name)
{
    // The stem ends at the first "." after the last "/", so dots in folder
    // names do not cut it: ui/v1.2/menu/button.png gives
    // ui/v1.2/menu/menu.atlas#button.
    const int slash = name.FindLast('/');
    const unsigned fileStart = slash >= 0 ? unsigned(slash) + 1 : 0u;
    AsciiString fileName = name.Substring(fileStart);
    const int dot = fileName.Find('.');
    const AsciiString stem = dot >= 0 ? fileName.Substring(0, unsigned(dot)) : fileName;

    // The folder's last part names the atlas: "menu/x.png" gives "menu/menu.atlas#x". Without a
    // slash the folder name stays empty, so "logo.png" gives ".atlas#logo".
    AsciiString folderName;
    if (slash >= 0)
    {
        const AsciiString folder = name.Substring(0, unsigned(slash));
        const int previous = folder.FindLast('/');
        folderName = previous >= 0 ? folder.Substring(unsigned(previous) + 1) : folder;
    }
    AsciiString out = name.Substring(0, fileStart);
    out.Append(folderName);
    out.Append(".atlas#");
    out.Append(stem);
    return out;
}

bool ComponentTextureHandler::HasTexture() const
{
    // An SVG name where SVGs are not allowed loaded as a plain texture.
    return UsesVectorImage() ? vectorImage != nullptr : texture.Get() != nullptr;
}

uint32_t ComponentTextureHandler::GetWidth() const
{
    // The atlas is asked first because the texture is then the whole page: an entry 32 wide on a
    // page 1024 wide has to give 32.
    if (atlas)
        return atlasEntryWidth;
    if (texture)
    {
        if (auto* texture2D = dynamic_cast<Pelvane::Texture2D*>(texture.Get()))
            return texture2D->apparentWidth;
        uint32_t w = 0, h = 0;
        return texture->GetPixelSize(w, h) ? w : 0u;
    }
    // The stored height is negative (y down): sizes are magnitudes.
    return isSvg ? PositivePart(std::fabs(svgSize.x)) : 0u;
}

uint32_t ComponentTextureHandler::GetHeight() const
{
    if (atlas)
        return atlasEntryHeight;
    if (texture)
    {
        if (auto* texture2D = dynamic_cast<Pelvane::Texture2D*>(texture.Get()))
            return texture2D->apparentHeight;
        uint32_t w = 0, h = 0;
        return texture->GetPixelSize(w, h) ? h : 0u;
    }
    return isSvg ? PositivePart(std::fabs(svgSize.y)) : 0u;
}

void ComponentTextureHandler::SetSvgPosition(const Pelvane::Vector2& position)
{
    svgPosition = position;
    // With a load pending the image is still the old one and about to be replaced, so the value is
    // only stored, and LoadSvg reads it when it creates the new image.
    if (!loadPending && vectorImage)
    {
        vectorImage->x = position.x;
        vectorImage->y = position.y;
    }
}

void ComponentTextureHandler::SetSvgSize(const Pelvane::Vector2& size)
{
    svgSize = size;
    if (!loadPending && vectorImage)
    {
        vectorImage->scaleX = size.x;
        vectorImage->scaleY = size.y;
    }
}

void ComponentTextureHandler::SetSvgRotation(float radians)
{
    svgRotation = radians;
    // Only the image gets the wrapped angle; svgRotation keeps the value as it was given.
    if (!loadPending && vectorImage)
        vectorImage->angle = Pelvane::WrapAngle(radians);
}

void ComponentTextureHandler::CopyFrom(const ComponentTextureHandler& other)
{
    textureName = other.textureName;
    allowSvg = other.allowSvg;
    loadPending = other.loadPending;
    defaultTextureIndex = other.defaultTextureIndex;
    loadedTextureName = other.loadedTextureName;
    texture = other.texture;
    isSvg = other.isSvg;
    vectorImage.reset();
    vectorImageSettings = other.vectorImageSettings;
    svgPosition = other.svgPosition;
    svgSize = other.svgSize;
    svgRotation = other.svgRotation;
    // The copy takes its own strong reference to the atlas, which keeps the bare entry pointer
    // below valid even after the original has let go.
    atlas = other.atlas;
    atlasEntryWidth = other.atlasEntryWidth;
    atlasEntryHeight = other.atlasEntryHeight;
    atlasEntry = other.atlasEntry;
    // The vector image is the original's own; the copy rasterises its own.
    if (UsesVectorImage() && other.vectorImage)
        loadPending = true;
}

void ComponentTextureHandler::Dump(AsciiString& out) const
{
    out.Append("ComponentTextureHandler\n{\n  textureName = \"");
    out.Append(textureName);
    out.Append("\",\n  loadedTextureName = \"");
    out.Append(loadedTextureName);
    out.Append("\",\n  isLoaded = ");
    out.AppendBool(HasTexture());
    out.Append(",\n  isSvg = ");
    out.AppendBool(isSvg);
    out.Append(",\n}");
}

size_t ComponentTextureHandler::GetLiveAtlasCount()
{
    size_t count = 0;
    for (const auto& entry : AtlasCache())
    {
        // Lock gives a strong reference just for this test. Entries of atlases that have gone stay
        // in the map until GetAtlas is asked for the same name, so the count can be below the
        // map's size.
        if (entry.second.Lock())
            ++count;
    }
    return count;
}

} // namespace KestUI
