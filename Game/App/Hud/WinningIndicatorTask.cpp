// The versus HUD's winning indicator (see the header).
#include "Game/App/Hud/WinningIndicatorTask.h"

#include "Core/Strings/StringHash.h"
#include "Game/App/Hud/ScoreTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/TextHelpers.h"
#include "Game/Session/Effects/ParticleEffect.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using Pelvane::AsciiString;
using Pelvane::Vector3;

namespace
{

// Moves a borrowed particle effect towards the leading player's corner of a HUD component and
// shows a marker of its own on arrival. A UI command creates the task and attaches it, which fixes
// the target points; each update then compares the two scores, picks a point and takes one step.
// The followed effect can end at any time, so it is looked up again among the live instances
// before use. Ending by name only clears a flag and delists the indicator, and the next update
// reports the end to the task list.
constexpr const char* kMarkerEffect = "multi_winning_2";

// Holds plain pointers and owns none of them; each task's destructor takes its own entry out, so
// no entry outlives its task.
std::vector<WinningIndicatorTask*> indicators;

uint32_t Hash(const char* text, size_t length)
{
    return Pelvane::HashString(text, static_cast<unsigned>(length));
}

// Attaching and destroying by name both go through this hash, which is what lets DestroyByName
// match an indicator by its stored id.
uint32_t Hash(const AsciiString& text)
{
    return Hash(text.CStr(), text.Length());
}

int32_t Score(int32_t player)
{
    return game_work.scoreBoard != nullptr ? game_work.scoreBoard->GetScore(player) : 0;
}

// A running instance is shown while it emits.
void Show(ParticleEffectInstance* instance, bool shown)
{
    if (instance != nullptr)
        instance->active = shown ? 1 : 0;
}

void Place(ParticleEffectInstance& instance, const Vector3& point)
{
    instance.position[0] = point.x;
    instance.position[1] = point.y;
    instance.position[2] = point.z;
}

// Update asks for the animation on every frame while a side leads; the check keeps a playing one
// from being started over each time.
void PlayUnlessPlaying(KestUI::Component* component, const char* animation)
{
    if (component == nullptr)
        return;
    const AsciiString name(animation);
    if (!component->IsAnimationPlaying(name, true))
        component->PlayAnimation(name, true);
}

} // namespace

WinningIndicatorTask::WinningIndicatorTask()
{
    ParticleManager& particles = ParticleManager::GetInstance();
    // The manager keeps the address of the marker member to clear it when the instance ends, so
    // the task must stay at one address while the marker lives.
    marker = particles.SpawnEffect(Hash(kMarkerEffect, std::strlen(kMarkerEffect)), &marker, false);
    Show(marker, false);
}

WinningIndicatorTask::~WinningIndicatorTask()
{
    Leave();
    ParticleManager& particles = ParticleManager::GetInstance();
    if (ParticleEffectInstance* effect = GetFollowedEffect())
    {
        // With the id cleared, another indicator that follows the same effect no longer matches it
        // in GetFollowedEffect and drops its pointer.
        effect->id = 0;
        particles.KillEffect(effect);
    }
    followed = nullptr;
    if (marker != nullptr)
    {
        marker->id = 0;
        // Clears marker through its handle.
        particles.KillEffect(marker);
    }
}

const std::vector<WinningIndicatorTask*>& WinningIndicatorTask::GetIndicators()
{
    return indicators;
}

void WinningIndicatorTask::Leave()
{
    // Finds nothing when the indicator was never attached or DestroyByName has already delisted
    // it; both are normal.
    const auto found = std::find(indicators.begin(), indicators.end(), this);
    if (found != indicators.end())
        indicators.erase(found);
}

ParticleEffectInstance* WinningIndicatorTask::GetFollowedEffect()
{
    // The effect is someone else's: it may have run out (and its instance
    // gone back to the pool) since the last look.
    if (followed == nullptr)
        return nullptr;
    for (ParticleEffectInstance* live = ParticleManager::GetInstance().GetLiveInstances(); live != nullptr;
         live = live->next)
    {
        // The address is compared first, so a stale pointer is never read through. The id is
        // needed as well, because the pool may have given the same instance to a different effect.
        if (live == followed && live->id == effectId)
            return followed;
    }
    followed = nullptr;
    return nullptr;
}

void WinningIndicatorTask::Attach(KestUI::ComponentVisual* visual, uint32_t id)
{
    if (visual == nullptr)
        return;
    component.Set(visual);
    effectId = id;
    followed = ParticleManager::GetInstance().FindEffectInstance(id);
    Show(followed, false);
    if (followed != nullptr && marker != nullptr)
        marker->scale = followed->scale;

    const Vector3 at = visual->GetAbsolutePosition();
    const float w = visual->GetWidth();
    const float h = visual->GetHeight();
    // The points lie a full width and height to each side of the position, with y growing
    // downwards. For a position of (100, 50), a width of 40 and a height of 20, P2 is (60, 30) and
    // P4 is (140, 70) before the conversion to virtual units.
    const Vector3 corners[kPoints] = {
        {at.x, at.y, at.z},         {at.x + w, at.y - h, at.z}, {at.x - w, at.y - h, at.z},
        {at.x - w, at.y + h, at.z}, {at.x + w, at.y + h, at.z},
    };
    for (int32_t i = 0; i < kPoints; ++i)
        ScreenToVirtualPoint(points[i], corners[i]);
    // A repeated Attach replaces the component, effect and points but must not list the indicator
    // twice.
    if (!attached)
    {
        indicators.push_back(this);
        attached = true;
    }
}

void WinningIndicatorTask::DestroyByName(const AsciiString& name)
{
    const uint32_t id = Hash(name);
    // Kept in order: the others stay as they were.
    std::vector<WinningIndicatorTask*> kept;
    for (WinningIndicatorTask* indicator : indicators)
    {
        if (indicator->effectId == id)
            indicator->active = 0;
        else
            kept.push_back(indicator);
    }
    indicators.swap(kept);
}

bool WinningIndicatorTask::Update(float dt)
{
    KestUI::Component* visual = component.Get();
    if (visual == nullptr)
        return false;
    ParticleEffectInstance* effect = GetFollowedEffect();
    const int32_t s1 = Score(1);
    const int32_t s2 = Score(2);
    if (s1 > s2)
    {
        target = 2;
        Show(effect, true);
        PlayUnlessPlaying(visual->GetParent(), "RedWinning");
    }
    else if (s2 > s1)
    {
        target = 4;
        Show(effect, true);
        PlayUnlessPlaying(visual->GetParent(), "BlueWinning");
    }
    else
    {
        // The effect is not hidden yet: it stays visible on its way back to P0 and is hidden on
        // arrival.
        target = 0;
    }

    if (effect == nullptr)
        return active != 0;
    const Vector3& goal = points[target];
    const Vector3 position{effect->position[0], effect->position[1], effect->position[2]};
    // Exact comparison works here because arrival copies the goal's coordinates unchanged into the
    // effect.
    if (position.x == goal.x && position.y == goal.y && position.z == goal.z)
        return active != 0;

    const Vector3 toGoal{goal.x - position.x, goal.y - position.y, goal.z - position.z};
    const float distanceSquared = toGoal.x * toGoal.x + toGoal.y * toGoal.y + toGoal.z * toGoal.z;
    const float distance = std::sqrt(distanceSquared);
    const float stepLength = speed * dt;
    // Snaps to the goal when the step would overshoot. At 60 units a second and a dt of 0.05 the
    // step is 3: a goal 2 units away is reached at once, while one 12 units away moves the effect
    // by a quarter of the distance. The zero test protects the division below when the squares of
    // tiny offsets vanish.
    if (stepLength * stepLength > distanceSquared || distance == 0.0f)
    {
        Place(*effect, goal);
        if (target != 0)
        {
            if (marker != nullptr)
            {
                Place(*marker, goal);
                Show(marker, true);
            }
        }
        else
        {
            Show(effect, false);
        }
    }
    else
    {
        const float scale = stepLength / distance;
        Place(*effect, Vector3{position.x + toGoal.x * scale, position.y + toGoal.y * scale,
                               position.z + toGoal.z * scale});
        // Hidden while the effect travels, so after a change of lead the marker does not linger at
        // the old corner.
        Show(marker, false);
    }
    return active != 0;
}

void RunParticleControllerCommand(KestUI::Component* owner, const std::vector<AsciiString>& arguments)
{
    if (arguments.size() < 2)
        return;
    KestUI::Component* found =
        arguments[0] == "this" ? owner : KestUI::UIManager::GetInstance().FindComponent(arguments[0].CStr());
    KestUI::ComponentVisual* visual = nullptr;
    // The type is checked before the downcast, so a path to a component that is not a visual
    // counts as no component.
    if (found != nullptr && found->IsOfType(&KestUI::ComponentTypes::ComponentVisual))
        visual = static_cast<KestUI::ComponentVisual*>(found);
    // Without a component the indicator goes at its first update.
    WinningIndicatorTask* indicator = TaskList::GetInstance().Add(new WinningIndicatorTask());
    indicator->Attach(visual, Hash(arguments[1]));
}

void RunDestroyParticleControllerCommand(const std::vector<AsciiString>& arguments)
{
    if (!arguments.empty())
        WinningIndicatorTask::DestroyByName(arguments[0]);
}
