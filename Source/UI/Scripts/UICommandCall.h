// One line of a command script: a command name (or a flow keyword) with its
// argument texts.
//
// The kind of a line ("else", "endif", "exit", an empty line, or a command)
// is worked out the first time it is asked for and kept; copies carry it.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <vector>

namespace KestUI
{

// What a line of a script is. Keywords compare exactly, letter case included:
// "Else" is a command line.
enum UICommandLineKind : int32_t
{
    UICommandLineKind_Unclassified = 0,
    UICommandLineKind_Command = 1,
    UICommandLineKind_Empty = 2,
    UICommandLineKind_EndIf = 3,
    UICommandLineKind_Else = 4,
    UICommandLineKind_Exit = 5,
};

class UICommandCall
{
public:
    // The name a call has before a reader gives it one.
    static constexpr const char* kUnnamed = "~EMPTY~";

    UICommandCall();
    UICommandCall(const Pelvane::AsciiString& name, const std::vector<Pelvane::AsciiString>& arguments);

    const Pelvane::AsciiString& GetName() const { return name; }
    const std::vector<Pelvane::AsciiString>& GetArguments() const { return arguments; }

    // The line's kind; classifies the name on the first call and keeps it.
    int32_t GetLineKind() const;
    bool IsEmpty() const { return GetLineKind() == UICommandLineKind_Empty; }

private:
    Pelvane::AsciiString name;
    std::vector<Pelvane::AsciiString> arguments;
    mutable int32_t lineKind = UICommandLineKind_Unclassified;
};

} // namespace KestUI
