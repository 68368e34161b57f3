// Drawing one geometry of a mesh with its effects.
//
// An EffectBinding ties a geometry's effect set to its vertex buffers and
// index buffer and caches, per effect, which buffer feeds each vertex input.
// An EffectDrawer owns the geometry's parameter table, selects one effect
// of the set and draws: program, uniforms by type (floats, 3- and 4-vectors,
// 2-D textures; matrices go through the shader manager), attribute pointers
// and one draw call per input layout. Main thread only, inside a frame.
#pragma once

#include "Core/Event.h"
#include "Core/Memory/ReferenceCounterData.h"
#include "Core/Memory/SmartPtr.h"
#include "Render/Drawing/Effect.h"
#include "Render/Drawing/ParameterTable.h"
#include "Render/Models/MeshBuffers.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Pelvane
{

class ShaderProgram;

struct StreamBinding
{
    uint32_t components = 0;
    uint32_t stride = 0;
    uint32_t offset = 0;
    SmartPtr<VertexBuffer> source;
};

// The five inputs (Position, Normal, Diffuse, TexCoord0, TexCoord1) of one
// input layout, and the index buffer.
struct PartStreams
{
    StreamBinding streams[EffectInputLayout::InputCount];
    SmartPtr<IndexBuffer> indexBuffer;
};

class EffectBinding : public virtual __ReferenceCounterData
{
public:
    struct CacheEntry
    {
        SmartPtr<Effect> effect;
        std::vector<PartStreams> parts;
    };

    EffectBinding() = default;

    void SetEffectSet(const SmartPtr<EffectSet>& set);
    void AddSource(const SmartPtr<VertexBuffer>& buffer);
    // An empty name sets the index buffer; another name a named source
    // (kept, not used by drawing).
    void SetSource(const char* name, const SmartPtr<IndexBuffer>& buffer);
    // Fills out from the first source element of that name and a compatible
    // count; leaves it unchanged when none matches.
    void ResolveInput(const EffectInputLayout::Input& input, StreamBinding& out) const;
    const std::vector<CacheEntry>& GetCache();
    // Differs from every other binding's and from what it was before each
    // rebuild of the cache: what a drawer took from the cache holds while
    // this stays the same (the cache keeps its buffers alive meanwhile).
    // Read it after GetCache.
    uint32_t GetCacheStamp() const { return cacheStamp; }

    const SmartPtr<EffectSet>& GetEffectSet() const { return effectSet; }
    const std::vector<SmartPtr<VertexBuffer>>& GetSources() const { return sources; }
    const SmartPtr<IndexBuffer>& GetIndexBuffer() const { return indexBuffer; }

    Event1<EffectBinding*> changed;
    uint32_t version = 0;

private:
    // Empties the cache and counts the change (see EffectDrawer::Draw).
    void DropCache();

    SmartPtr<EffectSet> effectSet;
    std::vector<SmartPtr<VertexBuffer>> sources;
    SmartPtr<IndexBuffer> indexBuffer;
    std::map<AsciiString, SmartPtr<GLBufferObject>> namedSources;
    std::vector<CacheEntry> cache;
    uint32_t cacheStamp = 0;
};

class EffectDrawer : public virtual __ReferenceCounterData
{
public:
    EffectDrawer(const SmartPtr<EffectBinding>& binding, const SmartPtr<ParameterTable>& parentScope);

    bool SelectEffect(uint32_t index);
    uint32_t GetSelectedEffect() const { return selected; }
    ParameterTableEntry* FindParameter(const char* name) const;
    // Draws nothing (and logs once) when the selected effect is missing, a
    // layout lacks its index buffer or Position source, or the table lacks
    // one of the three scene matrices.
    void Draw();
    // Sets the matrices and attribute pointers; the vertex count.
    uint32_t SetupStreams(const PartStreams& streams);
    // Starts loading the drawer's own fields that a draw reads (those of a
    // few parameters included), from their addresses alone: a caller with
    // work of its own to do first calls it before, and Prefetch after.
    void PrefetchSelf() const;
    // Starts loading what the next Draw reads of other objects (its buffers
    // and parameter values), which lie apart in memory and are named by the
    // drawer's fields: the loads overlap with one another and with what the
    // caller does before the draw. Changes nothing.
    void Prefetch() const;

    const SmartPtr<EffectBinding>& GetBinding() const { return binding; }
    const SmartPtr<ParameterTable>& GetParameters() const { return parameters; }

private:
    bool CanDraw(const EffectBinding::CacheEntry& entry);
    // The scene matrices of the table to the shader manager.
    void SetSceneMatrices();
    // The attribute pointers into buffer (the Position source of a layout,
    // null when none) at that stride; buffer.
    VertexBuffer* PointStreams(VertexBuffer* buffer, uint32_t stride);
    // Fills prepared from the selected effect's cache entry.
    void Prepare(const EffectBinding::CacheEntry& entry);

    // What a draw reads comes first, in as few cache lines as it takes: a
    // frame draws many geometries, and their drawers are seldom still in
    // the cache from the last frame.
    uint32_t selected = 0;
    // The attribute offsets PointStreams last found, and the layout stamp of
    // the vertex buffer it found them in.
    uint32_t pointedStamp = 0;
    uintptr_t pointedOffsets[6] = {};
    // The matrices of "SceneCamera.Projection", "SceneCamera.View" and
    // "World" where their blocks keep them (null where an entry is missing,
    // not a matrix, or past its block), and the last of the three that is
    // missing or not a matrix, null when all are there.
    const Matrix4* sceneValues[3] = {};
    const char* missingSceneMatrix = nullptr;
    SmartPtr<EffectBinding> binding;
    // One parameter as it is sent: where, what type, and its value's place
    // in its block (values null when the block holds no such element: the
    // block's own accessor then gives its zero value on each draw).
    // remembered: the location is none the shader manager sends to itself,
    // so the program's record of sent values may skip it.
    struct Upload
    {
        int32_t location = -1;
        int32_t type = 0;
        const float* values = nullptr;
        Material* block = nullptr;
        // Where a texture's reference is kept in its block: only prefetched.
        const void* slot = nullptr;
        uint32_t index = 0;
        bool remembered = false;
    };
    // Room for every parameter of the game's materials (a fruit has ten).
    static constexpr uint32_t kPreparedUploads = 16;
    // What a draw reads of the selected effect's cache entry, in one place
    // beside the rest of the drawer: good while the binding's cache stamp
    // and the selection are the ones it was taken with. single: one input
    // layout with an index buffer and a Position source, which the raw
    // pointers then name (the cache holds them); known: the entries found
    // at construction serve this effect. The effect's uploads (see
    // EffectUploads) are copied here for the program numbered
    // uploadsProgram when they are few.
    struct Prepared
    {
        uint32_t cacheStamp = 0;
        // The count of binding changes when this was last found good.
        uint32_t bindingChanges = 0;
        uint32_t effect = 0;
        int32_t programNumber = -1;
        bool single = false;
        bool known = false;
        uint32_t stride = 0;
        VertexBuffer* vertices = nullptr;
        IndexBuffer* indexes = nullptr;
        // What the index buffer answered its counts from when prepared: only
        // ever prefetched, so that it may have changed since does no harm.
        const void* indexSource = nullptr;
        int32_t uploadsProgram = -1;
        uint32_t uploadCount = 0;
        Upload uploads[kPreparedUploads];
    };
    Prepared prepared;
    // The entries of "SceneCamera.Projection", "SceneCamera.View" and
    // "World", and per effect of the set the binding held at construction
    // (its version then) the entry of each parameter definition; null where
    // the table has none.
    ParameterTableEntry* sceneMatrices[3] = {};
    SmartPtr<ParameterTable> parameters;
    bool reported = false;
    std::vector<std::vector<ParameterTableEntry*>> effectEntries;
    uint32_t resolvedVersion = 0;
    // Per effect of that set, the parameters that reach the program numbered
    // program, in definition order, laid out on the first draw with it: a
    // draw then reads one short list and the values, not every entry.
    struct EffectUploads
    {
        int32_t program = -1;
        std::vector<Upload> uploads;
    };
    std::vector<EffectUploads> effectUploads;
    static Upload MakeUpload(ParameterTableEntry& entry, int32_t location, const ShaderProgram& program);
    // Sends one parameter to program (the current one), unless the program
    // records that its location already holds that value; a texture takes
    // the next unit and is bound either way. True when it set a value
    // uniform the shader manager also sends (see Upload::remembered).
    static bool Send(const Upload& upload, int32_t& unit, ShaderProgram& program);
};

} // namespace Pelvane
