/*
 * Turns small MeshVertex arrays into queued batch entries or immediate GL draws. The triangle,
 * strip and quad calls end in DrawPrimitives, which hands the vertices to Simple2D or uploads them
 * to a stream buffer and draws them with an unlit program. Paged draws test for a batch
 * themselves, because the batcher takes the page itself. One module object holds the buffer names,
 * the cursor and the unit quad; Create must run before a draw uses them, and does its work again
 * after a lost context.
 */
#include "Render/Drawing/DrawHelpers.h"

#include "Core/Log.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDevice.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Device/RenderResource.h"
#include "Render/Device/ShaderManager.h"
#include "Render/Device/TextureAtlasPage.h"
#include "Render/Drawing/Simple2D.h"

#include <cstddef>
#include <cstdint>

namespace Pelvane
{

namespace
{

// The module's GL objects: the stream buffers and the unit quad. A lost
// context means the names are gone with it, so the next draw makes new ones.
class StreamBuffers : public RenderResource
{
public:
    // Only the flag is cleared: the old names stay in the array until Create overwrites them.
    void OnResourceLost() override { created = false; }
    void OnResourceRestored() override {}

    void Create()
    {
        if (created)
            return;
        created = true;
        glGenBuffers(DrawHelpers::StreamBufferCount, buffers);
        cursor = 0;
        // Strip order: top left, bottom left, top right, bottom right. DrawQuadUV lists its
        // texture coordinates in the same order, so the two must change together.
        static const float corners[4][2] = {{-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};
        for (int i = 0; i < 4; ++i)
            quad[i] = MeshVertex{{corners[i][0], corners[i][1], 0.0f}, {0.0f, 0.0f, 1.0f}, {255, 255, 255, 255}, {0, 0}};
    }

    bool created = false;
    GLuint buffers[DrawHelpers::StreamBufferCount] = {};
    uint32_t cursor = 0;
    MeshVertex quad[4] = {};
};

StreamBuffers& Module()
{
    static StreamBuffers module;
    return module;
}

bool RefuseEffect(const Effect* effect)
{
    if (effect == nullptr)
        return false;
    PELVANE_LOG_ERROR("DrawHelpers: drawing through an effect is not supported; the draw was dropped");
    return true;
}

} // namespace

bool DrawHelpers::PrimitiveMode(uint32_t type, uint32_t& mode)
{
    static const GLenum modes[] = {GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
    // Type 0 and types above 5 leave mode untouched; type 3, say, reads modes[2], GL_TRIANGLES.
    if (type < 1 || type > 5)
        return false;
    mode = modes[type - 1];
    return true;
}

void DrawHelpers::PointAttributes(const ShaderProgram& program, const void* base)
{
    // The base is an address, or an offset into the bound buffer (null for
    // its start): the fields' places are counted as numbers, since pointer
    // arithmetic on a null pointer is undefined.
    const uintptr_t bytes = reinterpret_cast<uintptr_t>(base);
    auto at = [bytes](size_t offset) { return reinterpret_cast<const void*>(bytes + offset); };
    const GLsizei stride = sizeof(MeshVertex);
    const int32_t position = program.locations[LocationPosition];
    const int32_t uv = program.locations[LocationUV];
    const int32_t colour = program.locations[LocationVertexColour];
    // A location of -1 means the program has no such attribute; cast to GLuint it would be a huge
    // index, so each field is tested on its own.
    if (position != -1)
        glVertexAttribPointer(static_cast<GLuint>(position), 3, GL_FLOAT, GL_FALSE, stride, base);
    if (uv != -1)
        glVertexAttribPointer(static_cast<GLuint>(uv), 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshVertex, uv)));
    if (colour != -1)
        glVertexAttribPointer(static_cast<GLuint>(colour), 4, GL_FLOAT, GL_FALSE, stride,
                              at(offsetof(MeshVertex, colour)));
}

void DrawHelpers::DrawPrimitives(const MeshVertex* vertices, uint32_t count, uint32_t type, uint32_t blendFlag,
                                 const Effect* effect, const SmartPtr<Texture>& texture)
{
    StreamBuffers& module = Module();
    module.Create();
    // Tested before the batch, so a draw with an effect is not queued either.
    if (RefuseEffect(effect))
        return;

    Simple2D& batcher = Simple2D::GetInstance();
    if (batcher.IsBatching())
    {
        if (texture)
        {
            const SmartPtr<Texture> queued = texture->batchWithoutTexture != 0 ? SmartPtr<Texture>() : texture;
            batcher.AddDraw(queued, vertices, count, type, blendFlag);
        }
        else
        {
            batcher.AddDraw(SmartPtr<Texture>(Texture::GetCurrent()), vertices, count, type, blendFlag);
        }
        return;
    }

    uint32_t mode = 0;
    // Only the immediate path checks these; a queued draw has already gone to the batcher with its
    // type and count as given.
    if (!PrimitiveMode(type, mode) || vertices == nullptr || count == 0)
        return;
    if (texture && texture.Get() != Texture::GetCurrent())
        texture->Bind();

    RenderDevice& device = RenderDevice::GetInstance();
    device.SetColour(Colour::White);
    // Read after the bind above, so the program choice and the blend test see the caller's texture
    // or, without one, whatever was already bound.
    Texture* bound = Texture::GetCurrent();
    ShaderManager& shaders = ShaderManager::GetInstance();
    shaders.UseProgram(RenderDeviceGLES::GetInstance().GetUnlitProgram(bound != nullptr));
    // Blending goes off only when all three hold: flag 0, a bound texture, and its transparency 0.
    // Flag 0 with no texture still turns it on.
    device.SetBlendEnabled(!(blendFlag == 0 && bound != nullptr && bound->transparency == 0));

    const ShaderProgram* program = shaders.GetCurrentProgram();
    if (program != nullptr)
    {
        glBindBuffer(GL_ARRAY_BUFFER, module.buffers[module.cursor]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(MeshVertex)), vertices, GL_STREAM_DRAW);
        // The null base means the start of the buffer bound just above; with no array buffer
        // bound, GL would take it as a client address.
        PointAttributes(*program, nullptr);
        glDrawArrays(mode, 0, static_cast<GLsizei>(count));
        device.CountDrawCall();
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // Moves on only after a draw was issued: 48 becomes 49, and 49 goes back to 0 because 49 +
        // 1 equals StreamBufferCount.
        module.cursor = module.cursor + 1 == StreamBufferCount ? 0 : module.cursor + 1;
    }
    // A call with a null texture skips this, leaving the texture it found bound.
    if (texture)
        Texture::Unbind(1);
}

void DrawHelpers::DrawTriangles(const MeshVertex* vertices, uint32_t count, uint32_t blendFlag, const Effect* effect,
                                const SmartPtr<Texture>& texture)
{
    DrawPrimitives(vertices, count, 3, blendFlag, effect, texture);
}

void DrawHelpers::DrawTriangleStrip(const MeshVertex* vertices, uint32_t count, uint32_t blendFlag,
                                    const Effect* effect, const SmartPtr<Texture>& texture)
{
    DrawPrimitives(vertices, count, 4, blendFlag, effect, texture);
}

void DrawHelpers::DrawQuadUV(const Colour& colour, float uLeft, float uRight, float vTop, float vBottom,
                             const Effect* effect)
{
    StreamBuffers& module = Module();
    module.Create();
    const float uv[4][2] = {{uLeft, vTop}, {uLeft, vBottom}, {uRight, vTop}, {uRight, vBottom}};
    // The shared quad is rewritten in place: positions and normals stay as Create set them,
    // coordinates and colour last until the next call.
    for (int i = 0; i < 4; ++i)
    {
        MeshVertex& vertex = module.quad[i];
        vertex.uv[0] = uv[i][0];
        vertex.uv[1] = uv[i][1];
        vertex.colour[0] = colour.r;
        vertex.colour[1] = colour.g;
        vertex.colour[2] = colour.b;
        vertex.colour[3] = colour.a;
    }
    // Passed on like a texture the caller named, so its batchWithoutTexture setting counts while
    // batching, and an immediate draw ends with the unbind. With nothing bound it is null.
    const SmartPtr<Texture> bound(Texture::GetCurrent());
    DrawPrimitives(module.quad, 4, 4, 0, effect, bound);
}

void DrawHelpers::DrawQuad(const Colour& colour, const Effect* effect)
{
    DrawQuadUV(colour, 0.0f, 1.0f, 0.0f, 1.0f, effect);
}

Simple2DTransformRecord* DrawHelpers::DrawPagedPrimitives(const MeshVertex* vertices, uint32_t count, uint32_t type,
                                                          TextureAtlasPage* page, uint32_t blendFlag,
                                                          const Effect* effect)
{
    if (RefuseEffect(effect))
        return nullptr;
    Simple2D& batcher = Simple2D::GetInstance();
    if (batcher.IsBatching())
    {
        if (page != nullptr)
            return batcher.AddPagedDraw(page, vertices, count, type);
        return batcher.AddDraw(SmartPtr<Texture>(Texture::GetCurrent()), vertices, count, type, blendFlag);
    }
    if (page != nullptr)
        DrawPrimitives(vertices, count, type, blendFlag, effect, page->GetTexture());
    return nullptr;
}

Simple2DTransformRecord* DrawHelpers::DrawPagedTriangles(const MeshVertex* vertices, uint32_t count,
                                                         TextureAtlasPage* page, uint32_t blendFlag,
                                                         const Effect* effect)
{
    return DrawPagedPrimitives(vertices, count, 3, page, blendFlag, effect);
}

void DrawHelpers::DrawLine(const float*, const float*, const float&, const Colour&, const float*, uint32_t)
{
}

void DrawHelpers::DrawWireSphere(float, const Colour&, uint32_t)
{
}

const MeshVertex* DrawHelpers::GetUnitQuad()
{
    StreamBuffers& module = Module();
    // Fills the corners even before the first draw. The caller gets the shared quad itself, so a
    // later DrawQuadUV changes what it points to.
    module.Create();
    return module.quad;
}

uint32_t DrawHelpers::GetStreamBuffer(uint32_t index)
{
    return index < StreamBufferCount ? Module().buffers[index] : 0;
}

uint32_t DrawHelpers::GetStreamCursor()
{
    return Module().cursor;
}

} // namespace Pelvane
