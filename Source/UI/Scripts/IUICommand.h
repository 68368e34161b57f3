// Script commands: what a line of a component's event script calls, by name,
// through the UI manager's registry (UIManager::RegisterCommand,
// UIManager::ExecuteCommand).
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <vector>

namespace KestUI
{

class Component;

// The result of a command and the run state of a script.
enum UICommandResult : int32_t
{
    UICommandResultContinue = 0,
    // Skip the following lines up to the next "else" or "endif".
    UICommandResultSkip = 1,
    UICommandResultStop = 2,
};

// A half of a parameter count that sets no limit on that side.
inline constexpr uint32_t UICommandNoLimit = 65535;

class IUICommand
{
public:
    virtual ~IUICommand() = default;

    virtual Pelvane::AsciiString GetName() const = 0;
    // The minimum argument count in the low 16 bits, the maximum in the high
    // 16 bits; 65535 in either half is no limit on that side.
    virtual uint32_t GetParameterCount() const = 0;
    // The parameter-kind names (count in out), or null when there are none.
    virtual const Pelvane::AsciiString* GetParameterTypes(uint32_t& count) const
    {
        count = 0;
        return nullptr;
    }
    virtual UICommandResult Execute(Component* owner, const std::vector<Pelvane::AsciiString>& arguments) = 0;
};

} // namespace KestUI
