/*
 * Makes analytic parameters from a kind's name or an XML element, through a map of creators that
 * starts out with the four built-in kinds.
 */
#include "Services/Analytics/AnalyticParameterFactory.h"

#include "Services/Analytics/AnalyticParameters.h"

#include <tinyxml.h>

#include <map>
#include <memory>
#include <string>

namespace Pelvane
{

namespace
{

// One template serves the built-in kinds: a parameter class needs a kName and a default
// constructor to fit.
template <typename Parameter>
class CreatorOf final : public AnalyticParameterCreator
{
public:
    const char* GetName() const override { return Parameter::kName; }
    IAnalyticParameter* Create() const override { return new Parameter; }
};

using CreatorMap = std::map<std::string, std::unique_ptr<AnalyticParameterCreator>>;

CreatorMap& Creators()
{
    // The built-in kinds are added before a caller sees the map, so a game's creator replaces a
    // built-in one even when registering it is the first use.
    static CreatorMap creators = [] {
        CreatorMap map;
        const auto add = [&map](AnalyticParameterCreator* creator) { map.emplace(creator->GetName(), creator); };
        add(new CreatorOf<AnalyticParameter_Basic>);
        add(new CreatorOf<AnalyticParameter_EventArg>);
        add(new CreatorOf<AnalyticParameter_Json>);
        add(new CreatorOf<AnalyticParameter_RegisteredVar>);
        return map;
    }();
    return creators;
}

} // namespace

IAnalyticParameter* AnalyticParameterFactory::Create(const char* kind)
{
    if (kind == nullptr)
        return nullptr;
    const auto found = Creators().find(kind);
    return found != Creators().end() ? found->second->Create() : nullptr;
}

void AnalyticParameterFactory::RegisterCreator(std::unique_ptr<AnalyticParameterCreator> creator)
{
    if (creator == nullptr)
        return;
    const std::string name = creator->GetName();
    Creators()[name] = std::move(creator);
}

IAnalyticParameter* AnalyticParameterFactory::Load(const TiXmlElement& element)
{
    // A missing attribute comes back as null, which Create answers with null, so there is nothing
    // to load.
    IAnalyticParameter* parameter = Create(element.Attribute("type"));
    if (parameter != nullptr)
        parameter->Load(element);
    return parameter;
}

} // namespace Pelvane
