// The stored form of one animation of one component for one SKU, as
// descriptions keep it: loop count, names, one map of property tracks per
// value type (each track a list of keyframes), event keyframes with their
// command lists, and the component definition through which property names
// resolve to value types. Plain data, copyable by value; the running
// animation built from it lives elsewhere.
//
// ReadAnimationDefinition fills one from an XML "animation" element or a
// per-SKU "sku" element of a description.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "UI/Animation/AnimationTime.h"
#include "UI/Animation/LerpType.h"
#include "UI/Scripts/UICommandCall.h"
#include "UI/Values/UITime.h"
#include "UI/Values/UIValue.h"

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <unordered_map>
#include <vector>

class TiXmlElement;

namespace KestUI
{

class Component;
class ComponentDefinition;

// One keyframe of a track definition: time, value type and easing toward
// the next keyframe. The typed value is in UITypedKeyframe<T>.
class UIKeyframe
{
public:
    explicit UIKeyframe(uint32_t type) : typeId(type) {}
    virtual ~UIKeyframe() = default;

    UIKeyframe(const UIKeyframe&) = default;
    UIKeyframe& operator=(const UIKeyframe&) = default;

    // Parses the text with the value type's parser; an empty text gives the
    // type's default.
    virtual void SetValueFromString(const Pelvane::AsciiString& text) = 0;
    // Stored without a range check; -1 (Invalid) eases linearly.
    void SetLerpType(LerpType value) { lerpType = static_cast<uint32_t>(value); }
    LerpType GetLerpType() const { return static_cast<LerpType>(lerpType); }
    uint32_t GetTypeId() const { return typeId; }

    UITime time;

protected:
    uint32_t typeId;
    uint32_t lerpType = kLerpTypeLinear;
};

template <typename T>
class UITypedKeyframe final : public UIKeyframe
{
public:
    UITypedKeyframe() : UIKeyframe(UIValueTraits<T>::kTypeId), value(UIValueTraits<T>::Default()) {}
    UITypedKeyframe(UITime at, const T& keyValue, LerpType lerp)
        : UIKeyframe(UIValueTraits<T>::kTypeId), value(keyValue)
    {
        time = at;
        SetLerpType(lerp);
    }

    void SetValueFromString(const Pelvane::AsciiString& text) override { value = UIValueTraits<T>::Parse(text.CStr()); }

    T value;
};

// One animated property: its name, its keyframes in stored order (the
// readers keep document order; only SetKeyframe sorts) and the easing from
// the start value to the first keyframe when the animation has ghost frames.
template <typename T>
class UIAnimationTrackDefinition
{
public:
    uint32_t GetTypeId() const { return UIValueTraits<T>::kTypeId; }
    const Pelvane::AsciiString& GetPropertyName() const { return propertyName; }
    void SetPropertyName(const Pelvane::AsciiString& name) { propertyName = name; }

    uint32_t GetKeyframeCount() const { return static_cast<uint32_t>(keyframes.size()); }
    // index must be below GetKeyframeCount.
    const UITypedKeyframe<T>& GetKeyframe(uint32_t index) const { return keyframes[index]; }
    UITypedKeyframe<T>& GetKeyframe(uint32_t index) { return keyframes[index]; }
    void AddKeyframe(const UITypedKeyframe<T>& keyframe) { keyframes.push_back(keyframe); }

    // The first keyframe at exactly the time's milliseconds, or null.
    UITypedKeyframe<T>* FindKeyframe(const AnimationTime& time)
    {
        for (UITypedKeyframe<T>& keyframe : keyframes)
            if (keyframe.time.GetMilliseconds() == time.GetMilliseconds())
                return &keyframe;
        return nullptr;
    }
    bool HasKeyframe(const AnimationTime& time) { return FindKeyframe(time) != nullptr; }
    // The value of the keyframe at that time becomes the text's; without
    // one, a Linear keyframe of that value is added and the keyframes are
    // sorted by time. The keyframe set.
    UITypedKeyframe<T>* SetKeyframe(const AnimationTime& time, const Pelvane::AsciiString& text)
    {
        if (UITypedKeyframe<T>* found = FindKeyframe(time))
        {
            found->SetValueFromString(text);
            return found;
        }
        UITime at;
        at.SetMilliseconds(time.GetMilliseconds());
        UITypedKeyframe<T> added(at, UIValueTraits<T>::Default(), kLerpTypeLinear);
        added.SetValueFromString(text);
        keyframes.push_back(added);
        SortKeyframes();
        return FindKeyframe(time);
    }
    // By ascending time; keyframes of one time keep their order.
    void SortKeyframes()
    {
        std::stable_sort(keyframes.begin(), keyframes.end(),
                         [](const UITypedKeyframe<T>& a, const UITypedKeyframe<T>& b) { return a.time < b.time; });
    }
    // index must be below GetKeyframeCount.
    void RemoveKeyframe(uint32_t index) { keyframes.erase(keyframes.begin() + index); }

    LerpType GetGhostLerpType() const { return static_cast<LerpType>(ghostLerpType); }
    void SetGhostLerpType(LerpType value) { ghostLerpType = static_cast<uint32_t>(value); }

private:
    Pelvane::AsciiString propertyName;
    std::vector<UITypedKeyframe<T>> keyframes;
    uint32_t ghostLerpType = kLerpTypeLinear;
};

// Commands an animation runs when its clock passes the time.
struct EventKeyframeDefinition
{
    explicit EventKeyframeDefinition(UITime at) : time(at) {}

    UITime time;
    std::vector<UICommandCall> commands;
};

class UIAnimationDefinition
{
public:
    // Property name -> track; keys hash without regard to case and compare
    // byte for byte, so two spellings of one name are two tracks.
    template <typename T>
    using TrackMap = std::unordered_map<Pelvane::AsciiString, UIAnimationTrackDefinition<T>>;

    explicit UIAnimationDefinition(ComponentDefinition* definition) : componentDefinition(definition) {}

    // The track map of value type T.
    template <typename T>
    TrackMap<T>& GetTracks()
    {
        return std::get<TrackMap<T>>(tracks);
    }
    template <typename T>
    const TrackMap<T>& GetTracks() const
    {
        return std::get<TrackMap<T>>(tracks);
    }
    // The track of that property name, or null.
    template <typename T>
    const UIAnimationTrackDefinition<T>* FindTrack(const Pelvane::AsciiString& propertyName) const
    {
        const TrackMap<T>& map = GetTracks<T>();
        auto found = map.find(propertyName);
        return found != map.end() ? &found->second : nullptr;
    }
    // The track of that property name, added (named, no keyframes) when
    // missing.
    template <typename T>
    UIAnimationTrackDefinition<T>& GetOrAddTrack(const Pelvane::AsciiString& propertyName)
    {
        UIAnimationTrackDefinition<T>& track = GetTracks<T>()[propertyName];
        track.SetPropertyName(propertyName);
        return track;
    }
    // The number of tracks over all value types.
    uint32_t GetTrackCount() const;

    // The event keyframe of exactly that time, appended when there is none.
    EventKeyframeDefinition& GetOrAddEventKeyframe(UITime time);

    ComponentDefinition* GetComponentDefinition() const { return componentDefinition; }

    // Builds the running animation of this definition on the component
    // (replacing one of the same name): loop count, next animation and ghost
    // frames; the tracks in value-type order, each map in its own order,
    // with their keyframes as stored; the event keyframes with their calls.
    // Later changes to the definition do not reach it. Nothing for a null
    // component.
    void CreateAnimation(Component* component) const;

    int32_t loops = 0;
    Pelvane::AsciiString name;
    Pelvane::AsciiString skuName;
    Pelvane::AsciiString nextAnimationName;
    std::vector<EventKeyframeDefinition> eventKeyframes;
    uint32_t hasGhostFrame = 0;

private:
    std::tuple<TrackMap<bool>, TrackMap<Pelvane::AsciiString>, TrackMap<Pelvane::Vector3>, TrackMap<Pelvane::Vector2>,
               TrackMap<float>, TrackMap<UIRotation>, TrackMap<int32_t>, TrackMap<Pelvane::Colour>>
        tracks;
    ComponentDefinition* componentDefinition = nullptr;
};

// Reads an "animation" element, or a per-SKU "sku" element, into a
// constructed definition whose name and SKU name the caller has set:
// "loop", "nextAnimation", "hasGhostFrame", and the children "keyframe"
// and "keyframeEvent". Element and attribute names are case-sensitive here.
// Keyframe values take the value type of the property's definition in the
// definition's component definition; properties it does not know are
// skipped.
void ReadAnimationDefinition(UIAnimationDefinition& definition, const TiXmlElement* element);

} // namespace KestUI
