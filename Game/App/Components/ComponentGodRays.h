// Light rays fanning out from a point: thin white triangles around the
// component's position that flash in and out at random times.
//
// Rays: "maxRays" (int, 0) of them, held to 0..1,024 (a negative count
// draws nothing). When the component has loaded, and again whenever
// "maxRays" changes, the arrays are made afresh and the rays built; a move
// of the component (its own "position" or its parent's placement) builds
// them again. Building steps an angle from 0 by 0.1 + 0.6 u per ray (u
// uniform in [0, 1] from the engine's global generator, in steps of
// 1 / 524,287), so the rays cover part of the circle; each ray reaches from
// a third of the viewport's size out to beyond its edge, 0.04 radians wide.
//
// Flashing: every ray has a timer that starts at "maxHighlight" +
// "waitDiff" u (set again on a change of either) and runs down with the
// frame time; at 0 or below it restarts from "minWaitTime" + "waitDiff" u.
// While a timer is below "maxHighlight" its ray is lit at level
// trunc((1 - |timer - 1|) x 128), held to 0..128: 128 at timer 1, 0 at
// timers 0 and 2 and beyond. The ray's alpha is level x A / 255
// (truncated), A the alpha of "colour".
//
// The rays draw as white triangles in UI space with the world and texture
// transforms set to identity. Screens place it by its type name
// ("ComponentGodRays"); RegisterGodRaysCreator hands its creator to the UI
// manager. Main thread only.
#pragma once

#include "Core/Math/RandomGenerator.h"
#include "Render/Models/MeshVertex.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Components/Visual/ComponentVisual.h"

#include <cstdint>
#include <vector>

namespace KestUI
{
class UIManager;
}

class ComponentGodRays : public KestUI::ComponentVisual
{
public:
    // The most rays a component builds, whatever "maxRays" says.
    static constexpr int32_t kMostRays = 1024;
    static constexpr int32_t kFullLevel = 128;

    ComponentGodRays();
    ~ComponentGodRays() override;

    // The visual's refresh, then the rays' timers and alphas.
    void Update(float dt) override;
    // The rays as triangles; nothing without rays.
    void Draw(KestUI::UIDrawBatch batch) override;

    // The timer array and the vertex array sized for GetRayCount rays,
    // zeroed.
    void AllocateRays();
    // The rays' geometry around the absolute position, unlit, then
    // ResetTimers.
    void BuildRays();
    // Every timer to "maxHighlight" + "waitDiff" u.
    void ResetTimers();

    // "maxRays" held to 0..kMostRays.
    int32_t GetRayCount() const;
    // A ray's level for its timer: 0 unless timer < maxHighlight, else
    // trunc((1 - |timer - 1|) x 128) held to 0..128.
    static int32_t LevelAt(float timer, float maxHighlight);
    // u: a draw of the generator scaled to [0, 1] in steps of 1 / 524,287.
    static float DrawFraction(Pelvane::RandomGenerator& random);

    const std::vector<float>& GetTimers() const { return timers; }
    const std::vector<Pelvane::MeshVertex>& GetVertices() const { return vertices; }

    int32_t GetMaxRays() const { return maxRaysProperty->GetValue(); }
    float GetMaxHighlight() const { return maxHighlightProperty->GetValue(); }
    float GetMinWaitTime() const { return minWaitTimeProperty->GetValue(); }
    float GetWaitDiff() const { return waitDiffProperty->GetValue(); }
    void SetMaxRays(int32_t value) { maxRaysProperty->SetValue(value); }
    void SetMaxHighlight(float value) { maxHighlightProperty->SetValue(value); }
    void SetMinWaitTime(float value) { minWaitTimeProperty->SetValue(value); }
    void SetWaitDiff(float value) { waitDiffProperty->SetValue(value); }

private:
    void OnLoadedHandler(KestUI::Component* component, bool& handled);
    void OnPropertyChangedHandler(KestUI::Component* component, KestUI::ComponentProperty* property, bool& handled);
    void SetRayAlpha(size_t ray, float alpha);

    KestUI::IntProperty* maxRaysProperty = nullptr;
    KestUI::FloatProperty* maxHighlightProperty = nullptr;
    KestUI::FloatProperty* minWaitTimeProperty = nullptr;
    KestUI::FloatProperty* waitDiffProperty = nullptr;
    // The visual's "position", whose change (or the parent's move) builds
    // the rays again.
    const KestUI::ComponentProperty* positionProperty = nullptr;

    // One timer per ray; three vertices per ray (inner tip, then the two
    // outer corners).
    std::vector<float> timers;
    std::vector<Pelvane::MeshVertex> vertices;
};

// Registers the creator of "ComponentGodRays" with the manager. Safe to call
// again; fits UIManager::AddComponentRegistrar.
void RegisterGodRaysCreator(KestUI::UIManager& manager);
