/*
 * Runs a one-line text entry field whose touch and focus handlers decide when editing starts and
 * stops. They lead to BeginEditing, which hands the shared Keyboard a callback; each text from it
 * then goes through OnKeyboardText and SetInputText before it is displayed. The edited flag
 * records that the keyboard may hold something other than the field does, and Update sends the
 * stored text back later. The pressed flag holds the keyboard back until a touch is released, and
 * EndEditing gives the keyboard up again.
 */
#include "UI/Components/Text/ComponentTextInput.h"

#include "Core/Strings/Utf8Edit.h"
#include "Text/StyledTextLine.h"
#include "Text/TextBlock.h"
#include "Text/TextLayout.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

namespace KestUI
{

using Pelvane::AsciiString;
using Pelvane::Keyboard;

namespace
{

constexpr const char* kCaretName = "caret";

bool Differs(float a, float b)
{
    // PlaceCaret can run on every frame, so steps under 0.001 count as equal and float noise
    // causes no new size or position.
    return std::fabs(a - b) >= 0.001f;
}

} // namespace

ComponentTextInput::ComponentTextInput()
{
    SetComponentType(&ComponentTypes::ComponentTextInput);
    ComponentPropertyList& bools = GetPropertyList(UIPT_bool);
    ComponentPropertyList& floats = GetPropertyList(UIPT_float);
    ComponentPropertyList& colours = GetPropertyList(UIPT_colour);
    ComponentPropertyList& strings = GetPropertyList(UIPT_string);
    ComponentPropertyList& ints = GetPropertyList(UIPT_int);
    maskTextProperty = bools.GetOrAdd<bool>("maskText", false);
    scrollOffsetProperty = floats.GetOrAdd<float>("scrollOffset", 0.0f);
    unfocusColourProperty = colours.GetOrAdd<Pelvane::Colour>("unfocusColour", Pelvane::Colour::White);
    focusColourProperty = colours.GetOrAdd<Pelvane::Colour>("focusColour", Pelvane::Colour::White);
    unfocusAlignProperty = strings.GetOrAdd<AsciiString>("unfocusAlign", AsciiString());
    defaultTextProperty = strings.GetOrAdd<AsciiString>("defaultText", AsciiString());
    useFocusColoursProperty = bools.GetOrAdd<bool>("useFocusColours", false);
    charsLimitEnabledProperty = bools.GetOrAdd<bool>("charsLimitEnabled", false);
    charsLimitProperty = ints.GetOrAdd<int32_t>("charsLimit", 0);
    keyboardTypeProperty = strings.GetOrAdd<AsciiString>("KeyboardTypePreference", AsciiString());
    AddEvent(AsciiString("OnTextInputEdited"), &onTextInputEditedEvent);
    AddEvent(AsciiString("OnTextInputFinishedEdit"), &onTextInputFinishedEditEvent);
    onTouchUpEvent.Register({this, &ComponentTextInput::HandleTouchUp});
    onTouchDownEvent.Register({this, &ComponentTextInput::HandleTouchDown});
    onTouchUpHeldOutsideEvent.Register({this, &ComponentTextInput::HandleTouchUpHeldOutside});
    onFocusGainedEvent.Register({this, &ComponentTextInput::HandleFocusGained});
    onFocusLostEvent.Register({this, &ComponentTextInput::HandleFocusLost});
}

ComponentTextInput::~ComponentTextInput()
{
    Keyboard& keyboard = Keyboard::GetInstance();
    // Another field may have put its callback on the shared keyboard since, and then the keyboard
    // is not this field's to hide.
    if (keyboard.GetTextChangedCallback() == GetKeyboardCallback())
    {
        // A field gone while it edits leaves no keyboard behind that would
        // keep taking every key.
        if (keyboard.IsEditing())
            keyboard.Hide();
        keyboard.SetTextChangedCallback({});
    }
    onTouchUpEvent.UnRegister({this, &ComponentTextInput::HandleTouchUp});
    onTouchDownEvent.UnRegister({this, &ComponentTextInput::HandleTouchDown});
    onTouchUpHeldOutsideEvent.UnRegister({this, &ComponentTextInput::HandleTouchUpHeldOutside});
    onFocusGainedEvent.UnRegister({this, &ComponentTextInput::HandleFocusGained});
    onFocusLostEvent.UnRegister({this, &ComponentTextInput::HandleFocusLost});
}

int32_t ComponentTextInput::ParseKeyboardType(const char* word)
{
    if (word == nullptr)
        return Keyboard::TypeDefault;
    if (strcasecmp(word, "url") == 0)
        return Keyboard::TypeURL;
    if (strcasecmp(word, "emailaddress") == 0)
        return Keyboard::TypeEmailAddress;
    if (strcasecmp(word, "numberpad") == 0)
        return Keyboard::TypeNumberPad;
    return Keyboard::TypeDefault;
}

void ComponentTextInput::SetStringProperty(const char* name, const char* value)
{
    if (ComponentProperty* property = FindProperty(AsciiString(name)))
        property->FromString(value);
}

// ----- Loading and property changes -----

void ComponentTextInput::OnLoaded()
{
    ComponentText::OnLoaded();
    // These settings are forced after the base class has loaded, whatever the properties held
    // before; KeepsOneLine depends on the line count of 1.
    if (ComponentProperty* maxLines = FindProperty(AsciiString("maxLines")))
        static_cast<IntProperty*>(maxLines)->SetValue(1);
    SetStringProperty("clip", "local");
    if (ComponentProperty* confine = FindProperty(AsciiString("confineToHeight")))
        static_cast<BoolProperty*>(confine)->SetValue(false);
    SetStringProperty("alignment", "textbox");
    placeholder = defaultTextProperty->GetValue();
    // With a placeholder the input starts empty and the placeholder replaces the text. Without
    // one, the text already there becomes the first input, so the user can go on editing it.
    if (!placeholder.IsEmpty())
    {
        inputText.clear();
        SetText(placeholder);
    }
    else
    {
        inputText.assign(GetText().CStr(), GetText().Length());
    }
    if (useFocusColoursProperty->GetValue())
        SetColour(unfocusColourProperty->GetValue());
    blinkTimer = 0.0f;
    caretOn = false;
    pressed = false;
    if (!caretLookedUp)
    {
        caretLookedUp = true;
        Component* child = FindChild(AsciiString(kCaretName));
        if (child != nullptr && KestUI::IsOfType(child->GetComponentType(), ComponentTypeIdVisual))
        {
            caret = static_cast<ComponentVisual*>(child);
            caret->SetEnabled(false);
        }
    }
}

void ComponentTextInput::OnPropertyChanged(ComponentProperty* property)
{
    ComponentText::OnPropertyChanged(property);
    if (!IsLoaded())
        return;
    if (property == defaultTextProperty)
        placeholder = defaultTextProperty->GetValue();
    else if ((property == charsLimitProperty && charsLimitEnabledProperty->GetValue()) ||
             (property == charsLimitEnabledProperty && charsLimitEnabledProperty->GetValue()))
    {
        // A changed or newly enabled limit sends the stored input through the keyboard path again,
        // filter and events included. With "hello" stored and a limit of 3, the field becomes
        // "hel" at once and edited is set for the keyboard.
        const std::string stored = inputText;
        OnKeyboardText(stored.c_str());
    }
}

std::string ComponentTextInput::GetDisplayText()
{
    // The empty-input test matters when the user types the very words of the placeholder: that is
    // input and must not be localised.
    if (!placeholder.IsEmpty() && GetLocaliseText() && inputText.empty() && GetText() == placeholder)
        return ComponentText::GetDisplayText();
    return std::string(GetText().CStr(), GetText().Length());
}

// ----- Editing -----

void ComponentTextInput::SetInputText(const std::string& text)
{
    std::string kept = text;
    if (charsLimitEnabledProperty->GetValue())
    {
        // A byte limit, cut where a character ends.
        const auto limit = static_cast<size_t>(std::max(charsLimitProperty->GetValue(), 0));
        // A negative limit counts as 0 and leaves nothing. With a limit of 4, "aéé" takes 1 + 2 +
        // 2 bytes, so the cut falls after 3 bytes and keeps "aé".
        kept.resize(Pelvane::Utf8CutLength(kept, limit));
    }
    // A cut text goes back to the keyboard even when the field already
    // held it, so the keyboard never keeps what the field refused.
    if (kept != inputText || kept.size() != text.size())
    {
        inputText = std::move(kept);
        edited = true;
    }
}

bool ComponentTextInput::OnKeyboardText(const char* text)
{
    const std::string typed = text != nullptr ? text : "";
    std::string edit = typed;
    // The filter reads typed and changes edit. If it strips the digit from "abc1" while "abc" is
    // stored, SetInputText sees no change, so the comparison on the next line is what gets the "1"
    // off the keyboard.
    textFilter.Fire(this, typed, edit);
    edited = edited || edit != typed;
    SetInputText(edit);
    if (maskTextProperty->GetValue())
        SetText(AsciiString(std::string(Pelvane::Utf8CountCharacters(inputText), '*').c_str()));
    else
        SetText(AsciiString(inputText.c_str()));
    // PlaceCaret measures the last line of the layout, so an existing layout is rebuilt now to
    // match the new text.
    if (GetTextLayout() != nullptr)
    {
        RefreshText();
        RebuildTextNow();
    }
    // The caret stays hidden while keys keep coming: each text puts the timer back to 0.42, and
    // Update shows the caret only from 0.5 on. Update also works caretOn out anew.
    blinkTimer = kCaretRestart;
    caretOn = true;
    if (caret != nullptr)
        caret->SetEnabled(false);
    UIManager::GetInstance().textInputEdited.Fire(this);
    onTextInputEditedEvent.Raise(this);
    return true;
}

void ComponentTextInput::BeginEditing()
{
    // Without the focus this only asks for it. HandleFocusGained calls back here once the focus
    // has come, unless a touch is still down.
    if (!HasFocus())
    {
        RequestFocus();
        return;
    }
    SetStringProperty("alignment", "textbox");
    SetColour(focusColourProperty->GetValue());
    if (inputText.empty() && GetText() == placeholder)
        SetText(AsciiString());
    Keyboard& keyboard = Keyboard::GetInstance();
    // Type and callback are set before Show, so the keyboard opens with this field's preference
    // and its texts already come here.
    keyboard.SetKeyboardTypePreference(ParseKeyboardType(keyboardTypeProperty->GetValue().CStr()));
    keyboard.SetTextChangedCallback(GetKeyboardCallback());
    const float y = GetAbsolutePosition().y + scrollOffsetProperty->GetValue();
    keyboard.Show(inputText.c_str(), static_cast<int32_t>(y));
    caretOn = true;
    blinkTimer = kCaretRestart;
}

void ComponentTextInput::EndEditing()
{
    blinkTimer = 0.0f;
    SetStringProperty("alignment", unfocusAlignProperty->GetValue().CStr());
    if (inputText.empty())
    {
        if (useFocusColoursProperty->GetValue())
            SetColour(unfocusColourProperty->GetValue());
        SetText(placeholder);
    }
    // Listeners run before the keyboard is hidden and the callback taken off, and GetInputText
    // gives them the final input.
    UIManager::GetInstance().textInputFinishedEdit.Fire(this);
    onTextInputFinishedEditEvent.Raise(this);
    Keyboard::GetInstance().Hide();
    ReleaseKeyboardCallback();
}

void ComponentTextInput::ReleaseKeyboardCallback()
{
    Keyboard& keyboard = Keyboard::GetInstance();
    if (keyboard.GetTextChangedCallback() == GetKeyboardCallback())
        keyboard.SetTextChangedCallback({});
}

// ----- Touch and focus -----

void ComponentTextInput::HandleTouchDown(Component*, const Pelvane::Vector2&, bool& handled)
{
    // Set before RequestFocus, because gaining the focus can run HandleFocusGained, which opens
    // the keyboard at once unless pressed is set.
    pressed = true;
    RequestFocus();
    handled = true;
}

void ComponentTextInput::HandleTouchUp(Component*, const Pelvane::Vector2&, bool& handled)
{
    pressed = false;
    RequestFocus();
    if (!Keyboard::GetInstance().IsEditing())
        BeginEditing();
    handled = true;
}

void ComponentTextInput::HandleTouchUpHeldOutside(Component*, const Pelvane::Vector2&, bool&)
{
    pressed = false;
    if (HasFocus() && !Keyboard::GetInstance().IsEditing())
        BeginEditing();
}

void ComponentTextInput::HandleFocusGained(Component*, bool& handled)
{
    if (!pressed)
        BeginEditing();
    handled = true;
}

void ComponentTextInput::HandleFocusLost(Component*, bool& handled)
{
    // Losing the focus during a press must not leave the flag set, or a later focus gained without
    // a touch would open no keyboard.
    pressed = false;
    EndEditing();
    handled = true;
}

// ----- Update -----

void ComponentTextInput::PlaceCaret()
{
    Pelvane::TextLayout* layout = GetTextLayout();
    if (caret == nullptr || layout == nullptr)
        return;
    const Pelvane::Vector3 offset = GetTextOffset();
    float x = offset.x;
    const auto& lines = layout->GetLines();
    if (!lines.empty() && lines.back() != nullptr && lines.back()->GetFill() != nullptr)
    {
        const Pelvane::TextBlock* fill = lines.back()->GetFill();
        x += static_cast<float>(fill->GetRight() - fill->GetLeft());
    }
    int32_t marginRight = 0;
    if (ComponentProperty* margin = FindProperty(AsciiString("marginsRight")))
        marginRight = static_cast<IntProperty*>(margin)->GetValue();
    // The caret stops at the right margin when the text is wider. With a width of 200, origin 0,
    // margin 10 and a caret 2 wide, x is at most 188.
    const float rightmost = GetWidth() - GetOrigin().x - static_cast<float>(marginRight) - caret->GetWidth();
    x = std::min(x, rightmost);
    const float step = static_cast<float>(layout->GetLineHeight());
    // The caret is a fifth taller than the line: a line height of 20 gives 24, and the origin of 2
    // is half of the extra 4.
    if (Differs(caret->GetHeight(), step * 1.2f))
    {
        caret->SetSize(caret->GetWidth(), step * 1.2f);
        caret->SetOrigin(Pelvane::Vector3{0.0f, step * 0.1f, 0.0f});
    }
    const Pelvane::Vector3 now = caret->GetPosition();
    if (Differs(now.x, x) || Differs(now.y, offset.y) || Differs(now.z, offset.z))
        caret->SetPosition(Pelvane::Vector3{x, offset.y, offset.z});
}

void ComponentTextInput::Update(float dt)
{
    if (HasFocus())
    {
        blinkTimer = std::fmod(blinkTimer + dt, 1.0f);
        caretOn = blinkTimer >= kCaretOnAt;
    }
    else
    {
        caretOn = false;
    }
    if (caret != nullptr)
    {
        if (caret->IsEnabled() != caretOn)
            caret->SetEnabled(caretOn);
        if (caretOn)
            PlaceCaret();
    }
    Keyboard& keyboard = Keyboard::GetInstance();
    // The flag stays set until the field has the focus and the keyboard is editing, so a change
    // made earlier is not lost but sent on the first update where both hold.
    if (edited && HasFocus() && keyboard.IsEditing())
    {
        keyboard.SetText(inputText.c_str());
        edited = false;
    }
    ComponentText::Update(dt);
}

} // namespace KestUI
