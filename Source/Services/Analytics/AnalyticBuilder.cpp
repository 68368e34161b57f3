/*
 * Keeps one owned creator for each builder kind in a single map; making a builder looks up the
 * kind by its text and passes the request on to that creator.
 */
#include "Services/Analytics/AnalyticBuilder.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace Pelvane
{

namespace
{

// Found by a kind's text without making a string of it: a trigger asks once
// per builder per event.
using CreatorMap = std::map<std::string, std::unique_ptr<AnalyticBuilderCreator>, std::less<>>;

CreatorMap& Creators()
{
    // Made on the first call, so that a registration during static initialisation finds the map
    // ready.
    static CreatorMap creators;
    return creators;
}

} // namespace

void AnalyticBuilderFactory::RegisterCreator(std::unique_ptr<AnalyticBuilderCreator> creator)
{
    if (creator == nullptr || creator->GetName() == nullptr)
        return;
    std::string name = creator->GetName();
    Creators()[std::move(name)] = std::move(creator);
}

void AnalyticBuilderFactory::UnregisterCreator(const AnalyticBuilderCreator* creator)
{
    if (creator == nullptr || creator->GetName() == nullptr)
        return;
    // The name is read from the creator itself, so it must still be alive here; once erased, the
    // caller's pointer is dangling.
    const auto found = Creators().find(std::string_view(creator->GetName()));
    if (found != Creators().end() && found->second.get() == creator)
        Creators().erase(found);
}

AnalyticBuilder* AnalyticBuilderFactory::Create(const char* kind)
{
    if (kind == nullptr)
        return nullptr;
    const auto found = Creators().find(std::string_view(kind));
    return found != Creators().end() ? found->second->Create() : nullptr;
}

bool AnalyticBuilderFactory::HasCreator(const char* kind)
{
    return kind != nullptr && Creators().contains(std::string_view(kind));
}

} // namespace Pelvane
