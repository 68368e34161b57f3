// A text whose template is filled from registered variables (see the header).
#include "Game/App/Components/ComponentTextValue.h"

#include "IO/Documents/StringTable.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <cstdio>

using Pelvane::AsciiString;

namespace
{

// Numbers past this are not read further: they are never 0 to 3.
constexpr uint32_t kLargestPlaceholder = 1000000;

// A plain range test, independent of the locale and defined for negative char values, which
// std::isdigit does not accept.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// Each binding pairs two properties, which say what to show, with a weak variable reference and
// the text last read from it. The handlers copy property names into the references, Update looks
// for changed values, and GetDisplayText reads the values and fills the template.
ComponentTextValue::ComponentTextValue()
{
    SetComponentType(&KestUI::ComponentTypes::ComponentTextValue);
    KestUI::ComponentPropertyList& strings = GetPropertyList(KestUI::UIPT_string);
    KestUI::ComponentPropertyList& bools = GetPropertyList(KestUI::UIPT_bool);
    char name[16];
    for (int32_t i = 0; i < kBindingCount; ++i)
    {
        // The index in the name is the placeholder's number: "variable2" and "localised2" serve
        // {2}. The longest name, "localised3", takes 11 bytes with its terminator and fits the
        // buffer.
        std::snprintf(name, sizeof(name), "variable%d", static_cast<int>(i));
        bindings[i].variableProperty = strings.GetOrAdd<AsciiString>(name, AsciiString());
        std::snprintf(name, sizeof(name), "localised%d", static_cast<int>(i));
        bindings[i].localisedProperty = bools.GetOrAdd<bool>(name, false);
    }
    autoUpdateProperty = bools.GetOrAdd<bool>("autoUpdate", true);

    onFinishedLoadingEvent.Register({this, &ComponentTextValue::OnLoadedHandler});
    onPropertyChangedEvent.Register({this, &ComponentTextValue::OnPropertyChangedHandler});
}

ComponentTextValue::~ComponentTextValue() = default;

void RegisterTextValueCreator(KestUI::UIManager& manager)
{
    // Lives until process exit, as the manager requires of creators.
    static KestUI::ComponentCreatorOf<ComponentTextValue> creator("ComponentTextValue");
    manager.RegisterComponentType(creator.GetTypeName().CStr(), &creator);
}

void ComponentTextValue::Update(float dt)
{
    ComponentText::Update(dt);
    if (!autoUpdateProperty->GetValue())
        return;
    for (Binding& binding : bindings)
    {
        // An unresolved variable is looked for again and counts as unchanged.
        if (!binding.variable.Resolve())
            continue;
        // Only compares. GetDisplayText is what writes lastValue, so the refresh has to reach it
        // for the difference to go away.
        if (binding.variable.GetString() != binding.lastValue)
        {
            // Building the text reads every binding: one refresh shows all
            // the values that changed this frame.
            RefreshText();
            return;
        }
    }
}

std::string ComponentTextValue::GetDisplayText()
{
    const std::string base = ComponentText::GetDisplayText();
    std::string values[kBindingCount];
    for (int32_t i = 0; i < kBindingCount; ++i)
    {
        Binding& binding = bindings[i];
        // An unresolved variable leaves its entry in values empty, so its placeholder vanishes
        // from the text.
        if (!binding.variable.Resolve())
            continue;
        // The raw value is remembered, not the looked-up text, because Update compares it with the
        // variable's raw value. With a key shown as a translation, comparing against the
        // translation would differ every frame.
        binding.lastValue = binding.variable.GetString();
        if (binding.localisedProperty->GetValue())
        {
            const char* text = LookUpText(binding.lastValue);
            values[i] = text != nullptr ? text : KestUI::TextStringNotFoundMessage;
        }
        else
        {
            values[i].assign(binding.lastValue.CStr(), binding.lastValue.Length());
        }
    }
    return FillTemplate(base, values);
}

const char* ComponentTextValue::LookUpText(const AsciiString& key)
{
    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    Pelvane::StringTable* defaultTable = ui.GetDefaultStringTable();
    Pelvane::StringTable* table = nullptr;
    if (KestUI::Component* screen = GetParentScreen())
    {
        const KestUI::ComponentProperty* name = screen->GetPropertyList(KestUI::UIPT_string).Find("stringtable");
        if (name != nullptr)
        {
            const AsciiString& tableName = static_cast<const KestUI::StringProperty*>(name)->GetValue();
            if (!tableName.IsEmpty())
                table = ui.GetStringTable(tableName.CStr());
        }
    }
    // A screen without a "stringtable" property, with an empty one, or with a name the manager has
    // no table for falls back to the default table.
    if (table == nullptr)
        table = defaultTable;
    if (table == nullptr)
        return nullptr;
    if (const Pelvane::StringTableKey* entry = table->FindKey(key.CStr()))
        return table->GetText(entry->textIndex);
    // The second search is for a key missing from the screen's own table. It is skipped when the
    // first search already used the default table.
    if (table != defaultTable && defaultTable != nullptr)
    {
        if (const Pelvane::StringTableKey* entry = defaultTable->FindKey(key.CStr()))
            return defaultTable->GetText(entry->textIndex);
    }
    return nullptr;
}

// One pass from left to right over the template. Inserted values are not scanned again, so a value
// that itself contains "{1}" is shown as it is.
std::string ComponentTextValue::FillTemplate(const std::string& base, const std::string (&values)[kBindingCount])
{
    std::string out;
    out.reserve(base.size());
    size_t at = 0;
    while (at < base.size())
    {
        const char c = base[at];
        if (c != '{')
        {
            out += c;
            ++at;
            continue;
        }
        size_t end = at + 1;
        uint32_t number = 0;
        while (end < base.size() && IsDigit(base[end]))
        {
            // The cap keeps the number from overflowing: the last step taken starts below 1000000
            // and so ends at 9999999 at most. Further digits are skipped but still belong to the
            // placeholder.
            if (number < kLargestPlaceholder)
                number = number * 10 + static_cast<uint32_t>(base[end] - '0');
            ++end;
        }
        // Fails for "{}", for a template that ends among the digits, and for any other character
        // after them. In "{1{0}" the first brace and the 1 are copied, then {0} is filled.
        if (end == at + 1 || end >= base.size() || base[end] != '}')
        {
            // Not a placeholder: the brace is copied and the scan goes on
            // after it, so a brace among the digits can still open one.
            out += c;
            ++at;
            continue;
        }
        // Leading zeros do not matter, so {01} takes values[1], while {12} is copied back whole.
        if (number < static_cast<uint32_t>(kBindingCount))
            out += values[number];
        else
            out.append(base, at, end + 1 - at);
        at = end + 1;
    }
    return out;
}

void ComponentTextValue::Bind(Binding& binding)
{
    binding.variable.SetName(binding.variableProperty->GetValue());
}

void ComponentTextValue::OnLoadedHandler(KestUI::Component*, bool&)
{
    for (Binding& binding : bindings)
    {
        if (!binding.variableProperty->GetValue().IsEmpty())
            Bind(binding);
    }
    // Needed even with no variable named, so that the template's placeholders are processed once
    // the component has loaded.
    RefreshText();
}

void ComponentTextValue::OnPropertyChangedHandler(KestUI::Component*, KestUI::ComponentProperty* property, bool&)
{
    // Until loading is done the properties may still be arriving; OnLoadedHandler binds them all
    // together.
    if (!IsLoaded())
        return;
    if (property == autoUpdateProperty)
    {
        // Values may have changed while updates were off, so switching on refreshes at once.
        // Switching off leaves the shown text alone.
        if (autoUpdateProperty->GetValue())
            RefreshText();
        return;
    }
    for (Binding& binding : bindings)
    {
        if (property == binding.variableProperty)
        {
            // Bind comes first because the refresh reads through the reference. An empty name is
            // passed on too, otherwise the reference would keep its former variable.
            Bind(binding);
            RefreshText();
            return;
        }
        if (property == binding.localisedProperty)
        {
            RefreshText();
            return;
        }
    }
}
