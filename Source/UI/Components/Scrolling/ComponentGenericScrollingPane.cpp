/*
 * Binds one child as the scrolled space and turns scroll positions into moves of that child.
 * BindScrollableSpace finds or creates the space and hangs a delegate on it; once the pane is
 * loaded, a change of the space's position comes back through OnSpacePropertyChanged and raises
 * the move count. The delegate and the two cached pointers belong together: OnChildRemoved drops
 * them when the space leaves, and the destructor unregisters from a space still bound.
 */
#include "UI/Components/Scrolling/ComponentGenericScrollingPane.h"

#include "Platform/Input/InputEvent.h"
#include "UI/Components/Scrolling/ComponentScrollableSpace.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

namespace KestUI
{

namespace
{

const char* const kSpaceName = "scrollableSpace";

} // namespace

ComponentGenericScrollingPane::ComponentGenericScrollingPane()
{
    SetComponentType(&ComponentTypes::ComponentGenericScrollingPane);
    AddEvent(Pelvane::AsciiString("OnScrollStartedEvent"), &onScrollStartedEvent);
    AddEvent(Pelvane::AsciiString("OnScrollStoppedEvent"), &onScrollStoppedEvent);
}

ComponentGenericScrollingPane::~ComponentGenericScrollingPane()
{
    // The children still live here (the base destructor frees them).
    if (space != nullptr)
        space->onPropertyChangedEvent.UnRegister({this, &ComponentGenericScrollingPane::OnSpacePropertyChanged});
}

// The space may live on under another parent, so its delegate has to go before the pointer is
// lost. Clearing both pointers lets a later BindScrollableSpace bind a new space. The null test
// keeps a null child from matching an unbound space.
void ComponentGenericScrollingPane::OnChildRemoved(Component* child)
{
    ComponentVisual::OnChildRemoved(child);
    if (child != space || space == nullptr)
        return;
    space->onPropertyChangedEvent.UnRegister({this, &ComponentGenericScrollingPane::OnSpacePropertyChanged});
    space = nullptr;
    spacePositionProperty = nullptr;
}

void ComponentGenericScrollingPane::OnDescriptionApplied()
{
    ComponentVisual::OnDescriptionApplied();
    BindScrollableSpace();
}

bool ComponentGenericScrollingPane::WantsInputEvent(const Pelvane::InputEvent& event)
{
    if ((event.eventType & Pelvane::InputEvent::AXIS) == 0 ||
        event.body.axis.code != Pelvane::InputControl::MouseAxisZ || (event.GetState() & Pelvane::InputEvent::MOVED) == 0)
        return false;
    if (!IsEnabled() || !IsInputEnabled())
        return false;
    float x = 0.0f;
    float y = 0.0f;
    // The pointer's place comes from the manager, not from the wheel event.
    UIManager::GetInstance().GetTouchPosition(x, y);
    return ContainsPoint(Pelvane::Vector2{x, y});
}

void ComponentGenericScrollingPane::BindScrollableSpace()
{
    if (space != nullptr)
        return;
    // A child of this name but of another type is not used; a new space is created under the same
    // name.
    Component* found = FindComponent(Pelvane::AsciiString(kSpaceName));
    if (found == nullptr || !found->IsOfType(&ComponentTypes::ComponentScrollableSpace))
    {
        found = UIManager::GetInstance().CreateComponent(this, ComponentTypes::ComponentScrollableSpace, kSpaceName);
        // Made here, not described: it passes input on to the content, which
        // decides for itself.
        if (found != nullptr)
            found->SetInputEnabled(true);
    }
    if (found == nullptr || !found->IsOfType(&ComponentTypes::ComponentScrollableSpace))
        return;
    auto* bound = static_cast<ComponentScrollableSpace*>(found);
    bound->SetDeletable(false);
    bound->SetRenamable(false);
    bound->onPropertyChangedEvent.Register({this, &ComponentGenericScrollingPane::OnSpacePropertyChanged});
    // Kept so that OnSpacePropertyChanged can tell a move from other changes by comparing
    // pointers.
    spacePositionProperty = bound->GetPropertyList(UIPT_vector3).Find("position");
    space = bound;
}

// With the space at x = -150 and a pane origin of 50, the scroll position is -100;
// SetScrollPosition(-100, y) writes -150 back.
Pelvane::Vector2 ComponentGenericScrollingPane::GetScrollPosition() const
{
    if (space == nullptr)
        return {0.0f, 0.0f};
    const Pelvane::Vector3 position = space->GetPosition();
    const Pelvane::Vector3 origin = GetOrigin();
    return {position.x + origin.x, position.y + origin.y};
}

void ComponentGenericScrollingPane::SetScrollPosition(float x, float y)
{
    if (space == nullptr)
        return;
    const Pelvane::Vector3 origin = GetOrigin();
    space->SetPosition(Pelvane::Vector3{x - origin.x, y - origin.y, 0.0f});
}

// Without a space its position counts as 0. For a space at -150, an origin of 50 and a width of
// 400, x runs from 100 here to 500 in GetVisibleMax.
Pelvane::Vector2 ComponentGenericScrollingPane::GetVisibleMin() const
{
    const Pelvane::Vector3 origin = GetOrigin();
    const Pelvane::Vector3 at = space != nullptr ? space->GetPosition() : Pelvane::Vector3{0, 0, 0};
    return {-origin.x - at.x, -origin.y - at.y};
}

Pelvane::Vector2 ComponentGenericScrollingPane::GetVisibleMax() const
{
    const Pelvane::Vector3 origin = GetOrigin();
    const Pelvane::Vector3 at = space != nullptr ? space->GetPosition() : Pelvane::Vector3{0, 0, 0};
    return {GetWidth() - origin.x - at.x, GetHeight() - origin.y - at.y};
}

bool ComponentGenericScrollingPane::RaiseScrollStarted()
{
    bool result = false;
    onScrollStartedEvent.Raise(this, result);
    return result;
}

bool ComponentGenericScrollingPane::RaiseScrollStopped()
{
    bool result = false;
    onScrollStoppedEvent.Raise(this, result);
    return result;
}

void ComponentGenericScrollingPane::OnSpacePropertyChanged(Component* sender, ComponentProperty* property, bool&)
{
    if (!IsLoaded() || sender == this)
        return;
    // The null test matters when the space had no "position" to cache: a null property would
    // otherwise match.
    if (sender == space && property == spacePositionProperty && property != nullptr)
        ++spaceMoveCount;
}

} // namespace KestUI
