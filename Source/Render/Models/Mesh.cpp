/*
 * Draws one part of a model and answers for its box and its texture offsets. The constructor
 * builds the transform table and keeps pointers to its matrices; Draw fills those in and then runs
 * the drawers. Material tables are built with the transform table, or an earlier table of the same
 * name, as their parent. The skeleton and the bounds records together decide which bone places the
 * part, so a change to either works that out again. The sprite quad at the end is separate and
 * goes through the global transforms.
 */
#include "Render/Models/Mesh.h"

#include "Core/Math/BinaryAngle.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/RenderTransforms.h"

#include <algorithm>

namespace Pelvane
{

namespace
{

// The matrix an entry names in its block; null unless the entry is a matrix
// the block holds (writes to any other go nowhere).
Matrix4* MatrixIn(ParameterTableEntry* entry)
{
    if (entry == nullptr || entry->def.type != ParameterMatrix ||
        entry->index >= entry->block->GetCount(ParameterMatrix))
        return nullptr;
    return &entry->block->GetMatrix(entry->index);
}

} // namespace

// The four names are found once here, so that Draw writes through plain pointers instead of
// searching by name for every part.
Mesh::Mesh(const SmartPtr<ParameterTable>& parentScope, const AsciiString& meshName)
    : name(meshName), transforms(new ParameterTable)
{
    const std::vector<EffectParameterDef> defs = {
        MakeParameterDef("World", ParameterMatrix, 1),
        MakeParameterDef("SceneCamera.View", ParameterMatrix, 1),
        MakeParameterDef("SceneCamera.Projection", ParameterMatrix, 1),
        MakeParameterDef("WorldViewProjection", ParameterMatrix, 1),
    };
    transforms->Build(defs, parentScope);
    worldEntry = transforms->Find("World");
    viewEntry = transforms->Find("SceneCamera.View");
    projectionEntry = transforms->Find("SceneCamera.Projection");
    worldViewProjectionEntry = transforms->Find("WorldViewProjection");
    worldValue = MatrixIn(worldEntry);
    viewValue = MatrixIn(viewEntry);
    projectionValue = MatrixIn(projectionEntry);
    worldViewProjectionValue = MatrixIn(worldViewProjectionEntry);
}

// Lets go of the material tables and then the drawers while the transform table and the skeleton
// are still held by this mesh.
Mesh::~Mesh()
{
    materials.clear();
    drawItems.clear();
}

void Mesh::Draw(const Matrix4& world)
{
    // What the part reads of other objects starts loading first, each level
    // as soon as its address is known, and the work that needs the least of
    // it goes first: the loads overlap with one another and with the work.
    const bool one = drawItems.size() == 1;
    if (placingBone >= 0)
    {
        __builtin_prefetch(skeleton.Get());
        __builtin_prefetch(placingSkin);
    }
    // The second argument asks for the lines ready to be written, since Draw stores into these
    // matrices.
    for (Matrix4* value : {worldValue, viewValue, projectionValue, worldViewProjectionValue})
    {
        if (value != nullptr)
            __builtin_prefetch(value, 1);
    }
    // The usual single drawer is reached through firstItem, which saves a read of the vector's own
    // storage.
    if (one)
    {
        firstItem->PrefetchSelf();
        firstItem->Prefetch();
    }
    else
    {
        // Two passes, so that every drawer has been asked for before the first Prefetch has to
        // read one.
        for (const SmartPtr<EffectDrawer>& item : drawItems)
            item->PrefetchSelf();
        for (const SmartPtr<EffectDrawer>& item : drawItems)
            item->Prefetch();
    }
    const RenderTransforms& transformsNow = RenderTransforms::GetInstance();
    const Matrix4& view = transformsNow.GetMatrix(RenderTransforms::ViewSlot);
    const Matrix4& projection = transformsNow.GetMatrix(RenderTransforms::ProjectionSlot);
    if (viewValue != nullptr)
        *viewValue = view;
    if (projectionValue != nullptr)
        *projectionValue = projection;
    // Multiplied in the order world, view, projection, with wv holding the product of the first
    // two.
    if (worldViewProjectionValue != nullptr)
    {
        Matrix4 wv;
        Matrix4::Multiply(world, view, wv);
        Matrix4::Multiply(wv, projection, *worldViewProjectionValue);
    }
    Matrix4 part = world;
    if (placingBone >= 0 && skeleton)
    {
        // Without a skin the part is placed by the world alone.
        const Matrix4* skin = skeleton->GetSkin(placingBone);
        if (skin != nullptr)
            Matrix4::Multiply(world, *skin, part);
    }
    if (worldValue != nullptr)
        *worldValue = part;
    // The drawers run last, once the matrices above are in the table. With no draw items the
    // matrices are still written and nothing is drawn.
    if (one)
    {
        firstItem->Draw();
        return;
    }
    for (const SmartPtr<EffectDrawer>& item : drawItems)
        item->Draw();
}

// With no records the result stays inside out, minimum 1e38 and maximum -1e38, so a caller must
// expect an empty box. A record without a placing matrix is measured in its own space through the
// identity.
void Mesh::GetBounds(float out[6]) const
{
    for (int i = 0; i < 3; ++i)
    {
        out[i] = 1e38f;
        out[3 + i] = -1e38f;
    }
    for (const MeshBoundsRecord& record : bounds)
    {
        const Matrix4* placed = skeleton ? skeleton->GetWorld(record.bone) : nullptr;
        const Matrix4& t = placed != nullptr ? *placed : Matrix4::Identity();
        for (int corner = 0; corner < 8; ++corner)
        {
            // The bits of corner choose minimum or maximum per axis: corner 5 is binary 101 and
            // takes maximum x, minimum y and maximum z.
            const float p[3] = {(corner & 1) ? record.maximum[0] : record.minimum[0],
                                (corner & 2) ? record.maximum[1] : record.minimum[1],
                                (corner & 4) ? record.maximum[2] : record.minimum[2]};
            for (int axis = 0; axis < 3; ++axis)
            {
                // The point is a row vector, so the translation sits in elements 12 to 14.
                const float v = p[0] * t.m[axis] + p[1] * t.m[4 + axis] + p[2] * t.m[8 + axis] + t.m[12 + axis];
                out[axis] = std::min(out[axis], v);
                out[3 + axis] = std::max(out[3 + axis], v);
            }
        }
    }
}

// The records must have their bones before FindPlacingBone runs, because it reads the bone of the
// first one. A null skeleton sets every bone to -1.
void Mesh::SetSkeleton(Skeleton* given)
{
    skeleton = given;
    for (MeshBoundsRecord& record : bounds)
        record.bone = skeleton ? skeleton->FindBone(record.name) : -1;
    FindPlacingBone();
}

void Mesh::FindPlacingBone()
{
    placingBone = bounds.size() == 1 ? bounds[0].bone : -1;
    placingSkin = skeleton ? skeleton->GetSkin(placingBone) : nullptr;
}

SmartPtr<EffectDrawer> Mesh::GetDrawItem(uint32_t index) const
{
    return index < drawItems.size() ? drawItems[index] : SmartPtr<EffectDrawer>();
}

// Bone numbers are taken as the records carry them; names are looked up only in SetSkeleton.
void Mesh::SetBoundsRecords(const MeshBoundsRecord* records, size_t count)
{
    bounds.assign(records, records + count);
    FindPlacingBone();
}

// Null items are ignored, so the draw loops need no check. firstItem points at the drawer and not
// into the vector, so growth of the vector does not disturb it.
void Mesh::AddDrawItem(const SmartPtr<EffectDrawer>& item)
{
    if (item)
    {
        drawItems.push_back(item);
        firstItem = drawItems[0].Get();
    }
}

// Reuses the table when it already contains every definition asked for, which an empty list always
// satisfies. Otherwise a new table is built over the old one and takes its place under the name,
// keeping the offsets bound so far. The returned pointer survives later additions, since map
// entries do not move.
MeshMaterialTable* Mesh::GetMaterial(const AsciiString& materialName, const std::vector<EffectParameterDef>& defs)
{
    auto found = materials.find(materialName);
    if (found != materials.end() && found->second.table)
    {
        const bool all = std::all_of(defs.begin(), defs.end(),
                                     [&](const EffectParameterDef& def) { return found->second.table->Contains(def); });
        if (all)
            return &found->second;
    }
    SmartPtr<ParameterTable> parent =
        found != materials.end() && found->second.table ? found->second.table : transforms;
    SmartPtr<ParameterTable> table(new ParameterTable);
    table->Build(defs, parent);
    MeshMaterialTable& entry = materials[materialName];
    entry.table = table;
    return &entry;
}

// A prefix of "Layer" looks for "Layer.UVWOffset", an empty one for "UVWOffset". Call it after
// GetMaterial, as the search uses the table held at that moment. A name not found is stored as
// null, which FindUVWOffsets passes over.
void Mesh::BindUVWOffset(MeshMaterialTable& material, const AsciiString& key, const AsciiString& prefix)
{
    AsciiString parameter;
    if (!prefix.IsEmpty())
    {
        parameter = prefix;
        parameter.Append(".");
    }
    parameter.Append("UVWOffset");
    material.offsets[key] = material.table ? material.table->Find(parameter.CStr()) : nullptr;
}

// Adds one binding for each material that bound this key, without clearing out first. Any
// parameter but "UVWOffset" adds nothing.
void Mesh::FindUVWOffsets(const AsciiString& key, const AsciiString& parameter, std::vector<UVWOffsetBinding>& out) const
{
    if (!(parameter == "UVWOffset"))
        return;
    for (const auto& material : materials)
    {
        const auto bound = material.second.offsets.find(key);
        if (bound == material.second.offsets.end() || bound->second == nullptr)
            continue;
        const ParameterTableEntry* entry = bound->second;
        if (entry->def.type != ParameterVector3)
            continue;
        UVWOffsetBinding binding;
        binding.value = entry->block->GetVector3(entry->index);
        binding.count = entry->def.count;
        out.push_back(binding);
    }
}

// The cast goes through a signed integer because a negative float has no defined conversion to
// unsigned. 90 degrees gives 16380, and -90 gives -16380, which the mask turns into 49156.
uint32_t SpriteQuadAngle(float degrees)
{
    return static_cast<uint32_t>(static_cast<int32_t>(degrees * 182.0f)) & 0xFFFFu;
}

void DrawSpriteQuad(const Colour& colour, const SmartPtr<Texture>& texture, const float position[3],
                    const float scale[3], float angle, float uLeft, float uRight, float vTop, float vBottom,
                    const Effect* effect)
{
    RenderTransforms& transforms = RenderTransforms::GetInstance();
    Matrix4 world = Matrix4::Identity();
    Matrix4::ScaleXYZ(world, scale[0], scale[1], scale[2]);
    const BinaryAngle turn = SpriteQuadAngle(angle);
    Matrix4::RotateZ(world, AngleSin(turn), AngleCos(turn));
    // Added after the scale and the turn, so the position itself is neither scaled nor turned.
    world.m[12] += position[0];
    world.m[13] += position[1];
    world.m[14] += position[2];
    transforms.SetMatrix(RenderTransforms::WorldSlot, world);
    transforms.Apply(true);
    if (texture)
        texture->Bind();
    DrawHelpers::DrawQuadUV(colour, uLeft, uRight, vTop, vBottom, effect);
    if (texture)
        Texture::Unbind(1);
}

} // namespace Pelvane
