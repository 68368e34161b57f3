// Skeletons, mesh parts and drawing a model part by part.
#include "Render/RenderTestSupport.h"
#include "support/Graphics/TestTexture.h"

#include "Core/Math/BinaryAngle.h"
#include "Render/Device/GLES2.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Render/Models/BinModelReader.h"
#include "Render/Models/BinModelWriter.h"
#include "Render/Models/Model.h"
#include "Render/Models/ModelTextures.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace Pelvane;

namespace
{

// Ignores the name, so each part that names a texture gets one without a file.
SmartPtr<Texture> WhiteLookup(const char*)
{
    return SmartPtr<Texture>(new TestTexture);
}

class ModelTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        previous = SetModelTextureLookup(&WhiteLookup);
        RenderTransforms& transforms = RenderTransforms::GetInstance();
        // The transforms are a single shared object, so matrices left by an earlier test are
        // dropped. The tests below rely on view and projection being identity unless they set
        // them.
        transforms.ResetAll();
        transforms.Apply(false);
        // Cleared to black, so a pixel that is read back red or green was drawn by the test
        // itself.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override
    {
        SetModelTextureLookup(previous);
        RenderTest::TearDown();
    }
    ModelTextureLookup previous = nullptr;
};

Bone MakeBone(const char* name, int32_t parent, float x, float y, float z)
{
    // The rotation keeps its default; tests that turn a bone set elements 2 and 3, the z and w of
    // a quaternion. A parent of -1 makes a root.
    Bone bone;
    bone.name = name;
    bone.parent = parent;
    bone.bind = Matrix4::Identity();
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(bone.basis, identity, sizeof identity);
    bone.translation[0] = x;
    bone.translation[1] = y;
    bone.translation[2] = z;
    return bone;
}

TEST_F(ModelTest, SkeletonMatrices)
{
    SmartPtr<Skeleton> skeleton(new Skeleton);
    // B goes in at index 2 with parent 1, the first "A". The second "A" at index 3 is there for
    // the name search below.
    Bone b = MakeBone("B", 1, 0, 0, 1);
    b.rotation[2] = std::sqrt(0.5f); // a quarter turn about z
    b.rotation[3] = std::sqrt(0.5f);
    b.bind.m[0] = 2.0f;
    ASSERT_TRUE(skeleton->Install({MakeBone("root", -1, 1, 2, 3), MakeBone("A", 0, 10, 0, 0), b, MakeBone("A", -1, 0, 0, 0)}));
    const Matrix4& root = *skeleton->GetLocal(0);
    Matrix4 expected = Matrix4::Identity();
    expected.m[12] = 1, expected.m[13] = 2, expected.m[14] = 3;
    EXPECT_EQ(std::vector<float>(root.m, root.m + 16), std::vector<float>(expected.m, expected.m + 16));
    EXPECT_EQ(std::vector<float>(skeleton->GetWorld(0)->m, skeleton->GetWorld(0)->m + 16),
              std::vector<float>(root.m, root.m + 16)) << "a root's world is its local";
    // world(B) = local(B) x local(A) x local(root).
    Matrix4 chain;
    Matrix4::Multiply(*skeleton->GetLocal(2), *skeleton->GetLocal(1), chain);
    // chain is both an input and the output, so this relies on Multiply allowing the two to be the
    // same matrix.
    Matrix4::Multiply(chain, root, chain);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(skeleton->GetWorld(2)->m[i], chain.m[i]) << i;
    // The quarter turn sends x to y: row 0 of B's local is (0, 1, 0).
    EXPECT_NEAR(skeleton->GetLocal(2)->m[1], 1.0f, 1e-6);
    // The bind matrix scales x by 2, which doubles the first row of the product, and m[1] lies in
    // that row.
    EXPECT_FLOAT_EQ(skeleton->GetSkin(2)->m[1], 2.0f * chain.m[1]) << "skin = bind x world";
    EXPECT_EQ(skeleton->FindBone("A"), 1) << "the lower of two equal names";
    EXPECT_EQ(skeleton->FindBone("none"), -1);
}

TEST_F(ModelTest, SkeletonRefusesBadParents)
{
    // A cycle of two bones, a bone that is its own parent, and a parent index of 5 among two
    // bones.
    const std::vector<std::vector<Bone>> bad = {
        {MakeBone("a", 1, 0, 0, 0), MakeBone("b", 0, 0, 0, 0)},
        {MakeBone("a", 0, 0, 0, 0)},
        {MakeBone("a", -1, 0, 0, 0), MakeBone("b", 5, 0, 0, 0)},
    };
    // Copied on purpose: Install takes the vector by move and the list is const.
    for (std::vector<Bone> bones : bad)
    {
        SmartPtr<Skeleton> skeleton(new Skeleton);
        EXPECT_FALSE(skeleton->Install(std::move(bones)));
        EXPECT_EQ(skeleton->GetBoneCount(), 0u);
    }
    EXPECT_TRUE(Logged({"Skeleton"}));
}

TEST_F(ModelTest, PartDrawsWithItsBoneAndKeepsTheSkeleton)
{
    SmartPtr<Skeleton> skeleton(new Skeleton);
    ASSERT_TRUE(skeleton->Install({MakeBone("b0", -1, 0, 0, 0), MakeBone("b1", -1, 0, 0, 0), MakeBone("b2", -1, 0, 0, 0),
                                   MakeBone("b3", -1, 5, 6, 7)}));
    SmartPtr<Mesh> mesh(new Mesh(nullptr, AsciiString("part")));
    MeshBoundsRecord record;
    record.name = "b3";
    record.maximum[0] = record.maximum[1] = record.maximum[2] = 1.0f;
    mesh->SetBoundsRecords(&record, 1);
    // The record knows its bone only by name until a skeleton is there to search; the index 3
    // checked below comes from that search.
    mesh->SetSkeleton(skeleton.Get());
    skeleton = nullptr; // the part keeps it alive
    ASSERT_NE(mesh->GetSkeleton(), nullptr);
    EXPECT_EQ(mesh->GetBoundsRecords()[0].bone, 3);

    Matrix4 view = Matrix4::Identity();
    view.m[14] = -10.0f;
    RenderTransforms::GetInstance().SetMatrix(RenderTransforms::ViewSlot, view);
    Matrix4 world = Matrix4::Identity();
    world.m[0] = 2.0f;
    mesh->Draw(world);
    const SmartPtr<ParameterTable>& table = mesh->GetTransformTable();
    const ParameterTableEntry* w = table->Find("World");
    const Matrix4& drawn = w->block->GetMatrix(w->index);
    EXPECT_EQ(drawn.m[0], 2.0f);
    // The order of the product shows here: the scale of 2 does not touch the bone's offset of 5,
    // whereas the reverse order would give 10.
    EXPECT_EQ(drawn.m[12], 5.0f) << "M x skin[3]";
    EXPECT_EQ(drawn.m[14], 7.0f);
    const ParameterTableEntry* wvp = table->Find("WorldViewProjection");
    EXPECT_EQ(wvp->block->GetMatrix(wvp->index).m[12], 0.0f) << "without the bone";
    // With the bone included this would be 7 - 10 = -3, and x would be 5.
    EXPECT_EQ(wvp->block->GetMatrix(wvp->index).m[14], -10.0f);

    // Bounds over all eight corners: a quarter turn of the box about z.
    SmartPtr<Skeleton> turned(new Skeleton);
    Bone bone = MakeBone("b3", -1, 0, 0, 0);
    bone.rotation[2] = bone.rotation[3] = std::sqrt(0.5f);
    ASSERT_TRUE(turned->Install({bone}));
    mesh->SetSkeleton(turned.Get());
    float box[6];
    mesh->GetBounds(box);
    // The turn takes (x, y) to (-y, x), so the box covers -1 to 0 in x and 0 to 1 in y.
    EXPECT_NEAR(box[0], -1.0f, 1e-5) << "the corner (0, 1, z) turns to x = -1";
    EXPECT_NEAR(box[4], 1.0f, 1e-5);

    SmartPtr<Mesh> empty(new Mesh(nullptr, AsciiString("empty")));
    empty->GetBounds(box);
    // With no records the minimum lies above the maximum, so merging this box with a real one
    // leaves the real one unchanged.
    EXPECT_EQ(box[0], 1e38f);
    EXPECT_EQ(box[3], -1e38f);
    EXPECT_FALSE(empty->GetDrawItem(0));
}

TEST_F(ModelTest, MaterialTablesExtendAndBindOffsets)
{
    SmartPtr<Mesh> mesh(new Mesh(nullptr, AsciiString("part")));
    const std::vector<EffectParameterDef> first = {MakeParameterDef("UVWOffset", ParameterVector3, 3)};
    MeshMaterialTable* a = mesh->GetMaterial("skin", first);
    // Kept as an address to compare with: the same name and definitions must return this very
    // table.
    ParameterTable* table = a->table.Get();
    EXPECT_EQ(mesh->GetMaterial("skin", first)->table.Get(), table);
    MeshMaterialTable* b = mesh->GetMaterial("skin", {MakeParameterDef("Alpha", ParameterFloat, 1)});
    EXPECT_NE(b->table.Get(), table);
    // A new definition does not alter the first table. A second one is put under it, and
    // "UVWOffset" is still found through the parent.
    EXPECT_EQ(b->table->GetParent().Get(), table);
    EXPECT_NE(b->table->Find("UVWOffset"), nullptr);
    // An empty prefix looks for "UVWOffset" itself, while "pre" makes the name "pre.UVWOffset",
    // which no table declares.
    mesh->BindUVWOffset(*b, "tex", AsciiString());
    mesh->BindUVWOffset(*b, "other", AsciiString("pre"));
    EXPECT_NE(b->offsets["tex"], nullptr);
    EXPECT_EQ(b->offsets["other"], nullptr) << "pre.UVWOffset is not declared";
    std::vector<UVWOffsetBinding> found;
    mesh->FindUVWOffsets("tex", "UVWOffset", found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].count, 3);
}

// A two-part model: a red square at clip depth 0.2 and a green one at 0.7,
// both covering the window.
SmartPtr<Model> TwoSquares(float redDepth, float greenDepth)
{
    std::vector<BinModelMesh> meshes(2);
    const char* names[2] = {"red", "green"};
    const float depths[2] = {redDepth, greenDepth};
    for (int m = 0; m < 2; ++m)
    {
        meshes[m].name = names[m];
        meshes[m].material.name = "m";
        meshes[m].material.diffuseTexture = "white";
        // With identity matrices the bone's z is the clip depth. It is also the part's sort depth,
        // as these bounds are the bone's origin.
        meshes[m].translation[2] = depths[m];
        meshes[m].indexes = {0, 1, 2, 0, 2, 3};
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners)
            meshes[m].vertices.push_back({{c[0], c[1], 0}, {0, 0, 1}, {0, 0}, {float(m == 0), float(m == 1), 0, 1}});
    }
    const std::vector<uint8_t> bytes = WriteBinModel(meshes);
    SmartPtr<Model> model;
    ReadBinModelBytes(model, "squares", bytes.data(), bytes.size());
    return model;
}

TEST_F(ModelTest, PartsDrawFarthestFirst)
{
    using Pixel = std::array<uint8_t, 4>;
    SmartPtr<Model> model = TwoSquares(0.2f, 0.7f);
    ASSERT_TRUE(model);
    model->Render(Matrix4::Identity());
    EXPECT_EQ(gl->ReadPixel(32, 32), (Pixel{255, 0, 0, 255})) << "the 0.7 part first, the 0.2 part over it";
    EXPECT_EQ(Model::GetSortScratchTop(), 0u);

    // The same parts with the depths exchanged give the other colour, so the order follows depth
    // and not the order of the parts.
    SmartPtr<Model> swapped = TwoSquares(0.7f, 0.2f);
    swapped->Render(Matrix4::Identity());
    EXPECT_EQ(gl->ReadPixel(32, 32), (Pixel{0, 255, 0, 255}));

    // A depth that is not a number (a box centre at inf - inf) draws after
    // every number, whichever part holds it.
    const float inf = std::numeric_limits<float>::infinity();
    // With odd = 1 the green part, at 0.6 the farther one, would normally draw first and end up
    // under red; its NaN depth moves it last, so green shows. With odd = 0 red stays last.
    for (uint32_t odd = 0; odd < 2; ++odd)
    {
        SmartPtr<Model> same = TwoSquares(0.5f, 0.6f);
        SmartPtr<Mesh> part = same->GetPart(odd);
        MeshBoundsRecord record = part->GetBoundsRecords()[0];
        // The centre in x is now -inf + inf, which is NaN. NaN compares false with every number,
        // so the sort needs a rule of its own for it.
        record.minimum[0] = -inf;
        record.maximum[0] = inf;
        part->SetBoundsRecords(&record, 1);
        same->BindSkeleton();
        same->Render(Matrix4::Identity());
        EXPECT_EQ(gl->ReadPixel(32, 32), odd == 0 ? (Pixel{255, 0, 0, 255}) : (Pixel{0, 255, 0, 255})) << odd;
    }
}

TEST_F(ModelTest, MorePartsThanTheSortScratchHoldsStillDraw)
{
    SmartPtr<Model> model(new Model(AsciiString("many")));
    // Ten parts more than the scratch can hold. The parts are empty, so what is tested is that
    // Render copes and gives back what it took.
    for (uint32_t i = 0; i < Model::SortScratchSize + 10; ++i)
        model->AddPart(SmartPtr<Mesh>(new Mesh(nullptr, AsciiString("part"))));
    model->Render(Matrix4::Identity());
    EXPECT_EQ(Model::GetSortScratchTop(), 0u);
    SmartPtr<Model> squares = TwoSquares(0.2f, 0.7f);
    squares->Render(Matrix4::Identity());
    EXPECT_EQ(gl->ReadPixel(32, 32), (std::array<uint8_t, 4>{255, 0, 0, 255})) << "the scratch still sorts";
}

TEST_F(ModelTest, SpriteQuadTurnsByTheBinaryAngle)
{
    // 90 x 182 = 16380, as a degree counts as 182 steps rather than 65536 / 360 = 182.04. An exact
    // quarter turn would be 16384, and negative angles wrap round 65536.
    EXPECT_EQ(SpriteQuadAngle(90.0f), 16380u);
    EXPECT_EQ(SpriteQuadAngle(-90.0f), 65536u - 16380u);
    const float position[3] = {1, 2, 3};
    const float scale[3] = {2, 2, 1};
    DrawSpriteQuad(Colour::White, SmartPtr<Texture>(new TestTexture), position, scale, 90.0f, 0, 1, 0, 1, nullptr);
    const Matrix4& world = RenderTransforms::GetInstance().GetMatrix(RenderTransforms::WorldSlot);
    EXPECT_FLOAT_EQ(world.m[0], 2.0f * AngleCos(16380));
    EXPECT_FLOAT_EQ(world.m[1], 2.0f * AngleSin(16380));
    EXPECT_NE(world.m[0], 0.0f) << "slightly short of a quarter turn";
    EXPECT_EQ(world.m[12], 1.0f);
    EXPECT_EQ(world.m[14], 3.0f);
    // The quad must not leave its texture current for whatever is drawn next.
    EXPECT_EQ(Texture::GetCurrent(), nullptr);
}

} // namespace
