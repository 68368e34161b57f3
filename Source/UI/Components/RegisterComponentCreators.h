// Hands the UI manager the creators of the visual component classes, so that
// the factory can make them by type name. The UI library never includes this
// library: the game (or a test) installs it with
// UIManager::AddComponentRegistrar (RegisterComponentCreators) before Init,
// or calls it on an initialised manager.
#pragma once

namespace KestUI
{

class UIManager;

// Registers the library's visual classes (the debug console among them),
// the console's observer of its screen and the profiler's report factory
// (Profiler::SetReportFactory). Safe to call again (the
// manager keeps the first creator of a name), also after a Shutdown.
void RegisterComponentCreators(UIManager& manager);

} // namespace KestUI
