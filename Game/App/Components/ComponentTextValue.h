// A text whose template is filled from registered variables.
//
// The component's "text" is a template with the placeholders {0} to {3};
// placeholder i shows the value of the registered variable named by
// "variable" + i (an int, unsigned, float, text or bool, written as text),
// or, with "localised" + i set, the string-table entry whose key is that
// value. The HUD's score texts are such templates: "{0}" bound to
// "scoreTextP0" and its kin.
//
// With "autoUpdate" on, each update compares the bound values with the ones
// last shown and hands the text to the layout again only when one of them
// changed, at most once a frame; unchanged numbers never lay the text out
// again. A variable that is not registered yet leaves its placeholder empty
// and is looked for again every update, so one registered after the screen
// was loaded shows up by itself. The bindings hold their variables weakly:
// an owner that withdraws a variable is never kept waiting by a text.
//
// Screens place the component by its type name ("ComponentTextValue", type
// id 1055); RegisterTextValueCreator hands its creator to the UI manager.
// Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Core/Vars/RegisteredVarRef.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Components/Text/ComponentText.h"

#include <cstdint>
#include <string>

namespace KestUI
{
class UIManager;
}

class ComponentTextValue : public KestUI::ComponentText
{
public:
    // Placeholders {0} to {3}, one binding each.
    static constexpr int32_t kBindingCount = 4;

    ComponentTextValue();
    ~ComponentTextValue() override;

    // The text's update; then, while "autoUpdate" is on, the first binding
    // (in order 0 to 3) whose value differs from the one last shown
    // refreshes the text, once this frame.
    void Update(float dt) override;
    // The text's own display text with the placeholders filled in; reads
    // and remembers each bound value.
    std::string GetDisplayText() override;
    // The entry of the key in the screen's string table, else in the
    // default one; null when neither holds it.
    virtual const char* LookUpText(const Pelvane::AsciiString& key);

    // The value binding i showed last; empty before it first resolved.
    const Pelvane::AsciiString& GetLastValue(int32_t index) const { return bindings[index].lastValue; }
    const Pelvane::AsciiString& GetVariableName(int32_t index) const { return bindings[index].variable.GetName(); }

    void SetVariable(int32_t index, const Pelvane::AsciiString& name) { bindings[index].variableProperty->SetValue(name); }
    void SetLocalised(int32_t index, bool on) { bindings[index].localisedProperty->SetValue(on); }
    bool GetAutoUpdate() const { return autoUpdateProperty->GetValue(); }
    void SetAutoUpdate(bool on) { autoUpdateProperty->SetValue(on); }

    // Fills the placeholders of a template: {N} for N from 0 to 3 becomes
    // values[N]; a larger number is written back as it was, and a brace that
    // does not open a placeholder is copied.
    static std::string FillTemplate(const std::string& base, const std::string (&values)[kBindingCount]);

private:
    struct Binding
    {
        Pelvane::RegisteredVarRef variable;
        // The value as text when the text was last built.
        Pelvane::AsciiString lastValue;
        KestUI::StringProperty* variableProperty = nullptr;
        KestUI::BoolProperty* localisedProperty = nullptr;
    };

    void Bind(Binding& binding);
    void OnLoadedHandler(KestUI::Component* component, bool& handled);
    void OnPropertyChangedHandler(KestUI::Component* component, KestUI::ComponentProperty* property, bool& handled);

    Binding bindings[kBindingCount];
    KestUI::BoolProperty* autoUpdateProperty = nullptr;
};

// Registers the creator of "ComponentTextValue" with the manager. Safe to
// call again; fits UIManager::AddComponentRegistrar.
void RegisterTextValueCreator(KestUI::UIManager& manager);
