/*
 * Turns a binary model, a run of tagged records, into a Model in which each "Name" record starts a
 * part with a bone of its own. The parser walks the bytes once, and a record acts on whatever is
 * open at that moment: the mesh, its current material, or a face list waiting for its vertices.
 * Order therefore matters: "MeshCount" comes before "Name", "Name" before the matrix, material and
 * geometry of its mesh, "matname" before material values and "faces" before "verts". The first bad
 * record ends the parse with a logged error and a null model.
 */
#include "Render/Models/BinModelReader.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "IO/Files/File.h"
#include "Render/Models/MeshBuffers.h"
#include "Render/Models/MeshMaterial.h"
#include "Render/Models/ModelTextures.h"
#include "Render/Models/ModelTokens.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace Pelvane
{

namespace
{

// Hashes the text without its terminator, to be compared with the key the cursor returns for a tag
// in the file.
uint32_t Tag(const char* text)
{
    return HashString(text, static_cast<unsigned>(std::strlen(text)));
}

// The material that value records currently write to, with the levels and colours kept apart. The
// table stores only their product, so a later level or colour record needs the other factor from
// here to work it out again.
struct BinMaterialState
{
    // Points at a material of the open mesh; null until that mesh's first "matname". OpenMesh
    // resets it, so values never reach the material of the mesh before.
    MeshMaterialTable* material = nullptr;
    float specularLevel = 1.0f;
    float ambientLevel = 1.0f;
    // Colours before their first record: diffuse white, the others black.
    float specularColour[3] = {0, 0, 0};
    float ambientColour[3] = {0, 0, 0};
    float diffuseColour[3] = {1, 1, 1};
};

// Serves a single parse: the model is created with the parser, and Parse moves the bones out at
// the end. While a mesh is open it is not yet among the model's parts, so the part count is the
// index of both the open mesh and its bone.
class BinModelParser
{
public:
    BinModelParser(const char* modelName, const uint8_t* bytes, size_t size)
        : name(modelName), cursor(bytes, size), model(new Model(AsciiString(modelName)))
    {
    }

    SmartPtr<Model> Parse();

private:
    // Returns false so that a caller can log and give up in one statement. The offset logged is
    // where the cursor stands at the failure, not necessarily where the record began.
    bool Fail(const char* what)
    {
        PELVANE_LOG_ERROR("%s: %s (at byte %zu)", name, what, cursor.position);
        return false;
    }
    bool Record();
    bool OpenMesh();
    bool ReadFaces();
    bool ReadVerts();
    bool ReadMaterialBlock();
    void CloseMesh();
    void SetVector(const char* parameter, const float value[3]);
    void SetScaled(const char* parameter, float level, const float colour[3]);

    // Borrowed, so the caller's string must outlive the parser.
    const char* name;
    ModelTokenCursor cursor;
    SmartPtr<Model> model;
    // Sized by "MeshCount" alone and handed to the skeleton only after the last record, because
    // "matrix0" may still change the open mesh's bone until then.
    std::vector<Bone> bones;
    SmartPtr<Mesh> mesh;
    // Set by "faces" and cleared by "verts", so it is non-null only while a face list waits for
    // its vertices.
    SmartPtr<EffectBinding> geometry;
    SmartPtr<IndexData> geometryIndexes;
    BinMaterialState state;
};

// Adding the mesh raises the part count, which moves the bone index on to the next mesh. A face
// list still waiting for its vertices is dropped here. Does nothing to the model when no mesh is
// open.
void BinModelParser::CloseMesh()
{
    if (mesh)
        model->AddPart(mesh);
    mesh = nullptr;
    geometry = nullptr;
    geometryIndexes = nullptr;
}

void BinModelParser::SetVector(const char* parameter, const float value[3])
{
    if (state.material != nullptr)
        state.material->table->SetVector(parameter, ParameterVector3, value);
}

void BinModelParser::SetScaled(const char* parameter, float level, const float colour[3])
{
    const float value[3] = {level * colour[0], level * colour[1], level * colour[2]};
    SetVector(parameter, value);
}

bool BinModelParser::OpenMesh()
{
    AsciiString meshName;
    if (!cursor.ReadString(meshName))
        return Fail("cut \"Name\" record");
    // Must come before the part count is read: with the first mesh still open the count is 0, and
    // only closing it gives the second mesh index 1.
    CloseMesh();
    const uint32_t k = model->GetPartCount();
    // Before any "MeshCount" there are no bones, so even the first "Name" fails here.
    if (k >= bones.size())
        return Fail("more \"Name\" records than \"MeshCount\" allows");
    mesh = new Mesh(nullptr, meshName);
    state = BinMaterialState();
    Bone& bone = bones[k];
    bone.name = meshName;
    bone.bind = Matrix4::Identity();
    // The "Parent" record is read but not used, so the bones keep this value.
    bone.parent = -1;
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(bone.basis, identity, sizeof identity);
    MeshBoundsRecord record;
    record.name = meshName;
    // One bounds record ties the mesh to the bone at its own index.
    record.bone = static_cast<int32_t>(k);
    mesh->SetBoundsRecords(&record, 1);
    return true;
}

bool BinModelParser::ReadFaces()
{
    if (!mesh)
        return Fail("\"faces\" outside a mesh");
    float countValue = 0.0f;
    if (!cursor.ReadFloat(countValue))
        return Fail("cut \"faces\" record");
    // The count is stored as a float. The negated comparison also rejects NaN, and the upper bound
    // of 2^32 keeps the cast defined and the products below within 64 bits.
    if (!(countValue >= 0.0f) || countValue >= 4294967296.0f)
        return Fail("\"faces\" count is negative or not a number");
    const uint64_t faces = static_cast<uint64_t>(countValue);
    // A face takes four floats, 16 bytes, and yields three indices: 100 faces need 1600 bytes and
    // give 300 indices. Checking before the reserve stops a false count from asking for huge
    // storage, and lets the loop read without testing each value.
    if (faces * 16 > cursor.Remaining() || faces * 3 > 0xFFFFFFFFull)
        return Fail("\"faces\" count is more than the file holds");
    std::vector<uint16_t> indexes;
    indexes.reserve(static_cast<size_t>(faces) * 3);
    for (uint64_t f = 0; f < faces; ++f)
    {
        for (int i = 0; i < 4; ++i)
        {
            float value = 0.0f;
            cursor.ReadFloat(value);
            // The fourth value of a face is read only to move the cursor past it.
            if (i == 3)
                continue;
            // Tested before the cast, since converting NaN or an out-of-range float to uint16_t is
            // undefined. A fraction is cut off, so 7.9 becomes 7.
            if (!(value >= 0.0f && value < 65536.0f))
                return Fail("a face index is not a 16-bit number");
            indexes.push_back(static_cast<uint16_t>(value));
        }
    }
    // Kept as well as the buffer made from it, so that ReadVerts can check the indices once the
    // vertex count is known.
    geometryIndexes = new IndexData(indexes.data(), static_cast<uint32_t>(indexes.size()), 2, PrimitiveTriangleList);
    SmartPtr<IndexBuffer> buffer(new MeshIndexBuffer(SmartPtr<IIndexData>(geometryIndexes.Get())));
    geometry = new EffectBinding;
    geometry->SetEffectSet(GetUnlitEffectSet());
    geometry->SetSource("", buffer);
    return true;
}

bool BinModelParser::ReadVerts()
{
    if (!mesh || !geometry)
        return Fail("\"verts\" without a \"faces\" record before it in its mesh");
    float countValue = 0.0f;
    uint32_t ignored = 0;
    if (!cursor.ReadFloat(countValue) || !cursor.ReadNumber(ignored))
        return Fail("cut \"verts\" record");
    // Unlike in ReadFaces, a negative count passes and is taken as 0 below; the mesh is then
    // accepted only if its face list is empty.
    if (std::isnan(countValue) || countValue >= 4294967296.0f)
        return Fail("\"verts\" count is not a number");
    const uint64_t count = countValue > 0.0f ? static_cast<uint64_t>(countValue) : 0;
    // A vertex is twelve floats, 48 bytes, in the file as well as in memory. As with the faces,
    // this check is what allows the reads below to go untested.
    if (count * 48 > cursor.Remaining())
        return Fail("\"verts\" count is more than the file holds");
    // Indices were read before the vertex count was known, so their range is checked here: with 4
    // vertices only 0 to 3 pass. This keeps the draw from reading beyond the vertex array.
    for (uint32_t i = 0; i < geometryIndexes->GetIndexCount(); ++i)
    {
        if (geometryIndexes->GetIndex(i) >= count)
            return Fail("a face index is not below the vertex count");
    }
    std::unique_ptr<uint8_t[]> data(new uint8_t[static_cast<size_t>(count) * 48 + 1]);
    float* out = reinterpret_cast<float*>(data.get());
    for (uint64_t v = 0; v < count; ++v, out += 12)
    {
        float in[12];
        for (float& value : in)
            cursor.ReadFloat(value);
        std::memcpy(out, in, 7 * sizeof(float));
        // The eighth float is flipped, so 0.25 is stored as 0.75; the seven before it are copied
        // as they are.
        out[7] = 1.0f - in[7];
        // The last four are scaled by 255 and capped there: 0.5 becomes 127.5, and 1.2 would give
        // 306 but is stored as 255.
        for (int c = 0; c < 4; ++c)
            out[8 + c] = std::min(in[8 + c] * 255.0f, 255.0f);
    }
    // release() ends the unique_ptr's ownership, so the array outlives this function along with
    // the vertex data object.
    SmartPtr<IVertexData> source(
        new VertexArrayData(GetBinModelDeclaration(), data.release(), true, static_cast<uint32_t>(count), false, true));
    SmartPtr<MeshVertexBuffer> buffer(new MeshVertexBuffer);
    buffer->SetSource(source);
    geometry->AddSource(SmartPtr<VertexBuffer>(buffer.Get()));
    // Without a material the drawer sits on the mesh's own transform scope.
    const SmartPtr<ParameterTable> scope = state.material != nullptr ? state.material->table : mesh->GetTransformTable();
    // The scope is settled when "verts" is read: a later "matname" affects only later drawers,
    // while later values for the same material still reach this one through the shared table.
    SmartPtr<EffectDrawer> drawer(new EffectDrawer(geometry, scope));
    drawer->SelectEffect(0);
    mesh->AddDrawItem(drawer);
    // Another "verts" now needs a new "faces" first; a mesh may hold several such pairs, each with
    // its own drawer.
    geometry = nullptr;
    geometryIndexes = nullptr;
    return true;
}

bool BinModelParser::ReadMaterialBlock()
{
    MeshMaterial block;
    // Read even when no material is current, because the cursor has to get past the block. Only
    // its diffuse colour and diffuse texture name are used.
    if (!block.ReadBlock(cursor, cursor.limit))
        return Fail("cut \"PelvaneMat\" block");
    if (state.material == nullptr)
        return true;
    SetVector("Diffuse", block.diffuseColour);
    state.material->table->SetTexture("DiffuseMap", LookUpModelTexture(block.diffuseTextureName.CStr()));
    return true;
}

// Reads one tag and its payload, leaving the cursor at the next tag. False means the error is
// already logged and the parse must stop.
bool BinModelParser::Record()
{
    AsciiString keyText;
    const uint32_t key = cursor.ReadKey(&keyText);
    if (key == 0)
        return Fail("cut or overlong tag");
    static const uint32_t kQuendavor = Tag("QuendavorMesh"), kVersion = Tag("Version"),
                          kMeshCount = Tag("MeshCount"), kName = Tag("Name"), kParent = Tag("Parent"),
                          kMatrix = Tag("matrix0"), kMatcount = Tag("Matcount"), kMatname = Tag("matname"),
                          kDiffuse = Tag("diffuse"), kAmbient = Tag("ambient"), kSpecular = Tag("specular"),
                          kAmbientLevel = Tag("ambientlevel"), kSpecLevel = Tag("speclevel"),
                          kGloss = Tag("glosslevel"), kAlpha = Tag("alpha"), kDiffuseTex = Tag("diffusetex"),
                          kReflect = Tag("reflectlevel"), kSelfIllum = Tag("selfilluminationlevel"),
                          kOpacity = Tag("opacitylevel"), kTwoSided = Tag("twosided"), kMat = Tag("PelvaneMat"),
                          kFaces = Tag("faces"), kVerts = Tag("verts");
    // This gate is why the branches below can use state.material without testing it.
    const bool needsMaterial = key == kDiffuse || key == kAmbient || key == kSpecular || key == kAmbientLevel ||
                               key == kSpecLevel || key == kGloss || key == kAlpha || key == kDiffuseTex;
    if (needsMaterial && state.material == nullptr)
        return Fail("a material value before any \"matname\"");
    float number = 0.0f;
    uint32_t raw = 0;
    AsciiString text;
    float colour[3];
    if (key == kQuendavor)
        return true;
    if (key == kVersion)
    {
        if (!cursor.ReadFloat(number))
            return Fail("cut \"Version\"");
        return number == 1.0f ? true : Fail("unsupported version");
    }
    if (key == kMeshCount)
    {
        if (!cursor.ReadNumber(raw))
            return Fail("cut \"MeshCount\"");
        // The bones must still cover every mesh read, the open one included: with two closed and
        // one open, a count below 3 is refused. Without this a repeated "MeshCount" could leave
        // the open mesh without its bone.
        if (raw > BinModelMaxMeshes || raw < model->GetPartCount() + (mesh ? 1u : 0u))
            return Fail("\"MeshCount\" too large or below the meshes read");
        bones.resize(raw);
        return true;
    }
    if (key == kName)
        return OpenMesh();
    if (key == kParent)
        return cursor.ReadString(text) ? true : Fail("cut \"Parent\"");
    if (key == kMatrix)
    {
        if (!mesh)
            return Fail("\"matrix0\" outside a mesh");
        // Read in full before the bone is touched: nine values for the basis, then three for the
        // translation.
        float values[12];
        for (float& value : values)
        {
            if (!cursor.ReadFloat(value))
                return Fail("cut \"matrix0\"");
        }
        Bone& bone = bones[model->GetPartCount()];
        std::memcpy(bone.basis, values, 9 * sizeof(float));
        std::memcpy(bone.translation, values + 9, 3 * sizeof(float));
        return true;
    }
    // These numbers are read only to step over them.
    if (key == kMatcount || key == kReflect || key == kSelfIllum || key == kOpacity || key == kTwoSided)
        return cursor.ReadNumber(raw) ? true : Fail("cut number");
    if (key == kMatname)
    {
        if (!mesh)
            return Fail("\"matname\" outside a mesh");
        if (!cursor.ReadString(text))
            return Fail("cut \"matname\"");
        state.material = mesh->GetMaterial(text, GetBinModelMaterialDefs());
        state.specularLevel = 1.0f;
        state.ambientLevel = 1.0f;
        ParameterTable& table = *state.material->table;
        const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
        // Defaults are written at once, so a material with no colour records still has defined
        // values, and naming a material again sets these parameters back.
        table.SetBool("IsLit", false);
        table.SetVector("Ambience", ParameterVector3, zero);
        table.SetVector("Diffuse", ParameterVector3, one);
        table.SetVector("Specular", ParameterVector3, zero);
        table.SetFloat("SpecularStrength", 1.0f);
        return true;
    }
    if (key == kDiffuse || key == kAmbient || key == kSpecular)
    {
        if (!cursor.ReadColour(colour))
            return Fail("cut colour");
        if (key == kDiffuse)
        {
            std::copy(colour, colour + 3, state.diffuseColour);
            SetVector("Diffuse", colour);
        }
        else if (key == kAmbient)
        {
            std::copy(colour, colour + 3, state.ambientColour);
            // Colour and level may come in either order, as each record writes the product anew:
            // level 50 and a component of 0.8 give 0.4 both ways.
            SetScaled("Ambience", state.ambientLevel, colour);
        }
        else
        {
            std::copy(colour, colour + 3, state.specularColour);
            SetScaled("Specular", state.specularLevel, colour);
        }
        return true;
    }
    if (key == kAmbientLevel || key == kSpecLevel || key == kGloss || key == kAlpha)
    {
        if (!cursor.ReadFloat(number))
            return Fail("cut number");
        if (key == kAmbientLevel)
        {
            // Levels are percentages, so 100 leaves the colour as it is.
            state.ambientLevel = number / 100.0f;
            SetScaled("Ambience", state.ambientLevel, state.ambientColour);
        }
        else if (key == kSpecLevel)
        {
            state.specularLevel = number / 100.0f;
            SetScaled("Specular", state.specularLevel, state.specularColour);
        }
        else if (key == kGloss)
            state.material->table->SetFloat("SpecularStrength", number);
        else
            state.material->table->SetFloat("Alpha", number);
        return true;
    }
    if (key == kDiffuseTex)
    {
        if (!cursor.ReadString(text))
            return Fail("cut \"diffusetex\"");
        state.material->table->SetTexture("DiffuseMap", LookUpModelTexture(text.CStr()));
        return true;
    }
    if (key == kMat)
        return ReadMaterialBlock();
    if (key == kFaces)
        return ReadFaces();
    if (key == kVerts)
        return ReadVerts();
    // Nothing read here tells how long a record is, so an unknown tag cannot be skipped and ends
    // the parse.
    PELVANE_LOG_ERROR("%s: unknown tag \"%s\" (at byte %zu)", name, keyText.CStr(), cursor.position);
    return false;
}

SmartPtr<Model> BinModelParser::Parse()
{
    // Input of four bytes or fewer holds no record, and up to four bytes left after the last
    // record are ignored.
    if (cursor.limit > 4)
    {
        do
        {
            if (!Record())
                return nullptr;
        } while (cursor.Remaining() >= 5);
    }
    // The last mesh has no "Name" after it to close it. The skeleton is installed once all parts
    // are in, and bound only after that.
    CloseMesh();
    if (!model->GetSkeleton().Install(std::move(bones)))
        return nullptr;
    model->BindSkeleton();
    return model;
}

} // namespace

// Built on the first call and shared by every material the reader makes. The reader itself sets
// all of these except "UVWOffset" and "SelfIllum".
const std::vector<EffectParameterDef>& GetBinModelMaterialDefs()
{
    static const std::vector<EffectParameterDef> defs = {
        MakeParameterDef("DiffuseMap", ParameterTexture2D, 1), MakeParameterDef("UVWOffset", ParameterVector3, 3),
        MakeParameterDef("Alpha", ParameterFloat, 1),          MakeParameterDef("Ambience", ParameterVector3, 1),
        MakeParameterDef("Diffuse", ParameterVector3, 1),      MakeParameterDef("SelfIllum", ParameterVector3, 1),
        MakeParameterDef("Specular", ParameterVector3, 1),     MakeParameterDef("SpecularStrength", ParameterFloat, 1),
        MakeParameterDef("IsLit", ParameterBool, 1),
    };
    return defs;
}

// Replaces out in every case; after a failed parse it is null.
void ReadBinModelBytes(SmartPtr<Model>& out, const char* name, const uint8_t* bytes, size_t size)
{
    BinModelParser parser(name, bytes, size);
    out = parser.Parse();
}

// A missing file gives null without a log entry, while one that exists but does not load is
// logged. The path also serves as the model's name.
void ReadBinModel(SmartPtr<Model>& out, ModelCache&, const char* path)
{
    out = nullptr;
    if (!File::Exists(path))
        return;
    File file(path);
    if (!file.Load())
    {
        PELVANE_LOG_ERROR("%s: cannot be loaded", path);
        return;
    }
    ReadBinModelBytes(out, path, file.GetData(), file.GetSize());
}

} // namespace Pelvane
