// Stand-in for the typed per-SKU values until their own classes are merged:
// one value per SKU record, looked up exactly or down the fallback chain.
// Removed when the real classes arrive.
#pragma once

#include "UI/PropertyValueMap.h"
#include "UI/SkuRecord.h"
#include "UI/UIManager.h"
#include "UI/UIValue.h"

#include <memory>
#include <unordered_map>

namespace KestUI
{

// Values are keyed by record address, so two records with equal contents are still separate keys.
// The map neither owns nor reads the records; an entry left for a destroyed record would match a
// new one at the same address.
template <typename T>
class TypedSkuPropertyValue final : public SkuPropertyValue
{
public:
    static constexpr uint32_t kTypeId = UIValueTraits<T>::kTypeId;

    explicit TypedSkuPropertyValue(const Pelvane::AsciiString& name) : SkuPropertyValue(name, kTypeId) {}

    bool IsEmpty() const override { return values.empty(); }
    bool HasNoSkuValues() const override { return values.empty(); }
    bool HasSkuValue(const SkuRecord* sku) const override { return values.count(sku) != 0; }
    uint32_t RemoveSkuValue(const SkuRecord* sku) override { return static_cast<uint32_t>(values.erase(sku)); }
    // Looks at the record's own entry only. A record without one prints T's default even when its
    // fallback holds a value; FormatForSku is the one that walks the chain.
    void FormatSkuValue(Pelvane::AsciiString& out, const SkuRecord* sku) const override
    {
        auto found = values.find(sku);
        UIValueTraits<T>::Format(out, found != values.end() ? found->second : UIValueTraits<T>::Default());
    }
    void ParseSkuValue(const SkuRecord* sku, const char* text) override
    {
        values[sku] = UIValueTraits<T>::Parse(text);
    }
    bool HasCurrentValue() const override { return HasValueForSku(GetCurrentSku()); }
    bool HasValueForSku(const SkuRecord* sku) const override { return FindValueForSku(sku) != nullptr; }
    void FormatCurrent(Pelvane::AsciiString& out) const override { FormatForSku(out, GetCurrentSku()); }
    void FormatForSku(Pelvane::AsciiString& out, const SkuRecord* sku) const override
    {
        const T* found = FindValueForSku(sku);
        UIValueTraits<T>::Format(out, found != nullptr ? *found : UIValueTraits<T>::Default());
    }
    void WriteXml(TiXmlElement&) const override {}
    // Copies the map, so later edits to either object's entries leave the other's alone, while
    // both keep pointing at the same records.
    std::unique_ptr<SkuPropertyValue> Clone() const override
    {
        return std::make_unique<TypedSkuPropertyValue<T>>(*this);
    }

    // With A falling back to B and a value only on B, the first pass misses A and the second
    // returns B's. The pointer aims into the map and lasts until that entry is erased.
    const T* FindValueForSku(const SkuRecord* sku) const
    {
        const SkuRecord* start = sku;
        // The start test below misses a loop that never returns to the start, such as A, B, C, B;
        // this limit ends it after 64 lookups.
        for (int steps = 0; steps < 64; ++steps)
        {
            auto found = values.find(sku);
            if (found != values.end())
                return &found->second;
            // Tested after the lookup, so a value stored under the root or under null still
            // counts.
            if (sku == nullptr || sku == GetRootSku())
                return nullptr;
            sku = sku->fallback;
            if (sku == start)
                return nullptr;
        }
        return nullptr;
    }
    // Inserts a value-initialised T when the record has no entry, so the call alone makes
    // HasSkuValue true.
    T& SetSkuValue(const SkuRecord* sku) { return values[sku]; }

private:
    std::unordered_map<const SkuRecord*, T> values;
};

} // namespace KestUI
