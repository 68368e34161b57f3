// The process-wide cache of GLES2 programs, and the matrices and colour that
// every program in use receives.
//
// Programs are found by number: 0 to 3 are fixed slots the caller fills
// (the render device uses 0, 2 and 3), 4 asks for the next automatic number
// (5, 6, ...), and any other number is used as given. Programs live until the
// manager is destroyed. Setting a matrix touches no GL state; UseProgram and
// UploadState send what changed. Main thread only, with a current GL context.
#pragma once

#include "Core/Math/Matrix4.h"
#include "Core/Strings/AsciiString.h"
#include "Render/Device/RenderResource.h"
#include "Render/Device/ShaderProgram.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Pelvane
{

class ShaderManager : public RenderResource
{
public:
    static constexpr int32_t AutomaticNumber = 4;

    // Tests build their own; the engine uses GetInstance.
    ShaderManager();
    ~ShaderManager() override;

    static ShaderManager& GetInstance();

    // The programs keep their names, numbers and features; their GL objects
    // go, and nothing is current any more.
    void OnResourceLost() override;
    // Loads every program again from its files, in number order.
    void OnResourceRestored() override { ReloadAll(); }
    void ReloadAll();

    // The program of that number (0-3), or of that name and feature list
    // (features null: none), loading it when it is not there yet. Null when
    // it cannot be loaded; nothing is stored then.
    ShaderProgram* GetProgram(const char* name, int32_t number, const std::vector<AsciiString>* features);

    // Makes the program current and uploads its state: true when the current
    // program changed. A number that holds no program is refused (logged,
    // false) and the current program stays.
    bool UseProgram(int32_t number);
    void UnbindProgram();
    // Ends the use of the current program as UnbindProgram does, but leaves
    // it bound in GL, its vertex arrays enabled, until another program is
    // made current or UnbindProgram runs: drawers that each take and release
    // the same program then skip the switch in GL. Making it current again
    // uploads only what changed since it was last sent, as on the program
    // that stayed current: no other program can have been made current
    // meanwhile. Code that binds a program or sets these uniforms in GL
    // itself calls UnbindProgram first, as it would for a current program.
    void UnbindProgramKeepBound();
    // Sends the device colour, the alpha test and the matrices to program
    // (the current one): everything when full, else only what changed since
    // it was last sent.
    void UploadState(ShaderProgram* program, bool full);

    void SetWorldMatrix(const Matrix4& matrix);
    void SetViewMatrix(const Matrix4& matrix) { view = matrix; }
    void SetProjectionMatrix(const Matrix4& matrix) { projection = matrix; }
    void SetTextureMatrix(const Matrix4& matrix) { texture = matrix; }

    int32_t GetUniformLocation(const ShaderProgram* program, const char* name) const;

    // Changes whenever code other than the effect drawers may have set a
    // program's uniforms: on UnbindProgram (which such code calls first),
    // and so on context loss and reload. What a program records of the
    // values the drawers sent (ShaderProgram::sent) holds only while its
    // generation is this one. Shared by every manager, as GL state is.
    static uint32_t GetSentGeneration();

    int32_t GetCurrentNumber() const { return currentNumber; }
    ShaderProgram* GetCurrentProgram() const { return current; }
    ShaderProgram* FindProgram(int32_t number) const;
    const float* GetWorldRotation() const { return worldRotation; }
    const AsciiString& GetVariantFolder() const { return variantFolder; }

private:
    void Release(ShaderProgram* program);
    void Bind(ShaderProgram* program);

    std::map<int32_t, std::unique_ptr<ShaderProgram>> programs;
    int32_t nextAutomatic = AutomaticNumber;
    int32_t currentNumber = -1;
    ShaderProgram* current = nullptr;
    // Released by UnbindProgramKeepBound, still bound in GL.
    ShaderProgram* keptBound = nullptr;
    Matrix4 world = Matrix4::Identity();
    float worldRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Matrix4 view = Matrix4::Identity();
    Matrix4 texture = Matrix4::Identity();
    Matrix4 projection = Matrix4::Identity();
    AsciiString variantFolder;
};

} // namespace Pelvane
