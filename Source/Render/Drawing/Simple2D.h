// The layered batcher for 2-D drawing.
//
// Between Begin and Flush every immediate draw (DrawHelpers) is queued here
// instead of drawn: its texture, a copy of its vertices, its primitive type
// and the world transform of the moment, in the blended or the opaque list
// of the current layer, numbered in submission order across both lists.
// Flush draws the layers in index order, each with its own projection, the
// draws of a layer merged back into submission order, each pushed to a depth
// of its own spread over the range the caller gives.
//
// Consecutive draws of a layer that share texture, blending, depth function
// and blend factors are drawn with one call: the flush moves their vertices
// by their world transforms and depths on the CPU and streams them to the GPU
// together, so that the frame comes out as if each were drawn with its own
// world. SetMergeDraws(false) draws every record with its own call instead.
//
// Vertices are copied into the batch's arena, so a caller may free or reuse
// its array as soon as the draw call returns. Lists and transform records
// grow (with a logged warning) rather than overflow. Main thread only.
#pragma once

#include "Core/Math/Matrix4.h"
#include "Core/Memory/SmartPtr.h"
#include "Render/Device/Texture.h"
#include "Render/Models/MeshVertex.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Pelvane
{

class TextureAtlasPage;

// The transform and geometry of one queued draw.
struct Simple2DTransformRecord
{
    // When set and its texture is not null, that texture replaces the draw's
    // at flush time.
    TextureAtlasPage* atlasPage = nullptr;
    // The world transform when queued; the flush adds the draw's depth.
    Matrix4 world = Matrix4::Identity();
    // The draw's vertices: index of the first in the batch's vertex arena.
    uint32_t firstVertex = 0;
    uint32_t count = 0;
    uint32_t type = 0;
};

// One queued draw in a layer's list.
struct Simple2DDrawRecord
{
    static constexpr uint32_t KindVertexArray = 2;

    // Held by the batcher until the next Begin (see heldTextures).
    Texture* texture = nullptr;
    // Draws in the layer so far, both lists, this one included (1 first).
    uint32_t sequence = 0;
    // -1: the flush keeps its current depth function or blend factors.
    int32_t depthFunc = -1;
    int32_t blendSrc = -1;
    int32_t blendDst = -1;
    uint32_t kind = KindVertexArray;
    uint8_t blended = 0;
    // Index of its transform record.
    uint32_t transform = 0;
};

struct Simple2DLayer
{
    std::vector<Simple2DDrawRecord> blendedList;
    uint32_t blendedCount = 0;
    std::vector<Simple2DDrawRecord> opaqueList;
    uint32_t opaqueCount = 0;
    // The size each list was given by Initialise.
    uint32_t capacity = 0;
    // The projection the flush draws this layer with.
    Matrix4 matrix = Matrix4::Identity();
};

class Simple2D
{
public:
    static constexpr uint32_t DefaultCapacity = 1000;

    Simple2D() = default;
    ~Simple2D() { Shutdown(); }

    Simple2D(const Simple2D&) = delete;
    Simple2D& operator=(const Simple2D&) = delete;

    static Simple2D& GetInstance();

    // n + 1 layers (3 when n < 1), the last being the top layer. Layer i < n
    // gets capacities[i] records per list (1000 when capacities is null), the
    // top layer 1000; as many transform records as all of them together.
    void Initialise(int32_t n, const uint32_t* capacities);
    // Releases every texture reference and all storage.
    void Shutdown();

    // Starts a batch: empties every layer and releases the textures the last
    // batch held; every layer but the top one gets the identity matrix.
    void Begin();
    // Queues a draw in the current layer. Blended when blendFlag is 1, or 0
    // with a texture whose transparency flag is set; opaque otherwise. Null
    // or empty vertices queue nothing. Returns the transform record, valid
    // until the next draw is queued; null when nothing was queued.
    Simple2DTransformRecord* AddDraw(const SmartPtr<Texture>& texture, const MeshVertex* vertices, uint32_t count,
                                     uint32_t type, uint32_t blendFlag);
    // Queues a blended draw without a texture whose texture is the page's at
    // flush time.
    Simple2DTransformRecord* AddPagedDraw(TextureAtlasPage* page, const MeshVertex* vertices, uint32_t count,
                                          uint32_t type);
    // Ends the batch and draws it. depthRange (a, b): the first draw of a
    // layer lands near the fraction a of the layer's depth, the last exactly
    // at b. order is not used.
    void Flush(uint32_t order, const float depthRange[2]);

    // Loads the programs the flush draws merged records with, so that the
    // first flush need not compile them. Needs a current GL context; the
    // render device's Initialise calls it.
    void PreparePrograms();

    bool IsBatching() const { return batching; }
    int32_t GetLayerCount() const { return layerCount; }
    uint32_t GetTransformRecordCapacity() const { return static_cast<uint32_t>(transforms.size()); }
    uint32_t GetNextTransformRecord() const { return nextTransform; }
    int32_t GetCurrentLayer() const { return currentLayer; }
    // A layer outside 0 .. count - 1 is refused and logged.
    void SetCurrentLayer(int32_t layer);
    Simple2DLayer* GetLayer(int32_t index);
    const Simple2DTransformRecord& GetTransformRecord(uint32_t index) const { return transforms[index]; }
    const MeshVertex* GetVertices(const Simple2DTransformRecord& record) const
    {
        return vertexArena.data() + record.firstVertex;
    }
    const SmartPtr<Texture>& GetCurrentTexture() const { return currentTexture; }

    // On (the default): consecutive records that can share a draw call do.
    // Off: one draw call per record, each with its own world matrix.
    void SetMergeDraws(bool merge) { mergeDraws = merge; }
    bool GetMergeDraws() const { return mergeDraws; }

private:
    // A vertex of the merged stream: what the 2-D and unlit programs read of
    // a MeshVertex, without its normal.
    struct StreamVertex
    {
        float position[3];
        float colour[4];
        float uv[2];
    };
    // Plain values in storage the flush keeps from frame to frame, extended
    // without being cleared first.
    template <typename T>
    struct Scratch
    {
        std::unique_ptr<T[]> data;
        size_t size = 0;
        size_t capacity = 0;

        // n more elements at the end, to be written by the caller; the
        // storage grows when it must.
        T* Extend(size_t n)
        {
            if (size + n > capacity)
                Grow(size + n);
            T* at = data.get() + size;
            size += n;
            return at;
        }
        void Grow(size_t needed);
        void Release()
        {
            data.reset();
            size = capacity = 0;
        }
    };
    // Records of a layer that the flush draws with one call: their vertices,
    // already in layer space, are [first, first + count) of the stream and,
    // when indexed, their triangles [firstIndex, firstIndex + indexCount) of
    // the indices, counted from first.
    struct Batch
    {
        static constexpr uint32_t NoTransform = UINT32_MAX;
        // The most vertices an indexed batch can number.
        static constexpr uint32_t MaxIndexedVertices = 65536;

        Texture* texture = nullptr;
        uint32_t depthFunc = 0;
        uint32_t blendSrc = 0;
        uint32_t blendDst = 0;
        // GL mode; 0 for a record that draws nothing but still binds.
        uint32_t mode = 0;
        bool blended = false;
        // False for line strips and for a record drawn with its own world.
        bool mergeable = false;
        // Triangles drawn through the indices, each vertex they share
        // written once.
        bool indexed = false;
        // A record whose world cannot be applied on the CPU (it has a
        // projective part): its vertices are untransformed and this is the
        // transform record whose world the GPU applies.
        uint32_t ownWorld = NoTransform;
        uint32_t first = 0;
        uint32_t count = 0;
        uint32_t firstIndex = 0;
        uint32_t indexCount = 0;
    };
    // The depth function and blend factors of a layer: its defaults and the
    // values last set.
    struct LayerState
    {
        uint32_t defaultDepthFunc, defaultSrc, defaultDst;
        uint32_t depthFunc, src, dst;
    };

    Simple2DTransformRecord* Queue(Simple2DLayer& layer, bool blended, const MeshVertex* vertices, uint32_t count,
                                   uint32_t type, Simple2DDrawRecord*& record);
    void DrawLayer(Simple2DLayer& layer, float a, float b);
    // The head of the two lists with the smaller sequence; advances it.
    const Simple2DDrawRecord* NextRecord(const Simple2DLayer& layer, uint32_t& blendedAt, uint32_t& opaqueAt) const;
    void DrawRecord(const Simple2DDrawRecord& record);
    // The record's texture, or its atlas page's when the page has one.
    SmartPtr<Texture> ResolveTexture(const Simple2DDrawRecord& record) const;
    // Binds texture unless it is bound already (unbinding the current one).
    void SwitchTexture(Texture* texture);
    // Holds a reference to the texture of a draw being queued, unless the
    // last one held is the same.
    void HoldTexture(const SmartPtr<Texture>& texture);
    static void SetState(LayerState& state, uint32_t depthFunc, uint32_t src, uint32_t dst);
    // Adds the record (its world already holding its depth) to the layer's
    // batches and its vertices, in layer space, to the stream.
    void AddToBatches(const Simple2DDrawRecord& record, uint32_t depthFunc, uint32_t src, uint32_t dst);
    void DrawBatches(LayerState& state);
    // The number of the 2-D program for vertices in layer space, loading it
    // on first use; -1 when it cannot be used.
    int32_t LayerSpaceProgram(bool textured, bool alphaTest);

    bool batching = false;
    std::vector<Simple2DLayer> layers;
    std::vector<Simple2DTransformRecord> transforms;
    uint32_t nextTransform = 0;
    int32_t layerCount = 0;
    int32_t currentLayer = 0;
    SmartPtr<Texture> currentTexture;
    // The textures of the queued draws, each run of draws with the same one
    // holding it once, so that a caller may let go of its texture as soon
    // as the draw is queued; let go by Begin.
    std::vector<SmartPtr<Texture>> heldTextures;
    std::vector<MeshVertex> vertexArena;
    bool mergeDraws = true;
    std::vector<Batch> batches;
    Scratch<StreamVertex> stream;
    Scratch<uint16_t> indices;
    static constexpr int32_t ProgramNotLoaded = -2;
    static constexpr int32_t ProgramUnavailable = -1;
    // By [textured][alpha test on].
    int32_t layerSpacePrograms[2][2] = {{ProgramNotLoaded, ProgramNotLoaded}, {ProgramNotLoaded, ProgramNotLoaded}};
};

} // namespace Pelvane
