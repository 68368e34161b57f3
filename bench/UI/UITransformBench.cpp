// UITransform's Build, Multiply and Invert on identity, translation, planar
// and 3-D inputs, against glm's mat4 product and inverse on the same
// matrices. The kind tag lets the UI skip work for the common cases. The
// planar case (rotation, scale and offset in the screen's plane) is what
// the UI builds, and Invert takes its closed form; the 3-D case is the
// planar one tilted about x and y, which only the elimination inverts, and
// shows what a plain 4 x 4 costs either way.
#include "Core/Math/Vector3.h"
#include "UI/Values/UITransform.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <array>
#include <cmath>
#include <cstring>

using KestUI::UITransform;
using Pelvane::Vector3;

namespace
{

constexpr int kInputs = 64;

enum Case
{
    kIdentity = 0,
    kTranslation = 1,
    kPlanar = 2,
    kSpatial = 3,
};

const char* CaseName(int c)
{
    return c == kIdentity ? "identity" : c == kTranslation ? "translation" : c == kPlanar ? "planar" : "3-D";
}

struct BuildInput
{
    Vector3 position;
    float rotation;
    Vector3 scale;
};

// The 3-D case builds as the planar one: Build makes planar transforms only.
std::array<BuildInput, kInputs> BuildInputs(int c)
{
    std::array<BuildInput, kInputs> inputs{};
    for (int i = 0; i < kInputs; ++i)
    {
        const float f = static_cast<float>(i);
        if (c == kIdentity)
            inputs[i] = {{0, 0, 0}, 0, {1, 1, 1}};
        else if (c == kTranslation)
            inputs[i] = {{f, 2 * f + 1, 0}, 0, {1, 1, 1}};
        else
            inputs[i] = {{f, 2 * f + 1, 0}, 5 + f, {1.5f + f * 0.01f, 0.75f, 1}};
    }
    return inputs;
}

std::array<UITransform, kInputs> Transforms(int c)
{
    const std::array<BuildInput, kInputs> inputs = BuildInputs(c);
    std::array<UITransform, kInputs> out{};
    for (int i = 0; i < kInputs; ++i)
    {
        UITransform::Build(out[i], inputs[i].position, inputs[i].rotation, inputs[i].scale);
        if (c == kSpatial)
        {
            // Tilted by 10 to 40 degrees about x and 5 to 20 about y: every
            // element of the 3 x 3 block is set, and the depth offset too.
            const float f = static_cast<float>(i) / kInputs;
            const float tilt = 0.17f + 0.52f * f, turn = 0.09f + 0.26f * f;
            Pelvane::Matrix4& m = out[i].matrix;
            Pelvane::Matrix4::RotateX(m, std::sin(tilt), std::cos(tilt));
            Pelvane::Matrix4::RotateY(m, std::sin(turn), std::cos(turn));
            m.m[14] = 3.0f + f;
            out[i].kind = KestUI::UITransformKind::General;
        }
    }
    return out;
}

std::array<glm::mat4, kInputs> GlmMatrices(int c)
{
    const std::array<UITransform, kInputs> transforms = Transforms(c);
    std::array<glm::mat4, kInputs> out{};
    for (int i = 0; i < kInputs; ++i)
        std::memcpy(glm::value_ptr(out[i]), transforms[i].matrix.m, sizeof(float) * 16);
    return out;
}

void BM_UITransform_Build(benchmark::State& state)
{
    const int c = static_cast<int>(state.range(0));
    const std::array<BuildInput, kInputs> inputs = BuildInputs(c);
    UITransform out;
    int i = 0;
    for (auto _ : state)
    {
        const BuildInput& in = inputs[i];
        UITransform::Build(out, in.position, in.rotation, in.scale);
        benchmark::DoNotOptimize(out);
        i = (i + 1) % kInputs;
    }
    state.SetLabel(CaseName(c));
}
BENCHMARK(BM_UITransform_Build)->DenseRange(0, 2);

void BM_UITransform_Multiply(benchmark::State& state)
{
    const int c = static_cast<int>(state.range(0));
    const std::array<UITransform, kInputs> a = Transforms(c);
    const std::array<UITransform, kInputs> b = Transforms(c);
    UITransform out;
    int i = 0;
    for (auto _ : state)
    {
        UITransform::Multiply(out, a[i], b[(i + 7) % kInputs]);
        benchmark::DoNotOptimize(out);
        i = (i + 1) % kInputs;
    }
    state.SetLabel(CaseName(c));
}
BENCHMARK(BM_UITransform_Multiply)->DenseRange(0, 3);

void BM_UITransform_Invert(benchmark::State& state)
{
    const int c = static_cast<int>(state.range(0));
    const std::array<UITransform, kInputs> in = Transforms(c);
    UITransform out;
    if (c == kSpatial)
    {
        // The 3-D inputs must reach the elimination: Invert's answer is then
        // the elimination's, bit for bit.
        for (const UITransform& transform : in)
        {
            UITransform eliminated;
            if (!UITransform::Invert(out, transform) || !UITransform::InvertByElimination(eliminated, transform) ||
                std::memcmp(out.matrix.m, eliminated.matrix.m, sizeof out.matrix.m) != 0)
            {
                state.SkipWithError("a 3-D input does not take the elimination");
                return;
            }
        }
    }
    int i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(UITransform::Invert(out, in[i]));
        benchmark::DoNotOptimize(out);
        i = (i + 1) % kInputs;
    }
    state.SetLabel(CaseName(c));
}
BENCHMARK(BM_UITransform_Invert)->DenseRange(0, 3);

// glm stores columns; the same 16 floats read as columns give the
// transpose, whose product and inverse cost the same.
void BM_GlmMat4_Product(benchmark::State& state)
{
    const int c = static_cast<int>(state.range(0));
    const std::array<glm::mat4, kInputs> a = GlmMatrices(c);
    const std::array<glm::mat4, kInputs> b = GlmMatrices(c);
    glm::mat4 out(1.0f);
    int i = 0;
    for (auto _ : state)
    {
        out = b[(i + 7) % kInputs] * a[i];
        benchmark::DoNotOptimize(out);
        i = (i + 1) % kInputs;
    }
    state.SetLabel(CaseName(c));
}
BENCHMARK(BM_GlmMat4_Product)->DenseRange(0, 3);

void BM_GlmMat4_Inverse(benchmark::State& state)
{
    const int c = static_cast<int>(state.range(0));
    const std::array<glm::mat4, kInputs> in = GlmMatrices(c);
    glm::mat4 out(1.0f);
    int i = 0;
    for (auto _ : state)
    {
        out = glm::inverse(in[i]);
        benchmark::DoNotOptimize(out);
        i = (i + 1) % kInputs;
    }
    state.SetLabel(CaseName(c));
}
BENCHMARK(BM_GlmMat4_Inverse)->DenseRange(0, 3);

} // namespace
