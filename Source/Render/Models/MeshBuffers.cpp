/*
 * Keeps GL index and vertex buffers in step with reference-counted sources held in memory. Both
 * kinds register delegates on their source's events, and SetSource takes them off again. The index
 * buffer only marks itself dirty and uploads at the next Update, while the vertex buffer uploads
 * as soon as its source reports a change. RebuildElements turns the source's declaration into a
 * packed float layout and decides whether Update sends the bytes as they are or converts them, so
 * it has to run before Update.
 */
#include "Render/Models/MeshBuffers.h"

#include "Core/Log.h"

#include <cstring>

namespace Pelvane
{

// The table is built at the first call. An index outside the enum gives a reference to an empty
// pointer.
const SmartPtr<SharedName>& StandardAttributeName(int which)
{
    static const SmartPtr<SharedName> names[StandardAttributeCount] = {
        new SharedName("Position"),    new SharedName("Normal"),      new SharedName("Tangent"),
        new SharedName("Binormal"),    new SharedName("TexCoord0"),   new SharedName("BoneIndices"),
        new SharedName("BoneWeights"), new SharedName("Ambient"),     new SharedName("Diffuse"),
    };
    static const SmartPtr<SharedName> none;
    return which >= 0 && which < StandardAttributeCount ? names[which] : none;
}

MeshIndexBuffer::MeshIndexBuffer(const SmartPtr<IIndexData>& initial)
{
    // SetSource returns early when initial is null, because source is still null too, so the flag
    // is set here as well.
    dirty = 1;
    SetSource(initial);
}

MeshIndexBuffer::~MeshIndexBuffer()
{
    // Takes the handler off the source, which may outlive this buffer and would otherwise call
    // into a destroyed object.
    SetSource(nullptr);
}

void MeshIndexBuffer::OnSourceChanged(IIndexData*)
{
    dirty = 1;
}

void MeshIndexBuffer::SetSource(const SmartPtr<IIndexData>& next)
{
    if (next.Get() == source.Get())
        return;
    const Delegate<void, IIndexData*> handler(this, &MeshIndexBuffer::OnSourceChanged);
    if (source)
        source->changed.UnRegister(handler);
    source = next;
    dirty = 1;
    if (source)
        source->changed.Register(handler);
}

void MeshIndexBuffer::Update()
{
    // Without a source the flag stays set, so the data goes up at the first Update after one
    // arrives.
    if (!dirty || !source)
        return;
    const uint8_t* bytes = source->Lock();
    Upload(bytes, GetIndexCount() * GetElementSize());
    source->Unlock();
    dirty = 0;
}

MeshVertexBuffer::~MeshVertexBuffer()
{
    SetSource(nullptr);
}

void MeshVertexBuffer::SetSource(const SmartPtr<IVertexData>& next)
{
    const Delegate<void, IVertexData*> onReplaced(this, &MeshVertexBuffer::OnReplaced);
    const Delegate<void, IVertexData*> onContents(this, &MeshVertexBuffer::OnContentsChanged);
    if (source)
    {
        source->replaced.UnRegister(onReplaced);
        source->contentsChanged.UnRegister(onContents);
    }
    source = next;
    if (source)
    {
        source->contentsChanged.Register(onContents);
        source->replaced.Register(onReplaced);
        // True holds back the upload inside RebuildElements, so a new source is sent once, by the
        // Update below.
        RebuildElements(true);
        Update();
    }
}

void MeshVertexBuffer::OnReplaced(IVertexData* from)
{
    if (from == source.Get())
        Update();
}

// OnReplaced keeps the elements and only uploads again, which fits new bytes under the same
// declaration. A source whose declaration changed has to fire contentsChanged to have them
// rebuilt.
void MeshVertexBuffer::OnContentsChanged(IVertexData* from)
{
    if (from == source.Get())
        RebuildElements(false);
}

// One counter serves all buffers: the first takes stamp 1 when built, a second takes 2, and a
// rebuild of the first then gives it 3.
void VertexBuffer::DeclarationChanged()
{
    static uint32_t lastStamp = 0;
    layoutStamp = ++lastStamp;
}

void MeshVertexBuffer::RebuildElements(bool deferUpload)
{
    DeclarationChanged();
    elements.clear();
    refused = false;
    if (!source)
    {
        stride = 0;
        return;
    }
    const VertexDeclaration& declaration = source->GetDeclaration();
    const uint32_t sourceStride = source->GetStride();
    uint32_t running = 0;
    uint8_t differs = 0;
    for (const VertexAttribute& attribute : declaration)
    {
        // Summed in 64 bits so that a huge offset cannot wrap round and pass the test. Four floats
        // at offset 32 end at 48, which a stride of 48 still admits.
        const uint64_t end = uint64_t(attribute.offset) +
                             uint64_t(attribute.components) * GetComponentTypeSize(attribute.type);
        if (end > sourceStride || attribute.components > 16)
        {
            PELVANE_LOG_ERROR("Vertex buffer: attribute %s (offset %u, %u components) lies past the vertex stride %u",
                              attribute.name ? attribute.name->CStr() : "?", attribute.offset, attribute.components,
                              sourceStride);
            elements.clear();
            refused = true;
            stride = 0;
            changeEvent.Fire(this);
            return;
        }
        BufferElement element;
        element.name = new SharedName(attribute.name ? attribute.name->CStr() : "");
        element.components = attribute.components;
        element.offset = running;
        // Packed offsets add up 4 bytes per component. After a Position of 3 floats the next
        // attribute belongs at 12, so one found at 16, or one that is not float, calls for
        // conversion.
        if (element.offset != attribute.offset || (attribute.type & 0xFFFu) != ComponentFloat)
            differs = 1;
        running += 4 * attribute.components;
        elements.push_back(element);
    }
    needsConversion = differs;
    stride = running;
    changeEvent.Fire(this);
    if (!deferUpload)
        Update();
}

void MeshVertexBuffer::Update()
{
    if (!source || refused)
        return;
    const uint32_t count = source->GetVertexCount();
    if (!needsConversion)
    {
        const uint8_t* bytes = source->Lock();
        Upload(bytes, source->GetByteSize());
        source->Unlock();
        return;
    }
    // Upload sizes are 32 bits wide, so the product is checked in 64 bits first. The second test
    // keeps the loop from reading past the source's bytes.
    const uint64_t wanted = uint64_t(stride) * count;
    const uint32_t sourceStride = source->GetStride();
    if (wanted > 0xFFFFFFFFu || uint64_t(sourceStride) * count > source->GetByteSize())
    {
        PELVANE_LOG_ERROR("Vertex buffer: %u vertices of %u bytes do not fit the source", count, sourceStride);
        return;
    }
    const uint32_t size = static_cast<uint32_t>(wanted);
    if (!converted || convertedSize != size)
    {
        converted.reset(size > 0 ? new uint8_t[size] : nullptr);
        convertedSize = size;
    }
    if (size > 0)
        std::memset(converted.get(), 0, size);
    const uint8_t* bytes = source->Lock();
    const VertexDeclaration& declaration = source->GetDeclaration();
    // out runs through the array without a break, one float per component in declaration order.
    // This matches the stride from RebuildElements only while the source's declaration is the one
    // it read.
    float* out = reinterpret_cast<float*>(converted.get());
    for (uint32_t v = 0; v < count && bytes != nullptr; ++v)
    {
        const uint8_t* vertex = bytes + static_cast<size_t>(v) * sourceStride;
        for (const VertexAttribute& attribute : declaration)
        {
            const uint32_t code = attribute.type & 0xFFFu;
            const uint32_t componentSize = GetComponentTypeSize(attribute.type);
            for (uint32_t c = 0; c < attribute.components; ++c, ++out)
            {
                const uint8_t* at = vertex + attribute.offset + c * componentSize;
                switch (code)
                {
                case 0:
                    *out = static_cast<float>(at[0]);
                    break;
                case 1:
                    *out = static_cast<float>(static_cast<int8_t>(at[0]));
                    break;
                case 2:
                {
                    uint16_t value;
                    std::memcpy(&value, at, 2);
                    *out = static_cast<float>(value);
                    break;
                }
                case 3:
                {
                    int16_t value;
                    std::memcpy(&value, at, 2);
                    *out = static_cast<float>(value);
                    break;
                }
                case 5:
                    std::memcpy(out, at, 4);
                    break;
                // Code 4 and those above 5 come here; out still moves on, so later attributes keep
                // their places.
                default:
                    // Not converted: the slot stays zero.
                    break;
                }
            }
        }
    }
    Upload(converted.get(), size);
    source->Unlock();
}

} // namespace Pelvane
