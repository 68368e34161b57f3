// The conveyor belt component (see the header).
#include "Game/Toy/ComponentConveyorBelt.h"

#include "Core/Log.h"
#include "Game/Toy/BeltDrawSink.h"
#include "Image/TextureManager.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <algorithm>
#include <cmath>

using Pelvane::MeshVertex;

namespace
{

constexpr float kHalfPi = 1.5707963267948966f;
constexpr float kQuarterPi = 0.7853981633974483f;
constexpr float kPi = 3.141592653589793f;

// Texture widths the belt's texture moves a unit of speed a second, and the
// step of u along the strips.
constexpr float kScrollPerSpeed = 7.68f;
constexpr float kBeltUStart = 1.92f;
constexpr float kUPerStep = 0.06f;
// The top strip's steps between the unshifted ones move by this part of the
// belt's sideways offset.
constexpr float kTopStripShift = 0.1f;

struct Rgba
{
    float r, g, b, a;
};

// Colour components run up to 255, not 1.
constexpr Rgba kBeltColour{120, 70, 49, 255};
// Picked by step number modulo 4, so the white entry falls on the steps that BuildBeltMesh leaves
// unshifted.
constexpr Rgba kTopColours[4] = {{255, 255, 255, 255}, {228, 218, 214, 255}, {242, 237, 235, 255},
                                 {242, 237, 235, 255}};
constexpr Rgba kShadowInner{0, 0, 0, 128};
constexpr Rgba kShadowOuter{0, 0, 0, 0};
constexpr Rgba kRollerColour{255, 255, 255, 255};

// Replaces the whole vertex, including u. The strips pass 0 for u, and Update writes the real
// value into the belt and top strips afterwards.
void SetVertex(MeshVertex& vertex, float x, float y, float nz, const Rgba& colour, float u, float v)
{
    vertex = MeshVertex{{x, y, 0.0f}, {0.0f, 0.0f, nz}, {colour.r, colour.g, colour.b, colour.a}, {u, v}};
}

// A texture of the manager by name; null for an empty name or one the
// manager cannot supply.
Pelvane::SmartPtr<Pelvane::Texture> TextureNamed(const Pelvane::AsciiString& name)
{
    if (name.IsEmpty())
        return Pelvane::SmartPtr<Pelvane::Texture>();
    return Pelvane::TextureManager::GetInstance().GetTexture(name.CStr());
}

} // namespace

ComponentConveyorBelt::ComponentConveyorBelt()
    : speed(Pelvane::AsciiString("conveyorSpeed")),
      beltStrip(StripVertexCount),
      topStrip(StripVertexCount),
      rollers(RollerVertexCount),
      shadowStrip(StripVertexCount)
{
    SetComponentType(&KestUI::ComponentTypes::ComponentConveyorBelt);
    rightSideProperty = GetPropertyList(KestUI::UIPT_bool).GetOrAdd<bool>("rightSide", true);
    KestUI::ComponentPropertyList& strings = GetPropertyList(KestUI::UIPT_string);
    beltTextureProperty = strings.GetOrAdd<Pelvane::AsciiString>("beltTexture", Pelvane::AsciiString(""));
    rollerTextureProperty = strings.GetOrAdd<Pelvane::AsciiString>("rollerTexture", Pelvane::AsciiString(""));
    KestUI::ComponentPropertyList& floats = GetPropertyList(KestUI::UIPT_float);
    beltRadiusProperty = floats.GetOrAdd<float>("beltRadius", 375.0f);
    beltThicknessProperty = floats.GetOrAdd<float>("beltThickness", 75.0f);
    shadowThicknessProperty = floats.GetOrAdd<float>("shadowThickness", 15.0f);
    lowerOffsetProperty = floats.GetOrAdd<float>("lowerOffset", 12.0f);

    // The handlers are registered last, once the property pointers they read have been set.
    onFinishedLoadingEvent.Register({this, &ComponentConveyorBelt::OnLoadedHandler});
    onPropertyChangedEvent.Register({this, &ComponentConveyorBelt::OnPropertyChangedHandler});
}

ComponentConveyorBelt::~ComponentConveyorBelt() = default;

void RegisterConveyorBeltCreator(KestUI::UIManager& manager)
{
    // Lives until process exit, as the manager requires of creators.
    static KestUI::ComponentCreatorOf<ComponentConveyorBelt> creator("ComponentConveyorBelt");
    manager.RegisterComponentType(creator.GetTypeName().CStr(), &creator);
}

void ComponentConveyorBelt::OnLoadedHandler(KestUI::Component*, bool&)
{
    dirty = true;
    // An empty name leaves that texture as it was.
    if (!beltTextureProperty->GetValue().IsEmpty())
        beltTexture = TextureNamed(beltTextureProperty->GetValue());
    if (!rollerTextureProperty->GetValue().IsEmpty())
        rollerTexture = TextureNamed(rollerTextureProperty->GetValue());
}

void ComponentConveyorBelt::OnPropertyChangedHandler(KestUI::Component*, KestUI::ComponentProperty* property,
                                                     bool&)
{
    // Changes before loading need no work here, since OnLoadedHandler marks the meshes dirty and
    // looks both textures up.
    if (!IsLoaded())
        return;
    // Properties are told apart by pointer, not by name. Geometry changes only set the flag, so
    // several in one frame cost a single rebuild. Unlike at loading, emptying a texture name here
    // clears the texture, and Draw then skips what used it.
    if (property == rightSideProperty || property == beltRadiusProperty || property == beltThicknessProperty ||
        property == shadowThicknessProperty || property == lowerOffsetProperty)
        dirty = true;
    else if (property == beltTextureProperty)
        beltTexture = TextureNamed(beltTextureProperty->GetValue());
    else if (property == rollerTextureProperty)
        rollerTexture = TextureNamed(rollerTextureProperty->GetValue());
}

// The sign moves either arc towards the pivot: with an offset of 12, the right arc at positive x
// shifts by -12 and the left arc at negative x by +12.
float ComponentConveyorBelt::SignedOffset() const
{
    const float offset = lowerOffsetProperty->GetValue();
    return rightSideProperty->GetValue() ? -offset : offset;
}

float ComponentConveyorBelt::StepAngle(uint32_t i, uint32_t n) const
{
    // Spreads n steps over a quarter turn centred on 0. Step 8 of 32 gives 22.5 - 45 = -22.5
    // degrees, step 16 gives 0; the left side adds half a turn, making them 157.5 and 180.
    const float angle = static_cast<float>(i) * (1.0f / static_cast<float>(n)) * kHalfPi - kQuarterPi;
    return rightSideProperty->GetValue() ? angle : angle + kPi;
}

float ComponentConveyorBelt::RollerHalfAngle(float lowerOffset, float innerRadius, bool& clamped)
{
    float ratio = lowerOffset / innerRadius;
    clamped = false;
    // Not a number (0 / 0) fails both range comparisons below and would reach asin unchanged, so
    // it is tested first. A depth of 12 on a radius of 0 gives infinity instead, which is clamped
    // to 1 and yields a quarter turn.
    if (std::isnan(ratio))
    {
        ratio = 0.0f;
        clamped = true;
    }
    else if (ratio > 1.0f || ratio < -1.0f)
    {
        ratio = std::clamp(ratio, -1.0f, 1.0f);
        clamped = true;
    }
    return std::asin(ratio);
}

void ComponentConveyorBelt::BuildBeltMesh()
{
    const float thickness = beltThicknessProperty->GetValue();
    // The radius property is the middle line, so half the thickness goes to each side. The
    // defaults give 375 - 37.5 = 337.5 inside, 412.5 outside and 337.5 - 15 = 322.5 for the
    // shadow.
    innerRadius = beltRadiusProperty->GetValue() - 0.5f * thickness;
    outerRadius = innerRadius + thickness;
    shadowRadius = innerRadius - shadowThicknessProperty->GetValue();
    const float e = SignedOffset();
    // The end step is included: 33 steps of two vertices fill indices 0 to 65, exactly
    // StripVertexCount.
    for (uint32_t i = 0; i <= StripSteps; ++i)
    {
        const float a = StepAngle(i, StripSteps);
        const float c = std::cos(a);
        const float s = std::sin(a);
        const float inner[2] = {innerRadius * c, innerRadius * s};
        const float outer[2] = {outerRadius * c, outerRadius * s};
        const float shadow[2] = {shadowRadius * c, shadowRadius * s};

        // Even vertices lie on the inner edge with v 0, odd ones on the outer edge with v 1; this
        // alternation is what makes the array a triangle strip.
        SetVertex(beltStrip[2 * i], inner[0] + e, inner[1], 1.0f, kBeltColour, 0.0f, 0.0f);
        SetVertex(beltStrip[2 * i + 1], outer[0] + e, outer[1], 1.0f, kBeltColour, 0.0f, 1.0f);

        // Steps 0, 4, 8 and so on stay in place and the three between them move by a tenth of the
        // offset, -1.2 for the default on the right side. The top strip never takes the full
        // offset that the belt strip has.
        const float topShift = i % 4 == 0 ? 0.0f : kTopStripShift * e;
        const Rgba& top = kTopColours[i % 4];
        SetVertex(topStrip[2 * i], inner[0] + topShift, inner[1], 1.0f, top, 0.0f, 0.0f);
        SetVertex(topStrip[2 * i + 1], outer[0] + topShift, outer[1], 1.0f, top, 0.0f, 1.0f);

        // Shares the belt strip's inner edge and offset, so the shadow starts right at the belt
        // and fades out towards the centre.
        SetVertex(shadowStrip[2 * i], inner[0] + e, inner[1], 1.0f, kShadowInner, 0.0f, 0.0f);
        SetVertex(shadowStrip[2 * i + 1], shadow[0] + e, shadow[1], 1.0f, kShadowOuter, 0.0f, 1.0f);
    }
}

void ComponentConveyorBelt::BuildRollerMesh()
{
    const float l = lowerOffsetProperty->GetValue();
    bool clamped = false;
    const float phi = RollerHalfAngle(l, innerRadius, clamped);
    if (clamped)
        PELVANE_LOG_WARNING("ComponentConveyorBelt \"%s\": rollers %g deep on an inner radius of %g; their angle "
                            "is held at %g",
                            GetName().CStr(), static_cast<double>(l), static_cast<double>(innerRadius),
                            static_cast<double>(phi));
    // Depth is measured inwards from the belt's inner edge: 337.5 - 12 = 325.5 with the defaults.
    const float low = innerRadius - l;
    for (uint32_t j = 0; j <= RollerSteps; ++j)
    {
        // Nine rollers sit 90 / 8 = 11.25 degrees apart, the first and last centred on the ends of
        // the arc.
        const float a = StepAngle(j, RollerSteps);
        // The sides lie phi before and after the centre angle. As sin(phi) is l / innerRadius, the
        // edge at innerRadius is 2 * l wide: 24 for a depth of 12, as long as the ratio was not
        // clamped.
        const float c1 = std::cos(a - phi);
        const float s1 = std::sin(a - phi);
        const float c2 = std::cos(a + phi);
        const float s2 = std::sin(a + phi);
        // Two triangles share the diagonal from quad[1] to quad[2], whose corners are repeated as
        // quad[3] and quad[4]. The last roller, j = 8, fills indices 48 to 53. Rollers take no
        // sideways offset.
        MeshVertex* quad = &rollers[6 * j];
        SetVertex(quad[0], c2 * low, s2 * low, 0.0f, kRollerColour, 0.0f, 1.0f);
        SetVertex(quad[1], c1 * low, s1 * low, 0.0f, kRollerColour, 1.0f, 1.0f);
        SetVertex(quad[2], c2 * innerRadius, s2 * innerRadius, 0.0f, kRollerColour, 0.0f, 0.0f);
        SetVertex(quad[3], c1 * low, s1 * low, 0.0f, kRollerColour, 1.0f, 1.0f);
        SetVertex(quad[4], c2 * innerRadius, s2 * innerRadius, 0.0f, kRollerColour, 0.0f, 0.0f);
        SetVertex(quad[5], c1 * innerRadius, s1 * innerRadius, 0.0f, kRollerColour, 1.0f, 0.0f);
    }
}

void ComponentConveyorBelt::Update(float dt)
{
    ComponentVisual::Update(dt);
    if (dirty)
    {
        // The belt comes first because BuildRollerMesh reads the innerRadius computed there.
        BuildBeltMesh();
        BuildRollerMesh();
        dirty = false;
    }
    // The belt's texture repeats, so taking off one whole width shows no jump: 0.25 becomes -0.75
    // and samples the same texels. At most one width is taken off per update.
    if (scroll > 0.0f)
        scroll -= 1.0f;
    // When the variable does not resolve, scroll gets no addition. A speed of 1 over half a second
    // adds 3.84 widths.
    if (speed.Resolve())
        scroll += speed.GetFloat() * dt * kScrollPerSpeed;
    // Runs on every update and after the rebuild, which resets u to 0. The strips number u in
    // opposite directions, so as scroll grows, the pattern moves towards higher steps on the belt
    // strip and lower steps on the top strip.
    for (uint32_t i = 0; i <= StripSteps; ++i)
    {
        const float step = static_cast<float>(i);
        beltStrip[2 * i].uv[0] = beltStrip[2 * i + 1].uv[0] = scroll + kBeltUStart - kUPerStep * step;
        topStrip[2 * i].uv[0] = topStrip[2 * i + 1].uv[0] = scroll + kUPerStep * step;
    }
}

void ComponentConveyorBelt::Draw(KestUI::UIDrawBatch)
{
    BeltDrawSink& sink = drawSink != nullptr ? *drawSink : GetRendererBeltDrawSink();

    // Scaled by the visual's scale, then moved to the pivot.
    const Pelvane::Vector3 s = GetScaleVector();
    const Pelvane::Vector3 corner = GetAbsolutePosition();
    const Pelvane::Vector3 origin = GetOrigin();
    Pelvane::Matrix4 world = Pelvane::Matrix4::Identity();
    world.m[0] = s.x;
    world.m[5] = s.y;
    world.m[10] = s.z;
    // The meshes are built around (0, 0), so this translation puts their centre on the pivot. A
    // corner at x 100 with origin 50 and scale 2 gives 200; leaving the scale out of the origin
    // term would misplace scaled belts.
    world.m[12] = corner.x + origin.x * s.x;
    world.m[13] = corner.y + origin.y * s.y;
    world.m[14] = corner.z + origin.z * s.z;
    sink.SetWorld(world);

    // The belt's texture repeats along the strips. The batcher draws queued
    // strips later with the texture's own wrap mode, so the texture keeps
    // its repeat; the device's mode for textures made later goes back to
    // clamping once nothing is bound.
    const auto drawBeltStrip = [&](const std::vector<MeshVertex>& strip) {
        sink.Bind(beltTexture);
        sink.SetWrap(BeltDrawSink::WrapRepeat);
        sink.DrawTriangleStrip(strip.data(), StripVertexCount, beltTexture);
        sink.Unbind();
        sink.SetWrap(BeltDrawSink::WrapClampToEdge);
    };
    // All four meshes lie at z 0, so z cannot layer them and the order of the calls matters: belt,
    // rollers, top strip, shadow.
    if (beltTexture)
        drawBeltStrip(beltStrip);
    if (rollerTexture)
    {
        // No wrap mode is set here because the rollers' u and v stay within 0 to 1.
        sink.Bind(rollerTexture);
        sink.DrawTriangles(rollers.data(), RollerVertexCount, rollerTexture);
        sink.Unbind();
    }
    if (beltTexture)
        drawBeltStrip(topStrip);
    Pelvane::SmartPtr<Pelvane::Texture> blank;
    KestUI::UIManager::GetInstance().GetDefaultTexture(blank, KestUI::UIDefaultTextureBlank);
    if (blank)
    {
        sink.Bind(blank);
        sink.DrawTriangleStrip(shadowStrip.data(), StripVertexCount, blank);
        sink.Unbind();
    }

    // The components drawn after this one place their vertices themselves.
    sink.SetWorld(Pelvane::Matrix4::Identity());
}
