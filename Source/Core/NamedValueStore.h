// The process-wide table of named integer counts (currencies, item
// quantities, flags) keyed by id strings, with the text records and the
// name-to-value properties that the synced inventory brings.
//
// Names match exactly and case-sensitively. Entries are only ever added or
// updated, never removed. Main thread only.
#pragma once

#include "Core/AsciiString.h"
#include "Core/Delegate.h"

#include <map>
#include <string>
#include <vector>

namespace Pelvane
{

class NamedValueStore
{
public:
    struct NamedValue
    {
        std::string name;
        int value = 0;
    };

    struct NamedRecord
    {
        std::string name;
        std::string text;
        int value = 0;
    };

    struct NameOrder
    {
        bool operator()(const AsciiString& a, const AsciiString& b) const { return AsciiString::Compare(a, b) < 0; }
    };

    using PropertyMap = std::map<AsciiString, AsciiString, NameOrder>;

    // Created on first use, destroyed at exit.
    static NamedValueStore& GetInstance();

    // A store of its own (tests); the game uses GetInstance.
    NamedValueStore();
    NamedValueStore(const NamedValueStore&) = delete;
    NamedValueStore& operator=(const NamedValueStore&) = delete;

    // Updates the first value of that name, or appends a copy.
    void SetValue(const NamedValue& entry);

    // Updates text and value of the first record of that name, or appends a copy.
    void SetRecord(const NamedRecord& entry);

    // Updates the record of that name if there is one, else the value of that
    // name, else appends a new value. A null name is refused.
    void SetValueByName(const char* name, int value);

    // The name of the value at index, or null past the end.
    const char* GetNameAt(size_t index) const;

    // Installs the handler that NotifyChanged calls.
    void SetChangedDelegate(const Delegate0<void>& handler);

    // Announces that the contents changed (after a synced inventory is applied).
    void NotifyChanged() const { changed.Call(); }

    const std::vector<NamedValue>& GetValues() const { return values; }
    const std::vector<NamedRecord>& GetRecords() const { return records; }
    PropertyMap& GetProperties() { return properties; }

private:
    // The handler in place until someone installs one.
    void IgnoreChange() {}

    std::vector<NamedValue> values;
    std::vector<NamedRecord> records;
    PropertyMap properties;
    Delegate0<void> changed;
};

} // namespace Pelvane
