// The running animations of UI components.
//
// A UIAnimation belongs to one component (its owner) and changes the owner's
// properties as its clock runs: one typed track per animated property, each a
// list of keyframes (time, easing, value). It also carries event keyframes
// whose command scripts are queued on the UI manager when the clock passes
// their time, a loop count, an optional start delay and the name of the
// animation the owner plays when this one finishes.
//
// Clock rules, per Update (dt already scaled by the owner):
//   - while a start delay remains, the delay runs down and nothing else
//     happens (what outlasts the delay is dropped);
//   - otherwise the event keyframes in (old, new] fire (those at 0 too when
//     the old clock was exactly 0), then the end rule: before the end the
//     clock moves; at or past the end without loops left the clock stops at
//     the duration; past the end with loops left the clock goes back to 0
//     (the overshoot is dropped) and a positive loop count goes down by one.
// The owner applies the tracks after every update (Component::
// UpdateAnimations) and takes the finished animations out of its playing
// list.
//
// Rules for callers: main thread only, inside or around the UI manager's
// update pass. A track's property is looked up on its first application and
// kept: tracks never outlive their animation, nor an animation its owner.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "UI/Animation/AnimationTime.h"
#include "UI/Animation/LerpType.h"
#include "UI/Scripts/CommandScript.h"
#include "UI/Scripts/UICommandCall.h"
#include "UI/Values/UIValue.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace KestUI
{

class Component;
class UIAnimation;
class UIAnimationDefinition;
template <typename T>
class TypedComponentProperty;

// One animated property of a running animation.
class UIAnimationTrack
{
public:
    UIAnimationTrack(const Pelvane::AsciiString& name, uint32_t type) : propertyName(name), typeId(type) {}
    virtual ~UIAnimationTrack() = default;

    const Pelvane::AsciiString& GetPropertyName() const { return propertyName; }
    uint32_t GetTypeId() const { return typeId; }
    UIAnimation* GetOwner() const { return owner; }
    void SetOwner(UIAnimation* animation) { owner = animation; }

    virtual uint32_t GetKeyframeCount() const = 0;
    // Smallest and largest keyframe times; without keyframes first is
    // 0xFFFFFFFF and last 0.
    virtual void GetTimeRange(uint32_t& first, uint32_t& last) const = 0;
    // Writes the value at the time into the owner component's property.
    virtual void Apply(const AnimationTime& time) = 0;
    // A copy with the property unresolved (and so the start value taken
    // again on its first Apply); the caller points it at its animation.
    virtual UIAnimationTrack* Clone() const = 0;
    virtual Pelvane::AsciiString Dump() const = 0;

protected:
    UIAnimationTrack(const UIAnimationTrack&) = default;
    UIAnimationTrack& operator=(const UIAnimationTrack&) = default;

    Pelvane::AsciiString propertyName;
    uint32_t typeId;
    UIAnimation* owner = nullptr;
};

// A track over a property of value type T. Between two keyframes the value
// follows the earlier keyframe's easing: numbers interpolate (ints and colour
// channels truncated toward zero), bools and strings hold the earlier value.
// Before the first keyframe the first keyframe's value holds, or, when the
// animation has ghost frames, the value eases from the property's value at
// the start of the run. A track on "enabled" writes nothing before its first
// keyframe.
template <typename T>
class UITypedAnimationTrack final : public UIAnimationTrack
{
public:
    struct Keyframe
    {
        uint32_t time;     // milliseconds from the start
        uint32_t lerpType; // LerpType; -1 (Invalid) eases linearly
        T value;
    };

    explicit UITypedAnimationTrack(const Pelvane::AsciiString& name);

    // The first track of this type whose property name equals name (ASCII
    // case ignored), or null.
    static UITypedAnimationTrack* Find(UIAnimation& animation, const Pelvane::AsciiString& name);
    // Find, else a new empty track appended to the animation.
    static UITypedAnimationTrack& GetOrAdd(UIAnimation& animation, const Pelvane::AsciiString& name);

    // Appended as given; keyframes are never sorted.
    void AddKeyframe(uint32_t timeMs, LerpType lerp, const T& value)
    {
        keyframes.push_back(Keyframe{timeMs, static_cast<uint32_t>(lerp), value});
    }
    const std::vector<Keyframe>& GetKeyframes() const { return keyframes; }
    LerpType GetGhostLerpType() const { return static_cast<LerpType>(ghostLerpType); }
    void SetGhostLerpType(LerpType lerp) { ghostLerpType = static_cast<uint32_t>(lerp); }
    const T& GetStartValue() const { return startValue; }

    uint32_t GetKeyframeCount() const override { return static_cast<uint32_t>(keyframes.size()); }
    void GetTimeRange(uint32_t& first, uint32_t& last) const override;
    void Apply(const AnimationTime& time) override;
    UIAnimationTrack* Clone() const override;
    Pelvane::AsciiString Dump() const override;

private:
    UITypedAnimationTrack(const UITypedAnimationTrack&) = default;

    uint32_t ghostLerpType = kLerpTypeLinear;
    std::vector<Keyframe> keyframes;
    T startValue;
    bool isEnabledTrack = false;
    bool resolved = false;
    TypedComponentProperty<T>* property = nullptr;
};

class UIAnimation
{
public:
    // An event keyframe: its script runs the calls on behalf of the owner.
    struct EventKeyframe
    {
        uint32_t time = 0; // milliseconds
        CommandScript script;
    };

    UIAnimation() = default;
    UIAnimation(Component* owner, const Pelvane::AsciiString& name);
    // Copies every field, the owner and the playing state included; the
    // tracks are cloned and pointed at the copy.
    UIAnimation(const UIAnimation& other);
    UIAnimation& operator=(const UIAnimation& other);
    // Deletes the tracks; queued event scripts of this animation are
    // withdrawn from the UI manager.
    ~UIAnimation();

    const Pelvane::AsciiString& GetName() const { return name; }
    Component* GetOwner() const { return owner; }
    // Re-owns the animation and its event scripts.
    void SetOwner(Component* component);

    int32_t GetLoopCount() const { return loopCount; }
    // Extra runs after the first; negative loops forever.
    void SetLoopCount(int32_t count) { loopCount = count; }
    int32_t GetLoopsRemaining() const { return loopsRemaining; }
    const Pelvane::AsciiString& GetNextAnimation() const { return nextAnimation; }
    void SetNextAnimation(const Pelvane::AsciiString& next) { nextAnimation = next; }
    bool HasGhostFrame() const { return hasGhostFrame; }
    void SetHasGhostFrame(bool value) { hasGhostFrame = value; }

    // duration := max(duration, ms).
    void ExtendDuration(uint32_t ms);
    uint32_t GetDurationMilliseconds() const { return duration; }
    // Seconds.
    float GetDuration() const { return static_cast<float>(duration) * 0.001f; }
    float GetClock() const { return clock.GetSeconds(); }
    const AnimationTime& GetClockTime() const { return clock; }
    float GetDelayRemaining() const { return delayClock.GetSeconds(); }

    // Takes ownership; the track's owner becomes this animation.
    void AddTrack(UIAnimationTrack* track);
    const std::vector<UIAnimationTrack*>& GetTracks() const { return tracks; }
    // An event keyframe at the seconds (rounded to milliseconds as
    // AnimationTime does) running copies of the calls; the duration grows to
    // cover it.
    void AddEventKeyframe(float seconds, const std::vector<UICommandCall>& calls);
    uint32_t GetEventKeyframeCount() const { return static_cast<uint32_t>(events.size()); }
    // index must be below GetEventKeyframeCount.
    const EventKeyframe& GetEventKeyframe(uint32_t index) const { return *events[index]; }

    // (Re)starts from 0 after delayMs, applies the tracks at 0 (when there
    // is no delay) and enters the owner's playing list. Nothing without an
    // owner.
    void Play(uint32_t delayMs);
    // Clock to the duration, stopped, out of the owner's playing list; no
    // end values, no finished event, no next animation. Nothing while not
    // playing.
    void Stop();
    // See the file comment. Nothing while not playing.
    void Update(float dt);
    // Every track with keyframes writes its value at the clock; nothing
    // while a delay remains.
    void ApplyTracks();

    bool IsPlaying() const { return playing; }
    // Not playing and the clock at (or past) the duration.
    bool IsFinished() const { return !playing && clock.GetMilliseconds() >= duration; }

    // Stopped at the duration without telling the owner: the state of a
    // copied animation on a clone.
    void ResetToStopped();

    // The debug text: name, tracks, event keyframes and their calls.
    void Dump(Pelvane::AsciiString& out) const;

private:
    void CopyFrom(const UIAnimation& other);
    void DeleteTracks();
    void WithdrawQueuedScripts();
    void FireEvents(const AnimationTime& from, const AnimationTime& to);
    void AdvanceClock(const AnimationTime& next);

    bool playing = false;
    AnimationTime clock;
    int32_t loopCount = 0;
    int32_t loopsRemaining = 0;
    uint32_t duration = 0;
    Pelvane::AsciiString name;
    Pelvane::AsciiString nextAnimation;
    bool hasGhostFrame = false;
    uint32_t delay = 0;
    AnimationTime delayClock;
    Component* owner = nullptr;
    std::vector<UIAnimationTrack*> tracks; // owned
    // Held one by one: a queued script stays where it is while more are
    // added.
    std::vector<std::unique_ptr<EventKeyframe>> events;
};

} // namespace KestUI
