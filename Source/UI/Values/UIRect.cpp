/*
 * Grows a rectangle in place to cover a second one; starting from the zero rectangle keeps the
 * origin in the result.
 */
#include "UI/Values/UIRect.h"

#include <algorithm>

namespace KestUI
{

void UIRect::Union(UIRect& rect, const UIRect& other)
{
    rect.left = std::min(rect.left, other.left);
    rect.top = std::min(rect.top, other.top);
    rect.right = std::max(rect.right, other.right);
    rect.bottom = std::max(rect.bottom, other.bottom);
}

} // namespace KestUI
