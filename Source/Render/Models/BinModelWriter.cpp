/*
 * Flattens a list of meshes into one in-memory stream of tagged tokens. A header gives the version
 * and the mesh count; then every mesh writes its name, placement, material, faces and vertices in
 * that fixed order. The material goes ahead of the vertices because a geometry is drawn with the
 * material current at its "verts" record.
 */
#include "Render/Models/BinModelWriter.h"

#include "Render/Models/ModelTokens.h"

namespace Pelvane
{

std::vector<uint8_t> WriteBinModel(const std::vector<BinModelMesh>& meshes)
{
    ModelTokenWriter out;
    out.Key("QuendavorMesh");
    out.Key("Version");
    out.Float(1.0f);
    out.Key("MeshCount");
    out.Unsigned(static_cast<uint32_t>(meshes.size()));
    for (const BinModelMesh& mesh : meshes)
    {
        out.Key("Name");
        out.String(mesh.name.CStr());
        out.Key("matrix0");
        // Twelve floats follow the one key: nine of basis, then three of translation.
        for (float value : mesh.basis)
            out.Float(value);
        for (float value : mesh.translation)
            out.Float(value);
        const BinModelMaterial& material = mesh.material;
        out.Key("matname");
        out.String(material.name.CStr());
        out.Key("ambientlevel");
        out.Float(material.ambientLevel);
        out.Key("speclevel");
        out.Float(material.specularLevel);
        out.Key("diffuse");
        out.Colour(material.diffuse[0], material.diffuse[1], material.diffuse[2]);
        out.Key("ambient");
        out.Colour(material.ambient[0], material.ambient[1], material.ambient[2]);
        out.Key("specular");
        out.Colour(material.specular[0], material.specular[1], material.specular[2]);
        out.Key("glosslevel");
        out.Float(material.glossLevel);
        out.Key("alpha");
        out.Float(material.alpha);
        // Without a texture the key itself is left out, not written with an empty string.
        if (!material.diffuseTexture.IsEmpty())
        {
            out.Key("diffusetex");
            out.String(material.diffuseTexture.CStr());
        }
        out.Key("faces");
        out.Float(static_cast<float>(mesh.indexes.size() / 3));
        // Each face is four floats, three indexes and a zero, so 6 indexes give a count of 2 and
        // eight floats. One or two indexes left over are dropped, as the division above does.
        for (size_t i = 0; i + 2 < mesh.indexes.size(); i += 3)
        {
            for (int k = 0; k < 3; ++k)
                out.Float(static_cast<float>(mesh.indexes[i + k]));
            out.Float(0.0f);
        }
        out.Key("verts");
        out.Float(static_cast<float>(mesh.vertices.size()));
        out.Float(0.0f);
        for (const BinModelVertex& v : mesh.vertices)
        {
            for (float value : v.position)
                out.Float(value);
            for (float value : v.normal)
                out.Float(value);
            out.Float(v.uv[0]);
            out.Float(1.0f - v.uv[1]);
            for (float value : v.colour)
                out.Float(value);
        }
    }
    return out.bytes;
}

} // namespace Pelvane
