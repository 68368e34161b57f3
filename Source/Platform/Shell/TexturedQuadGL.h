// Drawing one texture over the whole viewport with a small program of its
// own: how the platform shows the launch image and a framebuffer of another
// size than the window's, below the render library.
//
// Every piece of GL state a draw changes (program, texture unit and binding,
// vertex attribute 0, array buffer, viewport, blend, depth, cull, scissor,
// stencil, colour mask) is put back as it was, so the render device's own
// record of the GL state stays true. Main thread, with the context current.
#pragma once

#include <cstdint>

namespace Pelvane
{

class TexturedQuadGL
{
public:
    // Where the texture's rows come from.
    enum class Rows
    {
        TopFirst,  // a picture: the first row is the top one
        BottomFirst, // a framebuffer's colour: GL's first row is the bottom one
        TopFirstTurned, // a picture turned a quarter counter-clockwise: its top along the left side
    };

    TexturedQuadGL() = default;
    // Release must have run while the context was current.
    ~TexturedQuadGL() = default;
    TexturedQuadGL(const TexturedQuadGL&) = delete;
    TexturedQuadGL& operator=(const TexturedQuadGL&) = delete;

    // Draws texture stretched over (x, y, width, height) of the bound
    // framebuffer (GL's pixels, from the bottom left). premultipliedOver:
    // blend the texture's premultiplied colour over what is there; otherwise
    // replace it. False (logged once) when the program cannot be built.
    bool Draw(uint32_t texture, int32_t x, int32_t y, int32_t width, int32_t height, Rows rows,
              bool premultipliedOver);

    // Deletes the program.
    void Release();

    // A new RGBA8 texture of width x height (pixels may be null: contents
    // undefined), linear filtering, clamped; 0 (logged) when GL refuses it.
    // The texture binding is left as it was.
    static uint32_t CreateTexture(const uint8_t* pixels, int32_t width, int32_t height);

private:
    bool Build();

    uint32_t program = 0;
    int32_t sLocation = -1;
    int32_t tLocation = -1;
    int32_t samplerLocation = -1;
    bool failed = false;
};

} // namespace Pelvane
