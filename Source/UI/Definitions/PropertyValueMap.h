// Stored property values on their way to a component: a value that may
// differ per SKU (SkuPropertyValue, an abstract interface whose typed classes
// hold the per-SKU values), and the name-keyed map that screen descriptions
// and component definitions keep them in (PropertyValueMap).
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

class TiXmlElement;

namespace KestUI
{

struct SkuRecord;

class SkuPropertyValue
{
public:
    SkuPropertyValue(const Pelvane::AsciiString& name, uint32_t typeId) : m_name(name), m_typeId(typeId) {}
    virtual ~SkuPropertyValue() = default;

    SkuPropertyValue(const SkuPropertyValue&) = default;
    SkuPropertyValue& operator=(const SkuPropertyValue&) = delete;

    const Pelvane::AsciiString& GetName() const { return m_name; }
    uint32_t GetType() const { return m_typeId; }

    // No per-SKU value and nothing else to give.
    virtual bool IsEmpty() const = 0;
    virtual bool HasNoSkuValues() const = 0;
    // Whether a value is stored under exactly this SKU (null is a SKU too).
    virtual bool HasSkuValue(const SkuRecord* sku) const = 0;
    // The number of values removed, 0 or 1.
    virtual uint32_t RemoveSkuValue(const SkuRecord* sku) = 0;
    // The text of the value stored under exactly this SKU, else of the
    // type's default.
    virtual void FormatSkuValue(Pelvane::AsciiString& out, const SkuRecord* sku) const = 0;
    // Stores the parse of the text under this SKU, replacing what was there.
    virtual void ParseSkuValue(const SkuRecord* sku, const char* text) = 0;
    // HasValueForSku for the UI's current SKU.
    virtual bool HasCurrentValue() const = 0;
    // Whether a value applies to the SKU (its own or a fallback's).
    virtual bool HasValueForSku(const SkuRecord* sku) const = 0;
    // FormatForSku for the UI's current SKU.
    virtual void FormatCurrent(Pelvane::AsciiString& out) const = 0;
    // The text of the value that applies to the SKU; the type's default when
    // none does.
    virtual void FormatForSku(Pelvane::AsciiString& out, const SkuRecord* sku) const = 0;
    // One "skuval" child element per SKU value, with attributes "sku" and
    // "value".
    virtual void WriteXml(TiXmlElement& element) const = 0;
    // A new value of the same class, name, type and SKU values.
    virtual std::unique_ptr<SkuPropertyValue> Clone() const = 0;

private:
    Pelvane::AsciiString m_name;
    uint32_t m_typeId;
};

// Property name to stored value. Names are one key in any letter case
// ("Text" and "text"). Owns its values.
class PropertyValueMap
{
public:
    struct NoCaseEqual
    {
        bool operator()(const Pelvane::AsciiString& a, const Pelvane::AsciiString& b) const
        {
            return Pelvane::AsciiString::CompareNoCase(a, b) == 0;
        }
    };
    // AsciiString's hash already ignores ASCII case.
    using Map = std::unordered_map<Pelvane::AsciiString, std::unique_ptr<SkuPropertyValue>,
                                   std::hash<Pelvane::AsciiString>, NoCaseEqual>;
    using const_iterator = Map::const_iterator;

    PropertyValueMap() = default;
    ~PropertyValueMap() = default;
    PropertyValueMap(const PropertyValueMap&) = delete;
    PropertyValueMap& operator=(const PropertyValueMap&) = delete;

    // Stores the value under its own name, deleting a value that had that
    // name before. Returns the stored value; null (nothing stored) for null.
    SkuPropertyValue* Set(std::unique_ptr<SkuPropertyValue> value);
    // Stores a clone of the value the same way and returns the clone.
    SkuPropertyValue* InsertCopy(const SkuPropertyValue& value);
    // The value of that name (in any letter case), or null.
    SkuPropertyValue* Find(const char* name) const;
    // Deletes the value of that name; false when there was none.
    bool Remove(const char* name);
    // Deletes every value.
    void Clear();
    // Clears, then stores a clone of every value of other.
    void CopyFrom(const PropertyValueMap& other);

    size_t Size() const { return m_values.size(); }
    bool IsEmpty() const { return m_values.empty(); }
    // (name, value) pairs, in no particular order.
    const_iterator begin() const { return m_values.begin(); }
    const_iterator end() const { return m_values.end(); }

private:
    Map m_values;
};

} // namespace KestUI
