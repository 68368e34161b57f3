// The push button: a drawn quad (its "texture" when that names one, else
// flat in its colour) that takes every touch on it. A tap (pressed and
// released inside it) raises the UI manager's buttonPressed with the button,
// then its own "OnButtonPressed". A key or control named by "KeyName"
// presses it too.
//
// Properties: "text" (its label), "texture" (a texture name; "placeholder"
// is the UI manager's default texture), "KeyName" (a control name of the
// input manager, e.g. "KeyA" or "MouseButton2"; empty for none).
#pragma once

#include "Core/SmartPtr.h"
#include "Render/Texture.h"
#include "UI/ComponentProperty.h"
#include "UI/Components/ComponentQuad.h"

namespace KestUI
{

using ButtonPressedEvent = ComponentEvent<Component*>;

class ComponentButton : public ComponentQuad
{
public:
    ComponentButton();
    ~ComponentButton() override;

    // Writes the label into "text".
    void SetLabel(const Pelvane::AsciiString& text) override;
    // True for an event whose code is the button's key code.
    bool WantsInputEvent(const Pelvane::InputEvent& event) override;
    bool TakesHits() override { return true; }
    void Draw(UIDrawBatch batch) override;
    void OnPropertyChanged(ComponentProperty* property) override;

    void OnTouchDown(const Pelvane::Vector2& local, bool& handled) override;
    void OnTouchUp(const Pelvane::Vector2& local, bool& handled) override;
    void OnTouchUpHeldOutside(const Pelvane::Vector2& local, bool& handled) override;
    void OnInputEvent(const Pelvane::InputEvent& event, bool& handled) override;

    // Raises the manager's buttonPressed, then "OnButtonPressed".
    void Press();

    bool IsPressed() const { return pressed != 0; }
    uint32_t GetKeyCode() const { return keyCode; }
    const Pelvane::AsciiString& GetText() const { return textProperty->GetValue(); }

    ButtonPressedEvent onButtonPressedEvent;

private:
    void RefreshKeyCode();
    void RefreshTexture();

    StringProperty* textProperty = nullptr;
    StringProperty* textureProperty = nullptr;
    StringProperty* keyNameProperty = nullptr;
    // The input code "KeyName" names; 0 for none.
    uint32_t keyCode = 0;
    // 1 while a touch that went down on the button holds it.
    uint8_t pressed = 0;
    Pelvane::SmartPtr<Pelvane::Texture> texture;
};

} // namespace KestUI
