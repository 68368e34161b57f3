/*
 * Brackets a stretch of GL drawing by other code. Building the object reads the current state into
 * its fields and then switches part of it to GL's initial values; destroying it writes the fields
 * back, so the other code may change anything recorded here in between. Several GL queries and
 * calls act on whatever is bound or active at that moment, so the order of some steps in both
 * halves matters. State that is not recorded, such as textures bound to units above 1, is not put
 * back.
 */
#include "Media/GLStateKeeper.h"

#include "Render/Device/GLES2.h"

namespace Pelvane::Video
{

namespace
{

// Gives 1 or 0 as a plain byte, so that the header can hold the answer without GL's types.
uint8_t IsOn(GLenum capability)
{
    return glIsEnabled(capability) ? 1 : 0;
}

void Switch(GLenum capability, bool on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

} // namespace

GLStateKeeper::GLStateKeeper()
{
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    // Read before the loop below, which changes the active unit: read after it, the answer would
    // be unit 1 whatever the engine had chosen.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    for (int unit = 0; unit < 2; ++unit)
    {
        // The binding query answers for the active unit alone, so each unit has to be made active
        // before its texture is read.
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &textures[unit]);
    }
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendFactors[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendFactors[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendFactors[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blendFactors[3]);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEquations[0]);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEquations[1]);
    glGetFloatv(GL_BLEND_COLOR, blendColour);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (int i = 0; i < 4; ++i)
        colourMask[i] = mask[i];
    GLboolean depthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    depthMask = depthWrites;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glGetIntegerv(GL_CULL_FACE_MODE, &cullFace);
    glGetIntegerv(GL_FRONT_FACE, &frontFace);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    blend = IsOn(GL_BLEND);
    depthTest = IsOn(GL_DEPTH_TEST);
    cull = IsOn(GL_CULL_FACE);
    scissorTest = IsOn(GL_SCISSOR_TEST);
    stencilTest = IsOn(GL_STENCIL_TEST);
    dither = IsOn(GL_DITHER);
    polygonOffset = IsOn(GL_POLYGON_OFFSET_FILL);
    for (int i = 0; i < kAttributes; ++i)
    {
        // An attribute remembers the buffer it was set up with, apart from the current
        // GL_ARRAY_BUFFER. With a buffer the pointer is an offset into it, without one an address
        // in the program's memory, so the two are only meaningful together.
        Attribute& a = attributes[i];
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &a.enabled);
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_SIZE, &a.size);
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_TYPE, &a.type);
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &a.normalized);
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &a.stride);
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &a.buffer);
        glGetVertexAttribPointerv(i, GL_VERTEX_ATTRIB_ARRAY_POINTER, &a.pointer);
    }

    // GL's initial values, which the other renderer expects.
    for (int i = 0; i < kAttributes; ++i)
        glDisableVertexAttribArray(i);
    glUseProgram(0);
    // The recording loop left unit 1 active.
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    // Clears obey the write masks as well as draws do: a channel or depth mask left closed by the
    // engine would keep the other code's clears from taking effect.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glBlendEquation(GL_FUNC_ADD);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

GLStateKeeper::~GLStateKeeper()
{
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
    glUseProgram(static_cast<GLuint>(program));
    for (int unit = 0; unit < 2; ++unit)
    {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textures[unit]));
    }
    // Comes after the loop, which leaves unit 1 active.
    glActiveTexture(static_cast<GLenum>(activeTexture));
    for (int i = 0; i < kAttributes; ++i)
    {
        const Attribute& a = attributes[i];
        // glVertexAttribPointer ties the attribute to the buffer bound at the time of the call, so
        // the attribute's own buffer goes first. With buffer 7 and pointer 12 the data starts at
        // byte 12 of buffer 7; with no buffer bound, 12 would be taken as a memory address.
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(a.buffer));
        glVertexAttribPointer(i, a.size, static_cast<GLenum>(a.type), a.normalized != 0 ? GL_TRUE : GL_FALSE,
                              a.stride, a.pointer);
        if (a.enabled != 0)
            glEnableVertexAttribArray(i);
        else
            glDisableVertexAttribArray(i);
    }
    // Only after the attributes, since the loop above rebinds this target for each of them.
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    glBlendFuncSeparate(static_cast<GLenum>(blendFactors[0]), static_cast<GLenum>(blendFactors[1]),
                        static_cast<GLenum>(blendFactors[2]), static_cast<GLenum>(blendFactors[3]));
    // The constructor set both equations with one call, but the engine may have had different ones
    // for colour and alpha.
    glBlendEquationSeparate(static_cast<GLenum>(blendEquations[0]), static_cast<GLenum>(blendEquations[1]));
    glBlendColor(blendColour[0], blendColour[1], blendColour[2], blendColour[3]);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    glDepthMask(depthMask);
    glDepthFunc(static_cast<GLenum>(depthFunc));
    glCullFace(static_cast<GLenum>(cullFace));
    glFrontFace(static_cast<GLenum>(frontFace));
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    Switch(GL_BLEND, blend != 0);
    Switch(GL_DEPTH_TEST, depthTest != 0);
    Switch(GL_CULL_FACE, cull != 0);
    Switch(GL_SCISSOR_TEST, scissorTest != 0);
    Switch(GL_STENCIL_TEST, stencilTest != 0);
    // The constructor leaves dithering as it found it; it is restored because the other code may
    // have switched it.
    Switch(GL_DITHER, dither != 0);
    Switch(GL_POLYGON_OFFSET_FILL, polygonOffset != 0);
}

} // namespace Pelvane::Video
