/*
 * Makes the visual component classes creatable by type name. For each class a static creator
 * object is built with the name, and its address goes to the manager under that same name, so
 * later requests for the type reach the creator without the UI library knowing the class. Two
 * factory functions are installed along the way: one on Profiler for its report, one on the
 * manager for the debug console's observer. A new class joins by including its header, adding a
 * static creator and registering it here.
 */
#include "UI/Components/RegisterComponentCreators.h"

#include "UI/Definitions/ComponentType.h"
#include "UI/Components/Buttons/ComponentButton.h"
#include "UI/Components/Buttons/ComponentButtonRadio.h"
#include "UI/Components/Buttons/ComponentButtonToggle.h"
#include "UI/Components/Visual/ComponentClipper.h"
#include "UI/Components/Visual/ComponentClippingBounds.h"
#include "UI/Components/Scrolling/ComponentCredits.h"
#include "UI/Components/Debug/ComponentDebugger.h"
#include "UI/Components/Buttons/ComponentExpandingItem.h"
#include "UI/Components/Scrolling/ComponentGenericScrollingPane.h"
#include "UI/Components/Visual/ComponentModel.h"
#include "UI/Components/Debug/ComponentProfileBar.h"
#include "UI/Components/Visual/ComponentQuad.h"
#include "UI/Components/Scrolling/ComponentScrollableSpace.h"
#include "UI/Components/Visual/ComponentTexture.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Components/Text/ComponentTextInput.h"
#include "UI/Components/Text/ComponentTimer.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Components/Platform/ComponentWebView.h"
#include "UI/Components/Visual/ComponentWindow.h"
#include "UI/Components/Visual/ComponentTriangleList.h"
#include "UI/Components/Visual/ComponentPolygon.h"
#include "UI/Components/Visual/ComponentSprite.h"
#include "UI/Components/Scrolling/ComponentTableLayout.h"
#include "UI/Components/Scrolling/ComponentTableRow.h"
#include "UI/Components/Scrolling/ComponentSwipie.h"
#include "UI/Components/Scrolling/ComponentSwipiePage.h"
#include "UI/Components/Debug/ProfilingReportingScreen.h"
#include "UI/Components/Debug/UIDebuggerScreenObserver.h"
#include "UI/Debug/Profiler.h"
#include "UI/Manager/UIManager.h"

namespace KestUI
{

// The function-local statics are built on the first call and reused afterwards, so a second call,
// or a call with another manager, hands over the same addresses again. A creator declared here
// without static would be destroyed on return and leave the manager holding a dangling pointer.
void RegisterComponentCreators(UIManager& manager)
{
    // Creators live until process exit, as the manager requires.
    static ComponentCreatorOf<PlainVisual> visual("ComponentVisual");
    static ComponentCreatorOf<ComponentQuad> quad("ComponentQuad");
    static ComponentCreatorOf<ComponentButton> button("ComponentButton");
    // The key is read back from the creator rather than typed twice, so the name it was built with
    // and the name it is registered under cannot drift apart. This entry is the one whose class,
    // PlainVisual, is not called like its type name. ComponentCredits asks the manager for this
    // type when it has to make a page template.
    manager.RegisterComponentType(visual.GetTypeName().CStr(), &visual);
    manager.RegisterComponentType(button.GetTypeName().CStr(), &button);
    manager.RegisterComponentType(quad.GetTypeName().CStr(), &quad);
    // The string is what a request is matched against, not the C++ class name. Renaming a class
    // changes nothing for callers as long as its string stays; changing the string cuts off those
    // that still ask for the old one.
    static ComponentCreatorOf<ComponentModel> model("ComponentModel");
    manager.RegisterComponentType(model.GetTypeName().CStr(), &model);
    static ComponentCreatorOf<ComponentButtonToggle> toggle("ComponentButtonToggle");
    static ComponentCreatorOf<ComponentButtonRadio> radio("ComponentButtonRadio");
    manager.RegisterComponentType(toggle.GetTypeName().CStr(), &toggle);
    manager.RegisterComponentType(radio.GetTypeName().CStr(), &radio);
    static ComponentCreatorOf<ComponentTexture> texture("ComponentTexture");
    manager.RegisterComponentType(texture.GetTypeName().CStr(), &texture);
    static ComponentCreatorOf<ComponentWindow> window("ComponentWindow");
    manager.RegisterComponentType(window.GetTypeName().CStr(), &window);
    static ComponentCreatorOf<ComponentTriangleList> triangleList("ComponentTriangleList");
    manager.RegisterComponentType(triangleList.GetTypeName().CStr(), &triangleList);
    static ComponentCreatorOf<ComponentPolygon> polygon("ComponentPolygon");
    manager.RegisterComponentType(polygon.GetTypeName().CStr(), &polygon);
    static ComponentCreatorOf<ComponentSprite> sprite("ComponentSprite");
    manager.RegisterComponentType(sprite.GetTypeName().CStr(), &sprite);
    static ComponentCreatorOf<ComponentText> text("ComponentText");
    manager.RegisterComponentType(text.GetTypeName().CStr(), &text);
    static ComponentCreatorOf<ComponentTextInput> textInput("ComponentTextInput");
    manager.RegisterComponentType(textInput.GetTypeName().CStr(), &textInput);
    static ComponentCreatorOf<ComponentTimer> timer("ComponentTimer");
    manager.RegisterComponentType(timer.GetTypeName().CStr(), &timer);
    static ComponentCreatorOf<ComponentTableLayout> tableLayout("ComponentTableLayout");
    manager.RegisterComponentType(tableLayout.GetTypeName().CStr(), &tableLayout);
    static ComponentCreatorOf<ComponentTableRow> tableRow("ComponentTableRow");
    manager.RegisterComponentType(tableRow.GetTypeName().CStr(), &tableRow);
    static ComponentCreatorOf<ComponentClipper> clipper("ComponentClipper");
    manager.RegisterComponentType(clipper.GetTypeName().CStr(), &clipper);
    static ComponentCreatorOf<ComponentClippingBounds> clippingBounds("ComponentClippingBounds");
    manager.RegisterComponentType(clippingBounds.GetTypeName().CStr(), &clippingBounds);
    static ComponentCreatorOf<ComponentExpandingItem> expandingItem("ComponentExpandingItem");
    manager.RegisterComponentType(expandingItem.GetTypeName().CStr(), &expandingItem);
    // ComponentCredits builds on this pane and lays its pages out inside a
    // ComponentScrollableSpace. The three still need an entry each, because one creator makes one
    // class.
    static ComponentCreatorOf<ComponentGenericScrollingPane> pane("ComponentGenericScrollingPane");
    manager.RegisterComponentType(pane.GetTypeName().CStr(), &pane);
    static ComponentCreatorOf<ComponentScrollableSpace> space("ComponentScrollableSpace");
    manager.RegisterComponentType(space.GetTypeName().CStr(), &space);
    static ComponentCreatorOf<ComponentCredits> credits("ComponentCredits");
    manager.RegisterComponentType(credits.GetTypeName().CStr(), &credits);
    // ComponentCredits tests the focused component for this type, so that a swipie already being
    // dragged keeps its touch.
    static ComponentCreatorOf<ComponentSwipie> swipie("ComponentSwipie");
    manager.RegisterComponentType(swipie.GetTypeName().CStr(), &swipie);
    static ComponentCreatorOf<ComponentSwipiePage> swipiePage("ComponentSwipiePage");
    manager.RegisterComponentType(swipiePage.GetTypeName().CStr(), &swipiePage);
    // The bar's creator belongs to the given manager, but the report function set next goes to a
    // static function of Profiler and so is not tied to that manager.
    static ComponentCreatorOf<ComponentProfileBar> profileBar("ComponentProfileBar");
    manager.RegisterComponentType(profileBar.GetTypeName().CStr(), &profileBar);
    // The profiler's report is a screen of these components.
    Profiler::SetReportFactory(&MakeProfilingReport);
    static ComponentCreatorOf<ComponentWebView> webView("ComponentWebView");
    manager.RegisterComponentType(webView.GetTypeName().CStr(), &webView);
    // The console takes two registrations on the same manager: this creator for the component and
    // the observer factory below for following its screen.
    static ComponentCreatorOf<ComponentDebugger> debugger("ComponentDebugger");
    manager.RegisterComponentType(debugger.GetTypeName().CStr(), &debugger);
    // The debug console's screen is followed by the console's own observer.
    manager.SetDebuggerObserverFactory(&UIDebuggerScreenObserver::Create);
}

} // namespace KestUI
