// The process-wide table of named integer counts (currencies, item
// quantities, flags) keyed by id strings, with the text records and the
// name-to-value properties that the synced inventory brings.
//
// Names match exactly and case-sensitively. Entries are only ever added or
// updated, never removed. Main thread only.
#pragma once

#include "Core/Delegate.h"
#include "Core/Strings/AsciiString.h"

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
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

    // The value or record of that name, to read or change in place (its
    // value and text, never its name); null when there is none (or no name).
    NamedValue* FindValue(const char* name);
    NamedRecord* FindRecord(const char* name);

    const std::vector<NamedValue>& GetValues() const { return values; }
    const std::vector<NamedRecord>& GetRecords() const { return records; }
    PropertyMap& GetProperties() { return properties; }

private:
    // The handler in place until someone installs one.
    void IgnoreChange() {}

    // Where each name stands in its list. Entries are never removed and a
    // name is appended only when absent, so a position stays good for good.
    struct NameHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
    };
    using NameIndex = std::unordered_map<std::string, size_t, NameHash, std::equal_to<>>;

    std::vector<NamedValue> values;
    std::vector<NamedRecord> records;
    NameIndex valueIndex;
    NameIndex recordIndex;
    PropertyMap properties;
    Delegate0<void> changed;
};

} // namespace Pelvane
