// The profiling report: the profiler's display listeners as pages of a
// vertical pager on the screen "Pelvane_ProfilingReportingScreen".
//
// The profiler owns one of these observers. When the screen loads, the
// observer builds a panel ("profilingScreen_root") with a close button and
// a pager, and puts each listener's display component on a page of its
// own; only names that also have a channel get pages. Components of those
// names already in the screen stay as they are; only missing ones are made.
// The displays are borrowed: when the screen goes they are taken out of
// the tree and handed back to their listeners before anything is
// destroyed. Main thread only.
#pragma once

#include "Core/Math/Vector2.h"
#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"
#include "Render/Device/Texture.h"
#include "UI/Manager/ScreenObserver.h"

#include <utility>
#include <vector>

namespace KestUI
{

class Component;
class ComponentButton;
class ComponentSwipie;
class ComponentVisual;
class ComponentWindow;
class IProfilerDisplay;
class Profiler;

class ProfilingReportingScreen : public ScreenObserver
{
public:
    // profiler: whose listeners the report shows; null shows an empty panel.
    explicit ProfilingReportingScreen(Profiler* profiler);
    ~ProfilingReportingScreen() override;

    // Keeps the screen on the highest layer drawn and in front.
    void OnScreenUpdate(float dt) override;
    // Builds the panel once per attachment and fills the pages.
    void OnScreenAttached() override;
    // Hands the displays back, then destroys what the attachment built.
    void OnScreenDetached() override;

    // One page for each display of each name that has a channel.
    void Refresh();
    void FillPage(Component* page, const Pelvane::AsciiString& name, Component* display, float width);
    // Each display is taken out of the tree and handed back to its listener.
    void DetachDisplays();

    // Rendered from their vector images on first use.
    Pelvane::SmartPtr<Pelvane::Texture> GetPanelTexture();
    Pelvane::SmartPtr<Pelvane::Texture> GetCloseTexture();

    // The child of that name when it is of the type (or derives from it),
    // else a new one; created tells which. Null when neither works.
    static ComponentVisual* FindOrCreateVisual(Component* parent, const char* name, bool& created);
    static ComponentWindow* FindOrCreateWindow(Component* parent, const char* name, bool& created);

    ComponentVisual* GetRoot() const { return root; }
    ComponentWindow* GetPagerWindow() const { return pagerWindow; }
    ComponentSwipie* GetPager() const { return pager; }
    const std::vector<std::pair<IProfilerDisplay*, Component*>>& GetShownDisplays() const { return shownDisplays; }

    // The two vector images, as complete documents.
    static const char* GetPanelSvg();
    static const char* GetCloseSvg();

private:
    void OnRootTouchDown(Component* sender, const Pelvane::Vector2& point, bool& handled);
    void OnClosePressed(ComponentButton* sender, bool& handled);

    Profiler* profiler;
    Pelvane::SmartPtr<Pelvane::Texture> panelTexture;
    Pelvane::SmartPtr<Pelvane::Texture> closeTexture;
    ComponentVisual* root = nullptr;
    ComponentWindow* pagerWindow = nullptr;
    ComponentSwipie* pager = nullptr;
    std::vector<std::pair<IProfilerDisplay*, Component*>> shownDisplays;
};

// The profiler's report factory (Profiler::SetReportFactory).
ScreenObserver* MakeProfilingReport(Profiler& profiler);

} // namespace KestUI
