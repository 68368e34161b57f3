/*
 * Steps through a script's lines in order, with one state value deciding whether a call runs, is
 * passed over or ends the script. Else and end-if lines change that state, and the result of a
 * call becomes the state for the lines after it.
 */
#include "UI/CommandScript.h"

namespace KestUI
{

int32_t CommandScript::Run()
{
    int32_t state = UICommandResult_Continue;
    for (const UICommandCall& call : calls)
    {
        switch (call.GetLineKind())
        {
        case UICommandLineKind_Empty:
            break;
        case UICommandLineKind_EndIf:
            if (state == UICommandResult_Skip)
            {
                state = UICommandResult_Continue;
            }
            break;
        case UICommandLineKind_Else:
            // Turns Continue into Skip and any other state back into Continue, so one of the two
            // branches runs.
            state = state == UICommandResult_Continue ? UICommandResult_Skip : UICommandResult_Continue;
            break;
        case UICommandLineKind_Exit:
            if (state == UICommandResult_Continue)
            {
                return 0;
            }
            break;
        default:
            if (state == UICommandResult_Continue)
            {
                state = ExecuteCall(call);
                if (state == UICommandResult_Stop)
                {
                    return 0;
                }
            }
            break;
        }
    }
    return 1;
}

int32_t CommandScript::ExecuteCall(const UICommandCall&)
{
    // Filled in once the manager's command registry is in.
    return UICommandResult_Stop;
}

void CommandScript::ForgetReportedFailures() {}

} // namespace KestUI
