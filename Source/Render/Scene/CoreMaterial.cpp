/*
 * Links a material to its shader program by variable name and manages the texture units of a draw.
 * BuildProgram obtains the program and records where each known variable stands in its list;
 * GetVariable and GetLocation go through those positions and check the name again. During a draw
 * BindTexture hands out units in rising order, and UnbindTextures must follow before the next draw
 * so that counting restarts at unit 0. The program pointer is not owned here.
 */
#include "Render/Scene/CoreMaterial.h"

#include "Render/Device/GLES2.h"
#include "Render/Device/ShaderManager.h"
#include "Render/Scene/SceneDraw.h"

#include <algorithm>

namespace Pelvane
{

// Indexed by the Variable enum, so both must keep the same order. A name too few would still
// compile and leave a null pointer at the end.
const char* const CoreMaterial::VariableNames[VariableCount] = {
    "IN_texture_diffuse",
    "IN_texture_skymap_specular",
    "IN_texture_toon",
    "IN_scene_sunlight_dir",
    "IN_scene_sunlight_colour",
    "IN_scene_sunlight_brightness",
    "IN_scene_sunlight_specularcolour",
    "IN_material_specpow",
    "IN_material_speclevel",
    "IN_material_speccolour",
    "IN_material_specdir",
    "IN_material_ambientscale",
    "IN_material_ambientcolour",
    "IN_material_colour",
    "IN_material_uvoffset",
    "IN_material_model_origin",
    "IN_material_rimcolour",
    "IN_material_rimpower",
    "IN_material_rimscale",
    "IN_scene_eye_pos",
    "IN_scene_eye_dir",
    "IN_scene_ambientscale",
    "IN_scene_lerp",
    "IN_toon_dir",
    "IN_bone_mats",
    "IN_bone_pos0",
    "IN_bone_norm0",
    "IN_bone_pos1",
    "IN_bone_norm1",
    "IN_diffuse_L00",
    "IN_diffuse_L1m1",
    "IN_diffuse_L10",
    "IN_diffuse_L11",
    "IN_diffuse_L2m2",
    "IN_diffuse_L2m1",
    "IN_diffuse_L20",
    "IN_diffuse_L21",
    "IN_diffuse_L22",
};

CoreMaterial::CoreMaterial()
{
    std::fill(std::begin(references), std::end(references), -1);
}

CoreMaterial::~CoreMaterial() = default;

bool CoreMaterial::BuildProgram()
{
    program = ShaderManager::GetInstance().GetProgram(ProgramName, ShaderManager::AutomaticNumber, &features);
    // Called even when no program was obtained, so that the old references are cleared.
    ResolveVariables();
    return program != nullptr;
}

void CoreMaterial::ResolveVariables()
{
    // Cleared first: a name the new program lacks must not keep referring
    // to the variable of the program before.
    std::fill(std::begin(references), std::end(references), -1);
    resolvedFrom = 0;
    if (program == nullptr)
        return;
    const std::vector<ShaderVariable>& variables = program->variables;
    for (size_t i = 0; i < variables.size(); ++i)
    {
        // Program variables missing from the table are passed over, and table names the program
        // lacks keep -1.
        for (int k = 0; k < VariableCount; ++k)
        {
            if (variables[i].name == VariableNames[k])
            {
                references[k] = static_cast<int32_t>(i);
                break;
            }
        }
    }
    resolvedFrom = variables.size();
}

bool CoreMaterial::VariablesCurrent() const
{
    // Only the length of the list is compared. A list of equal length in another order is caught
    // by the name check in GetVariable.
    return program == nullptr || resolvedFrom == program->variables.size();
}

const ShaderVariable* CoreMaterial::GetVariable(Variable which) const
{
    if (program == nullptr || which < 0 || which >= VariableCount)
        return nullptr;
    const int32_t at = references[which];
    if (at < 0 || static_cast<size_t>(at) >= program->variables.size())
        return nullptr;
    // The result points into the program's own list, so fetch it again after the program is
    // reloaded instead of keeping it.
    const ShaderVariable& variable = program->variables[static_cast<size_t>(at)];
    return variable.name == VariableNames[which] ? &variable : nullptr;
}

int32_t CoreMaterial::GetLocation(Variable which) const
{
    const ShaderVariable* variable = GetVariable(which);
    // OpenGL ignores a uniform set at location -1, so callers may pass the answer on unchecked.
    return variable != nullptr ? variable->location : -1;
}

void CoreMaterial::BindTexture(const SmartPtr<Texture>& texture, const ShaderVariable* variable,
                               const SceneDrawContext& context)
{
    if (variable == nullptr || variable->location == -1)
        return;
    SmartPtr<Texture> chosen = texture;
    if (!chosen && context.lighting != nullptr)
        chosen = context.lighting->defaultTexture;
    // The number of textures already bound is the next free unit; a sampler skipped above uses
    // none up. The list also keeps each texture alive until UnbindTextures.
    const uint32_t unit = static_cast<uint32_t>(boundTextures.size());
    boundTextures.push_back(chosen);
    // Unit 0 needs no selecting only because UnbindTextures leaves it active.
    if (unit != 0)
        glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, chosen ? chosen->GetHandle() : 0);
    // Sets the uniform on the current program, so this material's program must be in use by now.
    glUniform1i(variable->location, static_cast<GLint>(unit));
}

void CoreMaterial::UnbindTextures()
{
    for (size_t unit = 0; unit < boundTextures.size(); ++unit)
    {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    boundTextures.clear();
}

bool CoreMaterial::IsTransparent() const
{
    // The alpha test rules out only this first reason; a low alpha level or the blended flag still
    // makes the material transparent.
    if (!alphaTest && textureAlpha && diffuseTexture && diffuseTexture->transparency != 0)
        return true;
    if (alphaBelowOne && alphaLevel < 0.99f)
        return true;
    return blended != 0;
}

bool CoreMaterial::IsSolid() const
{
    // With the alpha test on, the solid flag wins over texture alpha and blending. Otherwise
    // either of those turns depth writes off, whatever the texture's own transparency.
    if (alphaTest && solid)
        return true;
    if (textureAlpha || blended)
        return false;
    return solid != 0;
}

void ReorderCoreVertex(float* destination, const float* source)
{
    std::copy(source, source + 6, destination);
    // Colour moves from floats 8 to 11 down to 6 to 9, and uv from 6 and 7 up to 10 and 11. The
    // buffers must not overlap, as uv would be overwritten before it is read.
    std::copy(source + 8, source + 12, destination + 6);
    destination[10] = source[6];
    destination[11] = source[7];
}

} // namespace Pelvane
