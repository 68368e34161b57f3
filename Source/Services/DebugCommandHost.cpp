/*
 * Keeps commands by name: registering a name again replaces its command, and a lookup points into
 * the map.
 */
#include "Services/DebugCommandHost.h"

namespace Pelvane
{

void DebugCommandHost::RegisterCommand(const AsciiString& name, const Command& command)
{
    commands.insert_or_assign(name, command);
}

const DebugCommandHost::Command* DebugCommandHost::FindCommand(const AsciiString& name) const
{
    const auto found = commands.find(name);
    return found == commands.end() ? nullptr : &found->second;
}

} // namespace Pelvane
