/*
 * Draws one part of a scene model with GL ES 2, making its buffers on the first draw and reusing
 * them after that. The draw hook lets pass 0 through to DrawPart, which needs PrepareGPUData to
 * succeed and a program to exist before it sets device state, uniforms and attribute pointers and
 * issues one indexed draw. The octant in the record only moves the start offset in the index
 * buffer. One flag says that making the buffers was tried and another that it succeeded; releasing
 * them clears both, so the next draw checks the mesh and uploads again.
 */
#include "Render/Scene/SkinnedCoreMaterial.h"

#include "Core/Log.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDevice.h"
#include "Render/Device/ShaderManager.h"
#include "Render/Models/ModelTextures.h"
#include "Render/Scene/SceneModelInstance.h"

#include <cmath>

namespace Pelvane
{

namespace
{

constexpr uint32_t kFloatsPerVertex = 12;
constexpr uint32_t kStride = kFloatsPerVertex * sizeof(float);

SmartPtr<Texture> LoadNamed(const AsciiString& name)
{
    if (name.Length() == 0 || name == "none")
        return nullptr;
    return LookUpModelTexture(name.CStr());
}

// Drops the whole part and lifts a negative rest by one: 2.75 gives 0.75, and -0.25 also gives
// 0.75.
float Fraction(float value)
{
    float fraction = value - std::trunc(value);
    if (fraction < 0.0f)
        fraction += 1.0f;
    return fraction;
}

void Uniform1(int32_t location, float value)
{
    if (location != -1)
        glUniform1f(location, value);
}

void Uniform3(int32_t location, const float* value)
{
    if (location != -1)
        glUniform3f(location, value[0], value[1], value[2]);
}

void Uniform3(int32_t location, const Vector3& value)
{
    if (location != -1)
        glUniform3f(location, value.x, value.y, value.z);
}

// The offset counts from the start of the buffer bound to GL_ARRAY_BUFFER at the time of the call,
// so the vertex buffer must be bound first.
void Attribute(int32_t location, GLint size, uint32_t offset)
{
    // Cast to unsigned, -1 would be an attribute index far past the GL limit.
    if (location == -1)
        return;
    glVertexAttribPointer(static_cast<GLuint>(location), size, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
}

} // namespace

SkinnedCoreMaterial::SkinnedCoreMaterial(const MeshMaterial& source)
{
    MeshMaterial::CopySettings(source, *this, true);
}

SkinnedCoreMaterial::~SkinnedCoreMaterial()
{
    ReleaseGPUData();
}

void SkinnedCoreMaterial::LoadTextures()
{
    // Both textures are set before BuildProgram, which collects the features from this material.
    SetDiffuseTexture(LoadNamed(diffuseTextureName));
    SetToonTexture(LoadNamed(toonTextureName));
    BuildProgram();
}

bool SkinnedCoreMaterial::BuildProgram()
{
    // False here can mean that the features are the same as before, not that something failed.
    if (!CollectMaterialFeatures(*this, features))
        return false;
    // New features may ask for another program, so a missing one is logged once more.
    reportedNoProgram = false;
    return CoreMaterial::BuildProgram();
}

void SkinnedCoreMaterial::Invalidate()
{
    gpuDataBuilt = 0;
    drawable = false;
    SetChanged(true);
}

void SkinnedCoreMaterial::OnResourceLost()
{
    // The engine tells of a loss while the old context is still current:
    // the buffers go with it, and the program's variables with the program.
    ReleaseGPUData();
    program = nullptr;
    ResolveVariables();
    Invalidate();
}

void SkinnedCoreMaterial::DrawHook(int32_t pass, SceneDrawContext& context, const SceneDrawRecord& record)
{
    if (context.drawEnabled != 0 && pass == 0)
        DrawPart(context, record);
}

bool SkinnedCoreMaterial::PrepareGPUData(SceneDrawContext& context)
{
    if (gpuDataBuilt != 0)
        return drawable;
    // Set before the checks, so that a refused mesh is neither checked nor logged again on each
    // draw.
    gpuDataBuilt = 1;
    drawable = false;
    const SceneMesh* mesh = sourcePart != nullptr ? sourcePart->GetMesh() : nullptr;
    if (mesh == nullptr || mesh->vertices.empty())
        return false;

    // Every order must hold the same triangles, each inside the vertices:
    // GL would read past the vertex buffer otherwise.
    const size_t vertexCount = mesh->vertices.size();
    const size_t triangles = mesh->orders[0].size();
    for (uint32_t k = 0; k < SceneMesh::OrderCount; ++k)
    {
        const std::vector<SceneTriangle>& order = mesh->orders[k];
        bool inside = order.size() == triangles;
        for (size_t t = 0; inside && t < order.size(); ++t)
        {
            for (uint16_t index : order[t].index)
                inside = inside && index < vertexCount;
        }
        if (!inside)
        {
            PELVANE_LOG_ERROR("Scene mesh '%s': triangle order %u %s; the mesh is not drawn", mesh->name.CStr(), k,
                              order.size() == triangles ? "has an index past its vertices"
                                                        : "differs in length from the first");
            return false;
        }
    }
    if (triangles == 0)
        return false;

    vertices.resize(vertexCount * kFloatsPerVertex);
    // The mesh has the texture coordinates before the colour; DrawPart's attribute pointers expect
    // the colour at byte 24 and the coordinates at byte 40.
    for (size_t i = 0; i < vertexCount; ++i)
        ReorderCoreVertex(&vertices[i * kFloatsPerVertex], &mesh->vertices[i].position[0]);
    vertexBytes = static_cast<uint32_t>(vertices.size() * sizeof(float));
    glGenBuffers(1, &vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, vertexBytes, vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // With 100 triangles an order is 300 indices or 600 bytes, and the buffer of all eight is 4800
    // bytes.
    indicesPerOrder = static_cast<uint32_t>(triangles * 3);
    orderBytes = indicesPerOrder * static_cast<uint32_t>(sizeof(uint16_t));
    std::vector<uint16_t> indices;
    indices.reserve(static_cast<size_t>(indicesPerOrder) * SceneMesh::OrderCount);
    // Appended in the sequence of k, so order k starts at k * orderBytes; this holds because the
    // check above made all lengths equal.
    for (const std::vector<SceneTriangle>& order : mesh->orders)
    {
        for (const SceneTriangle& triangle : order)
            indices.insert(indices.end(), std::begin(triangle.index), std::end(triangle.index));
    }
    const uint32_t indexBytes = static_cast<uint32_t>(indices.size() * sizeof(uint16_t));
    glGenBuffers(1, &indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    SceneDrawStatistics& statistics = context.statistics;
    statistics.vertexBytesUploaded += vertexBytes;
    statistics.indexBytesUploaded += indexBytes;
    statistics.vertexBuffersCreated += 1;
    statistics.indexBuffersCreated += 1;
    drawable = true;
    return true;
}

void SkinnedCoreMaterial::ReleaseGPUData()
{
    if (vertexBuffer != 0)
        glDeleteBuffers(1, &vertexBuffer);
    if (indexBuffer != 0)
        glDeleteBuffers(1, &indexBuffer);
    vertexBuffer = 0;
    indexBuffer = 0;
    gpuDataBuilt = 0;
    drawable = false;
}

void SkinnedCoreMaterial::DrawPart(SceneDrawContext& context, const SceneDrawRecord& record)
{
    if (!PrepareGPUData(context))
        return;
    if (program == nullptr || program->program == ShaderProgram::NoHandle)
    {
        if (!reportedNoProgram)
            PELVANE_LOG_ERROR("Scene part: no %s program for its features; the part is not drawn", ProgramName);
        reportedNoProgram = true;
        return;
    }
    // Locations belong to one linked program, so they are looked up again before any uniform is
    // set.
    if (!VariablesCurrent())
        ResolveVariables();
    SceneDrawStatistics& statistics = context.statistics;
    // Counted before the program is selected, while drawCalls and the triangle count wait for the
    // draw itself. The index figure takes in all eight orders: 100 triangles add 4800 bytes.
    statistics.partsDrawn += 1;
    statistics.vertexBytesDrawn += vertexBytes;
    statistics.indexBytesDrawn += (orderBytes * SceneMesh::OrderCount) & ~15u;

    RenderDevice& device = RenderDevice::GetInstance();
    device.SetCullMode(twoSided != 0 ? CullNone : CullCounterClockwiseFront);
    device.SetDepthTest(true);
    // Source-alpha blending depends on what is already in the frame, hence on the back-to-front
    // triangle order.
    if (IsTransparent())
    {
        device.SetBlendEnabled(true);
        device.SetBlend(BlendSrcAlpha, BlendOneMinusSrcAlpha);
    }
    else
    {
        device.SetBlendEnabled(false);
    }
    device.SetDepthWrite(IsSolid());

    ShaderManager& shaders = ShaderManager::GetInstance();
    shaders.SetProjectionMatrix(context.projection);
    shaders.SetViewMatrix(context.view);
    shaders.SetWorldMatrix(record.world);
    device.SetColour(Colour::White);
    if (shaders.UseProgram(program->number))
        statistics.programChanges += 1;
    // Uniforms go to whichever program is current; with another one in use, the locations below
    // would reach the wrong variables.
    if (shaders.GetCurrentProgram() != program)
        return;

    // The buffer has nothing for these: their arrays stay off, so that GL
    // reads the constant attribute rather than anything outside the buffer.
    for (ShaderLocation unfed : {LocationTangent, LocationBitangent, LocationBoneIndices, LocationBoneWeights})
    {
        if (program->locations[unfed] != -1)
            glDisableVertexAttribArray(static_cast<GLuint>(program->locations[unfed]));
    }

    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);

    const SceneLighting* lighting = context.lighting;
    BindTexture(diffuseTexture, GetVariable(TextureDiffuse), context);
    BindTexture(lighting != nullptr ? lighting->skymapTexture : nullptr, GetVariable(TextureSkymapSpecular), context);
    BindTexture(toonTexture, GetVariable(TextureToon), context);

    Uniform1(GetLocation(SceneAmbientScale), lighting != nullptr ? lighting->ambientScale : 1.0f);
    Uniform3(GetLocation(SceneEyePos), context.eyePosition);
    Uniform3(GetLocation(SceneEyeDir), context.eyeDirection);
    // One variable stands for the group: a program without it skips all six, and the helpers still
    // check each location.
    if (GetVariable(MaterialSpecLevel) != nullptr)
    {
        Uniform1(GetLocation(MaterialSpecLevel), specularLevel);
        Uniform1(GetLocation(MaterialSpecPow), specularPower);
        Uniform1(GetLocation(MaterialAmbientScale), colourFactors[0]);
        Uniform3(GetLocation(MaterialSpecColour), specularColour);
        Uniform3(GetLocation(MaterialSpecDir), context.specularDirection);
        // Elements 12, 13 and 14 are the translation row, passed as x, y and z.
        Uniform3(GetLocation(MaterialModelOrigin), &record.world.m[12]);
    }
    if (GetVariable(MaterialRimColour) != nullptr)
    {
        Uniform3(GetLocation(MaterialRimColour), rimColour);
        Uniform1(GetLocation(MaterialRimPower), rimPower);
        Uniform1(GetLocation(MaterialRimScale), rimScale);
    }
    if (const int32_t at = GetLocation(ToonDir); at != -1)
    {
        // A light travelling along (0, 0, -2) gives (0, 0, 1).
        Vector3 toon{-context.lightDirection.x, -context.lightDirection.y, -context.lightDirection.z};
        Vector3::Normalise(toon);
        Uniform3(at, toon);
    }
    if (const int32_t at = GetLocation(MaterialColour); at != -1)
        glUniform4f(at, diffuseColour[0], diffuseColour[1], diffuseColour[2], alphaLevel);
    Uniform3(GetLocation(MaterialAmbientColour), &colourFactors[1]);
    if (const int32_t at = GetLocation(MaterialUVOffset); at != -1)
        glUniform2f(at, Fraction(uvScroll[0]), Fraction(uvScroll[1]));
    if (GetVariable(DiffuseL00) != nullptr && lighting != nullptr && lighting->diffuseCoefficients != nullptr)
    {
        // Relies on the nine variables from DiffuseL00 on having consecutive values, in the order
        // of the coefficients.
        for (int k = 0; k < 9; ++k)
            Uniform3(GetLocation(static_cast<Variable>(DiffuseL00 + k)), lighting->diffuseCoefficients[k]);
    }

    Attribute(program->locations[LocationPosition], 3, 0);
    Attribute(program->locations[LocationUV], 2, 40);
    Attribute(program->locations[LocationVertexColour], 4, 24);
    Attribute(program->locations[LocationNormal], 3, 12);

    // Keeps the start inside the buffer for a value past 7: 9 draws order 1.
    const uint32_t octant = record.octant % SceneMesh::OrderCount;
    // While an index buffer is bound, the last argument is a byte offset into it: with 600 bytes
    // an order, octant 5 starts at byte 3000.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indicesPerOrder), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(static_cast<uintptr_t>(orderBytes) * octant));

    // With these left bound, a later draw that passes pointers to client memory would have them
    // read as offsets into the buffers.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    UnbindTextures();
    statistics.drawCalls += 1;
    statistics.trianglesDrawn += indicesPerOrder / 3;
    statistics.indicesDrawn += indicesPerOrder;
}

} // namespace Pelvane
