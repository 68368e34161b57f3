// The profiler switch of the debug settings: the shipped settings leave the
// profiler unmade and the frame's events unheard; "profiler = 1" makes it
// with its five measures, fed once a frame from the frame's events.
//
// The switched-on case runs in a child process: the program's profiler,
// once made, lives until exit, and the other tests of this program must
// find it unmade.
#include "Game/App/Debug/ProfilerSetup.h"

#include "Core/Shell/ApplicationEvents.h"
#include "IO/Saving/KeyValueFile.h"
#include "UI/Debug/Profiler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

Pelvane::KeyValueFile Settings(const std::string& text)
{
    Pelvane::KeyValueFile file;
    file.Parse(text.c_str(), static_cast<uint32_t>(text.size()));
    return file;
}

// One frame of the shell's events.
void RunFrame()
{
    Pelvane::ApplicationEvents& hub = Pelvane::ApplicationEvents::GetInstance();
    hub.RunUpdateSubStep(1.0f / 60.0f, [](float) {});
    hub.RunRenderStep([] {});
    hub.RaiseProfilerEndFrame();
}

struct SampleLog : KestUI::IProfilerDisplay
{
    KestUI::Component* GetDisplayComponent() override { return nullptr; }
    void ReleaseDisplayComponent(KestUI::Component*) override {}
    void OnSample(uint32_t frame, const Pelvane::AsciiString& label, const Json::Value& value) override
    {
        frames.push_back(frame);
        labelsMs = labelsMs && label == "ms";
        valuesOk = valuesOk && value.isDouble() && value.asDouble() >= 0.0;
    }
    std::vector<uint32_t> frames;
    bool labelsMs = true;
    bool valuesOk = true;
};

// The switched-on checks; the exit code names the first that failed.
int SwitchedOn()
{
    if (!SetupProfiler(Settings("profiler = 1\n")) || !IsProfilerSwitchedOn() || !KestUI::Profiler::IsCreated())
        return 10;
    KestUI::Profiler& profiler = KestUI::Profiler::GetInstance();
    for (const char* name : {"frame", "update", "render", "uiUpdate", "uiDraw"})
    {
        const auto* listeners = profiler.FindListeners(name);
        if (profiler.FindChannel(name) == nullptr || listeners == nullptr || listeners->size() != 1 ||
            (*listeners)[0] != GetProfilerDisplay(name))
            return 11;
    }
    // Setting up again changes nothing.
    if (!SetupProfiler(Settings("profiler = 1\n")) || profiler.FindListeners("update")->size() != 1)
        return 12;

    SampleLog log;
    profiler.AddListener("update", &log);
    for (int i = 0; i < 3; ++i)
        RunFrame();
    profiler.RemoveListener("update", &log);
    // One sample a frame, each delivered once, in milliseconds.
    if (log.frames != std::vector<uint32_t>{0, 1, 2} || !log.labelsMs || !log.valuesOk)
        return 13;
    if (profiler.GetQueuedSampleCount() != 0 || profiler.GetQueuedValueCount() != 0 ||
        profiler.GetFrameCounter() != 3)
        return 14;
    return 0;
}

} // namespace

TEST(ProfilerSwitch, ShippedSettingsLeaveEverythingOff)
{
    std::ifstream shipped(PELVANE_SOURCE_DIR "/Data/Config/debugSettings.cfg", std::ios::binary);
    ASSERT_TRUE(shipped.good());
    std::ostringstream text;
    text << shipped.rdbuf();
    ASSERT_NE(text.str().find("// profiler = 1"), std::string::npos);

    for (const std::string& settings : {text.str(), std::string("profiler = 0\n"), std::string()})
    {
        EXPECT_FALSE(SetupProfiler(Settings(settings)));
        EXPECT_FALSE(IsProfilerSwitchedOn());
        EXPECT_EQ(GetProfilerDisplay("frame"), nullptr);
        RunFrame();
        EXPECT_FALSE(KestUI::Profiler::IsCreated());
        // What the report key and the console's command would do.
        EXPECT_FALSE(KestUI::Profiler::ShowReport());
        EXPECT_FALSE(KestUI::Profiler::IsCreated());
    }
}

TEST(ProfilerSwitch, SwitchedOnTheMeasuresAreFedOnceAFrame)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(SwitchedOn()), ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(KestUI::Profiler::IsCreated());
}
