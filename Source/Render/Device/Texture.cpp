#include "Render/Device/Texture.h"

#include "Render/Device/GLES2.h"

namespace Pelvane
{

namespace
{
// Not a reference: binding is a GL state, and a texture leaving it must clear
// it (see the destructor).
Texture* g_current = nullptr;
} // namespace

Texture::~Texture()
{
    if (g_current == this)
        g_current = nullptr;
}

void Texture::Bind()
{
    g_current = this;
    if (glName == 0)
        Prepare();
    if (glName != 0)
        glBindTexture(GL_TEXTURE_2D, glName);
}

void Texture::Unbind(int32_t)
{
    g_current = nullptr;
}

Texture* Texture::GetCurrent()
{
    return g_current;
}

uint32_t Texture::GetHandle()
{
    Prepare();
    return glName;
}

void Texture::Prepare()
{
    if (glName == 0)
        Upload();
}

} // namespace Pelvane
