// The component base: first compiling bodies, filled in step by step.
#include "UI/Component.h"

#include "UI/UIPolygon.h"
#include "UI/UITransform.h"

namespace KestUI
{

Component::Component()
{
}

Component::~Component()
{
}

void Component::SetLabel(const Pelvane::AsciiString&)
{
}

int32_t Component::GetLayer() const
{
    return 0;
}

bool Component::WantsInputEvent(const Pelvane::InputEvent&)
{
    return false;
}

void Component::GetAbsoluteBounds(UIRect&)
{
}

void Component::GetLocalRect(UIRect&)
{
}

void Component::GetLayoutRect(UIRect&)
{
}

void Component::GetLayoutMargins(float&, float&, float&, float&)
{
}

const UIPolygon& Component::GetClipPolygon()
{
    return UIPolygon::GetEmpty();
}

const UIPolygon& Component::GetOwnClipPolygon()
{
    return UIPolygon::GetEmpty();
}

void Component::Hook11()
{
}

void Component::DrawBounds(const Pelvane::Colour&, UIDrawBatch)
{
}

void Component::DrawOrigin(const Pelvane::Colour&, UIDrawBatch)
{
}

void Component::Update(float)
{
}

void Component::Draw(UIDrawBatch)
{
}

void Component::UpdateLayout()
{
}

Component* Component::Clone()
{
    return nullptr;
}

float Component::PlayAnimation(const Pelvane::AsciiString&, bool)
{
    return 0;
}

float Component::PlayAnimationDelayed(const Pelvane::AsciiString&, uint32_t, bool)
{
    return 0;
}

const UITransform& Component::GetLocalTransform()
{
    return UITransform::GetIdentity();
}

const UITransform& Component::GetAbsoluteTransform()
{
    return UITransform::GetIdentity();
}

bool Component::IsAbsoluteTransformInvertible()
{
    return false;
}

const UITransform& Component::GetInverseAbsoluteTransform()
{
    return UITransform::GetIdentity();
}

void Component::ComputeAbsoluteTransform(UITransform&)
{
}

Pelvane::Colour Component::GetAbsoluteColour()
{
    return Pelvane::Colour{};
}

bool Component::TakesHits()
{
    return false;
}

void Component::OnDescriptionApplied()
{
}

void Component::DebugDump(Pelvane::AsciiString&)
{
}

void Component::DumpState(Pelvane::AsciiString&)
{
}

void Component::LocalToScreen(Pelvane::Vector2&, const Pelvane::Vector2&)
{
}

void Component::ScreenToLocal(Pelvane::Vector2&, const Pelvane::Vector2&)
{
}

uintptr_t Component::Hook33(uintptr_t, uintptr_t, uintptr_t)
{
    return 0;
}

void Component::GetBuiltInAnimationNames(std::vector<Pelvane::AsciiString>&)
{
}

void Component::OnDescendantDataChanged(Component*)
{
}

void Component::InvalidateLayout()
{
}

void Component::OnAnimationStarted(UIAnimation*)
{
}

void Component::OnAnimationFinished(UIAnimation*)
{
}

void Component::CollectLoadedValues(PropertyValueMap&)
{
}

void Component::OnLoaded()
{
}

void Component::OnPropertyChanged(ComponentProperty*)
{
}

void Component::Hook42()
{
}

void Component::Hook43()
{
}

void Component::OnBeforeReset()
{
}

void Component::OnReset()
{
}

void Component::OnFirstUpdate()
{
}

void Component::OnEnabledFirstUpdate()
{
}

void Component::OnChildAdded(Component*)
{
}

void Component::OnChildRemoved(Component*)
{
}

void Component::OnTouchDown(const Pelvane::Vector2&, bool&)
{
}

void Component::OnTouchDownObscured(const Pelvane::Vector2&, bool&)
{
}

void Component::OnTouchDownOutside(const Pelvane::Vector2&, bool&)
{
}

void Component::OnTouchUp(const Pelvane::Vector2&, bool&)
{
}

void Component::OnTouchUpHeldOutside(const Pelvane::Vector2&, bool&)
{
}

void Component::OnTouchMoved(const Pelvane::Vector2&, bool&)
{
}

void Component::OnTouchMovedOutside(const Pelvane::Vector2&, bool&)
{
}

void Component::OnInputEvent(const Pelvane::InputEvent&, bool&)
{
}

void Component::AddChild(Component*)
{
}

uint32_t Component::InsertChild(Component*, uint32_t)
{
    return 0;
}

void Component::RemoveFromParent()
{
}

Component* Component::FindChild(const Pelvane::AsciiString&) const
{
    return nullptr;
}

Component* Component::FindDescendant(const Pelvane::AsciiString&) const
{
    return nullptr;
}

Component* Component::FindComponent(const Pelvane::AsciiString&)
{
    return nullptr;
}

Component* Component::GetParentScreen()
{
    return nullptr;
}

const Pelvane::AsciiString& Component::GetFullPath()
{
    return m_id;
}

void Component::SetName(const Pelvane::AsciiString&)
{
}

bool Component::IsOfType(const ComponentType*) const
{
    return false;
}

void Component::BringToFront()
{
}

bool Component::RequestDestroy()
{
    return false;
}

uint32_t Component::GetPropertyType(const Pelvane::AsciiString&) const
{
    return 0;
}

ComponentProperty* Component::FindProperty(const Pelvane::AsciiString&) const
{
    return nullptr;
}

uint32_t Component::GetPropertyCount() const
{
    return 0;
}

ComponentProperty* Component::GetPropertyAt(uint32_t) const
{
    return nullptr;
}

ComponentPropertyList& Component::GetPropertyList(uint32_t typeId)
{
    return *propertyLists[typeId - 1];
}

const ComponentPropertyList& Component::GetPropertyList(uint32_t typeId) const
{
    return *propertyLists[typeId - 1];
}

bool Component::ResetProperty(const Pelvane::AsciiString&)
{
    return false;
}

void Component::StoreResetValues()
{
}

void Component::RestoreResetValues()
{
}

bool Component::GetEnabledValue() const
{
    return false;
}

bool Component::GetVisibleValue() const
{
    return false;
}

bool Component::GetInputEnabledValue() const
{
    return false;
}

bool Component::IsEnabled() const
{
    return false;
}

bool Component::IsVisible() const
{
    return false;
}

bool Component::IsInputEnabled() const
{
    return false;
}

void Component::SetEnabled(bool)
{
}

void Component::SetVisible(bool)
{
}

void Component::SetInputEnabled(bool)
{
}

void Component::SetLayer(int32_t)
{
}

void Component::ResolveLayerName()
{
}

void Component::FinishLoading()
{
}

void Component::PrepareUpdate()
{
}

void Component::RunPendingUpdates()
{
}

void Component::Reset()
{
}

void Component::RefreshHierarchyEnabled()
{
}

void Component::RefreshHierarchyVisible()
{
}

void Component::RefreshHierarchyInputEnabled()
{
}

uint32_t Component::BumpStamp(uint32_t)
{
    return 0;
}

void Component::UpdateAnimations(float)
{
}

void Component::StopAllAnimations()
{
}

ComponentEventBase* Component::FindEvent(const Pelvane::AsciiString&) const
{
    return nullptr;
}

void Component::AddEvent(const Pelvane::AsciiString&, ComponentEventBase*)
{
}

void Component::RequestFocus()
{
}

void Component::ReleaseFocus()
{
}

bool Component::HasFocus() const
{
    return false;
}

bool Component::ContainsFocus() const
{
    return false;
}

void Component::OnFocusGained()
{
}

void Component::OnFocusLost()
{
}

void Component::AddReference(ComponentRef*)
{
}

void Component::RemoveReference(ComponentRef*)
{
}

const UITransform& Component::GetParentAbsoluteTransform()
{
    return UITransform::GetIdentity();
}

void Component::ScreenToLocal3D(Pelvane::Vector3&, const Pelvane::Vector3&)
{
}

void Component::DescribeState(Pelvane::AsciiString&)
{
}

void Component::DumpAnimations(Pelvane::AsciiString&, const Pelvane::AsciiString&)
{
}

void Component::SetDefinition(ComponentDefinition*)
{
}

void Component::ApplyDefinition(ComponentDefinition*)
{
}

void Component::ApplyAliases(bool)
{
}

void Component::SetDescription(ComponentDescription*)
{
}

void Component::ApplyDescription(bool, bool)
{
}

bool Component::SetPropertyFromValue(const Pelvane::AsciiString&, const SkuPropertyValue&, bool)
{
    return false;
}

void Component::SetSerialisable(bool)
{
}

bool Component::GetLoadedPropertyValue(const Pelvane::AsciiString&, PropertyValueMap&)
{
    return false;
}

void Component::BindPropertyTo(Component*, uint32_t, const Pelvane::AsciiString&, Component*, const Pelvane::AsciiString&)
{
}

void Component::CopyDescriptionTo(Component*, Component*)
{
}

void Component::CopyPropertiesTo(Component*, Component*)
{
}

void Component::CopyChildrenTo(Component*, Component*)
{
}

void Component::CopyAnimationsTo(Component*, Component*)
{
}

void Component::CopyEventsTo(Component*, Component*)
{
}

void Component::MarkTransformChanged()
{
}

void Component::MarkClipChanged()
{
}

void Component::RaiseResultEvent(ComponentResultEvent&)
{
}

void Component::Unlink()
{
}

void Component::LinkChild(Component*, Component*)
{
}

void Component::AttachChild(Component*, Component*)
{
}

Component* Component::ResolvePathSegment(Component*, const char*, unsigned, int)
{
    return nullptr;
}

void Component::EnterEvent(const char*, ComponentEventBase*)
{
}


} // namespace KestUI
