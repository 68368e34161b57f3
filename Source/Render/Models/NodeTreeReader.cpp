/*
 * Builds a Model from a tree of data nodes, each read strictly in field order through its own read
 * position. ReadNodeTreeModel loads the file, ReadNodeTreeModelBytes registers the record readers
 * and parses the root, and the registry then leads from model to meshes to index and vertex
 * records. Within a mesh, materials are read before geometry because geometry picks its material
 * by index. Counts that size an allocation are first checked against the bytes left. A failed read
 * gives up the whole model: false or null passes up through the callers and the output stays null.
 */
#include "Render/Models/NodeTreeReader.h"

#include "Core/Log.h"
#include "Core/Memory/LittleEndian.h"
#include "IO/Files/File.h"
#include "IO/Files/PathUtils.h"
#include "Render/Models/BinModelReader.h"
#include "Render/Models/ModelTextures.h"

#include <algorithm>
#include <cstring>

namespace Pelvane
{

using namespace DataTreeReader;

namespace
{

// Smallest encodings, to check counts against the bytes left.
constexpr size_t kBoneBytes = 2 + 4 + 32 * 4;
// An empty name still takes its two length bytes, and six floats follow, so a bounds record is
// never shorter than 26 bytes.
constexpr size_t kBoundsBytes = 2 + 6 * 4;
constexpr uint32_t kMaxParameters = 4096;

// Always returns false, so a bool reader can log and leave in one statement; readers that return a
// pointer call it and then return null themselves.
bool Fail(const DataNode& node, const char* what)
{
    PELVANE_LOG_ERROR("Model file in %s: %s", node.name.CStr(), what);
    return false;
}

uint32_t Field(uint32_t format, uint32_t shift, uint32_t mask)
{
    return (format >> shift) & mask;
}

// The first component is in the lowest byte and the top byte is ignored: 0x000080FF gives 1.0,
// about 0.502 and 0.0.
void ReadColourBytes(uint32_t packed, float out[3])
{
    out[0] = static_cast<float>(packed & 0xFF) / 255.0f;
    out[1] = static_cast<float>((packed >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>((packed >> 16) & 0xFF) / 255.0f;
}

// Applies one parameter of a parameter list to the material named
// materialName; false when the list is cut.
bool ApplyParameter(DataNode& list, Mesh& mesh, const AsciiString& materialName, MeshMaterialTable*& material,
                    SmartPtr<EffectSet>& effectSet, uint32_t type, uint32_t count)
{
    AsciiString name;
    if (!ReadString16(list, name))
        return false;
    // Type 10 holds raw float bits, while 19 and 20 hold unsigned integers that are converted to
    // float.
    if (type == 10 || type == 19 || type == 20)
    {
        // A count of 0 still has one value stored after the name, so at least one is read.
        const uint32_t n = std::max<uint32_t>(count, 1);
        // The product is taken in 64 bits so that a huge count cannot wrap past the check. Once it
        // passes, the reads in the loop need no check of their own.
        if (static_cast<uint64_t>(n) * 4 > list.Remaining())
            return false;
        float values[4] = {0, 0, 0, 0};
        AsciiString line(name);
        line.Append(" :");
        for (uint32_t i = 0; i < n; ++i)
        {
            uint32_t raw = 0;
            ReadU32(list, raw);
            float value = 0.0f;
            if (type == 10)
                std::memcpy(&value, &raw, 4);
            else
                value = static_cast<float>(raw);
            // Values past the fourth are still read and logged, which keeps the list at the right
            // place for the next parameter, but they are not stored.
            if (i < 4)
                values[i] = value;
            line.Append(" ");
            if (type == 10)
                line.AppendFloat(value);
            else
                line.AppendUnsigned(raw);
        }
        PELVANE_LOG_DEBUG("%s", line.CStr());
        // A count of 0 or 1 keeps the single-value type; 2 and 3 select the matching vector, and 4
        // or more all become a four-vector.
        int32_t declared = type == 10 ? ParameterFloat : ParameterScalar;
        if (count == 2)
            declared = ParameterVector2;
        else if (count == 3)
            declared = ParameterVector3;
        else if (count >= 4)
            declared = ParameterVector4;
        material = mesh.GetMaterial(materialName, {MakeParameterDef(name.CStr(), declared, 1)});
        // A single integer is declared and logged only; its value does not go into the table.
        if (declared != ParameterScalar)
            material->table->SetVector(name.CStr(), declared, values);
        return true;
    }
    if (type == 8)
    {
        AsciiString value;
        if (!ReadString16(list, value))
            return false;
        PELVANE_LOG_DEBUG("%s : %s", name.CStr(), value.CStr());
        // The file's extension decides what the string means: an image is bound as a texture, "fx"
        // adds an effect, and anything else is logged and has no further effect.
        const AsciiString path = NormalisePath(value).ToLower();
        const int dot = path.FindLast('.');
        const AsciiString extension = dot >= 0 ? path.Substring(static_cast<unsigned>(dot + 1)) : AsciiString();
        if (extension.StartsWithNoCase("tga", 3) || extension.StartsWithNoCase("bmp", 3) ||
            extension.StartsWithNoCase("tex", 3))
        {
            material = mesh.GetMaterial(materialName, {MakeParameterDef(name.CStr(), ParameterTexture2D, 1)});
            mesh.BindUVWOffset(*material, path, AsciiString());
            // The parameter is declared before the lookup, so it exists in the material even when
            // no texture is found.
            const SmartPtr<Texture> texture = LookUpModelTexture(CombinePaths(list.name, path).CStr());
            if (texture)
                material->table->SetTexture(name.CStr(), texture);
        }
        else if (extension.StartsWithNoCase("fx", 2))
        {
            const SmartPtr<Effect> effect = EffectCache::GetInstance().GetEffect(CombinePaths(list.name, path), false, 0);
            if (effect)
            {
                // The set is created with the first effect that loads, so a null set tells
                // ReadMaterial and ReadGeometry that the material has no effect of its own.
                if (!effectSet)
                    effectSet = new EffectSet;
                effectSet->AddEffect(effect);
            }
        }
        return true;
    }
    // Other types carry nothing after their name.
    return true;
}

// What geometry needs from one material reference. The table is a plain pointer obtained from the
// mesh and kept while later materials are read, so the mesh must not move or free its tables in
// the meantime. Both members stay null for an empty reference.
struct MaterialSlot
{
    MeshMaterialTable* table = nullptr;
    SmartPtr<EffectSet> effects;
};

// Reads the name, an optional texture node, the colours and an optional parameter list, in that
// order. The texture, colours and strength are used only when the list yields no effect.
bool ReadMaterial(DataNode& node, Mesh& mesh, MaterialSlot& slot)
{
    AsciiString materialName;
    if (!ReadString16(node, materialName))
        return Fail(node, "cut material name");
    SmartPtr<Texture> texture;
    AsciiString label;
    // A null child can mean an absent texture or a failed read, so node.failed is tested before
    // the colours are read.
    if (DataNode* textureNode = ReadChildRef(node))
    {
        AsciiString file;
        if (!ReadString16(*textureNode, label) || !ReadString16(*textureNode, file))
            return Fail(node, "cut texture node");
        texture = LookUpModelTexture(CombinePaths(textureNode->name, file).CStr());
    }
    // The third word is read only to reach the specular colour behind it.
    uint32_t ambient = 0, diffuse = 0, unused = 0, specular = 0;
    float strength = 0.0f;
    if (node.failed || !ReadU32(node, ambient) || !ReadU32(node, diffuse) || !ReadU32(node, unused) ||
        !ReadU32(node, specular) || !ReadF32(node, strength))
        return Fail(node, "cut material colours");
    if (DataNode* list = ReadChildRef(node))
    {
        // A type of 0 ends the list and has no count after it, which is why the count is read
        // after that test. Exactly 4096 parameters are accepted if the end follows; one more is
        // refused.
        for (uint32_t n = 0;; ++n)
        {
            uint32_t type = 0, count = 0;
            if (!ReadU32(*list, type))
                return Fail(node, "parameter list without its end");
            if (type == 0)
                break;
            if (n >= kMaxParameters || !ReadU32(*list, count) ||
                !ApplyParameter(*list, mesh, materialName, slot.table, slot.effects, type, count))
                return Fail(node, "cut or overlong parameter list");
        }
    }
    // Catches a failed parameter list reference, which returns null just as an absent list does.
    if (node.failed)
        return Fail(node, "cut material");
    // Without an effect the material gets the standard definitions, and this table replaces the
    // one the parameters may have selected. With an effect the slot keeps the table of the last
    // parameter that declared one, or null if none did.
    if (!slot.effects)
    {
        slot.table = mesh.GetMaterial(materialName, GetBinModelMaterialDefs());
        ParameterTable& table = *slot.table->table;
        float colour[3];
        table.SetBool("IsLit", false);
        ReadColourBytes(ambient, colour);
        table.SetVector("Ambience", ParameterVector3, colour);
        ReadColourBytes(diffuse, colour);
        table.SetVector("Diffuse", ParameterVector3, colour);
        ReadColourBytes(specular, colour);
        table.SetVector("Specular", ParameterVector3, colour);
        table.SetFloat("SpecularStrength", strength);
        table.SetTexture("DiffuseMap", texture);
        if (!label.IsEmpty())
            mesh.BindUVWOffset(*slot.table, label, AsciiString());
    }
    return true;
}

// Returns 0 for an empty list as well as for a list of zeros, so the caller has to test the count
// separately.
uint32_t LargestIndex(IIndexData& indexes)
{
    const uint8_t* bytes = indexes.GetReadPointer();
    uint32_t largest = 0;
    for (uint32_t i = 0; i < indexes.GetIndexCount(); ++i)
    {
        const uint8_t* at = bytes + static_cast<size_t>(i) * indexes.GetElementSize();
        largest = std::max<uint32_t>(largest, indexes.GetElementSize() == 4 ? LoadLE32(at) : LoadLE16(at));
    }
    return largest;
}

// Turns one geometry node into a draw item of the mesh. The index record comes before the vertex
// record in the node, so the two registry reads cannot be swapped.
bool ReadGeometry(DataNode& node, Mesh& mesh, const std::vector<MaterialSlot>& materials)
{
    uint16_t materialIndex = 0;
    if (!ReadU16(node, materialIndex))
        return Fail(node, "cut geometry");
    ObjectReaderRegistry& registry = ObjectReaderRegistry::GetInstance();
    SmartPtr<IndexBuffer> indexes = registry.Read<IndexBuffer>(node);
    if (!indexes)
        return false;
    SmartPtr<IVertexData> vertices = registry.Read<IVertexData>(node);
    if (!vertices)
        return false;
    if (IIndexData* source = indexes->GetSource())
    {
        // Keeps drawing from reaching past the vertices: with 24 vertices the largest index
        // allowed is 23. An empty index list passes even when there are no vertices.
        if (source->GetIndexCount() > 0 && LargestIndex(*source) >= vertices->GetVertexCount())
            return Fail(node, "an index is not below the vertex count");
    }
    // An index past the material list is not an error: the geometry then uses the mesh's transform
    // table and the unlit effects. A slot without a table or without effects falls back in the
    // same way, each on its own.
    const MaterialSlot* slot = materialIndex < materials.size() ? &materials[materialIndex] : nullptr;
    const SmartPtr<ParameterTable> scope =
        slot != nullptr && slot->table != nullptr ? slot->table->table : mesh.GetTransformTable();
    SmartPtr<MeshVertexBuffer> buffer(new MeshVertexBuffer);
    buffer->SetSource(vertices);
    SmartPtr<EffectBinding> binding(new EffectBinding);
    binding->AddSource(SmartPtr<VertexBuffer>(buffer.Get()));
    binding->SetSource("", indexes);
    binding->SetEffectSet(slot != nullptr && slot->effects ? slot->effects : GetUnlitEffectSet());
    SmartPtr<EffectDrawer> drawer(new EffectDrawer(binding, scope));
    drawer->SelectEffect(0);
    mesh.AddDrawItem(drawer);
    return true;
}

} // namespace

// Bytes taken by one component of the given code, or by the whole colour when the code is a
// colour's. The mask keeps the lookup inside the eight entries.
uint32_t VertexCodeSize(uint32_t code)
{
    static const uint32_t sizes[8] = {0, 1, 2, 4, 2, 2, 2, 4};
    return sizes[code & 7];
}

// Splits the packed format into codes, then derives the bytes per vertex and the list of named
// attributes. The outputs are set only once the colour check has passed.
bool BuildVertexDeclaration(uint32_t format, uint32_t& stride, VertexDeclaration& declaration)
{
    using namespace VertexFormat;
    const uint32_t texture = Field(format, TexCoordShift, 3);
    const uint32_t colour = Field(format, ColourShift, 7);
    const uint32_t normal = Field(format, NormalShift, 3);
    const uint32_t position = Field(format, PositionShift, 3);
    const uint32_t extra = Field(format, ExtraShift, 3);
    // Stored as one less than the count, so three bits cover 1 to 8; with an extra code of 0 these
    // still add no bytes.
    const uint32_t extraCount = Field(format, ExtraCountShift, 7) + 1;
    const uint32_t tangent = Field(format, TangentShift, 3);
    const uint32_t binormal = Field(format, BinormalShift, 3);
    if (colour == Float)
    {
        PELVANE_LOG_ERROR("Vertex format 0x%x: a colour of four floats cannot fit its four bytes", format);
        return false;
    }
    // Colour counts once as a whole, texture twice and the three-component items three times. Code
    // 3 for texture, normal and position with 0 elsewhere gives 2 * 4 + 3 * (4 + 4) = 32 bytes.
    stride = VertexCodeSize(colour) + 2 * VertexCodeSize(texture) + extraCount * VertexCodeSize(extra) +
             3 * (VertexCodeSize(normal) + VertexCodeSize(position) + VertexCodeSize(tangent) + VertexCodeSize(binormal));
    declaration.clear();
    uint32_t offset = 0;
    // The order of the rows matters: an attribute's offset is the sum of the bytes of those added
    // before it. Float texture, normal and position land at 0, 8 and 20.
    const struct
    {
        const char* name;
        uint32_t code;
        uint32_t components;
        uint32_t bytes;
    } items[] = {
        {"TexCoord0", texture, 2, 2 * VertexCodeSize(texture)},
        {"Diffuse", colour, 4, VertexCodeSize(colour)},
        {"Binormal", binormal, 3, 3 * VertexCodeSize(binormal)},
        {"Tangent", tangent, 3, 3 * VertexCodeSize(tangent)},
        {"Normal", normal, 3, 3 * VertexCodeSize(normal)},
        {"Position", position, 3, 3 * VertexCodeSize(position)},
    };
    for (const auto& item : items)
    {
        if (item.code != Float && item.code != PackedBytes)
            continue;
        VertexAttribute attribute;
        attribute.name = new SharedName(item.name);
        attribute.components = item.components;
        attribute.type = item.code == Float ? ComponentFloat : ComponentPackedBytes;
        attribute.offset = offset;
        offset += item.bytes;
        declaration.push_back(attribute);
    }
    return true;
}

// Replaces the list with the bones of the node. On a cut bone the list is left partly filled, so
// it must not be used after false.
bool ReadBoneList(DataNode& node, std::vector<Bone>& bones)
{
    uint32_t count = 0;
    if (!ReadU32(node, count))
        return Fail(node, "cut bone count");
    // Dividing the bytes left avoids an overflow in count times size and bounds the allocation
    // below: 1000 bytes left allow at most 7 bones of 134 bytes.
    if (count > node.Remaining() / kBoneBytes)
        return Fail(node, "more bones than the data holds");
    bones.assign(count, Bone());
    for (Bone& bone : bones)
    {
        bool ok = ReadString16(node, bone.name) && ReadI32(node, bone.parent);
        // Once ok is false the remaining reads are skipped, so a single test after the last field
        // covers the whole bone.
        for (float& value : bone.bind.m)
            ok = ok && ReadF32(node, value);
        for (float& value : bone.translation)
            ok = ok && ReadF32(node, value);
        for (float& value : bone.rotation)
            ok = ok && ReadF32(node, value);
        for (float& value : bone.basis)
            ok = ok && ReadF32(node, value);
        if (!ok)
            return Fail(node, "cut bone");
    }
    return true;
}

// Reads the name, the bones and then the meshes. The skeleton is installed before any mesh is
// added, and one bad mesh discards the model.
SmartPtr<Model> ReadModelRecord(DataNode& node)
{
    AsciiString name;
    if (!ReadString16(node, name))
    {
        Fail(node, "cut model name");
        return nullptr;
    }
    SmartPtr<Model> model(new Model(name));
    std::vector<Bone> bones;
    if (!ReadBoneList(node, bones) || !model->GetSkeleton().Install(std::move(bones)))
        return nullptr;
    model->BindSkeleton();
    uint32_t parts = 0;
    if (!ReadU32(node, parts))
    {
        Fail(node, "cut mesh count");
        return nullptr;
    }
    // Nothing is allocated from this count, so it is not checked beforehand; a count that is too
    // large ends at the first mesh that cannot be read.
    for (uint32_t i = 0; i < parts; ++i)
    {
        SmartPtr<Mesh> mesh = ObjectReaderRegistry::GetInstance().Read<Mesh>(node);
        if (!mesh)
            return nullptr;
        // Added only when complete, because AddPart remembers the first part's first draw item at
        // that moment.
        model->AddPart(mesh);
    }
    return model;
}

// Reads the bounds, then the material references, then the geometry references. The mesh is
// returned only if all of them succeed.
SmartPtr<Mesh> ReadMeshRecord(DataNode& node)
{
    AsciiString name;
    uint32_t boundsCount = 0;
    if (!ReadString16(node, name) || !ReadU32(node, boundsCount) || boundsCount > node.Remaining() / kBoundsBytes)
    {
        Fail(node, "cut mesh record or too many bounds");
        return nullptr;
    }
    SmartPtr<Mesh> mesh(new Mesh(nullptr, name));
    std::vector<MeshBoundsRecord> bounds(boundsCount);
    for (MeshBoundsRecord& record : bounds)
    {
        bool ok = ReadString16(node, record.name);
        for (float& value : record.minimum)
            ok = ok && ReadF32(node, value);
        for (float& value : record.maximum)
            ok = ok && ReadF32(node, value);
        if (!ok)
        {
            Fail(node, "cut bounds record");
            return nullptr;
        }
    }
    mesh->SetBoundsRecords(bounds.data(), bounds.size());

    uint32_t materialCount = 0;
    if (!ReadU32(node, materialCount) || materialCount > node.Remaining() / 4)
    {
        Fail(node, "cut material list");
        return nullptr;
    }
    std::vector<MaterialSlot> materials(materialCount);
    for (MaterialSlot& slot : materials)
    {
        // Remembered to tell two null results apart: an empty reference moves the position on, a
        // cut one leaves it or marks the node failed.
        const uint32_t at = node.readPosition;
        DataNode* material = ReadChildRef(node);
        if (material == nullptr)
        {
            if (node.failed || node.readPosition == at)
            {
                Fail(node, "cut material reference");
                return nullptr;
            }
            // The slot stays in the list with null members, so the material indexes of the
            // geometry still match.
            continue;
        }
        if (!ReadMaterial(*material, *mesh, slot))
            return nullptr;
    }
    uint32_t geometryCount = 0;
    if (!ReadU32(node, geometryCount) || geometryCount > node.Remaining() / 4)
    {
        Fail(node, "cut geometry list");
        return nullptr;
    }
    for (uint32_t g = 0; g < geometryCount; ++g)
    {
        DataNode* geometry = ReadChildRef(node);
        // Unlike a material, a geometry reference may not be empty.
        if (geometry == nullptr)
        {
            Fail(node, "missing geometry node");
            return nullptr;
        }
        if (!ReadGeometry(*geometry, *mesh, materials))
            return nullptr;
    }
    return mesh;
}

// The high four bits of the first byte select the primitive and the low four the kind of index.
// Accepted indexes end up as 16-bit values whichever width they were stored in.
SmartPtr<IndexBuffer> ReadIndexRecord(DataNode& node)
{
    uint8_t flags = 0;
    if (!ReadU8(node, flags))
    {
        Fail(node, "cut index record");
        return nullptr;
    }
    // One entry for each value of four bits, so no flag byte can index outside it; a high half of
    // 4, for example, gives primitive 2.
    static const uint32_t primitives[16] = {4, 4, 3, 5, 2, 1, 0, 4, 4, 4, 4, 4, 4, 4, 4, 4};
    const uint32_t primitive = primitives[flags >> 4];
    const uint32_t kind = flags & 0xF;
    // For other kinds the record ends with the flag byte, and the buffer carries only the
    // primitive.
    if (kind != IndexFlags16 && kind != IndexFlags32)
        return SmartPtr<IndexBuffer>(new NullIndexBuffer(primitive));
    uint32_t count = 0;
    const uint32_t size = kind == IndexFlags16 ? 2 : 4;
    // Bounds both the allocation and the loop, which is why the reads inside it go unchecked.
    if (!ReadU32(node, count) || count > node.Remaining() / size)
    {
        Fail(node, "index count past the data");
        return nullptr;
    }
    std::vector<uint16_t> indexes(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t value = 0;
        if (size == 2)
        {
            uint16_t small = 0;
            ReadU16(node, small);
            value = small;
        }
        else
        {
            ReadU32(node, value);
            // The drawing sends 16-bit indexes: wider ones cannot be drawn.
            if (value > 0xFFFF)
            {
                Fail(node, "a 32-bit index does not fit in 16 bits");
                return nullptr;
            }
        }
        indexes[i] = static_cast<uint16_t>(value);
    }
    SmartPtr<IIndexData> data(new IndexData(indexes.data(), count, 2, primitive));
    return SmartPtr<IndexBuffer>(new MeshIndexBuffer(data));
}

// Reads a skip count, that many 4-byte words to pass over, the format, the vertex count and the
// vertices. The vertex bytes are kept in their stored layout, which the declaration and stride
// describe.
SmartPtr<IVertexData> ReadVertexRecord(DataNode& node)
{
    uint8_t skip = 0;
    uint32_t format = 0, count = 0, stride = 0;
    VertexDeclaration declaration;
    if (!ReadU8(node, skip) || static_cast<size_t>(skip) * 4 > node.Remaining())
    {
        Fail(node, "cut vertex record");
        return nullptr;
    }
    // Moves the position by hand, which the check above allows: a skip of 3 passes over 12 bytes.
    node.readPosition += static_cast<uint32_t>(skip) * 4;
    if (!ReadU32(node, format) || !ReadU32(node, count))
    {
        Fail(node, "cut vertex record");
        return nullptr;
    }
    if (!BuildVertexDeclaration(format, stride, declaration))
        return nullptr;
    // The stride is tested first because a format with no components would otherwise divide by
    // zero.
    if (stride == 0 || count > node.Remaining() / stride)
    {
        Fail(node, "vertex count past the data");
        return nullptr;
    }
    const size_t bytes = static_cast<size_t>(count) * stride;
    // A count of 0 is valid and gets a block of one byte. The block is not freed here but handed
    // to the MemoryVertexData.
    uint8_t* data = new uint8_t[bytes > 0 ? bytes : 1];
    ReadBytes(node, data, bytes);
    return SmartPtr<IVertexData>(new MemoryVertexData(data, true, count, declaration, stride));
}

// Has to run before a root is read, since the nested mesh, index and vertex records are found
// through the registry as well.
void RegisterNodeTreeReaders()
{
    ObjectReaderRegistry& registry = ObjectReaderRegistry::GetInstance();
    registry.Register<IVertexData>(Delegate<SmartPtr<IVertexData>, DataNode&>(&ReadVertexRecord));
    registry.Register<IndexBuffer>(Delegate<SmartPtr<IndexBuffer>, DataNode&>(&ReadIndexRecord));
    registry.Register<Model>(Delegate<SmartPtr<Model>, DataNode&>(&ReadModelRecord));
    registry.Register<Mesh>(Delegate<SmartPtr<Mesh>, DataNode&>(&ReadMeshRecord));
}

// The folder becomes the root node's name, which error messages print and which texture and effect
// paths are joined to. A null folder counts as empty.
void ReadNodeTreeModelBytes(SmartPtr<Model>& out, const char* folder, const uint8_t* bytes, size_t size)
{
    out = nullptr;
    RegisterNodeTreeReaders();
    DataNode root;
    if (!root.Parse(bytes, size, AsciiString(folder != nullptr ? folder : "")))
        return;
    out = ObjectReaderRegistry::GetInstance().Read<Model>(root);
}

// Leaves the output null when the file is missing or does not load. The cache is not used.
void ReadNodeTreeModel(SmartPtr<Model>& out, ModelCache&, const char* path)
{
    out = nullptr;
    File file(path);
    if (!File::Exists(path) || !file.Load())
        return;
    // The bytes belong to file, which outlives this call, and the node tree parsed from them is
    // gone when it returns.
    ReadNodeTreeModelBytes(out, GetParentFolder(AsciiString(path)).CStr(), file.GetData(), file.GetSize());
}

} // namespace Pelvane
