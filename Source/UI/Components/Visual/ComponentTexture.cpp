/*
 * Draws a component's rectangle with a picture on it. A changed property sets a flag or renames or
 * empties the handler, and Update then does the work: it loads first, because what loaded decides
 * the texture coordinates, and rebuilds the polygon and its vertex fan afterwards. Draw uses the
 * finished fan, except for a vector image, whose placement it works out afresh on each call.
 * Texture coordinates run from the properties through GetTexCoordOrigin and GetTexCoordSize into
 * GetLocalPolygon, which fits them into the atlas entry. Both getters are virtual, so a subclass
 * can pick another part of the texture and keep the rest.
 */
#include "UI/Components/Visual/ComponentTexture.h"

#include "Image/VectorImageSprite.h"
#include "Picture/Atlas/AtlasNode.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Render/Drawing/Simple2D.h"
#include "Render/Models/MeshData.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <cstdio>
#include <string>

namespace KestUI
{

using Pelvane::AsciiString;
using Pelvane::Vector2;

namespace
{

constexpr float kDegreesToRadians = 3.14159265f / 180.0f;

// a / b, 0 when b is 0.
float SafeDivide(float a, float b)
{
    return b == 0.0f ? 0.0f : a / b;
}

// Inserts text after the first line of out that starts with the marker (or
// at the end when none does).
void InsertAfterLine(AsciiString& out, const char* marker, const AsciiString& text)
{
    const std::string whole(out.CStr(), out.Length());
    // The marker is matched wherever it first occurs, and the text goes in behind that line's line
    // feed: a line feed at index 11 gives a cut at 12. When the marker is missing, or its line is
    // the last one and has no line feed, the cut is the end of the text.
    size_t at = whole.find(marker);
    if (at != std::string::npos)
        at = whole.find('\n', at);
    const size_t cut = at == std::string::npos ? whole.size() : at + 1;
    AsciiString result(whole.data(), unsigned(cut));
    result.Append(text);
    result.Append(whole.data() + cut, unsigned(whole.size() - cut));
    out = result;
}

} // namespace

ComponentTexture::ComponentTexture()
{
    SetComponentType(&ComponentTypes::ComponentTexture);
    // What is drawn is the clip polygon, so it is needed whatever
    // "clipsChildren" says.
    SetForceClipPolygon(true);
    textureProperty = GetPropertyList(UIPT_string).GetOrAdd<AsciiString>("texture", AsciiString());
    ComponentPropertyList& vectors = GetPropertyList(UIPT_vector2);
    // With these defaults the origin is 0 / 1 = 0 and the size 1 / 1 = 1, which is the whole
    // texture. A range equal to the picture's pixel size lets position and size be given in
    // pixels: position 64 in a range of 256 is 0.25.
    texCoordRangeProperty = vectors.GetOrAdd<Vector2>("texCoordRange", Vector2{1, 1});
    texCoordPosProperty = vectors.GetOrAdd<Vector2>("texCoordPos", Vector2{0, 0});
    texCoordSizeProperty = vectors.GetOrAdd<Vector2>("texCoordSize", Vector2{1, 1});
    depthFuncProperty = GetPropertyList(UIPT_int).GetOrAdd<int32_t>("depthFunc", -1);
    ComponentPropertyList& bools = GetPropertyList(UIPT_bool);
    clearTextureOnDisableProperty = bools.GetOrAdd<bool>("clearTextureOnDisable", false);
    loadTextureOnLoadProperty = bools.GetOrAdd<bool>("loadTextureOnLoad", false);
    autoTilingEnabledProperty = bools.GetOrAdd<bool>("autoTilingEnabled", false);
}

ComponentTexture::~ComponentTexture() = default;

void ComponentTexture::Update(float dt)
{
    ComponentVisual::Update(dt);
    if (handler.IsLoadPending())
    {
        LoadTexture();
        // What loaded decides the texture coordinates: the polygon built
        // above is rebuilt now rather than a frame late.
        if (IsVisible() && IsDrawStateDirty())
            UpdateClipPolygon();
    }
    // UpdateClipPolygon has already lowered the flag when it ran, so this serves a change of
    // colour alone, for which the stored polygon still holds.
    if (verticesDirty)
        RebuildVertices();
}

void ComponentTexture::Draw(UIDrawBatch)
{
    if (!IsOnScreen() || GetInheritedColour().a == 0 || !handler.HasTexture())
        return;
    if (handler.UsesVectorImage())
    {
        Pelvane::VectorImageSprite* image = handler.GetVectorImage();
        if (image == nullptr)
            return;
        const UITransform& absolute = GetAbsoluteTransform();
        const Pelvane::Vector3 scale = UITransform::GetScale(absolute);
        const Pelvane::Vector3 origin = GetOrigin();
        const float w = GetWidth();
        const float h = GetHeight();
        // The image is placed by its centre, measured from the component's origin: a rectangle of
        // 100 by 40 with the origin at (10, 0) gives the local point (40, 20), which the absolute
        // transform then carries into UI space. Doing this on each draw lets the image follow its
        // component without another load.
        handler.SetSvgPosition(UITransform::TransformPoint2D(absolute, Vector2{w * 0.5f - origin.x, h * 0.5f - origin.y}));
        handler.SetSvgRotation(UITransform::GetRotationDegrees(absolute) * kDegreesToRadians);
        handler.SetSvgSize(Vector2{w * scale.x, -(h * scale.y)});
        image->Draw();
        // The image draws with a world of its own; later draws expect none.
        Pelvane::RenderTransforms& transforms = Pelvane::RenderTransforms::GetInstance();
        transforms.LoadIdentity(Pelvane::RenderTransforms::WorldSlot);
        transforms.Apply(false);
        return;
    }
    if (vertices.empty())
        return;
    // Blended when asked for and see-through; else the texture decides.
    const uint32_t blendFlag = GetAlphaBlendEnabled() && GetInheritedColour().a < 255 ? 1u : 0u;
    const Pelvane::SmartPtr<Pelvane::Texture> texture = handler.GetTexture();
    const auto count = static_cast<uint32_t>(vertices.size());
    Pelvane::Simple2D& batcher = Pelvane::Simple2D::GetInstance();
    if (batcher.IsBatching())
        batcher.AddDraw(texture, vertices.data(), count, Pelvane::PrimitiveTriangleFan, blendFlag);
    else
        Pelvane::DrawHelpers::DrawPrimitives(vertices.data(), count, Pelvane::PrimitiveTriangleFan, blendFlag, nullptr,
                                             texture);
}

Component* ComponentTexture::Clone()
{
    // The base clone does not cover the handler, which cannot be copied by assignment, so its
    // state is carried over through CopyFrom below.
    Component* copy = ComponentVisual::Clone();
    if (copy != nullptr && KestUI::IsOfType(copy->GetComponentType(), ComponentTypeIdTexture))
    {
        auto* texture = static_cast<ComponentTexture*>(copy);
        texture->handler.CopyFrom(handler);
        texture->vertices.clear();
        texture->verticesDirty = true;
    }
    return copy;
}

void ComponentTexture::DebugDump(AsciiString& out)
{
    ComponentVisual::DebugDump(out);
    AsciiString handlerText("Texture Handler: ");
    AsciiString dump;
    handler.Dump(dump);
    handlerText.Append(dump);
    handlerText.Append(",\n");
    InsertAfterLine(out, "  id: ", handlerText);

    const Pelvane::Colour colour = GetInheritedColour();
    char text[64];
    // Four ints of at most 11 characters each and three commas come to 47 characters, so the text
    // and its terminator fit the buffer.
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", int(colour.r), int(colour.g), int(colour.b), int(colour.a));
    AsciiString colourText("  AbsoluteColour: ");
    colourText.Append(text);
    colourText.Append(",\n");
    InsertAfterLine(out, "AbsolutePosition", colourText);
}

void ComponentTexture::OnLoaded()
{
    ComponentVisual::OnLoaded();
    // OnPropertyChanged ignores changes made before loading is done, so the name is picked up
    // here. A new handler starts out pending, so the first Update loads the name unless the flag
    // below has it loaded at once.
    handler.SetTextureName(textureProperty->GetValue());
    if (loadTextureOnLoadProperty->GetValue())
        LoadTexture();
}

void ComponentTexture::OnPropertyChanged(ComponentProperty* property)
{
    ComponentVisual::OnPropertyChanged(property);
    if (!IsLoaded())
        return;
    if (property == GetEnabledProperty())
    {
        if (clearTextureOnDisableProperty->GetValue() && !IsEnabled())
        {
            // Released now; the next update, once enabled again, loads it.
            handler.Clear();
            // Clear leaves the pending flag as it was. Without this line the component would stay
            // empty after being enabled again, since its name has not changed.
            handler.MarkLoadPending();
        }
    }
    else if (property == textureProperty)
    {
        handler.SetTextureName(textureProperty->GetValue());
    }
    else if (property == texCoordPosProperty || property == texCoordSizeProperty ||
             property == texCoordRangeProperty || property == autoTilingEnabledProperty)
    {
        // These values are baked into the polygon's corners, so fresh vertices alone would not
        // show the change.
        MarkDrawStateDirty();
    }
    else if (property->GetName() == "colour")
    {
        // Corners and texture coordinates stay as they are, so the fan is recoloured without
        // clipping again.
        verticesDirty = true;
    }
}

void ComponentTexture::UpdateClipPolygon()
{
    ComponentVisual::UpdateClipPolygon();
    RebuildVertices();
}

void ComponentTexture::GetLocalPolygon(UIPolygon& out)
{
    UIRect rect;
    GetLocalRect(rect);
    Vector2 origin = GetTexCoordOrigin();
    Vector2 size = GetTexCoordSize();
    if (const Pelvane::AtlasNode* entry = handler.GetAtlasEntry())
    {
        // The coordinates so far run from 0 to 1 across the entry and are now scaled to its part
        // of the page. With u from 0.25 to 0.5, an origin of 0.5 becomes 0.25 + 0.25 * 0.5 = 0.375
        // and a size of 0.5 becomes 0.125.
        const float du = entry->uMax - entry->uMin;
        const float dv = entry->vMax - entry->vMin;
        origin = Vector2{entry->uMin + du * origin.x, entry->vMin + dv * origin.y};
        size = Vector2{du * size.x, dv * size.y};
    }
    UIPolygon::SetTexturedRect(rect, origin, size, out);
}

Vector2 ComponentTexture::GetTexCoordOrigin()
{
    const Vector2 range = texCoordRangeProperty->GetValue();
    const Vector2 pos = texCoordPosProperty->GetValue();
    return Vector2{SafeDivide(pos.x, range.x), SafeDivide(pos.y, range.y)};
}

Vector2 ComponentTexture::GetTexCoordSize()
{
    if (autoTilingEnabledProperty->GetValue())
    {
        // A component 256 wide with a picture 64 wide gets 4, so it spans four picture widths.
        // While the handler knows no size, its 0 makes the result 0, which is why LoadTexture
        // marks the draw state dirty.
        return Vector2{SafeDivide(GetWidth(), float(handler.GetWidth())),
                       SafeDivide(GetHeight(), float(handler.GetHeight()))};
    }
    const Vector2 range = texCoordRangeProperty->GetValue();
    const Vector2 size = texCoordSizeProperty->GetValue();
    return Vector2{SafeDivide(size.x, range.x), SafeDivide(size.y, range.y)};
}

void ComponentTexture::RebuildVertices()
{
    GetClipPolygonField().GetFanVertices(GetInheritedColour(), vertices);
    verticesDirty = false;
}

void ComponentTexture::SetTexture(const Pelvane::SmartPtr<Pelvane::Texture>& texture)
{
    handler.SetTexture(texture);
}

void ComponentTexture::LoadTexture()
{
    if (handler.UsesVectorImage())
    {
        // The image's centre, size and turn in UI space, from the cached
        // absolute values; y runs down, so the height goes in negative.
        const Pelvane::Vector3 p = GetAbsolutePosition();
        const Pelvane::Vector3& s = GetScaleVector();
        const Pelvane::Vector3 o = GetOrigin();
        const float w = GetWidth();
        const float h = GetHeight();
        // The placement has to be set before Load, which creates the image from the stored values.
        handler.SetSvgSize(Vector2{s.x * w, -(s.y * h)});
        // The scaled origin is taken off to reach the left edge, then half the scaled width is
        // added: position 100, scale 2, origin 10 and width 50 give 100 - 20 + 50 = 130.
        handler.SetSvgPosition(Vector2{p.x - s.x * o.x + s.x * w * 0.5f, p.y - s.y * o.y + s.y * h * 0.5f});
        handler.SetSvgRotation(GetAbsoluteRotation() * kDegreesToRadians);
    }
    handler.Load();
    // The texture coordinates depend on what loaded: the atlas entry's part
    // of its page, or with tiling the picture's size.
    MarkDrawStateDirty();
}

} // namespace KestUI
