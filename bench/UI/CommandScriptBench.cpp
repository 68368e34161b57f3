// A 20-line event script through CommandScript::Run: property commands with
// relative and root paths, a skipped branch and a command without
// parameters, each line found in the manager's registry by name. Reported
// as time per line; the second case runs 20 lines of a command that does
// nothing, the floor of finding and checking a command.
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIProjectConfig.h"
#include "UI/Scripts/CommandScript.h"
#include "UI/Scripts/UIScriptCommands.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

using KestUI::CommandScript;
using KestUI::Component;
using Pelvane::AsciiString;

namespace
{

// Sizes the script array and divides the time per line. With fewer strings than this the array
// would end in null pointers, which AddLine can't read.
constexpr int kLines = 20;

// "this" is the component Target, and "parent.Target" and "Menu.Target" lead back to it, one by
// way of its parent and the other from the root. The last writes leave alpha at 1, count at 5 and
// flag False, so each run starts from the same values and the early lines change them again. The
// skipped line between "else" and "endif" still counts among the 20.
const char* const kEventScript[kLines] = {
    "SetProperty_float this alpha 0.5",
    "SetProperty_int this count 3",
    "SetProperty_colour this tint 0,255,0,255",
    "SetProperty_bool this flag True",
    "SetProperty_vector2 this offset 1,2",
    "SetProperty_string this title Hello",
    "else",
    "SetProperty_float this alpha 0.1",
    "endif",
    "SetProperty_float parent.Target alpha 0.75",
    "SetProperty_int Menu.Target count 4",
    "SetProperty_colour this tint 255,0,0,255",
    "ProfilerStart",
    "SetProperty_float this alpha 0.25",
    "SetProperty_bool this flag False",
    "SetProperty_vector3 this point 1,2,3",
    "SetProperty_rotation this turn 0,0,90",
    "SetProperty_int this count 5",
    "SetProperty_float this alpha 1",
    "SetProperty_colour this tint 255,255,255,255",
};

// Splits at white space: "SetProperty_int this count 3" becomes the command SetProperty_int with
// three arguments. A value such as "0,255,0,255" stays one argument because it has no spaces, so a
// text value here can only be a single word. Splitting happens before the timed loop.
void AddLine(CommandScript& script, const char* line)
{
    std::stringstream words(line);
    std::string name;
    words >> name;
    std::vector<AsciiString> arguments;
    for (std::string word; words >> word;)
    {
        arguments.emplace_back(word.c_str());
    }
    script.AddCall(KestUI::UICommandCall(name.c_str(), arguments));
}

// The UI manager with its commands and the component "Menu.Target" that
// carries the properties the script sets.
Component* StartUI()
{
    KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
    manager.Shutdown();
    KestUI::UIProjectConfig config;
    config.createsSimple2D = false;
    config.loadsDefaultTextures = false;
    manager.Init(config, "~iPad");
    // Runs a harmless command as a probe: any result but Continue is taken to mean that the script
    // commands are not registered yet, so they are not added twice.
    if (manager.ExecuteCommand(nullptr, "ProfilerStart", {}) != KestUI::UICommandResultContinue)
    {
        KestUI::RegisterScriptCommands(manager);
    }
    Component* menu = new Component();
    menu->SetName("Menu");
    manager.GetRoot()->AddChild(menu);
    Component* target = new Component();
    target->SetName("Target");
    menu->AddChild(target);
    // Every property the script names is created here with its type, so the timed lines set
    // existing properties. A new line in the script that uses another name needs its property
    // added here too.
    target->GetPropertyList(KestUI::UIPT_bool).GetOrAdd<bool>("flag", false);
    target->GetPropertyList(KestUI::UIPT_string).GetOrAdd<AsciiString>("title", AsciiString());
    target->GetPropertyList(KestUI::UIPT_vector2).GetOrAdd<Pelvane::Vector2>("offset", {0.0f, 0.0f});
    target->GetPropertyList(KestUI::UIPT_vector3).GetOrAdd<Pelvane::Vector3>("point", {0.0f, 0.0f, 0.0f});
    target->GetPropertyList(KestUI::UIPT_float).GetOrAdd<float>("alpha", 1.0f);
    target->GetPropertyList(KestUI::UIPT_rotation).GetOrAdd<KestUI::UIRotation>("turn", {0.0f, 0.0f, 0.0f});
    target->GetPropertyList(KestUI::UIPT_int).GetOrAdd<int32_t>("count", 0);
    target->GetPropertyList(KestUI::UIPT_colour).GetOrAdd<Pelvane::Colour>("tint", Pelvane::Colour::White);
    return target;
}

void RunScript(benchmark::State& state, CommandScript& script)
{
    int32_t ranToEnd = 0;
    for (auto _ : state)
    {
        // A run that reaches the end is expected to return 1, so the sum equals the iteration
        // count only if no run stopped early. Checking it after the loop keeps the test out of the
        // measured time.
        ranToEnd += script.Run();
    }
    benchmark::DoNotOptimize(ranToEnd);
    if (ranToEnd != static_cast<int32_t>(state.iterations()))
    {
        state.SkipWithError("the script stopped");
    }
    // The inverted rate gives time per line: 1,000 iterations in 2 ms are 20,000 lines, or 100 ns
    // each.
    state.counters["per_line"] = benchmark::Counter(static_cast<double>(state.iterations()) * kLines,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void EventScriptOf20Lines(benchmark::State& state)
{
    Component* target = StartUI();
    CommandScript script(target);
    for (const char* line : kEventScript)
    {
        AddLine(script, line);
    }
    RunScript(state, script);
    KestUI::UIManager::GetInstance().Shutdown();
}

// Uses the same component, line count and loop as the event script, so the difference between the
// two per_line figures is what arguments, paths and property writes cost.
void DoNothingCommandOf20Lines(benchmark::State& state)
{
    Component* target = StartUI();
    CommandScript script(target);
    for (int i = 0; i < kLines; ++i)
    {
        AddLine(script, "ProfilerStart");
    }
    RunScript(state, script);
    KestUI::UIManager::GetInstance().Shutdown();
}

} // namespace

BENCHMARK(EventScriptOf20Lines);
BENCHMARK(DoNothingCommandOf20Lines);
