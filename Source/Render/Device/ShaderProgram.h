// One GLES2 program loaded by the shader manager: its files' base name, the
// features it was built with, its GL objects and the locations of the names
// the engine binds by itself.
//
// Owned by the ShaderManager; callers keep pointers only while the manager
// lives. Main thread only, with a current GL context.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Render/Device/ShaderDeclarationScanner.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Pelvane
{

// Slots of the well-known names in ShaderProgram::locations.
enum ShaderLocation : int
{
    LocationPosition,        // attribute IN_position
    LocationNormal,          // attribute IN_normal
    LocationTangent,         // attribute IN_tangent
    LocationBitangent,       // attribute IN_bitangent
    LocationVertexColour,    // attribute IN_vertexcolour
    LocationUV,              // attribute IN_uv
    LocationDisplayColour,   // uniform displaycolour
    LocationDiffuseTexture,  // uniform diffusetexture
    LocationViewMatrix,      // uniform viewmatrix
    LocationProjection,      // uniform projectionmatrix
    LocationTextureMatrix,   // uniform texturematrix
    LocationWorldMatrix,     // uniform worldmatrix
    LocationWorldRotation,   // uniform worldmatrixrot
    LocationBoneWeights,     // attribute IN_boneWeights
    LocationBoneIndices,     // attribute IN_boneIndexs
    LocationAlphaFunc,       // uniform alphafunc: the device's alpha test + 1, 0 off
    LocationAlphaRef,        // uniform alpharef
    LocationCount,
};

class ShaderProgram
{
public:
    // GL object names are unsigned; this marks "none".
    static constexpr uint32_t NoHandle = 0xFFFFFFFFu;

    ShaderProgram(int32_t number, const char* name, const std::vector<AsciiString>* features);
    ~ShaderProgram();

    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // Finds the program's files, compiles, links and binds the locations.
    // Failures are logged with the file name and GL's log. On failure the
    // program holds no GL objects.
    bool Load();
    // Deletes the GL objects and forgets what was found in the source.
    void Release();

    // The text handed to GL for one stage: a "#define" line per feature,
    // then the file, with carriage returns turned into spaces.
    static std::string BuildSource(const std::vector<AsciiString>& features, const uint8_t* text, size_t size);

    bool HasFeatures(const std::vector<AsciiString>* list) const;

    int32_t number;
    AsciiString name;
    uint32_t vertexShader = NoHandle;
    uint32_t fragmentShader = NoHandle;
    uint32_t program = NoHandle;
    bool inUse = false;
    std::vector<ShaderVariable> variables;
    int32_t locations[LocationCount];
    std::vector<AsciiString> features;

    // What the effect drawers last sent to each uniform location (by
    // location), good while sentGeneration is the shader manager's
    // (ShaderManager::GetSentGeneration): a drawer then skips a uniform that
    // already holds its value. Type 0 is "not known". Emptied by Release.
    struct SentValue
    {
        int32_t type = 0;
        float values[4] = {};
    };
    std::vector<SentValue> sent;
    uint32_t sentGeneration = 0;

private:
    // Compiles one stage from path; the shader, or NoHandle.
    uint32_t CompileStage(uint32_t stage, const AsciiString& path, std::vector<ShaderVariable>& found);
    void BindLocations();
};

} // namespace Pelvane
