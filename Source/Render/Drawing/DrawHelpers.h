// The immediate draw functions: how the game, the UI and the text draw small
// arrays of MeshVertex.
//
// While the 2-D batcher has begun a batch a draw is queued there (with a
// copy of its vertices); otherwise the vertices go into the next of 50 GL
// stream buffers, used in turn, and are drawn at once with the current
// transforms. Primitive types: 1 lines, 2 line strip, 3 triangles,
// 4 triangle strip, 5 triangle fan; any other type draws nothing.
//
// Every function takes its arguments in one order: vertices, count, type,
// blend flag, effect, texture. The effect path is not supported: a draw
// with an effect is refused and logged. Main thread only, inside a frame.
#pragma once

#include "Core/Math/Colour.h"
#include "Core/Memory/SmartPtr.h"
#include "Render/Device/Texture.h"
#include "Render/Models/MeshVertex.h"

#include <cstdint>

namespace Pelvane
{

class Effect;
class ShaderProgram;
class TextureAtlasPage;
struct Simple2DTransformRecord;

namespace DrawHelpers
{

constexpr uint32_t StreamBufferCount = 50;

// blendFlag 1 asks for blending, 0 lets the texture decide. A null texture
// means the texture bound at the moment of the call.
void DrawPrimitives(const MeshVertex* vertices, uint32_t count, uint32_t type, uint32_t blendFlag,
                    const Effect* effect, const SmartPtr<Texture>& texture);
void DrawTriangles(const MeshVertex* vertices, uint32_t count, uint32_t blendFlag, const Effect* effect,
                   const SmartPtr<Texture>& texture);
void DrawTriangleStrip(const MeshVertex* vertices, uint32_t count, uint32_t blendFlag, const Effect* effect,
                       const SmartPtr<Texture>& texture);

// The unit quad (-0.5 .. 0.5, a triangle strip) in the current world
// transform with the bound texture, its corners' coordinates and colour set.
void DrawQuadUV(const Colour& colour, float uLeft, float uRight, float vTop, float vBottom, const Effect* effect);
void DrawQuad(const Colour& colour, const Effect* effect);

// Geometry textured by an atlas page, resolved as late as possible. When
// batching, returns the queued transform record; otherwise null. Without a
// batch and without a page nothing is drawn.
Simple2DTransformRecord* DrawPagedPrimitives(const MeshVertex* vertices, uint32_t count, uint32_t type,
                                             TextureAtlasPage* page, uint32_t blendFlag, const Effect* effect);
Simple2DTransformRecord* DrawPagedTriangles(const MeshVertex* vertices, uint32_t count, TextureAtlasPage* page,
                                            uint32_t blendFlag, const Effect* effect);

// Debug drawing entry points; they draw nothing.
void DrawLine(const float from[3], const float to[3], const float& width, const Colour& colour,
              const float facing[3], uint32_t flags);
void DrawWireSphere(float radius, const Colour& colour, uint32_t flags);

// The GL mode of a primitive type; false for a type that draws nothing.
bool PrimitiveMode(uint32_t type, uint32_t& mode);
// Points the program's position, uv and colour attributes at 48-byte
// vertices starting at base (client memory, or an offset into the bound
// array buffer).
void PointAttributes(const ShaderProgram& program, const void* base);

// Inspection of the module state: the unit quad, the stream buffers (0 until
// the first draw) and the index the next immediate draw uses.
const MeshVertex* GetUnitQuad();
uint32_t GetStreamBuffer(uint32_t index);
uint32_t GetStreamCursor();

} // namespace DrawHelpers

} // namespace Pelvane
