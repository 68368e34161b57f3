// The two model formats through their writers and readers: what a file
// gives, how Model::Load picks the reader, and damaged files.
#include "Render/RenderTestSupport.h"
#include "support/Graphics/TestTexture.h"
#include "support/LogCapture.h"

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Files/PathUtils.h"
#include "Render/Models/BinModelReader.h"
#include "Render/Models/BinModelWriter.h"
#include "Render/Models/Model.h"
#include "Render/Models/ModelTextures.h"
#include "Render/Models/ModelTokens.h"
#include "Render/Models/NodeTreeReader.h"
#include "Render/Models/NodeTreeWriter.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>

using namespace Pelvane;

namespace
{

// Names handed to TestLookup, kept in a global because the lookup is a free function with no
// fixture to write to. As this is a set, count() gives 1 however often a name was asked for, so
// the tests show that a name was requested, not how many times.
std::set<std::string> g_texturesAsked;

// Records the name before deciding the result, so a failed lookup is noted too. A name containing
// "missing" gives null and any other gives a new texture, so no texture file has to exist on disk.
SmartPtr<Texture> TestLookup(const char* name)
{
    g_texturesAsked.insert(name);
    if (std::strstr(name, "missing") != nullptr)
        return nullptr;
    return SmartPtr<Texture>(new TestTexture);
}

class ModelFormatTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // The process id and the test's name keep runs that happen at the same time out of each
        // other's folder.
        folder = std::filesystem::temp_directory_path() /
                 ("modelformat-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder / "models");
        fs = new NativeFileSystem;
        fs->SetRoot(folder.c_str(), true);
        FileSystemRegistry::GetInstance().Mount(fs, 0, 10);
        // The lookup is shared by the whole process, so the one it replaces is kept for TearDown
        // to put back.
        previous = SetModelTextureLookup(&TestLookup);
        // The set outlives each fixture; without this, a name asked for in an earlier test would
        // satisfy a check in this one.
        g_texturesAsked.clear();
    }
    void TearDown() override
    {
        SetModelTextureLookup(previous);
        // Unmounted before the folder is deleted, so the registry does not hold a file system
        // whose root has gone.
        FileSystemRegistry::GetInstance().Unmount(fs);
        std::filesystem::remove_all(folder);
        RenderTest::TearDown();
    }
    // Writes bytes under the mounted root, in binary mode so that no platform changes line-end
    // bytes. The stream creates the file but not its folder, so name must lie in a folder that
    // exists already, such as the "models" one from SetUp.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path folder;
    NativeFileSystem* fs = nullptr;
    ModelTextureLookup previous = nullptr;
};

// The floats of part p's first geometry, as the vertex source holds them.
const float* VertexFloats(Model& model, uint32_t part, uint32_t* stride = nullptr)
{
    // A missing part, draw item or vertex source gives null, which callers assert on before
    // indexing. The pointer leads into the model's own buffer, so the model must outlive its use.
    SmartPtr<Mesh> mesh = model.GetPart(part);
    SmartPtr<EffectDrawer> drawer = mesh ? mesh->GetDrawItem(0) : nullptr;
    if (!drawer || drawer->GetBinding()->GetSources().empty())
        return nullptr;
    // The cast is unchecked: it relies on the first source of a part's binding being a
    // MeshVertexBuffer.
    const auto* buffer = static_cast<MeshVertexBuffer*>(drawer->GetBinding()->GetSources()[0].Get());
    if (stride != nullptr)
        *stride = buffer->GetSource()->GetStride();
    return reinterpret_cast<const float*>(buffer->GetSource()->GetReadPointer());
}

const float* ParameterVector(Model& model, uint32_t part, const char* name)
{
    // Gives null when the part has no draw item or the name is not found. The part itself is
    // dereferenced at once, so it must exist, and the name must be that of a three-float
    // parameter.
    SmartPtr<EffectDrawer> drawer = model.GetPart(part)->GetDrawItem(0);
    ParameterTableEntry* entry = drawer ? drawer->FindParameter(name) : nullptr;
    return entry != nullptr ? entry->block->GetVector3(entry->index) : nullptr;
}

// A ".binmodel" token stream of one mesh holding one triangle, with hooks to
// add records in the material and to change the vertex values.
std::vector<uint8_t> OneTriangle(const std::function<void(ModelTokenWriter&)>& material = nullptr,
                                 const float colour[4] = nullptr, float v = 0.5f)
{
    // The records come in an order the reader accepts: MeshCount before Name, Name before the
    // material, faces before verts. The damaged cases further down break these rules one at a
    // time. The verts record has to stay last, since the cutting loops work out its size from the
    // end of the stream.
    ModelTokenWriter w;
    w.Key("Version");
    w.Float(1.0f);
    w.Key("MeshCount");
    w.Unsigned(1);
    w.Key("Name");
    w.String("tri");
    w.Key("matname");
    w.String("skin");
    // The hook runs after "matname" because a material value that comes before it makes the reader
    // refuse the file.
    if (material)
        material(w);
    w.Key("faces");
    // Counts and indexes in this record are floats: one face, then four floats, of which the first
    // three are the corners 0, 1 and 2.
    w.Float(1);
    for (float index : {0.0f, 1.0f, 2.0f, 0.0f})
        w.Float(index);
    w.Key("verts");
    w.Float(3);
    w.Float(0);
    const float white[4] = {1, 1, 1, 1};
    const float* c = colour != nullptr ? colour : white;
    for (int i = 0; i < 3; ++i)
    {
        // Twelve floats, 48 bytes: position, normal, u and v, then four colour channels. With the
        // two floats after the key, the record's body is 8 + 3 x 48 = 152 bytes.
        const float vertex[12] = {float(i), 0, 0, 0, 0, 1, 0.5f, v, c[0], c[1], c[2], c[3]};
        for (float value : vertex)
            w.Float(value);
    }
    return w.bytes;
}

// The pointer starts null and the reader fills it, so a refused file shows up as a null result.
// The bytes are needed only during the call here, as callers pass temporaries.
SmartPtr<Model> ReadBin(const std::vector<uint8_t>& bytes)
{
    SmartPtr<Model> model;
    ReadBinModelBytes(model, "test.binmodel", bytes.data(), bytes.size());
    return model;
}

TEST_F(ModelFormatTest, BinModelRoundTripsThroughItsWriter)
{
    std::vector<BinModelMesh> meshes(2);
    meshes[0].name = "alpha";
    meshes[1].name = "beta";
    // Only the second mesh is moved and only it has a texture, so a reader that mixed up the two
    // meshes would fail the checks on bone 1 and on the texture name.
    meshes[1].translation[2] = 4.0f;
    meshes[1].material.diffuseTexture = "textures/skin.tex";
    for (BinModelMesh& mesh : meshes)
    {
        mesh.material.name = "skin";
        mesh.indexes = {0, 1, 2};
        for (int i = 0; i < 3; ++i)
            mesh.vertices.push_back({{float(i), 1, 2}, {0, 0, 1}, {0.5f, 0.25f}, {1, 0.5f, 0, 1}});
    }
    SmartPtr<Model> model = ReadBin(WriteBinModel(meshes));
    ASSERT_TRUE(model);
    ASSERT_EQ(model->GetPartCount(), 2u);
    const std::vector<Bone>& bones = model->GetSkeleton().GetBones();
    ASSERT_EQ(bones.size(), 2u);
    EXPECT_EQ(bones[0].name, "alpha");
    EXPECT_EQ(bones[1].name, "beta");
    EXPECT_EQ(bones[0].parent, -1);
    EXPECT_EQ(bones[1].parent, -1);
    // Elements 12 to 14 of a matrix hold its translation, so 14 is z.
    EXPECT_EQ(model->GetSkeleton().GetWorld(1)->m[14], 4.0f);
    const float* vertex = VertexFloats(*model, 0);
    ASSERT_NE(vertex, nullptr);
    // A raw v of 0.25 is read as 0.75, as BinModelVertexValues shows, so getting 0.25 back here
    // means the writer stored the flipped value.
    EXPECT_EQ(vertex[7], 0.25f) << "the writer and reader agree on v";
    EXPECT_EQ(vertex[8], 255.0f);
    // Colour channels are scaled by 255 and stay floats: 0.5 becomes 127.5 and is not rounded to a
    // byte.
    EXPECT_EQ(vertex[9], 127.5f);
    EXPECT_EQ(g_texturesAsked.count("textures/skin.tex"), 1u);
    float box[6];
    model->GetPart(1)->GetBounds(box);
    // A box holds the minimum in elements 0 to 2 and the maximum in 3 to 5. The vertices lie at z
    // = 2 under a bone at z = 4, so a box fitted to them would start at 6; the expected 4 is the
    // bone alone.
    EXPECT_EQ(box[2], 4.0f) << "a part's bounds are its bone's origin";
}

TEST_F(ModelFormatTest, BinModelVertexValues)
{
    // Two channels are out of range on purpose. 2.0 gives 255 rather than 510, so the top is
    // clamped, while -1.0 gives -255, so the bottom is not. Clamping below zero as well would
    // change what such files give.
    const float colour[4] = {2.0f, -1.0f, 0.5f, 1.0f};
    SmartPtr<Model> model = ReadBin(OneTriangle(nullptr, colour, 0.25f));
    ASSERT_TRUE(model);
    const float* vertex = VertexFloats(*model, 0);
    ASSERT_NE(vertex, nullptr);
    // The reader flips v: 1 - 0.25 = 0.75.
    EXPECT_EQ(vertex[7], 0.75f);
    EXPECT_EQ(vertex[8], 255.0f);
    EXPECT_EQ(vertex[9], -255.0f);
    EXPECT_EQ(vertex[10], 127.5f);
}

TEST_F(ModelFormatTest, BinModelMaterialValues)
{
    // Neither lambda captures anything, which is what lets the conditional operator below turn
    // both into one function pointer type. Adding a capture to either would stop it from
    // compiling.
    const auto specular = [](ModelTokenWriter& w) {
        w.Key("specular");
        w.Colour(1, 0, 0);
    };
    const auto level = [](ModelTokenWriter& w) {
        w.Key("SPECLEVEL"); // tags ignore letter case
        w.Float(50);
    };
    // The level is a percentage that scales the colour, 1 x 50 / 100 = 0.5, and the two records
    // may come in either order. The reader therefore has to combine them whichever arrives last.
    for (int order = 0; order < 2; ++order)
    {
        SmartPtr<Model> model = ReadBin(OneTriangle([&](ModelTokenWriter& w) {
            (order == 0 ? specular : level)(w);
            (order == 0 ? level : specular)(w);
        }));
        ASSERT_TRUE(model);
        const float* value = ParameterVector(*model, 0, "Specular");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(std::vector<float>(value, value + 3), (std::vector<float>{0.5f, 0, 0})) << "order " << order;
    }
    // Before its record an ambient colour is black: a level alone gives 0.
    SmartPtr<Model> ambient = ReadBin(OneTriangle([](ModelTokenWriter& w) {
        w.Key("ambientlevel");
        w.Float(50);
    }));
    ASSERT_TRUE(ambient);
    EXPECT_EQ(ParameterVector(*ambient, 0, "Ambience")[0], 0.0f);
    // "Diffuse" from the material block, on the same 0..1 scale as the tag.
    SmartPtr<Model> block = ReadBin(OneTriangle([](ModelTokenWriter& w) {
        // The block runs from this key to "MatEnd" and uses its own tag names. It has to end up in
        // the same "Diffuse" parameter and reach the same texture lookup as the plain tags.
        w.Key("PelvaneMat");
        w.Float(0);
        w.Key("rgb_diffuseColourMod");
        w.Colour(0.5f, 0.25f, 1.0f);
        w.Key("s_DiffuseTex");
        w.String("textures/block.tex");
        w.Key("MatEnd");
    }));
    ASSERT_TRUE(block);
    const float* diffuse = ParameterVector(*block, 0, "Diffuse");
    EXPECT_EQ(std::vector<float>(diffuse, diffuse + 3), (std::vector<float>{0.5f, 0.25f, 1.0f}));
    EXPECT_EQ(g_texturesAsked.count("textures/block.tex"), 1u);
}

TEST_F(ModelFormatTest, BinModelWithoutMaterialDrawsOnItsMeshScope)
{
    std::vector<uint8_t> bytes = OneTriangle();
    // Drop the "matname" record: the drawer sits on the mesh's own table.
    ModelTokenWriter matname;
    // Built with the same writer as the stream, so the bytes match the record exactly, key and
    // string together.
    matname.Key("matname");
    matname.String("skin");
    auto at = std::search(bytes.begin(), bytes.end(), matname.bytes.begin(), matname.bytes.end());
    // Erasing from end() would be undefined, so the test stops here if the record is not found.
    ASSERT_NE(at, bytes.end());
    bytes.erase(at, at + static_cast<std::ptrdiff_t>(matname.bytes.size()));
    SmartPtr<Model> model = ReadBin(bytes);
    ASSERT_TRUE(model);
    SmartPtr<EffectDrawer> drawer = model->GetPart(0)->GetDrawItem(0);
    ASSERT_TRUE(drawer);
    // With no material there is no table in between: the parent of the drawer's own table is the
    // mesh's transform table itself.
    EXPECT_EQ(drawer->GetParameters()->GetParent().Get(), model->GetPart(0)->GetTransformTable().Get());
}

TEST_F(ModelFormatTest, ShortBinModelIsAnEmptyModel)
{
    // Up to four bytes count as an empty file, not a damaged one: the result is a model with no
    // parts and no bones, whatever the bytes hold. For size 0, data() may be null, so the reader
    // must not look through it. The cutting loop in the next test starts at 5 for this reason.
    for (size_t size : {0u, 4u})
    {
        const std::vector<uint8_t> bytes(size, 0xEE);
        SmartPtr<Model> model = ReadBin(bytes);
        ASSERT_TRUE(model) << size;
        EXPECT_EQ(model->GetPartCount(), 0u);
        EXPECT_EQ(model->GetSkeleton().GetBoneCount(), 0u);
    }
}

TEST_F(ModelFormatTest, DamagedBinModelsGiveNull)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* what;
        std::function<std::vector<uint8_t>()> make;
    } cases[] = {
        {"version 2", [] {
             ModelTokenWriter w;
             w.Key("Version");
             w.Float(2.0f);
             return w.bytes;
         }},
        {"unknown tag", [] {
             // The unknown tag goes in front of a stream that reads well by itself, so the tag is
             // the one reason left for a refusal.
             std::vector<uint8_t> b = OneTriangle();
             ModelTokenWriter w;
             w.Key("nosuchtag");
             w.Float(0);
             b.insert(b.begin(), w.bytes.begin(), w.bytes.end());
             return b;
         }},
        {"overlong key", [] {
             ModelTokenWriter w;
             w.Key(std::string(101, 'k').c_str());
             return w.bytes;
         }},
        {"value before matname", [] {
             ModelTokenWriter w;
             w.Key("MeshCount");
             w.Unsigned(1);
             w.Key("Name");
             w.String("a");
             w.Key("diffuse");
             w.Colour(1, 1, 1);
             return w.bytes;
         }},
        {"matrix0 before Name", [] {
             ModelTokenWriter w;
             w.Key("MeshCount");
             w.Unsigned(1);
             w.Key("matrix0");
             for (int i = 0; i < 12; ++i)
                 w.Float(0);
             return w.bytes;
         }},
        {"more names than MeshCount", [] {
             ModelTokenWriter w;
             w.Key("MeshCount");
             w.Unsigned(1);
             w.Key("Name");
             w.String("a");
             w.Key("Name");
             w.String("b");
             return w.bytes;
         }},
        {"hostile MeshCount", [] {
             ModelTokenWriter w;
             w.Key("MeshCount");
             // The count claims over four billion meshes while the stream names one. The reader
             // has to refuse it with a null model and a log line rather than fail while making
             // room.
             w.Unsigned(0xFFFFFFFFu);
             w.Key("Name");
             w.String("a");
             return w.bytes;
         }},
        {"verts without faces", [] {
             ModelTokenWriter w;
             w.Key("MeshCount");
             w.Unsigned(1);
             w.Key("Name");
             w.String("a");
             w.Key("verts");
             w.Float(0);
             w.Float(0);
             return w.bytes;
         }},
        {"hostile faces count", [] {
             ModelTokenWriter w;
             w.Key("MeshCount");
             w.Unsigned(1);
             w.Key("Name");
             w.String("a");
             w.Key("faces");
             // Claims a billion faces with a single float behind them, so the count has to be held
             // against the bytes that remain.
             w.Float(1e9f);
             w.Float(0);
             return w.bytes;
         }},
        {"NaN faces count", [nan] {
             ModelTokenWriter w;
             w.Key("MeshCount");
             w.Unsigned(1);
             w.Key("Name");
             w.String("a");
             w.Key("faces");
             // Comparisons with NaN are false, so a plain "count > limit" test would let it
             // through, and converting it to an integer is undefined. It needs a check of its own.
             w.Float(nan);
             w.Float(0);
             return w.bytes;
         }},
        {"index past the vertices", [] {
             std::vector<uint8_t> b = OneTriangle();
             // The second face index (1.0) becomes 7.0.
             ModelTokenWriter w;
             w.Key("faces");
             w.Float(1);
             w.Float(0);
             // The pattern covers the key, the count and the first index, so the four bytes after
             // the match are the second index. It becomes 7 where there are 3 vertices. memcpy is
             // used because a float in the stream need not be aligned.
             auto at = std::search(b.begin(), b.end(), w.bytes.begin(), w.bytes.end());
             const float seven = 7.0f;
             std::memcpy(&*(at + static_cast<std::ptrdiff_t>(w.bytes.size())), &seven, 4);
             return b;
         }},
        {"string past the end", [] {
             ModelTokenWriter w;
             w.Key("Parent");
             // The length and the bytes are written separately, which w.String would not allow to
             // disagree: the length says 1000 and two bytes follow.
             w.Unsigned(1000);
             w.Bytes("ab", 2);
             return w.bytes;
         }},
    };
    for (const auto& c : cases)
    {
        // Cleared for each case, so that a line logged by an earlier one cannot pass for this
        // one's.
        log->Clear();
        EXPECT_FALSE(ReadBin(c.make())) << c.what;
        EXPECT_FALSE(log->GetLines().empty()) << c.what << " is logged";
    }

    // Cut at every length inside the last record: null, never a read past.
    const std::vector<uint8_t> whole = OneTriangle();
    ASSERT_TRUE(ReadBin(whole));
    // The verts body is 3 x 48 + 8 = 152 bytes, so the first cut leaves one byte of it and the
    // last leaves 151. A cut exactly after the key is left to the loop below.
    for (size_t cut = whole.size() - 3 * 48 - 8 + 1; cut < whole.size(); ++cut)
    {
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(ReadBin(part)) << "cut at " << cut;
    }
    // Every other cut is either a shorter valid model or null, and safe.
    for (size_t cut = 5; cut < whole.size(); ++cut)
    {
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        // The result is ignored because a cut that falls between two records can leave a valid
        // model; the check is that each call returns.
        ReadBin(part);
    }
}

// ".mmd" fixtures.

std::vector<uint8_t> TriangleVertices(uint32_t& format)
{
    using namespace VertexFormat;
    // Sets the caller's format to match the bytes built below. Fields are stored as texture
    // coordinates, colour, normal, position, whatever order the flags are joined in, so a vertex
    // takes 8 + 4 + 12 + 12 = 36 bytes. Changing a flag here means changing the put calls with it.
    format = Float << TexCoordShift | PackedBytes << ColourShift | Float << NormalShift | Float << PositionShift;
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 3; ++i)
    {
        const float uv[2] = {0.5f, 0.5f};
        const uint8_t colour[4] = {200, 100, 50, 255};
        const float normal[3] = {0, 0, 1};
        const float position[3] = {float(i), float(i == 2), 0};
        const auto put = [&bytes](const void* p, size_t n) {
            bytes.insert(bytes.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        };
        put(uv, 8);
        put(colour, 4);
        put(normal, 12);
        put(position, 12);
    }
    return bytes;
}

NodeTreeModel TriangleModel()
{
    NodeTreeModel model;
    model.name = "trimodel";
    Bone root;
    root.name = "root";
    root.bind = Matrix4::Identity();
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(root.basis, identity, sizeof identity);
    // Copied from root so that it has the identity bind and basis too; then the name, the parent
    // and an offset of 2 in x set it apart.
    Bone child = root;
    child.name = "child";
    child.parent = 0;
    child.translation[0] = 2.0f;
    model.bones = {root, child};
    NodeTreeMesh mesh;
    mesh.name = "tri";
    MeshBoundsRecord record;
    // The box is tied to a bone by name. It spans 0 to 1 in x and y in the child bone's space, so
    // in model space x runs from 2 to 3.
    record.name = "child";
    record.maximum[0] = record.maximum[1] = 1.0f;
    mesh.bounds = {record};
    NodeTreeMaterial material;
    material.name = "skin";
    // Label and file differ on purpose: the texture is looked up by the file, while FindUVWOffsets
    // is asked for the label.
    material.textureLabel = "label.tex";
    material.textureFile = "textures/skin.tex";
    // Red is in the lowest byte of these colours: 0xFF000033 has red 0x33, and 0xFF0080FF has red
    // 255, green 128, blue 0.
    material.ambient = 0xFF000033u;
    material.diffuse = 0xFF0080FFu;
    material.specular = 0xFFFFFFFFu;
    material.specularStrength = 8.0f;
    mesh.materials = {material};
    NodeTreeGeometry geometry;
    geometry.indexes = {0, 1, 2};
    geometry.vertexCount = 3;
    // Fills geometry.format as well as the bytes, through the reference parameter.
    geometry.vertexBytes = TriangleVertices(geometry.format);
    mesh.geometries = {geometry};
    model.meshes = {mesh};
    return model;
}

// The name given here is also the folder that relative texture and effect paths start from, which
// is why the tests expect names under "models/fruit". As in ReadBin, a refusal leaves the pointer
// null.
SmartPtr<Model> ReadTree(const std::vector<uint8_t>& bytes)
{
    SmartPtr<Model> model;
    ReadNodeTreeModelBytes(model, "models/fruit", bytes.data(), bytes.size());
    return model;
}

TEST_F(ModelFormatTest, NodeTreeRoundTripsThroughItsWriter)
{
    SmartPtr<Model> model = ReadTree(WriteNodeTreeModel(TriangleModel()));
    ASSERT_TRUE(model);
    // The name comes from the file's contents, not from the "models/fruit" passed to the reader.
    EXPECT_EQ(model->GetName(), "trimodel");
    ASSERT_EQ(model->GetPartCount(), 1u);
    EXPECT_EQ(model->GetSkeleton().GetWorld(1)->m[12], 2.0f);
    const float* diffuse = ParameterVector(*model, 0, "Diffuse");
    ASSERT_NE(diffuse, nullptr);
    EXPECT_FLOAT_EQ(diffuse[0], 1.0f);
    EXPECT_NEAR(diffuse[1], 128 / 255.0f, 1e-6);
    EXPECT_EQ(diffuse[2], 0.0f);
    EXPECT_NEAR(ParameterVector(*model, 0, "Ambience")[0], 0x33 / 255.0f, 1e-6);
    EXPECT_EQ(g_texturesAsked.count("models/fruit/textures/skin.tex"), 1u) << "relative to the model's folder";
    float box[6];
    model->GetPart(0)->GetBounds(box);
    EXPECT_EQ(box[0], 2.0f) << "the record is placed by its bone";
    EXPECT_EQ(box[3], 3.0f);
    std::vector<UVWOffsetBinding> offsets;
    model->GetPart(0)->FindUVWOffsets("label.tex", "UVWOffset", offsets);
    ASSERT_EQ(offsets.size(), 1u);
    EXPECT_EQ(offsets[0].count, 3);
    // Packed colour bytes arrive as floats from 0 to 255.
    SmartPtr<EffectDrawer> drawer = model->GetPart(0)->GetDrawItem(0);
    const auto* buffer = static_cast<MeshVertexBuffer*>(drawer->GetBinding()->GetSources()[0].Get());
    // Byte colours are what calls for a conversion here, so the raw buffer does not hold the
    // floats and the test reads GetConverted instead of using VertexFloats.
    ASSERT_TRUE(buffer->NeedsConversion());
    const float* converted = reinterpret_cast<const float*>(buffer->GetConverted());
    EXPECT_EQ(std::vector<float>(converted, converted + 6), (std::vector<float>{0.5f, 0.5f, 200, 100, 50, 255}));
    EXPECT_EQ(drawer->GetBinding()->GetEffectSet().Get(), GetUnlitEffectSet().Get());
}

// The reader's dump of each material parameter is for a developer chasing a
// model: dropped unless the log's threshold is lowered to debug.
TEST_F(ModelFormatTest, NodeTreeMaterialDumpsAreDebugLines)
{
    NodeTreeModel description = TriangleModel();
    NodeTreeParameter colour;
    colour.count = 3;
    colour.name = "Diffuse";
    colour.floats = {0.25f, 0.5f, 0.75f};
    NodeTreeParameter texture;
    texture.type = 8;
    texture.name = "DiffuseMap";
    texture.text = "textures/skin.tex";
    description.meshes[0].materials[0].parameters = {colour, texture};
    const std::vector<uint8_t> bytes = WriteNodeTreeModel(description);
    {
        // This local hides the fixture's log. The inner scope ends this capture before the second
        // one starts, so the two runs are counted apart.
        PelvaneTest::LogCapture log;
        ASSERT_TRUE(ReadTree(bytes));
        EXPECT_EQ(log.GetLines(), std::vector<std::string>{});
    }
    PelvaneTest::LogCapture log;
    const Pelvane::LogLevel previous = Pelvane::SetLogThreshold(Pelvane::LogLevel::Debug);
    ASSERT_TRUE(ReadTree(bytes));
    // The threshold is global, so it goes back to its former value before the captured lines are
    // checked.
    Pelvane::SetLogThreshold(previous);
    EXPECT_TRUE(log.Contains("Diffuse :", Pelvane::LogLevel::Debug));
    EXPECT_TRUE(log.Contains("DiffuseMap : textures/skin.tex", Pelvane::LogLevel::Debug));
    EXPECT_EQ(log.Count(Pelvane::LogLevel::Info), 0);
}

TEST_F(ModelFormatTest, NodeContainerLayout)
{
    // C = 0, K = 2 and two words, D = 3 and three bytes.
    const uint8_t bytes[] = {9, 9, 9, 9, 0, 0, 0, 0, 2, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 0, 0, 0, 'a', 'b', 'c'};
    // The integers are little-endian, and the payload starts at offset 4 + 4 + 4 + 2 x 4 + 4 = 24,
    // after the leading word, C, K with its two words, and D.
    DataNode node;
    ASSERT_TRUE(node.Parse(bytes, sizeof bytes, AsciiString("folder")));
    EXPECT_TRUE(node.children.empty());
    EXPECT_EQ(std::string(node.data.begin(), node.data.end()), "abc");

    // Child references are 1-based and rewind the child.
    DataNodeWriter parent;
    for (const char* text : {"first", "second"})
    {
        DataNodeWriter child;
        child.String16(text);
        parent.AddChild(std::move(child));
    }
    // With two children, 2 means "second", asked for twice to show the rewind; 3 is past the last
    // child and 0 is no child, so both give null.
    for (uint32_t k : {2u, 2u, 3u, 0u})
        parent.U32(k);
    const std::vector<uint8_t> tree = parent.Serialise();
    DataNode root;
    ASSERT_TRUE(root.Parse(tree.data(), tree.size(), AsciiString("f")));
    AsciiString text;
    DataNode* second = DataTreeReader::ReadChildRef(root);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(DataTreeReader::ReadString16(*second, text));
    EXPECT_EQ(text, "second");
    second = DataTreeReader::ReadChildRef(root);
    // Reading the string above moved this child's position; fetching the same child again sets it
    // back to 0.
    EXPECT_EQ(second->readPosition, 0u);
    EXPECT_EQ(second->name, "f");
    EXPECT_EQ(DataTreeReader::ReadChildRef(root), nullptr);
    EXPECT_EQ(DataTreeReader::ReadChildRef(root), nullptr);
    // The four references used up all 16 bytes of the node's data, so a fifth word has nothing to
    // read.
    uint32_t past = 0;
    EXPECT_FALSE(DataTreeReader::ReadU32(root, past)) << "reads stop at the node's data";
}

TEST_F(ModelFormatTest, IndexAndVertexRecords)
{
    const struct
    {
        // In these cases the first byte's high digit picks the primitive (0 strip, 2 list, 3 fan)
        // and the low digit the index size (0 no indexes, 1 16-bit, 2 32-bit). With a low digit of
        // 0 no count follows, and the buffer has no source.
        std::vector<uint8_t> data;
        uint32_t count;
        uint32_t primitive;
        bool nullBuffer;
    } cases[] = {
        {{0x21, 6, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 2, 0, 3, 0}, 6, PrimitiveTriangleList, false},
        {{0x20}, 0, PrimitiveTriangleList, true},
        {{0x32, 1, 0, 0, 0, 5, 0, 0, 0}, 1, PrimitiveTriangleFan, false},
        {{0x00}, 0, PrimitiveTriangleStrip, true},
    };
    for (const auto& c : cases)
    {
        DataNode node;
        node.data = c.data;
        SmartPtr<IndexBuffer> buffer = ReadIndexRecord(node);
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->GetIndexCount(), c.count);
        EXPECT_EQ(buffer->GetPrimitive(), c.primitive);
        EXPECT_EQ(buffer->GetSource() == nullptr, c.nullBuffer);
        if (c.count > 0)
        {
            EXPECT_EQ(buffer->GetElementSize(), 2u) << "stored as the 16-bit indexes the drawing sends";
        }
    }
    DataNode wide;
    // The index bytes 0, 0, 1, 0 are 65536, one more than 16 bits can hold. Narrowing it would
    // turn it into 0 without notice, so the record is refused.
    wide.data = {0x22, 1, 0, 0, 0, 0, 0, 1, 0};
    EXPECT_FALSE(ReadIndexRecord(wide)) << "a 32-bit index of 65536";

    using namespace VertexFormat;
    uint32_t stride = 0;
    VertexDeclaration declaration;
    // The flags name the position first, yet the layout puts the texture coordinates first: 8
    // bytes, then 12 for the position, 20 in all.
    ASSERT_TRUE(BuildVertexDeclaration(Float << PositionShift | Float << TexCoordShift, stride, declaration));
    EXPECT_EQ(stride, 20u);
    ASSERT_EQ(declaration.size(), 2u);
    EXPECT_STREQ(declaration[0].name->CStr(), "TexCoord0");
    EXPECT_EQ(declaration[0].offset, 0u);
    EXPECT_STREQ(declaration[1].name->CStr(), "Position");
    EXPECT_EQ(declaration[1].offset, 8u);
    EXPECT_FALSE(BuildVertexDeclaration(Float << ColourShift | Float << PositionShift, stride, declaration));

    // A skip count of 2 ignores 8 bytes before the format.
    DataNodeWriter record;
    record.U8(2);
    record.U32(0xDEAD);
    record.U32(0xBEEF);
    record.U32(Float << PositionShift);
    record.U32(1);
    for (float value : {1.0f, 2.0f, 3.0f})
        record.F32(value);
    DataNode vertices;
    vertices.data = record.data;
    SmartPtr<IVertexData> data = ReadVertexRecord(vertices);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetVertexCount(), 1u);
    EXPECT_EQ(data->GetStride(), 12u);
}

TEST_F(ModelFormatTest, NodeTreeParameters)
{
    NodeTreeModel description = TriangleModel();
    NodeTreeMaterial& material = description.meshes[0].materials[0];
    material.textureFile = "";
    NodeTreeParameter effect;
    effect.type = 8;
    effect.name = "Effect";
    // Backslashes, ".." and capitals are all resolved: from "models/fruit" one level up gives
    // "models/shaders/model_lit.fx".
    effect.text = "..\\shaders\\Model_Lit.FX";
    NodeTreeParameter colour;
    colour.type = 10;
    colour.count = 3;
    colour.name = "Diffuse";
    colour.floats = {0.25f, 0.5f, 0.75f};
    NodeTreeParameter odd;
    odd.type = 9; // carries nothing after its name
    odd.name = "Ignored";
    NodeTreeParameter texture;
    texture.type = 8;
    texture.name = "DiffuseMap";
    texture.text = "Textures\\Skin.TGA";
    // The odd parameter sits before the other two, so if the reader took any bytes for it, the
    // colour and the texture after it would be misread.
    material.parameters = {effect, odd, colour, texture};
    SmartPtr<Model> model = ReadTree(WriteNodeTreeModel(description));
    ASSERT_TRUE(model);
    SmartPtr<EffectDrawer> drawer = model->GetPart(0)->GetDrawItem(0);
    const SmartPtr<EffectSet>& set = drawer->GetBinding()->GetEffectSet();
    ASSERT_TRUE(set);
    EXPECT_NE(set.Get(), GetUnlitEffectSet().Get()) << "an effect gives the material its own set";
    ASSERT_EQ(set->effects.size(), 1u);
    EXPECT_EQ(set->effects[0]->GetName(), "models/shaders/model_lit.fx");
    const float* diffuse = ParameterVector(*model, 0, "Diffuse");
    // The parameter wins over the material's packed diffuse, which alone would have given (1,
    // 128/255, 0).
    EXPECT_EQ(std::vector<float>(diffuse, diffuse + 3), (std::vector<float>{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(drawer->FindParameter("IsLit"), nullptr) << "no default declarations with an effect";
    EXPECT_EQ(g_texturesAsked.count("models/fruit/textures/skin.tga"), 1u);
    SmartPtr<Texture> bound;
    ParameterTableEntry* map = drawer->FindParameter("DiffuseMap");
    ASSERT_NE(map, nullptr);
    map->block->GetTextureParameter(map->def.type, map->index, bound);
    EXPECT_TRUE(bound);
}

TEST_F(ModelFormatTest, DamagedNodeTreesGiveNull)
{
    const std::vector<uint8_t> whole = WriteNodeTreeModel(TriangleModel());
    ASSERT_TRUE(ReadTree(whole));
    // Unlike a ".binmodel", no shorter length of this file is valid, not even an empty one.
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(ReadTree(part)) << "cut at " << cut;
    }

    const struct
    {
        const char* what;
        std::function<void(NodeTreeModel&)> edit;
    } edits[] = {
        {"cyclic parents", [](NodeTreeModel& m) { m.bones[0].parent = 1; }},
        {"parent past the bones", [](NodeTreeModel& m) { m.bones[1].parent = 2; }},
        {"index past the vertices", [](NodeTreeModel& m) { m.meshes[0].geometries[0].indexes[1] = 3; }},
        {"wide index", [](NodeTreeModel& m) {
             // 0x22 is a triangle list with 32-bit indexes; 70000 fits neither 16 bits nor the 3
             // vertices.
             m.meshes[0].geometries[0].indexFlags = 0x22;
             m.meshes[0].geometries[0].indexes[1] = 70000;
         }},
        {"colour code 3", [](NodeTreeModel& m) {
             // Sets three bits and then clears the one worth 4, so the code ends as 7 - 4 = 3
             // whatever it was before.
             m.meshes[0].geometries[0].format |= 7u << VertexFormat::ColourShift;
             m.meshes[0].geometries[0].format &= ~(4u << VertexFormat::ColourShift);
         }},
        {"vertex count past the data", [](NodeTreeModel& m) { m.meshes[0].geometries[0].vertexCount = 0x40000000; }},
        {"hostile parameter count", [](NodeTreeModel& m) {
             NodeTreeParameter p;
             p.type = 10;
             p.count = 0xFFFFFFFFu;
             p.name = "x";
             m.meshes[0].materials[0].parameters = {p};
         }},
    };
    for (const auto& e : edits)
    {
        // Each edit starts from a new description, so the damage of one case does not carry over
        // to the next.
        NodeTreeModel description = TriangleModel();
        e.edit(description);
        log->Clear();
        EXPECT_FALSE(ReadTree(WriteNodeTreeModel(description))) << e.what;
        EXPECT_FALSE(log->GetLines().empty()) << e.what << " is logged";
    }
    // A 32-bit index list that fits 16 bits is narrowed and reads.
    NodeTreeModel wide = TriangleModel();
    wide.meshes[0].geometries[0].indexFlags = 0x22;
    EXPECT_TRUE(ReadTree(WriteNodeTreeModel(wide)));

    // Hostile counts in the container and in the model record.
    std::vector<uint8_t> children = whole;
    // Bytes 4 to 7 hold the child count, lowest byte first, so this claims at least 16777215
    // children.
    children[4] = children[5] = children[6] = 0xFF;
    EXPECT_FALSE(ReadTree(children));

    // Nesting deeper than the limit.
    DataNodeWriter deep;
    for (int i = 0; i < 64; ++i)
    {
        DataNodeWriter outer;
        // Each pass wraps the tree so far in one more node, giving 64 levels above the innermost
        // one. The moved-from writer gets a new value before it is used again.
        outer.AddChild(std::move(deep));
        deep = std::move(outer);
    }
    const std::vector<uint8_t> nested = deep.Serialise();
    log->Clear();
    EXPECT_FALSE(ReadTree(nested));
    // An empty nest is no model anyway, so a null result would prove little; the log line shows
    // that depth was the reason.
    EXPECT_TRUE(Logged({"deeper"}));
}

TEST_F(ModelFormatTest, LoadChoosesTheReaderByNameAndFile)
{
    std::vector<BinModelMesh> meshes(1);
    meshes[0].name = "bin";
    meshes[0].material.name = "m";
    const std::vector<uint8_t> binary = WriteBinModel(meshes);
    const std::vector<uint8_t> tree = WriteNodeTreeModel(TriangleModel());
    Write("models/both.binmodel", binary);
    Write("models/only.binmodel", binary);
    Write("models/both.mmd", tree);
    Write("models/plain", tree);

    ModelCache& cache = ModelCache::GetInstance();
    const struct
    {
        const char* name;
        const char* expected; // the model's name, null for no model
    } cases[] = {
        {"Models/./Both.BINMODEL", "models/both.binmodel"},
        {"models/both.mmd", "trimodel"},
        {"models/sub/../only.mmd", "models/only.binmodel"},
        {"models/only", "models/only.binmodel"},
        {"models/plain", "trimodel"},
        {"models/none.mmd", nullptr},
    };
    // The model's name tells which reader ran: a ".binmodel" takes its cleaned, lower-case path,
    // while the tree file brings "trimodel". "only.mmd" and the bare "only" both fall back to the
    // ".binmodel" that exists, and "plain" is read as a tree without any extension.
    for (const auto& c : cases)
    {
        SmartPtr<Model> model;
        Model::Load(model, cache, c.name);
        if (c.expected == nullptr)
        {
            EXPECT_FALSE(model) << c.name;
        }
        else
        {
            ASSERT_TRUE(model) << c.name;
            EXPECT_EQ(model->GetName(), c.expected) << c.name;
        }
    }
    SmartPtr<Model> model;
    // A name of 600 characters must come back as no model, without being cut to a shorter name.
    Model::Load(model, cache, std::string(600, 'a').c_str());
    EXPECT_FALSE(model);
    Model::LoadBinModel(model, cache, "models/only.binmodel");
    EXPECT_TRUE(model);
}

} // namespace
