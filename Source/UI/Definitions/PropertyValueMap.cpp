/*
 * Keeps one owned value per name. Every store goes through Set, which takes the key from the value
 * itself; copies are clones, so no two maps share a value.
 */
#include "UI/Definitions/PropertyValueMap.h"

namespace KestUI
{

SkuPropertyValue* PropertyValueMap::Set(std::unique_ptr<SkuPropertyValue> value)
{
    if (value == nullptr)
        return nullptr;
    SkuPropertyValue* stored = value.get();
    // An existing key keeps its first spelling: storing "text" after "Text" replaces the value,
    // but the pair's name stays "Text".
    m_values.insert_or_assign(value->GetName(), std::move(value));
    return stored;
}

SkuPropertyValue* PropertyValueMap::InsertCopy(const SkuPropertyValue& value)
{
    return Set(value.Clone());
}

SkuPropertyValue* PropertyValueMap::Find(const char* name) const
{
    auto it = m_values.find(Pelvane::AsciiString(name != nullptr ? name : ""));
    return it != m_values.end() ? it->second.get() : nullptr;
}

bool PropertyValueMap::Remove(const char* name)
{
    return m_values.erase(Pelvane::AsciiString(name != nullptr ? name : "")) != 0;
}

void PropertyValueMap::Clear()
{
    m_values.clear();
}

void PropertyValueMap::CopyFrom(const PropertyValueMap& other)
{
    // Copying a map onto itself would otherwise clear the source before it is read.
    if (&other == this)
        return;
    Clear();
    for (const auto& [name, value] : other.m_values)
        InsertCopy(*value);
}

} // namespace KestUI
