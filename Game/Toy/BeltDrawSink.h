// Where the conveyor belt's draw calls go. The belt asks for nothing but
// these calls, so a test can put a recording sink in place of the renderer
// and read back what was drawn, with which texture and in which order.
//
// The renderer's sink (GetRendererBeltDrawSink) writes the world slot of
// RenderTransforms and applies it without touching projection and view,
// binds through Pelvane::Texture, sets the wrap mode of texture unit 0 on the
// render device and draws through DrawHelpers, blended. While the 2-D
// batcher is collecting, DrawHelpers queues the draws with the world of the
// moment and the flush draws them later. Main thread only, inside a frame.
#pragma once

#include "Core/Math/Matrix4.h"
#include "Core/Memory/SmartPtr.h"
#include "Render/Device/Texture.h"
#include "Render/Models/MeshVertex.h"

#include <cstdint>

class BeltDrawSink
{
public:
    // The wrap modes of SetWrap, as the render device numbers them.
    static constexpr uint32_t WrapRepeat = 0;
    static constexpr uint32_t WrapClampToEdge = 1;

    virtual ~BeltDrawSink() = default;

    // The world matrix of the draws that follow.
    virtual void SetWorld(const Pelvane::Matrix4& world) = 0;
    virtual void Bind(const Pelvane::SmartPtr<Pelvane::Texture>& texture) = 0;
    virtual void Unbind() = 0;
    // S and T of texture unit 0 together.
    virtual void SetWrap(uint32_t mode) = 0;
    virtual void DrawTriangleStrip(const Pelvane::MeshVertex* vertices, uint32_t count,
                                   const Pelvane::SmartPtr<Pelvane::Texture>& texture) = 0;
    virtual void DrawTriangles(const Pelvane::MeshVertex* vertices, uint32_t count,
                               const Pelvane::SmartPtr<Pelvane::Texture>& texture) = 0;
};

// The sink that draws through the renderer; lives until process exit.
BeltDrawSink& GetRendererBeltDrawSink();
