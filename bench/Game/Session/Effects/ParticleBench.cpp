// A full particle pool (1023 particles over four templates, one drawn in
// each of the four passes) advanced and turned into quads once a frame,
// against the plain way of writing it: every particle its own heap block,
// every template's quads collected into a fresh vector. Both run the
// manager's own particle maths and report the heap allocations a frame
// (AllocationCounter); drawing is left out, so the figures
// are the particle work alone.
#include "../AllocationCounter.h"
#include "Game/Session/Effects/ParticleManager.h"

#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Render/Models/MeshVertex.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kTemplates = 4;

// Four templates with every kind of motion switched on (gravity, friction,
// spin, wobble, a size cycle), each drawn in its own pass, and an emitter
// that fills the pool at once. The particles live far longer than a run.
std::string ParticleFile()
{
    std::string text = "<particle_file><body>";
    for (int i = 0; i < kTemplates; ++i)
    {
        text += "<particleTemplate name=\"t" + std::to_string(i) + "\" useDepth=\"" + std::to_string(i - 2) +
                "\"><life>3600000</life><gravity>0 -5 0</gravity><friction start=\"1 1 1\" end=\"0.99 0.99 1\"/>"
                "<size startMin=\"10\" startMax=\"30\" endMin=\"2\" endMax=\"6\"/><spin startMin=\"-1\" startMax=\"1\"/>"
                "<cycleX startMin=\"1\" startMax=\"2\"/><rotateCycle start=\"10\" speedStart=\"1\" speedEnd=\"2\"/>"
                "<color startMin=\"20 10 5 31\" startMax=\"31 31 31 31\" endMin=\"0 0 0 0\" endMax=\"5 5 5 5\"/>"
                "</particleTemplate>";
    }
    text += "<emitter name=\"fill\"><life>3600000</life>";
    for (int i = 0; i < kTemplates; ++i)
        text += "<particleSet name=\"t" + std::to_string(i) +
                "\"><particleNumber init=\"255\"/><velocity min=\"-5 -5 0\" max=\"5 5 0\"/></particleSet>";
    text += "<particleSet name=\"t0\"><particleNumber init=\"3\"/></particleSet></emitter></body></particle_file>";
    return text;
}

void ConsumeQuads(const ParticleTemplate&, const Pelvane::MeshVertex* vertices, uint32_t count, void* context)
{
    *static_cast<float*>(context) += vertices[count - 1].position[0];
}

// The manager with its pool full: four templates of 255, 255, 255 and 258
// particles. The folder holding the particle file is removed with it.
class FullPool
{
public:
    FullPool()
    {
        folder = std::filesystem::temp_directory_path() / ("particle-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "particles");
        std::ofstream(folder / "particles/bench.xml") << ParticleFile();
        fs = new Pelvane::NativeFileSystem();
        fs->SetRoot(folder.c_str(), true);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
        Pelvane::RandomGenerator::Global().Seed(1);
        if (particles.Load("particles", "particles/bench.xml"))
        {
            particles.SpawnEffect(Pelvane::HashString("fill", 4), nullptr, false);
            particles.UpdateEffects(kFrame, false);
        }
    }

    ~FullPool()
    {
        particles.Release();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(fs);
        std::filesystem::remove_all(folder);
    }

    bool IsFull() const { return particles.GetLiveParticleCount() == ParticleManager::kUsableParticles; }

    ParticleManager particles;

private:
    std::filesystem::path folder;
    Pelvane::NativeFileSystem* fs = nullptr;
};

void BM_ParticlePool(benchmark::State& state)
{
    FullPool pool;
    if (!pool.IsFull())
    {
        state.SkipWithError("the pool is not full");
        return;
    }
    float sink = 0.0f;
    const uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        pool.particles.UpdateEffects(kFrame, false);
        for (int pass = -1; pass <= 2; ++pass)
            pool.particles.UpdatePass(kFrame, false, pass, &ConsumeQuads, &sink);
        benchmark::DoNotOptimize(sink);
    }
    state.counters["allocs/frame"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
    state.counters["particles"] = pool.particles.GetLiveParticleCount();
}
BENCHMARK(BM_ParticlePool);

// The plain version: the same particles (copied out of the full pool) each in
// a heap block of its own, a vector of them per template, and every
// template's quads gathered into a fresh vector each frame. The particle
// maths is the manager's own, so the two differ only in their memory.
void BM_ParticlePoolNaive(benchmark::State& state)
{
    FullPool pool;
    if (!pool.IsFull())
    {
        state.SkipWithError("the pool is not full");
        return;
    }
    const ParticleManager& manager = pool.particles;
    const std::vector<ParticleTemplate>& templates = manager.GetLibrary().templates;
    std::vector<std::vector<std::unique_ptr<Particle>>> lists(templates.size());
    for (size_t i = 0; i < templates.size(); ++i)
        for (uint32_t index = templates[i].firstParticle; index != 0; index = manager.GetParticle(index)->next)
            lists[i].push_back(std::make_unique<Particle>(*manager.GetParticle(index)));

    ParticleManager::ParticleScreen screen;
    screen.width = 480.0f;
    screen.height = 320.0f;
    screen.mirrorFactor = 0.75f;
    float sink = 0.0f;
    uint64_t live = 0;
    const uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        for (int pass = -1; pass <= 2; ++pass)
        {
            for (size_t i = 0; i < templates.size(); ++i)
            {
                if (templates[i].useDepth != pass - 1)
                    continue;
                std::vector<Pelvane::MeshVertex> quads;
                std::vector<std::unique_ptr<Particle>>& list = lists[i];
                for (size_t at = 0; at < list.size();)
                {
                    Particle& p = *list[at];
                    if (p.remaining <= p.endAt)
                    {
                        list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
                        continue;
                    }
                    Pelvane::MeshVertex quad[6];
                    manager.AdvanceParticle(p, templates[i], kFrame, false, screen, quad);
                    quads.insert(quads.end(), quad, quad + 6);
                    ++at;
                }
                if (!quads.empty())
                    ConsumeQuads(templates[i], quads.data(), static_cast<uint32_t>(quads.size()), &sink);
            }
        }
        benchmark::DoNotOptimize(sink);
    }
    state.counters["allocs/frame"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
    for (const auto& list : lists)
        live += list.size();
    state.counters["particles"] = static_cast<double>(live);
}
BENCHMARK(BM_ParticlePoolNaive);

} // namespace
