#include "Services/Analytics/AnalyticBuilder.h"

#include <map>
#include <string>

namespace Pelvane
{

namespace
{

std::map<std::string, std::unique_ptr<AnalyticBuilderCreator>>& Creators()
{
    static std::map<std::string, std::unique_ptr<AnalyticBuilderCreator>> creators;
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
    const auto found = Creators().find(creator->GetName());
    if (found != Creators().end() && found->second.get() == creator)
        Creators().erase(found);
}

AnalyticBuilder* AnalyticBuilderFactory::Create(const char* kind)
{
    if (kind == nullptr)
        return nullptr;
    const auto found = Creators().find(kind);
    return found != Creators().end() ? found->second->Create() : nullptr;
}

bool AnalyticBuilderFactory::HasCreator(const char* kind)
{
    return kind != nullptr && Creators().contains(kind);
}

} // namespace Pelvane
