// The classic game's HUD from "StartGame" "CLASSIC" to its first drawn
// frame, in the game under the headless shell on llvmpipe: the command as a
// menu fruit's script runs it (the screens cleared, the HUD screen loaded,
// its number texts laid out once each for the glyph atlas and the glyphs
// flushed), then frames until the HUD is shown, the last one waited for
// until the rasteriser has finished it. Beside it, in the same run:
//   - the same HUD read from its XML with the UI's description reader
//     (file read, XML parse, ComponentDescription::ReadXml);
//   - the floor: the HUD's warm-up texts laid out through TextLayout alone,
//     with each text component's face, size and box, and the glyphs flushed.
// Each start is made from the title menu. Warm: the glyphs are in the atlas
// from the game before. Cold: the atlas is emptied (outside the timing)
// before each start, as at the first game of a run. Between starts the game
// is left and the title menu brought back (outside the timing). The ratios
// are printed at the end.
// A program of its own: the shell's GL context is the only one in it.
#include "../HudFrame/HudScene.h"

#include "Game/App/Flow/GameFlow.h"
#include "Game/App/GameApplication.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "IO/Documents/XmlFile.h"
#include "Image/TextureManager.h"
#include "Platform/Shell/ApplicationShellSDL.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDeviceFrameRenderer.h"
#include "Text/FontManager.h"
#include "Text/TextLayout.h"
#include "UI/Definitions/ComponentDescription.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int kSplashFrames = 60;
// Frames a start or a leave may take before the run is called broken.
constexpr int kFrameLimit = 240;
// The title menu, and the frames its animate-in takes.
constexpr const char* kTitleMenu = "mainscreen";
constexpr int kMenuSettleFrames = 60;

// The warm-up texts of the HUD: the paths and texts the HUD's loading lays
// out (GameScreens.cpp); those the HUD holds make the floor.
constexpr const char* kScorePaths[] = {"top.leftSide.scoreNumber", "middle.blueScore", "middle.blueScore_0",
                                       "middle.redScore", "middle.redScore_0"};
constexpr const char* kTimePaths[] = {"top.rightSide.timeText", "redPlayer.timeText", "bluePlayer.timeText",
                                      "timer.timeText"};
constexpr int kWarmUpTexts = 11;
constexpr const char* kScoreTexts[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
constexpr const char* kTimeTexts[] = {"1:00", "0:59", "0:58", "0:57", "0:56", "0:55",
                                      "0:54", "0:53", "0:52", "0:51", "0:50"};

// One shell for the program (a second one would draw nothing), made on
// first use, its splash run.
class HudWorld
{
public:
    HudWorld()
    {
        options.headless = true;
        options.fixedStep = true;
        options.dataDir = KIVASTOREL_BUILD_DATA_DIR;
        options.saveDir = (std::filesystem::temp_directory_path() / ("hud-bench-" + std::to_string(getpid()))).string();
        services.renderer = &renderer;
        SetWaveService(&waves);
        shell = std::make_unique<ApplicationShellSDL>(options, &GameApplication::Create, services);
        if (!shell->Start())
        {
            error = shell->GetError();
            return;
        }
        for (int i = 0; i < kSplashFrames; ++i)
            Step();
        glFinish();
        started = true;
    }

    ~HudWorld()
    {
        if (started)
            shell->Terminate();
        shell.reset();
        SetWaveService(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(options.saveDir, ignored);
    }

    HudWorld(const HudWorld&) = delete;
    HudWorld& operator=(const HudWorld&) = delete;

    // One pass of the shell's loop: its window events, then the frame.
    void Step()
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            shell->HandleEvent(event);
        shell->DrawFrame();
    }

    // Frames until the test holds; false when it never did.
    template <typename Test>
    bool StepUntil(Test test, int& frames)
    {
        for (frames = 1; frames <= kFrameLimit; ++frames)
        {
            Step();
            if (test())
                return true;
        }
        return false;
    }

    bool started = false;
    std::string error;

private:
    ShellOptions options;
    RenderDeviceFrameRenderer renderer;
    ShellServices services;
    HudScene::QuietWaves waves;
    std::unique_ptr<ApplicationShellSDL> shell;
};

std::unique_ptr<HudWorld> world;

HudWorld* World(benchmark::State& state)
{
    if (!world)
        world = std::make_unique<HudWorld>();
    if (!world->started)
    {
        state.SkipWithError(("the game did not start: " + world->error).c_str());
        return nullptr;
    }
    return world.get();
}

// The means of the runs, for the ratios at the end (seconds).
double startWarm = 0.0;
double startCold = 0.0;
double fromXml = 0.0;
double floorWarm = 0.0;
double floorCold = 0.0;
double floorAllWarm = 0.0;
double floorAllCold = 0.0;
int floorLayouts = 0;
int floorAllLayouts = 0;

bool ShowTitleMenu(HudWorld& w)
{
    GetGameAppServices().ShowStartScreens();
    for (int i = 0; i < kMenuSettleFrames; ++i)
        w.Step();
    KestUI::ComponentScreen* menu = KestUI::UIManager::GetInstance().FindScreen(kTitleMenu);
    return menu != nullptr && menu->IsEnabled();
}

// Leaves the game, waits until the HUD has gone and brings the title menu
// back as the results' menu fruit does, its animate-in run out: each start
// begins where a player's does.
bool LeaveToMenu(HudWorld& w)
{
    int frames = 0;
    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    // The menu's animate-out removes it at its end: that comes first.
    if (!w.StepUntil([&ui] { return ui.FindScreen(kTitleMenu) == nullptr; }, frames))
    {
        std::fprintf(stderr, "the title menu did not go when the game started\n");
        return false;
    }
    LeaveGame();
    if (!w.StepUntil([&ui] { return ui.FindScreen(HudScene::ClassicHudName()) == nullptr; }, frames))
    {
        std::fprintf(stderr, "the HUD did not go\n");
        return false;
    }
    return ShowTitleMenu(w);
}

void RunStartToFirstHudFrame(benchmark::State& state, bool cold, double& mean)
{
    HudWorld* w = World(state);
    if (w == nullptr)
        return;
    if (!ShowTitleMenu(*w))
    {
        state.SkipWithError("the title menu did not come");
        return;
    }
    double total = 0.0;
    double commandTotal = 0.0;
    double nextFrameTotal = 0.0;
    int frames = 0;
    uint64_t layouts = 0;
    double texturesMade = 0.0;
    for (auto _ : state)
    {
        if (cold)
            FontManager::GetInstance().Refresh();
        const size_t texturesBefore = TextureManager::GetInstance().GetEntryCount();
        // The menu's frames are finished before the clock starts.
        glFinish();
        const Clock::time_point start = Clock::now();
        HudScene::RunStartClassic();
        const Clock::time_point commandDone = Clock::now();
        const bool shown = w->StepUntil([] { return HudScene::ShownClassicHud() != nullptr; }, frames);
        glFinish();
        const Clock::time_point end = Clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        commandTotal += std::chrono::duration<double>(commandDone - start).count();
        if (!shown)
        {
            state.SkipWithError("the classic HUD was not shown after \"StartGame\" \"CLASSIC\"");
            return;
        }
        layouts = HudScene::CountTextLayouts(HudScene::ShownClassicHud());
        texturesMade += static_cast<double>(TextureManager::GetInstance().GetEntryCount()) -
                        static_cast<double>(texturesBefore);
        // The frame after, for what a frame of the game costs by itself.
        w->Step();
        glFinish();
        nextFrameTotal += std::chrono::duration<double>(Clock::now() - end).count();
        if (!LeaveToMenu(*w))
        {
            state.SkipWithError("the HUD did not go, or the title menu did not come, when the game was left");
            return;
        }
    }
    const double n = static_cast<double>(state.iterations());
    mean = total / n;
    state.counters["frames"] = frames;
    state.counters["text layouts"] = static_cast<double>(layouts);
    state.counters["command ms"] = commandTotal / n * 1000.0;
    state.counters["next frame ms"] = nextFrameTotal / n * 1000.0;
    // Textures the start brought into the texture cache (those the HUD
    // holds come again at every start when leaving let them go).
    state.counters["textures"] = texturesMade / n;
}

void BM_StartClassicToFirstHudFrameWarm(benchmark::State& state)
{
    RunStartToFirstHudFrame(state, false, startWarm);
}
BENCHMARK(BM_StartClassicToFirstHudFrameWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_StartClassicToFirstHudFrameCold(benchmark::State& state)
{
    RunStartToFirstHudFrame(state, true, startCold);
}
BENCHMARK(BM_StartClassicToFirstHudFrameCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

uint32_t CountNodes(const KestUI::ComponentDescription* node)
{
    uint32_t count = 1;
    for (const KestUI::ComponentDescription* child = node->GetFirstChild(); child != nullptr;
         child = child->GetNextSibling())
        count += CountNodes(child);
    return count;
}

void BM_ClassicHudFromXml(benchmark::State& state)
{
    if (World(state) == nullptr)
        return;
    const std::string path = std::string(KIVASTOREL_SOURCE_DATA_DIR "/screens/") + HudScene::ClassicHudName() + ".xml";
    uint32_t components = 0;

    double total = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        TiXmlDocument document;
        if (bytes.empty() || !XmlFile::LoadFromMemory(document, reinterpret_cast<const uint8_t*>(bytes.data()),
                                                      static_cast<uint32_t>(bytes.size())))
        {
            state.SkipWithError(("cannot read " + path).c_str());
            return;
        }
        KestUI::ComponentDescription tree;
        if (tree.ReadXml(document.FirstChildElement(), 0) == 0)
        {
            state.SkipWithError(("no screen in " + path).c_str());
            return;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        components = CountNodes(&tree);
    }
    fromXml = total / static_cast<double>(state.iterations());
    state.counters["components"] = components;
}
BENCHMARK(BM_ClassicHudFromXml)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A warm-up text of the HUD as its component lays it out.
struct FloorText
{
    FontFace* face = nullptr;
    float fontSize = 0.0f;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t flags = 0;
    const char* const* texts = nullptr;
};

// The HUD's warm-up texts, read from the HUD loaded for a moment: those it
// holds, or (all) every one the warm-up asks for, nine paths of eleven
// texts, those the HUD lacks laid out as its first warm-up text is.
std::vector<FloorText> FloorTexts(bool all)
{
    const int32_t mode = game_work.gameMode;
    game_work.gameMode = HudScene::kClassicMode;
    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    const bool wasThere = ui.FindScreen(HudScene::ClassicHudName()) != nullptr;
    std::vector<FloorText> found;
    std::vector<const char* const*> missing;
    if (KestUI::Component* hud = GetIngameHudScreen())
    {
        auto add = [&](const char* path, const char* const* texts) {
            KestUI::Component* c = hud->FindComponent(AsciiString(path));
            if (c == nullptr || !c->IsOfType(&KestUI::ComponentTypes::ComponentText))
            {
                missing.push_back(texts);
                return;
            }
            auto* text = static_cast<KestUI::ComponentText*>(c);
            FloorText floor;
            floor.face = FontManager::GetInstance().GetFont(text->ResolveFontName().CStr());
            floor.fontSize = text->GetFontSize();
            floor.width = static_cast<int32_t>(text->GetWidth());
            floor.height = static_cast<int32_t>(text->GetHeight());
            floor.flags = text->GetAlignmentFlags();
            floor.texts = texts;
            found.push_back(floor);
        };
        for (const char* path : kScorePaths)
            add(path, kScoreTexts);
        for (const char* path : kTimePaths)
            add(path, kTimeTexts);
    }
    if (all && !found.empty())
    {
        for (const char* const* texts : missing)
        {
            FloorText floor = found.front();
            floor.texts = texts;
            found.push_back(floor);
        }
    }
    if (!wasThere)
        ui.RemoveScreen(HudScene::ClassicHudName());
    game_work.gameMode = mode;
    return found;
}

void RunFloor(benchmark::State& state, bool cold, bool all, double& mean, int& layouts)
{
    if (World(state) == nullptr)
        return;
    const std::vector<FloorText> floor = FloorTexts(all);
    if (floor.empty())
    {
        state.SkipWithError("the classic HUD holds none of the warm-up texts");
        return;
    }
    const std::vector<float>& sizes = KestUI::UIManager::GetInstance().GetPreferredFontSizes();
    double total = 0.0;
    for (auto _ : state)
    {
        if (cold)
            FontManager::GetInstance().Refresh();
        const Clock::time_point start = Clock::now();
        for (const FloorText& text : floor)
        {
            TextLayout layout(text.face, text.fontSize, text.width, text.height, text.flags, 0, 0,
                              sizes.empty() ? nullptr : &sizes);
            for (int i = 0; i < kWarmUpTexts; ++i)
            {
                layout.SetText(text.texts[i]);
                layout.SetFontSize(text.fontSize);
                layout.Rebuild();
            }
        }
        FontManager::GetInstance().FlushGlyphAtlas();
        glFinish();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    mean = total / static_cast<double>(state.iterations());
    layouts = static_cast<int>(floor.size()) * kWarmUpTexts;
    state.counters["layouts"] = layouts;
}

// The texts the HUD holds.
void BM_FloorHudTextsThroughTextLayoutWarm(benchmark::State& state)
{
    RunFloor(state, false, false, floorWarm, floorLayouts);
}
BENCHMARK(BM_FloorHudTextsThroughTextLayoutWarm)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_FloorHudTextsThroughTextLayoutCold(benchmark::State& state)
{
    RunFloor(state, true, false, floorCold, floorLayouts);
}
BENCHMARK(BM_FloorHudTextsThroughTextLayoutCold)->UseManualTime()->Unit(benchmark::kMicrosecond);

// All 99 the warm-up asks for.
void BM_FloorAllWarmUpTextsThroughTextLayoutWarm(benchmark::State& state)
{
    RunFloor(state, false, true, floorAllWarm, floorAllLayouts);
}
BENCHMARK(BM_FloorAllWarmUpTextsThroughTextLayoutWarm)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_FloorAllWarmUpTextsThroughTextLayoutCold(benchmark::State& state)
{
    RunFloor(state, true, true, floorAllCold, floorAllLayouts);
}
BENCHMARK(BM_FloorAllWarmUpTextsThroughTextLayoutCold)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    GameApplication::NameTheProgram();
    // The game's headless runs hear nothing.
    setenv("ALSOFT_DRIVERS", "null", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    world.reset();
    if (startWarm > 0.0 && fromXml > 0.0 && floorWarm > 0.0)
    {
        std::printf("\"StartGame\" \"CLASSIC\" to the HUD's first drawn frame, glyphs in the atlas: %.2f ms\n",
                    startWarm * 1000.0);
        std::printf("  x %.1f the HUD read from its XML (%.3f ms)\n", startWarm / fromXml, fromXml * 1000.0);
        std::printf("  x %.1f the floor, the HUD's %d warm-up texts through TextLayout (%.3f ms)\n",
                    startWarm / floorWarm, floorLayouts, floorWarm * 1000.0);
        if (floorAllWarm > 0.0)
            std::printf("  x %.1f all %d texts the warm-up asks for through TextLayout (%.3f ms)\n",
                        startWarm / floorAllWarm, floorAllLayouts, floorAllWarm * 1000.0);
    }
    if (startCold > 0.0 && floorCold > 0.0)
    {
        std::printf("the same with the glyph atlas emptied before: %.2f ms\n", startCold * 1000.0);
        std::printf("  x %.1f the floor with the atlas emptied (%.3f ms)\n", startCold / floorCold,
                    floorCold * 1000.0);
        if (floorAllCold > 0.0)
            std::printf("  x %.1f all %d warm-up texts with the atlas emptied (%.3f ms)\n", startCold / floorAllCold,
                        floorAllLayouts, floorAllCold * 1000.0);
    }
    return 0;
}
