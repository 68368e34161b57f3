// Checks a shipped component definition file against the class that the
// type's registered creator constructs, so that the editor's schema and the
// code never drift apart.
//
// For the type's own file (Data/ui/components/<type in lower case>.xml):
// every "propertyDefinition" without alias targets must name a property the
// constructor creates, in the list of the declared value type, whose
// constructed value equals the declared default (a missing default means the
// type's own default). In the other direction every property the
// constructor creates must be declared by the file or by one of its base
// definitions' files ("baseDefinition", followed to the end). Bases are not
// compared value by value: a base may ship a default its class leaves to
// descriptions.
//
// Failures are reported as non-fatal gtest failures naming the file and the
// property; the component's creators are registered with the UI manager
// first (RegisterComponentCreators), so the manager need not be running.
#pragma once

#include <initializer_list>

namespace PelvaneTest
{

// Names in chosenByData are properties whose default the definition file
// sets for the screens on purpose, apart from what a component made in code
// starts with: their declared default must still read as the property's type.
void ExpectDefinitionMatchesConstructor(const char* typeName, std::initializer_list<const char*> chosenByData = {});

} // namespace PelvaneTest
