/*
 * Holds one script line and sorts its name into a line kind on first request. The result is cached
 * in a mutable member, which stays right because no setter changes the name afterwards.
 */
#include "UI/Scripts/UICommandCall.h"

namespace KestUI
{

UICommandCall::UICommandCall() : name(kUnnamed) {}

UICommandCall::UICommandCall(const Pelvane::AsciiString& callName,
                             const std::vector<Pelvane::AsciiString>& callArguments)
    : name(callName), arguments(callArguments)
{
}

int32_t UICommandCall::GetLineKind() const
{
    if (lineKind != UICommandLineKind_Unclassified)
    {
        return lineKind;
    }
    if (name == "else")
    {
        lineKind = UICommandLineKind_Else;
    }
    else if (name == "endif")
    {
        lineKind = UICommandLineKind_EndIf;
    }
    else if (name == "exit")
    {
        lineKind = UICommandLineKind_Exit;
    }
    else
    {
        // A default-constructed call is named "~EMPTY~", which is not an empty text, so it counts
        // as a command.
        lineKind = name.IsEmpty() ? UICommandLineKind_Empty : UICommandLineKind_Command;
    }
    return lineKind;
}

} // namespace KestUI
