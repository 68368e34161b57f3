// An editable text field on the text component.
//
// A tap gives the field the focus and shows the on-screen keyboard
// (Pelvane::Keyboard) with the stored input text; every text the keyboard
// sends back passes the filter event, is cut to "charsLimit" bytes at a
// whole character when "charsLimitEnabled" is set, and is shown, one "*" a
// character with "maskText", while a child visual named "caret" blinks
// after the last line. Losing the focus ends editing: the keyboard hides,
// an empty field shows "defaultText" again and "OnTextInputFinishedEdit" is
// raised. The stored input text is what the user typed; "text" may hold the
// placeholder or the mask instead.
//
// Rule: the field takes its callback off the keyboard when it ends editing
// and when it goes away, and never another field's.
#pragma once

#include "Core/Event.h"
#include "Core/Strings/AsciiString.h"
#include "Platform/Input/Keyboard.h"
#include "UI/ComponentBase/ComponentEvent.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Components/Text/ComponentText.h"

#include <string>

namespace KestUI
{

class ComponentTextInput;

using TextInputEvent = ComponentEvent<Component*>;
// The input, the text typed and the copy a filter may change.
using TextInputFilterEvent = Pelvane::Event3<ComponentTextInput*, const std::string&, std::string&>;

class ComponentTextInput : public ComponentText
{
public:
    // The caret's blink: a key puts the timer here, so the caret is off for
    // the 0.08 s before it reaches kCaretOnAt.
    static constexpr float kCaretRestart = 0.42f;
    static constexpr float kCaretOnAt = 0.5f;

    ComponentTextInput();
    ~ComponentTextInput() override;

    // Blinks and places the caret, pushes a changed text back to the
    // keyboard, then the text update.
    void Update(float dt) override;
    void OnLoaded() override;
    void OnPropertyChanged(ComponentProperty* property) override;
    // The placeholder is localised like a text; typed text never is.
    std::string GetDisplayText() override;
    // A one-line input (maxLines 1) keeps what is typed on its line at its
    // size, its end in view: an address is never wrapped or shrunk.
    bool KeepsOneLine() const override { return GetMaxLines() == 1; }

    // The keyboard's callback: filters, cuts, stores and shows text; true.
    bool OnKeyboardText(const char* text);
    // Cuts text to the limit and stores it; a change marks it for the
    // keyboard.
    void SetInputText(const std::string& text);
    void BeginEditing();
    void EndEditing();

    const std::string& GetInputText() const { return inputText; }
    const Pelvane::AsciiString& GetPlaceholder() const { return placeholder; }
    bool IsEditedPending() const { return edited; }
    bool IsMasked() const { return maskTextProperty->GetValue(); }
    bool IsCaretOn() const { return caretOn; }
    float GetBlinkTimer() const { return blinkTimer; }
    ComponentVisual* GetCaret() const { return caret; }
    // The keyboard type the preference word names: "numberpad" 1,
    // "emailaddress" 2, "url" 3, anything else 0 (any ASCII case).
    static int32_t ParseKeyboardType(const char* word);
    // The delegate this field hands the keyboard.
    Pelvane::Keyboard::TextChangedDelegate GetKeyboardCallback() { return {this, &ComponentTextInput::OnKeyboardText}; }

    TextInputFilterEvent textFilter;
    TextInputEvent onTextInputEditedEvent;
    TextInputEvent onTextInputFinishedEditEvent;

private:
    void HandleTouchDown(Component* component, const Pelvane::Vector2& local, bool& handled);
    void HandleTouchUp(Component* component, const Pelvane::Vector2& local, bool& handled);
    void HandleTouchUpHeldOutside(Component* component, const Pelvane::Vector2& local, bool& handled);
    void HandleFocusGained(Component* component, bool& handled);
    void HandleFocusLost(Component* component, bool& handled);
    // Takes this field's callback off the keyboard when it is the one there.
    void ReleaseKeyboardCallback();
    void PlaceCaret();
    void SetStringProperty(const char* name, const char* value);

    BoolProperty* maskTextProperty = nullptr;
    FloatProperty* scrollOffsetProperty = nullptr;
    ColourProperty* unfocusColourProperty = nullptr;
    ColourProperty* focusColourProperty = nullptr;
    StringProperty* unfocusAlignProperty = nullptr;
    StringProperty* defaultTextProperty = nullptr;
    BoolProperty* useFocusColoursProperty = nullptr;
    BoolProperty* charsLimitEnabledProperty = nullptr;
    IntProperty* charsLimitProperty = nullptr;
    StringProperty* keyboardTypeProperty = nullptr;

    std::string inputText;
    Pelvane::AsciiString placeholder;
    bool edited = false;
    bool pressed = false;
    ComponentVisual* caret = nullptr;
    bool caretLookedUp = false;
    float blinkTimer = 0.0f;
    bool caretOn = false;
};

} // namespace KestUI
