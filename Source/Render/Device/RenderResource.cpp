#include "Render/Device/RenderResource.h"

#include <algorithm>
#include <vector>

namespace Pelvane
{

namespace
{
RenderResource* g_head = nullptr;

// The resources of a walk in progress, taken when it began; a resource
// destroyed during the walk clears its entry, so it is never reached.
std::vector<RenderResource*>* g_walk = nullptr;

// Calls notify once on each resource that exists when the walk begins and
// still exists when its turn comes. Resources made during the walk are left
// out: they are made for the state the walk brings about.
template <typename Notify>
void NotifyAll(Notify notify)
{
    std::vector<RenderResource*> resources;
    for (RenderResource* resource = g_head; resource != nullptr; resource = resource->GetNext())
        resources.push_back(resource);
    std::vector<RenderResource*>* const outer = g_walk;
    g_walk = &resources;
    for (RenderResource* resource : resources)
    {
        if (resource != nullptr)
            notify(*resource);
    }
    g_walk = outer;
}
}

RenderResource::RenderResource() : next(g_head)
{
    g_head = this;
}

RenderResource::~RenderResource()
{
    if (g_walk != nullptr)
        std::replace(g_walk->begin(), g_walk->end(), this, static_cast<RenderResource*>(nullptr));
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
