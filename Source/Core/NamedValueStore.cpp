/*
 * Finds entries by scanning from the front, so an update reaches the first match and a new name
 * goes to the end. Values and records are separate lists. The setters announce nothing; whoever
 * changes entries calls NotifyChanged afterwards.
 */
#include "Core/NamedValueStore.h"

#include "Core/Log.h"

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
    for (NamedValue& existing : values)
    {
        if (existing.name == entry.name)
        {
            existing.value = entry.value;
            return;
        }
    }
    values.push_back(entry);
}

void NamedValueStore::SetRecord(const NamedRecord& entry)
{
    for (NamedRecord& existing : records)
    {
        if (existing.name == entry.name)
        {
            existing.text = entry.text;
            existing.value = entry.value;
            return;
        }
    }
    records.push_back(entry);
}

void NamedValueStore::SetValueByName(const char* name, int value)
{
    if (name == nullptr)
    {
        PELVANE_LOG_ERROR("Named value store: refused a value without a name");
        return;
    }
    // Records take precedence: for a name in both lists, only the record's number changes and the
    // entry in values keeps its old one.
    for (NamedRecord& existing : records)
    {
        if (existing.name == name)
        {
            existing.value = value;
            return;
        }
    }
    SetValue(NamedValue{name, value});
}

const char* NamedValueStore::GetNameAt(size_t index) const
{
    // The text belongs to the stored entry, so a later append that regrows the vector can leave
    // this pointer dangling.
    return index < values.size() ? values[index].name.c_str() : nullptr;
}

void NamedValueStore::SetChangedDelegate(const Delegate0<void>& handler)
{
    changed = handler;
}

} // namespace Pelvane
