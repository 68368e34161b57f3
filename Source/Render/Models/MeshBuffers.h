// The GPU side of a mesh's geometry: index and vertex buffers that mirror a
// source of MeshData.h in GL buffer objects and upload again when it changes.
//
// The vertex buffer rewrites layouts that the drawing cannot point at as
// they are (bytes, shorts, attributes not packed from offset 0) into packed
// 32-bit floats; values are not normalised (a byte 255 becomes 255.0).
// Main thread only, with a current GL context for uploads.
#pragma once

#include "Core/Event.h"
#include "Render/Device/GLBufferObject.h"
#include "Render/Models/MeshData.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Pelvane
{

// The process-wide attribute names, in their fixed order.
enum StandardAttribute : int
{
    AttributePosition,
    AttributeNormal,
    AttributeTangent,
    AttributeBinormal,
    AttributeTexCoord0,
    AttributeBoneIndices,
    AttributeBoneWeights,
    AttributeAmbient,
    AttributeDiffuse,
    StandardAttributeCount,
};
const SmartPtr<SharedName>& StandardAttributeName(int which);

class IndexBuffer : public GLIndexBufferObject
{
public:
    IndexBuffer() = default;
    void MarkDirty() override { dirty = 1; }
    void OnResourceLost() override { Release(); }
    void OnResourceRestored() override { dirty = 1; }
    // Uploads pending data (nothing in the base).
    virtual void Update() {}
    // The source, when the buffer has one.
    virtual IIndexData* GetSource() const { return nullptr; }

    Event1<IndexBuffer*> changeEvent;
    uint8_t dirty = 0;
};

// A buffer without indexes: the geometry is drawn from its vertices in order.
class NullIndexBuffer : public IndexBuffer
{
public:
    explicit NullIndexBuffer(uint32_t primitiveCode) : primitive(primitiveCode) {}
    uint32_t GetIndexFlags() const override { return 0; }
    uint32_t GetElementSize() const override { return 0; }
    uint32_t GetIndexCount() const override { return 0; }
    uint32_t GetPrimitive() const override { return primitive; }
    void MarkDirty() override {}

private:
    uint32_t primitive;
};

class MeshIndexBuffer : public IndexBuffer
{
public:
    explicit MeshIndexBuffer(const SmartPtr<IIndexData>& source);
    ~MeshIndexBuffer() override;

    void SetSource(const SmartPtr<IIndexData>& source);
    IIndexData* GetSource() const override { return source.Get(); }
    void Update() override;

    uint32_t GetIndexFlags() const override { return source ? source->GetIndexFlags() : 0; }
    uint32_t GetElementSize() const override { return source ? source->GetElementSize() : 0; }
    uint32_t GetIndexCount() const override { return source ? source->GetIndexCount() : 0; }
    uint32_t GetPrimitive() const override { return source ? source->GetPrimitive() : 0; }

private:
    void OnSourceChanged(IIndexData* changed);

    SmartPtr<IIndexData> source;
};

// One attribute of the packed float vertex.
struct BufferElement
{
    SmartPtr<SharedName> name;
    uint32_t components = 0;
    uint32_t offset = 0;
};

class VertexBuffer : public GLVertexBufferObject
{
public:
    VertexBuffer() { DeclarationChanged(); }

    virtual const std::vector<BufferElement>& GetDeclaration() const = 0;
    // Differs from every other buffer's and from what it was before each
    // change of the declaration: what a drawer found in the declaration
    // holds while this stays the same.
    uint32_t GetLayoutStamp() const { return layoutStamp; }

    Event1<VertexBuffer*> changeEvent;

protected:
    // A subclass calls this whenever its declaration changes.
    void DeclarationChanged();

private:
    uint32_t layoutStamp = 0;
};

class MeshVertexBuffer : public VertexBuffer
{
public:
    MeshVertexBuffer() = default;
    ~MeshVertexBuffer() override;

    void SetSource(const SmartPtr<IVertexData>& source);
    IVertexData* GetSource() const { return source.Get(); }
    // Rebuilds the packed elements from the source's declaration. A
    // declaration with an attribute past the source's stride is refused
    // (logged): the buffer then has no elements and uploads nothing.
    void RebuildElements(bool deferUpload);
    // Uploads now, converting when the source's layout needs it.
    void Update() override;
    void OnResourceRestored() override { Update(); }

    uint32_t GetVertexCount() const override { return source ? source->GetVertexCount() : 0; }
    uint32_t GetStride() const override { return stride; }
    uint32_t GetByteSize() const override { return stride * GetVertexCount(); }
    const std::vector<BufferElement>& GetDeclaration() const override { return elements; }
    bool NeedsConversion() const { return needsConversion != 0; }
    // The converted vertices of the last conversion (null before one).
    const uint8_t* GetConverted() const { return converted.get(); }

private:
    void OnReplaced(IVertexData* from);
    void OnContentsChanged(IVertexData* from);

    uint32_t stride = 0;
    std::unique_ptr<uint8_t[]> converted;
    uint32_t convertedSize = 0;
    std::vector<BufferElement> elements;
    SmartPtr<IVertexData> source;
    uint8_t needsConversion = 0;
    bool refused = false;
};

} // namespace Pelvane
