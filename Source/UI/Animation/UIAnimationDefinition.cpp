/*
 * Turns the XML form of an animation into a UIAnimationDefinition. ReadAnimationDefinition takes
 * the attributes of the element, then walks its children in document order and hands them to the
 * keyframe or the event reader. A keyframe's time is read once and shared by its values; a value's
 * type comes from the component definition and picks the track map it lands in, so that definition
 * must be in place before reading. Tracks and event keyframes are found or added, so several
 * elements for one property or one time add to the same entry.
 */
#include "UI/Animation/UIAnimationDefinition.h"

#include "Core/Strings/StringUtils.h"
#include "UI/Definitions/ComponentDefinition.h"
#include "UI/Screens/UIXmlUtil.h"
#include "UI/Values/UIValueVisit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace KestUI
{

uint32_t UIAnimationDefinition::GetTrackCount() const
{
    uint32_t count = 0;
    // Folds over the tuple of maps, so a value type added to the tuple is counted without a change
    // here.
    std::apply([&count](const auto&... maps) { ((count += static_cast<uint32_t>(maps.size())), ...); }, tracks);
    return count;
}

EventKeyframeDefinition& UIAnimationDefinition::GetOrAddEventKeyframe(UITime time)
{
    // A linear search by exact time. The reference returned points into the vector, so a later
    // call that appends can leave it dangling.
    for (EventKeyframeDefinition& keyframe : eventKeyframes)
        if (keyframe.time == time)
            return keyframe;
    eventKeyframes.emplace_back(time);
    return eventKeyframes.back();
}

namespace
{

// The leading decimal number of a "timeMillis" text, held to the unsigned
// 32-bit range: a negative number is 0, one past the range the largest
// count; a text that starts with no number is 0.
uint32_t ReadMilliseconds(const char* text)
{
    const int64_t value = Pelvane::ParseLeadingInteger(text);
    if (value <= 0)
        return 0;
    // The limit is applied in 64 bits, before the cast: 4294967296 gives 4294967295 here, where a
    // plain cast would wrap it to 0.
    return static_cast<uint32_t>(std::min<int64_t>(value, std::numeric_limits<uint32_t>::max()));
}

// "timeMillis" when present and not empty, else "time" in seconds (rounded
// to the nearest millisecond, negative giving 0, held to the range), else 0.
UITime ReadKeyTime(const TiXmlElement* element)
{
    UITime time;
    // "timeMillis" wins when both are given; an empty one counts as absent and lets "time" be
    // read.
    if (const char* millis = XmlNonEmptyAttribute(element, "timeMillis"))
        time.SetMilliseconds(ReadMilliseconds(millis));
    else if (const char* seconds = XmlNonEmptyAttribute(element, "time"))
        time.SetSeconds(UIValue::ParseFloat(seconds));
    return time;
}

// An absent "interpolation" is Linear; any other text is looked up by name
// (the empty text and unknown names give Invalid, -1).
LerpType ReadLerpType(const TiXmlElement* element)
{
    const char* text = element->Attribute("interpolation");
    return text != nullptr ? GetLerpTypeFromName(text) : kLerpTypeLinear;
}

// The value type of the animated property, through the component
// definition; UIPT_Invalid when it has none.
uint32_t PropertyTypeOf(const UIAnimationDefinition& definition, const char* property)
{
    const ComponentDefinition* owner = definition.GetComponentDefinition();
    // A missing "property" attribute arrives here as null, which is why the callers pass the
    // attribute on unchecked.
    if (owner == nullptr || property == nullptr)
        return UIPT_Invalid;
    const PropertyDefinition* found = owner->FindPropertyDefinition(property, nullptr);
    return found != nullptr ? found->GetType() : static_cast<uint32_t>(UIPT_Invalid);
}

void ReadKeyframeValue(UIAnimationDefinition& definition, const TiXmlElement* element, UITime time)
{
    const char* property = element->Attribute("property");
    // The visitor turns the type id into the C++ type T, so the track map, the keyframe and the
    // parser agree on one type.
    VisitValueType(PropertyTypeOf(definition, property), [&]<typename T>() {
        UIAnimationTrackDefinition<T>& track = definition.GetOrAddTrack<T>(property);
        // Appended without a search or a sort: two values for one property at one time both stay,
        // in document order.
        track.AddKeyframe(UITypedKeyframe<T>(time, UIValueTraits<T>::Parse(element->Attribute("value")),
                                             ReadLerpType(element)));
    });
}

void ReadGhostKeyframe(UIAnimationDefinition& definition, const TiXmlElement* element)
{
    const char* property = element->Attribute("property");
    VisitValueType(PropertyTypeOf(definition, property), [&]<typename T>() {
        // Sets the easing of the whole track and uses no time; with several for one property the
        // last one stays. The track is made even when it has no keyframes.
        definition.GetOrAddTrack<T>(property).SetGhostLerpType(ReadLerpType(element));
    });
}

void ReadKeyframe(UIAnimationDefinition& definition, const TiXmlElement* element)
{
    const UITime time = ReadKeyTime(element);
    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        if (XmlNameIsExact(child, "keyframeValue"))
            ReadKeyframeValue(definition, child, time);
        else if (XmlNameIsExact(child, "ghostKeyframe"))
            ReadGhostKeyframe(definition, child);
    }
}

void ReadKeyframeEvent(UIAnimationDefinition& definition, const TiXmlElement* element)
{
    // The event keyframe is made even when the element names no command. The reference holds for
    // the rest of the method because nothing below adds another event keyframe.
    EventKeyframeDefinition& keyframe = definition.GetOrAddEventKeyframe(ReadKeyTime(element));
    if (const char* type = XmlNonEmptyAttribute(element, "type"))
    {
        std::vector<Pelvane::AsciiString> arguments;
        if (const char* param = XmlNonEmptyAttribute(element, "param"))
            arguments.emplace_back(param);
        // The attribute form of a command, placed before those from child elements: type "sound"
        // with param "click" becomes PlaySound with the one argument "click".
        keyframe.commands.emplace_back(std::strcmp(type, "sound") == 0 ? "PlaySound" : type, arguments);
    }
    for (const TiXmlElement* command = element->FirstChildElement(); command != nullptr;
         command = command->NextSiblingElement())
    {
        if (XmlNameIsExact(command, "command"))
            keyframe.commands.push_back(XmlCommandCall(command));
    }
}

int32_t ReadLoopCount(const TiXmlElement* element)
{
    const char* text = element->Attribute("loop");
    if (text == nullptr)
        return 0;
    if (std::strcmp(text, "forever") == 0)
        return -1;
    // Held to the signed 32-bit range before the cast: "3000000000" gives 2147483647.
    const int64_t count = Pelvane::ParseLeadingInteger(text);
    if (count < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    if (count > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(count);
}

} // namespace

void ReadAnimationDefinition(UIAnimationDefinition& definition, const TiXmlElement* element)
{
    if (element == nullptr)
        return;
    // Written even when "loop" is absent, unlike the two attributes below, which leave their
    // fields as they were when missing.
    definition.loops = ReadLoopCount(element);
    if (const char* next = XmlNonEmptyAttribute(element, "nextAnimation"))
        definition.nextAnimationName = next;
    if (const char* ghost = element->Attribute("hasGhostFrame"))
        definition.hasGhostFrame = UIValue::ParseBool(ghost) ? 1 : 0;
    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        if (XmlNameIsExact(child, "keyframe"))
            ReadKeyframe(definition, child);
        else if (XmlNameIsExact(child, "keyframeEvent"))
            ReadKeyframeEvent(definition, child);
    }
}

} // namespace KestUI
