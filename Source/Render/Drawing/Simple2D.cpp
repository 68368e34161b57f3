/*
 * Queues 2-D draws into layers and later draws them layer by layer, in the order they were queued.
 * Initialise sizes the layers; then, for each batch, Begin empties them, AddDraw and AddPagedDraw
 * copy vertices and the current world into shared arrays, and Flush draws the result. DrawLayer
 * gives each record a depth from its place in the queue, then either draws it alone or lets
 * AddToBatches join it to its predecessor, after which DrawBatches uploads and draws the joined
 * runs. Textures are held from queueing until the next Begin, because records and batches keep
 * plain pointers to them.
 */
#include "Render/Drawing/Simple2D.h"

#include "Core/Log.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDevice.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Device/RenderResource.h"
#include "Render/Device/ShaderManager.h"
#include "Render/Device/TextureAtlasPage.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/RenderTransforms.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace Pelvane
{

namespace
{

// Vertices reserved per transform record, so that a batch of quads never
// reallocates the arena.
constexpr uint32_t kReservedVerticesPerDraw = 6;

// The z of the point (0, 0, z) taken through m, after the divide by w; false
// when the point lands at infinity.
bool TransformDepth(const Matrix4& m, float z, float& out)
{
    // For the row vector (0, 0, z, 1) just rows 2 and 3 of the matrix contribute.
    const float zz = z * m.At(2, 2) + m.At(3, 2);
    const float w = z * m.At(2, 3) + m.At(3, 3);
    if (w == 0.0f || !std::isfinite(zz / w))
        return false;
    out = zz / w;
    return true;
}

// The GL buffers the merged draws stream their vertices through, used in
// turn so that an upload seldom has to wait for an earlier layer's draws to
// finish with the store it writes (GL keeps the result right either way).
// Each keeps its storage and grows it when a layer needs more, so that most
// uploads allocate nothing. Kept for the life of the program; a lost context
// takes the names with it.
class StreamBuffers : public RenderResource
{
public:
    static constexpr uint32_t Count = 4;

    void OnResourceLost() override
    {
        // The names are dropped without a delete call, since they went with the context. The zero
        // capacity makes the next Upload allocate storage again.
        for (Buffer& buffer : buffers)
            buffer = Buffer{};
    }
    // Nothing to rebuild: Upload creates names and storage when it needs them.
    void OnResourceRestored() override {}

    // Binds the next buffer to target and fills it with bytes.
    void Upload(GLenum target, const void* data, size_t bytes)
    {
        Buffer& buffer = buffers[cursor];
        cursor = (cursor + 1) % Count;
        if (buffer.name == 0)
            glGenBuffers(1, &buffer.name);
        // The buffer stays bound after Upload returns; the attribute pointers and draw calls that
        // follow rely on that.
        glBindBuffer(target, buffer.name);
        if (bytes > buffer.capacity)
        {
            // At least doubled: a capacity of 1000 bytes becomes 2000 for an upload of 1200, and
            // 3000 for one of 3000.
            buffer.capacity = std::max(bytes, buffer.capacity * 2);
            glBufferData(target, static_cast<GLsizeiptr>(buffer.capacity), nullptr, GL_STREAM_DRAW);
        }
        if (bytes > 0)
            glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
    }

private:
    struct Buffer
    {
        GLuint name = 0;
        size_t capacity = 0;
    };
    Buffer buffers[Count];
    uint32_t cursor = 0;
};

bool IsIdentity(const Matrix4& matrix)
{
    const Matrix4 identity = Matrix4::Identity();
    // An exact comparison. A matrix that is off by a rounding error counts as not identity, which
    // merely sends DrawBatches to the unlit programs.
    return std::equal(matrix.m, matrix.m + 16, identity.m);
}

StreamBuffers& Stream()
{
    static StreamBuffers buffers;
    return buffers;
}

// Indices rotate through buffers of their own, so a buffer name is used with one target, and this
// cursor moves on only when a layer has indices.
StreamBuffers& IndexStream()
{
    static StreamBuffers buffers;
    return buffers;
}

bool SameVertex(const MeshVertex& a, const MeshVertex& b)
{
    // Compared as bytes, so 0.0 and -0.0 differ. Such a miss costs one extra vertex and leaves the
    // picture the same.
    return std::memcmp(&a, &b, sizeof(MeshVertex)) == 0;
}

} // namespace

Simple2D& Simple2D::GetInstance()
{
    static Simple2D instance;
    return instance;
}

void Simple2D::Initialise(int32_t n, const uint32_t* capacities)
{
    // Allows a second Initialise, but whatever was queued is lost.
    Shutdown();
    // The n layers of the caller plus the top one, or three in all when n is below 1. With n = 2
    // and capacities {100, 50}, the layers hold 100, 50 and DefaultCapacity; a non-null capacities
    // needs n entries.
    layerCount = n < 1 ? 3 : n + 1;
    layers.resize(static_cast<size_t>(layerCount));
    uint32_t total = 0;
    for (int32_t i = 0; i < layerCount; ++i)
    {
        const bool top = i == layerCount - 1;
        const uint32_t capacity = top || capacities == nullptr || i >= n ? DefaultCapacity : capacities[i];
        Simple2DLayer& layer = layers[static_cast<size_t>(i)];
        layer.blendedList.resize(capacity);
        layer.opaqueList.resize(capacity);
        layer.capacity = capacity;
        total += capacity;
    }
    // One transform record per unit of capacity, shared by the blended and opaque lists of all
    // layers. Since each list alone has the full capacity, the records can run out before the
    // lists do; Queue then grows them.
    transforms.resize(total);
    vertexArena.reserve(static_cast<size_t>(total) * kReservedVerticesPerDraw);
    nextTransform = 0;

    // The top layer maps the virtual 480 x 320 screen, centred on the origin,
    // to clip space, and depth z to z / 1001.
    const float eye[3] = {0.0f, 0.0f, 1.0f};
    const float up[3] = {0.0f, 1.0f, 0.0f};
    const float target[3] = {0.0f, 0.0f, 0.0f};
    Matrix34 view34;
    BuildLookAt(eye, up, target, view34);
    Matrix4 view;
    Matrix4::FromMatrix34(view34, view);
    Matrix4 projection;
    // The view moves z by -1 and near is -1, so the two cancel: z = 0 gives (-1 + 1) / 1001 = 0
    // and z = 1001 gives 1. Across, x = 240 gives 1.
    RenderTransforms::BuildOrtho(160.0f, -160.0f, -240.0f, 240.0f, -1.0f, 1000.0f, projection);
    Matrix4::Multiply(view, projection, layers.back().matrix);
}

void Simple2D::Shutdown()
{
    // clear keeps a vector's capacity, so shrink_to_fit follows to ask for the memory back too.
    layers.clear();
    layers.shrink_to_fit();
    transforms.clear();
    transforms.shrink_to_fit();
    vertexArena.clear();
    vertexArena.shrink_to_fit();
    heldTextures.clear();
    heldTextures.shrink_to_fit();
    batches.clear();
    batches.shrink_to_fit();
    stream.Release();
    indices.Release();
    // Forgetting the numbers makes LayerSpaceProgram look the programs up again, including those
    // it had marked unavailable.
    for (auto& pair : layerSpacePrograms)
        pair[0] = pair[1] = ProgramNotLoaded;
    currentTexture = nullptr;
    nextTransform = 0;
    // With no layers AddDraw and AddPagedDraw drop their draws and Flush returns early.
    // currentLayer keeps its value, so after an Initialise with fewer layers it can be out of
    // range until SetCurrentLayer is called.
    layerCount = 0;
    batching = false;
}

void Simple2D::Begin()
{
    batching = true;
    for (int32_t i = 0; i < layerCount; ++i)
    {
        Simple2DLayer& layer = layers[static_cast<size_t>(i)];
        // Resetting the counts is enough: the old records stay allocated and Queue overwrites
        // their fields.
        layer.blendedCount = 0;
        layer.opaqueCount = 0;
        // The top layer keeps the matrix Initialise gave it. The others start from the identity at
        // every Begin, so a matrix set on them through GetLayer lasts for one batch.
        if (i != layerCount - 1)
            layer.matrix = Matrix4::Identity();
    }
    nextTransform = 0;
    vertexArena.clear();
    // The last batch's textures are not needed any more.
    heldTextures.clear();
}

void Simple2D::SetCurrentLayer(int32_t layer)
{
    // A refused number leaves the layer chosen before in place.
    if (layer < 0 || layer >= layerCount)
    {
        PELVANE_LOG_ERROR("Simple2D: there is no layer %d (%d layers)", layer, layerCount);
        return;
    }
    currentLayer = layer;
}

Simple2DLayer* Simple2D::GetLayer(int32_t index)
{
    if (index < 0 || index >= layerCount)
        return nullptr;
    // The pointer is good until the next Initialise or Shutdown, which replace the layers.
    return &layers[static_cast<size_t>(index)];
}

// Takes the next free record of the chosen list and the next free transform record, and copies the
// vertices into the arena. Both the returned pointer and record point into vectors that a later
// Queue may grow, so use them before queueing another draw.
Simple2DTransformRecord* Simple2D::Queue(Simple2DLayer& layer, bool blended, const MeshVertex* vertices,
                                         uint32_t count, uint32_t type, Simple2DDrawRecord*& record)
{
    std::vector<Simple2DDrawRecord>& list = blended ? layer.blendedList : layer.opaqueList;
    uint32_t& used = blended ? layer.blendedCount : layer.opaqueCount;
    if (used == list.size())
    {
        PELVANE_LOG_WARNING("Simple2D: the %s list of layer %d is full at %u draws; growing it",
                            blended ? "blended" : "opaque", currentLayer, used);
        list.resize(list.empty() ? 16 : list.size() * 2);
    }
    if (nextTransform == transforms.size())
    {
        PELVANE_LOG_WARNING("Simple2D: all %u transform records are in use; growing them", nextTransform);
        transforms.resize(transforms.empty() ? 16 : transforms.size() * 2);
    }

    record = &list[used++];
    record->blended = blended ? 1 : 0;
    // The count was raised just above, so sequence starts at 1 and runs across both lists: a
    // blended, an opaque and a blended draw get 1, 2 and 3. NextRecord and the depths in DrawLayer
    // depend on this.
    record->sequence = layer.blendedCount + layer.opaqueCount;
    // A negative value stands for the device's own setting, which DrawLayer reads when the layer
    // is drawn.
    record->depthFunc = -1;
    record->blendSrc = -1;
    record->blendDst = -1;
    record->kind = Simple2DDrawRecord::KindVertexArray;
    record->transform = nextTransform;

    Simple2DTransformRecord& transform = transforms[nextTransform++];
    transform.atlasPage = nullptr;
    // Copied now, so later changes to the world slot do not move a draw already queued.
    transform.world = RenderTransforms::GetInstance().GetMatrix(RenderTransforms::WorldSlot);
    // Kept as an index rather than a pointer, because the insert below may move the arena.
    transform.firstVertex = static_cast<uint32_t>(vertexArena.size());
    transform.count = count;
    transform.type = type;
    vertexArena.insert(vertexArena.end(), vertices, vertices + count);
    return &transform;
}

Simple2DTransformRecord* Simple2D::AddDraw(const SmartPtr<Texture>& texture, const MeshVertex* vertices,
                                           uint32_t count, uint32_t type, uint32_t blendFlag)
{
    if (vertices == nullptr || count == 0)
        return nullptr;
    if (currentLayer < 0 || currentLayer >= layerCount)
    {
        PELVANE_LOG_ERROR("Simple2D: a draw for layer %d of %d was dropped", currentLayer, layerCount);
        return nullptr;
    }
    // A blendFlag of 1 forces blending, 0 leaves it to the texture's transparency (no texture
    // means opaque), and other values mean opaque.
    const bool blended = blendFlag == 1 || (blendFlag == 0 && texture && texture->transparency != 0);
    Simple2DDrawRecord* record = nullptr;
    Simple2DTransformRecord* transform =
        Queue(layers[static_cast<size_t>(currentLayer)], blended, vertices, count, type, record);
    // The record keeps a plain pointer; the reference taken by HoldTexture keeps the texture alive
    // until the flush.
    record->texture = texture.Get();
    if (texture)
        HoldTexture(texture);
    return transform;
}

void Simple2D::HoldTexture(const SmartPtr<Texture>& texture)
{
    // Checks just the last entry, which catches runs of the same texture cheaply. A, A, B, A is
    // stored as A, B, A; the repeat costs one more reference and does no harm.
    if (heldTextures.empty() || heldTextures.back().Get() != texture.Get())
        heldTextures.push_back(texture);
}

Simple2DTransformRecord* Simple2D::AddPagedDraw(TextureAtlasPage* page, const MeshVertex* vertices, uint32_t count,
                                                uint32_t type)
{
    if (vertices == nullptr || count == 0)
        return nullptr;
    if (currentLayer < 0 || currentLayer >= layerCount)
    {
        PELVANE_LOG_ERROR("Simple2D: a draw for layer %d of %d was dropped", currentLayer, layerCount);
        return nullptr;
    }
    Simple2DDrawRecord* record = nullptr;
    // Paged draws go to the blended list whatever their texture holds.
    Simple2DTransformRecord* transform =
        Queue(layers[static_cast<size_t>(currentLayer)], true, vertices, count, type, record);
    record->texture = nullptr;
    // The page's texture is asked for when the layer is drawn, not here, so the draw uses
    // whichever texture the page has by then.
    transform->atlasPage = page;
    return transform;
}

void Simple2D::Flush(uint32_t, const float depthRange[2])
{
    batching = false;
    // Other code may have bound textures since the last flush, so the first SwitchTexture here
    // must not take the old one as still bound.
    currentTexture = nullptr;
    if (layerCount < 1)
        return;

    // The vertices live in client memory; no array buffer may be bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    RenderTransforms& renderTransforms = RenderTransforms::GetInstance();
    // Draws capture the current world when they are queued, so the world a
    // flush leaves behind must not carry its depth offsets: the next batch's
    // draws would sink a little further every frame.
    const Matrix4 worldBefore = renderTransforms.GetMatrix(RenderTransforms::WorldSlot);
    // Layers are drawn by rising index, which puts the top layer last.
    for (Simple2DLayer& layer : layers)
    {
        if (layer.blendedCount == 0 && layer.opaqueCount == 0)
            continue;
        renderTransforms.SetMatrix(RenderTransforms::ProjectionSlot, layer.matrix);
        renderTransforms.SetMatrix(RenderTransforms::ViewSlot, Matrix4::Identity());
        renderTransforms.LoadIdentity(RenderTransforms::WorldSlot);
        renderTransforms.Apply(false);
        DrawLayer(layer, depthRange[0], depthRange[1]);
    }
    // Restores the slot without an Apply. The projection and view slots keep the values of the
    // last layer drawn.
    renderTransforms.SetMatrix(RenderTransforms::WorldSlot, worldBefore);
    if (currentTexture)
        Texture::Unbind(1);
}

void Simple2D::DrawLayer(Simple2DLayer& layer, float a, float b)
{
    // Also keeps total above zero for the division below.
    if (layer.blendedCount == 0 && layer.opaqueCount == 0)
        return;
    RenderDevice& device = RenderDevice::GetInstance();
    RenderTransforms& renderTransforms = RenderTransforms::GetInstance();
    LayerState state;
    // The device's settings on entry serve twice: as the values for records that set none, and as
    // what is put back once the layer is drawn.
    state.defaultDepthFunc = state.depthFunc = device.GetDepthFunc();
    state.defaultSrc = state.src = device.GetBlendSrc();
    state.defaultDst = state.dst = device.GetBlendDst();

    renderTransforms.Apply(false);
    // The layer-space depths of the clip depths 0 and 1.
    Matrix4 toClip;
    // Flush has set the view to the identity, so this is the layer's own matrix. For the top layer
    // the inverse gives zA = 0 and zB = 1001.
    Matrix4::Multiply(renderTransforms.GetMatrix(RenderTransforms::ProjectionSlot),
                      renderTransforms.GetMatrix(RenderTransforms::ViewSlot), toClip);
    Matrix4 fromClip;
    float zA = 0.0f;
    float zB = 0.0f;
    if (!Matrix4::Inverse(toClip, fromClip) || !TransformDepth(fromClip, 0.0f, zA) ||
        !TransformDepth(fromClip, 1.0f, zB))
    {
        PELVANE_LOG_ERROR("Simple2D: a layer's projection cannot be inverted; its draws get no depth");
        // Equal ends make z zero for each record, so the draws still happen and keep the depth of
        // their own world.
        zA = zB = 0.0f;
    }

    batches.clear();
    stream.size = 0;
    indices.size = 0;
    const float total = static_cast<float>(layer.blendedCount + layer.opaqueCount);
    uint32_t blendedAt = 0;
    uint32_t opaqueAt = 0;
    while (const Simple2DDrawRecord* record = NextRecord(layer, blendedAt, opaqueAt))
    {
        // The last draw lands on b and earlier ones step from there towards a. With a = 0, b = 1
        // and four draws, sequences 1 to 4 give 0.25, 0.5, 0.75 and 1.
        const float fraction = b + (a - b) * (1.0f - static_cast<float>(record->sequence) / total);
        const float z = zA + (zB - zA) * fraction;
        const uint32_t depthFunc =
            record->depthFunc < 0 ? state.defaultDepthFunc : static_cast<uint32_t>(record->depthFunc);
        const uint32_t src = record->blendSrc < 0 ? state.defaultSrc : static_cast<uint32_t>(record->blendSrc);
        const uint32_t dst = record->blendDst < 0 ? state.defaultDst : static_cast<uint32_t>(record->blendDst);

        // world x (a move by z along the depth axis).
        Matrix4& world = transforms[record->transform].world;
        // For a world with last column (0, 0, 0, 1) this changes m[14] alone. The stored record
        // itself is altered, so drawing the same layer twice without a new Begin would add the
        // offset twice.
        for (int row = 0; row < 4; ++row)
            world.m[row * 4 + 2] += world.m[row * 4 + 3] * z;

        if (mergeDraws)
        {
            // No device state is touched here: it travels with the batch, and DrawBatches sets it
            // just before drawing.
            AddToBatches(*record, depthFunc, src, dst);
        }
        else
        {
            SetState(state, depthFunc, src, dst);
            DrawRecord(*record);
        }
    }
    if (mergeDraws)
        DrawBatches(state);
    // Hands the device back with the depth function and blend factors it had before the layer.
    SetState(state, state.defaultDepthFunc, state.defaultSrc, state.defaultDst);
}

// Skips device calls that would change nothing. This works as long as state mirrors the device, so
// depth and blend changes within a layer have to go through here.
void Simple2D::SetState(LayerState& state, uint32_t depthFunc, uint32_t src, uint32_t dst)
{
    RenderDevice& device = RenderDevice::GetInstance();
    if (depthFunc != state.depthFunc)
    {
        device.SetDepthFunc(depthFunc);
        state.depthFunc = depthFunc;
    }
    if (src != state.src || dst != state.dst)
    {
        device.SetBlend(src, dst);
        state.src = src;
        state.dst = dst;
    }
}

// Merges the two lists back into queue order. Each is already sorted by sequence, so comparing
// their heads is enough: blended 1 and 3 with opaque 2 come out as 1, 2, 3. Null means both are
// used up.
const Simple2DDrawRecord* Simple2D::NextRecord(const Simple2DLayer& layer, uint32_t& blendedAt,
                                               uint32_t& opaqueAt) const
{
    const bool blendedLeft = blendedAt < layer.blendedCount;
    const bool opaqueLeft = opaqueAt < layer.opaqueCount;
    if (!blendedLeft && !opaqueLeft)
        return nullptr;
    if (blendedLeft &&
        (!opaqueLeft || layer.blendedList[blendedAt].sequence < layer.opaqueList[opaqueAt].sequence))
        return &layer.blendedList[blendedAt++];
    return &layer.opaqueList[opaqueAt++];
}

SmartPtr<Texture> Simple2D::ResolveTexture(const Simple2DDrawRecord& record) const
{
    const TextureAtlasPage* page = transforms[record.transform].atlasPage;
    if (page != nullptr)
    {
        SmartPtr<Texture> paged = page->GetTexture();
        if (paged)
            return paged;
    }
    // Reached without a page, or when the page has no texture yet. For a paged draw this is null,
    // and the draw is then untextured.
    return record.texture;
}

void Simple2D::SwitchTexture(Texture* texture)
{
    // currentTexture holds a reference, so a new texture cannot appear at the same address and
    // pass for the bound one.
    if (texture == currentTexture.Get())
        return;
    if (currentTexture)
        Texture::Unbind(texture ? 0 : 1);
    if (texture)
        texture->Bind();
    currentTexture = texture;
}

void Simple2D::DrawRecord(const Simple2DDrawRecord& record)
{
    const Simple2DTransformRecord& transform = transforms[record.transform];
    const SmartPtr<Texture> texture = ResolveTexture(record);
    // Switched before the primitive type is checked, so a record that draws nothing still changes
    // the bound texture. DrawBatches keeps the same order.
    SwitchTexture(texture.Get());

    uint32_t mode = 0;
    if (!DrawHelpers::PrimitiveMode(transform.type, mode))
        return;

    RenderDevice& device = RenderDevice::GetInstance();
    device.SetBlendEnabled(record.blended != 0);
    device.SetColour(Colour::White);
    RenderTransforms& renderTransforms = RenderTransforms::GetInstance();
    renderTransforms.SetMatrix(RenderTransforms::WorldSlot, transform.world);
    // World and texture matrices suffice, as DrawLayer has already handed over projection and
    // view. It must precede UseProgram, which uploads them.
    renderTransforms.Apply(true);

    ShaderManager& shaders = ShaderManager::GetInstance();
    shaders.UseProgram(RenderDeviceGLES::GetInstance().GetUnlitProgram(static_cast<bool>(texture)));
    const ShaderProgram* program = shaders.GetCurrentProgram();
    if (program == nullptr)
        return;
    // The pointers lead straight into the vertex arena, which needs the array buffer unbound, as
    // Flush left it.
    DrawHelpers::PointAttributes(*program, GetVertices(transform));
    glDrawArrays(mode, 0, static_cast<GLsizei>(transform.count));
    device.CountDrawCall();
}

// Appends one record to the layer's vertex and index streams, joining the last batch when state,
// texture and primitive allow and opening a new batch otherwise. Records must arrive in draw
// order.
void Simple2D::AddToBatches(const Simple2DDrawRecord& record, uint32_t depthFunc, uint32_t src, uint32_t dst)
{
    const Simple2DTransformRecord& transform = transforms[record.transform];
    // The record's texture is held until the next Begin; so is a page's.
    Texture* texture = record.texture;
    if (transform.atlasPage != nullptr)
    {
        const SmartPtr<Texture> paged = transform.atlasPage->GetTexture();
        if (paged)
        {
            // The batch stores a plain pointer, and the local reference ends with this block.
            HoldTexture(paged);
            texture = paged.Get();
        }
    }
    uint32_t mode = 0;
    const bool draws = DrawHelpers::PrimitiveMode(transform.type, mode);
    const Matrix4& world = transform.world;
    const uint32_t count = transform.count;
    // A world whose last column is (0, 0, 0, 1) leaves w at 1: the CPU can
    // apply it and the GPU's identity world then changes nothing.
    const bool affine = world.m[3] == 0.0f && world.m[7] == 0.0f && world.m[11] == 0.0f && world.m[15] == 1.0f;
    // Triangles, strips and fans become indexed triangle lists, unless the
    // record alone has more vertices than an indexed draw can reach: then it
    // keeps its own mode and call.
    const bool indexed = draws && affine && count <= Batch::MaxIndexedVertices &&
                         (mode == GL_TRIANGLES || mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN);
    if (indexed)
        mode = GL_TRIANGLES;
    const bool mergeable = indexed || (draws && affine && mode == GL_LINES);
    const bool blended = record.blended != 0;

    // Just the last batch is a candidate: joining an earlier one would draw this record ahead of
    // those queued between them.
    Batch* batch = batches.empty() ? nullptr : &batches.back();
    // The limit is tested with the record's full vertex count, although shared corners may shrink
    // it later (a quad counts 6 and adds 4). A batch may thus close a little early, but its 16-bit
    // indices cannot overflow.
    if (batch == nullptr || !mergeable || !batch->mergeable || batch->mode != mode || batch->indexed != indexed ||
        (indexed && batch->count + count > Batch::MaxIndexedVertices) || batch->texture != texture ||
        batch->blended != blended || batch->depthFunc != depthFunc || batch->blendSrc != src || batch->blendDst != dst)
    {
        batch = &batches.emplace_back();
        batch->texture = texture;
        batch->depthFunc = depthFunc;
        batch->blendSrc = src;
        batch->blendDst = dst;
        // Mode 0 marks a batch that draws nothing but still applies its state and texture.
        batch->mode = draws ? mode : 0;
        batch->blended = blended;
        batch->mergeable = mergeable;
        batch->indexed = indexed;
        // A world that changes w is left to the GPU: the batch names the record's transform and
        // its vertices are copied unplaced below.
        batch->ownWorld = draws && !affine ? record.transform : Batch::NoTransform;
        batch->first = static_cast<uint32_t>(stream.size);
        batch->firstIndex = static_cast<uint32_t>(indices.size);
    }
    if (!draws)
        return;

    const MeshVertex* in = GetVertices(transform);
    if (!affine)
    {
        StreamVertex* out = stream.Extend(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            std::memcpy(out[i].position, in[i].position, sizeof(out[i].position));
            std::memcpy(out[i].colour, in[i].colour, sizeof(out[i].colour));
            std::memcpy(out[i].uv, in[i].uv, sizeof(out[i].uv));
        }
        batch->count += count;
        return;
    }

    // Each vertex as the GPU would place it: the row vector (x, y, z, 1)
    // times the world, depth included.
    const float* m = world.m;
    auto place = [m](const MeshVertex& from, StreamVertex& to) {
        const float x = from.position[0], y = from.position[1], z = from.position[2];
        to.position[0] = x * m[0] + y * m[4] + z * m[8] + m[12];
        to.position[1] = x * m[1] + y * m[5] + z * m[9] + m[13];
        to.position[2] = x * m[2] + y * m[6] + z * m[10] + m[14];
        std::memcpy(to.colour, from.colour, sizeof(to.colour));
        std::memcpy(to.uv, from.uv, sizeof(to.uv));
    };

    if (!indexed)
    {
        // Lines (whole ones only, so that a partial one cannot pair with the
        // next record's vertices), line strips, and the largest records.
        const uint32_t n = mode == GL_LINES ? count - count % 2 : count;
        // Extend may move the stream to a larger block, so out holds just until the next Extend on
        // it.
        StreamVertex* out = stream.Extend(n);
        for (uint32_t i = 0; i < n; ++i)
            place(in[i], out[i]);
        batch->count += n;
        return;
    }

    // The triangles GL would draw, each one's corners in GL's order, as
    // indices counted from the batch's first vertex.
    const uint32_t base = batch->count;
    const size_t indicesBefore = indices.size;
    // Space for the worst case, where no corner is shared; the unused tail is given back at the
    // end.
    StreamVertex* out = stream.Extend(count);
    uint32_t written = 0;
    // The record's type is tested here because mode has already become GL_TRIANGLES for strips and
    // fans as well.
    if (count == 6 && transform.type == 3 && SameVertex(in[3], in[0]) && SameVertex(in[4], in[2]))
    {
        // A quad as two triangles, (a, b, c) and (a, c, d): its four corners.
        for (int k = 0; k < 3; ++k)
            place(in[k], out[k]);
        place(in[5], out[3]);
        written = 4;
        uint16_t* index = indices.Extend(6);
        const uint16_t a = static_cast<uint16_t>(base);
        // With base 8 the indices are 8, 9, 10, 8, 10, 11: four vertices for six corners.
        index[0] = a;
        index[1] = static_cast<uint16_t>(a + 1);
        index[2] = static_cast<uint16_t>(a + 2);
        index[3] = a;
        index[4] = static_cast<uint16_t>(a + 2);
        index[5] = static_cast<uint16_t>(a + 3);
    }
    else if (transform.type == 3)
    {
        // Whole triangles only. A corner equal to one of the triangle
        // before's is written once (quads come as two triangles sharing two).
        const uint32_t triangles = count / 3;
        uint16_t* index = indices.Extend(static_cast<size_t>(triangles) * 3);
        for (uint32_t t = 0; t < triangles; ++t, index += 3)
        {
            const MeshVertex* corners = in + 3 * t;
            for (int k = 0; k < 3; ++k)
            {
                const MeshVertex& corner = corners[k];
                // corners and index advance by three together, so offsets -3 to -1 name the same
                // corner of the triangle before in both. Triangles (a, b, c) and (c, b, d) write
                // four vertices and give 0, 1, 2, 2, 1, 3. The test on t stops a read before the
                // first triangle.
                if (t > 0 && SameVertex(corner, corners[-3]))
                    index[k] = index[-3];
                else if (t > 0 && SameVertex(corner, corners[-2]))
                    index[k] = index[-2];
                else if (t > 0 && SameVertex(corner, corners[-1]))
                    index[k] = index[-1];
                else
                {
                    place(corner, out[written]);
                    index[k] = static_cast<uint16_t>(base + written++);
                }
            }
        }
    }
    else if (count >= 3)
    {
        for (uint32_t i = 0; i < count; ++i)
            place(in[i], out[i]);
        written = count;
        uint16_t* index = indices.Extend(static_cast<size_t>(count - 2) * 3);
        const bool fan = transform.type == 5;
        for (uint32_t i = 0; i + 2 < count; ++i)
        {
            // Odd strip triangles swap their first two corners so that all face the same way. Four
            // vertices give 0, 1, 2 and 2, 1, 3 as a strip, or 0, 1, 2 and 0, 2, 3 as a fan.
            const uint32_t odd = i & 1;
            *index++ = static_cast<uint16_t>(base + (fan ? 0 : i + odd));
            *index++ = static_cast<uint16_t>(base + (fan ? i + 1 : i + 1 - odd));
            *index++ = static_cast<uint16_t>(base + i + 2);
        }
    }
    // Placed vertices fill the front of the reserved space without gaps, so cutting the size is
    // enough. A strip or fan of fewer than three vertices gives everything back.
    stream.size -= count - written;
    batch->count += written;
    batch->indexCount += static_cast<uint32_t>(indices.size - indicesBefore);
}

template <typename T>
void Simple2D::Scratch<T>::Grow(size_t needed)
{
    // needed is the total number of elements, not the increase: from a capacity of 1024, a need of
    // 1500 gives 2048.
    const size_t grown = std::max({needed, capacity * 2, size_t{1024}});
    // The new elements are left uninitialised, so whoever extends the array must write them or
    // take them back. T has to be trivially copyable for the memcpy below.
    std::unique_ptr<T[]> larger = std::make_unique_for_overwrite<T[]>(grown);
    if (size > 0)
        std::memcpy(larger.get(), data.get(), size * sizeof(T));
    data = std::move(larger);
    capacity = grown;
}

// Runs through the four variants so that those not yet looked up are fetched now rather than in
// the middle of a draw. Shutdown, and so Initialise, forgets the numbers, so call this after
// Initialise.
void Simple2D::PreparePrograms()
{
    for (const bool textured : {false, true})
    {
        for (const bool alphaTest : {false, true})
            LayerSpaceProgram(textured, alphaTest);
    }
}

int32_t Simple2D::LayerSpaceProgram(bool textured, bool alphaTest)
{
    // A reference into the cache, so the assignments below are remembered for later calls.
    int32_t& number = layerSpacePrograms[textured ? 1 : 0][alphaTest ? 1 : 0];
    ShaderManager& shaders = ShaderManager::GetInstance();
    if (number == ProgramNotLoaded)
    {
        if (textured && alphaTest)
        {
            number = RenderDeviceGLES::ProgramSimple2D; // the render device loads it
        }
        else
        {
            std::vector<AsciiString> features;
            if (!textured)
                features.emplace_back("NO_TEXTURE");
            if (!alphaTest)
                features.emplace_back("NO_ALPHA_TEST");
            const ShaderProgram* program =
                shaders.GetProgram("gles1_vertex_simple2d", ShaderManager::AutomaticNumber, &features);
            // A program that does not load is not asked for again: the
            // unlit programs draw in its place.
            number = program != nullptr ? program->number : ProgramUnavailable;
        }
    }
    // Checked at each call, since a known program may have no handle at the moment. The cached
    // number is kept in that case, so the program is used again once it has one.
    const ShaderProgram* program = number >= 0 ? shaders.FindProgram(number) : nullptr;
    return program != nullptr && program->program != ShaderProgram::NoHandle ? number : ProgramUnavailable;
}

void Simple2D::DrawBatches(LayerState& state)
{
    // One upload serves the whole layer; the batches then address their parts through first and
    // firstIndex.
    Stream().Upload(GL_ARRAY_BUFFER, stream.data.get(), stream.size * sizeof(StreamVertex));
    if (indices.size > 0)
        IndexStream().Upload(GL_ELEMENT_ARRAY_BUFFER, indices.data.get(), indices.size * sizeof(uint16_t));

    RenderDevice& device = RenderDevice::GetInstance();
    RenderTransforms& renderTransforms = RenderTransforms::GetInstance();
    ShaderManager& shaders = ShaderManager::GetInstance();
    // Vertices already in layer space need only the projection, the view
    // being the identity here (and, when textured, the texture matrix too):
    // then the 2-D programs place and colour them exactly as the unlit ones
    // would with an identity world.
    const bool layerSpace = IsIdentity(renderTransforms.GetMatrix(RenderTransforms::ViewSlot));
    const bool plainUV = IsIdentity(renderTransforms.GetMatrix(RenderTransforms::TextureSlot));
    const bool alphaTest = device.GetAlphaTest();
    for (const Batch& batch : batches)
    {
        // State and texture come before the mode test, so that a batch that draws nothing still
        // has the effect its record would have had in DrawRecord.
        SetState(state, batch.depthFunc, batch.blendSrc, batch.blendDst);
        SwitchTexture(batch.texture);
        if (batch.mode == 0)
            continue;
        device.SetBlendEnabled(batch.blended);
        device.SetColour(Colour::White);
        const bool ownWorld = batch.ownWorld != Batch::NoTransform;
        // Merged vertices have been through their world already, and applying it here again would
        // move them twice.
        renderTransforms.SetMatrix(RenderTransforms::WorldSlot,
                                   ownWorld ? transforms[batch.ownWorld].world : Matrix4::Identity());
        renderTransforms.Apply(true);
        const bool textured = batch.texture != nullptr;
        int32_t number = -1;
        // A batch with its own world needs the world matrix, and a textured one with a changed
        // texture matrix needs that too; both go to the unlit programs.
        if (layerSpace && !ownWorld && (plainUV || !textured))
            number = LayerSpaceProgram(textured, alphaTest);
        if (number < 0)
            number = RenderDeviceGLES::GetInstance().GetUnlitProgram(textured);
        shaders.UseProgram(number);
        const ShaderProgram* program = shaders.GetCurrentProgram();
        // A count of 0 comes from records too short for a single primitive, such as a strip of two
        // vertices.
        if (program == nullptr || batch.count == 0)
            continue;
        // An indexed batch counts its vertices from its first one.
        const uintptr_t base = batch.indexed ? static_cast<uintptr_t>(batch.first) * sizeof(StreamVertex) : 0;
        auto offset = [base](size_t field) { return reinterpret_cast<const void*>(base + field); };
        const GLsizei stride = sizeof(StreamVertex);
        const int32_t position = program->locations[LocationPosition];
        const int32_t uv = program->locations[LocationUV];
        const int32_t colour = program->locations[LocationVertexColour];
        // A location of -1 means that the program does not have the attribute.
        if (position != -1)
            glVertexAttribPointer(static_cast<GLuint>(position), 3, GL_FLOAT, GL_FALSE, stride,
                                  offset(offsetof(StreamVertex, position)));
        if (uv != -1)
            glVertexAttribPointer(static_cast<GLuint>(uv), 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(StreamVertex, uv)));
        if (colour != -1)
            glVertexAttribPointer(static_cast<GLuint>(colour), 4, GL_FLOAT, GL_FALSE, stride,
                                  offset(offsetof(StreamVertex, colour)));
        if (batch.indexed)
        {
            // glDrawElements takes a byte offset while an index buffer is bound: firstIndex 12
            // becomes 24.
            const uintptr_t firstIndex = static_cast<uintptr_t>(batch.firstIndex) * sizeof(uint16_t);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(firstIndex));
        }
        else
        {
            glDrawArrays(batch.mode, static_cast<GLint>(batch.first), static_cast<GLsizei>(batch.count));
        }
        device.CountDrawCall();
    }
    // With a buffer left bound, GL would read the client-memory pointers of later draws as offsets
    // into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (indices.size > 0)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // The batches' references go with the layer.
    batches.clear();
}

} // namespace Pelvane
