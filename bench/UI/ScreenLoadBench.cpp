// Loading screens by name: the first LoadScreen of a 500-component screen
// (file read, conversion, building, loading events) against a second one,
// which only finds the loaded screen among the manager's records (32 names,
// as a game with a few dozen screens has).
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/ScreenFileConversion.h"
#include "UI/Screens/UIProjectConfig.h"
#include "UI/Screens/UIScreenFile.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

constexpr int kComponents = 500;
constexpr int kOtherRecords = 31;
const char kScreenName[] = "LoadBenchScreen";

// The manager (started here unless another benchmark started it) with the
// screen's file in a mounted temporary folder, wherever the project's root
// path puts it.
class ScreenLoadWorld
{
public:
    ScreenLoadWorld()
    {
        KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
        if (!manager.IsInitialised())
        {
            KestUI::UIProjectConfig config;
            config.createsSimple2D = false;
            config.loadsDefaultTextures = false;
            manager.Init(config, "~default");
        }
        folder = std::filesystem::temp_directory_path() / ("kivastorel-screenload-" + std::to_string(getpid()));
        const std::filesystem::path file = folder / manager.GetScreenFilePath(kScreenName).CStr();
        std::filesystem::create_directories(file.parent_path());
        std::vector<uint8_t> bytes = Compile();
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        data = new Pelvane::NativeFileSystem();
        data->SetRoot(folder.c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(data, 0, 0);
        // Names without files leave empty records.
        for (int i = 0; i < kOtherRecords; ++i)
            manager.LoadScreen(("Other" + std::to_string(i)).c_str());
    }

    ~ScreenLoadWorld()
    {
        Pelvane::FileSystemRegistry::GetInstance().Unmount(data);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    ScreenLoadWorld(const ScreenLoadWorld&) = delete;
    ScreenLoadWorld& operator=(const ScreenLoadWorld&) = delete;

private:
    // 50 groups of ten plain components, each with a name and an event.
    static std::vector<uint8_t> Compile()
    {
        std::string text = "<screen Id=\"bench\" version=\"1.0.0.0\">";
        for (int i = 0; i < kComponents; ++i)
        {
            if (i % 10 == 0)
                text += "<component type=\"Component\" Id=\"group" + std::to_string(i / 10) + "\">";
            text += "<component type=\"Component\" Id=\"item" + std::to_string(i) +
                    "\"><event name=\"OnFirstUpdate\"><command name=\"Log\"><parameter value=\"this\"/>"
                    "</command></event></component>";
            if (i % 10 == 9)
                text += "</component>";
        }
        text += "</screen>";
        TiXmlDocument document;
        document.Parse(text.c_str());
        KestUI::ComponentDescription tree;
        tree.ReadXml(document.FirstChildElement(), 0);
        KestUI::UIScreenFile file;
        if (!KestUI::BuildScreenFile(tree, file))
            std::abort();
        std::vector<uint8_t> bytes;
        file.Write(bytes);
        return bytes;
    }

    std::filesystem::path folder;
    Pelvane::NativeFileSystem* data = nullptr;
};

ScreenLoadWorld& World()
{
    static ScreenLoadWorld world;
    return world;
}

// The screen goes again after each run, so the other benchmarks' passes do
// not walk it.
void BM_LoadScreenFirst(benchmark::State& state)
{
    World();
    KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(manager.LoadScreen(kScreenName));
        state.PauseTiming();
        manager.RemoveScreen(kScreenName);
        state.ResumeTiming();
    }
    state.counters["components"] = kComponents + kComponents / 10 + 1;
}
BENCHMARK(BM_LoadScreenFirst)->Unit(benchmark::kMicrosecond);

void BM_LoadScreenAgain(benchmark::State& state)
{
    World();
    KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
    if (manager.LoadScreen(kScreenName) == nullptr)
    {
        state.SkipWithError("the screen did not load");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.LoadScreen(kScreenName));
    state.counters["records"] = static_cast<double>(manager.GetScreenRecords().size());
    manager.RemoveScreen(kScreenName);
}
BENCHMARK(BM_LoadScreenAgain)->Unit(benchmark::kNanosecond);

} // namespace
