/*
 * Gathers triangles in one vertex array and notes which stretch of it is drawn with which texture
 * and blend mode. An append calls OpenRun to mark the start, adds its vertices and calls CloseRun,
 * which works out the count from the array's growth. Runs hold offsets rather than pointers,
 * because the array may move as it grows. Draw submits the runs in the order they were appended,
 * so later shapes come after earlier ones.
 */
#include "UI/Components/Visual/TriangleBatchList.h"

#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/Simple2D.h"
#include "Render/Models/MeshData.h"

namespace KestUI
{

void TriangleBatchList::Clear()
{
    // The vectors keep their capacity, so rebuilding a shape of similar size need not allocate the
    // arrays again.
    runs.clear();
    vertices.clear();
    runStart = 0;
    runOpen = false;
}

void TriangleBatchList::AddTriangleFan(const Pelvane::MeshVertex* fan, size_t count,
                                       const Pelvane::SmartPtr<Pelvane::Texture>& texture, uint32_t blendMode)
{
    if (fan == nullptr || count < 3)
        return;
    OpenRun();
    // A fan of count vertices makes count - 2 triangles: 4 vertices give 2 triangles and 6 list
    // entries. The fan must not point into this list's own vertices, since this call may move
    // them.
    vertices.reserve(vertices.size() + (count - 2) * 3);
    for (size_t i = 1; i + 1 < count; ++i)
    {
        vertices.push_back(fan[0]);
        vertices.push_back(fan[i]);
        vertices.push_back(fan[i + 1]);
    }
    CloseRun(texture, blendMode);
}

void TriangleBatchList::AddTriangles(const Pelvane::MeshVertex* triangles, size_t triangleCount,
                                     const Pelvane::SmartPtr<Pelvane::Texture>& texture, uint32_t blendMode)
{
    if (triangles == nullptr || triangleCount == 0)
        return;
    OpenRun();
    // The source must hold triangleCount * 3 vertices and lie outside this list, as a vector
    // cannot insert a range of itself.
    vertices.insert(vertices.end(), triangles, triangles + triangleCount * 3);
    CloseRun(texture, blendMode);
}

void TriangleBatchList::OpenRun()
{
    runStart = static_cast<uint32_t>(vertices.size());
    runOpen = true;
}

void TriangleBatchList::CloseRun(const Pelvane::SmartPtr<Pelvane::Texture>& texture, uint32_t blendMode)
{
    const auto count = static_cast<uint32_t>(vertices.size()) - runStart;
    if (!runs.empty())
    {
        Run& last = runs.back();
        // Only the last run is a candidate, which preserves draw order: textures A, B, A stay
        // three runs. The last test keeps a run one unbroken range; 6 vertices at 0 followed by 6
        // at 6 become 12 at 0.
        if (last.texture.Get() == texture.Get() && last.blendMode == blendMode &&
            last.firstVertex + last.vertexCount == runStart)
        {
            last.vertexCount += count;
            runOpen = false;
            return;
        }
    }
    Run run;
    run.firstVertex = runStart;
    run.vertexCount = count;
    run.texture = texture;
    run.blendMode = blendMode;
    runs.push_back(std::move(run));
    runOpen = false;
}

void TriangleBatchList::Draw() const
{
    Pelvane::Simple2D& batcher = Pelvane::Simple2D::GetInstance();
    const bool batching = batcher.IsBatching();
    for (const Run& run : runs)
    {
        const Pelvane::MeshVertex* first = vertices.data() + run.firstVertex;
        if (batching)
            batcher.AddDraw(run.texture, first, run.vertexCount, Pelvane::PrimitiveTriangleList, run.blendMode);
        else
            Pelvane::DrawHelpers::DrawPrimitives(first, run.vertexCount, Pelvane::PrimitiveTriangleList,
                                                 run.blendMode, nullptr, run.texture);
    }
}

} // namespace KestUI
