// The shading description of a mesh read from a material key block:
// colours, specular, rim and alpha modifiers, texture names and switches,
// with the list of shader features they call for.
//
// Colours are stored from 0 to 1 (the block holds 0 to 255). Every setter
// sets the changed flag; CollectMaterialFeatures rebuilds the feature list
// only while it is set.
#pragma once

#include "Core/Memory/ReferenceCounterData.h"
#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"
#include "Render/Device/Texture.h"
#include "Render/Models/ModelTokens.h"

#include <cstdint>
#include <vector>

namespace Pelvane
{

class MeshMaterial : public virtual __ReferenceCounterData
{
public:
    MeshMaterial() = default;
    ~MeshMaterial() override = default;

    // Reads keys up to "MatEnd" or the absolute offset end (never past the
    // cursor's own limit). False (logged) when a token is cut or a length
    // runs past the block: the block ends there.
    bool ReadBlock(ModelTokenCursor& cursor, size_t end);

    static void CopySettings(const MeshMaterial& from, MeshMaterial& to, bool withDiffuseTexture);
    void SetName(const AsciiString& value);
    void SetDiffuseTextureName(const AsciiString& value);
    void SetToonTextureName(const AsciiString& value);
    void SetDiffuseTexture(const SmartPtr<Texture>& texture);
    void SetToonTexture(const SmartPtr<Texture>& texture);
    void SetChanged(bool value) { changed = value ? 1 : 0; }

    virtual void LoadTextures() {}
    virtual bool IsTransparent() const { return false; }
    virtual bool IsSolid() const { return solid != 0; }
    bool HasUVAnimation() const { return uvScroll[0] != 0.0f || uvScroll[1] != 0.0f; }
    bool HasRimShading() const { return rimScale != 0.0f; }
    virtual bool BuildProgram() { return true; }

    AsciiString name;
    float specularLevel = 0.0f;
    float specularPower = 22.0f;
    float diffuseMethodValue = 0.0f;
    float rimColour[3] = {0, 0, 0};
    float rimScale = 0.0f;
    float rimPower = 0.0f;
    float specularColour[3] = {1, 1, 1};
    float colourFactors[4] = {1, 1, 1, 1};
    float diffuseColour[3] = {1, 1, 1};
    AsciiString diffuseTextureName;
    AsciiString toonTextureName;
    float uvScroll[2] = {0, 0};
    float alphaLevel = 1.0f;
    uint32_t reserved = 0;
    uint8_t twoSided = 0;
    uint8_t changed = 0;
    uint8_t alphaTest = 0;
    uint8_t textureAlpha = 0;
    uint8_t alphaBelowOne = 0;
    uint8_t blended = 0;
    uint8_t solid = 1;
    SmartPtr<Texture> diffuseTexture;
    SmartPtr<Texture> toonTexture;
    AsciiString diffuseMethodName;
    AsciiString specularMethodName;
    AsciiString spareName;
};

// Rebuilds features from the material while its changed flag is set (and
// clears it); true when it rebuilt them.
bool CollectMaterialFeatures(MeshMaterial& material, std::vector<AsciiString>& features);

} // namespace Pelvane
