/*
 * Passes each analytics call on the aggregate to its enabled members through ForEachEnabled, with
 * no arguments or results to combine. The name is a function-local static, so the returned
 * reference stays valid after the call.
 */
#include "Services/Interfaces/AnalyticsService.h"

namespace Pelvane
{

const AsciiString& IAnalyticsServiceAggregate::GetServiceName()
{
    static const AsciiString name("IAnalyticsService");
    return name;
}

void AnalyticsServiceAggregate::SendApplicationInstalled()
{
    ForEachEnabled([](IAnalyticsService& member) { member.SendApplicationInstalled(); });
}

void AnalyticsServiceAggregate::SendApplicationUninstalled()
{
    ForEachEnabled([](IAnalyticsService& member) { member.SendApplicationUninstalled(); });
}

void AnalyticsServiceAggregate::SendUserInformation()
{
    ForEachEnabled([](IAnalyticsService& member) { member.SendUserInformation(); });
}

} // namespace Pelvane
