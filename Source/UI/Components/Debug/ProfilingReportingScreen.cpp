/*
 * Builds a paged report on the profiler's screen and lends it the components of the registered
 * profiler displays. Attaching the screen finds or creates the panel, pager and close button, lays
 * them out, and then Refresh puts each available display on a page of its own. The list
 * shownDisplays records what is on loan, and DetachDisplays gives it back before a refresh, a
 * teardown or destruction. A set root means the panel is built, and detaching the screen clears it
 * so that a later attach builds again.
 */
#include "UI/Components/Debug/ProfilingReportingScreen.h"

#include "Core/Log.h"
#include "IO/Documents/XmlFile.h"
#include "Image/Texture2D.h"
#include "Image/TextureManager.h"
#include "Picture/Svg/SvgDocument.h"
#include "Picture/Svg/SvgReader.h"
#include "Picture/Svg/VectorImageTextureSource.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/Buttons/ComponentButton.h"
#include "UI/Components/Scrolling/ComponentSwipie.h"
#include "UI/Components/Scrolling/ComponentSwipiePage.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Components/Visual/ComponentWindow.h"
#include "UI/Debug/Profiler.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>

namespace KestUI
{

namespace
{

using Pelvane::AsciiString;

// Matches the 64 x 64 view box of both images below, so they render at one pixel per unit.
constexpr int32_t kImageSide = 64;

// The rounded square is inset by 2 units on each side (2 + 60 = 62 of 64), and its gradient runs
// from white at the upper left to black at the lower right.
const char kPanelSvg[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" x=\"0px\" y=\"0px\" width=\"64px\" height=\"64px\""
    " viewBox=\"0 0 64 64\">\n"
    "<linearGradient id=\"panelGradient\" gradientUnits=\"userSpaceOnUse\" x1=\"-9.3496\" y1=\"0.4531\""
    " x2=\"73.5215\" y2=\"63.6772\">\n"
    "<stop offset=\"0\" style=\"stop-color:#FFFFFF\"/>\n"
    "<stop offset=\"1\" style=\"stop-color:#000000\"/>\n"
    "</linearGradient>\n"
    "<rect x=\"2\" y=\"2\" width=\"60\" height=\"60\" rx=\"12\" ry=\"12\" fill=\"url(#panelGradient)\"/>\n"
    "</svg>\n";

// Draw order matters: both black diagonals come first and both narrower white ones on top, which
// leaves a black rim of one unit, (8 - 6) / 2, along each arm and an unbroken white crossing.
const char kCloseSvg[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" x=\"0px\" y=\"0px\" width=\"64px\" height=\"64px\""
    " viewBox=\"0 0 64 64\">\n"
    "<rect width=\"64\" height=\"64\" fill=\"#ED1C24\" stroke=\"#000000\" stroke-width=\"3\"/>\n"
    "<line x1=\"10\" y1=\"10\" x2=\"54\" y2=\"54\" fill=\"none\" stroke=\"#000000\" stroke-width=\"8\"/>\n"
    "<line x1=\"10\" y1=\"54\" x2=\"54\" y2=\"10\" fill=\"none\" stroke=\"#000000\" stroke-width=\"8\"/>\n"
    "<line x1=\"10\" y1=\"10\" x2=\"54\" y2=\"54\" fill=\"none\" stroke=\"#FFFFFF\" stroke-width=\"6\"/>\n"
    "<line x1=\"10\" y1=\"54\" x2=\"54\" y2=\"10\" fill=\"none\" stroke=\"#FFFFFF\" stroke-width=\"6\"/>\n"
    "</svg>\n";

// A 64 x 64 texture of the vector image; null (logged) when it does not read.
Pelvane::SmartPtr<Pelvane::Texture> RenderSvg(const char* text)
{
    // Lives until the function returns, because the reader walks elements that this document owns.
    TiXmlDocument xml;
    Pelvane::SvgRootElement* svg = nullptr;
    if (Pelvane::XmlFile::LoadFromMemory(xml, reinterpret_cast<const uint8_t*>(text),
                                         static_cast<uint32_t>(std::strlen(text))) &&
        xml.RootElement() != nullptr)
        svg = Pelvane::ReadSvgDocument(*xml.RootElement());
    // Covers text that does not parse, a document without a root element and a root the reader
    // rejects.
    if (svg == nullptr)
    {
        PELVANE_LOG_ERROR("The profiling report's image does not read as a vector image");
        return nullptr;
    }
    Pelvane::SmartPtr<Pelvane::SvgDocument> document(new Pelvane::SvgDocument());
    document->SetRoot(svg, true);
    Pelvane::SvgRenderOptions options;
    options.width = kImageSide;
    options.height = kImageSide;
    Pelvane::SmartPtr<Pelvane::TextureSource> source(new Pelvane::VectorImageTextureSource(document, options));
    return Pelvane::TextureManager::MakeTexture(source.Get(), Pelvane::Texture2D::ModeScaled);
}

// Sets a property by name and silently does nothing when the component has none of that name. The
// cast is unchecked, so T must be the value type that belongs to typeId; the three wrappers below
// fix the valid pairs.
template <typename T>
void SetValue(Component* component, uint32_t typeId, const char* name, const T& value)
{
    if (ComponentProperty* property = component->GetPropertyList(typeId).Find(name))
        static_cast<TypedComponentProperty<T>*>(property)->SetValue(value);
}

void SetFloat(Component* component, const char* name, float value)
{
    SetValue<float>(component, UIPT_float, name, value);
}

void SetBool(Component* component, const char* name, bool value)
{
    SetValue<bool>(component, UIPT_bool, name, value);
}

void SetString(Component* component, const char* name, const AsciiString& value)
{
    SetValue<AsciiString>(component, UIPT_string, name, value);
}

// Returns the child of that name and type, or makes one. The flag is true only for a new
// component, which lets callers apply first-time settings without overwriting those of an adopted
// one. A null parent gives null, so a failed step carries through to the next. A child with the
// right name but another type is not returned; a new one is requested instead.
template <typename T>
T* FindOrCreate(Component* parent, const char* name, const ComponentType& type, bool& created)
{
    created = false;
    if (parent == nullptr)
        return nullptr;
    Component* found = parent->FindChild(AsciiString(name));
    if (found != nullptr && found->IsOfType(&type))
        return static_cast<T*>(found);
    Component* made = UIManager::GetInstance().CreateComponent(parent, type, name);
    if (made == nullptr || !made->IsOfType(&type))
        return nullptr;
    created = true;
    return static_cast<T*>(made);
}

} // namespace

// Hands the new observer to the caller; no pointer to it is kept here.
ScreenObserver* MakeProfilingReport(Profiler& profiler)
{
    return new ProfilingReportingScreen(&profiler);
}

ProfilingReportingScreen::ProfilingReportingScreen(Profiler* owner)
    : ScreenObserver(Profiler::GetReportScreenName()), profiler(owner)
{
    // The base attached to a screen already loaded before this class's hooks
    // existed: build now.
    if (GetScreen() != nullptr)
        OnScreenAttached();
}

ProfilingReportingScreen::~ProfilingReportingScreen()
{
    // The screen and its components stay with the tree; the displays go
    // back to their listeners.
    DetachDisplays();
}

const char* ProfilingReportingScreen::GetPanelSvg()
{
    return kPanelSvg;
}

const char* ProfilingReportingScreen::GetCloseSvg()
{
    return kCloseSvg;
}

// Rendered on first use and then shared by the pager window and the page backings. A failed render
// leaves the cache null, so the next call tries again.
Pelvane::SmartPtr<Pelvane::Texture> ProfilingReportingScreen::GetPanelTexture()
{
    if (!panelTexture)
        panelTexture = RenderSvg(kPanelSvg);
    return panelTexture;
}

Pelvane::SmartPtr<Pelvane::Texture> ProfilingReportingScreen::GetCloseTexture()
{
    if (!closeTexture)
        closeTexture = RenderSvg(kCloseSvg);
    return closeTexture;
}

ComponentVisual* ProfilingReportingScreen::FindOrCreateVisual(Component* parent, const char* name, bool& created)
{
    return FindOrCreate<ComponentVisual>(parent, name, ComponentTypes::ComponentVisual, created);
}

ComponentWindow* ProfilingReportingScreen::FindOrCreateWindow(Component* parent, const char* name, bool& created)
{
    return FindOrCreate<ComponentWindow>(parent, name, ComponentTypes::ComponentWindow, created);
}

// ---- Screen hooks ---------------------------------------------------------------

void ProfilingReportingScreen::OnScreenUpdate(float)
{
    Component* screen = GetScreen();
    if (screen == nullptr)
        return;
    UIManager& manager = UIManager::GetInstance();
    // Repeated on every update because the highest layer can change from frame to frame. The layer
    // is set first, then the screen is moved to the front.
    screen->SetLayer(manager.GetFrameStats().GetHighestLayer());
    screen->BringToFront();
}

void ProfilingReportingScreen::OnScreenAttached()
{
    Component* screen = GetScreen();
    // The constructor and the screen hook can both lead here, and a set root keeps the panel from
    // being built twice. If making the root fails it stays null, so a later attach can try again.
    if (root != nullptr || screen == nullptr)
        return;
    UIManager& manager = UIManager::GetInstance();
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
    manager.GetViewportSize(viewportWidth, viewportHeight);
    screen->BringToFront();

    bool created = false;
    root = FindOrCreateVisual(screen, "profilingScreen_root", created);
    if (root == nullptr)
    {
        PELVANE_LOG_ERROR("The profiling report's panel could not be made");
        return;
    }
    if (created)
    {
        // Leaves 20 units free on every side: a 1280 x 720 viewport gives a panel of 1240 x 680 at
        // (20, 20).
        root->SetAbsolutePosition(Pelvane::Vector3{20.0f, 20.0f, 0.0f});
        root->SetSize(viewportWidth - 40.0f, viewportHeight - 40.0f);
        SetBool(root, "blocksinputfromgame", true);
        SetBool(root, "holdsInput", true);
        root->onTouchDownEvent.Register({this, &ProfilingReportingScreen::OnRootTouchDown});
    }

    pagerWindow = FindOrCreateWindow(root, "swipieWindow", created);
    if (pagerWindow != nullptr && created)
    {
        pagerWindow->SetDockMode(DockModeFill);
        pagerWindow->SetTexture(GetPanelTexture());
        for (const char* margin : {"layoutMarginsTop", "layoutMarginsLeft", "layoutMarginsRight", "layoutMarginsBottom"})
            SetFloat(pagerWindow, margin, 10.0f);
    }

    // An existing pager keeps its settings; only a new one is configured. When neither finding nor
    // making one succeeds, pager stays null and Refresh does nothing.
    if (pagerWindow != nullptr)
    {
        Component* found = pagerWindow->FindChild(AsciiString("displaysSwipie"));
        pager = found != nullptr && found->IsOfType(&ComponentTypes::ComponentSwipie)
                    ? static_cast<ComponentSwipie*>(found)
                    : nullptr;
        if (pager == nullptr)
        {
            Component* made = manager.CreateComponent(pagerWindow, ComponentTypes::ComponentSwipie, "displaysSwipie");
            if (made != nullptr && made->IsOfType(&ComponentTypes::ComponentSwipie))
            {
                pager = static_cast<ComponentSwipie*>(made);
                pager->SetDockMode(DockModeFill);
                SetBool(pager, "clipsChildren", true);
                SetString(pager, "orientation", AsciiString("vertical"));
                pager->SetOrientation(ComponentSwipie::Orientation::Vertical);
            }
        }
    }

    Component* foundButton = root->FindChild(AsciiString("closeBtn"));
    ComponentButton* closeButton = foundButton != nullptr && foundButton->IsOfType(&ComponentTypes::ComponentButton)
                                       ? static_cast<ComponentButton*>(foundButton)
                                       : nullptr;
    if (closeButton == nullptr)
    {
        Component* made = manager.CreateComponent(root, ComponentTypes::ComponentButton, "closeBtn");
        if (made != nullptr && made->IsOfType(&ComponentTypes::ComponentButton))
        {
            closeButton = static_cast<ComponentButton*>(made);
            closeButton->SetTexture(GetCloseTexture());
            SetBool(closeButton, "drawninepatch", false);
            closeButton->SetSize(32.0f, 32.0f);
            // Lines the button up with the panel's right edge: for a width of 1240, x is 1208.
            // With y at -22, 22 of its 32 units stand above the panel and 10 overlap it.
            closeButton->SetPosition(Pelvane::Vector3{root->GetWidth() - 32.0f, -22.0f, 0.0f});
        }
    }
    if (closeButton != nullptr)
    {
        // Done for an adopted button as well as a new one, since an adopted one may not know this
        // observer yet. The check keeps one press from calling the handler twice.
        const ButtonPressedEvent::DelegateType pressed(this, &ProfilingReportingScreen::OnClosePressed);
        if (!closeButton->onButtonPressedEvent.IsRegistered(pressed))
            closeButton->onButtonPressedEvent.Register(pressed);
    }

    // Laid out from the outside in, so each docked child fills a parent that already has its size.
    // This must come before Refresh, which passes the pager's width to the pages.
    root->Layout();
    if (pagerWindow != nullptr)
        pagerWindow->Layout();
    if (pager != nullptr)
        pager->Layout();
    Refresh();
}

void ProfilingReportingScreen::OnScreenDetached()
{
    panelTexture = nullptr;
    closeTexture = nullptr;
    if (root == nullptr)
        return;
    // The displays are only on loan, so they leave the tree before the components that hold them
    // are destroyed.
    DetachDisplays();
    UIManager& manager = UIManager::GetInstance();
    // Destroyed from the inside out, so that no pointer is used after its parent has gone. The
    // members are then cleared, which lets a later attach build again and makes Refresh return
    // early until then.
    Component* component = pager;
    manager.DestroyComponent(component);
    component = pagerWindow;
    manager.DestroyComponent(component);
    component = root;
    manager.DestroyComponent(component);
    pager = nullptr;
    pagerWindow = nullptr;
    root = nullptr;
}

// ---- Pages ------------------------------------------------------------------------

void ProfilingReportingScreen::Refresh()
{
    if (profiler == nullptr || pager == nullptr)
        return;
    // A display is never shown twice.
    DetachDisplays();
    // Both locks are held until the function ends, because the loop walks the listener map and
    // looks up channels. Code that takes both must take the listeners' mutex first as well, or the
    // two could deadlock. DetachDisplays runs before either is taken.
    Pelvane::ScopedLock listenersLock(profiler->GetListenersMutex());
    Pelvane::ScopedLock channelsLock(profiler->GetChannelsMutex());
    const Profiler::ListenerMap& listeners = profiler->GetListeners();
    const int32_t names = static_cast<int32_t>(listeners.size());
    // A first estimate of one page per name; the loop adds pages when a name has several displays,
    // and the end trims the surplus.
    pager->SetNumPages(names);

    int32_t page = 0;
    int32_t index = 0;
    for (const auto& [name, list] : listeners)
    {
        // Counts this name and those after it, so it is at least 1 and growing by it always makes
        // room for the current display.
        const int32_t remaining = names - index;
        ++index;
        // A name without a channel gets no page, even though the estimate counted it.
        if (profiler->FindChannel(name) == nullptr)
            continue;
        for (IProfilerDisplay* display : list)
        {
            Component* shown = display->GetDisplayComponent();
            if (shown == nullptr)
                continue;
            // With 3 names, if the first fills page 0 and the second has 3 displays, its last one
            // needs page 3 while only 3 pages exist. Remaining is 2, so the count becomes 5: one
            // for this display and one for the last name.
            if (page >= std::max(0, pager->GetNumPages()))
                pager->SetNumPages(page + remaining);
            Component* target = pager->GetPage(page);
            if (target == nullptr)
            {
                // Given back at once, because it is not yet in shownDisplays and DetachDisplays
                // would never see it.
                display->ReleaseDisplayComponent(shown);
                continue;
            }
            FillPage(target, name, shown, pager->GetWidth());
            // Recorded even if FillPage stopped early, so the display is still released later.
            shownDisplays.emplace_back(display, shown);
            ++page;
        }
    }
    // Drops pages that were reserved but not filled: 3 names of which one has no channel, with one
    // display each, end with 2 pages. With nothing to show the count becomes 0.
    pager->SetNumPages(page);
    pager->Layout();
}

// Puts one display on a page under a title, inside a backing window that is reused when the page
// already has one. The width is the least the display should take. If the backing or the area
// cannot be made, the display stays unparented.
void ProfilingReportingScreen::FillPage(Component* page, const AsciiString& name, Component* display, float width)
{
    UIManager& manager = UIManager::GetInstance();
    bool created = false;
    ComponentWindow* backing = FindOrCreateWindow(page, "pageBacking", created);
    if (backing == nullptr)
        return;
    if (created)
    {
        backing->SetDockMode(DockModeFill);
        backing->SetTexture(GetPanelTexture());
    }

    Component* found = backing->FindChild(AsciiString("title"));
    ComponentText* title =
        found != nullptr && found->IsOfType(&ComponentTypes::ComponentText) ? static_cast<ComponentText*>(found) : nullptr;
    if (title == nullptr)
    {
        Component* made = manager.CreateComponent(backing, ComponentTypes::ComponentText, "title");
        if (made != nullptr && made->IsOfType(&ComponentTypes::ComponentText))
        {
            title = static_cast<ComponentText*>(made);
            SetBool(title, "localiseText", false);
            SetString(title, "fontName", manager.GetDefaultFont());
            SetFloat(title, "fontSize", 12.0f);
            SetString(title, "text", name);
            title->SetDockMode(DockModeTop);
            SetFloat(title, "height", 30.0f);
        }
    }

    ComponentVisual* area = FindOrCreateVisual(backing, "displayArea", created);
    if (area == nullptr)
        return;
    if (created)
        area->SetDockMode(DockModeFill);

    // The component comes from the display's owner and may still have a parent, so it is taken out
    // before it is added here.
    if (display->GetParent() != nullptr)
        display->RemoveFromParent();
    area->AddChild(display);

    if (display->IsOfType(&ComponentTypes::ComponentVisual))
    {
        auto* visual = static_cast<ComponentVisual*>(display);
        // Narrow displays are widened, wide ones keep their size and widen the page. With a pager
        // width of 600, a display of 400 x 200 becomes 600 wide, and under a title 30 high the
        // page is 600 x 230. The width must be raised before it is read back for the page.
        if (visual->GetWidth() < width)
            SetFloat(visual, "width", width);
        const float titleHeight = title != nullptr ? title->GetHeight() : 0.0f;
        SetFloat(page, "width", visual->GetWidth());
        SetFloat(page, "height", visual->GetHeight() + titleHeight);
    }
    else
    {
        // Without a visual there is no size to read, so only the width is set and the page keeps
        // its height.
        SetFloat(page, "width", width);
    }
}

void ProfilingReportingScreen::DetachDisplays()
{
    // The list is moved out first, so the member is already empty while displays are being
    // released, and calling this again with nothing on loan does nothing.
    std::vector<std::pair<IProfilerDisplay*, Component*>> shown;
    shown.swap(shownDisplays);
    for (auto& [display, component] : shown)
    {
        // There is no parent when FillPage stopped before adding the component; it still has to be
        // released.
        if (component->GetParent() != nullptr)
            component->RemoveFromParent();
        display->ReleaseDisplayComponent(component);
    }
}

// ---- Input ---------------------------------------------------------------------------

void ProfilingReportingScreen::OnRootTouchDown(Component*, const Pelvane::Vector2&, bool& handled)
{
    // Marks touches on the panel as handled, whatever their position.
    handled = true;
}

void ProfilingReportingScreen::OnClosePressed(ComponentButton*, bool&)
{
    // Queued instead of removed here, because the close button's own event is still running and
    // the button belongs to that screen.
    UIManager::GetInstance().QueueScreenRemoval(Profiler::GetReportScreenName());
}

} // namespace KestUI
