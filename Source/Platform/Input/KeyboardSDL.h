// The on-screen keyboard on SDL's text input: the real keyboard types into
// a text kept here, and the input method's window is placed at the field.
//
// Show starts SDL's text input at the field's rectangle (window pixels),
// Hide stops it. The shell hands every event to HandleEvent first, so edits
// run at poll time in SDL's order: typed text (SDL_TEXTINPUT) is appended
// and Backspace drops the last character, each new text offered whole to
// OnTextChanged (a rejected one leaves the text as it was); Return and
// Escape hide the keyboard. Composition (SDL_TEXTEDITING) is not shown. The
// text never grows past MaxTextBytes, cut at a whole character.
//
// Key presses taken while editing still go on to the keyboard device; the
// keyboard remembers them (the one that hid it too) and answers true when
// the UI's input pass offers them, so no binding acts on a key typed into a
// field.
#pragma once

#include "Platform/Input/Keyboard.h"

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_rect.h>

#include <cstddef>
#include <string>
#include <vector>

namespace Pelvane
{

class KeyboardSDL final : public Keyboard
{
public:
    static constexpr size_t MaxTextBytes = 64 * 1024;
    // Presses remembered between two input passes, at most.
    static constexpr size_t MaxTakenKeys = 64;

    static KeyboardSDL& GetSDLInstance();

    KeyboardSDL();

    bool Create(const Vector2& position, const Vector2& size) override;
    void Destroy() override;
    void SetPosition(const Vector2& position) override;
    bool OnTextChanged(const char* text) override;
    void Show(const char* text, int32_t y) override;
    void Hide() override;
    void SetText(const char* text) override;
    bool TakeKeyPress(uint32_t code) override;
    void EndKeyPresses() override { takenKeys.clear(); }

    // One event of the shell's; true when it was the keyboard's alone (text
    // input and composition), false when it goes on as before.
    bool HandleEvent(const SDL_Event& event);

    const std::string& GetText() const { return text; }
    // Where the input method is told the field is, in window pixels.
    const SDL_Rect& GetTextInputRect() const { return inputRect; }
    // Presses waiting for the input pass.
    size_t GetTakenKeyCount() const { return takenKeys.size(); }

private:
    // Offers candidate; keeps it when accepted.
    void Offer(std::string candidate);
    void UpdateInputRect();

    std::string text;
    std::vector<uint32_t> takenKeys;
    SDL_Rect inputRect{0, 0, 0, 0};
};

} // namespace Pelvane
