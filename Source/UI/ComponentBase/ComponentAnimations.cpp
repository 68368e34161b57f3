// The component's animations: lookup and creation, playing on the component
// or its subtree with a delay, asking and stopping, the per-update advance
// and what follows an animation's end (the next animation at once, the
// finished event after the pass). Copying animations to a clone and the
// animation dump are here too.
#include "UI/ComponentBase/Component.h"

#include "UI/Animation/UIAnimation.h"
#include "UI/Animation/UIAnimationDefinition.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/Definitions/SkuRecord.h"
#include "UI/Manager/UIManager.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

namespace KestUI
{

namespace
{

// Raises its component's "OnAnimationFinishedEvent" for one animation name
// when the UI manager runs it after the pass. The manager deletes it after
// the run, or when the component goes first.
class AnimationFinishedScript final : public CommandScript
{
public:
    AnimationFinishedScript(Component* component, const Pelvane::AsciiString& animationName)
        : CommandScript(component), name(animationName)
    {
    }

    // One is made for every animation that finishes, many a frame in a
    // busy screen: the memory of finished ones is kept for the next
    // (main thread only, as the UI is).
    static void* operator new(size_t size)
    {
        if (size != sizeof(AnimationFinishedScript) || freeList == nullptr)
            return ::operator new(size);
        FreeSlot* slot = freeList;
        freeList = slot->next;
        return slot;
    }
    static void operator delete(void* memory, size_t size)
    {
        if (memory == nullptr)
            return;
        if (size != sizeof(AnimationFinishedScript))
        {
            ::operator delete(memory);
            return;
        }
        FreeSlot* slot = static_cast<FreeSlot*>(memory);
        slot->next = freeList;
        freeList = slot;
    }

    int32_t Run() override
    {
        if (GetOwner() != nullptr)
            GetOwner()->RaiseAnimationFinished(name);
        return 1;
    }

private:
    struct FreeSlot
    {
        FreeSlot* next;
    };
    static inline FreeSlot* freeList = nullptr;

    Pelvane::AsciiString name;
};

bool SameName(const Pelvane::AsciiString& a, const Pelvane::AsciiString& b)
{
    return Pelvane::AsciiString::CompareNoCase(a, b) == 0;
}

} // namespace

UIAnimation* Component::FindAnimation(const Pelvane::AsciiString& name) const
{
    for (const auto& animation : animations)
    {
        if (SameName(animation->GetName(), name))
            return animation.get();
    }
    return nullptr;
}

UIAnimation* Component::GetAnimationAt(uint32_t index) const
{
    return index < animations.size() ? animations[index].get() : nullptr;
}

UIAnimation* Component::AddAnimation(const Pelvane::AsciiString& name, int32_t loopCount,
                                     const Pelvane::AsciiString& nextAnimation)
{
    auto fresh = std::make_unique<UIAnimation>(this, name);
    fresh->SetLoopCount(loopCount);
    fresh->SetNextAnimation(nextAnimation);
    UIAnimation* added = fresh.get();
    for (auto& slot : animations)
    {
        if (SameName(slot->GetName(), name))
        {
            // The replaced animation leaves the playing list before it goes.
            RemovePlayingAnimation(slot.get());
            slot = std::move(fresh);
            return added;
        }
    }
    animations.push_back(std::move(fresh));
    // Room to play every animation at once, so that starting one later
    // never grows the list.
    playingAnimations.reserve(animations.size());
    return added;
}

UIAnimation* Component::GetOrCreateAnimation(const Pelvane::AsciiString& name)
{
    UIAnimation* animation = FindAnimation(name);
    if (animation != nullptr)
        return animation;
    if (description != nullptr)
    {
        // Kept under the primary SKU, as the screen readers keep the
        // animations they read.
        const SkuRecord* sku = UIManager::GetInstance().GetPrimarySku();
        description->AddAnimation(name, sku != nullptr ? sku->name : Pelvane::AsciiString());
    }
    return AddAnimation(name, 0, Pelvane::AsciiString());
}

void Component::AddAnimationEvent(const Pelvane::AsciiString& name, float seconds,
                                  const std::vector<UICommandCall>& calls)
{
    GetOrCreateAnimation(name)->AddEventKeyframe(seconds, calls);
}

float Component::PlayAnimation(const Pelvane::AsciiString& name, bool recursive)
{
    return PlayAnimationDelayed(name, 0, recursive);
}

float Component::PlayAnimationDelayed(const Pelvane::AsciiString& name, uint32_t delayMs, bool recursive)
{
    if (hierarchyEnabled == 0 || !GetEnabledValue())
        return 0.0f;
    float longest = 0.0f;
    if (UIAnimation* animation = FindAnimation(name))
    {
        animation->Play(delayMs);
        longest = animation->GetDuration() + static_cast<float>(delayMs) * 0.001f;
    }
    if (recursive)
    {
        // By index: a started animation's hooks may add children.
        for (size_t i = 0; i < children.size(); ++i)
            longest = std::max(longest, children[i]->PlayAnimationDelayed(name, delayMs, true));
    }
    return longest;
}

bool Component::IsAnimationPlaying(const Pelvane::AsciiString& name, bool recursive) const
{
    if (hierarchyEnabled == 0 || !GetEnabledValue())
        return false;
    if (name.IsEmpty())
    {
        for (const auto& animation : animations)
        {
            if (animation->IsPlaying())
                return true;
        }
    }
    else if (const UIAnimation* animation = FindAnimation(name); animation != nullptr && animation->IsPlaying())
    {
        return true;
    }
    if (recursive)
    {
        for (const Component* child : children)
        {
            if (child->IsAnimationPlaying(name, true))
                return true;
        }
    }
    return false;
}

void Component::StopAnimation(const Pelvane::AsciiString& name, bool recursive)
{
    UIAnimation* animation = FindAnimation(name);
    if (animation != nullptr && animation->IsPlaying())
        animation->Stop();
    if (recursive)
    {
        for (size_t i = 0; i < children.size(); ++i)
            children[i]->StopAnimation(name, true);
    }
}

void Component::StopAllAnimations(bool recursive)
{
    // Each Stop takes its animation out of the list: work on a copy.
    const std::vector<UIAnimation*> playing = playingAnimations;
    for (UIAnimation* animation : playing)
        animation->Stop();
    // Entries that no longer play (none normally) go too.
    playingAnimations.clear();
    if (recursive)
    {
        for (size_t i = 0; i < children.size(); ++i)
            children[i]->StopAllAnimations(true);
    }
}

float Component::GetAnimationTimeRemaining(const Pelvane::AsciiString& name, bool recursive) const
{
    float remaining = -1.0f;
    const UIAnimation* animation = FindAnimation(name);
    if (animation != nullptr && animation->IsPlaying())
        remaining = std::max(-1.0f, animation->GetDuration() - animation->GetClock());
    if (recursive)
    {
        for (const Component* child : children)
            remaining = std::max(remaining, child->GetAnimationTimeRemaining(name, true));
    }
    return remaining;
}

void Component::UpdateAnimations(float dt)
{
    if (hierarchyEnabled == 0 || !GetEnabledValue() || playingAnimations.empty())
        return;
    const float step = animationSpeed * inheritedAnimationSpeed * dt;
    bool ended = false;
    // By index: an applied track may start or stop animations of this
    // component through its property-changed handler.
    for (size_t i = 0; i < playingAnimations.size(); ++i)
    {
        UIAnimation* animation = playingAnimations[i];
        if (animation->IsPlaying())
        {
            animation->Update(step);
            animation->ApplyTracks();
        }
        if (!animation->IsPlaying() || animation->IsFinished())
            ended = true;
    }
    if (!ended)
        return;
    // The list as it stands: finishing one may start or stop others. A few
    // are copied onto the stack, more into a vector.
    constexpr size_t kOnStack = 8;
    UIAnimation* onStack[kOnStack];
    std::vector<UIAnimation*> onHeap;
    UIAnimation** listed = onStack;
    const size_t count = playingAnimations.size();
    if (count > kOnStack)
    {
        onHeap = playingAnimations;
        listed = onHeap.data();
    }
    else
        std::copy(playingAnimations.begin(), playingAnimations.end(), onStack);
    for (size_t i = 0; i < count; ++i)
    {
        UIAnimation* animation = listed[i];
        // An earlier entry's next animation may have restarted this one.
        if (animation->IsPlaying())
            continue;
        if (animation->IsFinished())
            FinishAnimation(animation);
        else
            RemovePlayingAnimation(animation);
    }
}

void Component::AddPlayingAnimation(UIAnimation* animation)
{
    if (animation == nullptr)
        return;
    auto found = std::find(playingAnimations.begin(), playingAnimations.end(), animation);
    if (found != playingAnimations.end())
        playingAnimations.erase(found);
    playingAnimations.push_back(animation);
    OnAnimationStarted(animation);
}

void Component::RemovePlayingAnimation(UIAnimation* animation)
{
    auto found = std::find(playingAnimations.begin(), playingAnimations.end(), animation);
    if (found != playingAnimations.end())
        playingAnimations.erase(found);
}

void Component::FinishAnimation(UIAnimation* animation)
{
    if (animation == nullptr)
        return;
    RemovePlayingAnimation(animation);
    UIManager::GetInstance().QueueScriptOnce(new AnimationFinishedScript(this, animation->GetName()));
    OnAnimationFinished(animation);
    // Copied: the next animation may replace the finished one.
    const Pelvane::AsciiString next = animation->GetNextAnimation();
    if (!next.IsEmpty())
        PlayAnimation(next, true);
}

void Component::RaiseAnimationFinished(const Pelvane::AsciiString& name)
{
    finishedAnimationName = name;
    bool result = false;
    onAnimationFinishedEvent.Raise(this, name, result);
    finishedAnimationName = Pelvane::AsciiString();
}

void Component::OnAnimationStarted(UIAnimation*)
{
}

void Component::OnAnimationFinished(UIAnimation*)
{
}

void Component::CopyAnimationsTo(Component* source, Component* destination)
{
    if (source == nullptr || destination == nullptr || source == destination)
        return;
    // The copies arrive stopped: the clone starts with nothing playing.
    destination->StopAllAnimations();
    for (const auto& animation : source->animations)
    {
        UIAnimation* copy = destination->AddAnimation(animation->GetName(), 0, Pelvane::AsciiString());
        *copy = *animation;
        copy->SetOwner(destination);
        copy->ResetToStopped();
    }
    destination->playingAnimations.clear();
    destination->animationDefinitions = source->animationDefinitions;
}

void Component::DumpAnimations(Pelvane::AsciiString& out, const Pelvane::AsciiString& name)
{
    if (!name.IsEmpty())
    {
        out.Append("Animation \"");
        out.Append(name);
        out.Append("\"\n");
        if (const UIAnimation* animation = FindAnimation(name))
            animation->Dump(out);
        else
            out.Append("Not found.");
        return;
    }
    out.Append("Animation List\n");
    for (const auto& animation : animations)
    {
        out.Append(animation->IsPlaying() ? "  <running> " : "            ");
        out.Append(animation->GetName());
        out.Append("\n");
    }
}

} // namespace KestUI
