/*
 * Owns a list of analytic parameters and takes in those of other lists by cloning them, so that
 * copying or merging leaves no parameter shared.
 */
#include "Services/Analytics/AnalyticParameterList.h"

#include <algorithm>
#include <cstring>

namespace Pelvane
{

AnalyticParameterList& AnalyticParameterList::operator=(const AnalyticParameterList& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void AnalyticParameterList::CopyFrom(const AnalyticParameterList& other)
{
    if (this == &other)
        return;
    // Cloned into a separate vector first, so this list stays whole if a clone throws.
    std::vector<std::unique_ptr<IAnalyticParameter>> copies;
    copies.reserve(other.parameters.size());
    for (const auto& parameter : other.parameters)
        copies.emplace_back(parameter->Clone());
    parameters = std::move(copies);
}

void AnalyticParameterList::Merge(const AnalyticParameterList& other)
{
    if (this == &other)
        return;
    for (const auto& parameter : other.parameters)
    {
        // Own keys a and b merged with b and c give a, b, c: b keeps its place and c goes to the
        // end.
        auto existing = std::find_if(parameters.begin(), parameters.end(),
                                     [&](const auto& own) { return own->GetKey() == parameter->GetKey(); });
        if (existing == parameters.end())
            parameters.emplace_back(parameter->Clone());
        else if (std::strcmp((*existing)->GetKindName(), parameter->GetKindName()) == 0)
            (*existing)->Override(*parameter);
        else
            // A key given another kind: one kind cannot take over another's
            // values, so the newer parameter takes the older one's place.
            existing->reset(parameter->Clone());
    }
}

void AnalyticParameterList::Append(IAnalyticParameter* parameter)
{
    // The list takes ownership. Keys are not compared, so one can occur twice; Find and Merge then
    // reach the first.
    if (parameter != nullptr)
        parameters.emplace_back(parameter);
}

// The result stays the list's; copying into the list, or a Merge that replaces the parameter, ends
// it.
IAnalyticParameter* AnalyticParameterList::Find(const AsciiString& key) const
{
    for (const auto& parameter : parameters)
    {
        if (parameter->GetKey() == key)
            return parameter.get();
    }
    return nullptr;
}

} // namespace Pelvane
