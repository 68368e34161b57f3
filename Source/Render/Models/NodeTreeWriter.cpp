/*
 * Turns a model description into the bytes of a node tree. WriteNodeTreeModel fills the root node
 * in one forward pass and calls MaterialNode and GeometryNode for the nodes that hang below it. A
 * child is filled completely, then moved into its parent by AddChild, and the parent writes the
 * value AddChild returns as its reference to that child. The order of the writes is the record
 * layout, so moving one changes the format. The caller must make parameter counts, vertex counts
 * and flags agree with the data beside them.
 */
#include "Render/Models/NodeTreeWriter.h"

#include "Render/Models/DataTree.h"

namespace Pelvane
{

namespace
{

DataNodeWriter MaterialNode(const NodeTreeMaterial& material)
{
    DataNodeWriter node;
    node.String16(material.name.CStr());
    // A zero takes the place of the child reference when there is no texture file, and the label
    // is then left out too.
    if (material.textureFile.IsEmpty())
        node.U32(0);
    else
    {
        DataNodeWriter texture;
        texture.String16(material.textureLabel.CStr());
        texture.String16(material.textureFile.CStr());
        node.U32(node.AddChild(std::move(texture)));
    }
    node.U32(material.ambient);
    node.U32(material.diffuse);
    node.U32(0);
    node.U32(material.specular);
    node.F32(material.specularStrength);
    if (material.parameters.empty())
        node.U32(0);
    else
    {
        DataNodeWriter list;
        // The payload follows the type, count and name. Its length comes from the text or vector,
        // not from count, so the caller keeps the two in step. A type other than these four gets
        // no payload.
        for (const NodeTreeParameter& parameter : material.parameters)
        {
            list.U32(parameter.type);
            list.U32(parameter.count);
            list.String16(parameter.name.CStr());
            if (parameter.type == 8)
                list.String16(parameter.text.CStr());
            else if (parameter.type == 10)
            {
                for (float value : parameter.floats)
                    list.F32(value);
            }
            else if (parameter.type == 19 || parameter.type == 20)
            {
                for (uint32_t value : parameter.ints)
                    list.U32(value);
            }
        }
        // A zero where the next entry's type would stand ends the list, so 0 cannot serve as a
        // parameter type.
        list.U32(0);
        node.U32(node.AddChild(std::move(list)));
    }
    return node;
}

DataNodeWriter GeometryNode(const NodeTreeGeometry& geometry)
{
    DataNodeWriter node;
    node.U16(geometry.material);
    node.U8(geometry.indexFlags);
    // The default flags 0x21 give kind 1, two bytes per index. For a kind other than 1 or 2
    // neither the count nor the indexes are written, even when the vector holds some.
    const uint8_t kind = geometry.indexFlags & 0xF;
    if (kind == 1 || kind == 2)
    {
        node.U32(static_cast<uint32_t>(geometry.indexes.size()));
        for (uint32_t index : geometry.indexes)
        {
            if (kind == 1)
                node.U16(static_cast<uint16_t>(index));
            else
                node.U32(index);
        }
    }
    node.U8(geometry.skipWords);
    for (uint8_t i = 0; i < geometry.skipWords; ++i)
        node.U32(0);
    node.U32(geometry.format);
    // The count is not derived from the bytes: 3 vertices of a 12-byte format need exactly 36
    // bytes in vertexBytes.
    node.U32(geometry.vertexCount);
    node.Bytes(geometry.vertexBytes.data(), geometry.vertexBytes.size());
    return node;
}

} // namespace

std::vector<uint8_t> WriteNodeTreeModel(const NodeTreeModel& model)
{
    DataNodeWriter root;
    root.String16(model.name.CStr());
    root.U32(static_cast<uint32_t>(model.bones.size()));
    for (const Bone& bone : model.bones)
    {
        root.String16(bone.name.CStr());
        // Written signed, so that the -1 of a root bone is kept.
        root.I32(bone.parent);
        for (float value : bone.bind.m)
            root.F32(value);
        for (float value : bone.translation)
            root.F32(value);
        for (float value : bone.rotation)
            root.F32(value);
        for (float value : bone.basis)
            root.F32(value);
    }
    root.U32(static_cast<uint32_t>(model.meshes.size()));
    for (const NodeTreeMesh& mesh : model.meshes)
    {
        root.String16(mesh.name.CStr());
        root.U32(static_cast<uint32_t>(mesh.bounds.size()));
        for (const MeshBoundsRecord& record : mesh.bounds)
        {
            root.String16(record.name.CStr());
            for (float value : record.minimum)
                root.F32(value);
            for (float value : record.maximum)
                root.F32(value);
        }
        root.U32(static_cast<uint32_t>(mesh.materials.size()));
        for (const NodeTreeMaterial& material : mesh.materials)
            root.U32(root.AddChild(MaterialNode(material)));
        root.U32(static_cast<uint32_t>(mesh.geometries.size()));
        for (const NodeTreeGeometry& geometry : mesh.geometries)
            root.U32(root.AddChild(GeometryNode(geometry)));
    }
    return root.Serialise();
}

} // namespace Pelvane
