#include "Render/Models/Model.h"

#include "Core/Log.h"
#include "IO/Files/File.h"
#include "IO/Files/PathUtils.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Render/Models/BinModelReader.h"
#include "Render/Models/NodeTreeReader.h"

#include <cmath>
#include <cstring>

namespace Pelvane
{

namespace
{

struct SortEntry
{
    Mesh* part;
    float depth;
};

SortEntry g_scratch[Model::SortScratchSize];
uint32_t g_scratchTop = 0;

// Descending depth; a depth that is not a number goes after every number.
bool DrawsBefore(const SortEntry& a, const SortEntry& b)
{
    if (std::isnan(a.depth))
        return false;
    if (std::isnan(b.depth))
        return true;
    return a.depth > b.depth;
}

// A stable insertion sort: equal depths keep the part order, so the order
// is fixed whatever the depths hold, and nothing is allocated.
void SortByDepth(SortEntry* entries, uint32_t count)
{
    for (uint32_t i = 1; i < count; ++i)
    {
        const SortEntry item = entries[i];
        uint32_t j = i;
        while (j > 0 && DrawsBefore(item, entries[j - 1]))
        {
            entries[j] = entries[j - 1];
            --j;
        }
        entries[j] = item;
    }
}

} // namespace

ModelCache& ModelCache::GetInstance()
{
    static ModelCache instance;
    return instance;
}

Model::Model(const AsciiString& modelName) : name(modelName), skeleton(new Skeleton) {}

void Model::AddPart(const SmartPtr<Mesh>& part)
{
    if (!part)
        return;
    parts.push_back(part);
    firstPart = parts[0].Get();
    firstDrawer = firstPart->GetFirstDrawItem();
    part->SetSkeleton(skeleton.Get());
}

SmartPtr<Mesh> Model::GetPart(uint32_t index) const
{
    return index < parts.size() ? parts[index] : SmartPtr<Mesh>();
}

void Model::BindSkeleton()
{
    for (const SmartPtr<Mesh>& part : parts)
        part->SetSkeleton(skeleton.Get());
}

uint32_t Model::GetSortScratchTop()
{
    return g_scratchTop;
}

void Model::Render(const Matrix4& world)
{
    const uint32_t count = static_cast<uint32_t>(parts.size());
    if (count == 0)
        return;
    if (count == 1)
    {
        // The part and its drawer load together, not one after the other.
        __builtin_prefetch(firstPart);
        if (firstDrawer != nullptr)
            firstDrawer->PrefetchSelf();
        firstPart->Draw(world);
        return;
    }
    const RenderTransforms& transforms = RenderTransforms::GetInstance();
    Matrix4 wv;
    Matrix4 c;
    Matrix4::Multiply(world, transforms.GetMatrix(RenderTransforms::ViewSlot), wv);
    Matrix4::Multiply(wv, transforms.GetMatrix(RenderTransforms::ProjectionSlot), c);

    // Entries from the shared scratch, or a list of our own when nested
    // renders have used it up.
    std::vector<SortEntry> local;
    const uint32_t top = g_scratchTop;
    SortEntry* entries = nullptr;
    if (count <= SortScratchSize - top)
    {
        entries = g_scratch + top;
        g_scratchTop = top + count;
    }
    else
    {
        local.resize(count);
        entries = local.data();
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        float box[6];
        parts[i]->GetBounds(box);
        const float x = (box[0] + box[3]) * 0.5f, y = (box[1] + box[4]) * 0.5f, z = (box[2] + box[5]) * 0.5f;
        const float clipZ = x * c.m[2] + y * c.m[6] + z * c.m[10] + c.m[14];
        const float clipW = x * c.m[3] + y * c.m[7] + z * c.m[11] + c.m[15];
        entries[i] = {parts[i].Get(), clipZ / clipW};
    }
    SortByDepth(entries, count);
    // Parts stay alive while they draw even if drawing drops the model's
    // references: the entries point into parts, which this call does not
    // change.
    for (uint32_t i = 0; i < count; ++i)
        entries[i].part->Draw(world);
    if (entries != local.data())
        g_scratchTop = top;
}

void Model::LoadBinModel(SmartPtr<Model>& out, ModelCache& cache, const char* path)
{
    ReadBinModel(out, cache, path != nullptr ? path : "");
}

void Model::Load(SmartPtr<Model>& out, ModelCache& cache, const char* fileName)
{
    out = nullptr;
    if (fileName == nullptr || std::strlen(fileName) > MaxNameLength)
    {
        PELVANE_LOG_ERROR("Model::Load: the name is missing or longer than %u bytes", MaxNameLength);
        return;
    }
    const AsciiString path = NormalisePath(AsciiString(fileName)).ToLower();
    const SplitPath split(path);
    const AsciiString extension = path.Substring(static_cast<unsigned>(split.extensionDot));
    if (extension == ".binmodel")
    {
        ReadBinModel(out, cache, path.CStr());
        return;
    }
    if (File::Exists(path.CStr()))
    {
        ReadNodeTreeModel(out, cache, path.CStr());
        return;
    }
    AsciiString fallback = path.Substring(0, static_cast<unsigned>(split.extensionDot));
    fallback.Append(".binmodel");
    ReadBinModel(out, cache, fallback.CStr());
}

} // namespace Pelvane
