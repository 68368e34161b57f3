/*
 * Turns a pair of .vs and .fs files into a linked GLES2 program. Load picks the folder,
 * CompileStage reads, prefixes and compiles each file while gathering its declared variables, and
 * after the link BindLocations asks GL where those variables and the engine's well-known names
 * ended up. Release drops what is tied to the GL objects but keeps name, number and features, so
 * that Load can build the same program again. A loaded program needs Release before another Load,
 * which overwrites the handles without deleting what they name.
 */
#include "Render/Device/ShaderProgram.h"

#include "Core/Log.h"
#include "IO/Files/File.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/ShaderManager.h"

#include <algorithm>

namespace Pelvane
{

namespace
{

// GL's info log of a shader or program, for the error line.
std::string InfoLog(uint32_t object, bool isProgram)
{
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // GL counts the terminating NUL in this length, so 1 means an empty log just as 0 does.
    if (length <= 1)
        return "(no log)";
    std::string log(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    if (isProgram)
        glGetProgramInfoLog(object, length, &written, log.data());
    else
        glGetShaderInfoLog(object, length, &written, log.data());
    // written leaves out the terminator, so the string shrinks to the text itself.
    log.resize(static_cast<size_t>(std::max(written, 0)));
    while (!log.empty() && (log.back() == '\n' || log.back() == '\0'))
        log.pop_back();
    return log;
}

// Resets the caller's handle as well, so a second call on it deletes nothing.
void DeleteShader(uint32_t& shader)
{
    if (shader != ShaderProgram::NoHandle)
        glDeleteShader(shader);
    shader = ShaderProgram::NoHandle;
}

} // namespace

ShaderProgram::ShaderProgram(int32_t number_, const char* name_, const std::vector<AsciiString>* list)
    : number(number_), name(name_)
{
    // 0 is a valid GL location, so -1 has to mark a name as absent until BindLocations has run.
    std::fill(std::begin(locations), std::end(locations), -1);
    if (list != nullptr)
        features = *list;
}

ShaderProgram::~ShaderProgram()
{
    Release();
}

// Compares element by element, so {A, B} does not match {B, A}; a null list matches only a program
// built without features.
bool ShaderProgram::HasFeatures(const std::vector<AsciiString>* list) const
{
    if (list == nullptr)
        return features.empty();
    return features == *list;
}

std::string ShaderProgram::BuildSource(const std::vector<AsciiString>& list, const uint8_t* text, size_t size)
{
    std::string source;
    size_t prologue = 0;
    // 9 is the eight characters of "#define " plus the newline: a feature named FOG takes 3 + 9 =
    // 12 bytes.
    for (const AsciiString& feature : list)
        prologue += feature.Length() + 9;
    source.reserve(prologue + size);
    for (const AsciiString& feature : list)
    {
        source += "#define ";
        source.append(feature.CStr(), feature.Length());
        source += '\n';
    }
    source.append(reinterpret_cast<const char*>(text), size);
    std::replace(source.begin(), source.end(), '\r', ' ');
    return source;
}

uint32_t ShaderProgram::CompileStage(uint32_t stage, const AsciiString& path, std::vector<ShaderVariable>& found)
{
    File file(path.CStr());
    if (!file.Load())
    {
        PELVANE_LOG_ERROR("Shader %s: cannot be read", path.CStr());
        return NoHandle;
    }
    const std::string source = BuildSource(features, file.GetData(), file.GetSize());
    // source is a copy, so the file's data can go before GL compiles.
    file.Unload();
    if (source.find('\0') != std::string::npos)
    {
        PELVANE_LOG_ERROR("Shader %s: contains a NUL byte", path.CStr());
        return NoHandle;
    }

    const uint32_t shader = glCreateShader(stage);
    if (shader == 0)
    {
        PELVANE_LOG_ERROR("Shader %s: no shader object (GL error 0x%x)", path.CStr(), glGetError());
        return NoHandle;
    }
    const char* text = source.c_str();
    const GLint length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE)
    {
        PELVANE_LOG_ERROR("Shader %s: compile failed: %s", path.CStr(), InfoLog(shader, false).c_str());
        glDeleteShader(shader);
        return NoHandle;
    }
    // found is shared by both stages of a candidate. The text scanned is the one GL compiled,
    // define lines included.
    ScanShaderDeclarations(source.data(), source.size(), found);
    return shader;
}

// Tries the variant folder, then shaders/gles2, then its common folder, then the name as a path of
// its own, and takes the first pair that compiles. A compile failure moves on to the next
// candidate, while a link failure ends the load.
bool ShaderProgram::Load()
{
    const AsciiString& variant = ShaderManager::GetInstance().GetVariantFolder();
    AsciiString candidates[4];
    candidates[0] = "shaders/gles2/";
    candidates[0].Append(variant);
    candidates[0].Append("/");
    candidates[0].Append(name);
    candidates[1] = "shaders/gles2/";
    candidates[1].Append(name);
    candidates[2] = "shaders/gles2/common/";
    candidates[2].Append(name);
    candidates[3] = name;

    std::vector<ShaderVariable> found;
    AsciiString vertexPath;
    AsciiString fragmentPath;
    bool compiled = false;
    for (const AsciiString& candidate : candidates)
    {
        vertexPath = candidate;
        vertexPath.Append(".vs");
        fragmentPath = candidate;
        fragmentPath.Append(".fs");
        // Both files must come from the same candidate; a folder holding only one of them is
        // passed over.
        if (!File::Exists(vertexPath.CStr()) || !File::Exists(fragmentPath.CStr()))
            continue;
        // A candidate whose fragment stage failed may have left the declarations of its vertex
        // stage behind.
        found.clear();
        vertexShader = CompileStage(GL_VERTEX_SHADER, vertexPath, found);
        fragmentShader = CompileStage(GL_FRAGMENT_SHADER, fragmentPath, found);
        if (vertexShader != NoHandle && fragmentShader != NoHandle)
        {
            compiled = true;
            break;
        }
        // One stage may have compiled although the other failed; it is deleted before the next
        // candidate overwrites its handle.
        DeleteShader(vertexShader);
        DeleteShader(fragmentShader);
    }
    if (!compiled)
    {
        PELVANE_LOG_ERROR("Shader program %s: no compilable .vs/.fs pair found", name.CStr());
        return false;
    }

    program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status != GL_TRUE)
    {
        // Release deletes the program, so its log is fetched first.
        PELVANE_LOG_ERROR("Shader program %s (%s, %s): link failed: %s", name.CStr(), vertexPath.CStr(),
                          fragmentPath.CStr(), InfoLog(program, true).c_str());
        Release();
        return false;
    }

    variables = std::move(found);
    inUse = false;
    BindLocations();
    return true;
}

// Needs a linked program. A name that the shaders do not declare, or that the linker dropped as
// unused, gets -1, so code using a location has to expect that.
void ShaderProgram::BindLocations()
{
    struct Known
    {
        ShaderLocation slot;
        const char* name;
        bool attribute;
    };
    static const Known known[] = {
        {LocationViewMatrix, "viewmatrix", false},
        {LocationProjection, "projectionmatrix", false},
        {LocationTextureMatrix, "texturematrix", false},
        {LocationWorldMatrix, "worldmatrix", false},
        {LocationWorldRotation, "worldmatrixrot", false},
        {LocationPosition, "IN_position", true},
        {LocationNormal, "IN_normal", true},
        {LocationTangent, "IN_tangent", true},
        {LocationBitangent, "IN_bitangent", true},
        {LocationVertexColour, "IN_vertexcolour", true},
        {LocationUV, "IN_uv", true},
        {LocationDisplayColour, "displaycolour", false},
        {LocationDiffuseTexture, "diffusetexture", false},
        {LocationBoneWeights, "IN_boneWeights", true},
        {LocationBoneIndices, "IN_boneIndexs", true},
        {LocationAlphaFunc, "alphafunc", false},
        {LocationAlphaRef, "alpharef", false},
    };
    // The slot indexes the array, so the table's order is free, but a new ShaderLocation stays at
    // -1 until it has an entry here.
    for (const Known& k : known)
        locations[k.slot] = k.attribute ? glGetAttribLocation(program, k.name) : glGetUniformLocation(program, k.name);
    for (ShaderVariable& variable : variables)
        variable.location = variable.attribute ? glGetAttribLocation(program, variable.name.CStr())
                                               : glGetUniformLocation(program, variable.name.CStr());
}

// Handles go back to NoHandle, so the destructor deletes nothing twice after an earlier Release or
// a failed Load.
void ShaderProgram::Release()
{
    if (program != NoHandle)
        glDeleteProgram(program);
    program = NoHandle;
    DeleteShader(vertexShader);
    DeleteShader(fragmentShader);
    variables.clear();
    std::fill(std::begin(locations), std::end(locations), -1);
    inUse = false;
    // The next link may assign other locations, so values recorded by location no longer apply.
    sent.clear();
    sentGeneration = 0;
}

} // namespace Pelvane
