/*
 * Fills a material from a block of key and value tokens and turns the result into a list of shader
 * feature names. ReadBlock picks the type of a value from its key's prefix and raises the changed
 * flag as settings come in. CollectMaterialFeatures consumes that flag and rebuilds the list.
 * Texture keys store names only; the texture pointers are set separately, and it is the pointers
 * that the feature list looks at.
 */
#include "Render/Models/MeshMaterial.h"

#include "Core/Log.h"

#include <algorithm>
#include <cstring>

namespace Pelvane
{

namespace
{

// The bytes are compared only when length and hash agree, since equal hashes alone do not prove
// equal strings.
bool Differs(const AsciiString& a, const AsciiString& b)
{
    return !(a.Length() == b.Length() && a.GetHash() == b.GetHash() && std::memcmp(a.CStr(), b.CStr(), a.Length()) == 0);
}

// The flag is raised here but not cleared, so a later equal value cannot hide an earlier change.
void SetColour(float out[3], const float in[3], uint8_t& changed)
{
    if (out[0] != in[0] || out[1] != in[1] || out[2] != in[2])
        changed = 1;
    std::copy(in, in + 3, out);
}

void SetValue(float& out, float in, uint8_t& changed)
{
    if (out != in)
        changed = 1;
    out = in;
}

void SetFlag(uint8_t& out, bool in, uint8_t& changed)
{
    const uint8_t value = in ? 1 : 0;
    if (out != value)
        changed = 1;
    out = value;
}

} // namespace

void MeshMaterial::SetName(const AsciiString& value)
{
    if (Differs(name, value))
        name = value;
    changed = 1;
}

void MeshMaterial::SetDiffuseTextureName(const AsciiString& value)
{
    if (Differs(diffuseTextureName, value))
        diffuseTextureName = value;
    changed = 1;
}

void MeshMaterial::SetToonTextureName(const AsciiString& value)
{
    if (Differs(toonTextureName, value))
        toonTextureName = value;
    changed = 1;
}

void MeshMaterial::SetDiffuseTexture(const SmartPtr<Texture>& texture)
{
    diffuseTexture = texture;
    changed = 1;
}

void MeshMaterial::SetToonTexture(const SmartPtr<Texture>& texture)
{
    toonTexture = texture;
    changed = 1;
}

// The target's changed flag is kept, so a caller that wants the copied settings to reach the
// feature list has to call SetChanged(true). Without withDiffuseTexture the target also keeps its
// diffuse texture, that texture's name and textureAlpha.
void MeshMaterial::CopySettings(const MeshMaterial& from, MeshMaterial& to, bool withDiffuseTexture)
{
    const uint8_t keepChanged = to.changed;
    const AsciiString keepName = to.diffuseTextureName;
    const SmartPtr<Texture> keepTexture = to.diffuseTexture;
    const uint8_t keepAlpha = to.textureAlpha;
    to.name = from.name;
    to.specularLevel = from.specularLevel;
    to.specularPower = from.specularPower;
    to.diffuseMethodValue = from.diffuseMethodValue;
    std::copy(from.rimColour, from.rimColour + 3, to.rimColour);
    to.rimScale = from.rimScale;
    to.rimPower = from.rimPower;
    std::copy(from.specularColour, from.specularColour + 3, to.specularColour);
    std::copy(from.colourFactors, from.colourFactors + 4, to.colourFactors);
    std::copy(from.diffuseColour, from.diffuseColour + 3, to.diffuseColour);
    to.toonTextureName = from.toonTextureName;
    std::copy(from.uvScroll, from.uvScroll + 2, to.uvScroll);
    to.alphaLevel = from.alphaLevel;
    to.reserved = from.reserved;
    to.twoSided = from.twoSided;
    to.alphaTest = from.alphaTest;
    to.alphaBelowOne = from.alphaBelowOne;
    to.blended = from.blended;
    to.solid = from.solid;
    to.toonTexture = from.toonTexture;
    to.diffuseMethodName = from.diffuseMethodName;
    to.specularMethodName = from.specularMethodName;
    to.spareName = from.spareName;
    if (withDiffuseTexture)
    {
        to.diffuseTextureName = from.diffuseTextureName;
        to.diffuseTexture = from.diffuseTexture;
        to.textureAlpha = from.textureAlpha;
    }
    else
    {
        to.diffuseTextureName = keepName;
        to.diffuseTexture = keepTexture;
        to.textureAlpha = keepAlpha;
    }
    to.changed = keepChanged;
}

bool MeshMaterial::ReadBlock(ModelTokenCursor& outer, size_t end)
{
    // A cursor of our own that stops at the block's end.
    const size_t stop = std::min(end, outer.limit);
    // Checked before the inner cursor is set up, as its position would already lie past its limit.
    // outer stays where it was.
    if (stop < outer.position)
    {
        PELVANE_LOG_ERROR("Material block: its end (%zu) lies before its start (%zu)", end, outer.position);
        return false;
    }
    ModelTokenCursor cursor(outer.data, stop);
    cursor.position = outer.position;
    bool ok = true;
    uint32_t ignored = 0;
    // The block opens with a number that is read past and not used, but a block too short to hold
    // it fails.
    if (!cursor.ReadNumber(ignored))
        ok = false;
    // Reaching stop without a MatEnd is a normal end too.
    while (ok && cursor.position < stop)
    {
        AsciiString key;
        if (!cursor.ReadString(key))
        {
            ok = false;
            break;
        }
        const char* k = key.CStr();
        if (key == "MatEnd")
            break;
        // The prefix alone decides which value is read, so an unknown key such as rgb_other is
        // skipped together with its value. A key with none of the four prefixes reads no value,
        // and the next token is taken as a key. Prefixes match in any case, full names only in
        // their exact case.
        if (key.StartsWithNoCase("rgb_", 4))
        {
            float c[3];
            if (!cursor.ReadColour(c))
            {
                ok = false;
                break;
            }
            if (std::strcmp(k, "rgb_diffuseColourMod") == 0)
                SetColour(diffuseColour, c, changed);
            else if (std::strcmp(k, "rgb_rimColourMod") == 0)
            {
                std::copy(c, c + 3, rimColour);
                changed = 1;
            }
            else if (std::strcmp(k, "rgb_specularColourMod") == 0)
                SetColour(specularColour, c, changed);
        }
        else if (key.StartsWithNoCase("f_", 2))
        {
            float v = 0.0f;
            if (!cursor.ReadFloat(v))
            {
                ok = false;
                break;
            }
            // The rim keys raise the flag without comparing; the other scalars raise it only on a
            // difference. The U scroll is stored with its sign turned, 0.25 as -0.25, while V is
            // stored as read.
            if (std::strcmp(k, "f_specularLevelMod") == 0)
                SetValue(specularLevel, v, changed);
            else if (std::strcmp(k, "f_specularPowMod") == 0)
                SetValue(specularPower, v, changed);
            else if (std::strcmp(k, "f_alphaLevelMod") == 0)
            {
                SetValue(alphaLevel, v, changed);
                // Kept in step with alphaLevel: 0.5 sets it, 1.0 clears it.
                SetFlag(alphaBelowOne, v < 1.0f, changed);
            }
            else if (std::strcmp(k, "f_U_uvScrollMod") == 0)
                SetValue(uvScroll[0], -v, changed);
            else if (std::strcmp(k, "f_V_uvScrollMod") == 0)
                SetValue(uvScroll[1], v, changed);
            else if (std::strcmp(k, "f_rimPowerMod") == 0)
            {
                rimPower = v;
                changed = 1;
            }
            else if (std::strcmp(k, "f_rimScaleMod") == 0)
            {
                rimScale = v;
                changed = 1;
            }
        }
        else if (key.StartsWithNoCase("b_", 2))
        {
            // Switches are read as floats, and anything above 0 is on.
            float v = 0.0f;
            if (!cursor.ReadFloat(v))
            {
                ok = false;
                break;
            }
            if (std::strcmp(k, "b_twoSidedMod") == 0)
                SetFlag(twoSided, v > 0.0f, changed);
            else if (std::strcmp(k, "b_textureAlphaMod") == 0)
                SetFlag(textureAlpha, v > 0.0f, changed);
            else if (std::strcmp(k, "b_alphaTestMod") == 0)
                SetFlag(alphaTest, v > 0.0f, changed);
        }
        else if (key.StartsWithNoCase("s_", 2))
        {
            AsciiString s;
            if (!cursor.ReadString(s))
            {
                ok = false;
                break;
            }
            // A diffuse texture called "none" is stored as an empty name; the toon name is stored
            // as read.
            if (std::strcmp(k, "s_Matname") == 0)
                SetName(s);
            else if (std::strcmp(k, "s_DiffuseTex") == 0)
                SetDiffuseTextureName(s == "none" ? AsciiString() : s);
            else if (std::strcmp(k, "s_ToonTex") == 0)
                SetToonTextureName(s);
            else if (std::strcmp(k, "s_diffuseMethodMod") == 0)
            {
                // "fullbright" is kept as the number 1.0, above the 0.01 under which
                // CollectMaterialFeatures asks for image based lighting. Other methods are kept by
                // name.
                if (s == "fullbright")
                    SetValue(diffuseMethodValue, 1.0f, changed);
                else
                {
                    diffuseMethodName = s;
                    changed = 1;
                }
            }
            else if (std::strcmp(k, "s_specularMethodMod") == 0)
            {
                specularMethodName = s;
                changed = 1;
            }
        }
    }
    if (!ok)
        PELVANE_LOG_ERROR("Material block: a token at offset %zu runs past the block's end (%zu)", cursor.position, stop);
    // Moved on after a failure as well, to where reading stopped. Settings read before the cut
    // stay in the material.
    outer.position = cursor.position;
    return ok;
}

// The flag belongs to the material, so of two lists kept for one material only the first to ask is
// rebuilt. While it is clear, features is left untouched.
bool CollectMaterialFeatures(MeshMaterial& material, std::vector<AsciiString>& features)
{
    if (!material.changed)
        return false;
    material.changed = 0;
    features.clear();
    // The two specular method features need this as well: a level of 0.5 with "mathbasedperpixel"
    // gives USE_SPECULAR and USE_SPECULAR_MATH, a level of 0 gives neither.
    const bool specular = material.specularLevel > 0.01f;
    features.emplace_back("USE_STATIC");
    if (material.diffuseTexture)
        features.emplace_back("USE_DIFFUSE_TEXTURE");
    // A material with default settings has the value 0 here, so its list is USE_STATIC and
    // USE_IMAGE_BASED_LIGHTING.
    if (material.diffuseMethodValue < 0.01f)
        features.emplace_back("USE_IMAGE_BASED_LIGHTING");
    if (specular)
        features.emplace_back("USE_SPECULAR");
    if (specular && material.specularMethodName == "imagebasedperpixel_faceted")
        features.emplace_back("USE_SPECULAR_SKIPPING");
    if (specular && material.specularMethodName == "mathbasedperpixel")
        features.emplace_back("USE_SPECULAR_MATH");
    if (material.HasUVAnimation())
        features.emplace_back("USE_UV_ANIMATION");
    if (material.HasRimShading())
        features.emplace_back("USE_RIM_SHADING");
    if (material.toonTexture)
        features.emplace_back("USE_TOON_SHADING");
    if (material.alphaTest)
        features.emplace_back("USE_ALPHA_TEST");
    return true;
}

} // namespace Pelvane
