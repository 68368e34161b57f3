#include "Render/RenderResource.h"

namespace Pelvane
{

namespace
{
RenderResource* g_head = nullptr;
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

} // namespace Pelvane
