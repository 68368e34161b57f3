// A node of an atlas page's packing tree. A leaf with a non-zero key is a
// placed picture (an entry); leaves with a zero key are free space. Nodes are
// owned by their page; a node's index is its position in the page's list.
#pragma once

#include "Core/Math/Vector2.h"

#include <cstdint>

namespace Pelvane
{

class AtlasPage;

struct AtlasNode
{
    static constexpr uint32_t KeyBytes = 12;

    // A free leaf of exactly w x h somewhere below node, splitting leaves as
    // needed (new nodes join node's page); null when nothing fits.
    static AtlasNode* Insert(AtlasNode* node, int32_t w, int32_t h);

    // Gives a leaf two children, the first of them w wide or h high.
    static AtlasNode* Split(AtlasNode* node, int32_t w, int32_t h);

    bool IsLeaf() const { return childA == nullptr; }
    bool HasKey() const;

    int32_t width = 0;
    int32_t height = 0;
    float uMin = 0.0f;
    float vMin = 0.0f;
    float uMax = 0.0f;
    float vMax = 0.0f;
    // Free for the entry's user; atlas files carry the first two.
    Vector2 extra[3] = {};
    uint8_t key[KeyBytes] = {};
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    AtlasPage* page = nullptr;
    uint32_t index = 0;
    AtlasNode* childA = nullptr;
    AtlasNode* childB = nullptr;
};

} // namespace Pelvane
