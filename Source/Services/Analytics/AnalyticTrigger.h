// The analytic triggers of a reporting service's section: per event name,
// the builders to run and the parameters each receives.
//
// A section holds "abstractBuilder" elements (named parameter sets, each
// optionally inheriting an earlier one through "parent") and "event"
// elements ("trigger": the event name) with "builder" children ("type": the
// builder kind, optional "parent": an abstract builder). LoadAnalyticTriggers
// reads a whole section; the service keeps the trigger map for its lifetime.
// Unknown parameter kinds, "param" without "type" and "event" without
// "trigger" are skipped without a message; so are builder kinds nobody
// registered, when the event comes.
//
// Rules for callers: main thread only, like the dispatcher the triggers
// listen on. A trigger map must not be destroyed from inside its own
// delivery.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Services/Analytics/AnalyticParameterList.h"

#include <map>
#include <memory>
#include <vector>

class TiXmlElement;

namespace Pelvane
{

class Event;
class EventDispatcher;

// Abstract builders by name, while a section is read.
using AbstractAnalyticBuilderMap = std::map<AsciiString, AnalyticParameterList>;

// One "builder" element: the kind and its parameters, inherited first.
struct AnalyticBuilderDef
{
    AsciiString kind;
    AnalyticParameterList parameters;
};

// The builders of one event name, listening on the dispatcher while it
// lives.
class AnalyticTrigger
{
public:
    AnalyticTrigger(const char* eventName, EventDispatcher& dispatcher);
    ~AnalyticTrigger();

    AnalyticTrigger(const AnalyticTrigger&) = delete;
    AnalyticTrigger& operator=(const AnalyticTrigger&) = delete;

    // Appends the definition read from a "builder" element.
    void AddBuilder(const TiXmlElement& element, const AbstractAnalyticBuilderMap& abstractBuilders);
    // Runs each definition in order: a builder of its kind gets every
    // parameter, sends and is deleted.
    void OnEvent(Event& event);

    const AsciiString& GetEventName() const { return eventName; }
    const std::vector<AnalyticBuilderDef>& GetBuilders() const { return builders; }

private:
    AsciiString eventName;
    EventDispatcher& dispatcher;
    std::vector<AnalyticBuilderDef> builders;
};

// The triggers of a service by event name; destroying it removes them from
// the dispatcher.
class AnalyticTriggerMap
{
public:
    // Null: the program's dispatcher.
    explicit AnalyticTriggerMap(EventDispatcher* dispatcher = nullptr);

    AnalyticTriggerMap(const AnalyticTriggerMap&) = delete;
    AnalyticTriggerMap& operator=(const AnalyticTriggerMap&) = delete;

    // The trigger of the name, made and registered on the first request.
    AnalyticTrigger& GetOrCreate(const char* eventName);
    // Null for a name without a trigger.
    const AnalyticTrigger* Find(const char* eventName) const;
    size_t Size() const { return triggers.size(); }
    void Clear() { triggers.clear(); }

private:
    EventDispatcher& dispatcher;
    std::map<AsciiString, std::unique_ptr<AnalyticTrigger>> triggers;
};

// The parameters of the "param" children of an element whose "type" names
// a kind, each loaded, in document order.
AnalyticParameterList LoadAnalyticParameters(const TiXmlElement& element);
// Reads every "abstractBuilder" of the section, in document order, into the
// map; a parent must come before its children.
void LoadAbstractAnalyticBuilders(const TiXmlElement& section, AbstractAnalyticBuilderMap& abstractBuilders);
// The abstract builders, then every "event" with a "trigger" and its
// "builder" children, into the map.
void LoadAnalyticTriggers(const TiXmlElement& section, AnalyticTriggerMap& triggers);

} // namespace Pelvane
