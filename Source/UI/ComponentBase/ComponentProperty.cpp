/*
 * Keeps named, typed UI values that can follow one another, and the lists that own them. A
 * property has at most one source and any number of dependents, so bindings form trees whose root
 * supplies the value. A refresh copies the root's value, tells the owning component through the
 * list, then goes on to the dependents. Each binding is recorded twice, as the link in the
 * dependent and as an entry in the source's dependents, and both records must change together. A
 * list holds one value type and finds its properties by name without regard to case.
 */
#include "UI/ComponentBase/ComponentProperty.h"

#include "UI/ComponentBase/Component.h"

#include "Core/Log.h"

#include <algorithm>

namespace KestUI
{

// --- ComponentProperty

ComponentProperty::~ComponentProperty()
{
    // Leave the source, so that it never refreshes a freed property, and
    // detach the properties bound to this one: they keep their copies and
    // become roots of their own.
    if (m_link != nullptr && m_link->source != nullptr)
        m_link->source->RemoveDependent(this);
    delete m_link;
    m_link = nullptr;
    for (ComponentProperty* dependent : m_dependents)
    {
        // The links are deleted directly rather than through Unbind, which would erase from
        // m_dependents while this loop walks it.
        delete dependent->m_link;
        dependent->m_link = nullptr;
    }
}

Component* ComponentProperty::GetOwnerComponent() const
{
    return m_ownerList != nullptr ? m_ownerList->GetOwner() : nullptr;
}

// Does not copy the source's value; it only sets up the link. All checks come before the old
// binding is dropped, so a refused call leaves that binding as it was.
bool ComponentProperty::BindTo(Component* owner, ComponentProperty* source)
{
    if (source == nullptr)
    {
        PELVANE_LOG_ERROR("UI property \"%s\": cannot bind to no source", m_name.CStr());
        return false;
    }
    if (source->m_typeId != m_typeId)
    {
        PELVANE_LOG_ERROR("UI property \"%s\" (%s): cannot bind to \"%s\" of type %s", m_name.CStr(),
                          UIValue::TypeName(m_typeId), source->m_name.CStr(), UIValue::TypeName(source->m_typeId));
        return false;
    }
    // Starts at the source itself, so binding a property to itself is refused too. If A follows B,
    // then B.BindTo(A) walks from A to B, finds itself and stops.
    for (const ComponentProperty* p = source; p != nullptr; p = p->GetSource())
    {
        if (p == this)
        {
            PELVANE_LOG_ERROR("UI property \"%s\": binding to \"%s\" would close a cycle; refused", m_name.CStr(),
                              source->m_name.CStr());
            return false;
        }
    }
    auto* link = new ComponentPropertyLink{owner, source};
    Unbind();
    m_link = link;
    source->m_dependents.push_back(this);
    return true;
}

void ComponentProperty::Unbind()
{
    if (m_link == nullptr)
        return;
    if (m_link->source != nullptr)
        m_link->source->RemoveDependent(this);
    delete m_link;
    m_link = nullptr;
}

// An unbound property is its own root. The walk ends because BindTo refuses cycles.
ComponentProperty* ComponentProperty::GetRoot()
{
    ComponentProperty* p = this;
    while (p->m_link != nullptr && p->m_link->source != nullptr)
        p = p->m_link->source;
    return p;
}

const ComponentProperty* ComponentProperty::GetRoot() const
{
    return const_cast<ComponentProperty*>(this)->GetRoot();
}

void ComponentProperty::Refresh()
{
    // The owner is told only when the copy reports true, but the dependents are refreshed either
    // way.
    if (CopyRootValue())
        NotifyOwner();
    RefreshDependents();
}

void ComponentProperty::NotifyOwner()
{
    if (m_ownerList != nullptr && m_ownerList->HasOwner())
        m_ownerList->NotifyOwner(this);
}

void ComponentProperty::RefreshDependents()
{
    // By index, and stepping on only past a dependent that is still there:
    // a handler may bind, unbind or destroy properties during the walk.
    for (size_t i = 0; i < m_dependents.size();)
    {
        ComponentProperty* dependent = m_dependents[i];
        dependent->Refresh();
        // The old pointer is compared, not followed, as the dependent may be gone. If A unbinds
        // itself in A, B, C, the list becomes B, C and index 0 now means B, so i must stay.
        if (i < m_dependents.size() && m_dependents[i] == dependent)
            ++i;
    }
}

void ComponentProperty::RemoveDependent(ComponentProperty* dependent)
{
    auto it = std::find(m_dependents.begin(), m_dependents.end(), dependent);
    if (it != m_dependents.end())
        m_dependents.erase(it);
}

// --- ComponentPropertyList

ComponentPropertyList::ComponentPropertyList(Component* owner, uint32_t typeId, uint32_t capacity)
    : m_owner(owner), m_capacity(capacity)
{
    SetType(typeId);
    m_properties.reserve(capacity);
}

// Order does not matter even when properties in the list are bound to each other, as each
// destructor detaches both its source and its dependents.
ComponentPropertyList::~ComponentPropertyList()
{
    for (ComponentProperty* property : m_properties)
        delete property;
}

void ComponentPropertyList::SetType(uint32_t typeId)
{
    m_typeId = typeId;
    m_typeName = UIValue::TypeName(typeId);
}

ComponentProperty* ComponentPropertyList::At(uint32_t index) const
{
    return index < m_properties.size() ? m_properties[index] : nullptr;
}

// A linear search in which the first match wins. A null name is looked up as an empty one, and
// index is written only on success.
bool ComponentPropertyList::FindIndex(const char* name, uint32_t& index) const
{
    const Pelvane::AsciiString key(name != nullptr ? name : "");
    for (uint32_t i = 0; i < m_properties.size(); ++i)
    {
        if (Pelvane::AsciiString::CompareNoCase(m_properties[i]->GetName(), key) == 0)
        {
            index = i;
            return true;
        }
    }
    return false;
}

ComponentProperty* ComponentPropertyList::Find(const char* name) const
{
    uint32_t index = 0;
    return FindIndex(name, index) ? m_properties[index] : nullptr;
}

void ComponentPropertyList::Reserve(uint32_t n)
{
    if (m_capacity >= n)
        return;
    // Grows by about half to spare repeated reallocation: from 8, a request for 9 gives 1 + 24 / 2
    // = 13, while a request for 20 gives 20.
    m_capacity = std::max(1 + m_capacity * 3 / 2, n);
    m_properties.reserve(m_capacity);
}

// The list's type picks the default passed on, so the caller needs only a name. A list with no
// known value type logs an error and returns null, which callers must expect.
ComponentProperty* ComponentPropertyList::GetOrAddDefault(const char* name)
{
    switch (m_typeId)
    {
    case UIPT_bool:
        return GetOrAdd(name, UIValue::DefaultBool());
    case UIPT_string:
        return GetOrAdd(name, UIValue::DefaultString());
    case UIPT_vector3:
        return GetOrAdd(name, UIValue::DefaultVector3());
    case UIPT_vector2:
        return GetOrAdd(name, UIValue::DefaultVector2());
    case UIPT_float:
        return GetOrAdd(name, UIValue::DefaultFloat());
    case UIPT_rotation:
        return GetOrAdd(name, UIValue::DefaultRotation());
    case UIPT_int:
        return GetOrAdd(name, UIValue::DefaultInt());
    case UIPT_colour:
        return GetOrAdd(name, UIValue::DefaultColour());
    default:
        PELVANE_LOG_ERROR("UI property list without a value type: cannot add \"%s\"", name != nullptr ? name : "");
        return nullptr;
    }
}

bool ComponentPropertyList::CheckType(uint32_t typeId, const char* name) const
{
    if (typeId == m_typeId)
        return true;
    PELVANE_LOG_ERROR("UI property \"%s\" of type %s asked of the %s list", name != nullptr ? name : "",
                      UIValue::TypeName(typeId), UIValue::TypeName(m_typeId));
    return false;
}

void ComponentPropertyList::NotifyOwner(ComponentProperty* property)
{
    if (m_owner != nullptr && property != nullptr)
        m_owner->OnPropertyChanged(property);
}

} // namespace KestUI
