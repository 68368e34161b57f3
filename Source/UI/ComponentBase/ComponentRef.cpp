/*
 * The constructors, assignments and destructor here all go through Set, which leaves the old
 * component before joining the new one, so a handle is registered once with its target.
 */
#include "UI/ComponentBase/ComponentRef.h"

#include "UI/ComponentBase/Component.h"

namespace KestUI
{

ComponentRef::ComponentRef(Component* component)
{
    Set(component);
}

ComponentRef::ComponentRef(const ComponentRef& other)
{
    Set(other.target);
}

ComponentRef& ComponentRef::operator=(const ComponentRef& other)
{
    Set(other.target);
    return *this;
}

ComponentRef& ComponentRef::operator=(Component* component)
{
    Set(component);
    return *this;
}

void ComponentRef::OnComponentDestroyed(Component* component)
{
    if (component == target)
    {
        // Once target is null, the destructor's later Set(nullptr) returns early and never calls
        // into the destroyed component.
        target = nullptr;
    }
}

ComponentRef::~ComponentRef()
{
    Set(nullptr);
}

void ComponentRef::Set(Component* component)
{
    if (component == target)
    {
        return;
    }
    if (target != nullptr)
    {
        target->RemoveReference(this);
    }
    target = component;
    if (target != nullptr)
    {
        target->AddReference(this);
    }
}

} // namespace KestUI
