/*
 * Checks that registering a debug command under a name already taken leaves a single entry, whose
 * call reaches the newer function alone.
 */
#include "Services/Framework/DebugCommandHost.h"

#include <gtest/gtest.h>

using namespace Pelvane;

namespace
{

// Both counters start at zero, so a single Call must leave 0 and 1.
int g_calls[2];
void First() { ++g_calls[0]; }
void Second() { ++g_calls[1]; }

} // namespace

TEST(DebugCommandHost, ACommandRegisteredAgainUnderItsNameReplacesTheFirst)
{
    DebugCommandHost host;
    host.RegisterCommand("SetActiveServerAsDev", DebugCommandHost::Command(&First));
    host.RegisterCommand("SetActiveServerAsDev", DebugCommandHost::Command(&Second));
    ASSERT_EQ(host.GetCommands().size(), 1u);
    const DebugCommandHost::Command* command = host.FindCommand("SetActiveServerAsDev");
    ASSERT_NE(command, nullptr);
    command->Call();
    EXPECT_EQ(g_calls[0], 0);
    EXPECT_EQ(g_calls[1], 1);
    EXPECT_EQ(host.FindCommand("SetActiveServerAsLive"), nullptr);
}
