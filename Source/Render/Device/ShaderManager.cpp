#include "Render/Device/ShaderManager.h"

#include "Core/Log.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDeviceGLES.h"

#include <cmath>

namespace Pelvane
{

namespace
{

// The matrices last sent to any program, shared by all of them (and by every
// manager): a program switch sends everything, so they only save repeats on
// the same program. g_lastProgram is the program they were last sent to: a
// program kept bound that is taken up again while it still holds them needs
// only what changed since.
Matrix4 g_lastWorld = Matrix4::Identity();
Matrix4 g_lastView = Matrix4::Identity();
Matrix4 g_lastProjection = Matrix4::Identity();
Matrix4 g_lastTexture = Matrix4::Identity();
const ShaderProgram* g_lastProgram = nullptr;

// See ShaderManager::GetSentGeneration; a program starts at 0, never
// current.
uint32_t g_sentGeneration = 1;

bool SameMatrix(const Matrix4& a, const Matrix4& b)
{
    for (int i = 0; i < 16; ++i)
    {
        if (a.m[i] != b.m[i])
            return false;
    }
    return true;
}

// Sends matrix to location unless it is absent or, on a partial upload,
// equal to what was sent last. True when sent.
bool UploadMatrix(int32_t location, const Matrix4& matrix, Matrix4& last, bool full)
{
    if (location == -1)
        return false;
    if (!full && SameMatrix(matrix, last))
        return false;
    glUniformMatrix4fv(location, 1, GL_FALSE, matrix.m);
    last = matrix;
    return true;
}

const ShaderLocation kVertexArrays[] = {
    LocationPosition, LocationNormal, LocationTangent, LocationBitangent, LocationVertexColour, LocationUV,
    LocationBoneIndices, LocationBoneWeights,
};

} // namespace

ShaderManager::ShaderManager() = default;

ShaderManager::~ShaderManager()
{
    for (auto& entry : programs)
        entry.second->Release();
    programs.clear();
    nextAutomatic = AutomaticNumber;
}

ShaderManager& ShaderManager::GetInstance()
{
    static ShaderManager instance;
    return instance;
}

ShaderProgram* ShaderManager::FindProgram(int32_t number) const
{
    const auto found = programs.find(number);
    return found != programs.end() ? found->second.get() : nullptr;
}

ShaderProgram* ShaderManager::GetProgram(const char* name, int32_t number, const std::vector<AsciiString>* features)
{
    if (name == nullptr)
        name = "";
    if (number >= 0 && number < AutomaticNumber)
    {
        if (ShaderProgram* existing = FindProgram(number))
            return existing;
    }
    else
    {
        for (auto& entry : programs)
        {
            if (entry.second->name == name && entry.second->HasFeatures(features))
                return entry.second.get();
        }
    }

    if (number == AutomaticNumber)
        number = ++nextAutomatic;
    auto program = std::make_unique<ShaderProgram>(number, name, features);
    if (!program->Load())
        return nullptr;
    ShaderProgram* result = program.get();
    if ((current != nullptr && current->number == number) || (keptBound != nullptr && keptBound->number == number))
    {
        // The program in use is being replaced: release it first so that no
        // pointer to it is left behind.
        UnbindProgram();
    }
    programs[number] = std::move(program);
    return result;
}

void ShaderManager::OnResourceLost()
{
    UnbindProgram();
    for (auto& entry : programs)
        entry.second->Release();
}

void ShaderManager::ReloadAll()
{
    // Through the usual release, so that the arrays the program in use
    // enabled do not stay enabled with nothing to point them.
    UnbindProgram();
    for (auto& entry : programs)
    {
        ShaderProgram& program = *entry.second;
        program.Release();
        if (!program.Load())
            PELVANE_LOG_ERROR("Shader program %s (number %d) did not reload", program.name.CStr(), entry.first);
    }
}

void ShaderManager::Release(ShaderProgram* program)
{
    glUseProgram(0);
    for (ShaderLocation slot : kVertexArrays)
    {
        if (program->locations[slot] != -1)
            glDisableVertexAttribArray(static_cast<GLuint>(program->locations[slot]));
    }
    program->inUse = false;
    if (g_lastProgram == program)
        g_lastProgram = nullptr;
}

void ShaderManager::Bind(ShaderProgram* program)
{
    program->inUse = true;
    glUseProgram(program->program);
    for (ShaderLocation slot : kVertexArrays)
    {
        if (program->locations[slot] != -1)
            glEnableVertexAttribArray(static_cast<GLuint>(program->locations[slot]));
    }
}

bool ShaderManager::UseProgram(int32_t number)
{
    if (number == currentNumber && current != nullptr)
    {
        UploadState(current, false);
        return false;
    }
    // The program kept bound is the one asked for again most often.
    ShaderProgram* program = keptBound != nullptr && keptBound->number == number ? keptBound : FindProgram(number);
    if (program == nullptr || program->program == ShaderProgram::NoHandle)
    {
        PELVANE_LOG_ERROR("UseProgram: no program is loaded as number %d", number);
        return false;
    }
    if (current != nullptr)
        Release(current);
    if (keptBound != nullptr && keptBound != program)
        Release(keptBound);
    const bool bound = keptBound == program;
    keptBound = nullptr;
    currentNumber = number;
    current = program;
    if (bound)
        program->inUse = true;
    else
        Bind(program);
    // A program kept bound has had no other program made current since it
    // was released: its uniforms still hold what was last sent.
    UploadState(program, !bound);
    return true;
}

uint32_t ShaderManager::GetSentGeneration()
{
    return g_sentGeneration;
}

void ShaderManager::UnbindProgram()
{
    // The caller may now set uniforms in GL itself.
    if (++g_sentGeneration == 0)
        g_sentGeneration = 1;
    if (current != nullptr)
        Release(current);
    if (keptBound != nullptr)
        Release(keptBound);
    keptBound = nullptr;
    currentNumber = -1;
    current = nullptr;
}

void ShaderManager::UnbindProgramKeepBound()
{
    if (current == nullptr)
        return;
    current->inUse = false;
    keptBound = current;
    currentNumber = -1;
    current = nullptr;
}

void ShaderManager::UploadState(ShaderProgram* program, bool full)
{
    if (program == nullptr)
        return;
    // The memory of what was sent describes another program (another
    // manager's, or one released since): everything goes.
    if (g_lastProgram != program)
        full = true;
    const int32_t* at = program->locations;
    if (full && at[LocationDiffuseTexture] != -1)
        glUniform1i(at[LocationDiffuseTexture], 0);

    RenderDevice& device = RenderDevice::GetInstance();
    if (at[LocationDisplayColour] != -1)
    {
        Colour colour;
        device.GetColour(colour);
        glUniform4f(at[LocationDisplayColour], colour.r, colour.g, colour.b, colour.a);
    }
    // GLES2 has no fixed alpha test: the programs that draw one read it here,
    // as the comparison plus one, so that a never-set uniform (0) means off,
    // and the reference from 0 to 255 like every colour they receive.
    if (at[LocationAlphaFunc] != -1)
    {
        GLint func = 0;
        if (device.GetAlphaTest())
            func = static_cast<GLint>(device.GetAlphaFunc() > CompareAlways ? CompareGreater : device.GetAlphaFunc()) + 1;
        glUniform1i(at[LocationAlphaFunc], func);
    }
    if (at[LocationAlphaRef] != -1)
        glUniform1f(at[LocationAlphaRef], static_cast<float>(device.GetAlphaRef()));

    if (UploadMatrix(at[LocationWorldMatrix], world, g_lastWorld, full) && at[LocationWorldRotation] != -1)
        glUniformMatrix3fv(at[LocationWorldRotation], 1, GL_FALSE, worldRotation);
    UploadMatrix(at[LocationViewMatrix], view, g_lastView, full);
    UploadMatrix(at[LocationTextureMatrix], texture, g_lastTexture, full);
    UploadMatrix(at[LocationProjection], projection, g_lastProjection, full);
    g_lastProgram = program;
}

void ShaderManager::SetWorldMatrix(const Matrix4& matrix)
{
    world = matrix;
    for (int row = 0; row < 3; ++row)
    {
        const float* in = &matrix.m[row * 4];
        const float length = std::sqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
        for (int column = 0; column < 3; ++column)
            worldRotation[row * 3 + column] = length > 0.0f ? in[column] / length : 0.0f;
    }
}

int32_t ShaderManager::GetUniformLocation(const ShaderProgram* program, const char* name) const
{
    if (program == nullptr || program->program == ShaderProgram::NoHandle || name == nullptr)
        return -1;
    return glGetUniformLocation(program->program, name);
}

} // namespace Pelvane
