// A texture for render tests and benchmarks: 2 x 2 pixels of one colour (or a
// checker of two), uploaded on first bind, counting its binds.
#pragma once

#include "Core/Math/Colour.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/Texture.h"
#include "Render/Models/MeshVertex.h"

#include <vector>

class TestTexture : public Pelvane::Texture
{
public:
    explicit TestTexture(Pelvane::Colour c = Pelvane::Colour::White, uint32_t transparent = 0) : colours{c, c}
    {
        transparency = transparent;
    }
    // A checker: a at the bottom left and top right, b at the other two.
    TestTexture(Pelvane::Colour a, Pelvane::Colour b, uint32_t transparent) : colours{a, b}
    {
        transparency = transparent;
    }
    ~TestTexture() override
    {
        if (glName != 0)
        {
            GLuint name = glName;
            glDeleteTextures(1, &name);
        }
    }

    void Bind() override
    {
        ++binds;
        Texture::Bind();
    }

    int binds = 0;

protected:
    bool Upload() override
    {
        uint8_t pixels[16];
        for (int i = 0; i < 4; ++i)
        {
            const Pelvane::Colour& c = colours[(i % 2 + i / 2) % 2];
            pixels[4 * i] = c.r;
            pixels[4 * i + 1] = c.g;
            pixels[4 * i + 2] = c.b;
            pixels[4 * i + 3] = c.a;
        }
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        glName = name;
        return name != 0;
    }

private:
    Pelvane::Colour colours[2];
};

// Two triangles covering [x0, x1) x [y0, y1) at z = 0 with one colour and
// uv 0..1.
inline std::vector<Pelvane::MeshVertex> MakeRect(float x0, float y0, float x1, float y1, const Pelvane::Colour& c)
{
    const float r = c.r, g = c.g, b = c.b, a = c.a;
    auto v = [&](float x, float y, float u, float w) {
        return Pelvane::MeshVertex{{x, y, 0}, {0, 0, 1}, {r, g, b, a}, {u, w}};
    };
    return {v(x0, y0, 0, 0), v(x1, y0, 1, 0), v(x1, y1, 1, 1), v(x0, y0, 0, 0), v(x1, y1, 1, 1), v(x0, y1, 0, 1)};
}
