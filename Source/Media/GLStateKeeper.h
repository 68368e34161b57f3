// Keeps the GL state of the engine across a draw by code that is not the
// engine's (the video player's renderer): the constructor records every
// piece of state the engine's draws rely on and sets GL's initial values,
// which such code expects; the destructor puts the recorded state back, so
// that the render device's, the shader manager's and the textures' records
// of what is bound and enabled stay true. Main thread, context current.
#pragma once

#include <cstdint>

namespace Pelvane::Video
{

class GLStateKeeper
{
public:
    static constexpr int kAttributes = 8;

    GLStateKeeper();
    ~GLStateKeeper();
    GLStateKeeper(const GLStateKeeper&) = delete;
    GLStateKeeper& operator=(const GLStateKeeper&) = delete;

private:
    struct Attribute
    {
        int32_t enabled = 0;
        int32_t size = 4;
        int32_t type = 0;
        int32_t normalized = 0;
        int32_t stride = 0;
        int32_t buffer = 0;
        void* pointer = nullptr;
    };

    int32_t framebuffer = 0;
    int32_t renderbuffer = 0;
    int32_t program = 0;
    int32_t activeTexture = 0;
    int32_t textures[2] = {};
    int32_t arrayBuffer = 0;
    int32_t elementBuffer = 0;
    int32_t viewport[4] = {};
    int32_t scissorBox[4] = {};
    int32_t blendFactors[4] = {};
    int32_t blendEquations[2] = {};
    float blendColour[4] = {};
    float clearColour[4] = {};
    uint8_t colourMask[4] = {};
    uint8_t depthMask = 1;
    int32_t depthFunc = 0;
    int32_t cullFace = 0;
    int32_t frontFace = 0;
    int32_t unpackAlignment = 4;
    int32_t packAlignment = 4;
    uint8_t blend = 0;
    uint8_t depthTest = 0;
    uint8_t cull = 0;
    uint8_t scissorTest = 0;
    uint8_t stencilTest = 0;
    uint8_t dither = 1;
    uint8_t polygonOffset = 0;
    Attribute attributes[kAttributes];
};

} // namespace Pelvane::Video
