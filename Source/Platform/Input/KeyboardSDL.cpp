/*
 * Keeps the text being edited and changes it from SDL events as they are polled. HandleEvent
 * builds a candidate text, and Offer stores it if the callback accepts. Key presses seen while
 * editing are also listed in takenKeys, which TakeKeyPress uses up when the input pass later
 * offers the same presses. Show and Hide switch both the editing flag and SDL's text input, so the
 * two change together.
 */
#include "Platform/Input/KeyboardSDL.h"

#include "Core/Strings/Utf8Edit.h"
#include "Platform/Input/InputEvent.h"
#include "Platform/Input/KeyboardDeviceSDL.h"
#include "Platform/Shell/Display.h"
#include "Platform/Shell/GLViewSDL.h"

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_video.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Pelvane
{

// Defining the base class's accessor here makes this the keyboard that platform-independent code
// gets.
Keyboard& Keyboard::GetInstance()
{
    return KeyboardSDL::GetSDLInstance();
}

KeyboardSDL& KeyboardSDL::GetSDLInstance()
{
    static KeyboardSDL instance;
    return instance;
}

KeyboardSDL::KeyboardSDL()
{
    // A one-line field at the left edge; Show moves it to the field's row.
    size = Vector2{200.0f, 30.0f};
}

bool KeyboardSDL::Create(const Vector2& newPosition, const Vector2& newSize)
{
    position = newPosition;
    size = newSize;
    created = true;
    UpdateInputRect();
    return true;
}

void KeyboardSDL::Destroy()
{
    if (editing)
        Hide();
    text.clear();
    takenKeys.clear();
}

void KeyboardSDL::SetPosition(const Vector2& newPosition)
{
    position = newPosition;
    UpdateInputRect();
}

bool KeyboardSDL::OnTextChanged(const char* newText)
{
    return onTextChanged.IsEmpty() || onTextChanged.Call(newText);
}

// The rectangle must be worked out by SetPosition before SDL is given it. The callback's answer is
// not used here: the starting text stays even when rejected.
void KeyboardSDL::Show(const char* newText, int32_t y)
{
    SetText(newText);
    // The callback sees the starting text.
    OnTextChanged(text.c_str());
    SetPosition(Vector2{position.x, static_cast<float>(y)});
    editing = true;
    SDL_StartTextInput();
    SDL_SetTextInputRect(&inputRect);
}

void KeyboardSDL::Hide()
{
    editing = false;
    SDL_StopTextInput();
}

void KeyboardSDL::SetText(const char* newText)
{
    const std::string_view view = newText != nullptr ? std::string_view(newText) : std::string_view();
    text.assign(view.substr(0, Utf8CutLength(view, MaxTextBytes)));
}

// One call uses up one remembered press, so two quick taps of a key need two entries. The list is
// searched first because Return or Escape may already have ended the editing by the time its press
// is offered.
bool KeyboardSDL::TakeKeyPress(uint32_t code)
{
    auto it = std::find(takenKeys.begin(), takenKeys.end(), code);
    if (it != takenKeys.end())
    {
        takenKeys.erase(it);
        return true;
    }
    return editing;
}

void KeyboardSDL::Offer(std::string candidate)
{
    candidate.resize(Utf8CutLength(candidate, MaxTextBytes));
    // At the size limit a typed letter is cut off again and the candidate equals the text, so the
    // callback is not called.
    if (candidate != text && OnTextChanged(candidate.c_str()))
        text = std::move(candidate);
}

bool KeyboardSDL::HandleEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_TEXTINPUT:
        if (editing)
            Offer(text + event.text.text);
        return true;
    case SDL_TEXTEDITING:
        return true;
    case SDL_KEYDOWN:
        break;
    default:
        return false;
    }
    if (!editing)
        return false;
    const SDL_Keycode key = event.key.keysym.sym;
    // The keyboard device sends presses of keys with a control, repeats
    // left out: those reach the input pass.
    const uint32_t code = KeyboardDeviceSDL::GetKeyControl(key);
    // Recorded before the switch below, so that the key that hides the keyboard is remembered as
    // well. Repeats are not recorded, yet a repeating Backspace still deletes.
    if (code != InputControl::None && event.key.repeat == 0 && takenKeys.size() < MaxTakenKeys)
        takenKeys.push_back(code);
    switch (key)
    {
    case SDLK_BACKSPACE:
        if (!text.empty())
            Offer(text.substr(0, Utf8LastCharacterStart(text)));
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_ESCAPE:
        Hide();
        break;
    default:
        break;
    }
    return false;
}

void KeyboardSDL::UpdateInputRect()
{
    // Framebuffer pixels to window pixels: the framebuffer may be drawn
    // scaled in the window.
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    GLViewSDL* view = Display::GetGLView();
    // Without a window or a framebuffer size the scale stays 1. A 1280 pixel wide framebuffer in a
    // 640 pixel window gives 0.5, so x = 200 becomes 100.
    if (view != nullptr && view->GetWindow() != nullptr && view->GetFramebufferWidth() > 0 &&
        view->GetFramebufferHeight() > 0)
    {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(view->GetWindow(), &w, &h);
        if (w > 0 && h > 0)
        {
            scaleX = static_cast<float>(w) / static_cast<float>(view->GetFramebufferWidth());
            scaleY = static_cast<float>(h) / static_cast<float>(view->GetFramebufferHeight());
        }
    }
    inputRect.x = static_cast<int>(std::lround(position.x * scaleX));
    inputRect.y = static_cast<int>(std::lround(position.y * scaleY));
    inputRect.w = static_cast<int>(std::lround(size.x * scaleX));
    inputRect.h = static_cast<int>(std::lround(size.y * scaleY));
}

} // namespace Pelvane
