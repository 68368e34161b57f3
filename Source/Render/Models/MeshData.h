// Vertex and index lists in memory, as the model readers produce them, and
// the declaration that describes one interleaved vertex.
//
// Sources are reference-counted; the GPU buffers that mirror them (see
// MeshBuffers.h) hold them and listen to their events. Also the shared
// ".binmodel" vertex declaration and the unlit effect set that every geometry
// without effects of its own is drawn with. Main thread only.
#pragma once

#include "Core/Event.h"
#include "Core/Memory/ReferenceCounterData.h"
#include "Core/Memory/SmartPtr.h"
#include "Render/Drawing/Effect.h"

#include <cstdint>
#include <vector>

namespace Pelvane
{

// Component type words (low 12 bits: the component code).
constexpr uint32_t ComponentFloat = 5;
constexpr uint32_t ComponentPackedBytes = 0x12000;

struct VertexAttribute
{
    SmartPtr<SharedName> name;
    uint32_t components = 0;
    uint32_t type = 0;
    uint32_t offset = 0;
};

using VertexDeclaration = std::vector<VertexAttribute>;

// Bytes of one component of a type word: codes 0 to 5 take 1, 1, 2, 2, 2, 4;
// anything else 4.
uint32_t GetComponentTypeSize(uint32_t type);

class IVertexData : public virtual __ReferenceCounterData
{
public:
    ~IVertexData() override = default;
    virtual uint32_t GetVertexCount() const = 0;
    virtual uint32_t GetStride() const = 0;
    virtual uint32_t GetByteSize() const = 0;
    virtual bool IsDynamic() const = 0;
    virtual uint8_t* Lock() = 0;
    virtual void Unlock() = 0;
    virtual void CopyTo(void* destination) const = 0;
    virtual const uint8_t* GetReadPointer() const { return nullptr; }
    virtual const VertexDeclaration& GetDeclaration() const = 0;

    Event1<IVertexData*> replaced;
    Event1<IVertexData*> contentsChanged;
};

// Vertex bytes with a fixed stride, owned when owns is set.
class MemoryVertexData : public IVertexData
{
public:
    MemoryVertexData(uint8_t* data, bool owns, uint32_t count, const VertexDeclaration& declaration, uint32_t stride);
    ~MemoryVertexData() override;

    uint32_t GetVertexCount() const override { return count; }
    uint32_t GetStride() const override { return stride; }
    uint32_t GetByteSize() const override { return count * stride; }
    bool IsDynamic() const override { return false; }
    uint8_t* Lock() override { return data; }
    void Unlock() override {}
    void CopyTo(void* destination) const override;
    const uint8_t* GetReadPointer() const override { return data; }
    const VertexDeclaration& GetDeclaration() const override { return declaration; }

private:
    uint8_t* data;
    uint32_t ownsData;
    uint32_t count;
    VertexDeclaration declaration;
    uint32_t stride;
};

// An array of vertices described by a declaration; SetData replaces it and
// fires replaced.
class VertexArrayData : public IVertexData
{
public:
    VertexArrayData(const VertexDeclaration& declaration, uint8_t* data, bool owns, uint32_t count, bool dynamic,
                    bool interleaved);
    ~VertexArrayData() override;

    void SetData(uint8_t* data, bool owns, uint32_t count, bool dynamic);

    uint32_t GetVertexCount() const override { return count; }
    uint32_t GetStride() const override;
    uint32_t GetByteSize() const override;
    bool IsDynamic() const override { return dynamic != 0; }
    uint8_t* Lock() override { return data; }
    void Unlock() override {}
    void CopyTo(void* destination) const override;
    const uint8_t* GetReadPointer() const override { return data; }
    const VertexDeclaration& GetDeclaration() const override { return declaration; }

private:
    uint32_t PackedSize() const;

    uint8_t* data = nullptr;
    uint32_t count = 0;
    VertexDeclaration declaration;
    uint8_t ownsData = 0;
    uint8_t dynamic = 0;
    uint8_t interleaved = 0;
};

class IIndexData : public virtual __ReferenceCounterData
{
public:
    ~IIndexData() override = default;
    virtual uint32_t GetIndexFlags() const = 0;
    virtual uint32_t GetElementSize() const = 0;
    virtual uint32_t GetIndexCount() const = 0;
    virtual uint32_t GetPrimitive() const = 0;
    virtual uint8_t* Lock() = 0;
    virtual void Unlock() = 0;
    virtual void CopyTo(void* destination) const = 0;
    virtual const uint8_t* GetReadPointer() const = 0;

    Event1<IIndexData*> changed;
};

// Primitive codes.
constexpr uint32_t PrimitivePoints = 0;
constexpr uint32_t PrimitiveLines = 1;
constexpr uint32_t PrimitiveLineStrip = 2;
constexpr uint32_t PrimitiveTriangleList = 3;
constexpr uint32_t PrimitiveTriangleStrip = 4;
constexpr uint32_t PrimitiveTriangleFan = 5;

// An owned index array of 2- or 4-byte indexes.
class IndexData : public IIndexData
{
public:
    // Copies count indexes of elementSize bytes from indexes.
    IndexData(const void* indexes, uint32_t count, uint32_t elementSize, uint32_t primitive);
    ~IndexData() override = default;

    uint32_t GetIndexFlags() const override { return 0; }
    uint32_t GetElementSize() const override { return elementSize; }
    uint32_t GetIndexCount() const override { return count; }
    uint32_t GetPrimitive() const override { return primitive; }
    uint8_t* Lock() override { return data.data(); }
    void Unlock() override {}
    void CopyTo(void* destination) const override;
    const uint8_t* GetReadPointer() const override { return data.data(); }
    // The index at position i (0 past the end).
    uint32_t GetIndex(uint32_t i) const;

private:
    std::vector<uint8_t> data;
    uint32_t count;
    uint32_t elementSize;
    uint32_t primitive;
};

// The declaration of ".binmodel" vertices: Position 3 floats at 0, Normal 3
// at 12, TexCoord0 2 at 24, Diffuse 4 at 32 (48 bytes).
const VertexDeclaration& GetBinModelDeclaration();

// The shared set with the one effect "gles1_vertex_unlit"; null (logged)
// when that program cannot be loaded.
SmartPtr<EffectSet> GetUnlitEffectSet();

} // namespace Pelvane
