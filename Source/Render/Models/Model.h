// Models: what the game draws for every fruit, bomb and 3-D UI element. A
// named list of mesh parts sharing one skeleton, loaded by name from a
// ".binmodel" or ".mmd" file and drawn part by part, farthest first.
//
// Main thread only.
#pragma once

#include "Core/Math/Matrix4.h"
#include "Core/Memory/ReferenceCounterData.h"
#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"
#include "Render/Models/Mesh.h"
#include "Render/Models/Skeleton.h"

#include <cstdint>
#include <vector>

namespace Pelvane
{

class Model;

// The process-wide model list the game hands to every load. Nothing adds
// to it; Clear empties it at shutdown.
class ModelCache
{
public:
    static ModelCache& GetInstance();
    void Setup(uint32_t) {}
    void Clear() { models.clear(); }

    std::vector<SmartPtr<Model>> models;
};

class Model : public virtual __ReferenceCounterData
{
public:
    static constexpr uint32_t MaxNameLength = 511;
    static constexpr uint32_t SortScratchSize = 1024;

    explicit Model(const AsciiString& name);

    // Normalises and lower-cases name and reads it: ".binmodel" with the
    // tagged binary reader, an existing file with the node-tree reader,
    // else the same base name with ".binmodel". Null when that fails or
    // the name is longer than 511 bytes.
    static void Load(SmartPtr<Model>& out, ModelCache& cache, const char* name);
    // The tagged binary reader on the path as given.
    static void LoadBinModel(SmartPtr<Model>& out, ModelCache& cache, const char* path);

    // Draws every part for world: one part at once, several sorted by the
    // clip depth of their box centres, farthest first (parts whose depth is
    // not a number last, in part order).
    void Render(const Matrix4& world);
    void AddPart(const SmartPtr<Mesh>& part);
    uint32_t GetPartCount() const { return static_cast<uint32_t>(parts.size()); }
    // Null past the count.
    SmartPtr<Mesh> GetPart(uint32_t index) const;
    void BindSkeleton();

    const AsciiString& GetName() const { return name; }
    Skeleton& GetSkeleton() { return *skeleton; }

    // Test hook: the sort scratch's top index (0 when no render runs).
    static uint32_t GetSortScratchTop();

private:
    AsciiString name;
    std::vector<SmartPtr<Mesh>> parts;
    // parts[0] (parts only grow), read here with the rest of the model: a
    // model of one part reaches it without a load from the list first.
    Mesh* firstPart = nullptr;
    // The first draw item of the first part, as it was when the part was
    // added (readers add a part once it is complete): only ever prefetched,
    // so that the part's drawer loads alongside the part.
    const EffectDrawer* firstDrawer = nullptr;
    SmartPtr<Skeleton> skeleton;
};

} // namespace Pelvane
