// modelwrite: writes the game's models from the shapes described in an XML
// file, each as a lit ".mmd" (effect "model_lit.fx") and an unlit
// ".binmodel", with lower-case names.
//
//   modelwrite DESCRIPTION.xml OUTDIR
//
// DESCRIPTION holds <folder path="..." texture="..." [unit="..."]> elements
// (the texture relative to the folder; every length in the folder is given
// in units of unit model units, 1 when absent) with these children, colours
// as "r g b" from 0 to 255, regions as "u0 v0 u1 v1", radii as "x y z":
//   <fruit name radius skin flesh outline region fleshRegion [pieces="8"]
//          [jiblet="1"]>: <name>_single, <name>_<c>_piece_1 .. 2 (or 8),
//          <name>_outline, and <name>_jiblet when asked;
//   <bomb name radius body fuse region [cap] [spark] [band] [tip]>: one
//          model with parts "sphere", "fuse" (cap and cord along +z out to
//          tip, in units), "spark" (the unlit burning tip) and, when band is
//          given, "band" (a stripe round the middle);
//   <quad name size="w h" colour region>: a flat quad.
// Exits with 1 and a message on any failure.
#include "Render/Models/BinModelWriter.h"
#include "Render/Models/NodeTreeReader.h"
#include "Render/Models/NodeTreeWriter.h"
#include "Shapes.h"

#include <tinyxml.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

// One named mesh of a model. emissive changes the material that NodeTreeBytes writes;
// BinModelBytes does not pass it on.
struct Part
{
    std::string name;
    Shape shape;
    bool emissive = false;
};

// One model, written as a pair of files. name is the file stem and also the name stored in the
// ".mmd".
struct ModelOut
{
    std::string name;
    std::vector<Part> parts;
};

// Set by Fail and never cleared, so one error stops the writing of further models and makes main
// return 1. Reading goes on, so that one run can report several mistakes.
bool g_failed = false;

void Fail(const std::string& message)
{
    std::fprintf(stderr, "modelwrite: %s\n", message.c_str());
    g_failed = true;
}

// Reads count numbers from attribute name (locale-free); missing gives the
// defaults.
void Numbers(const TiXmlElement& element, const char* name, float* out, int count)
{
    const char* text = element.Attribute(name);
    if (text == nullptr)
        return;
    const char* p = text;
    const char* end = text + std::strlen(text);
    // A number that cannot be read fails the run and leaves the rest of out at its defaults. Text
    // after the last number wanted is ignored.
    for (int i = 0; i < count; ++i)
    {
        // from_chars does not skip leading spaces itself. "255, 128,0" is read as 255, 128 and 0.
        while (p < end && (*p == ' ' || *p == ','))
            ++p;
        float value = 0.0f;
        const auto result = std::from_chars(p, end, value);
        if (result.ec != std::errc())
        {
            Fail(std::string("attribute ") + name + "=\"" + text + "\" needs " + std::to_string(count) + " numbers");
            return;
        }
        out[i] = value;
        p = result.ptr;
    }
}

// out holds the default on entry and is divided even when the attribute is missing, so callers
// give defaults on the 0 to 255 scale too: 255, 190, 60 becomes 1, about 0.745 and about 0.235.
void Colour(const TiXmlElement& element, const char* name, float out[3])
{
    Numbers(element, name, out, 3);
    for (int i = 0; i < 3; ++i)
        out[i] /= 255.0f;
}

// A missing attribute gives the whole texture.
Region ReadRegion(const TiXmlElement& element, const char* name)
{
    float values[4] = {0, 0, 1, 1};
    Numbers(element, name, values, 4);
    return Region{values[0], values[1], values[2], values[3]};
}

// Changes only A to Z, whatever the locale, so file names come out the same on any machine. Other
// bytes, such as those of accented UTF-8 letters, pass through.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

// Starts from an inverted box that the first vertex replaces. A shape without vertices keeps the
// minimum at 1e30 and the maximum at -1e30.
void Bounds(const Shape& shape, MeshBoundsRecord& record)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        record.minimum[axis] = 1e30f;
        record.maximum[axis] = -1e30f;
    }
    for (const ShapeVertex& v : shape.vertices)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            record.minimum[axis] = std::min(record.minimum[axis], v.position[axis]);
            record.maximum[axis] = std::max(record.maximum[axis], v.position[axis]);
        }
    }
}

// count is the length of the list, 3 for a colour and 1 for a single strength, whereas Text counts
// its string as 1 whatever its length.
NodeTreeParameter Floats(const char* name, std::vector<float> values)
{
    NodeTreeParameter parameter;
    parameter.type = 10;
    parameter.count = static_cast<uint32_t>(values.size());
    parameter.name = name;
    parameter.floats = std::move(values);
    return parameter;
}

NodeTreeParameter Text(const char* name, const std::string& value)
{
    NodeTreeParameter parameter;
    parameter.type = 8;
    parameter.count = 1;
    parameter.name = name;
    parameter.text = value.c_str();
    return parameter;
}

// Gives each part one bone and one mesh of the same name, at the same place in both lists. The
// geometry is flagged as having 16-bit indexes, so main checks the vertex counts before calling
// this.
std::vector<uint8_t> NodeTreeBytes(const ModelOut& model, const std::string& texture)
{
    using namespace VertexFormat;
    NodeTreeModel out;
    out.name = model.name.c_str();
    for (const Part& part : model.parts)
    {
        Bone bone;
        bone.name = part.name.c_str();
        // With an identity bind and basis the bone adds no offset of its own, so a displacement
        // such as the spark's must already be in the vertices.
        bone.bind = Matrix4::Identity();
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(identity, identity + 9, bone.basis);
        out.bones.push_back(bone);

        NodeTreeMesh mesh;
        mesh.name = part.name.c_str();
        MeshBoundsRecord record;
        record.name = part.name.c_str();
        // Measured from the positions as they stand, so the folder's unit must have been applied
        // by now.
        Bounds(part.shape, record);
        mesh.bounds = {record};
        NodeTreeMaterial material;
        material.name = (part.name + "_material").c_str();
        // Emissive parts get full ambience and no diffuse or specular, the two terms that depend
        // on where the light is.
        const float ambience = part.emissive ? 1.0f : 0.35f;
        const float diffuse = part.emissive ? 0.0f : 0.8f;
        material.parameters = {
            Text("Effect", "model_lit.fx"),
            Text("DiffuseMap", texture),
            Floats("Diffuse", {diffuse, diffuse, diffuse}),
            Floats("Ambience", {ambience, ambience, ambience}),
            Floats("Specular", {part.emissive ? 0.0f : 0.35f, part.emissive ? 0.0f : 0.35f, part.emissive ? 0.0f : 0.35f}),
            Floats("SpecularStrength", {24.0f}),
            Floats("Alpha", {1.0f}),
            Floats("LightDirection", {-0.4f, 0.6f, 0.7f}),
        };
        mesh.materials = {material};
        NodeTreeGeometry geometry;
        geometry.indexFlags = IndexTriangleList | IndexFlags16;
        geometry.indexes = part.shape.indexes;
        // Must agree with the bytes put below: texture coordinates, normal and position as floats,
        // the colour as packed bytes. One vertex takes 8 + 4 + 12 + 12 = 36 bytes.
        geometry.format = Float << TexCoordShift | PackedBytes << ColourShift | Float << NormalShift |
                          Float << PositionShift;
        geometry.vertexCount = static_cast<uint32_t>(part.shape.vertices.size());
        for (const ShapeVertex& v : part.shape.vertices)
        {
            const auto put = [&geometry](const void* p, size_t n) {
                const uint8_t* bytes = static_cast<const uint8_t*>(p);
                geometry.vertexBytes.insert(geometry.vertexBytes.end(), bytes, bytes + n);
            };
            uint8_t colour[4];
            // Adding 0.5 before the cast rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128.
            // The clamp holds a colour written above 255 or below 0 within one byte.
            for (int i = 0; i < 4; ++i)
                colour[i] = static_cast<uint8_t>(std::clamp(v.colour[i], 0.0f, 1.0f) * 255.0f + 0.5f);
            put(v.uv, 8);
            put(colour, 4);
            put(v.normal, 12);
            put(v.position, 12);
        }
        mesh.geometries = {geometry};
        out.meshes.push_back(mesh);
    }
    return WriteNodeTreeModel(out);
}

std::vector<uint8_t> BinModelBytes(const ModelOut& model, const std::string& texture)
{
    std::vector<BinModelMesh> meshes;
    for (const Part& part : model.parts)
    {
        BinModelMesh mesh;
        mesh.name = part.name.c_str();
        mesh.material.name = (part.name + "_material").c_str();
        mesh.material.diffuseTexture = texture.c_str();
        // The cast would wrap index 65536 to 0. main lets through at most 65535 vertices a part,
        // so the highest index here is 65534.
        for (uint32_t index : part.shape.indexes)
            mesh.indexes.push_back(static_cast<uint16_t>(index));
        for (const ShapeVertex& v : part.shape.vertices)
        {
            BinModelVertex out;
            std::copy(v.position, v.position + 3, out.position);
            std::copy(v.normal, v.normal + 3, out.normal);
            std::copy(v.uv, v.uv + 2, out.uv);
            std::copy(v.colour, v.colour + 4, out.colour);
            mesh.vertices.push_back(out);
        }
        meshes.push_back(mesh);
    }
    return WriteBinModel(meshes);
}

// Writes to a ".part" file beside the target and then renames it over path, so that a model
// already there is not truncated while the bytes go out. main ignores the result and relies on
// g_failed, which Fail sets.
bool Save(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path temporary = path.string() + ".part";
    {
        // The inner scope closes the stream before the rename: buffered bytes are passed on to the
        // file, and Windows refuses to rename a file held open this way.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
        {
            Fail("cannot write " + temporary.string());
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error)
        Fail("cannot write " + path.string() + ": " + error.message());
    return !error;
}

// Builds all models of one fruit, with lengths still in the folder's units. A fruit "apple" with
// pieces="8" and jiblet="1" gives 1 + 8 + 1 + 1 = 11 models, among them apple_single and
// apple_a_piece_1.
std::vector<ModelOut> Fruit(const TiXmlElement& element, const std::string& name)
{
    float radius[3] = {1, 1, 1}, skin[3] = {200, 200, 200}, flesh[3] = {240, 240, 220}, outline[3] = {20, 20, 20};
    Numbers(element, "radius", radius, 3);
    Colour(element, "skin", skin);
    Colour(element, "flesh", flesh);
    Colour(element, "outline", outline);
    const Region region = ReadRegion(element, "region");
    const Region fleshRegion = ReadRegion(element, "fleshRegion");
    int pieces = 2;
    // A missing attribute leaves the variable as it is, so the value set above is the default.
    element.QueryIntAttribute("pieces", &pieces);
    int jiblet = 0;
    element.QueryIntAttribute("jiblet", &jiblet);

    std::vector<ModelOut> models;
    models.push_back({name + "_single", {{name, MakeEllipsoid(radius, skin, region)}}});
    for (int n = 1; n <= pieces; ++n)
    {
        // Pieces 1 and 2 are the two halves; further pieces are the chunks a
        // burst throws, each the eighth of the fruit towards its corner.
        const std::string piece = name + "_" + name.substr(0, 1) + "_piece_" + std::to_string(n);
        if (n <= 2)
        {
            // Odd n takes the upper half, so piece 1 lies above y = 0 and piece 2 below it.
            models.push_back({piece, {{piece, MakeHalf(radius, n % 2 == 1, skin, flesh, region, fleshRegion)}}});
            continue;
        }
        int corner[3];
        PieceCorner(n, corner);
        models.push_back({piece, {{piece, MakeOctant(radius, corner, skin, flesh, region, fleshRegion)}}});
    }
    // The shell stands 8 percent outside the skin, and the final true turns its faces inward,
    // towards the fruit.
    const float shell[3] = {radius[0] * 1.08f, radius[1] * 1.08f, radius[2] * 1.08f};
    models.push_back({name + "_outline", {{name + "_outline", MakeEllipsoid(shell, outline, region, true)}}});
    if (jiblet)
    {
        const float small[3] = {radius[0] * 0.2f, radius[1] * 0.2f, radius[2] * 0.2f};
        models.push_back({name + "_jiblet", {{name + "_jiblet", MakeEllipsoid(small, flesh, fleshRegion)}}});
    }
    return models;
}

// radius sets the size of the cap, the spark and the cord's thickness, but tip is a distance of
// its own from the centre. The cord runs from 1.04 radii to tip less 0.1 radii, so tip must lie
// beyond 1.14 radii for its ends to be in the order MakeCylinder needs.
ModelOut Bomb(const TiXmlElement& element, const std::string& name)
{
    float radius = 1.0f, tip = 1.7f, body[3] = {40, 40, 45}, fuse[3] = {150, 120, 80}, cap[3] = {110, 110, 118},
          spark[3] = {255, 190, 60}, band[3] = {0, 0, 0};
    element.QueryFloatAttribute("radius", &radius);
    element.QueryFloatAttribute("tip", &tip);
    Colour(element, "body", body);
    Colour(element, "fuse", fuse);
    Colour(element, "cap", cap);
    Colour(element, "spark", spark);
    // Tested apart because Colour gives no sign of whether the attribute was there.
    const bool banded = element.Attribute("band") != nullptr;
    Colour(element, "band", band);
    const Region region = ReadRegion(element, "region");
    const float r[3] = {radius, radius, radius};

    // The fuse stands along +z, which the game turns to the screen's up:
    // a metal cap on the body, a cord out to the tip, and the burning tip
    // itself, lit by nothing but its own colour so it glows at any angle.
    Shape cord = MakeCylinder(radius * 0.3f, radius * 0.86f, radius * 1.08f, cap, region);
    // The pieces overlap so that no gap shows between them. With radius 1 and tip 1.7 the cap
    // spans 0.86 to 1.08, starting inside the body, the cord 1.04 to 1.6 and the spark 1.5 to 1.9.
    cord.Append(MakeCylinder(radius * 0.08f, radius * 1.04f, tip - radius * 0.1f, fuse, region));
    // Cylinders are built along y, so cap and cord are turned together. The spark is a sphere and
    // only needs moving.
    cord.TurnUpToFront();
    const float glow[3] = {radius * 0.2f, radius * 0.2f, radius * 0.2f};
    Shape burning = MakeEllipsoid(glow, spark, region);
    burning.Translate(0.0f, 0.0f, tip);

    ModelOut model{name, {{"sphere", MakeEllipsoid(r, body, region)}, {"fuse", cord}}};
    Part lit{"spark", burning};
    lit.emissive = true;
    model.parts.push_back(lit);
    if (banded)
    {
        // A stripe of the kind's colour round the middle, across the fuse.
        Shape stripe = MakeCylinder(radius * 1.025f, -radius * 0.06f, radius * 0.06f, band, region);
        // The turn puts the stripe's axis on z as well, so it circles the line of the fuse. Its
        // radius of 1.025 body radii holds it just outside the body.
        stripe.TurnUpToFront();
        model.parts.push_back({"band", stripe});
    }
    return model;
}

// The part is marked emissive, so its ".mmd" material has full ambience and no diffuse or
// specular. Without attributes it is a white square of side 1.
ModelOut Quad(const TiXmlElement& element, const std::string& name)
{
    float size[2] = {1, 1}, colour[3] = {255, 255, 255};
    Numbers(element, "size", size, 2);
    Colour(element, "colour", colour);
    Part part{name, MakeQuad(size[0], size[1], colour, ReadRegion(element, "region"))};
    part.emissive = true;
    return {name, {part}};
}

} // namespace

// Works folder by folder: build the models, scale them, check them, write them. Files of earlier
// folders are therefore already in place when a later one fails. A wrong argument count returns 2,
// other failures 1.
int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s DESCRIPTION.xml OUTDIR\n", argv[0]);
        return 2;
    }
    TiXmlDocument document;
    if (!document.LoadFile(argv[1]))
    {
        std::fprintf(stderr, "modelwrite: %s: %s (row %d)\n", argv[1], document.ErrorDesc(), document.ErrorRow());
        return 1;
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || std::strcmp(root->Value(), "models") != 0)
    {
        std::fprintf(stderr, "modelwrite: %s: the root element must be <models>\n", argv[1]);
        return 1;
    }
    const std::filesystem::path outdir = argv[2];
    int written = 0;
    for (const TiXmlElement* folder = root->FirstChildElement("folder"); folder != nullptr;
         folder = folder->NextSiblingElement("folder"))
    {
        const char* path = folder->Attribute("path");
        const char* texture = folder->Attribute("texture");
        if (path == nullptr || texture == nullptr)
        {
            Fail("<folder> needs path and texture");
            continue;
        }
        // Only the folder's path is lower-cased; OUTDIR is used as given. A directory that already
        // exists is not an error for create_directories.
        const std::filesystem::path target = outdir / Lower(path);
        std::error_code error;
        std::filesystem::create_directories(target, error);
        if (error)
        {
            Fail("cannot create " + target.string() + ": " + error.message());
            continue;
        }
        float unit = 1.0f;
        Numbers(*folder, "unit", &unit, 1);
        // The negated test also refuses "nan", which from_chars accepts. Scale leaves the normals
        // alone, which is right only for a positive factor.
        if (!(unit > 0.0f))
            Fail(std::string("<folder path=\"") + path + "\"> needs a unit above 0");
        std::vector<ModelOut> models;
        for (const TiXmlElement* item = folder->FirstChildElement(); item != nullptr; item = item->NextSiblingElement())
        {
            const char* name = item->Attribute("name");
            if (name == nullptr)
            {
                Fail(std::string("<") + item->Value() + "> without a name");
                continue;
            }
            const std::string kind = item->Value();
            if (kind == "fruit")
            {
                for (ModelOut& model : Fruit(*item, Lower(name)))
                    models.push_back(std::move(model));
            }
            else if (kind == "bomb")
                models.push_back(Bomb(*item, Lower(name)));
            else if (kind == "quad")
                models.push_back(Quad(*item, Lower(name)));
            else
                Fail("unknown shape element <" + kind + ">");
        }
        // Scaling comes last, so the builders can work in the description's own units: with unit
        // 50 a radius of 1.2 becomes 60.
        for (ModelOut& model : models)
        {
            for (Part& part : model.parts)
                part.shape.Scale(unit);
        }
        // The ".binmodel" reader takes texture names as they are: give it
        // the whole path; the ".mmd" reader resolves them against its folder.
        const std::string binTexture = "models/" + Lower(path) + "/" + texture;
        // For path "Fruit" and texture "Skin.tga", binTexture is "models/fruit/Skin.tga": the
        // folder is lower-cased but the texture's name is not.
        for (const ModelOut& model : models)
        {
            for (const Part& part : model.parts)
            {
                if (part.shape.vertices.size() > 65535)
                    Fail(model.name + ": " + part.name + " has more than 65535 vertices");
            }
            // Leaves only this folder's models. Later folders are still read for their errors but
            // write nothing, as the flag stays set.
            if (g_failed)
                break;
            Save(target / (model.name + ".mmd"), NodeTreeBytes(model, texture));
            Save(target / (model.name + ".binmodel"), BinModelBytes(model, binTexture));
            // Counts the pair whether or not Save succeeded; the total is printed only when
            // nothing failed.
            written += 2;
        }
    }
    if (g_failed)
        return 1;
    std::printf("modelwrite: %d files in %s\n", written, argv[2]);
    return 0;
}
