// 500 text labels in a screen, updated by the UI update pass:
//
// - static labels, whose update should cost little more than a visual's
//   (layouts built in the first frame only);
// - labels whose text changes every frame ("Score 1234" counting up), with
//   the layouts built and the texts refreshed counted per frame (no layout
//   may be built again for a new text);
// - the text layouts alone, set to the same texts and laid out, the floor
//   of the second case.
//
// The UI is brought up and shut down by each benchmark, so that those of
// the other files find the manager as they expect it.
#include "BenchUI.h"

#include "Render/Device/RenderDevice.h"
#include "Text/FontManager.h"
#include "Text/TextLayout.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Manager/UIManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using KestUI::ComponentText;
using KestUI::UIManager;
using Pelvane::AsciiString;

namespace
{

constexpr int kColumns = 20;
constexpr int kRows = 25;
constexpr int kLabels = kColumns * kRows;
constexpr float kLabelWidth = 1024.0f / kColumns;
constexpr float kLabelHeight = 768.0f / kRows;
constexpr float kFontSize = 10.0f;
constexpr int kVariants = 8;
constexpr float kDt = 1.0f / 60.0f;
constexpr const char* kFont = "DejaVuSans-Bold.ttf";

// The font manager and the system fonts, once for the program.
// The texts of the changing labels: kVariants frames' worth per label.
const std::vector<AsciiString>& Texts()
{
    static const std::vector<AsciiString> texts = [] {
        std::vector<AsciiString> out;
        for (int v = 0; v < kVariants; ++v)
            for (int i = 0; i < kLabels; ++i)
                out.emplace_back(("Score " + std::to_string(1000 + i * 7 + v)).c_str());
        return out;
    }();
    return texts;
}

// A screen of 500 labels, laid out by a first frame.
struct LabelWorld
{
    LabelWorld()
    {
        BenchUI::StartFonts();
        Pelvane::RenderDevice::GetInstance().SetSize(1024, 768);
        UIManager& manager = UIManager::GetInstance();
        manager.Shutdown();
        UIManager::AddComponentRegistrar(&KestUI::RegisterComponentCreators);
        KestUI::UIProjectConfig config;
        config.createsSimple2D = false;
        config.loadsDefaultTextures = false;
        config.workspaceWidth = 1024;
        config.workspaceHeight = 768;
        config.defaultFont = kFont;
        manager.Init(config, "~iPad");
        manager.SetLayoutTextOnLoad(false);
        KestUI::Component* screen = manager.CreateByType("ComponentScreen");
        manager.GetRoot()->AddChild(screen);
        for (int i = 0; i < kLabels; ++i)
        {
            auto* label = static_cast<ComponentText*>(manager.CreateByType("ComponentText"));
            label->SetPosition({static_cast<float>(i % kColumns) * kLabelWidth,
                                static_cast<float>(i / kColumns) * kLabelHeight, 0});
            label->SetSize(kLabelWidth, kLabelHeight);
            label->FindProperty(AsciiString("fontSize"))->FromString("10");
            label->FindProperty(AsciiString("softShadowSize"))->FromString("0");
            label->SetText(Texts()[static_cast<size_t>(i)]);
            screen->AddChild(label);
            labels.push_back(label);
        }
        screen->FinishLoading();
        manager.Update(kDt);
    }

    ~LabelWorld() { UIManager::GetInstance().Shutdown(); }

    uint32_t Builds() const
    {
        uint32_t n = 0;
        for (const ComponentText* label : labels)
            n += label->GetRebuildCount();
        return n;
    }

    uint32_t Refreshes() const
    {
        uint32_t n = 0;
        for (const ComponentText* label : labels)
            n += label->GetTextRefreshCount();
        return n;
    }

    void Count(benchmark::State& state, uint32_t builds, uint32_t refreshes) const
    {
        const auto frames = static_cast<double>(state.iterations());
        state.counters["builds/frame"] = static_cast<double>(Builds() - builds) / frames;
        state.counters["texts/frame"] = static_cast<double>(Refreshes() - refreshes) / frames;
        state.counters["labels"] = static_cast<double>(labels.size());
    }

    std::vector<ComponentText*> labels;
};

void BM_StaticLabels(benchmark::State& state)
{
    LabelWorld world;
    UIManager& manager = UIManager::GetInstance();
    const uint32_t builds = world.Builds();
    const uint32_t refreshes = world.Refreshes();
    for (auto _ : state)
        manager.Update(kDt);
    world.Count(state, builds, refreshes);
}
BENCHMARK(BM_StaticLabels)->Unit(benchmark::kMicrosecond);

void BM_ChangingLabels(benchmark::State& state)
{
    LabelWorld world;
    UIManager& manager = UIManager::GetInstance();
    const std::vector<AsciiString>& texts = Texts();
    const uint32_t builds = world.Builds();
    const uint32_t refreshes = world.Refreshes();
    size_t frame = 1;
    for (auto _ : state)
    {
        const size_t base = (frame++ % kVariants) * kLabels;
        for (size_t i = 0; i < world.labels.size(); ++i)
            world.labels[i]->SetText(texts[base + i]);
        manager.Update(kDt);
    }
    world.Count(state, builds, refreshes);
}
BENCHMARK(BM_ChangingLabels)->Unit(benchmark::kMicrosecond);

// The same layouts as the labels build, given the same texts each frame.
void BM_TextLayoutsAlone(benchmark::State& state)
{
    BenchUI::StartFonts();
    Pelvane::FontManager& fonts = Pelvane::FontManager::GetInstance();
    Pelvane::FontFace* face = fonts.GetFont(kFont);
    const std::vector<AsciiString>& texts = Texts();
    // Layouts are laid out with the UI's downward y axis, as in the pass.
    const float yDirection = fonts.yDirection;
    fonts.yDirection = -1.0f;
    std::vector<std::unique_ptr<Pelvane::TextLayout>> layouts;
    for (int i = 0; i < kLabels; ++i)
    {
        layouts.push_back(std::make_unique<Pelvane::TextLayout>(
            face, kFontSize, static_cast<int32_t>(kLabelWidth), static_cast<int32_t>(kLabelHeight),
            KestUI::TextAlignHCentre | KestUI::TextAlignBaseline, 1, 1));
        layouts.back()->firstLineTop = true;
        layouts.back()->SetLetterSpacing(1);
        layouts.back()->SetStroke(1.0f, Pelvane::Colour::White);
        layouts.back()->SetText(texts[static_cast<size_t>(i)].CStr());
        layouts.back()->Rebuild();
    }
    size_t frame = 1;
    for (auto _ : state)
    {
        const size_t base = (frame++ % kVariants) * kLabels;
        for (size_t i = 0; i < layouts.size(); ++i)
        {
            layouts[i]->SetText(texts[base + i].CStr());
            layouts[i]->SetFontSize(kFontSize);
            layouts[i]->Rebuild();
            float l, t, r, b;
            layouts[i]->GetBounds(l, t, r, b);
            benchmark::DoNotOptimize(l);
        }
    }
    fonts.yDirection = yDirection;
    state.counters["labels"] = static_cast<double>(layouts.size());
}
BENCHMARK(BM_TextLayoutsAlone)->Unit(benchmark::kMicrosecond);

} // namespace
