// The common base of providers and services: named debug commands and the
// two switches every provider and service carries.
//
// An object starts disabled and online. Being online only counts while the
// object is enabled (see IsOnline in the derived interfaces).
#pragma once

#include "Core/Delegate.h"
#include "Core/Strings/AsciiString.h"

#include <map>

namespace Pelvane
{

class DebugCommandHost
{
public:
    using Command = Delegate0<void>;

    DebugCommandHost() = default;
    DebugCommandHost(const DebugCommandHost&) = delete;
    DebugCommandHost& operator=(const DebugCommandHost&) = delete;
    virtual ~DebugCommandHost() = default;

    // Whether this is a debug build (NDEBUG unset).
#ifdef NDEBUG
    static constexpr bool kDebugBuild = false;
#else
    static constexpr bool kDebugBuild = true;
#endif

    // Stores a copy of the command under the name, in place of an earlier
    // command of that name. A command that IsCommandAllowed refuses in this
    // build is not stored (one log line).
    void RegisterCommand(const AsciiString& name, const Command& command);
    // Commands that send a provider's traffic to another server
    // ("SetActiveServerAsDev", "...AsStag", "...AsLive") exist in debug
    // builds only; every other command is allowed.
    static bool IsCommandAllowed(const AsciiString& name, bool debugBuild);
    // The command of that name, or null.
    const Command* FindCommand(const AsciiString& name) const;
    const std::map<AsciiString, Command>& GetCommands() const { return commands; }

protected:
    std::map<AsciiString, Command> commands;
    bool enabled = false;
    bool online = true;
};

} // namespace Pelvane
