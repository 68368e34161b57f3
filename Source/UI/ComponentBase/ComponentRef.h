// A handle to a UI component that forgets the component when it is destroyed.
//
// The handle registers itself with the component it points at
// (`Component::AddReference`); the component's destructor calls the handle's
// first virtual operation, `ComponentRef::OnComponentDestroyed`, after which
// the handle answers null. Subclasses may override it to learn of the loss,
// and must call the base.
//
// Rule for callers: main thread only, like the components themselves.
#pragma once

namespace KestUI
{

class Component;

class ComponentRef
{
public:
    ComponentRef() = default;
    explicit ComponentRef(Component* component);
    ComponentRef(const ComponentRef& other);
    ComponentRef& operator=(const ComponentRef& other);
    ComponentRef& operator=(Component* component);

    // Called by the component's destructor: the handle forgets it, without
    // unregistering (the component empties its own list).
    virtual void OnComponentDestroyed(Component* component);

    virtual ~ComponentRef();

    // Points the handle at component (null to clear it).
    void Set(Component* component);
    Component* Get() const { return target; }
    bool IsSet() const { return target != nullptr; }

    Component* operator->() const { return target; }
    explicit operator bool() const { return target != nullptr; }

private:
    Component* target = nullptr;
};

} // namespace KestUI
