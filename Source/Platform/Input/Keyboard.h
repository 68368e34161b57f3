// The engine's on-screen keyboard: one hidden text entry of the platform
// whose whole new text, after every edit, is offered to a callback that
// accepts or rejects it. The UI's text input shows it while it edits and
// draws the text itself.
//
// Rules for callers: main thread only. The callback is set by the field
// that edits and must be taken off (SetTextChangedCallback with an empty
// delegate) before that field goes away.
#pragma once

#include "Core/Delegate.h"
#include "Core/Math/Vector2.h"

#include <cstdint>

namespace Pelvane
{

class Keyboard
{
public:
    // Keyboard type preferences.
    enum : int32_t
    {
        TypeDefault = 0,
        TypeNumberPad = 1,
        TypeEmailAddress = 2,
        TypeURL = 3,
    };

    // Takes the new text; answers whether the edit is accepted.
    using TextChangedDelegate = Delegate1<bool, const char*>;

    // The platform's keyboard, made on first use and destroyed at exit.
    static Keyboard& GetInstance();

    Keyboard() = default;
    virtual ~Keyboard() = default;
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // Create with the position and size held.
    virtual void Recreate();
    // Stores both; created := true.
    virtual bool Create(const Vector2& position, const Vector2& size);
    virtual void Destroy() {}
    // Framebuffer pixels.
    virtual void SetPosition(const Vector2& position) { this->position = position; }
    // Offers the new text; true when it is accepted. The base accepts all.
    virtual bool OnTextChanged(const char* text);
    // Starts editing text; y is where the field sits, in framebuffer pixels
    // from the top.
    virtual void Show(const char* text, int32_t y) = 0;
    virtual void Hide() = 0;
    // Replaces the text being edited, without offering it.
    virtual void SetText(const char* text) = 0;
    // The UI's input pass offers each key press the focused component did
    // not take; true when the press is the keyboard's (so nothing else
    // acts on it). The base takes every press while editing.
    virtual bool TakeKeyPress(uint32_t code);
    // The input pass is over: presses it did not see are not kept.
    virtual void EndKeyPresses() {}

    bool IsCreated() const { return created; }
    bool IsEditing() const { return editing; }
    const Vector2& GetPosition() const { return position; }
    const Vector2& GetSize() const { return size; }
    // Stored for the platform; it does not change what is accepted.
    int32_t GetKeyboardTypePreference() const { return keyboardTypePreference; }
    void SetKeyboardTypePreference(int32_t type) { keyboardTypePreference = type; }
    const TextChangedDelegate& GetTextChangedCallback() const { return onTextChanged; }
    void SetTextChangedCallback(const TextChangedDelegate& callback) { onTextChanged = callback; }

protected:
    bool created = false;
    bool editing = false;
    Vector2 position{};
    Vector2 size{};
    int32_t keyboardTypePreference = TypeDefault;
    TextChangedDelegate onTextChanged;
};

} // namespace Pelvane
