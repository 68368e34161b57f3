// Sprites per second through SFML's vertex arrays: the reference for the
// batcher in Simple2DBench.cpp. Same scene: 10,000 textured 4x4 quads over a
// 64x64 target in 3 layers, one texture per layer, drawn in layer order; here
// each layer's vertex array is refilled every frame (the batcher copies every
// sprite every frame too) and drawn with one call, then glFinish.
//
// A program of its own: SFML makes a desktop GL context through GLX, which
// must not share a process with the engine's GLES2 context. It needs an X
// display; 'make bench' runs it on an X server in memory.
#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/Graphics/VertexArray.hpp>
#include <SFML/OpenGL.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{

constexpr int kQuads = 10000;
constexpr int kLayers = 3;
constexpr unsigned kTargetSize = 64;
constexpr float kQuadSize = 4.0f;

// The same 4x4 opaque pattern per layer as the batcher's scene.
bool LoadLayerTexture(sf::Texture& texture, int layer)
{
    const uint8_t shade = static_cast<uint8_t>(60 * layer);
    sf::Uint8 pixels[4 * 16];
    for (int i = 0; i < 64; ++i)
        pixels[i] = (i % 4 == 3) ? 255 : static_cast<uint8_t>(shade + i);
    if (!texture.create(4, 4))
        return false;
    texture.update(pixels);
    return true;
}

// The target and textures, made once: each new SFML context opens another
// connection to the X server and does not always give it back, and the
// benchmark function is called many times.
struct Target
{
    Target()
    {
        ready = target.create(kTargetSize, kTargetSize);
        for (int layer = 0; ready && layer < kLayers; ++layer)
            ready = LoadLayerTexture(textures[layer], layer);
    }

    sf::RenderTexture target;
    sf::Texture textures[kLayers];
    bool ready = false;
};

void BM_SpritesThroughVertexArrays(benchmark::State& state)
{
    static Target made;
    if (!made.ready)
    {
        state.SkipWithError("no render texture (is there an X display?)");
        return;
    }
    sf::RenderTexture& target = made.target;
    sf::Texture* textures = made.textures;
    sf::VertexArray layers[kLayers];
    for (sf::VertexArray& layer : layers)
        layer.setPrimitiveType(sf::Quads);
    // The textures are opaque, and the batcher draws them as opaque draws.
    sf::RenderStates states(sf::BlendNone);
    auto frame = [&] {
        for (int layer = 0; layer < kLayers; ++layer)
        {
            sf::VertexArray& quads = layers[layer];
            quads.clear();
            for (int i = layer; i < kQuads; i += kLayers)
            {
                const float x = static_cast<float>((i * 7) % 60), y = static_cast<float>((i * 13) % 60);
                quads.append(sf::Vertex({x, y}, {0, 0}));
                quads.append(sf::Vertex({x + kQuadSize, y}, {4, 0}));
                quads.append(sf::Vertex({x + kQuadSize, y + kQuadSize}, {4, 4}));
                quads.append(sf::Vertex({x, y + kQuadSize}, {0, 4}));
            }
            states.texture = &textures[layer];
            target.draw(quads, states);
        }
        glFinish();
    };
    // Untimed, as in the batcher's benchmark: the driver compiles its shader
    // variants in the first frame.
    frame();
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * kQuads);
    // A figure for a frame that drew nothing would be worthless: the corner
    // pixel is covered only by layer 0's quads, with their first texel.
    target.display();
    const sf::Color texel = target.getTexture().copyToImage().getPixel(0, 0);
    if (texel != sf::Color(0, 1, 2, 255))
        state.SkipWithError("the vertex arrays drew nothing");
    state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}
BENCHMARK(BM_SpritesThroughVertexArrays)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
