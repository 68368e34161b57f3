/*
 * Keeps debug commands by name and filters them on registration, so a command refused in this
 * build is later simply not found.
 */
#include "Services/Framework/DebugCommandHost.h"

#include "Core/Log.h"

#include <cstring>

namespace Pelvane
{

namespace
{

constexpr char kServerSwitchPrefix[] = "SetActiveServerAs";

} // namespace

bool DebugCommandHost::IsCommandAllowed(const AsciiString& name, bool debugBuild)
{
    if (debugBuild)
    {
        return true;
    }
    // The size less one leaves out the terminating NUL, so 17 characters are compared and any name
    // that starts with the prefix is refused.
    return std::strncmp(name.CStr(), kServerSwitchPrefix, sizeof(kServerSwitchPrefix) - 1) != 0;
}

void DebugCommandHost::RegisterCommand(const AsciiString& name, const Command& command)
{
    if (!IsCommandAllowed(name, kDebugBuild))
    {
        PELVANE_LOG_INFO("Services: debug command %s is left out of this build", name.CStr());
        return;
    }
    commands.insert_or_assign(name, command);
}

const DebugCommandHost::Command* DebugCommandHost::FindCommand(const AsciiString& name) const
{
    const auto found = commands.find(name);
    return found == commands.end() ? nullptr : &found->second;
}

} // namespace Pelvane
