#include "Render/RenderResource.h"

#include <algorithm>
#include <vector>

namespace Pelvane
{

namespace
{
RenderResource* g_head = nullptr;

// Calls notify on each resource; the next one is looked up again after each
// call, starting from the head, so that a resource destroyed meanwhile is
// never reached. Each is notified once: those done are remembered.
template <typename Notify>
void NotifyAll(Notify notify)
{
    std::vector<RenderResource*> done;
    for (;;)
    {
        RenderResource* resource = g_head;
        while (resource != nullptr && std::find(done.begin(), done.end(), resource) != done.end())
            resource = resource->GetNext();
        if (resource == nullptr)
            return;
        done.push_back(resource);
        notify(*resource);
    }
}
}

RenderResource::RenderResource() : next(g_head)
{
    g_head = this;
}

RenderResource::~RenderResource()
{
    RenderResource** link = &g_head;
    while (*link != nullptr && *link != this)
        link = &(*link)->next;
    if (*link == this)
        *link = next;
    next = nullptr;
}

RenderResource* RenderResource::GetHead()
{
    return g_head;
}

void RenderResource::LoseAll()
{
    NotifyAll([](RenderResource& resource) { resource.OnResourceLost(); });
}

void RenderResource::RestoreAll()
{
    NotifyAll([](RenderResource& resource) { resource.OnResourceRestored(); });
}

} // namespace Pelvane
