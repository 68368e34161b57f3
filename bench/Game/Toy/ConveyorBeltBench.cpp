// The belt's frame over 50 and 200 carried fruit, beside the object
// manager's plain update of the same fruit, with the ratio of the two and
// the belt's heap allocations counted (there must be none).
#include "AllocationCounter.h"
#include "Core/Math/RandomGenerator.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectHeap.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Toy/ConveyorBeltMode.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace
{

constexpr float kFrame = 1.0f / 60.0f;

// A belt of radius 375 whose centre lies left of the screen, so that its arc
// crosses the screen's left part, and n fruit of belt side 2 along the
// visible arc.
class BeltRig
{
public:
    // The order matters: the fruit list must be on disk and mounted before LoadInfo, and the heap,
    // the manager and its creator must be ready before the first CreateObject.
    explicit BeltRig(int n)
    {
        folder = std::filesystem::temp_directory_path() / ("pelvane-belt-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "Config");
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before LoadInfo reads it. Its two entries match the types 0 and 1 given to the fruit
        // below.
        std::ofstream(folder / "Config/fruitlist.xml") << "<?xml version=\"1.0\"?>\n<fruitInfoFile>\n"
                                                          "<FruitInfo name=\"apple\" score=\"1\" chance=\"10\"/>\n"
                                                          "<FruitInfo name=\"banana\" score=\"1\" chance=\"10\"/>\n"
                                                          "</fruitInfoFile>\n";
        fs = new Pelvane::NativeFileSystem;
        fs->SetRoot(folder.c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
        Fruit::LoadInfo();
        // Room for 200 fruit: more than a game ever has at once.
        ObjectHeap::Create(4 * ObjectHeap::kDefaultSize);
        objects().Setup(kObjectTypeCount, ObjectManager::kDefaultArenaSize);
        objects().SetCreator(&GameObjectFactory);
        InstallFruit();
        Pelvane::RandomGenerator::Global().Seed(9);

        // The folder holds no file of this name, so the geometry, phase and speed are set by hand
        // afterwards.
        mode.LoadProperties("none.xml");
        mode.SelectSide(1);
        // The arc's rightmost point is at x = -555 + 375 = -180. Place repeats this centre and
        // radius as plain numbers, so both must change together.
        mode.SetBeltGeometry(Pelvane::Vector3{-555.0f, 0.0f, 0.0f}, 375.0f, 11.25f);
        mode.SetPhase(ConveyorBeltPhaseRunning);
        mode.SetSpeed(0.1f);
        for (int i = 0; i < n; ++i)
        {
            auto* fruit = static_cast<Fruit*>(objects().CreateObject(0));
            fruit->Init(0, i % 2, nullptr);
            fruit->SetOwner(2);
            // A borrowed pointer, as the object manager made the fruit and clears it. Place goes
            // through the list before every frame, so each fruit must live as long as the rig.
            fruits.push_back(fruit);
        }
        Place();
    }

    ~BeltRig()
    {
        // The fruit go first, while the manager, the heap and the fruit info they came from still
        // exist.
        objects().ClearAll();
        objects().Reset();
        ObjectHeap::Destroy();
        UnregisterGameObjectKind(-1);
        Fruit::UnloadInfo();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(fs);
        // With an error code remove_all reports failure instead of throwing, which in a destructor
        // would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Every fruit back to its place on the visible arc, standing still.
    void Place()
    {
        const size_t n = fruits.size();
        for (size_t i = 0; i < n; ++i)
        {
            // Angles run evenly from -0.4 up to, but not including, 0.4 radians. The first fruit
            // stands at about (-209.6, -146.0) and the one at n/2 at (-180, 0); with 50 fruit the
            // last angle is 0.384.
            const double a = -0.4 + 0.8 * static_cast<double>(i) / static_cast<double>(n);
            Fruit* fruit = fruits[i];
            fruit->position = Pelvane::Vector3{static_cast<float>(-555.0 + 375.0 * std::cos(a)),
                                               static_cast<float>(375.0 * std::sin(a)), 0.0f};
            // Motion left over from the previous frame would otherwise carry into the next, and
            // the frames would no longer measure the same work.
            fruit->velocity = Pelvane::Vector3{0.0f, 0.0f, 0.0f};
            fruit->gravity = Pelvane::Vector3{0.0f, 0.0f, 0.0f};
            fruit->launchDelay = 0.0f;
        }
    }

    static ObjectManager& objects() { return ObjectManager::GetInstance(); }

    ConveyorBeltMode mode;
    std::vector<Fruit*> fruits;
    std::filesystem::path folder;
    Pelvane::NativeFileSystem* fs = nullptr;
};

void BM_BeltFrame(benchmark::State& state)
{
    BeltRig rig(static_cast<int>(state.range(0)));
    using Clock = std::chrono::steady_clock;
    double belt = 0.0;
    double plain = 0.0;
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        // Putting the fruit back is kept out of the library's time, which then covers the belt and
        // the plain update together. The clock readings below split the two.
        state.PauseTiming();
        rig.Place();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        // Read directly around UpdateBelt, so allocations made by Place or UpdateAll are not
        // charged to the belt.
        const uint64_t before = AllocationCount();
        rig.mode.UpdateBelt(kFrame);
        allocations += AllocationCount() - before;
        const auto t1 = Clock::now();
        BeltRig::objects().UpdateAll(kFrame);
        const auto t2 = Clock::now();
        belt += std::chrono::duration<double, std::nano>(t1 - t0).count();
        plain += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    // The sums are in nanoseconds: 3,000,000 over 1000 frames is 3000 per frame, shown as 3
    // microseconds.
    state.counters["belt_us"] = belt / n / 1000.0;
    state.counters["update_all_us"] = plain / n / 1000.0;
    // Both sums cover the same frames, so their number cancels out.
    state.counters["belt_over_update_all"] = belt / plain;
    state.counters["belt_allocs_per_frame"] = static_cast<double>(allocations) / n;
    // Counted after the last frame, so a fruit lost on the way would show as less than the 50 or
    // 200 asked for.
    state.counters["fruit"] = static_cast<double>(BeltRig::objects().CountObjects(0));
}
BENCHMARK(BM_BeltFrame)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
