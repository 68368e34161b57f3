/*
 * Measures where a frame's time goes and feeds it to the UI's profiler. SetupProfiler creates one
 * FrameMeasure per name and hooks the application's update and render events; the hooks and
 * ProfilerPassTimer add microseconds to a shared set of sums. OnPostRender turns the sums into
 * milliseconds, queues them and clears them for the next frame. The pointer to the producers
 * doubles as the on switch: while it is null, the timers and the display lookup do nothing.
 */
#include "Game/App/Debug/ProfilerSetup.h"

#include "Core/Log.h"
#include "Core/Shell/ApplicationEvents.h"
#include "Game/App/Debug/DebugKeyBindings.h"
#include "IO/Saving/KeyValueFile.h"
#include "UI/Components/Debug/ComponentProfileBar.h"
#include "UI/Debug/Profiler.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <array>
#include <chrono>
#include <cstring>
#include <memory>

namespace
{

using Pelvane::AsciiString;
using Pelvane::ApplicationEvents;

constexpr const char* kSwitch = "profiler";
constexpr const char* kReportAction = "ShowProfilingReport";
// A full bar: one frame at 60 frames a second, in milliseconds.
constexpr float kFullBarMs = 16.7f;
constexpr float kBarWidth = 200.0f;
constexpr float kBarHeight = 120.0f;

// Indexes kNames, the measures and the sums alike, so a new entry goes before MeasureCount and
// needs its name at the same place in kNames.
enum Measure : size_t
{
    MeasureFrame,
    MeasureUpdate,
    MeasureRender,
    MeasureUIUpdate,
    MeasureUIDraw,
    MeasureCount,
};
constexpr std::array<const char*, MeasureCount> kNames = {"frame", "update", "render", "uiUpdate", "uiDraw"};

int64_t NowMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One measure: its channel keeps the last value, its display is a profile
// bar made when the report first asks for it.
class FrameMeasure final : public KestUI::IProfilerChannel, public KestUI::IProfilerDisplay
{
public:
    explicit FrameMeasure(const char* measureName) : name(measureName) {}
    ~FrameMeasure() override
    {
        // A bar lent to the report belongs to the tree until it comes back.
        if (bar != nullptr && bar->GetParent() == nullptr)
            delete bar;
    }

    void OnValue(const Json::Value& value) override { lastValue = value.asFloat(); }
    void OnFrameEnd() override {}

    // Gives null until the UI manager is initialised, and a later request tries again; once made,
    // the same bar is returned each time.
    KestUI::Component* GetDisplayComponent() override
    {
        KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
        if (bar == nullptr && ui.IsInitialised())
        {
            KestUI::Component* made = ui.CreateComponent(nullptr, KestUI::ComponentTypes::ComponentProfileBar, name);
            if (made != nullptr && made->IsOfType(&KestUI::ComponentTypes::ComponentProfileBar))
            {
                bar = static_cast<KestUI::ComponentProfileBar*>(made);
                bar->SetSize(kBarWidth, kBarHeight);
                bar->FinishLoading();
            }
            else
            {
                // Reached with null as well as with a component of the wrong type; deleting null
                // does nothing.
                delete made;
                PELVANE_LOG_WARNING("Profiler: the bar of \"%s\" could not be made", name);
            }
        }
        return bar;
    }
    // The bar is kept for the next report; the destructor deletes it if it has no parent by then.
    void ReleaseDisplayComponent(KestUI::Component*) override {}
    void OnSample(uint32_t, const AsciiString&, const Json::Value& value) override
    {
        // A sample of 8.35 ms sets the bar to 0.5. Samples that come before the bar is made are
        // dropped.
        if (bar != nullptr)
            bar->SetPercentageValue(value.asFloat() / kFullBarMs);
    }

    float GetLastValue() const { return lastValue; }
    KestUI::ComponentProfileBar* GetBar() const { return bar; }

private:
    const char* name;
    float lastValue = 0.0f;
    KestUI::ComponentProfileBar* bar = nullptr;
};

// Everything the switch makes; lives until exit, made before the profiler so
// that it outlives it (the profiler's report hands displays back as it goes).
struct ProfilerProducers
{
    ProfilerProducers()
    {
        for (size_t i = 0; i < MeasureCount; ++i)
            measures[i] = std::make_unique<FrameMeasure>(kNames[i]);
    }

    std::array<std::unique_ptr<FrameMeasure>, MeasureCount> measures;
    // Microseconds accumulated in the frame being measured.
    std::array<int64_t, MeasureCount> spent{};
    int64_t updateStart = 0;
    int64_t renderStart = 0;
    int64_t lastFrameEnd = 0;
};

// Set once by SetupProfiler and not cleared. The event hooks use it without a test, so it must be
// set before they are registered.
ProfilerProducers* producers = nullptr;

void OnShowReport(const Pelvane::InputEvent&)
{
    KestUI::Profiler::ShowReport();
}

void OnPreUpdate(float)
{
    producers->updateStart = NowMicroseconds();
}

void OnPostUpdate(float)
{
    // Added, not assigned, because a frame may run several updates.
    producers->spent[MeasureUpdate] += NowMicroseconds() - producers->updateStart;
}

void OnPreRender()
{
    producers->renderStart = NowMicroseconds();
}

// The frame's measures are queued here and delivered by the profiler's flush
// at the frame's end.
void OnPostRender()
{
    const int64_t now = NowMicroseconds();
    ProfilerProducers& p = *producers;
    p.spent[MeasureRender] += now - p.renderStart;
    // The first frame has no earlier end to measure from and reports 0.
    p.spent[MeasureFrame] = p.lastFrameEnd != 0 ? now - p.lastFrameEnd : 0;
    p.lastFrameEnd = now;
    KestUI::Profiler& profiler = KestUI::Profiler::GetInstance();
    const AsciiString label("ms");
    for (size_t i = 0; i < MeasureCount; ++i)
    {
        // A sum of 16700 becomes 16.7; dividing by a double keeps the fraction.
        const double ms = static_cast<double>(p.spent[i]) / 1000.0;
        const AsciiString name(kNames[i]);
        profiler.QueueValue(name, ms);
        profiler.QueueSample(name, label, ms);
        // UI time recorded after this point counts towards the next frame.
        p.spent[i] = 0;
    }
}

} // namespace

bool SetupProfiler(const Pelvane::KeyValueFile& debugSettings)
{
    if (producers != nullptr)
        return true;
    if (!debugSettings.GetBool(kSwitch))
        return false;
    // The UI manager first, so that it outlives the measures' bars.
    KestUI::UIManager::GetInstance();
    static ProfilerProducers made;
    KestUI::Profiler& profiler = KestUI::Profiler::GetInstance();
    producers = &made;
    for (size_t i = 0; i < MeasureCount; ++i)
    {
        const AsciiString name(kNames[i]);
        // The profiler gets plain pointers; the measures stay owned by the producers.
        profiler.SetChannel(name, made.measures[i].get());
        profiler.AddListener(name, made.measures[i].get());
    }
    ApplicationEvents& hub = ApplicationEvents::GetInstance();
    hub.PreUpdateEvent.Register(Pelvane::Delegate1<void, float>(&OnPreUpdate));
    hub.PostUpdateEvent.Register(Pelvane::Delegate1<void, float>(&OnPostUpdate));
    hub.PreRenderEvent.Register(Pelvane::Delegate<void>(&OnPreRender));
    hub.PostRenderEvent.Register(Pelvane::Delegate<void>(&OnPostRender));
    KeepActionBound(kReportAction, Pelvane::InputDelegate(&OnShowReport));
    PELVANE_LOG_INFO("Profiler on: \"%s\" opens the report", kReportAction);
    return true;
}

bool IsProfilerSwitchedOn()
{
    return producers != nullptr;
}

// Compares the text of the names, case included. The display returned belongs to the producers and
// must not be deleted.
KestUI::IProfilerDisplay* GetProfilerDisplay(const char* name)
{
    if (producers == nullptr || name == nullptr)
        return nullptr;
    for (size_t i = 0; i < MeasureCount; ++i)
        if (std::strcmp(kNames[i], name) == 0)
            return producers->measures[i].get();
    return nullptr;
}

// Does not read the clock while the profiler is off.
ProfilerPassTimer::ProfilerPassTimer(ProfilerPass timed)
    : pass(timed), start(producers != nullptr ? NowMicroseconds() : 0)
{
}

ProfilerPassTimer::~ProfilerPassTimer()
{
    if (producers == nullptr)
        return;
    // Several scopes in a frame add up, which is how the draw passes of all layers become one
    // value.
    const Measure measure = pass == ProfilerPass::UIUpdate ? MeasureUIUpdate : MeasureUIDraw;
    producers->spent[measure] += NowMicroseconds() - start;
}
