/*
 * Lays out a set of effect parameters in one block of values and finds and sets them by name.
 * Build counts the definitions per type, makes a Material sized for those counts and gives each
 * definition an entry with its index there. Find searches the sorted entries, then those of the
 * parent tables, and the setters write through the entry it returns. A setter can therefore change
 * a value in a parent's block, which every table under that parent reads. Numbers lie in one byte
 * array, textures in separate lists.
 */
#include "Render/Drawing/ParameterTable.h"

#include <algorithm>
#include <cstring>

namespace Pelvane
{

namespace
{

// The next multiple of four: 11 gives 14 & ~3 = 12, and 12 stays 12.
constexpr uint32_t RoundUp4(uint32_t n)
{
    return (n + 3u) & ~3u;
}

// Bytes per element of the numeric types.
constexpr uint32_t kElementBytes[7] = {4, 4, 1, 64, 8, 12, 16};

// Handed out for an index past the block, so that callers always get something to read or write.
// They are shared and reset on each such call, so what is written there does not last.
float g_zeroFloats[16];
uint8_t g_zeroBool;
Matrix4 g_zeroMatrix;

} // namespace

Material::Material(const uint32_t given[ParameterTypeCount])
{
    std::copy(given, given + ParameterTypeCount, counts);
    uint32_t at = 0;
    // With counts 2, 0 and 3 for these types, the offsets are 0, 8 and 8 and the end is 11;
    // rounding puts the next type at 12. The later sizes are multiples of four, so one rounding
    // keeps them all aligned.
    for (int type = 0; type < 3; ++type)
    {
        offsets[type] = at;
        at += counts[type] * kElementBytes[type];
    }
    at = RoundUp4(at);
    for (int type = 3; type < 7; ++type)
    {
        offsets[type] = at;
        at += counts[type] * kElementBytes[type];
    }
    const uint32_t numeric = at;
    // The textures add only to totalSize; the storage ends at the numeric part.
    at += 4 * (counts[7] + counts[8]);
    totalSize = RoundUp4(at) + 4 * counts[9];
    // The parentheses zero the values, and one byte is the least allocated. The array is not
    // resized later, so pointers into it hold as long as the Material.
    storage.reset(new uint8_t[numeric > 0 ? numeric : 1]());
    for (int kind = 0; kind < 3; ++kind)
        textures[kind].resize(counts[ParameterTexture2D + kind]);
}

Material::~Material() = default;

uint32_t Material::GetCount(int32_t type) const
{
    return type >= 0 && type < ParameterTypeCount ? counts[type] : 0;
}

float& Material::GetFloat(uint32_t index)
{
    if (index >= counts[ParameterFloat])
    {
        g_zeroFloats[0] = 0.0f;
        return g_zeroFloats[0];
    }
    return reinterpret_cast<float*>(storage.get() + offsets[ParameterFloat])[index];
}

uint8_t& Material::GetBool(uint32_t index)
{
    if (index >= counts[ParameterBool])
    {
        g_zeroBool = 0;
        return g_zeroBool;
    }
    return storage[offsets[ParameterBool] + index];
}

Matrix4& Material::GetMatrix(uint32_t index)
{
    if (index >= counts[ParameterMatrix])
    {
        g_zeroMatrix = Matrix4{};
        return g_zeroMatrix;
    }
    return reinterpret_cast<Matrix4*>(storage.get() + offsets[ParameterMatrix])[index];
}

// The index counts elements, not floats: for width 3, index 2 starts at float 6 of its type.
static float* VectorAt(uint8_t* storage, const uint32_t* counts, const uint32_t* offsets, int32_t type, uint32_t index,
                       uint32_t width)
{
    if (index >= counts[type])
    {
        std::fill(g_zeroFloats, g_zeroFloats + 16, 0.0f);
        return g_zeroFloats;
    }
    return reinterpret_cast<float*>(storage + offsets[type]) + index * width;
}

float* Material::GetVector2(uint32_t index)
{
    return VectorAt(storage.get(), counts, offsets, ParameterVector2, index, 2);
}

float* Material::GetVector3(uint32_t index)
{
    return VectorAt(storage.get(), counts, offsets, ParameterVector3, index, 3);
}

float* Material::GetVector4Element(uint32_t index)
{
    return VectorAt(storage.get(), counts, offsets, ParameterVector4, index, 4);
}

// False leaves out unchanged. An index past the block still returns true, with four zeros.
bool Material::GetVector4(int32_t type, uint32_t index, float out[4])
{
    if (type != ParameterVector4)
        return false;
    std::memcpy(out, GetVector4Element(index), 4 * sizeof(float));
    return true;
}

bool Material::GetTextureParameter(int32_t type, uint32_t index, SmartPtr<Texture>& out) const
{
    if (type != ParameterTexture2D)
        return false;
    const auto& list = textures[0];
    // An index past the list gives a null texture and true, whereas SetTextureParameter refuses
    // it.
    out = index < list.size() ? list[index] : SmartPtr<Texture>();
    return true;
}

bool Material::SetTextureParameter(int32_t type, uint32_t index, const SmartPtr<Texture>& texture)
{
    if (type != ParameterTexture2D || index >= textures[0].size())
        return false;
    textures[0][index] = texture;
    return true;
}

bool ProgramLocations::Find(int32_t program, int32_t& location) const
{
    for (const Item& item : *this)
    {
        if (item.first == program)
        {
            location = item.second;
            return true;
        }
    }
    return false;
}

void ProgramLocations::Add(int32_t program, int32_t location)
{
    if (spilled.empty() && count < kInPlace)
    {
        inPlace[count++] = Item(program, location);
        return;
    }
    // The first overflow copies the whole in-place array, full by now, so that spilled alone holds
    // every record from then on.
    if (spilled.empty())
        spilled.assign(inPlace.begin(), inPlace.end());
    spilled.emplace_back(program, location);
}

ParameterTable::~ParameterTable()
{
    // The entries refer to the block, so they go before it is released.
    entries.clear();
    block = nullptr;
    parent = nullptr;
}

// Building again replaces the block and entries, so pointers from an earlier Find no longer hold.
void ParameterTable::Build(const EffectParameterDef* defs, size_t count, const SmartPtr<ParameterTable>& parentTable)
{
    parent = parentTable;
    uint32_t counts[ParameterTypeCount] = {};
    std::vector<const EffectParameterDef*> kept;
    for (size_t i = 0; i < count; ++i)
    {
        const EffectParameterDef& def = defs[i];
        if (parent && parent->Contains(def))
            continue;
        if (def.type < 0 || def.type >= ParameterTypeCount)
            continue;
        // A count of zero or less still takes one element; the second pass must use the same rule,
        // or indexes would pass the block.
        counts[def.type] += static_cast<uint32_t>(std::max(1, def.count));
        kept.push_back(&def);
    }
    block = new Material(counts);
    uint32_t running[ParameterTypeCount] = {};
    entries.clear();
    entries.reserve(kept.size());
    for (const EffectParameterDef* def : kept)
    {
        ParameterTableEntry entry;
        entry.def = *def;
        entry.block = block.Get();
        // The first of the definition's consecutive elements. For two definitions of one type with
        // counts 3 and 0, the indexes are 0 and 3, and the block holds 4. Sorting afterwards moves
        // entries, not their values.
        entry.index = running[def->type];
        running[def->type] += static_cast<uint32_t>(std::max(1, def->count));
        entries.push_back(entry);
    }
    SortEntries();
}

void ParameterTable::SortEntries()
{
    // Must be the same order as in Find, whose binary search depends on it.
    std::sort(entries.begin(), entries.end(), [](const ParameterTableEntry& a, const ParameterTableEntry& b) {
        return std::strcmp(a.GetName(), b.GetName()) < 0;
    });
}

ParameterTableEntry* ParameterTable::Find(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    // The nearest table wins, so a table's own entry hides a parent's of the same name.
    for (const ParameterTable* table = this; table != nullptr; table = table->parent.Get())
    {
        auto at = std::lower_bound(table->entries.begin(), table->entries.end(), name,
                                   [](const ParameterTableEntry& e, const char* n) { return std::strcmp(e.GetName(), n) < 0; });
        if (at != table->entries.end() && std::strcmp(at->GetName(), name) == 0)
            return const_cast<ParameterTableEntry*>(&*at);
    }
    return nullptr;
}

bool ParameterTable::SetFloat(const char* name, float value)
{
    ParameterTableEntry* entry = Find(name);
    if (entry == nullptr || entry->def.type != ParameterFloat)
        return false;
    entry->block->GetFloat(entry->index) = value;
    return true;
}

bool ParameterTable::SetBool(const char* name, bool value)
{
    ParameterTableEntry* entry = Find(name);
    if (entry == nullptr || entry->def.type != ParameterBool)
        return false;
    entry->block->GetBool(entry->index) = value ? 1 : 0;
    return true;
}

// The type must equal the defined one, and values must hold as many floats as it has. Of an array,
// only the first element is set.
bool ParameterTable::SetVector(const char* name, int32_t type, const float* values)
{
    ParameterTableEntry* entry = Find(name);
    if (entry == nullptr || entry->def.type != type)
        return false;
    switch (type)
    {
    case ParameterFloat:
        entry->block->GetFloat(entry->index) = values[0];
        return true;
    case ParameterVector2:
        std::memcpy(entry->block->GetVector2(entry->index), values, 2 * sizeof(float));
        return true;
    case ParameterVector3:
        std::memcpy(entry->block->GetVector3(entry->index), values, 3 * sizeof(float));
        return true;
    case ParameterVector4:
        std::memcpy(entry->block->GetVector4Element(entry->index), values, 4 * sizeof(float));
        return true;
    default:
        return false;
    }
}

bool ParameterTable::SetMatrix(const char* name, const Matrix4& value)
{
    ParameterTableEntry* entry = Find(name);
    if (entry == nullptr || entry->def.type != ParameterMatrix)
        return false;
    entry->block->GetMatrix(entry->index) = value;
    return true;
}

bool ParameterTable::SetTexture(const char* name, const SmartPtr<Texture>& texture)
{
    ParameterTableEntry* entry = Find(name);
    if (entry == nullptr)
        return false;
    // The block checks the type, so a name that is not a 2-D texture gives false here.
    return entry->block->SetTextureParameter(entry->def.type, entry->index, texture);
}

} // namespace Pelvane
