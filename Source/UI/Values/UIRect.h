// The UI's axis-aligned rectangle: four floats {left, top, right, bottom},
// that is minimum x, minimum y, maximum x, maximum y, with y growing
// downwards on screen. A plain value: `UIRect{}` is the zero rectangle.
#pragma once

namespace KestUI
{

struct UIRect
{
    float left;
    float top;
    float right;
    float bottom;

    float GetWidth() const { return right - left; }
    float GetHeight() const { return bottom - top; }
    // Empty when it has no width (the zero rectangle is empty).
    bool IsEmpty() const { return right - left == 0.0f; }

    // Grows rect to hold other too: the smaller minima, the larger maxima.
    static void Union(UIRect& rect, const UIRect& other);

    friend bool operator==(const UIRect&, const UIRect&) = default;
};

} // namespace KestUI
