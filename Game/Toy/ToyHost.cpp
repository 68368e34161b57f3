/*
 * Hands out one shared host, a static default unless another is installed; the installed object is
 * not owned here.
 */
#include "Game/Toy/ToyHost.h"

namespace
{

ToyHost defaultHost;
ToyHost* installedHost = nullptr;

} // namespace

ToyHost& GetToyHost()
{
    return installedHost != nullptr ? *installedHost : defaultHost;
}

void SetToyHost(ToyHost* host)
{
    installedHost = host;
}
