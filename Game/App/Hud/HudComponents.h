// The in-game HUD's components as the HUD tasks reach them every frame.
//
// A HudComponent names a component of the current mode's HUD screen by its
// dotted path under the screen ("top.rightSide.timeText"); the path is
// looked up once per HUD screen and the answer kept until the screen or the
// component is destroyed or the mode changes, so that a steady frame walks
// no paths. A component the screen lacks is remembered as missing for that
// screen. An empty path names the screen itself.
//
// Main thread only.
#pragma once

#include "UI/ComponentBase/ComponentRef.h"

#include <cstdint>

namespace KestUI
{
class Component;
class ComponentText;
class ComponentVisual;
} // namespace KestUI

class HudComponent
{
public:
    // path must live as long as the object (the tasks pass literals).
    explicit HudComponent(const char* path) : path(path) {}

    // The component, or null when the mode's HUD screen is not loaded or
    // has no component at the path.
    KestUI::Component* Get();
    // The component when it is a text, else null.
    KestUI::ComponentText* GetText();
    // The component when it is a visual (texts are), else null.
    KestUI::ComponentVisual* GetVisual();

private:
    const char* path;
    int32_t mode = -1;
    KestUI::ComponentRef screen;
    KestUI::ComponentRef component;
    bool missing = false;
};
