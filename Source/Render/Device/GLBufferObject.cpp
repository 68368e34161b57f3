/*
 * Manages the life of one GL buffer: the first upload that has bytes creates it, later ones reuse
 * or replace its storage, and Release deletes it. Capacity tracks the storage GL holds, while size
 * is what the last non-empty upload asked for.
 */
#include "Render/Device/GLBufferObject.h"

#include "Render/Device/GLES2.h"

namespace Pelvane
{

GLBufferObject::GLBufferObject(uint32_t bufferTarget) : target(bufferTarget) {}

GLBufferObject::~GLBufferObject()
{
    GLBufferObject::Release();
}

void GLBufferObject::Release()
{
    if (handle != 0)
    {
        const GLuint name = handle;
        glDeleteBuffers(1, &name);
    }
    handle = 0;
    capacity = 0;
}

void GLBufferObject::Upload(const void* data, uint32_t bytes)
{
    if (bytes == 0)
    {
        if (handle != 0)
        {
            const GLuint name = handle;
            glDeleteBuffers(1, &name);
        }
        handle = 0;
        return;
    }
    if (handle == 0)
    {
        GLuint name = 0;
        glGenBuffers(1, &name);
        handle = name;
        // A new name has no storage yet; capacity 0 forces the glBufferData call below.
        capacity = 0;
    }
    size = bytes;
    glBindBuffer(target, handle);
    // With a capacity of 1000, uploads of 500 to 1000 bytes keep the storage, while 499 or 1001
    // replace it.
    if (capacity / 2 > bytes || capacity < bytes)
    {
        capacity = bytes;
        glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
        ++uploads;
    }
    else if (data != nullptr)
    {
        glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
        ++uploads;
    }
    // A buffer left bound would make later client-memory pointers be read as offsets into it.
    glBindBuffer(target, 0);
}

void GLBufferObject::Bind() const
{
    glBindBuffer(target, handle);
}

GLIndexBufferObject::GLIndexBufferObject() : GLBufferObject(GL_ELEMENT_ARRAY_BUFFER) {}

GLVertexBufferObject::GLVertexBufferObject() : GLBufferObject(GL_ARRAY_BUFFER) {}

uint32_t GLPrimitiveMode(uint32_t primitive)
{
    static const uint32_t modes[] = {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
    return primitive < 6 ? modes[primitive] : GL_POINTS;
}

uint32_t GLPrimitiveMode(const GLIndexBufferObject& buffer)
{
    return GLPrimitiveMode(buffer.GetPrimitive());
}

} // namespace Pelvane
