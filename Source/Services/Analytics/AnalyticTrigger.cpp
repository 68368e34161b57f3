/*
 * Turns the builder elements of a section into listeners that send analytics when their event is
 * dispatched. Inheritance is resolved while loading: each definition holds its own copy of the
 * merged parameters, so the abstract builders are needed only during the read. A trigger registers
 * with the dispatcher when constructed and removes itself when destroyed; in between, an event
 * makes a fresh builder per definition, hands it the parameters and sends.
 */
#include "Services/Analytics/AnalyticTrigger.h"

#include "Services/Analytics/AnalyticBuilder.h"
#include "Services/Analytics/AnalyticParameterFactory.h"
#include "Services/Framework/EventDispatcher.h"

#include <tinyxml.h>

namespace Pelvane
{

namespace
{

// The list a builder starts from: a copy of the named abstract builder's,
// else empty.
AnalyticParameterList Inherited(const char* parent, const AbstractAnalyticBuilderMap& abstractBuilders)
{
    if (parent == nullptr || *parent == '\0')
        return {};
    const auto found = abstractBuilders.find(AsciiString(parent));
    // A parent that is not in the map, because the name is wrong or its element comes later in the
    // section, gives an empty list.
    return found != abstractBuilders.end() ? found->second : AnalyticParameterList();
}

} // namespace

// --- AnalyticTrigger

AnalyticTrigger::AnalyticTrigger(const char* name, EventDispatcher& eventDispatcher)
    : eventName(name != nullptr ? name : ""), dispatcher(eventDispatcher)
{
    dispatcher.AddListener(eventName.CStr(), EventDispatcher::Listener(this, &AnalyticTrigger::OnEvent));
}

AnalyticTrigger::~AnalyticTrigger()
{
    // Built from the same object and method as in the constructor, to match the listener added
    // there; one left behind would call a destroyed trigger.
    dispatcher.RemoveListener(eventName.CStr(), EventDispatcher::Listener(this, &AnalyticTrigger::OnEvent));
}

void AnalyticTrigger::AddBuilder(const TiXmlElement& element, const AbstractAnalyticBuilderMap& abstractBuilders)
{
    const char* kind = element.Attribute("type");
    AnalyticBuilderDef definition;
    definition.kind = AsciiString(kind != nullptr ? kind : "");
    definition.parameters = Inherited(element.Attribute("parent"), abstractBuilders);
    // Own values win while inherited places stay: with Basic parameters, a=1, b=2 from the parent
    // and own b=3, c=4 give a=1, b=3, c=4.
    definition.parameters.Merge(LoadAnalyticParameters(element));
    builders.push_back(std::move(definition));
}

void AnalyticTrigger::OnEvent(Event& event)
{
    for (const AnalyticBuilderDef& definition : builders)
    {
        std::unique_ptr<AnalyticBuilder> builder(AnalyticBuilderFactory::Create(definition.kind.CStr()));
        if (builder == nullptr)
            continue;
        for (size_t i = 0; i < definition.parameters.Size(); ++i)
            builder->AddParameter(definition.parameters.Get(i));
        builder->Send(event);
    }
}

// --- AnalyticTriggerMap

AnalyticTriggerMap::AnalyticTriggerMap(EventDispatcher* eventDispatcher)
    : dispatcher(eventDispatcher != nullptr ? *eventDispatcher : EventDispatcher::GetInstance())
{
}

AnalyticTrigger& AnalyticTriggerMap::GetOrCreate(const char* eventName)
{
    const AsciiString name(eventName != nullptr ? eventName : "");
    // Indexing inserts a null pointer for a new name, filled just below; a known name keeps its
    // trigger and the builders it has.
    auto& trigger = triggers[name];
    if (trigger == nullptr)
        trigger = std::make_unique<AnalyticTrigger>(name.CStr(), dispatcher);
    return *trigger;
}

const AnalyticTrigger* AnalyticTriggerMap::Find(const char* eventName) const
{
    const auto found = triggers.find(AsciiString(eventName != nullptr ? eventName : ""));
    return found != triggers.end() ? found->second.get() : nullptr;
}

// --- Reading a section

AnalyticParameterList LoadAnalyticParameters(const TiXmlElement& element)
{
    AnalyticParameterList parameters;
    for (const TiXmlElement* param = element.FirstChildElement("param"); param != nullptr;
         param = param->NextSiblingElement("param"))
    {
        parameters.Append(AnalyticParameterFactory::Load(*param));
    }
    return parameters;
}

void LoadAbstractAnalyticBuilders(const TiXmlElement& section, AbstractAnalyticBuilderMap& abstractBuilders)
{
    for (const TiXmlElement* element = section.FirstChildElement("abstractBuilder"); element != nullptr;
         element = element->NextSiblingElement("abstractBuilder"))
    {
        AnalyticParameterList own = LoadAnalyticParameters(*element);
        // The map is read before the entry is written, so an element that reuses a name can give
        // that name as its parent and extend the earlier set.
        AnalyticParameterList list = Inherited(element->Attribute("parent"), abstractBuilders);
        list.Merge(own);
        const char* name = element->Attribute("type");
        abstractBuilders[AsciiString(name != nullptr ? name : "")] = std::move(list);
    }
}

void LoadAnalyticTriggers(const TiXmlElement& section, AnalyticTriggerMap& triggers)
{
    AbstractAnalyticBuilderMap abstractBuilders;
    // Done before the events, so an event may use an abstract builder that stands after it in the
    // section.
    LoadAbstractAnalyticBuilders(section, abstractBuilders);
    for (const TiXmlElement* event = section.FirstChildElement("event"); event != nullptr;
         event = event->NextSiblingElement("event"))
    {
        const char* name = event->Attribute("trigger");
        if (name == nullptr)
            continue;
        // Events with the same trigger name share one trigger, and their builders are appended in
        // document order.
        AnalyticTrigger& trigger = triggers.GetOrCreate(name);
        for (const TiXmlElement* builder = event->FirstChildElement("builder"); builder != nullptr;
             builder = builder->NextSiblingElement("builder"))
        {
            trigger.AddBuilder(*builder, abstractBuilders);
        }
    }
}

} // namespace Pelvane
