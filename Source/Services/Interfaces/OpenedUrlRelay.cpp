#include "Services/Interfaces/OpenedUrlRelay.h"

#include <algorithm>
#include <utility>

namespace Pelvane
{

OpenedUrlRelay& OpenedUrlRelay::GetInstance()
{
    static OpenedUrlRelay relay;
    return relay;
}

void OpenedUrlRelay::HandleOpenedUrl(const char* url)
{
    pendingUrl = url != nullptr ? url : "";
    if (ready)
    {
        DeliverPendingUrl();
    }
}

void OpenedUrlRelay::DeliverPendingUrl()
{
    ready = true;
    if (pendingUrl.empty())
    {
        return;
    }
    // Taken out before the calls, so that a URL a listener opens is neither
    // lost nor delivered twice.
    const std::string url = std::move(pendingUrl);
    pendingUrl.clear();
    const std::vector<Listener> snapshot = listeners;
    for (const Listener& listener : snapshot)
    {
        // A listener removed by an earlier one is not called any more.
        if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
        {
            listener.Call(url.c_str());
        }
    }
}

void OpenedUrlRelay::AddOpenedUrlListener(const Listener& listener)
{
    listeners.push_back(listener);
}

void OpenedUrlRelay::RemoveOpenedUrlListener(const Listener& listener)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void OpenedUrlRelay::Reset()
{
    pendingUrl.clear();
    ready = false;
}

void HandleOpenedUrl(const char* url)
{
    OpenedUrlRelay::GetInstance().HandleOpenedUrl(url);
}

void DeliverPendingUrl()
{
    OpenedUrlRelay::GetInstance().DeliverPendingUrl();
}

void AddOpenedUrlListener(const OpenedUrlRelay::Listener& listener)
{
    OpenedUrlRelay::GetInstance().AddOpenedUrlListener(listener);
}

} // namespace Pelvane
