/*
 * Runs keyframed property animations: a definition is turned into typed tracks and event scripts,
 * and each update moves a clock that the tracks are then evaluated against. Play zeroes the clock,
 * sets the delay and applies the tracks; Update first queues the event scripts that the step
 * passes, then lets the end and loop rules settle the clock. Writing the values is a separate
 * step, ApplyTracks, which hands every non-empty track the same time. A track finds its property
 * through the animation's owner on first use, so the owner must be set by then.
 */
#include "UI/Animation/UIAnimation.h"

#include "Core/Math/Colour.h"
#include "Core/Math/Vector2.h"
#include "Core/Math/Vector3.h"
#include "Core/Strings/TextBuffer.h"
#include "UI/Animation/UIAnimationDefinition.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Manager/UIManager.h"

#include <cmath>
#include <limits>

namespace KestUI
{

namespace
{

// ---- Interpolation by value type -----------------------------------------------

float Mix(float a, float b, float w)
{
    // A weight outside 0 to 1 extrapolates, which is how an overshooting curve goes past b: 10 to
    // 20 at w 1.1 gives 21.
    return a + (b - a) * w;
}

// Truncated toward zero and held to the 32-bit range (NaN gives 0), so that
// an overshooting curve never hands the conversion a value it cannot take.
int32_t TruncateToInt(double value)
{
    // NaN is the one value unequal to itself. It has to be caught first: both range tests below
    // are false for it, and casting it to an integer is undefined.
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The fallback for a T without a specialisation below. A new numeric value type needs its own
// specialisation, or it compiles and jumps from keyframe to keyframe instead of easing.
template <typename T>
T Interpolate(const T& a, const T&, float)
{
    // Bools and strings step: the earlier value holds.
    return a;
}

template <>
float Interpolate(const float& a, const float& b, float w)
{
    return Mix(a, b, w);
}

template <>
Pelvane::Vector2 Interpolate(const Pelvane::Vector2& a, const Pelvane::Vector2& b, float w)
{
    Pelvane::Vector2 out = a;
    out.x = Mix(a.x, b.x, w);
    out.y = Mix(a.y, b.y, w);
    return out;
}

template <>
Pelvane::Vector3 Interpolate(const Pelvane::Vector3& a, const Pelvane::Vector3& b, float w)
{
    Pelvane::Vector3 out = a;
    out.x = Mix(a.x, b.x, w);
    out.y = Mix(a.y, b.y, w);
    out.z = Mix(a.z, b.z, w);
    return out;
}

template <>
UIRotation Interpolate(const UIRotation& a, const UIRotation& b, float w)
{
    // Plain numbers: no wrap-around, no shortest path.
    return UIRotation{Mix(a.x, b.x, w), Mix(a.y, b.y, w), Mix(a.z, b.z, w)};
}

template <>
int32_t Interpolate(const int32_t& a, const int32_t& b, float w)
{
    // In double: the difference of two far-apart values does not fit 32
    // bits, and the weighted sum may leave the range on an overshoot.
    const double difference = static_cast<double>(b) - static_cast<double>(a);
    // From 0 to 5 at w 0.5 the sum is 2.5 and gives 2; from 0 to -5 it is -2.5 and gives -2.
    return TruncateToInt(static_cast<double>(a) + static_cast<double>(w) * difference);
}

template <>
Pelvane::Colour Interpolate(const Pelvane::Colour& a, const Pelvane::Colour& b, float w)
{
    // Per channel, alpha included, truncated; a curve that overshoots holds
    // each channel at 0 or 255 rather than wrapping round to the far end.
    Pelvane::Colour out{};
    // The call takes 1 - w, the share left to the earlier colour: a quarter of the way along, w is
    // 0.25 and 0.75 is passed.
    Pelvane::Colour::Lerp(out, a, b, 1.0f - w);
    return out;
}

// The weight of now between two keyframe times, eased: 0 when the segment
// has not begun, at most 1 before the curve.
float SegmentWeight(uint32_t now, uint32_t from, uint32_t to, LerpType lerp)
{
    // Needs from <= now < to: the subtractions are unsigned and would wrap, and equal times would
    // divide by zero. Apply meets this by choosing a next keyframe strictly later than now and an
    // earlier one that is not. Example: now 1500 between 1000 and 3000 gives 500 / 2000 = 0.25
    // before the curve.
    float t = static_cast<float>(now - from) / static_cast<float>(to - from);
    t = t > 0.0f ? std::fmin(1.0f, t) : 0.0f;
    return EvaluateLerp(lerp, t);
}

bool SameNameNoCase(const Pelvane::AsciiString& a, const Pelvane::AsciiString& b)
{
    return Pelvane::AsciiString::CompareNoCase(a, b) == 0;
}

// ---- Building from a definition -----------------------------------------------

template <typename T>
void AddTracksFromDefinition(const UIAnimationDefinition& definition, UIAnimation& animation)
{
    for (const auto& entry : definition.GetTracks<T>())
    {
        const UIAnimationTrackDefinition<T>& trackDefinition = entry.second;
        // GetOrAdd ignores letter case, so two entries of one type whose names differ only in case
        // share a track: their keyframes are appended one after the other and the later ghost
        // easing wins.
        UITypedAnimationTrack<T>& track =
            UITypedAnimationTrack<T>::GetOrAdd(animation, trackDefinition.GetPropertyName());
        track.SetGhostLerpType(trackDefinition.GetGhostLerpType());
        for (uint32_t i = 0; i < trackDefinition.GetKeyframeCount(); ++i)
        {
            const UITypedKeyframe<T>& keyframe = trackDefinition.GetKeyframe(i);
            track.AddKeyframe(keyframe.time.GetMilliseconds(), keyframe.GetLerpType(), keyframe.value);
            animation.ExtendDuration(keyframe.time.GetMilliseconds());
        }
    }
}

} // namespace

// ---- Tracks -------------------------------------------------------------------------

template <typename T>
UITypedAnimationTrack<T>::UITypedAnimationTrack(const Pelvane::AsciiString& name)
    : UIAnimationTrack(name, UIValueTraits<T>::kTypeId), startValue(UIValueTraits<T>::Default())
{
}

// Both the type id and the name must match, so tracks of different types can carry the same name.
// The type id test is also what entitles the static_cast to the concrete track class.
template <typename T>
UITypedAnimationTrack<T>* UITypedAnimationTrack<T>::Find(UIAnimation& animation, const Pelvane::AsciiString& name)
{
    for (UIAnimationTrack* track : animation.GetTracks())
    {
        if (track->GetTypeId() == UIValueTraits<T>::kTypeId && SameNameNoCase(track->GetPropertyName(), name))
            return static_cast<UITypedAnimationTrack*>(track);
    }
    return nullptr;
}

template <typename T>
UITypedAnimationTrack<T>& UITypedAnimationTrack<T>::GetOrAdd(UIAnimation& animation, const Pelvane::AsciiString& name)
{
    UITypedAnimationTrack* track = Find(animation, name);
    if (track == nullptr)
    {
        // The animation owns the new track from AddTrack on and deletes it in DeleteTracks;
        // callers only borrow the reference.
        track = new UITypedAnimationTrack(name);
        animation.AddTrack(track);
    }
    return *track;
}

template <typename T>
void UITypedAnimationTrack<T>::GetTimeRange(uint32_t& first, uint32_t& last) const
{
    // The start values are the extremes the wrong way round, so the first keyframe replaces both.
    // All keyframes are visited because they are not kept in time order.
    first = 0xFFFFFFFFu;
    last = 0;
    for (const Keyframe& keyframe : keyframes)
    {
        first = std::min(first, keyframe.time);
        last = std::max(last, keyframe.time);
    }
}

template <typename T>
void UITypedAnimationTrack<T>::Apply(const AnimationTime& time)
{
    if (keyframes.empty())
        return;
    const uint32_t now = time.GetMilliseconds();

    // The first keyframe later than now is next; the one stored before it is
    // the earlier one. None later: the track is past its end.
    size_t nextIndex = keyframes.size();
    for (size_t i = 0; i < keyframes.size(); ++i)
    {
        // Strictly later, so a keyframe counts as reached at its own time. With keyframes at 0,
        // 1000 and 2000, now 1000 picks 2000 as next and 1000 as earlier, with progress 0; now
        // 2000 finds none later and is past the end.
        if (keyframes[i].time > now)
        {
            nextIndex = i;
            break;
        }
    }
    const bool pastEnd = nextIndex == keyframes.size();
    const Keyframe* earlier = nullptr;
    if (pastEnd)
        earlier = keyframes.size() > 1 ? &keyframes[keyframes.size() - 2] : nullptr;
    else if (nextIndex > 0)
        earlier = &keyframes[nextIndex - 1];

    // The property is looked up once; the start value is taken then and at
    // every application at exactly 0 (a run's start and each loop's).
    if (!resolved)
    {
        // Set before the lookup and kept even if it fails: a track whose property or owner is not
        // found then stays idle and does not search again. Clone clears the flag, so a copy
        // searches afresh.
        resolved = true;
        property = nullptr;
        isEnabledTrack = SameNameNoCase(propertyName, Pelvane::AsciiString("enabled"));
        Component* component = owner != nullptr ? owner->GetOwner() : nullptr;
        if (component != nullptr)
        {
            uint32_t index = 0;
            ComponentPropertyList& list = component->GetPropertyList(UIValueTraits<T>::kTypeId);
            // The list was requested by T's type id, and the downcast relies on its entries being
            // properties of that same value type.
            if (list.FindIndex(propertyName.CStr(), index))
                property = static_cast<TypedComponentProperty<T>*>(list.At(index));
        }
        if (property != nullptr)
            startValue = property->GetValue();
    }
    else if (time.IsZero() && property != nullptr)
    {
        // On a loop's return to 0 this is whatever the previous run left in the property, so a
        // ghost segment eases on from there and not from the value before the first run.
        startValue = property->GetValue();
    }
    if (property == nullptr)
        return;
    // "enabled" is left alone until the track's first keyframe; past the
    // last one it is written like any other property (a single keyframe
    // included).
    if (earlier == nullptr && !pastEnd && isEnabledTrack)
        return;

    if (pastEnd)
    {
        // The last keyframe stored, which is the latest one only if they were added in time order.
        property->SetValue(keyframes.back().value);
        return;
    }
    const Keyframe& next = keyframes[nextIndex];
    if (earlier != nullptr)
    {
        const float w = SegmentWeight(now, earlier->time, next.time, static_cast<LerpType>(earlier->lerpType));
        property->SetValue(Interpolate<T>(earlier->value, next.value, w));
    }
    else if (owner != nullptr && owner->HasGhostFrame())
    {
        // The ghost segment runs from time 0 to the first keyframe. With a start value of 10, a
        // first keyframe of 50 at 400 ms and linear easing, now 100 gives weight 0.25 and writes
        // 20.
        const float w = SegmentWeight(now, 0, next.time, static_cast<LerpType>(ghostLerpType));
        property->SetValue(Interpolate<T>(startValue, next.value, w));
    }
    else
    {
        property->SetValue(next.value);
    }
}

template <typename T>
UIAnimationTrack* UITypedAnimationTrack<T>::Clone() const
{
    // The copy still points at the source's animation until the caller sets the owner, and the
    // caller must delete it or hand it on. The property pointer is dropped because the copy may
    // end up animating another component.
    auto* copy = new UITypedAnimationTrack(*this);
    copy->resolved = false;
    copy->property = nullptr;
    return copy;
}

template <typename T>
Pelvane::AsciiString UITypedAnimationTrack<T>::Dump() const
{
    Pelvane::AsciiString out("track\n{  Name:");
    out.Append(propertyName);
    out.Append("\n");
    for (const Keyframe& keyframe : keyframes)
    {
        Pelvane::AsciiString time("Time ");
        time.AppendUnsigned(keyframe.time);
        Pelvane::AsciiString value;
        UIValueTraits<T>::Format(value, keyframe.value);
        out.Append("  k{");
        out.Append(time.PadToWidth(12, 1));
        out.Append("ms, val: ");
        out.Append(value.PadToWidth(12, 0));
        out.Append(", lerp: ");
        // An Invalid easing is stored as 0xFFFFFFFF; the cast brings back -1, which prints as
        // "Invalid".
        out.Append(GetLerpTypeName(static_cast<LerpType>(keyframe.lerpType)));
        out.Append("}\n");
    }
    return out;
}

// The template's members are defined in this source file, so other files can link only against the
// types instantiated here. A new value type needs a line here and one in CreateAnimation, and any
// Interpolate specialisation has to stand above this point.
template class UITypedAnimationTrack<bool>;
template class UITypedAnimationTrack<Pelvane::AsciiString>;
template class UITypedAnimationTrack<Pelvane::Vector3>;
template class UITypedAnimationTrack<Pelvane::Vector2>;
template class UITypedAnimationTrack<float>;
template class UITypedAnimationTrack<UIRotation>;
template class UITypedAnimationTrack<int32_t>;
template class UITypedAnimationTrack<Pelvane::Colour>;

// ---- The animation --------------------------------------------------------------------

UIAnimation::UIAnimation(Component* animationOwner, const Pelvane::AsciiString& animationName)
    : name(animationName), owner(animationOwner)
{
}

UIAnimation::UIAnimation(const UIAnimation& other)
{
    CopyFrom(other);
}

UIAnimation& UIAnimation::operator=(const UIAnimation& other)
{
    // Without this test, self-assignment would delete the very tracks that CopyFrom is about to
    // clone.
    if (this != &other)
    {
        // Must come before CopyFrom, which destroys the old event keyframes while the UI manager
        // may still hold pointers to their scripts.
        WithdrawQueuedScripts();
        DeleteTracks();
        CopyFrom(other);
    }
    return *this;
}

UIAnimation::~UIAnimation()
{
    WithdrawQueuedScripts();
    DeleteTracks();
}

// Expects the old tracks to be deleted already, since clearing the vector frees only the pointers.
// The playing flag is copied without entering the owner's playing list; ResetToStopped is the way
// to clear it on a copy.
void UIAnimation::CopyFrom(const UIAnimation& other)
{
    playing = other.playing;
    clock = other.clock;
    loopCount = other.loopCount;
    loopsRemaining = other.loopsRemaining;
    duration = other.duration;
    name = other.name;
    nextAnimation = other.nextAnimation;
    hasGhostFrame = other.hasGhostFrame;
    delay = other.delay;
    delayClock = other.delayClock;
    owner = other.owner;
    tracks.clear();
    for (const UIAnimationTrack* track : other.tracks)
    {
        UIAnimationTrack* copy = track->Clone();
        copy->SetOwner(this);
        tracks.push_back(copy);
    }
    events.clear();
    for (const auto& event : other.events)
        events.push_back(std::make_unique<EventKeyframe>(*event));
}

void UIAnimation::DeleteTracks()
{
    for (UIAnimationTrack* track : tracks)
        delete track;
    tracks.clear();
}

// Scripts are queued by address, so this has to run before the events are destroyed. An animation
// without events returns before it reaches for the UI manager.
void UIAnimation::WithdrawQueuedScripts()
{
    if (events.empty())
        return;
    UIManager& manager = UIManager::GetInstance();
    for (const auto& event : events)
        manager.ForgetScript(&event->script);
}

void UIAnimation::SetOwner(Component* component)
{
    // Tracks need no update because they reach the component through this animation. A track that
    // has already looked up its property keeps that pointer, so re-owning belongs before the first
    // application.
    owner = component;
    for (const auto& event : events)
        event->script.SetOwner(component);
}

void UIAnimation::ExtendDuration(uint32_t ms)
{
    if (ms > duration)
        duration = ms;
}

void UIAnimation::AddTrack(UIAnimationTrack* track)
{
    if (track == nullptr)
        return;
    track->SetOwner(this);
    tracks.push_back(track);
}

void UIAnimation::AddEventKeyframe(float seconds, const std::vector<UICommandCall>& calls)
{
    auto event = std::make_unique<EventKeyframe>();
    event->time = AnimationTime::FromSeconds(seconds).GetMilliseconds();
    // The script gets the owner as it is now; a later change reaches it through SetOwner.
    event->script.SetOwner(owner);
    for (const UICommandCall& call : calls)
        event->script.AddCall(call);
    ExtendDuration(event->time);
    events.push_back(std::move(event));
}

void UIAnimation::Play(uint32_t delayMs)
{
    if (owner == nullptr)
        return;
    playing = true;
    clock.Reset();
    loopsRemaining = loopCount;
    delay = delayMs;
    // Set before ApplyTracks, which does nothing while a delay remains. With a delay, the first
    // values are written once it has run out, still at clock 0, so the start values are taken then
    // and not at this call.
    delayClock.SetMilliseconds(delayMs);
    ApplyTracks();
    owner->AddPlayingAnimation(this);
}

void UIAnimation::Stop()
{
    if (!playing)
        return;
    clock.SetSeconds(static_cast<float>(duration) * 0.001f);
    // Cleared before the owner is told, so a Stop made from within that call returns at once.
    // Event scripts already queued are not withdrawn here.
    playing = false;
    if (owner != nullptr)
        owner->RemovePlayingAnimation(this);
}

void UIAnimation::ResetToStopped()
{
    clock.SetSeconds(static_cast<float>(duration) * 0.001f);
    playing = false;
    // Stop leaves a remaining delay in place; here it is cleared too, so ApplyTracks is no longer
    // held back by it.
    delayClock.Reset();
}

void UIAnimation::Update(float dt)
{
    if (!playing)
        return;
    if (!delayClock.IsZero())
    {
        // With 100 ms of delay left, a step of 0.25 s ends the delay and the other 150 ms are
        // lost; the clock first moves on the next update.
        delayClock.SubtractSeconds(dt);
        return;
    }
    const AnimationTime next = clock.Plus(dt);
    // Events need the unclamped next time, so they go before AdvanceClock. With duration 1000,
    // clock 950 and a step of 0.1 s, next is 1050: events after 950 up to 1000 are queued, then
    // the clock becomes 1000, or 0 if loops remain.
    FireEvents(clock, next);
    AdvanceClock(next);
}

void UIAnimation::FireEvents(const AnimationTime& from, const AnimationTime& to)
{
    const bool wasZero = from.IsZero();
    const uint32_t fromMs = from.GetMilliseconds();
    const uint32_t toMs = to.GetMilliseconds();
    // A clock that was at zero gets past this test even when both times read 0 ms, because events
    // at 0 may still be due.
    if (!wasZero && toMs <= fromMs)
        return;
    // An update that leaves the clock at zero (a frame of dt 0) moves
    // nothing: the events at zero wait for the update that moves it, so they
    // fire once a run. An empty animation ends on that update and fires them.
    if (wasZero && to.IsZero() && duration > 0)
        return;
    UIManager& manager = UIManager::GetInstance();
    for (const auto& event : events)
    {
        // Open at the start and closed at the end, so an event on the border of two updates fires
        // once: one at 500 is queued by the step 480 to 500 and not by 500 to 520. An event at 0
        // can never lie after fromMs, hence the second condition.
        if ((fromMs < event->time && event->time <= toMs) || (event->time == 0 && wasZero))
            manager.QueueScript(&event->script);
    }
}

void UIAnimation::AdvanceClock(const AnimationTime& next)
{
    const uint32_t nextMs = next.GetMilliseconds();
    if (nextMs < duration)
    {
        clock = next;
    }
    else if (loopsRemaining == 0)
    {
        // Held at exactly the duration, so IsFinished becomes true and the tracks are applied at
        // the end time, not at the overshoot.
        clock.SetMilliseconds(duration);
        playing = false;
    }
    else if (nextMs == duration)
    {
        // The loop is taken by the update that passes the end.
        clock = next;
    }
    else
    {
        // A negative count is never lowered and so loops forever. A loop count of 2 goes 2, 1, 0
        // and gives three runs.
        if (loopsRemaining >= 1)
            --loopsRemaining;
        clock.Reset();
    }
}

void UIAnimation::ApplyTracks()
{
    if (!delayClock.IsZero())
        return;
    // A copy, so all tracks of one pass see the same time even if writing a property changes the
    // clock.
    const AnimationTime at = clock;
    for (UIAnimationTrack* track : tracks)
    {
        if (track->GetKeyframeCount() != 0)
            track->Apply(at);
    }
}

void UIAnimation::Dump(Pelvane::AsciiString& out) const
{
    Pelvane::TextBuffer text(1024);
    text.Append("UIAnimation(").Append(name).Append(")\n");
    text.Append("TrackCount : ").AppendUnsigned(tracks.size()).Append("\n");
    text.Append("Tracks :\n{\n");
    for (const UIAnimationTrack* track : tracks)
        text.Append("  ").Append(track->Dump()).Append("\n");
    text.Append("}\n");
    text.Append("EventsCount: ").AppendUnsigned(events.size());
    for (const auto& event : events)
    {
        text.Append("EventKeyframe, time: ").AppendUnsigned(event->time);
        const CommandScript& script = event->script;
        if (script.GetCallCount() == 0)
        {
            text.Append(" No Commands\n");
            continue;
        }
        text.Append("\n{\n");
        for (uint32_t i = 0; i < script.GetCallCount(); ++i)
        {
            const UICommandCall& call = script.GetCall(i);
            text.Append("    ").Append(call.GetName()).Append("(");
            const std::vector<Pelvane::AsciiString>& arguments = call.GetArguments();
            for (size_t a = 0; a < arguments.size(); ++a)
            {
                if (a != 0)
                    text.Append(", ");
                text.Append(arguments[a]);
            }
            text.Append(")\n");
        }
        text.Append("}\n");
    }
    // Appended, so text already in out is kept.
    out.Append(text.CStr());
}

// ---- Building from a definition ---------------------------------------------------

void UIAnimationDefinition::CreateAnimation(Component* component) const
{
    if (component == nullptr)
        return;
    UIAnimation* animation = component->AddAnimation(name, loops, nextAnimationName);
    if (animation == nullptr)
        return;
    // Any value other than 1 counts as no ghost frames.
    animation->SetHasGhostFrame(hasGhostFrame == 1);
    // The order of these calls is the order of the tracks in the animation, and so the order in
    // which ApplyTracks writes the properties.
    AddTracksFromDefinition<bool>(*this, *animation);
    AddTracksFromDefinition<Pelvane::AsciiString>(*this, *animation);
    AddTracksFromDefinition<Pelvane::Vector3>(*this, *animation);
    AddTracksFromDefinition<Pelvane::Vector2>(*this, *animation);
    AddTracksFromDefinition<float>(*this, *animation);
    AddTracksFromDefinition<UIRotation>(*this, *animation);
    AddTracksFromDefinition<int32_t>(*this, *animation);
    AddTracksFromDefinition<Pelvane::Colour>(*this, *animation);
    // Events are added through the component under the animation's name, so this must follow
    // AddAnimation. The time is passed in seconds: 250 ms becomes 0.25.
    for (const EventKeyframeDefinition& event : eventKeyframes)
        component->AddAnimationEvent(name, static_cast<float>(event.time.GetMilliseconds()) * 0.001f, event.commands);
}

} // namespace KestUI
