// The cost of one input frame: the touch device latching and sending the
// events of its sixteen slots, the mouse emulation, and the dispatch of each
// event to the listeners of the game's bindings.
#include "Core/Strings/StringHash.h"
#include "Platform/Input/InputBindings.h"
#include "Platform/Input/InputManager.h"
#include "Platform/Touch/TouchDevice.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

using namespace Pelvane;

namespace
{

// The one receiver behind all the bindings. Summing the event types gives each handler a result
// that is read after the loop, so the calls cannot be optimised away.
struct Sink
{
    void Handle(const InputEvent& event) { total += event.eventType; }
    uint64_t total = 0;
};

// Writes 16 x 4 = 64 binding lines, parses them as a bindings file would be and binds a listener
// for each result. The listeners keep the sink's address, so it must outlive them.
void BindGameActions(Sink& sink)
{
    std::string text;
    for (int i = 0; i < 16; ++i)
    {
        // Action names count from 0 but the touch codes from 1: i = 0 gives
        // "TouchMove_X0:TouchAxisX1;move".
        const std::string n = std::to_string(i + 1);
        const std::string d = std::to_string(i);
        text += "TouchMove_X" + d + ":TouchAxisX" + n + ";move\n";
        text += "TouchMove_Y" + d + ":TouchAxisY" + n + ";move\n";
        text += "TouchDown_" + d + ":Touch" + n + ";pressed\n";
        text += "TouchReleased_" + d + ":Touch" + n + ";released\n";
    }
    InputManager& manager = InputManager::GetInstance();
    for (const InputBinding& b : InputBindings::Parse(reinterpret_cast<const uint8_t*>(text.data()),
                                                      static_cast<uint32_t>(text.size()), "bench"))
    {
        manager.Bind(b.codes, b.stateMask, SmartPtr<InputListener>(new InputListener(InputDelegate(&sink, &Sink::Handle), b.actionId, 1)));
    }
}

void BM_InputFrame(benchmark::State& state)
{
    const int fingers = static_cast<int>(state.range(0));
    InputManager& manager = InputManager::GetInstance();
    manager.CreateDevices(14);
    Sink sink;
    BindGameActions(sink);
    TouchDevice* touch = TouchDevice::GetInstance();
    float x = 0.0f;
    for (auto _ : state)
    {
        // Moves in steps of 0.01 and returns to 0 once past 0.9, so x differs from the previous
        // frame's in each frame.
        x = x > 0.9f ? 0.0f : x + 0.01f;
        // With the argument 0 nothing is fed in, and the row shows what Update costs with no
        // touches.
        for (int f = 0; f < fingers; ++f)
        {
            touch->TouchInput(static_cast<uint64_t>(f), 1, x, 0.5f);
        }
        manager.Update(1.0f / 60);
    }
    benchmark::DoNotOptimize(sink.total);
    // Runs while the sink is still alive, as the listeners point to it. The manager is a singleton
    // shared by all four rows, so each row creates its devices and shuts them down itself.
    manager.Shutdown();
}
BENCHMARK(BM_InputFrame)->Arg(0)->Arg(1)->Arg(4)->Arg(16);

void BM_BindingsParse(benchmark::State& state)
{
    // Sixteen lines with two states each, built before the loop so that only the parsing is timed.
    std::string text;
    for (int i = 0; i < 16; ++i)
    {
        text += "TouchDown_" + std::to_string(i) + ":Touch" + std::to_string(i + 1) + ";pressed,down\n";
    }
    for (auto _ : state)
    {
        auto bound = InputBindings::Parse(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), "bench");
        benchmark::DoNotOptimize(bound.data());
    }
    // Total bytes over all iterations, from which the library reports parsing speed in bytes per
    // second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_BindingsParse);

} // namespace
