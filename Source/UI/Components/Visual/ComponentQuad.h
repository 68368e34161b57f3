// A plain coloured quad: fills its clipped rectangle with its inherited
// colour, drawn with the UI manager's 1 x 1 white texture as a triangle fan.
// Its clip polygon is computed even when "clipsChildren" is false, since it
// is what the quad draws.
#pragma once

#include "Render/Models/MeshVertex.h"
#include "UI/Components/Visual/ComponentVisual.h"

#include <vector>

namespace KestUI
{

class ComponentQuad : public ComponentVisual
{
public:
    ComponentQuad();
    ~ComponentQuad() override;

    // The visual's refresh, then the vertices from the clip polygon (in
    // reverse order, in the inherited colour); none while the clip polygon
    // has fewer than 3 vertices.
    void Update(float dt) override;
    // Queues the vertices with the 2-D batcher (drawn at once when no batch
    // is open), in UI space: the draw pass has set the UI projection.
    void Draw(UIDrawBatch batch) override;
    // The local rectangle with texture coordinates (0, 0) to (1, 1).
    void GetLocalPolygon(UIPolygon& out) override;

    const std::vector<Pelvane::MeshVertex>& GetQuadVertices() const { return vertices; }

private:
    std::vector<Pelvane::MeshVertex> vertices;
};

} // namespace KestUI
