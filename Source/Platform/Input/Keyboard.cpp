/*
 * Base behaviour for keyboards: creating one just records its arguments, all text is accepted, and
 * presses are claimed exactly while editing.
 */
#include "Platform/Input/Keyboard.h"

namespace Pelvane
{

void Keyboard::Recreate()
{
    Create(position, size);
}

bool Keyboard::Create(const Vector2& newPosition, const Vector2& newSize)
{
    position = newPosition;
    size = newSize;
    created = true;
    return true;
}

bool Keyboard::OnTextChanged(const char*)
{
    return true;
}

bool Keyboard::TakeKeyPress(uint32_t)
{
    return editing;
}

} // namespace Pelvane
