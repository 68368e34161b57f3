// The core material: a MeshMaterial drawn with the GLES2 program
// "skyworld/gles2_skyworld_corematerial", requested with the material's
// feature list, with references to that program's named variables (scene
// sunlight and eye, material colours, bone matrices, spherical-harmonic
// diffuse light) and the textures bound for the draw in progress.
//
// A reference is the variable's place in the program's list, checked by
// name whenever it is read: a program reloaded after a context loss keeps
// its references good, and a reference never reaches a variable of another
// program. Building a program clears every reference first. Never made on
// its own (SkinnedCoreMaterial draws). Main thread only.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Render/Device/ShaderProgram.h"
#include "Render/Device/Texture.h"
#include "Render/Models/MeshMaterial.h"

#include <cstdint>
#include <vector>

namespace Pelvane
{

struct SceneDrawContext;

class CoreMaterial : public MeshMaterial
{
public:
    static constexpr const char* ProgramName = "skyworld/gles2_skyworld_corematerial";

    // The program's variables the material refers to, in table order.
    enum Variable : int
    {
        TextureDiffuse,
        TextureSkymapSpecular,
        TextureToon,
        SceneSunlightDir,
        SceneSunlightColour,
        SceneSunlightBrightness,
        SceneSunlightSpecularColour,
        MaterialSpecPow,
        MaterialSpecLevel,
        MaterialSpecColour,
        MaterialSpecDir,
        MaterialAmbientScale,
        MaterialAmbientColour,
        MaterialColour,
        MaterialUVOffset,
        MaterialModelOrigin,
        MaterialRimColour,
        MaterialRimPower,
        MaterialRimScale,
        SceneEyePos,
        SceneEyeDir,
        SceneAmbientScale,
        SceneLerp,
        ToonDir,
        BoneMats,
        BonePos0,
        BoneNorm0,
        BonePos1,
        BoneNorm1,
        DiffuseL00,
        DiffuseL1m1,
        DiffuseL10,
        DiffuseL11,
        DiffuseL2m2,
        DiffuseL2m1,
        DiffuseL20,
        DiffuseL21,
        DiffuseL22,
        VariableCount,
    };
    static const char* const VariableNames[VariableCount];

    CoreMaterial();
    ~CoreMaterial() override;

    // Requests the program with the current features and refers to its
    // variables. False, with no program and no references, when the program
    // cannot be had.
    bool BuildProgram() override;

    // The variable, or null when the program does not declare it.
    const ShaderVariable* GetVariable(Variable which) const;
    // Its GL location, -1 when undeclared or unused by the program.
    int32_t GetLocation(Variable which) const;

    // Binds texture (null: the context's default texture) on the next free
    // unit for the sampler variable; nothing when the variable is null or
    // has no location.
    void BindTexture(const SmartPtr<Texture>& texture, const ShaderVariable* variable, const SceneDrawContext& context);
    // Unbinds every unit bound since the last call, leaves unit 0 selected
    // and lets the textures go.
    void UnbindTextures();

    // Blending: texture alpha on a texture with alpha and no alpha test, an
    // alpha level below 0.99, or the blended flag.
    bool IsTransparent() const override;
    // Depth writes.
    bool IsSolid() const override;

    std::vector<SmartPtr<Texture>> boundTextures;
    std::vector<AsciiString> features;
    ShaderProgram* program = nullptr;

protected:
    // Refers to the program's variables again, after clearing every
    // reference.
    void ResolveVariables();
    // Whether the references were taken from the program as it now stands
    // (a program reloaded since may have its variables listed anew).
    bool VariablesCurrent() const;

private:
    int32_t references[VariableCount];
    size_t resolvedFrom = 0;
};

// Copies a scene vertex (position, normal, uv, colour) into the layout of
// the core material's vertex buffer (position, normal, colour, uv).
void ReorderCoreVertex(float* destination, const float* source);

} // namespace Pelvane
