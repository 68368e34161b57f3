// Parameter values and the tables that name them.
//
// A Material is one block of typed arrays (floats, matrices, vectors,
// texture references), sized once from the counts per type. A
// ParameterTable maps names to places in its own block, sorted by name, and
// falls back to its parent table for names it does not hold: a mesh's
// material tables sit on its transform table, and an effect drawer's table
// on a material table.
//
// Main thread only.
#pragma once

#include "Core/Math/Matrix4.h"
#include "Core/Memory/ReferenceCounterData.h"
#include "Core/Memory/SmartPtr.h"
#include "Render/Device/Texture.h"
#include "Render/Drawing/Effect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Pelvane
{

class Material : public virtual __ReferenceCounterData
{
public:
    // counts: elements per type code 0 to 9.
    explicit Material(const uint32_t counts[ParameterTypeCount]);
    ~Material() override;

    uint32_t GetCount(int32_t type) const;
    // The block's size in bytes as laid out for the device.
    uint32_t GetTotalSize() const { return totalSize; }

    // Elements by index; an index at or past the count gives a shared zero
    // value (writes to it are discarded at the next read).
    float& GetFloat(uint32_t index);
    uint8_t& GetBool(uint32_t index);
    Matrix4& GetMatrix(uint32_t index);
    float* GetVector2(uint32_t index);
    float* GetVector3(uint32_t index);
    float* GetVector4Element(uint32_t index);
    // Copies the 4-vector at index; false (out unchanged) unless type is 6.
    bool GetVector4(int32_t type, uint32_t index, float out[4]);
    // Type 7 only: the 2-D texture at index (null past the count).
    bool GetTextureParameter(int32_t type, uint32_t index, SmartPtr<Texture>& out) const;
    // The 2-D texture at index, no reference taken: good while the block
    // keeps it. Null past the count.
    Texture* PeekTexture(uint32_t index) const { return index < textures[0].size() ? textures[0][index].Get() : nullptr; }
    // Where the 2-D texture reference at index is kept (null past the
    // count): the place stays while the block lives.
    const void* GetTextureSlot(uint32_t index) const
    {
        return index < textures[0].size() ? &textures[0][index] : nullptr;
    }
    // Type 7 and an index below the count only; false otherwise.
    bool SetTextureParameter(int32_t type, uint32_t index, const SmartPtr<Texture>& texture);

private:
    uint32_t counts[ParameterTypeCount] = {};
    uint32_t totalSize = 0;
    std::unique_ptr<uint8_t[]> storage;
    uint32_t offsets[ParameterTypeCount] = {};
    std::vector<SmartPtr<Texture>> textures[3];
};

class ParameterTable;

// Uniform locations of one table entry, per program number: one table may be
// drawn with several programs. The first few are held in place, so the first
// draw of a new instance (one or two programs as a rule) allocates nothing;
// past that all move to the heap together and stay in order of addition.
class ProgramLocations
{
public:
    using Item = std::pair<int32_t, int32_t>; // program number, location
    static constexpr size_t kInPlace = 4;

    // False (location unchanged) when that program has none yet.
    bool Find(int32_t program, int32_t& location) const;
    // Adds without looking: call after Find failed.
    void Add(int32_t program, int32_t location);

    size_t size() const { return spilled.empty() ? count : spilled.size(); }
    const Item* begin() const { return spilled.empty() ? inPlace.data() : spilled.data(); }
    const Item* end() const { return begin() + size(); }

private:
    std::array<Item, kInPlace> inPlace{};
    uint32_t count = 0;
    std::vector<Item> spilled;
};

struct ParameterTableEntry
{
    EffectParameterDef def;
    Material* block = nullptr; // owned by the table the entry belongs to
    uint32_t index = 0;
    ProgramLocations programLocations;

    const char* GetName() const { return def.GetName(); }
};

class ParameterTable : public virtual __ReferenceCounterData
{
public:
    ParameterTable() = default;
    ~ParameterTable() override;

    // Lays out the definitions that the parent (with its parents) does not
    // already provide, in one new block, and sorts the entries by name.
    void Build(const EffectParameterDef* defs, size_t count, const SmartPtr<ParameterTable>& parent);
    void Build(const std::vector<EffectParameterDef>& defs, const SmartPtr<ParameterTable>& parent)
    {
        Build(defs.data(), defs.size(), parent);
    }
    // The entry of that exact name here or in a parent; null when none.
    ParameterTableEntry* Find(const char* name) const;
    bool Contains(const EffectParameterDef& def) const { return Find(def.GetName()) != nullptr; }
    void SortEntries();

    // Typed setters through Find: false when the name is missing or of
    // another type.
    bool SetFloat(const char* name, float value);
    bool SetBool(const char* name, bool value);
    bool SetVector(const char* name, int32_t type, const float* values);
    bool SetMatrix(const char* name, const Matrix4& value);
    bool SetTexture(const char* name, const SmartPtr<Texture>& texture);

    const SmartPtr<ParameterTable>& GetParent() const { return parent; }
    Material* GetBlock() const { return block.Get(); }
    const std::vector<ParameterTableEntry>& GetEntries() const { return entries; }

private:
    SmartPtr<ParameterTable> parent;
    SmartPtr<Material> block;
    std::vector<ParameterTableEntry> entries;
};

} // namespace Pelvane
