#include "Image/Texture2D.h"

#include "Core/Log.h"
#include "Image/GpuFormatTable.h"
#include "Picture/Pixels/PixelFormatConverter.h"
#include "Picture/Pixels/TextureLayerScaler.h"
#include "Picture/Pixels/TextureSourceLock.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDevice.h"

#include <memory>

namespace Pelvane
{

namespace
{

const GpuFormatTable* g_formatTable = nullptr;

const GpuFormatTable& FormatTable()
{
    return g_formatTable != nullptr ? *g_formatTable : GpuFormatTable::GetInstance();
}

// Holds the render device's lock for one upload.
class DeviceLock
{
public:
    DeviceLock() : device(RenderDevice::GetInstance()) { device.Lock(); }
    ~DeviceLock() { device.Unlock(); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    RenderDevice& device;
};

// Whether every one of count RGBA8 pixels has alpha 255.
bool EveryAlphaOpaque(const uint8_t* pixels, uint32_t count)
{
    uint8_t all = 0xFF;
    for (uint32_t i = 0; i < count; ++i)
        all &= pixels[i * 4 + 3];
    return all == 0xFF;
}

void ClearGLErrors()
{
    // Several error flags may be set at once; each call clears one.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
}

} // namespace

void Texture2D::SetFormatTable(const GpuFormatTable* table)
{
    g_formatTable = table;
}

SmartPtr<Texture2D> Texture2D::CreateFromSource(TextureSource* source, uint32_t mode)
{
    if (source == nullptr)
    {
        return nullptr;
    }
    SmartPtr<Texture2D> texture(new Texture2D());
    texture->SetSource(source, mode);
    if (texture->unsupported)
    {
        return nullptr;
    }
    return texture;
}

Texture2D::~Texture2D()
{
    ReleaseGPU();
    Detach();
}

void Texture2D::Detach()
{
    if (source)
    {
        source->regionChanged.UnRegister(TextureSource::RegionChangedEvent::DelegateType(this, &Texture2D::OnSourceRegionChanged));
        source->changed.UnRegister(Delegate0<void>(this, &Texture2D::OnSourceChanged));
        source = nullptr;
    }
}

void Texture2D::SetSource(TextureSource* newSource, uint32_t mode)
{
    ReleaseGPU();
    Detach();
    unsupported = false;
    if (newSource == nullptr)
    {
        return;
    }
    if (mode == ModeScaled)
    {
        source = new TextureLayerScaler(newSource);
    }
    else
    {
        source = newSource;
    }
    source->regionChanged.Register(TextureSource::RegionChangedEvent::DelegateType(this, &Texture2D::OnSourceRegionChanged));
    source->changed.Register(Delegate0<void>(this, &Texture2D::OnSourceChanged));
    Upload();
}

void Texture2D::OnSourceChanged()
{
    ReleaseGPU();
    Upload();
}

void Texture2D::OnSourceRegionChanged(int32_t, int32_t, int32_t, uint32_t)
{
    ReleaseGPU();
    Upload();
}

uint32_t Texture2D::GetNameHash() const
{
    return source ? source->GetNameHash() : 0;
}

bool Texture2D::GetPixelSize(uint32_t& w, uint32_t& h) const
{
    if (glName == 0)
    {
        return false;
    }
    w = width;
    h = height;
    return true;
}

void Texture2D::Describe(AsciiString& out) const
{
    AsciiString inner;
    if (source)
    {
        source->Describe(inner);
    }
    out = "Texture2D(";
    out.Append(inner);
    out.Append(")");
}

void Texture2D::ReleaseGPU()
{
    if (glName != 0)
    {
        GLuint name = glName;
        glDeleteTextures(1, &name);
        glName = 0;
    }
}

bool Texture2D::Upload()
{
    if (!source || glName != 0 || unsupported)
    {
        return glName != 0;
    }
    TextureSourceLock lock(source.Get());
    ImageData* image = lock.GetImage();
    if (image == nullptr)
    {
        return false;
    }
    const GpuFormatEntry* entry = FormatTable().FindBest(image->format);
    if (entry == nullptr)
    {
        return false;
    }

    // A picture that can be neither uploaded as it is nor converted would
    // give a texture without pixels; refuse it before making a GL object.
    std::unique_ptr<ImageData> converted;
    ImageData* upload = image;
    if (PixelFormat::Compare(entry->format, image->format) != 0)
    {
        converted.reset(ConvertPixelFormat(*image, entry->format));
        if (!converted)
        {
            AsciiString name;
            source->Describe(name);
            PELVANE_LOG_ERROR("Texture %s: its pixel format (family %u, variant %u) cannot be uploaded or converted",
                              name.CStr(), image->format.family, image->format.variant);
            unsupported = true;
            return false;
        }
        upload = converted.get();
    }

    textureType = image->textureType;
    width = image->width;
    height = image->height;
    faces = image->faces;
    levels = 1;
    for (int i = 0; i < 4; ++i)
    {
        contentRect[i] = image->contentRect[i];
    }
    apparentWidth = image->apparentWidth;
    apparentHeight = image->apparentHeight;
    format = entry->format;
    hasAlpha = image->format.HasChannel(ChannelAlpha) ? 1 : 0;
    transparency = hasAlpha;
    points.resize(image->points.size());
    for (size_t i = 0; i < points.size(); ++i)
    {
        points[i] = Vector2{image->points[i].x, image->points[i].y};
    }
    indices = image->indices;
    value = image->extraWord;

    DeviceLock deviceLock;
    RenderDevice& device = RenderDevice::GetInstance();
    GLuint name = 0;
    glGenTextures(1, &name);
    glName = name;
    glBindTexture(GL_TEXTURE_2D, name);
    // A texture given modes of its own keeps them when it uploads again
    // (after a memory warning released it).
    const GLint wrapModeS = wrapS == kWrapUnset ? static_cast<GLint>(device.GetWrapSGL())
                            : wrapS == 0        ? GL_REPEAT
                                                : GL_CLAMP_TO_EDGE;
    const GLint wrapModeT = wrapT == kWrapUnset ? static_cast<GLint>(device.GetWrapTGL())
                            : wrapT == 0        ? GL_REPEAT
                                                : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapModeS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapModeT);

    uint32_t size = 0;
    const uint8_t* bytes = upload->GetLevel(0, 0, size);
    opaquePixels = 0;
    if (hasAlpha == 0)
        opaquePixels = 1;
    else if (entry->format.family == PixelFamilyUncompressed && entry->glFormat == GL_RGBA &&
             entry->glType == GL_UNSIGNED_BYTE && bytes != nullptr &&
             size >= uint32_t(upload->width) * upload->height * 4)
        opaquePixels = EveryAlphaOpaque(bytes, uint32_t(upload->width) * upload->height) ? 1 : 0;
    ClearGLErrors();
    // Rows are tightly packed whatever their byte width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (entry->format.family != PixelFamilyUncompressed)
    {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, entry->glFormat, upload->width, upload->height, 0,
                               static_cast<GLsizei>(size), bytes);
    }
    else
    {
        // The filters first: a texture that is known to have no mipmaps when
        // its pixels arrive is given storage for one level only.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(entry->glFormat), upload->width, upload->height, 0,
                     entry->glFormat, entry->glType, bytes);
    }
    const GLenum error = glGetError();
    ClearGLErrors();
    // Drawing binds a texture only when it is not the current one, so GL must
    // be left holding the current texture, not the one just uploaded.
    const Texture* current = Texture::GetCurrent();
    glBindTexture(GL_TEXTURE_2D, current != nullptr ? current->glName : 0);
    if (error != GL_NO_ERROR)
    {
        // The driver refused the pixels (too large, out of memory): a texture
        // without them must not pass for a loaded one.
        AsciiString description;
        source->Describe(description);
        PELVANE_LOG_ERROR("Texture %s: the driver refused its %ux%u pixels (GL error 0x%04X)", description.CStr(),
                          unsigned(upload->width), unsigned(upload->height), unsigned(error));
        glDeleteTextures(1, &name);
        glName = 0;
        // Only running out of memory may pass; anything else will be refused
        // again, so the texture is not tried on every bind.
        unsupported = error != GL_OUT_OF_MEMORY;
        return false;
    }
    return true;
}

} // namespace Pelvane
