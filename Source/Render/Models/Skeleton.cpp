/*
 * Checks a bone list and derives three matrices per bone from it. Install runs the steps in the
 * order they need: validate, size the storage, take the bones, then compute local matrices before
 * the world and skin matrices that read them. The three arrays share one allocation, and both
 * update methods do nothing while its size differs from the number of bones.
 */
#include "Render/Models/Skeleton.h"

#include "Core/Log.h"

namespace Pelvane
{

bool Skeleton::ValidParents(const std::vector<Bone>& list)
{
    const int32_t count = static_cast<int32_t>(list.size());
    for (int32_t i = 0; i < count; ++i)
    {
        // A chain longer than the bone count must loop.
        int32_t p = list[static_cast<size_t>(i)].parent;
        // The range test comes before p is used as an index. With two bones whose parents are 1
        // and 0, the walk from bone 0 goes 1, 0, 1 and is refused at step 2, while a sound chain
        // of two bones has only one parent to visit.
        for (int32_t steps = 0; p >= 0; ++steps)
        {
            if (p >= count)
            {
                PELVANE_LOG_ERROR("Skeleton: bone %d has parent %d of %d bones", i, p, count);
                return false;
            }
            if (steps >= count)
            {
                PELVANE_LOG_ERROR("Skeleton: the parents of bone %d form a loop", i);
                return false;
            }
            p = list[static_cast<size_t>(p)].parent;
        }
    }
    return true;
}

bool Skeleton::Install(std::vector<Bone>&& list)
{
    // Checked before any member changes, so a refused list leaves the old skeleton whole.
    if (!ValidParents(list))
        return false;
    ResizeMatrices(static_cast<uint32_t>(list.size()));
    // After the swap the caller's vector holds the previous bones.
    bones.swap(list);
    UpdateLocalMatrices();
    UpdateWorldMatrices();
    return true;
}

int32_t Skeleton::FindBone(const AsciiString& name) const
{
    // The first match wins when names repeat. The -1 for no match can go straight to the matrix
    // getters, which answer null for it.
    for (size_t i = 0; i < bones.size(); ++i)
    {
        if (bones[i].name.Equals(name.CStr(), name.Length(), name.GetHash()))
            return static_cast<int32_t>(i);
    }
    return -1;
}

void Skeleton::ResizeMatrices(uint32_t count)
{
    // An unchanged count keeps the block and its contents, so pointers from the getters stay good;
    // a different count invalidates them.
    if (block && matrixCount == count)
        return;
    block.reset();
    local = world = skin = nullptr;
    matrixCount = count;
    if (count == 0)
        return;
    block.reset(new Matrix4[3 * static_cast<size_t>(count)]());
    // With 4 bones, local covers elements 0 to 3, world 4 to 7 and skin 8 to 11. Only block owns
    // the memory.
    local = block.get();
    world = local + count;
    skin = world + count;
}

void Skeleton::UpdateLocalMatrices()
{
    if (matrixCount != bones.size())
        return;
    for (size_t i = 0; i < bones.size(); ++i)
    {
        const Bone& bone = bones[i];
        const float x = bone.rotation[0], y = bone.rotation[1], z = bone.rotation[2], w = bone.rotation[3];
        Matrix4 r = Matrix4::Identity();
        // The rotation is expected to be of unit length, as another length scales the result by
        // its square. A quarter turn about z (z = w = 0.7071) gives m[1] = 1 and m[4] = -1, which
        // takes the x axis to y for row vectors.
        r.m[0] = w * w + x * x - y * y - z * z;
        r.m[1] = 2 * (x * y + w * z);
        r.m[2] = 2 * (x * z - w * y);
        r.m[4] = 2 * (x * y - w * z);
        r.m[5] = w * w - x * x + y * y - z * z;
        r.m[6] = 2 * (y * z + w * x);
        r.m[8] = 2 * (x * z + w * y);
        r.m[9] = 2 * (y * z - w * x);
        r.m[10] = w * w - x * x - y * y + z * z;
        Matrix4 b = Matrix4::Identity();
        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 3; ++column)
                b.m[row * 4 + column] = bone.basis[row * 3 + column];
        }
        Matrix4 t = Matrix4::Identity();
        t.m[12] = bone.translation[0];
        t.m[13] = bone.translation[1];
        t.m[14] = bone.translation[2];
        Matrix4 br;
        Matrix4::Multiply(b, r, br);
        Matrix4::Multiply(br, t, local[i]);
    }
}

void Skeleton::UpdateWorldMatrices()
{
    if (matrixCount != bones.size())
        return;
    const int32_t count = static_cast<int32_t>(bones.size());
    for (int32_t i = 0; i < count; ++i)
    {
        Matrix4 m = local[i];
        int32_t p = bones[static_cast<size_t>(i)].parent;
        // The walk multiplies local matrices all the way up instead of reusing the parent's world
        // matrix, so a parent may stand after its child in the list. The product is written back
        // into m, one of its own inputs.
        for (int32_t steps = 0; p >= 0 && p < count && steps < count; ++steps)
        {
            Matrix4::Multiply(m, local[p], m);
            p = bones[static_cast<size_t>(p)].parent;
        }
        world[i] = m;
        Matrix4::Multiply(bones[static_cast<size_t>(i)].bind, m, skin[i]);
    }
}

const Matrix4* Skeleton::GetLocal(int32_t bone) const
{
    return bone >= 0 && static_cast<uint32_t>(bone) < matrixCount ? &local[bone] : nullptr;
}

const Matrix4* Skeleton::GetWorld(int32_t bone) const
{
    return bone >= 0 && static_cast<uint32_t>(bone) < matrixCount ? &world[bone] : nullptr;
}

const Matrix4* Skeleton::GetSkin(int32_t bone) const
{
    return bone >= 0 && static_cast<uint32_t>(bone) < matrixCount ? &skin[bone] : nullptr;
}

} // namespace Pelvane
