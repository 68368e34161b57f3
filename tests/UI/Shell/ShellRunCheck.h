// What the shell run tests share: the colours they read back, the panel
// frame's colours and the screen events every run begins with.
#pragma once

#include "support/Runs/UIShellGame.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace UITestSupport
{

using RGB = std::array<uint8_t, 3>;
using Strings = std::vector<std::string>;

inline constexpr RGB kBlack{0, 0, 0};
inline constexpr RGB kWhite{255, 255, 255};
inline constexpr RGB kGrey{128, 128, 128};
inline constexpr RGB kRed{255, 0, 0};
inline constexpr RGB kGreen{0, 255, 0};
inline constexpr RGB kBlue{0, 0, 255};
// The panel frame's colours: corners, edges, middle.
inline constexpr RGB kCorner{0x1f, 0x4e, 0x8c};
inline constexpr RGB kEdge{0xe0, 0xa0, 0x30};
inline constexpr RGB kMiddle{0xf4, 0xef, 0xe1};

// The events of a screen displayed by name, from its load to the end of
// its transition in, followed by the given ones.
inline Strings ShownScreenEvents(std::initializer_list<const char*> then)
{
    Strings events{"screenLoaded",   "OnScreenLoaded",   "screenDisabled", "OnScreenDisabled",
                   "screenDisplayed", "OnScreenDisplayed", "screenEnabled",  "OnScreenEnabled",
                   "OnScreenTransitionInComplete"};
    events.insert(events.end(), then.begin(), then.end());
    return events;
}

} // namespace UITestSupport
