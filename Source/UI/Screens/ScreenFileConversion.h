// Between description trees and binary screen files.
//
// Reading a file into a tree is ComponentDescription::ReadScreenFile; this
// header holds the other direction, which the screen compiler uses, and the
// comparison of two trees by everything a file carries.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KestUI
{

class ComponentDescription;
class UIAnimationDefinition;
struct UIFileAnimationVariant;
class UIScreenFile;

// Something of a tree that a screen file cannot hold.
struct ScreenFileProblem
{
    enum Kind : uint32_t
    {
        // A property value stored under no SKU, or under a SKU without a
        // name (what a reader keeps for a primary SKU the project does not
        // define): the file names every SKU.
        PropertyWithoutSku,
        // An animation variant stored under an empty SKU name.
        AnimationWithoutSku,
        // A screen node below the root whose version differs from the
        // root's: the file holds one version, which every screen node of it
        // receives.
        NestedScreenVersion,
    };

    Kind kind;
    // The node's place in a pre-order walk of the tree (0 the root).
    uint32_t nodeIndex;
    // The property or animation concerned; empty for a version.
    Pelvane::AsciiString name;
};

// Fills file with the tree under root: one component record per node in
// pre-order, each with the index of its parent, the SKU and type names the
// tree uses, and the root's version. Records, properties, animations and
// events are written in an order that depends only on the tree, so one tree
// always gives the same bytes. False when the tree holds something a file
// cannot (each such thing is added to problems when given); the file is
// then complete except for those things.
bool BuildScreenFile(const ComponentDescription& root, UIScreenFile& file,
                     std::vector<ScreenFileProblem>* problems = nullptr);

// A screen's description tree from a screen file: the file at path (through
// the mounted file systems, read big-endian), or bytes held in memory. The
// root is made with ComponentDescription::CreateScreen and filled with
// ReadScreenFile. Null, with a log naming the file, when the file is missing
// or cannot be opened, or is refused by the reader or the conversion. The
// caller owns the tree.
ComponentDescription* ReadScreenDescription(const char* path);
ComponentDescription* ReadScreenDescription(const uint8_t* data, uint32_t size, const char* source);

// Fills an animation definition from one SKU variant of a file.
void ReadAnimationRecord(UIAnimationDefinition& definition, const UIFileAnimationVariant& record);

// The byte of a colour channel stored as a float: truncated toward zero,
// the low 8 bits kept; NaN and values beyond the 32-bit range give 0.
uint8_t ColourChannelFromFile(float value);

// Whether two trees hold the same types, names, flags, versions, property
// values per SKU, animations with their tracks and keyframes (tracks without
// keyframes, which a file does not keep, are left out), event keys, events
// and children in the same order. File change indices are not compared.
// When they differ and difference is given, it receives a line naming the
// first difference found.
bool SameDescriptionTrees(const ComponentDescription& a, const ComponentDescription& b,
                          std::string* difference = nullptr);

} // namespace KestUI
