/*
 * Hands the game's action callback to the enabled deep-link services. Each member is passed a copy
 * that lives only for that call, so a member must store the delegate by value.
 */
#include "Services/Interfaces/DeepLinkService.h"

namespace Pelvane
{

const AsciiString& IDeepLinkServiceAggregate::GetServiceName()
{
    static const AsciiString name("IDeepLinkService");
    return name;
}

void DeepLinkServiceAggregate::SetDeepLinkActionCallback(const ActionCallback& callback)
{
    ForEachEnabled([&](IDeepLinkService& member) {
        const ActionCallback copy = callback;
        member.SetDeepLinkActionCallback(copy);
    });
}

} // namespace Pelvane
