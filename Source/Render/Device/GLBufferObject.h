// The OpenGL ES buffer objects behind the mesh index and vertex buffers.
//
// An upload keeps the GPU storage while the new size lies between half the
// capacity (inclusive) and the capacity, and re-specifies it at exactly the
// new size otherwise. Losing the GL context drops the object; the next upload
// makes a new one. Main thread only, with a current GL context.
#pragma once

#include "Core/Memory/ReferenceCounterData.h"
#include "Render/Device/RenderResource.h"

#include <cstdint>

namespace Pelvane
{

class GLBufferObject : public virtual __ReferenceCounterData, public RenderResource
{
public:
    explicit GLBufferObject(uint32_t target);
    ~GLBufferObject() override;

    // Size 0 deletes the buffer. A null data pointer within the capacity
    // changes only the recorded size.
    void Upload(const void* data, uint32_t bytes);
    void Bind() const;
    // Deletes the GL buffer; handle and capacity become 0.
    virtual void Release();

    void OnResourceLost() override { Release(); }
    void OnResourceRestored() override {}

    uint32_t GetCapacity() const { return capacity; }
    uint32_t GetSize() const { return size; }
    uint32_t GetHandle() const { return handle; }
    uint32_t GetTarget() const { return target; }
    // How many uploads reached GL (storage specified or updated).
    uint32_t GetUploadCount() const { return uploads; }

private:
    uint32_t target;
    uint32_t capacity = 0;
    uint32_t size = 0;
    uint32_t handle = 0;
    uint32_t uploads = 0;
};

// The GL_ELEMENT_ARRAY_BUFFER side; the queries are answered by the index
// buffers built on it.
class GLIndexBufferObject : public GLBufferObject
{
public:
    GLIndexBufferObject();
    virtual uint32_t GetIndexFlags() const = 0;
    virtual uint32_t GetElementSize() const = 0;
    virtual uint32_t GetIndexCount() const = 0;
    virtual uint32_t GetPrimitive() const = 0;
    virtual void MarkDirty() {}
};

// The GL_ARRAY_BUFFER side.
class GLVertexBufferObject : public GLBufferObject
{
public:
    GLVertexBufferObject();
    virtual uint32_t GetVertexCount() const = 0;
    virtual uint32_t GetStride() const = 0;
    virtual uint32_t GetByteSize() const = 0;
    virtual void Update() {}
};

// The GL drawing mode of a primitive code: 0 points, 1 lines, 2 line strip,
// 3 triangles, 4 triangle strip, 5 triangle fan; anything else points.
uint32_t GLPrimitiveMode(uint32_t primitive);
uint32_t GLPrimitiveMode(const GLIndexBufferObject& buffer);

} // namespace Pelvane
