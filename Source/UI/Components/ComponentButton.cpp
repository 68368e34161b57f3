/*
 * Turns a tap or one bound input code into a press, and draws the button with its texture if it
 * has one. Changes to "KeyName" and "texture" pass through OnPropertyChanged, which refreshes the
 * cached keyCode and texture that input handling and Draw rely on. A touch must go down and come
 * up on the button to reach Press, while a matching input event calls it directly.
 */
#include "UI/Components/ComponentButton.h"

#include "Core/StringHash.h"
#include "Image/TextureManager.h"
#include "Platform/InputEvent.h"
#include "Platform/InputManager.h"
#include "Render/DrawHelpers.h"
#include "Render/MeshData.h"
#include "Render/Simple2D.h"
#include "UI/ComponentType.h"
#include "UI/UIManager.h"

namespace KestUI
{

ComponentButton::ComponentButton()
{
    SetComponentType(&ComponentTypes::ComponentButton);
    ComponentPropertyList& strings = GetPropertyList(UIPT_string);
    textProperty = strings.GetOrAdd<Pelvane::AsciiString>("text", Pelvane::AsciiString());
    textureProperty = strings.GetOrAdd<Pelvane::AsciiString>("texture", Pelvane::AsciiString());
    keyNameProperty = strings.GetOrAdd<Pelvane::AsciiString>("KeyName", Pelvane::AsciiString());
    AddEvent(Pelvane::AsciiString("OnButtonPressed"), &onButtonPressedEvent);
}

ComponentButton::~ComponentButton() = default;

void ComponentButton::SetLabel(const Pelvane::AsciiString& text)
{
    textProperty->SetValue(text);
}

bool ComponentButton::WantsInputEvent(const Pelvane::InputEvent& event)
{
    // Zero stands for no key, so without the first test a button with no key would match an event
    // whose code is 0.
    return keyCode != 0 && event.GetCode() == keyCode;
}

void ComponentButton::OnPropertyChanged(ComponentProperty* property)
{
    ComponentQuad::OnPropertyChanged(property);
    if (property == keyNameProperty)
        RefreshKeyCode();
    else if (property == textureProperty)
        RefreshTexture();
}

void ComponentButton::RefreshKeyCode()
{
    const Pelvane::AsciiString& name = keyNameProperty->GetValue();
    keyCode = name.Length() == 0
                  ? 0
                  : Pelvane::InputManager::GetControlCode(
                        Pelvane::HashString(name.CStr(), static_cast<unsigned>(name.Length())));
}

void ComponentButton::RefreshTexture()
{
    const Pelvane::AsciiString& name = textureProperty->GetValue();
    // Cleared first, so an empty name leaves no texture and Draw falls back to the flat quad of
    // the base class.
    texture = nullptr;
    if (name.Length() == 0)
        return;
    if (Pelvane::AsciiString::CompareNoCase(name, Pelvane::AsciiString(UIPlaceholderTextureName)) == 0)
        UIManager::GetInstance().GetDefaultTexture(texture, UIDefaultTextureDefault);
    else
        texture = Pelvane::TextureManager::GetInstance().GetTexture(name.CStr());
}

void ComponentButton::Draw(UIDrawBatch batch)
{
    if (!texture)
    {
        ComponentQuad::Draw(batch);
        return;
    }
    const std::vector<Pelvane::MeshVertex>& vertices = GetQuadVertices();
    // ComponentQuad::Update empties the list when the clip polygon is not valid, and then there is
    // nothing to draw.
    if (vertices.empty())
        return;
    const auto count = static_cast<uint32_t>(vertices.size());
    Pelvane::Simple2D& batcher = Pelvane::Simple2D::GetInstance();
    // While a batch is open the quad joins it; otherwise it is drawn at once. As a fan, four
    // vertices make two triangles.
    if (batcher.IsBatching())
        batcher.AddDraw(texture, vertices.data(), count, Pelvane::PrimitiveTriangleFan, 0);
    else
        Pelvane::DrawHelpers::DrawPrimitives(vertices.data(), count, Pelvane::PrimitiveTriangleFan, 0, nullptr,
                                             texture);
}

void ComponentButton::OnTouchDown(const Pelvane::Vector2& local, bool& handled)
{
    ComponentQuad::OnTouchDown(local, handled);
    pressed = 1;
    handled = true;
    // The release goes to the focused component only.
    RequestFocus();
}

void ComponentButton::OnTouchUp(const Pelvane::Vector2& local, bool& handled)
{
    ComponentQuad::OnTouchUp(local, handled);
    // The flag is copied and cleared before Press, so handlers already see the button as not
    // pressed.
    const bool tapped = pressed != 0;
    pressed = 0;
    // Unhandled, the end of the touch releases the focus.
    if (tapped)
        Press();
}

void ComponentButton::OnTouchUpHeldOutside(const Pelvane::Vector2& local, bool& handled)
{
    ComponentQuad::OnTouchUpHeldOutside(local, handled);
    // Lifting off outside cancels the press, so Press is not called.
    pressed = 0;
}

void ComponentButton::OnInputEvent(const Pelvane::InputEvent& event, bool& handled)
{
    ComponentQuad::OnInputEvent(event, handled);
    // Only events with the PRESSED bit count, so letting go of the key does not press the button a
    // second time.
    if (WantsInputEvent(event) && (event.GetState() & Pelvane::InputEvent::PRESSED) != 0)
    {
        handled = true;
        Press();
    }
}

void ComponentButton::Press()
{
    // Listeners of the manager hear of the press before those of this button.
    UIManager::GetInstance().buttonPressed.Fire(this);
    onButtonPressedEvent.Raise(this);
}

} // namespace KestUI
