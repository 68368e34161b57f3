/*
 * Keeps values and records in two vectors in order of first insertion, each with a hash index from
 * name to position. Setters and finders look a name up in the index and then work on the vector
 * entry, so index and vector must grow together.
 */
#include "Core/Vars/NamedValueStore.h"

#include "Core/Log.h"

#include <string_view>

namespace Pelvane
{

NamedValueStore& NamedValueStore::GetInstance()
{
    static NamedValueStore instance;
    return instance;
}

NamedValueStore::NamedValueStore() : changed(this, &NamedValueStore::IgnoreChange) {}

void NamedValueStore::SetValue(const NamedValue& entry)
{
    const auto found = valueIndex.find(entry.name);
    if (found != valueIndex.end())
    {
        values[found->second].value = entry.value;
        return;
    }
    // The position is the size before the append, so this must precede push_back: the third entry
    // gets index 2.
    valueIndex.emplace(entry.name, values.size());
    values.push_back(entry);
}

void NamedValueStore::SetRecord(const NamedRecord& entry)
{
    const auto found = recordIndex.find(entry.name);
    if (found != recordIndex.end())
    {
        records[found->second].text = entry.text;
        records[found->second].value = entry.value;
        return;
    }
    recordIndex.emplace(entry.name, records.size());
    records.push_back(entry);
}

void NamedValueStore::SetValueByName(const char* name, int value)
{
    if (name == nullptr)
    {
        PELVANE_LOG_ERROR("Named value store: refused a value without a name");
        return;
    }
    // A record of this name takes the write, and a value of the same name is then left as it was.
    if (NamedRecord* existing = FindRecord(name))
    {
        existing->value = value;
        return;
    }
    SetValue(NamedValue{name, value});
}

// The pointer refers into the vector, so a later append of a new name may reallocate and leave it
// dangling.
NamedValueStore::NamedValue* NamedValueStore::FindValue(const char* name)
{
    if (name == nullptr)
    {
        return nullptr;
    }
    const auto found = valueIndex.find(std::string_view(name));
    return found != valueIndex.end() ? &values[found->second] : nullptr;
}

NamedValueStore::NamedRecord* NamedValueStore::FindRecord(const char* name)
{
    if (name == nullptr)
    {
        return nullptr;
    }
    const auto found = recordIndex.find(std::string_view(name));
    return found != recordIndex.end() ? &records[found->second] : nullptr;
}

const char* NamedValueStore::GetNameAt(size_t index) const
{
    return index < values.size() ? values[index].name.c_str() : nullptr;
}

void NamedValueStore::SetChangedDelegate(const Delegate0<void>& handler)
{
    changed = handler;
}

} // namespace Pelvane
