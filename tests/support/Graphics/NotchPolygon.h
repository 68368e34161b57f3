// A polygon with a notch cut into its top edge, for screens that tests
// display: the outline (0, 0), (w / 2, h / 2), (w, 0), (w, h), (0, h) of its
// own width w and height h, in opaque white. Its second corner is reflex,
// the case the polygon's ear clipping must not cut across. Tests add it to
// a displayed tree themselves.
#pragma once

#include "UI/Components/Visual/ComponentPolygon.h"

#include <vector>

class NotchPolygon : public KestUI::ComponentPolygon
{
public:
    void BuildOutline(std::vector<Pelvane::MeshVertex>& outline) override
    {
        const float w = GetWidth();
        const float h = GetHeight();
        const float corners[5][2] = {{0, 0}, {w * 0.5f, h * 0.5f}, {w, 0}, {w, h}, {0, h}};
        for (const auto& corner : corners)
        {
            Pelvane::MeshVertex vertex{};
            vertex.position[0] = corner[0];
            vertex.position[1] = corner[1];
            for (float& channel : vertex.colour)
                channel = 255.0f;
            outline.push_back(vertex);
        }
    }
};
