// The component factory: a component made by type name (a clone of the
// type's prototype, what the UI does for every component it builds) against
// constructing the class and looking up and applying its definition each
// time, for the plain component and for the coloured quad with its visual
// properties. Definitions carry no values yet, so the second way does the
// least work it ever will.
#include "UI/ComponentBase/Component.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Definitions/ComponentDefinition.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <benchmark/benchmark.h>

using namespace KestUI;

namespace
{

// The manager without a window: no batcher and no default textures.
UIManager& Manager()
{
    UIManager& manager = UIManager::GetInstance();
    if (!manager.IsInitialised())
    {
        UIManager::AddComponentRegistrar(RegisterComponentCreators);
        UIProjectConfig config;
        config.createsSimple2D = false;
        config.loadsDefaultTextures = false;
        manager.Init(config, "~default");
    }
    return manager;
}

void CreateByType(benchmark::State& state, const char* type)
{
    UIManager& manager = Manager();
    delete manager.CreateByType(type); // the prototype exists before timing
    for (auto _ : state)
    {
        Component* component = manager.CreateByType(type);
        benchmark::DoNotOptimize(component);
        delete component;
    }
    state.SetItemsProcessed(state.iterations());
}

void ConstructAndDefine(benchmark::State& state, const char* type)
{
    UIManager& manager = Manager();
    ComponentCreator* creator = manager.GetCreatorForDefinition(type);
    if (creator == nullptr)
    {
        state.SkipWithError("no creator");
        return;
    }
    for (auto _ : state)
    {
        Component* component = creator->Create();
        component->ApplyDefinition(manager.GetComponentDefinition(type));
        benchmark::DoNotOptimize(component);
        delete component;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(CreateByType, Component, "Component");
BENCHMARK_CAPTURE(ConstructAndDefine, Component, "Component");
BENCHMARK_CAPTURE(CreateByType, ComponentQuad, "ComponentQuad");
BENCHMARK_CAPTURE(ConstructAndDefine, ComponentQuad, "ComponentQuad");

} // namespace
