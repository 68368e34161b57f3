// One drawable part of a model: its effect drawers, a transform table with
// "World", "SceneCamera.View", "SceneCamera.Projection" and
// "WorldViewProjection", one parameter table per material name, and bounds
// records tied to bones of the model's skeleton. Also the textured quad the
// game draws flat effects with (DrawSpriteQuad).
//
// Main thread only, inside a frame for drawing.
#pragma once

#include "Core/Math/Colour.h"
#include "Core/Math/Matrix4.h"
#include "Core/Memory/ReferenceCounterData.h"
#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"
#include "Render/Drawing/EffectDrawer.h"
#include "Render/Drawing/ParameterTable.h"
#include "Render/Models/Skeleton.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Pelvane
{

struct MeshBoundsRecord
{
    AsciiString name;
    float minimum[3] = {0, 0, 0};
    float maximum[3] = {0, 0, 0};
    int32_t bone = -1;
};

struct MeshMaterialTable
{
    SmartPtr<ParameterTable> table;
    // A texture's path to the "UVWOffset" entry that belongs to it.
    std::map<AsciiString, ParameterTableEntry*> offsets;
};

struct UVWOffsetBinding
{
    uint32_t reserved = 0;
    float* value = nullptr;
    int32_t count = 0;
};

class Mesh : public virtual __ReferenceCounterData
{
public:
    Mesh(const SmartPtr<ParameterTable>& parentScope, const AsciiString& name);
    ~Mesh() override;

    const AsciiString& GetName() const { return name; }
    // Sets the transform parameters for world and draws every draw item.
    void Draw(const Matrix4& world);
    // The box over every record's eight corners, each placed by its bone's
    // world matrix: min x, y, z then max x, y, z.
    void GetBounds(float out[6]) const;
    void FindUVWOffsets(const AsciiString& key, const AsciiString& parameter, std::vector<UVWOffsetBinding>& out) const;
    // Keeps the skeleton alive and binds the records' names to bones.
    void SetSkeleton(Skeleton* skeleton);
    uint32_t GetDrawItemCount() const { return static_cast<uint32_t>(drawItems.size()); }
    // Null past the count.
    SmartPtr<EffectDrawer> GetDrawItem(uint32_t index) const;
    // The first draw item without a reference, or null.
    EffectDrawer* GetFirstDrawItem() const { return firstItem; }

    void SetBoundsRecords(const MeshBoundsRecord* records, size_t count);
    void AddDrawItem(const SmartPtr<EffectDrawer>& item);
    // The material table of that name holding every definition given,
    // built over the earlier table of that name (or the transform table).
    MeshMaterialTable* GetMaterial(const AsciiString& materialName, const std::vector<EffectParameterDef>& defs);
    void BindUVWOffset(MeshMaterialTable& material, const AsciiString& key, const AsciiString& prefix);

    const std::vector<MeshBoundsRecord>& GetBoundsRecords() const { return bounds; }
    const SmartPtr<ParameterTable>& GetTransformTable() const { return transforms; }
    const std::map<AsciiString, MeshMaterialTable>& GetMaterials() const { return materials; }
    Skeleton* GetSkeleton() const { return skeleton.Get(); }

private:
    // Sets placingBone and placingSkin from the records and the skeleton.
    void FindPlacingBone();

    // What a draw reads comes first, in as few cache lines as it takes: a
    // frame draws many parts, seldom still in the cache from the last one.
    std::vector<SmartPtr<EffectDrawer>> drawItems;
    // drawItems[0] (draw items only grow), read here with the rest of the
    // mesh, so that the drawer of a one-item mesh starts loading at once.
    EffectDrawer* firstItem = nullptr;
    SmartPtr<Skeleton> skeleton;
    // The bone of the bounds record when there is exactly one (it places the
    // part), else -1; kept with the records and the skeleton.
    int32_t placingBone = -1;
    // That bone's skin matrix when the skeleton was bound: only ever
    // prefetched (the skeleton may move its matrices since).
    const Matrix4* placingSkin = nullptr;
    // Where the four transform matrices are kept (the table is laid out
    // once), null where the table has no such matrix.
    Matrix4* worldValue = nullptr;
    Matrix4* viewValue = nullptr;
    Matrix4* projectionValue = nullptr;
    Matrix4* worldViewProjectionValue = nullptr;
    AsciiString name;
    std::vector<MeshBoundsRecord> bounds;
    SmartPtr<ParameterTable> transforms;
    std::map<AsciiString, MeshMaterialTable> materials;
    ParameterTableEntry* worldEntry = nullptr;
    ParameterTableEntry* viewEntry = nullptr;
    ParameterTableEntry* projectionEntry = nullptr;
    ParameterTableEntry* worldViewProjectionEntry = nullptr;
};

// The binary angle a sprite quad turns by: degrees x 182, low 16 bits.
uint32_t SpriteQuadAngle(float degrees);

// Draws the unit quad scaled, turned about z by angle degrees and moved to
// position, with the texture bound when given.
void DrawSpriteQuad(const Colour& colour, const SmartPtr<Texture>& texture, const float position[3],
                    const float scale[3], float angle, float uLeft, float uRight, float vTop, float vBottom,
                    const Effect* effect);

} // namespace Pelvane
