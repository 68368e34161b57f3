// The typed per-SKU property values: one class per property value type,
// holding at most one value per SKU record and choosing the value that
// applies to a SKU by walking its fallbacks.
//
// Choosing (FindValueForSku, SKU s): the value stored under s; else, unless
// s is the UI's root SKU ("~default") or no SKU, the value stored under s's
// fallback, and so on. So a value stored under the root SKU is found by
// every SKU whose chain reaches the root, and a value stored under no SKU
// (null, what a reader keeps for a primary SKU the project does not define)
// is found when the walk starts at null or reaches a fallback that names no
// SKU. A chain that comes back to a SKU already visited ends with null.
//
// The keys point into the UI manager's SKU records; a value outlives no UI
// manager. Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "UI/Definitions/PropertyDefinition.h"
#include "UI/Definitions/PropertyValueMap.h"
#include "UI/Definitions/SkuRecord.h"
#include "UI/Values/UIValue.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace KestUI
{

// The fallback walk shared by every value type. Visit (sku) answers whether
// a value is stored under exactly that SKU; the walk returns the first SKU
// for which it does, with found set, or found clear when none does.
class SkuFallbackWalk
{
public:
    // The UI's root SKU, where a walk stops (null before the UI manager has
    // one).
    static const SkuRecord* Root();

    template <typename Visit>
    static const SkuRecord* Find(const SkuRecord* sku, Visit&& visit, bool& found)
    {
        found = false;
        const SkuRecord* root = Root();
        // Cycle test without memory: 'behind' follows at half speed and
        // meets the walk only when the chain loops. Every SKU of the loop
        // has been asked by then, so the answer is that of a walk that stops
        // at the first SKU seen twice.
        const SkuRecord* behind = sku;
        bool stepBehind = false;
        for (;;)
        {
            if (visit(sku))
            {
                found = true;
                return sku;
            }
            if (sku == nullptr || sku == root)
            {
                return nullptr;
            }
            sku = sku->fallback;
            if (stepBehind)
            {
                behind = behind->fallback;
            }
            stepBehind = !stepBehind;
            if (sku != nullptr && sku == behind)
            {
                return nullptr;
            }
        }
    }
};

template <typename T>
class TypedSkuPropertyValue final : public SkuPropertyValue
{
public:
    using Traits = UIValueTraits<T>;
    using Value = T;
    static constexpr uint32_t kTypeId = Traits::kTypeId;

    // An empty value of this type.
    explicit TypedSkuPropertyValue(const Pelvane::AsciiString& name) : SkuPropertyValue(name, kTypeId) {}
    TypedSkuPropertyValue(const TypedSkuPropertyValue& other) = default;
    ~TypedSkuPropertyValue() override = default;

    // The typed class of a stored value, or null when its type is another.
    static TypedSkuPropertyValue* From(SkuPropertyValue* value)
    {
        return value != nullptr && value->GetType() == kTypeId ? static_cast<TypedSkuPropertyValue*>(value)
                                                                : nullptr;
    }
    static const TypedSkuPropertyValue* From(const SkuPropertyValue* value)
    {
        return value != nullptr && value->GetType() == kTypeId ? static_cast<const TypedSkuPropertyValue*>(value)
                                                                : nullptr;
    }

    // No per-SKU value and no alias target.
    bool IsEmpty() const override { return values.empty() && aliasTargets.empty(); }
    bool HasNoSkuValues() const override { return values.empty(); }
    bool HasSkuValue(const SkuRecord* sku) const override { return values.find(sku) != values.end(); }
    uint32_t RemoveSkuValue(const SkuRecord* sku) override { return static_cast<uint32_t>(values.erase(sku)); }
    // The value stored under exactly this SKU, not a fallback's.
    void FormatSkuValue(Pelvane::AsciiString& out, const SkuRecord* sku) const override
    {
        Traits::Format(out, *GetSkuValueOrDefault(sku));
    }
    void ParseSkuValue(const SkuRecord* sku, const char* text) override { values[sku] = Traits::Parse(text); }
    bool HasCurrentValue() const override;
    bool HasValueForSku(const SkuRecord* sku) const override { return FindValueForSku(sku) != nullptr; }
    void FormatCurrent(Pelvane::AsciiString& out) const override;
    void FormatForSku(Pelvane::AsciiString& out, const SkuRecord* sku) const override
    {
        const T* found = FindValueForSku(sku);
        Traits::Format(out, found != nullptr ? *found : Traits::Default());
    }
    // Appends one "skuval" element (attributes "sku", then "value") per value
    // stored under a SKU, in the SKUs' order (the index read unsigned, so the
    // root SKU's -1 comes last); a value stored under no SKU is left out.
    void WriteXml(TiXmlElement& element) const override;
    std::unique_ptr<SkuPropertyValue> Clone() const override
    {
        return std::make_unique<TypedSkuPropertyValue>(*this);
    }

    // The stored value that applies to the SKU (see the file comment), or
    // null.
    const T* FindValueForSku(const SkuRecord* sku) const
    {
        if (values.empty())
        {
            return nullptr;
        }
        const T* value = nullptr;
        bool found = false;
        SkuFallbackWalk::Find(
            sku,
            [&](const SkuRecord* at) {
                auto it = values.find(at);
                if (it == values.end())
                {
                    return false;
                }
                value = &it->second;
                return true;
            },
            found);
        return value;
    }
    // The value stored under exactly this SKU, else the type's static default.
    const T* GetSkuValueOrDefault(const SkuRecord* sku) const
    {
        auto it = values.find(sku);
        return it != values.end() ? &it->second : &Traits::Default();
    }
    // The value stored under this SKU, created (value-initialised) when
    // missing; readers store a parsed value through it.
    T& SetSkuValue(const SkuRecord* sku) { return values[sku]; }

    size_t GetSkuValueCount() const { return values.size(); }
    // Every stored value by its SKU, in no particular order.
    const std::unordered_map<const SkuRecord*, T>& GetSkuValues() const { return values; }

    // Alias targets are copied by Clone and counted by IsEmpty.
    const std::vector<PropertyAliasTarget>& GetAliasTargets() const { return aliasTargets; }
    void AddAliasTarget(const PropertyAliasTarget& target) { aliasTargets.push_back(target); }

private:
    std::unordered_map<const SkuRecord*, T> values;
    std::vector<PropertyAliasTarget> aliasTargets;
};

using BoolSkuValue = TypedSkuPropertyValue<bool>;
using StringSkuValue = TypedSkuPropertyValue<Pelvane::AsciiString>;
using Vector3SkuValue = TypedSkuPropertyValue<Pelvane::Vector3>;
using Vector2SkuValue = TypedSkuPropertyValue<Pelvane::Vector2>;
using FloatSkuValue = TypedSkuPropertyValue<float>;
using RotationSkuValue = TypedSkuPropertyValue<UIRotation>;
using IntSkuValue = TypedSkuPropertyValue<int32_t>;
using ColourSkuValue = TypedSkuPropertyValue<Pelvane::Colour>;

extern template class TypedSkuPropertyValue<bool>;
extern template class TypedSkuPropertyValue<Pelvane::AsciiString>;
extern template class TypedSkuPropertyValue<Pelvane::Vector3>;
extern template class TypedSkuPropertyValue<Pelvane::Vector2>;
extern template class TypedSkuPropertyValue<float>;
extern template class TypedSkuPropertyValue<UIRotation>;
extern template class TypedSkuPropertyValue<int32_t>;
extern template class TypedSkuPropertyValue<Pelvane::Colour>;

// A new, empty value of the type id (1 to 8) and name; null for another id.
std::unique_ptr<SkuPropertyValue> CreateSkuPropertyValue(const Pelvane::AsciiString& name, uint32_t typeId);

} // namespace KestUI
