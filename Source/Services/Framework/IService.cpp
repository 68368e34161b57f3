/*
 * Holds the base answers of a service: enabling with a change hook, no members, and shared empty
 * results.
 */
#include "Services/Framework/IService.h"

namespace Pelvane
{

void IService::SetEnabled(bool value)
{
    if (enabled == value)
    {
        return;
    }
    enabled = value;
    if (value)
    {
        OnEnabled();
    }
    else
    {
        OnDisabled();
    }
}

IService* IService::GetService(int /*index*/) const
{
    return nullptr;
}

const AsciiString& IService::EmptyText()
{
    // Static, because callers receive a reference that must outlive this call.
    static const AsciiString text;
    return text;
}

const std::vector<IService*>& IService::NoServices()
{
    static const std::vector<IService*> services;
    return services;
}

} // namespace Pelvane
