// A frame of the task list with 1,000 tasks of which a tenth finish each
// frame and are replaced, against a std::list of owning pointers doing the
// same work, in one program so that the ratio can be read.
#include "Game/Session/Core/Task.h"

#include <benchmark/benchmark.h>

#include <list>
#include <memory>

namespace
{

constexpr int kTasks = 1000;
// Each task lives this many frames: a tenth of them finish every frame.
constexpr int kLifeFrames = 10;

int g_work = 0;

class FrameTask : public Task
{
public:
    explicit FrameTask(int framesLeft) : framesLeft(framesLeft) {}
    bool Update(float) override
    {
        ++g_work;
        return --framesLeft > 0;
    }

private:
    int framesLeft;
};

void TaskListUpdate(benchmark::State& state)
{
    TaskList list;
    for (int i = 0; i < kTasks; ++i)
        list.Add(new FrameTask(1 + i % kLifeFrames));
    for (auto _ : state)
    {
        list.Update(1.0f / 60.0f);
        for (int i = static_cast<int>(list.GetCount()); i < kTasks; ++i)
            list.Add(new FrameTask(kLifeFrames));
    }
    benchmark::DoNotOptimize(g_work);
    state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(TaskListUpdate);

void StdListUpdate(benchmark::State& state)
{
    std::list<std::unique_ptr<Task>> list;
    for (int i = 0; i < kTasks; ++i)
    {
        list.push_back(std::make_unique<FrameTask>(1 + i % kLifeFrames));
        list.back()->OnStart();
    }
    for (auto _ : state)
    {
        for (auto it = list.begin(); it != list.end();)
        {
            if ((*it)->Update(1.0f / 60.0f))
                ++it;
            else
                it = list.erase(it);
        }
        for (int i = static_cast<int>(list.size()); i < kTasks; ++i)
        {
            list.push_back(std::make_unique<FrameTask>(kLifeFrames));
            list.back()->OnStart();
        }
    }
    benchmark::DoNotOptimize(g_work);
    state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(StdListUpdate);

} // namespace
