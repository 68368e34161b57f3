/*
 * Keeps the results host the menus call, falling back to a built-in default without one.
 */
#include "Game/Menus/Results/ResultsHost.h"

namespace
{

ResultsHost defaultHost;
ResultsHost* installedHost = nullptr;

} // namespace

ResultsHost& GetResultsHost()
{
    return installedHost != nullptr ? *installedHost : defaultHost;
}

void SetResultsHost(ResultsHost* host)
{
    installedHost = host;
}
