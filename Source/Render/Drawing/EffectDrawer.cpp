#include "Render/Drawing/EffectDrawer.h"

#include "Core/Log.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/ShaderManager.h"

#include <algorithm>
#include <cstring>

namespace Pelvane
{

namespace
{

const char* const kSceneMatrices[3] = {"SceneCamera.Projection", "SceneCamera.View", "World"};

// The texture names the geometries drawn last left bound, by unit. A
// geometry lets go of its textures lazily: the next geometry binds its own
// over them (GL ignores binding the name a unit already holds, so a run of
// geometries with the same textures changes no texture state) and lets go of
// the units it does not bind itself, so that it samples nothing left by
// another geometry. Units past the last are let go at once.
constexpr int32_t kKeptUnits = 8;
uint32_t g_leftBound[kKeptUnits] = {};

// Binds 0 to each unit from first on that still holds what a geometry left
// there; the active unit is 0 afterwards.
void LetGoOfLeftTextures(int32_t first)
{
    bool switched = false;
    for (int32_t unit = first; unit < kKeptUnits; ++unit)
    {
        if (g_leftBound[unit] == 0)
            continue;
        if (unit != 0)
        {
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
            switched = true;
        }
        // Other code may have bound a texture of its own there since: that
        // one stays.
        GLint held = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &held);
        if (static_cast<uint32_t>(held) == g_leftBound[unit])
            glBindTexture(GL_TEXTURE_2D, 0);
        g_leftBound[unit] = 0;
    }
    if (switched)
        glActiveTexture(GL_TEXTURE0);
}

int32_t LocationFor(ParameterTableEntry& entry, ShaderProgram& program)
{
    int32_t location = -1;
    if (entry.programLocations.Find(program.number, location))
        return location;
    location = ShaderManager::GetInstance().GetUniformLocation(&program, entry.GetName());
    entry.programLocations.Add(program.number, location);
    entry.def.location = location;
    entry.def.locationKnown = 1;
    return location;
}

// The stamp of the next cache a binding builds; 0 is never one.
uint32_t g_nextCacheStamp = 1;

// Counts every emptying and rebuilding of any binding's cache; 0 is never a
// count. A drawer that prepared its draw at the count that still holds knows
// its binding's cache is the one it prepared from without reading the binding.
uint32_t g_bindingChanges = 1;

void CountBindingChange()
{
    if (++g_bindingChanges == 0)
        g_bindingChanges = 1;
}

// Locations past this are sent every time, not recorded.
constexpr int32_t kRememberedLocations = 256;

// True when program records that location holds count values of that type
// as given; otherwise records them, for the caller sends them now.
bool AlreadySent(ShaderProgram& program, int32_t location, int32_t type, const float* values, size_t count)
{
    if (location < 0 || location >= kRememberedLocations)
        return false;
    if (static_cast<size_t>(location) >= program.sent.size())
        program.sent.resize(static_cast<size_t>(location) + 1);
    ShaderProgram::SentValue& sent = program.sent[static_cast<size_t>(location)];
    // Compared bit for bit: -0 is not 0 to a shader dividing by it.
    if (sent.type == type && std::memcmp(sent.values, values, count * sizeof(float)) == 0)
        return true;
    sent.type = type;
    std::memcpy(sent.values, values, count * sizeof(float));
    return false;
}

// The program's record of sent values, forgotten when the shader manager
// says code of its own may have set them since.
void CheckSentValues(ShaderProgram& program)
{
    const uint32_t generation = ShaderManager::GetSentGeneration();
    if (program.sentGeneration == generation)
        return;
    for (ShaderProgram::SentValue& sent : program.sent)
        sent.type = 0;
    program.sentGeneration = generation;
}

} // namespace

void EffectBinding::DropCache()
{
    cache.clear();
    CountBindingChange();
}

void EffectBinding::SetEffectSet(const SmartPtr<EffectSet>& set)
{
    if (set.Get() == effectSet.Get())
        return;
    effectSet = set;
    DropCache();
    ++version;
    changed.Fire(this);
}

void EffectBinding::AddSource(const SmartPtr<VertexBuffer>& buffer)
{
    if (!buffer)
        return;
    for (const auto& source : sources)
    {
        if (source.Get() == buffer.Get())
            return;
    }
    sources.push_back(buffer);
    DropCache();
}

void EffectBinding::SetSource(const char* name, const SmartPtr<IndexBuffer>& buffer)
{
    if (name == nullptr || name[0] == '\0')
    {
        if (buffer.Get() != indexBuffer.Get())
        {
            indexBuffer = buffer;
            DropCache();
        }
        return;
    }
    SmartPtr<GLBufferObject>& slot = namedSources[AsciiString(name)];
    if (slot.Get() != buffer.Get())
    {
        slot = buffer;
        DropCache();
    }
}

void EffectBinding::ResolveInput(const EffectInputLayout::Input& input, StreamBinding& out) const
{
    if (!input.name)
        return;
    for (const auto& source : sources)
    {
        for (const BufferElement& element : source->GetDeclaration())
        {
            const bool sameName =
                element.name.Get() == input.name.Get() ||
                (element.name && std::strcmp(element.name->CStr(), input.name->CStr()) == 0);
            const bool countFits = input.count == 0 || element.components == 0 ||
                                   element.components == static_cast<uint32_t>(input.count);
            if (sameName && countFits)
            {
                out.components = element.components;
                out.stride = source->GetStride();
                out.offset = element.offset;
                out.source = source;
                return;
            }
        }
    }
}

const std::vector<EffectBinding::CacheEntry>& EffectBinding::GetCache()
{
    if (cache.empty() && effectSet)
    {
        for (const SmartPtr<Effect>& effect : effectSet->effects)
        {
            CacheEntry entry;
            entry.effect = effect;
            for (const EffectInputLayout& layout : effect->inputLayouts)
            {
                PartStreams part;
                part.indexBuffer = indexBuffer;
                for (int i = 0; i < EffectInputLayout::InputCount; ++i)
                    ResolveInput(layout.inputs[i], part.streams[i]);
                entry.parts.push_back(part);
            }
            cache.push_back(entry);
        }
        CountBindingChange();
        cacheStamp = g_nextCacheStamp++;
        if (g_nextCacheStamp == 0)
            g_nextCacheStamp = 1;
    }
    return cache;
}

EffectDrawer::EffectDrawer(const SmartPtr<EffectBinding>& effectBinding, const SmartPtr<ParameterTable>& parentScope)
    : binding(effectBinding), parameters(new ParameterTable)
{
    static const std::vector<EffectParameterDef> none;
    const std::vector<EffectParameterDef>& defs =
        binding && binding->GetEffectSet() ? binding->GetEffectSet()->parameterDefs : none;
    parameters->Build(defs, parentScope);
    // The table is laid out once: its entries, and those of its parents,
    // stay where they are, so each name is looked up here and not per draw.
    for (int i = 0; i < 3; ++i)
    {
        ParameterTableEntry* entry = parameters->Find(kSceneMatrices[i]);
        sceneMatrices[i] = entry;
        if (entry == nullptr || entry->def.type != ParameterMatrix)
            missingSceneMatrix = kSceneMatrices[i];
        else if (entry->index < entry->block->GetCount(ParameterMatrix))
            sceneValues[i] = &entry->block->GetMatrix(entry->index);
    }
    if (binding && binding->GetEffectSet())
    {
        resolvedVersion = binding->version;
        for (const SmartPtr<Effect>& effect : binding->GetEffectSet()->effects)
        {
            std::vector<ParameterTableEntry*> found;
            for (const EffectParameterDef& def : effect->parameterDefs)
                found.push_back(parameters->Find(def.GetName()));
            effectEntries.push_back(std::move(found));
        }
        effectUploads.resize(effectEntries.size());
        // Each effect's uploads get their room now, while loading: a drawer
        // that meets a new program mid-game then lists them without the heap.
        for (size_t i = 0; i < effectEntries.size(); ++i)
            effectUploads[i].uploads.reserve(effectEntries[i].size());
    }
}

bool EffectDrawer::SelectEffect(uint32_t index)
{
    if (!binding || index >= binding->GetCache().size())
        return false;
    selected = index;
    return true;
}

ParameterTableEntry* EffectDrawer::FindParameter(const char* name) const
{
    return parameters ? parameters->Find(name) : nullptr;
}

bool EffectDrawer::CanDraw(const EffectBinding::CacheEntry& entry)
{
    const char* missing = missingSceneMatrix;
    for (const PartStreams& part : entry.parts)
    {
        if (!part.indexBuffer)
            missing = "an index buffer";
        else if (part.indexBuffer->GetIndexCount() > 0 && part.indexBuffer->GetElementSize() != 2)
            missing = "16-bit indexes";
        else if (!part.streams[0].source)
            missing = "a Position source";
    }
    if (entry.effect->programNumber < 0)
        missing = "a program";
    if (missing == nullptr)
        return true;
    if (!reported)
    {
        PELVANE_LOG_ERROR("Effect drawer (%s): not drawn without %s", entry.effect->GetName().CStr(), missing);
        reported = true;
    }
    return false;
}

void EffectDrawer::Prepare(const EffectBinding::CacheEntry& entry)
{
    prepared = Prepared();
    prepared.cacheStamp = binding->GetCacheStamp();
    prepared.effect = selected;
    prepared.programNumber = entry.effect->programNumber;
    prepared.known = binding->version == resolvedVersion && selected < effectEntries.size() &&
                     effectEntries[selected].size() == entry.effect->parameterDefs.size();
    if (entry.parts.size() == 1 && entry.parts[0].indexBuffer && entry.parts[0].streams[0].source)
    {
        const PartStreams& part = entry.parts[0];
        prepared.single = true;
        prepared.stride = part.streams[0].stride;
        prepared.vertices = part.streams[0].source.Get();
        prepared.indexes = part.indexBuffer.Get();
        prepared.indexSource = part.indexBuffer->GetSource();
    }
}

void EffectDrawer::PrefetchSelf() const
{
    // The fields up to the first few prepared parameters (a fruit's
    // material sends five).
    const char* end = reinterpret_cast<const char*>(&prepared.uploads[6]);
    for (const char* at = reinterpret_cast<const char*>(this); at < end; at += 64)
        __builtin_prefetch(at);
}

void EffectDrawer::Prefetch() const
{
    // A prefetch is only a hint: an address that no longer holds anything
    // (the binding's cache rebuilt since) costs nothing.
    __builtin_prefetch(prepared.indexes);
    __builtin_prefetch(prepared.indexSource);
    __builtin_prefetch(prepared.vertices);
    for (uint32_t i = 0; i < prepared.uploadCount; ++i)
    {
        const Upload& upload = prepared.uploads[i];
        if (upload.values != nullptr)
        {
            __builtin_prefetch(upload.values);
        }
        else
        {
            __builtin_prefetch(upload.block);
            __builtin_prefetch(upload.slot);
        }
    }
}

void EffectDrawer::Draw()
{
    if (!binding)
        return;
    // While no binding has changed its cache since this drawer prepared its
    // draw, what it prepared holds, and the binding stays unread.
    if (prepared.bindingChanges != g_bindingChanges || prepared.effect != selected)
    {
        const std::vector<EffectBinding::CacheEntry>& cache = binding->GetCache();
        if (selected >= cache.size())
            return;
        if (prepared.cacheStamp != binding->GetCacheStamp() || prepared.effect != selected)
            Prepare(cache[selected]);
        prepared.bindingChanges = g_bindingChanges;
    }
    // A single layout draws from what was prepared; anything else, or a
    // geometry that cannot be drawn, goes through the cache entry (which
    // also says why not).
    const bool single = prepared.single && missingSceneMatrix == nullptr && prepared.programNumber >= 0;
    if (!single && !CanDraw(binding->GetCache()[selected]))
        return;
    ShaderManager& shaders = ShaderManager::GetInstance();
    // The matrices are the shader manager's before the program is taken up,
    // which sends them: each part's draw then sends only what changed.
    SetSceneMatrices();
    shaders.UseProgram(prepared.programNumber);
    ShaderProgram* program = shaders.GetCurrentProgram();
    if (program == nullptr || program->number != prepared.programNumber)
        return;
    // The index buffer of a single layout is asked for its width only now,
    // when its loading has had the program's upload to overlap with.
    if (single && prepared.indexes->GetIndexCount() > 0 && prepared.indexes->GetElementSize() != 2)
    {
        shaders.UnbindProgramKeepBound();
        CanDraw(binding->GetCache()[selected]);
        return;
    }

    CheckSentValues(*program);
    int32_t unit = 0;
    // Set when a parameter went to a uniform the shader manager sends too.
    bool managerUniform = false;
    // The entries found at construction while the binding keeps that
    // effect set, with their locations in the effect's program; looked up by
    // name after it changed.
    if (prepared.known && prepared.uploadsProgram == program->number)
    {
        for (uint32_t i = 0; i < prepared.uploadCount; ++i)
            managerUniform |= Send(prepared.uploads[i], unit, *program);
    }
    else if (prepared.known)
    {
        EffectUploads& plan = effectUploads[selected];
        if (plan.program != program->number)
        {
            plan.program = program->number;
            plan.uploads.clear();
            for (ParameterTableEntry* found : effectEntries[selected])
            {
                if (found == nullptr)
                    continue;
                const int32_t location = LocationFor(*found, *program);
                if (location >= 0)
                    plan.uploads.push_back(MakeUpload(*found, location, *program));
            }
        }
        if (plan.uploads.size() <= kPreparedUploads)
        {
            std::copy(plan.uploads.begin(), plan.uploads.end(), prepared.uploads);
            prepared.uploadCount = static_cast<uint32_t>(plan.uploads.size());
            prepared.uploadsProgram = program->number;
        }
        for (const Upload& upload : plan.uploads)
            managerUniform |= Send(upload, unit, *program);
    }
    else
    {
        for (const EffectParameterDef& def : binding->GetCache()[selected].effect->parameterDefs)
        {
            ParameterTableEntry* found = parameters->Find(def.GetName());
            if (found == nullptr)
                continue;
            const int32_t location = LocationFor(*found, *program);
            if (location >= 0)
                managerUniform |= Send(MakeUpload(*found, location, *program), unit, *program);
        }
    }

    LetGoOfLeftTextures(unit);

    // UseProgram sent the state a moment ago: a single layout draws with it
    // as it is, unless a parameter has set one of its uniforms since (the
    // manager's value is the one drawn with). Each layout of several sets the
    // matrices again, so it sends what changed.
    auto drawPart = [&](VertexBuffer* vertices, uint32_t stride, IndexBuffer& indexes, bool upload) {
        VertexBuffer* pointed = PointStreams(vertices, stride);
        indexes.Update();
        if (upload)
            shaders.UploadState(program, false);
        const GLenum mode = static_cast<GLenum>(GLPrimitiveMode(indexes));
        const uint32_t count = indexes.GetIndexCount();
        if (count > 0 && indexes.GetHandle() != 0)
        {
            indexes.Bind();
            glDrawElements(mode, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT, nullptr);
        }
        else if (count == 0)
        {
            glDrawArrays(mode, 0, static_cast<GLsizei>(pointed != nullptr ? pointed->GetVertexCount() : 0));
        }
    };
    if (single)
    {
        drawPart(prepared.vertices, prepared.stride, *prepared.indexes, managerUniform);
    }
    else
    {
        for (const PartStreams& part : binding->GetCache()[selected].parts)
            drawPart(part.streams[0].source.Get(), part.streams[0].stride, *part.indexBuffer, true);
    }

    // Its textures up to the last kept unit stay bound until the next
    // geometry (see g_leftBound), and the program stays bound in GL: the next
    // geometry, most often drawn with the same program and textures, then
    // binds neither again. Its buffers stay bound too, for the next geometry
    // binds its own over them: code that draws from client memory binds 0
    // first.
    for (int32_t i = unit - 1; i >= kKeptUnits; --i)
    {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    if (unit > 1)
        glActiveTexture(GL_TEXTURE0);
    shaders.UnbindProgramKeepBound();
}

EffectDrawer::Upload EffectDrawer::MakeUpload(ParameterTableEntry& entry, int32_t location,
                                              const ShaderProgram& program)
{
    Upload upload;
    upload.location = location;
    upload.remembered = true;
    for (ShaderLocation own : {LocationDisplayColour, LocationDiffuseTexture, LocationViewMatrix, LocationProjection,
                               LocationTextureMatrix, LocationWorldMatrix, LocationWorldRotation, LocationAlphaFunc,
                               LocationAlphaRef})
    {
        if (program.locations[own] == location)
            upload.remembered = false;
    }
    upload.type = entry.def.type;
    upload.block = entry.block;
    upload.index = entry.index;
    Material& block = *entry.block;
    if (entry.index < block.GetCount(entry.def.type))
    {
        switch (entry.def.type)
        {
        case ParameterFloat:
            upload.values = &block.GetFloat(entry.index);
            break;
        case ParameterVector3:
            upload.values = block.GetVector3(entry.index);
            break;
        case ParameterVector4:
            upload.values = block.GetVector4Element(entry.index);
            break;
        case ParameterTexture2D:
            upload.slot = block.GetTextureSlot(entry.index);
            break;
        default:
            break;
        }
    }
    return upload;
}

bool EffectDrawer::Send(const Upload& upload, int32_t& unit, ShaderProgram& program)
{
    const int32_t location = upload.location;
    switch (upload.type)
    {
    case ParameterFloat:
    {
        const float value = upload.values != nullptr ? upload.values[0] : upload.block->GetFloat(upload.index);
        if (!upload.remembered || !AlreadySent(program, location, upload.type, &value, 1))
            glUniform1f(location, value);
        break;
    }
    case ParameterVector3:
    {
        const float* v = upload.values != nullptr ? upload.values : upload.block->GetVector3(upload.index);
        if (!upload.remembered || !AlreadySent(program, location, upload.type, v, 3))
            glUniform3f(location, v[0], v[1], v[2]);
        break;
    }
    case ParameterVector4:
    {
        const float* v = upload.values != nullptr ? upload.values : upload.block->GetVector4Element(upload.index);
        if (!upload.remembered || !AlreadySent(program, location, upload.type, v, 4))
            glUniform4f(location, v[0], v[1], v[2], v[3]);
        break;
    }
    case ParameterTexture2D:
    {
        // The block keeps its texture for the whole draw.
        Texture* texture = upload.block->PeekTexture(upload.index);
        if (texture == nullptr)
            return false;
        const uint32_t name = texture->GetHandle();
        if (unit != 0)
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, name);
        texture->Prepare();
        const float sampler = static_cast<float>(unit);
        if (!upload.remembered || !AlreadySent(program, location, upload.type, &sampler, 1))
            glUniform1i(location, unit);
        if (unit < kKeptUnits)
            g_leftBound[unit] = name;
        ++unit;
        // The manager sets its sampler only when it takes the program up.
        return false;
    }
    default:
        return false;
    }
    return !upload.remembered;
}

uint32_t EffectDrawer::SetupStreams(const PartStreams& part)
{
    SetSceneMatrices();
    const VertexBuffer* pointed = PointStreams(part.streams[0].source.Get(), part.streams[0].stride);
    return pointed != nullptr ? pointed->GetVertexCount() : 0;
}

void EffectDrawer::SetSceneMatrices()
{
    ShaderManager& shaders = ShaderManager::GetInstance();
    for (int i = 0; i < 3; ++i)
    {
        const Matrix4* value = sceneValues[i];
        if (value == nullptr)
        {
            const ParameterTableEntry* entry = sceneMatrices[i];
            if (entry == nullptr || entry->def.type != ParameterMatrix)
                continue;
            value = &entry->block->GetMatrix(entry->index);
        }
        const Matrix4& matrix = *value;
        if (i == 0)
            shaders.SetProjectionMatrix(matrix);
        else if (i == 1)
            shaders.SetViewMatrix(matrix);
        else
            shaders.SetWorldMatrix(matrix);
    }
}

VertexBuffer* EffectDrawer::PointStreams(VertexBuffer* buffer, uint32_t bufferStride)
{
    ShaderManager& shaders = ShaderManager::GetInstance();
    ShaderProgram* program = shaders.GetCurrentProgram();
    if (buffer == nullptr || program == nullptr)
        return nullptr;
    buffer->Bind();
    const GLsizei stride = static_cast<GLsizei>(bufferStride);
    const struct
    {
        ShaderLocation slot;
        GLint components;
        const char* element;
    } pointers[] = {
        {LocationPosition, 3, "Position"}, {LocationUV, 2, "TexCoord0"},     {LocationVertexColour, 4, "Diffuse"},
        {LocationNormal, 3, "Normal"},     {LocationTangent, 3, "Tangent"}, {LocationBitangent, 3, "Binormal"},
    };
    static_assert(sizeof pointers / sizeof pointers[0] == sizeof pointedOffsets / sizeof pointedOffsets[0]);
    // The offsets are looked up by name only when the buffer's layout is
    // not the one they were last found in.
    if (buffer->GetLayoutStamp() != pointedStamp)
    {
        const std::vector<BufferElement>& elements = buffer->GetDeclaration();
        for (size_t i = 0; i < sizeof pointers / sizeof pointers[0]; ++i)
        {
            pointedOffsets[i] = 0;
            for (const BufferElement& element : elements)
            {
                if (element.name && std::strcmp(element.name->CStr(), pointers[i].element) == 0)
                {
                    pointedOffsets[i] = element.offset;
                    break;
                }
            }
        }
        pointedStamp = buffer->GetLayoutStamp();
    }
    for (size_t i = 0; i < sizeof pointers / sizeof pointers[0]; ++i)
    {
        const int32_t location = program->locations[pointers[i].slot];
        if (location < 0)
            continue;
        glVertexAttribPointer(static_cast<GLuint>(location), pointers[i].components, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(pointedOffsets[i]));
    }
    return buffer;
}

} // namespace Pelvane
