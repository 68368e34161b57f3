/*
 * Maintains the tree of description nodes and ties each node's type name to its definition.
 * Siblings form a doubly linked list whose ends the parent holds, and a parent owns its children:
 * destroying a node deletes everything below it, while a detached node is left to the caller.
 */
#include "UI/ComponentDescription.h"

#include "UI/UIManager.h"

#include <cstring>

namespace KestUI
{

ComponentDescription::~ComponentDescription()
{
    DeleteChildren();
}

ComponentDescription* ComponentDescription::CreateScreen()
{
    auto* node = new ComponentDescription();
    node->SetTypeName("ComponentScreen");
    return node;
}

void ComponentDescription::SetTypeName(const char* name)
{
    typeName = name;
    RefreshType();
}

void ComponentDescription::RefreshType()
{
    // An empty name clears both derived values, so neither survives from an earlier type.
    if (typeName.IsEmpty())
    {
        definition = nullptr;
        screen = 0;
        return;
    }
    definition = UIManager::GetInstance().GetComponentDefinition(typeName.CStr());
    screen = std::strcmp(typeName.CStr(), "ComponentScreen") == 0 ? 1 : 0;
}

void ComponentDescription::AppendChild(ComponentDescription& parent, ComponentDescription& child)
{
    // The child must not be in a list already, since its old links are overwritten.
    child.parent = &parent;
    child.previous = parent.lastChild;
    child.next = nullptr;
    if (parent.lastChild != nullptr)
        parent.lastChild->next = &child;
    else
        parent.firstChild = &child;
    parent.lastChild = &child;
}

void ComponentDescription::Detach()
{
    if (previous != nullptr)
        previous->next = next;
    else if (parent != nullptr)
        parent->firstChild = next;
    if (next != nullptr)
        next->previous = previous;
    else if (parent != nullptr)
        parent->lastChild = previous;
    parent = nullptr;
    previous = nullptr;
    next = nullptr;
}

void ComponentDescription::DeleteChildren()
{
    ComponentDescription* child = firstChild;
    // The list is emptied first, and each child is cut loose before its deletion, which in turn
    // deletes its own children.
    firstChild = nullptr;
    lastChild = nullptr;
    while (child != nullptr)
    {
        ComponentDescription* following = child->next;
        child->parent = nullptr;
        child->previous = nullptr;
        child->next = nullptr;
        delete child;
        child = following;
    }
}

} // namespace KestUI
