// ComponentDescription's XML reader: one "screen" or "component" element with
// its properties (per SKU), animations, events and child components.
//
// A malformed element is skipped on its own, with a warning that names the
// file and line: a "property" without a name does not end the reading of the
// siblings after it, and a per-SKU child without "sku" or "value" does not
// drop the property's later values.
#include "UI/Definitions/ComponentDescription.h"

#include "Core/Strings/StringUtils.h"
#include "UI/Definitions/ComponentDefinition.h"
#include "UI/Definitions/SkuPropertyValue.h"
#include "UI/Definitions/SkuRecord.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIXmlUtil.h"
#include "UI/Values/UIValueVisit.h"

#include <memory>

namespace KestUI
{

namespace
{

// The name under which the primary SKU keeps its animations.
Pelvane::AsciiString PrimarySkuName()
{
    const SkuRecord* primary = UIManager::GetInstance().GetPrimarySku();
    return primary != nullptr ? primary->name : Pelvane::AsciiString();
}

// Whether a per-SKU value equals a drop-down item: strings without regard to
// ASCII case, everything else exactly (colours as their four bytes).
template <typename T>
bool SameItem(const T& value, const T& item)
{
    return UIValueTraits<T>::Equal(value, item);
}

template <>
bool SameItem<Pelvane::AsciiString>(const Pelvane::AsciiString& value, const Pelvane::AsciiString& item)
{
    return Pelvane::AsciiString::CompareNoCase(value, item) == 0;
}

} // namespace

int ComponentDescription::ReadXml(const TiXmlElement* element, uint32_t builtInFlag)
{
    builtIn = builtInFlag;
    if (element == nullptr)
        return 0;
    if (screen == 0)
    {
        if (XmlNameIs(element, "screen"))
        {
            typeName = kScreenTypeName;
        }
        else
        {
            const char* type = XmlNonEmptyAttribute(element, "type");
            if (type == nullptr)
                return 0;
            typeName = type;
        }
    }
    else
    {
        typeName = kScreenTypeName;
    }
    RefreshType();

    if (screen != 0)
        version = XmlAttributeOrEmpty(element, "version");
    currentFileChangeIndex = 0;
    loadedFileChangeIndex = 0;
    if (const char* index = XmlNonEmptyAttribute(element, "FileChangeIdx"))
    {
        // The low 32 bits of the number.
        const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(Pelvane::StrToInt64(index)));
        currentFileChangeIndex = value;
        loadedFileChangeIndex = value;
    }
    if (const char* id = XmlNonEmptyAttribute(element, "Id"))
        name = id;

    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        if (XmlNameIs(child, "component") || XmlNameIs(child, "screen"))
        {
            ComponentDescription* node = new ComponentDescription();
            AppendChild(this, node);
            node->ReadXml(child, builtInFlag);
        }
        else if (XmlNameIs(child, "property"))
        {
            const char* propertyName = XmlNonEmptyAttribute(child, "name");
            if (propertyName == nullptr)
            {
                XmlWarning(child, "\"property\" without a name in \"%s\" skipped", name.CStr());
                continue;
            }
            if (Pelvane::StrCompareNoCase(propertyName, "id") == 0)
            {
                name = XmlAttributeOrEmpty(child, "value");
                continue;
            }
            const PropertyDefinition* property =
                definition != nullptr ? definition->FindPropertyDefinition(propertyName, nullptr) : nullptr;
            if (property != nullptr)
                VisitValueType(property->GetType(), [&]<typename T>() {
                    ReadTypedXmlProperty<T>(propertyName, child, property->AsType<T>());
                });
        }
        else if (XmlNameIs(child, "animation"))
        {
            ReadXmlAnimation(child);
        }
        else if (XmlNameIs(child, "skuAnims"))
        {
            ReadXmlSkuAnimations(child);
        }
        else if (XmlNameIs(child, "event"))
        {
            ReadXmlEvent(child);
        }
    }
    return 1;
}

void ComponentDescription::ReadXmlAnimation(const TiXmlElement* element)
{
    const Pelvane::AsciiString animationName = XmlAttributeOrEmpty(element, "name");
    const Pelvane::AsciiString skuName = PrimarySkuName();
    AnimationSkuMap& variants = animations[animationName];
    variants.clear();
    UIAnimationDefinition& added = variants.emplace(skuName, UIAnimationDefinition(definition)).first->second;
    added.name = animationName;
    added.skuName = skuName;
    ReadAnimationDefinition(added, element);
}

void ComponentDescription::ReadXmlSkuAnimations(const TiXmlElement* element)
{
    const Pelvane::AsciiString animationName = XmlAttributeOrEmpty(element, "name");
    AnimationSkuMap& variants = animations[animationName];
    variants.clear();
    UIManager& manager = UIManager::GetInstance();
    for (const TiXmlElement* sku = element->FirstChildElement(); sku != nullptr; sku = sku->NextSiblingElement())
    {
        if (!XmlNameIs(sku, "sku"))
            continue;
        // A referencing variant, or one of a SKU the project does not define,
        // adds nothing: that SKU falls back at run time.
        const char* skuName = XmlAttributeOrEmpty(sku, "name");
        if (sku->Attribute("reference") != nullptr || manager.GetSkuRecord(skuName) == nullptr)
            continue;
        UIAnimationDefinition& added =
            variants.insert_or_assign(Pelvane::AsciiString(skuName), UIAnimationDefinition(definition)).first->second;
        added.name = animationName;
        added.skuName = skuName;
        ReadAnimationDefinition(added, sku);
    }
}

void ComponentDescription::ReadXmlEvent(const TiXmlElement* element)
{
    std::vector<UICommandCall>& commands = events[Pelvane::AsciiString(XmlAttributeOrEmpty(element, "name"))];
    commands.clear();
    for (const TiXmlElement* command = element->FirstChildElement(); command != nullptr;
         command = command->NextSiblingElement())
    {
        if (XmlNameIsExact(command, "command"))
            commands.push_back(XmlCommandCall(command));
    }
}

void ComponentDescription::ReadXmlProperty(const Pelvane::AsciiString& propertyName, const TiXmlElement* element,
                                           uint32_t typeId)
{
    VisitValueType(typeId, [&]<typename T>() {
        const TypedPropertyDefinition<T>* typed =
            definition != nullptr ? definition->FindTypedPropertyDefinition<T>(propertyName, nullptr) : nullptr;
        ReadTypedXmlProperty<T>(propertyName, element, typed);
    });
}

template <typename T>
void ComponentDescription::ReadTypedXmlProperty(const Pelvane::AsciiString& propertyName, const TiXmlElement* element,
                                                const TypedPropertyDefinition<T>* typed)
{
    using Traits = UIValueTraits<T>;
    UIManager& manager = UIManager::GetInstance();
    auto value = std::make_unique<TypedSkuPropertyValue<T>>(propertyName);
    bool stored = false;

    // The "value" attribute is the primary SKU's value; it is not checked
    // against the drop-down items.
    if (const char* text = XmlNonEmptyAttribute(element, "value"))
    {
        value->SetSkuValue(manager.GetPrimarySku()) = Traits::Parse(text);
        stored = true;
    }

    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        const char* skuName = child->Attribute("sku");
        const char* text = child->Attribute("value");
        if (skuName == nullptr || text == nullptr || skuName[0] == '\0')
        {
            XmlWarning(child, "per-SKU value of \"%s\" without \"sku\" or \"value\" skipped", propertyName.CStr());
            continue;
        }
        // "~EMPTY~" and the like: that SKU keeps no value of its own.
        if (text[0] == '~')
            continue;
        const SkuRecord* sku = manager.GetSkuRecord(skuName);
        if (sku == nullptr)
            continue;
        T parsed = Traits::Parse(text);
        if (typed != nullptr && !typed->GetItems().empty())
        {
            bool matched = false;
            for (const T& item : typed->GetItems())
            {
                if (SameItem<T>(parsed, item))
                {
                    parsed = item; // the item's spelling
                    matched = true;
                    break;
                }
            }
            if (!matched)
                parsed = typed->GetItems().front();
        }
        value->SetSkuValue(sku) = parsed;
        stored = true;
    }
    // Stored as made (no clone), replacing any value of the name.
    if (stored)
        propertyValues.Set(std::move(value));
}

} // namespace KestUI
