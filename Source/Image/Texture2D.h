// A GPU texture made from a texture source. The source is wrapped in a layer
// scaler so the GPU gets power-of-two sides, and level 0 of its picture is
// uploaded in the best GPU format (converted in software when the GPU lacks
// the picture's own). The texture keeps no pixels between uploads: it takes
// the source's image for the upload and gives it back at once. ReleaseGPU
// drops the GL object; the next Bind or GetHandle uploads again. A change
// announced by the source re-uploads at once.
//
// Rules: made through CreateFromSource and held by SmartPtr; uploads and
// binds on the thread that owns the GL context.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"
#include "Picture/Outline/TexturePolygon.h"
#include "Picture/Pixels/PixelFormat.h"
#include "Picture/Pixels/TextureSource.h"
#include "Render/Device/RenderResource.h"
#include "Render/Device/Texture.h"

#include <cstdint>

namespace Pelvane
{

class GpuFormatTable;

class Texture2D : public Texture, public RenderResource, public TexturePolygon
{
public:
    // Mode 1 wraps the source in a layer scaler (every caller passes it).
    static constexpr uint32_t ModeScaled = 1;

    // Null for a null source, and null (with a log line) when the picture's
    // format can be neither uploaded nor converted.
    static SmartPtr<Texture2D> CreateFromSource(TextureSource* source, uint32_t mode = ModeScaled);

    ~Texture2D() override;

    // Replaces the source, then uploads from it.
    void SetSource(TextureSource* source, uint32_t mode);

    uint32_t GetNameHash() const;
    void Describe(AsciiString& out) const;
    uint32_t GetGLName() { return GetHandle(); }
    // Deletes the GL object; the next Bind or GetGLName uploads again.
    virtual void ReleaseGPU();

    uint32_t GetKeyId() const override { return GetNameHash(); }
    // The uploaded level 0's sides (powers of two).
    bool GetPixelSize(uint32_t& w, uint32_t& h) const override;

    void OnResourceLost() override { ReleaseGPU(); }
    void OnResourceRestored() override { Upload(); }

    TextureSource* GetSource() const { return source.Get(); }
    // The picture's format can be neither uploaded nor converted.
    bool IsUnsupported() const { return unsupported; }

    // Uploads from now on use this table instead of the driver's.
    static void SetFormatTable(const GpuFormatTable* table);

    PixelFormat format{};
    uint32_t textureType = 0;
    uint16_t width = 1;
    uint16_t height = 1;
    uint16_t faces = 1;
    uint16_t levels = 1;
    int32_t contentRect[4] = {0, 0, 0, 0};
    uint32_t apparentWidth = 1;
    uint32_t apparentHeight = 1;
    uint32_t hasAlpha = 1;
    uint32_t settings[3] = {0, 1, 1};

protected:
    Texture2D() = default;
    bool Upload() override;

private:
    void OnSourceChanged();
    void OnSourceRegionChanged(int32_t x, int32_t y, int32_t w, uint32_t h);
    void Detach();

    SmartPtr<TextureSource> source;
    bool unsupported = false;
};

} // namespace Pelvane
