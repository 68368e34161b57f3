// The versus HUD's winning indicator: a running particle effect that drifts
// towards a corner of a HUD component on the side of the player who leads,
// where the "multi_winning_2" marker then shows.
//
// The component's corners, in virtual units: P0 its position, P2 up and left
// of it (player 1 leads), P4 down and right (player 2 leads); P1 and P3 are
// kept too. Each update the effect travels towards the leader's corner at 60
// units a second (back to P0 when the scores are level, where it hides), and
// the component's parent plays "RedWinning" or "BlueWinning" while that side
// leads. The UI commands "ParticleController" (component, effect name) make
// and attach one; "DestroyParticleController" (effect name) ends those that
// follow that effect. Indicators are tasks of the game's task list; the
// attached ones are also kept in one list in the order they were attached.
//
// An effect that is not running (or no free instance for the marker) leaves
// the indicator without it: nothing is shown or moved for it.
// Main thread only.
#pragma once

#include "Core/Math/Vector3.h"
#include "Core/Strings/AsciiString.h"
#include "Game/Session/Core/Task.h"
#include "UI/ComponentBase/ComponentRef.h"

#include <cstdint>
#include <vector>

namespace KestUI
{
class Component;
class ComponentVisual;
} // namespace KestUI
struct ParticleEffectInstance;

class WinningIndicatorTask : public Task
{
public:
    static constexpr int32_t kPoints = 5;
    // Virtual units a second.
    static constexpr float kSpeed = 60.0f;

    // Spawns the marker, hidden.
    WinningIndicatorTask();
    // Stops the followed effect and the marker and leaves the list.
    ~WinningIndicatorTask() override;

    // Follows the lead; false once the component is gone or the indicator
    // was destroyed by name.
    bool Update(float dt) override;

    // Keeps the component, takes over the running effect with the id
    // (hidden until a side leads), works out the five points and joins the
    // list. Nothing without a component.
    void Attach(KestUI::ComponentVisual* component, uint32_t effectId);
    // Every listed indicator attached to the effect of that name ends at its
    // next update and leaves the list; the others keep their order.
    static void DestroyByName(const Pelvane::AsciiString& name);
    // The attached indicators, oldest first.
    static const std::vector<WinningIndicatorTask*>& GetIndicators();

    // The point the followed effect moves to (0, 2 or 4).
    int32_t GetTarget() const { return target; }
    const Pelvane::Vector3& GetPoint(int32_t index) const { return points[index]; }
    // The running instances, or null.
    ParticleEffectInstance* GetFollowedEffect();
    ParticleEffectInstance* GetMarker() const { return marker; }
    bool IsActive() const { return active != 0; }

private:
    void Leave();

    uint8_t active = 1;
    ParticleEffectInstance* followed = nullptr;
    // The id the indicator was attached with (its name's hash).
    uint32_t effectId = 0;
    // Cleared by the particle manager when the instance ends.
    ParticleEffectInstance* marker = nullptr;
    KestUI::ComponentRef component;
    bool attached = false;
    Pelvane::Vector3 points[kPoints] = {};
    int32_t target = 0;
    float speed = kSpeed;
};

// "ParticleController" (component: "this" or a path from the UI root;
// effect name) and "DestroyParticleController" (effect name).
void RunParticleControllerCommand(KestUI::Component* owner, const std::vector<Pelvane::AsciiString>& arguments);
void RunDestroyParticleControllerCommand(const std::vector<Pelvane::AsciiString>& arguments);
