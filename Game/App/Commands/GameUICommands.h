// Registration of the game's 47 script commands with the UI manager, and the
// UI set-up's helper that gives a component type's property a default.
//
// The UI set-up calls RegisterGameUICommands once, after the UI manager has
// started; the manager owns the commands from then on and deletes them when
// it shuts down.
#pragma once

#include <cstddef>

namespace KestUI
{
class UIManager;
}

// The game's commands in the order they are registered: the five delegate
// commands, then the 42 command classes.
inline constexpr size_t kGameUICommandCount = 47;
extern const char* const GameUICommandNames[kGameUICommandCount];

// Creates every game command and registers it, in the order above.
void RegisterGameUICommands(KestUI::UIManager& manager);

// Looks up the definition of the component type and its property (name
// compared without regard to case); when both exist, parses the text by the
// property's type and stores it as the default, marking that it has one.
// Unknown types and properties, and other type ids, change nothing.
void SetComponentPropertyDefault(const char* typeName, const char* propertyName, const char* valueText);
