/*
 * Holds the image a component draws, as a texture, a vector image or an atlas entry, with the
 * placement values of the vector form. Setting a name only records it and marks a load as pending;
 * the image already held stays in place.
 */
#include "UI/Components/ComponentTextureHandler.h"

#include "Image/GpuTextureAtlas.h"
#include "Image/VectorImageSprite.h"

namespace KestUI
{

ComponentTextureHandler::ComponentTextureHandler() = default;
ComponentTextureHandler::~ComponentTextureHandler() = default;

void ComponentTextureHandler::SetTextureName(const Pelvane::AsciiString& name)
{
    textureName = name;
    loadPending = true;
}

// A texture handed over directly needs no load, so a load still pending from SetTextureName is
// cancelled. The recorded name stays as it was.
void ComponentTextureHandler::SetTexture(const Pelvane::SmartPtr<Pelvane::Texture>& value)
{
    texture = value;
    loadPending = false;
}

bool ComponentTextureHandler::Load()
{
    loadPending = false;
    loadedTextureName = textureName;
    return false;
}

// Lets go of the images but keeps the name and the pending mark.
void ComponentTextureHandler::Clear()
{
    texture = nullptr;
    vectorImage.reset();
    atlas = nullptr;
    atlasEntry = nullptr;
}

// isSvg decides which holder counts, so a plain texture is not reported while it is set.
bool ComponentTextureHandler::HasTexture() const
{
    return isSvg ? vectorImage != nullptr : texture.Get() != nullptr;
}

uint32_t ComponentTextureHandler::GetWidth() const { return 0; }
uint32_t ComponentTextureHandler::GetHeight() const { return 0; }
void ComponentTextureHandler::SetSvgPosition(const Pelvane::Vector2& position) { svgPosition = position; }
void ComponentTextureHandler::SetSvgSize(const Pelvane::Vector2& size) { svgSize = size; }
void ComponentTextureHandler::SetSvgRotation(float radians) { svgRotation = radians; }
void ComponentTextureHandler::CopyFrom(const ComponentTextureHandler& other) { textureName = other.textureName; }
void ComponentTextureHandler::Dump(Pelvane::AsciiString& out) const { out.Append("ComponentTextureHandler"); }
Pelvane::AsciiString ComponentTextureHandler::DeriveAtlasName(const Pelvane::AsciiString&) { return {}; }
size_t ComponentTextureHandler::GetLiveAtlasCount() { return 0; }
void ComponentTextureHandler::ClearAtlasCache() {}

} // namespace KestUI
