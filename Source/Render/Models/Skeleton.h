// The bones of a model and the local, world and skin matrices derived from
// them. Matrices are row-major for row vectors: local = basis x rotation x
// translation, world = local x parent's local x ... up to the root, skin =
// bind x world.
//
// Reference-counted: the model and each of its parts hold it. Main thread
// only.
#pragma once

#include "Core/Math/Matrix4.h"
#include "Core/Memory/ReferenceCounterData.h"
#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Pelvane
{

struct Bone
{
    AsciiString name;
    int32_t parent = -1;
    Matrix4 bind{};
    float translation[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1}; // x, y, z, w
    float basis[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
};

class Skeleton : public virtual __ReferenceCounterData
{
public:
    Skeleton() = default;

    // Checks that every parent is negative or a bone index and that no
    // chain of parents loops (logged and refused: nothing changes); then
    // sizes the matrices, takes the bones and computes every matrix.
    bool Install(std::vector<Bone>&& bones);

    int32_t FindBone(const AsciiString& name) const;
    void ResizeMatrices(uint32_t count);
    void UpdateLocalMatrices();
    void UpdateWorldMatrices();

    uint32_t GetBoneCount() const { return static_cast<uint32_t>(bones.size()); }
    const std::vector<Bone>& GetBones() const { return bones; }
    // Null past the bone count.
    const Matrix4* GetLocal(int32_t bone) const;
    const Matrix4* GetWorld(int32_t bone) const;
    const Matrix4* GetSkin(int32_t bone) const;

    static bool ValidParents(const std::vector<Bone>& bones);

private:
    std::vector<Bone> bones;
    std::unique_ptr<Matrix4[]> block;
    uint32_t matrixCount = 0;
    Matrix4* local = nullptr;
    Matrix4* world = nullptr;
    Matrix4* skin = nullptr;
};

} // namespace Pelvane
