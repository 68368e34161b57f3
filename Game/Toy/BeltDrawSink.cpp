// The belt's draw calls on the renderer (see the header).
#include "Game/Toy/BeltDrawSink.h"

#include "Render/Device/RenderDevice.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/RenderTransforms.h"

namespace
{

// Blended: the shadow fades out and the belt's art may be see-through.
constexpr uint32_t kBlended = 1;

// The class holds no state of its own, so one instance can serve every belt.
class RendererBeltDrawSink final : public BeltDrawSink
{
public:
    void SetWorld(const Pelvane::Matrix4& world) override
    {
        Pelvane::RenderTransforms& transforms = Pelvane::RenderTransforms::GetInstance();
        transforms.LoadIdentity(Pelvane::RenderTransforms::WorldSlot);
        // The slot is overwritten whole, so the worlds of successive calls replace each other and
        // do not multiply.
        transforms.SetMatrix(Pelvane::RenderTransforms::WorldSlot, world);
        transforms.Apply(true);
    }

    void Bind(const Pelvane::SmartPtr<Pelvane::Texture>& texture) override
    {
        // A null texture is skipped and leaves the current binding as it was.
        if (texture)
            texture->Bind();
    }

    void Unbind() override { Pelvane::Texture::Unbind(1); }

    void SetWrap(uint32_t mode) override
    {
        Pelvane::RenderDevice& device = Pelvane::RenderDevice::GetInstance();
        // Both directions get the same mode, so a caller that wants repeat along u gets it along v
        // too.
        device.SetWrapS(0, mode);
        device.SetWrapT(0, mode);
    }

    void DrawTriangleStrip(const Pelvane::MeshVertex* vertices, uint32_t count,
                           const Pelvane::SmartPtr<Pelvane::Texture>& texture) override
    {
        Pelvane::DrawHelpers::DrawTriangleStrip(vertices, count, kBlended, nullptr, texture);
    }

    void DrawTriangles(const Pelvane::MeshVertex* vertices, uint32_t count,
                       const Pelvane::SmartPtr<Pelvane::Texture>& texture) override
    {
        Pelvane::DrawHelpers::DrawTriangles(vertices, count, kBlended, nullptr, texture);
    }
};

} // namespace

BeltDrawSink& GetRendererBeltDrawSink()
{
    // Built on the first call and shared by all callers, who get a reference and must not delete
    // it.
    static RendererBeltDrawSink sink;
    return sink;
}
