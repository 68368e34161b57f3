/*
 * Draws one texture into a rectangle of the bound framebuffer and leaves the surrounding GL state
 * as it found it. Draw saves the state, has Build make the program on first use, chooses how
 * positions map to texture coordinates, draws a strip of four corners and restores the state.
 * CreateTexture stands apart: it needs no program and puts back just the binding and the unpack
 * alignment it changes. The program is kept between draws until Release deletes it.
 */
#include "Platform/Shell/TexturedQuadGL.h"

#include "Core/Log.h"

#include <GLES2/gl2.h>

namespace Pelvane
{

namespace
{

// The texture coordinates are worked out from the position: (u, v) runs
// over the viewport from 0 at the bottom left to 1, and s, t are the dot
// products of (u, v, 1) with the two rows of the mapping.
const char* const VertexSource = R"(
attribute vec2 a_position;
uniform vec3 u_s;
uniform vec3 u_t;
varying vec2 v_uv;
void main()
{
    vec3 p = vec3(a_position * 0.5 + 0.5, 1.0);
    v_uv = vec2(dot(u_s, p), dot(u_t, p));
    gl_Position = vec4(a_position, 0.0, 1.0);
}
)";

// The colour goes out as sampled, so premultiplied pixels are still premultiplied when they reach
// the blending set up in Draw.
const char* const FragmentSource = R"(
precision mediump float;
uniform sampler2D u_texture;
varying vec2 v_uv;
void main()
{
    gl_FragColor = texture2D(u_texture, v_uv);
}
)";

// On failure the shader is logged and deleted here and 0 is returned, so Build has only to test
// for 0.
GLuint Compile(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE)
    {
        // Zeroed so that it is a valid string even if GL writes nothing; a longer log is cut to
        // 511 characters.
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        PELVANE_LOG_ERROR("The platform's quad shader does not compile: %s", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Vertex attribute 0 as it was.
struct AttributeState
{
    // These defaults are GL's initial values for an attribute, so Restore has something valid to
    // set even where a query wrote nothing.
    GLint enabled = 0, size = 4, type = GL_FLOAT, normalized = 0, stride = 0, buffer = 0;
    void* pointer = nullptr;

    void Save()
    {
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        glGetVertexAttribPointerv(0, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    }

    void Restore() const
    {
        // glVertexAttribPointer records whichever buffer is bound at the time of the call, so the
        // attribute's own buffer has to be bound first. It stays bound afterwards; DrawState puts
        // the general binding back.
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(buffer));
        glVertexAttribPointer(0, size, static_cast<GLenum>(type), normalized ? GL_TRUE : GL_FALSE, stride, pointer);
        if (enabled)
            glEnableVertexAttribArray(0);
        else
            glDisableVertexAttribArray(0);
    }
};

// Every other piece of state a draw touches.
struct DrawState
{
    GLint program = 0, activeTexture = GL_TEXTURE0, texture = 0, arrayBuffer = 0;
    GLint viewport[4] = {};
    GLint blendSrcRgb = GL_ONE, blendDstRgb = GL_ZERO, blendSrcAlpha = GL_ONE, blendDstAlpha = GL_ZERO;
    GLint blendEquationRgb = GL_FUNC_ADD, blendEquationAlpha = GL_FUNC_ADD;
    GLboolean colourMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLboolean blend = GL_FALSE, depthTest = GL_FALSE, cullFace = GL_FALSE, scissorTest = GL_FALSE,
              stencilTest = GL_FALSE;
    AttributeState attribute;

    void Save()
    {
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        // The texture binding is queried for the active unit. The caller's unit is noted first,
        // then unit 0 is selected, because that is the unit Draw uses.
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEquationRgb);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEquationAlpha);
        glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
        blend = glIsEnabled(GL_BLEND);
        depthTest = glIsEnabled(GL_DEPTH_TEST);
        cullFace = glIsEnabled(GL_CULL_FACE);
        scissorTest = glIsEnabled(GL_SCISSOR_TEST);
        stencilTest = glIsEnabled(GL_STENCIL_TEST);
        attribute.Save();
    }

    static void Set(GLenum capability, GLboolean on)
    {
        if (on)
            glEnable(capability);
        else
            glDisable(capability);
    }

    void Restore() const
    {
        // Goes before the array buffer is restored, since it leaves the attribute's buffer bound,
        // which may be a different one.
        attribute.Restore();
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
        glUseProgram(static_cast<GLuint>(program));
        // Unit 0 is still active here, so its texture returns to the unit it was read from.
        // Selecting the caller's unit first would bind it to the wrong one.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glActiveTexture(static_cast<GLenum>(activeTexture));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb), static_cast<GLenum>(blendDstRgb),
                            static_cast<GLenum>(blendSrcAlpha), static_cast<GLenum>(blendDstAlpha));
        glBlendEquationSeparate(static_cast<GLenum>(blendEquationRgb), static_cast<GLenum>(blendEquationAlpha));
        glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
        Set(GL_BLEND, blend);
        Set(GL_DEPTH_TEST, depthTest);
        Set(GL_CULL_FACE, cullFace);
        Set(GL_SCISSOR_TEST, scissorTest);
        Set(GL_STENCIL_TEST, stencilTest);
    }
};

} // namespace

// A finished program is reused at once, and an earlier failure is answered with false without
// another attempt until Release clears it.
bool TexturedQuadGL::Build()
{
    if (program != 0)
        return true;
    if (failed)
        return false;
    failed = true; // until it is built: one report, not one a frame
    const GLuint vertex = Compile(GL_VERTEX_SHADER, VertexSource);
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, FragmentSource);
    if (vertex == 0 || fragment == 0)
    {
        // glDeleteShader ignores 0, so both can be passed whichever of them failed.
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return false;
    }
    const GLuint built = glCreateProgram();
    glAttachShader(built, vertex);
    glAttachShader(built, fragment);
    // Attribute locations take effect at linking, so this must come before glLinkProgram. Index 0
    // is the attribute that AttributeState saves and Draw fills.
    glBindAttribLocation(built, 0, "a_position");
    glLinkProgram(built);
    // Shaders that are still attached are only marked for deletion; GL frees them along with the
    // program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(built, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        char log[512] = {};
        glGetProgramInfoLog(built, sizeof(log), nullptr, log);
        PELVANE_LOG_ERROR("The platform's quad program does not link: %s", log);
        glDeleteProgram(built);
        return false;
    }
    program = built;
    sLocation = glGetUniformLocation(built, "u_s");
    tLocation = glGetUniformLocation(built, "u_t");
    samplerLocation = glGetUniformLocation(built, "u_texture");
    failed = false;
    return true;
}

void TexturedQuadGL::Release()
{
    if (program != 0)
        glDeleteProgram(program);
    program = 0;
    // Clearing the failure too lets the next Draw try to build again.
    failed = false;
}

bool TexturedQuadGL::Draw(uint32_t texture, int32_t x, int32_t y, int32_t width, int32_t height, Rows rows,
                          bool premultipliedOver)
{
    // An absent texture or an empty rectangle returns before any GL call, so there is nothing to
    // restore.
    if (texture == 0 || width <= 0 || height <= 0)
        return false;
    DrawState saved;
    saved.Save();
    if (!Build())
    {
        // Save has already switched to texture unit 0, so the state must be put back even though
        // nothing was drawn.
        saved.Restore();
        return false;
    }
    // s, t as rows of the mapping from (u, v, 1).
    GLfloat s[3] = {1, 0, 0};
    // This is the mapping for TopFirst: s = u and t = 1 - v, so the top edge, where v = 1, reads t
    // = 0, the first row.
    GLfloat t[3] = {0, -1, 1};
    if (rows == Rows::BottomFirst)
    {
        // Now t = v, so the bottom edge reads the first row.
        t[1] = 1;
        t[2] = 0;
    }
    else if (rows == Rows::TopFirstTurned)
    {
        // The left edge, where u = 0, reads t = 0, so the picture's first row lies along it and
        // runs upwards, as s = v.
        s[0] = 0;
        s[1] = 1; // s = v
        t[0] = 1;
        t[1] = 0;
        t[2] = 0; // t = u
    }
    // Bottom left, bottom right, top left, top right: the order in which a triangle strip covers
    // the rectangle with two triangles.
    static const GLfloat corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};

    glUseProgram(program);
    glUniform3fv(sLocation, 1, s);
    glUniform3fv(tLocation, 1, t);
    glUniform1i(samplerLocation, 0);
    // Save left unit 0 active, which is the unit the sampler was just given.
    glBindTexture(GL_TEXTURE_2D, texture);
    glViewport(x, y, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    // A mask left by the caller would otherwise keep some channels from being written.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (premultipliedOver)
    {
        glEnable(GL_BLEND);
        glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        // The source colour already contains its alpha, hence the factor GL_ONE. Half-transparent
        // red, stored as (0.5, 0, 0, 0.5), over white gives (1, 0.5, 0.5).
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    else
        glDisable(GL_BLEND);
    // With no buffer bound, the last argument below is an address in the program's memory; with
    // one bound, GL would take it as an offset into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    glEnableVertexAttribArray(0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    saved.Restore();
    return true;
}

uint32_t TexturedQuadGL::CreateTexture(const uint8_t* pixels, int32_t width, int32_t height)
{
    GLint maximum = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximum);
    // Checked before a texture is made, so this failure leaves nothing to delete.
    if (width <= 0 || height <= 0 || width > maximum || height > maximum)
    {
        PELVANE_LOG_ERROR("A %d x %d texture is not one GL can hold (largest side %d)", width, height, maximum);
        return 0;
    }
    GLint bound = 0;
    GLint alignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The rows are read as tightly packed. With an alignment of 8 left by the caller, a row 3
    // pixels wide would take 12 bytes but GL would step 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Errors raised before this call are not this call's (bounded: a lost
    // context may never clear its flag).
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    const GLenum error = glGetError();
    // Both settings are put back before the error is looked at, so success and failure leave the
    // same state behind.
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    if (error != GL_NO_ERROR)
    {
        PELVANE_LOG_ERROR("GL refused a %d x %d texture (error %x)", width, height, error);
        glDeleteTextures(1, &texture);
        return 0;
    }
    return texture;
}

} // namespace Pelvane
