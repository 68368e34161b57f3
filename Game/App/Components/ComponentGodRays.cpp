// Light rays fanning out from a point (see the header).
#include "Game/App/Components/ComponentGodRays.h"

#include "Game/Session/Core/ScreenLayout.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/RenderTransforms.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr uint32_t kFractionSteps = 0x7FFFF; // 524,287
// Steps run from 0.1 to 0.7 radians, about 0.4 on average, so some sixteen rays go once round. The
// smallest step exceeds a ray's 0.04 width, which keeps neighbours apart; further rays wrap round
// over earlier ones.
constexpr float kFirstStep = 0.1f;
constexpr float kStepSpread = 0.6f;
// Half a ray's width at its outer end, in radians.
constexpr float kHalfWidth = 0.02f;
constexpr float kInnerFraction = 1.0f / 3.0f;

// Alpha starts at 0, so a new ray stays dark until Update gives it a level. Colour channels are
// floats on a 0 to 255 scale.
Pelvane::MeshVertex UnlitVertex(float x, float y)
{
    return Pelvane::MeshVertex{{x, y, 0.0f}, {0.0f, 0.0f, 1.0f}, {255.0f, 255.0f, 255.0f, 0.0f}, {0.0f, 0.0f}};
}

} // namespace

ComponentGodRays::ComponentGodRays()
{
    SetComponentType(&KestUI::ComponentTypes::ComponentGodRays);
    maxRaysProperty = GetPropertyList(KestUI::UIPT_int).GetOrAdd<int32_t>("maxRays", 0);
    KestUI::ComponentPropertyList& floats = GetPropertyList(KestUI::UIPT_float);
    maxHighlightProperty = floats.GetOrAdd<float>("maxHighlight", 0.0f);
    minWaitTimeProperty = floats.GetOrAdd<float>("minWaitTime", 0.0f);
    waitDiffProperty = floats.GetOrAdd<float>("waitDiff", 0.0f);
    // Looked up, not added: the property comes from the base. The pointer is kept to tell which
    // property changed.
    positionProperty = FindProperty(Pelvane::AsciiString("position"));

    onFinishedLoadingEvent.Register({this, &ComponentGodRays::OnLoadedHandler});
    onPropertyChangedEvent.Register({this, &ComponentGodRays::OnPropertyChangedHandler});
}

ComponentGodRays::~ComponentGodRays() = default;

void RegisterGodRaysCreator(KestUI::UIManager& manager)
{
    // Lives until process exit, as the manager requires of creators.
    static KestUI::ComponentCreatorOf<ComponentGodRays> creator("ComponentGodRays");
    manager.RegisterComponentType(creator.GetTypeName().CStr(), &creator);
}

int32_t ComponentGodRays::GetRayCount() const
{
    // Clamped while still signed: a negative count cast to size_t would become a huge array size.
    return std::clamp(maxRaysProperty->GetValue(), 0, kMostRays);
}

float ComponentGodRays::DrawFraction(Pelvane::RandomGenerator& random)
{
    return static_cast<float>(random.Below(kFractionSteps)) / static_cast<float>(kFractionSteps);
}

int32_t ComponentGodRays::LevelAt(float timer, float maxHighlight)
{
    // Written as a negation so that a NaN timer also gives 0 and never reaches the integer
    // conversion below.
    if (!(timer < maxHighlight))
        return 0;
    // Past timer 2 (a highlight longer than two seconds) the curve goes
    // below 0; the level stays a valid byte share.
    const float level = (1.0f - std::fabs(timer - 1.0f)) * static_cast<float>(kFullLevel);
    // As the timer runs down, a ray brightens until 1, then fades: 1.25 gives 96, 1 gives 128, 0.5
    // gives 64. With a highlight of 0.5 it skips the rise, jumping from dark to about 64.
    return std::clamp(static_cast<int32_t>(level), 0, kFullLevel);
}

void ComponentGodRays::AllocateRays()
{
    const auto count = static_cast<size_t>(GetRayCount());
    timers.assign(count, 0.0f);
    vertices.assign(count * 3, Pelvane::MeshVertex{});
}

void ComponentGodRays::BuildRays()
{
    // The arrays may be shorter than the current count, as before the first AllocateRays, so the
    // smaller one bounds the indices.
    const size_t count = std::min(static_cast<size_t>(GetRayCount()), timers.size());
    if (count == 0)
        return;
    const Pelvane::Vector3 centre = GetAbsolutePosition();
    // Width scales x and height scales y, so the ends lie on ellipses. In a 960 x 640 viewport a
    // ray at angle 0 runs from 320 to about 960 right of the centre.
    const float width = GetViewportWidth();
    const float height = GetViewportHeight();
    Pelvane::RandomGenerator& random = Pelvane::RandomGenerator::Global();
    float angle = 0.0f;
    for (size_t ray = 0; ray < count; ++ray)
    {
        angle += kStepSpread * DrawFraction(random) + kFirstStep;
        Pelvane::MeshVertex* at = &vertices[ray * 3];
        at[0] = UnlitVertex(centre.x + width * kInnerFraction * std::cos(angle),
                            centre.y + height * kInnerFraction * std::sin(angle));
        at[1] = UnlitVertex(centre.x + width * std::cos(angle + kHalfWidth),
                            centre.y + height * std::sin(angle + kHalfWidth));
        at[2] = UnlitVertex(centre.x + width * std::cos(angle - kHalfWidth),
                            centre.y + height * std::sin(angle - kHalfWidth));
    }
    // The new vertices are dark, so the flashing starts over as well, even after a mere move.
    ResetTimers();
}

void ComponentGodRays::ResetTimers()
{
    Pelvane::RandomGenerator& random = Pelvane::RandomGenerator::Global();
    const float highlight = maxHighlightProperty->GetValue();
    const float spread = waitDiffProperty->GetValue();
    // With highlight 1.5 and spread 2, timers start between 1.5 and 3.5, so rays first light at
    // different moments within two seconds.
    for (float& timer : timers)
        timer = highlight + spread * DrawFraction(random);
}

void ComponentGodRays::SetRayAlpha(size_t ray, float alpha)
{
    for (size_t corner = 0; corner < 3; ++corner)
        vertices[ray * 3 + corner].colour[3] = alpha;
}

void ComponentGodRays::Update(float dt)
{
    ComponentVisual::Update(dt);
    const size_t count = std::min(static_cast<size_t>(GetRayCount()), timers.size());
    if (count == 0)
        return;
    Pelvane::RandomGenerator& random = Pelvane::RandomGenerator::Global();
    const float highlight = maxHighlightProperty->GetValue();
    const float minWait = minWaitTimeProperty->GetValue();
    const float spread = waitDiffProperty->GetValue();
    const int32_t colourAlpha = GetColour().a;
    for (size_t ray = 0; ray < count; ++ray)
    {
        float& timer = timers[ray];
        timer -= dt;
        // The overshoot below 0 is dropped, not carried over. A wait shorter than the highlight
        // restarts the ray already lit.
        if (timer <= 0.0f)
            timer = minWait + spread * DrawFraction(random);
        // Multiplies before dividing to keep integer precision: level 64 with colour alpha 200
        // gives 12800 / 255 = 50.
        const int32_t alpha = LevelAt(timer, highlight) * colourAlpha / 255;
        SetRayAlpha(ray, static_cast<float>(alpha));
    }
}

void ComponentGodRays::Draw(KestUI::UIDrawBatch)
{
    if (vertices.empty())
        return;
    Pelvane::RenderTransforms& transforms = Pelvane::RenderTransforms::GetInstance();
    // The vertices already hold absolute positions, so a leftover world transform would shift
    // them.
    transforms.LoadIdentity(Pelvane::RenderTransforms::WorldSlot);
    transforms.LoadIdentity(Pelvane::RenderTransforms::TextureSlot);
    transforms.Apply(true);
    // The blank texture: the rays are their vertices' white whatever was
    // bound before.
    Pelvane::SmartPtr<Pelvane::Texture> blank;
    KestUI::UIManager::GetInstance().GetDefaultTexture(blank, KestUI::UIDefaultTextureBlank);
    Pelvane::DrawHelpers::DrawTriangles(vertices.data(), static_cast<uint32_t>(vertices.size()), 1, nullptr, blank);
}

void ComponentGodRays::OnLoadedHandler(KestUI::Component*, bool&)
{
    // Must come before BuildRays, which builds no more rays than there are timers.
    AllocateRays();
    BuildRays();
}

void ComponentGodRays::OnPropertyChangedHandler(KestUI::Component*, KestUI::ComponentProperty* property,
                                                bool& handled)
{
    // Changes before loading are skipped, as OnLoadedHandler builds from the values set by then.
    if (!IsLoaded())
        return;
    if (property == maxRaysProperty)
    {
        handled = true;
        AllocateRays();
        BuildRays();
    }
    else if (property == maxHighlightProperty || property == waitDiffProperty)
    {
        handled = true;
        // Geometry is unaffected, so the timers alone restart. A new "minWaitTime" needs no
        // branch: Update reads it each frame.
        ResetTimers();
    }
    else if (property == positionProperty)
    {
        // Also heard when a parent moves the component.
        BuildRays();
    }
}
