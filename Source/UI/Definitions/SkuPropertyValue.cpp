// The typed per-SKU values: the parts that need the UI manager (current and
// root SKU) and XML, instantiated once for the eight value types.
#include "UI/Definitions/SkuPropertyValue.h"

#include "UI/Manager/UIManager.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace KestUI
{

const SkuRecord* SkuFallbackWalk::Root()
{
    return GetRootSku();
}

// The current SKU is fetched at each call and nothing is cached, so the answer follows a change of
// SKU. The same fallback walk as for an explicit SKU applies.
template <typename T>
bool TypedSkuPropertyValue<T>::HasCurrentValue() const
{
    return HasValueForSku(GetCurrentSku());
}

template <typename T>
void TypedSkuPropertyValue<T>::FormatCurrent(Pelvane::AsciiString& out) const
{
    FormatForSku(out, GetCurrentSku());
}

template <typename T>
void TypedSkuPropertyValue<T>::WriteXml(TiXmlElement& element) const
{
    // Points into the map instead of copying the values; nothing below changes the map, so the
    // pointers stay valid.
    std::vector<std::pair<const SkuRecord*, const T*>> written;
    written.reserve(values.size());
    for (const auto& entry : values)
    {
        // A value under no SKU has no record, and so no name to write in "sku".
        if (entry.first != nullptr)
        {
            written.emplace_back(entry.first, &entry.second);
        }
    }
    // By order index read unsigned; records of one index (before the UI
    // manager numbers them) by name, so the output does not depend on the
    // map's order.
    std::sort(written.begin(), written.end(), [](const auto& a, const auto& b) {
        // As unsigned, -1 becomes 4294967295: records numbered 0, 1 and -1 are written in that
        // order.
        const auto indexA = static_cast<uint32_t>(a.first->orderIndex);
        const auto indexB = static_cast<uint32_t>(b.first->orderIndex);
        if (indexA != indexB)
        {
            return indexA < indexB;
        }
        return std::strcmp(a.first->name.CStr(), b.first->name.CStr()) < 0;
    });
    Pelvane::AsciiString text;
    for (const auto& [sku, value] : written)
    {
        TiXmlElement child("skuval");
        child.SetAttribute("sku", sku->name.CStr());
        Traits::Format(text, *value);
        child.SetAttribute("value", text.CStr());
        // TinyXML inserts a copy of the element, so the local child may go at the end of each
        // pass.
        element.InsertEndChild(child);
    }
}

// The header declares these instantiations extern, so other files link to the ones made here. A
// new value type needs a line here, its extern line in the header and a case in
// CreateSkuPropertyValue.
template class TypedSkuPropertyValue<bool>;
template class TypedSkuPropertyValue<Pelvane::AsciiString>;
template class TypedSkuPropertyValue<Pelvane::Vector3>;
template class TypedSkuPropertyValue<Pelvane::Vector2>;
template class TypedSkuPropertyValue<float>;
template class TypedSkuPropertyValue<UIRotation>;
template class TypedSkuPropertyValue<int32_t>;
template class TypedSkuPropertyValue<Pelvane::Colour>;

std::unique_ptr<SkuPropertyValue> CreateSkuPropertyValue(const Pelvane::AsciiString& name, uint32_t typeId)
{
    // Case and class must agree: the new object reports its class's own kTypeId, not the id passed
    // in, and From casts on that id alone.
    switch (typeId)
    {
    case UIPT_bool:
        return std::make_unique<BoolSkuValue>(name);
    case UIPT_string:
        return std::make_unique<StringSkuValue>(name);
    case UIPT_vector3:
        return std::make_unique<Vector3SkuValue>(name);
    case UIPT_vector2:
        return std::make_unique<Vector2SkuValue>(name);
    case UIPT_float:
        return std::make_unique<FloatSkuValue>(name);
    case UIPT_rotation:
        return std::make_unique<RotationSkuValue>(name);
    case UIPT_int:
        return std::make_unique<IntSkuValue>(name);
    case UIPT_colour:
        return std::make_unique<ColourSkuValue>(name);
    default:
        return nullptr;
    }
}

} // namespace KestUI
