/*
 * Finds room for a picture by walking a page's tree to the first free leaf that is large enough,
 * then cutting that leaf down to the exact size. Cut-off parts stay in the tree as free leaves for
 * later requests. The caller must give the returned leaf a key, or it still counts as free.
 */
#include "Picture/Atlas/AtlasNode.h"

#include "Picture/Atlas/AtlasPage.h"

#include <vector>

namespace Pelvane
{

bool AtlasNode::HasKey() const
{
    for (uint8_t b : key)
    {
        if (b != 0)
        {
            return true;
        }
    }
    return false;
}

AtlasNode* AtlasNode::Split(AtlasNode* node, int32_t w, int32_t h)
{
    const int32_t nodeWidth = node->x1 - node->x0;
    const int32_t nodeHeight = node->y1 - node->y0;
    // New nodes join the end of the page's list, so children get higher indices than their parent,
    // as the atlas file requires.
    AtlasNode* a = node->page->AddNode();
    AtlasNode* b = node->page->AddNode();
    const int32_t dw = nodeWidth - w;
    const int32_t dh = nodeHeight - h;
    // Cuts across the side with more room to spare. For 30 x 20 in a 100 x 80 leaf, 70 and 60 are
    // spare, so the first child is 30 x 80; splitting that gives 30 x 20.
    if (dw <= dh)
    {
        a->x0 = node->x0, a->y0 = node->y0, a->x1 = node->x1, a->y1 = node->y0 + h;
        b->x0 = node->x0, b->y0 = node->y0 + h, b->x1 = node->x1, b->y1 = node->y1;
    }
    else
    {
        a->x0 = node->x0, a->y0 = node->y0, a->x1 = node->x0 + w, a->y1 = node->y1;
        b->x0 = node->x0 + w, b->y0 = node->y0, b->x1 = node->x1, b->y1 = node->y1;
    }
    node->childA = a;
    node->childB = b;
    return a;
}

AtlasNode* AtlasNode::Insert(AtlasNode* root, int32_t w, int32_t h)
{
    // Depth-first, childA before childB, without recursion: trees read from
    // files may be deep.
    std::vector<AtlasNode*> pending{root};
    while (!pending.empty())
    {
        AtlasNode* node = pending.back();
        pending.pop_back();
        if (!node->IsLeaf())
        {
            // Pushed first so that childA is taken off first.
            pending.push_back(node->childB);
            pending.push_back(node->childA);
            continue;
        }
        const int32_t nodeWidth = node->x1 - node->x0;
        const int32_t nodeHeight = node->y1 - node->y0;
        if (node->HasKey() || nodeWidth < w || nodeHeight < h)
        {
            continue;
        }
        // Each split leaves a child of exactly the requested height or width,
        // so at most two splits reach the exact fit.
        while (node->x1 - node->x0 != w || node->y1 - node->y0 != h)
        {
            node = Split(node, w, h);
        }
        return node;
    }
    return nullptr;
}

} // namespace Pelvane
