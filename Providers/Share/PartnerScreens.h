// The screens of our own that stand in for an outside network's sheets and
// notices ("shareSheet", "prizeAlert"): a screen shown with its texts and a
// picture filled in, whose buttons report their presses. The providers
// show and remove them through this seam; the program's default draws them
// with the UI, a test installs its own. Main thread only.
#pragma once

#include "Core/Delegate.h"
#include "Core/Memory/SmartPtr.h"

#include <string>
#include <utility>
#include <vector>

namespace Pelvane
{
class Texture;
}

class PartnerScreens
{
public:
    // The index, in the list given to Show, of the button pressed.
    using Pressed = Pelvane::Delegate1<void, int>;
    // (dotted path below the screen, text)
    using Texts = std::vector<std::pair<std::string, std::string>>;

    virtual ~PartnerScreens() = default;
    // Shows the screen (brought to the front when it is up already), sets
    // each text and, when picture is set, the picture of picturePath; each
    // press of one of the buttons (paths below the screen) goes to pressed.
    // False when the screen cannot be shown.
    virtual bool Show(const char* screen, const Texts& texts, const char* picturePath,
                      const Pelvane::SmartPtr<Pelvane::Texture>& picture, const std::vector<std::string>& buttons,
                      const Pressed& pressed);
    // Takes the screen away (after the UI pass that may be running) and
    // forgets its buttons; nothing when it is not up.
    virtual void Remove(const char* screen);
};

// The screens in use; null puts the UI's back.
PartnerScreens& GetPartnerScreens();
void SetPartnerScreens(PartnerScreens* screens);
