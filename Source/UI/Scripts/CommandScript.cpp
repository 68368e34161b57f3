/*
 * Runs a script's calls in order with a single state that says whether lines are carried out or
 * passed over. A command's own answer sets that state, the flow keywords change it, and commands
 * met while skipping are not executed at all.
 */
#include "UI/Scripts/CommandScript.h"

#include "UI/Manager/UIManager.h"

namespace KestUI
{

int32_t CommandScript::Run()
{
    int32_t state = UICommandResultContinue;
    for (const UICommandCall& call : calls)
    {
        switch (call.GetLineKind())
        {
        case UICommandLineKind_Empty:
            break;
        case UICommandLineKind_EndIf:
            if (state == UICommandResultSkip)
            {
                state = UICommandResultContinue;
            }
            break;
        case UICommandLineKind_Else:
            // After a command that answered Skip, the lines following "else" run; after one that
            // answered Continue, they are passed over.
            state = state == UICommandResultContinue ? UICommandResultSkip : UICommandResultContinue;
            break;
        case UICommandLineKind_Exit:
            if (state == UICommandResultContinue)
            {
                return 0;
            }
            break;
        default:
            if (state == UICommandResultContinue)
            {
                state = ExecuteCall(call);
                if (state == UICommandResultStop)
                {
                    return 0;
                }
            }
            break;
        }
    }
    return 1;
}

int32_t CommandScript::ExecuteCall(const UICommandCall& call)
{
    return UIManager::GetInstance().ExecuteCommand(owner, call.GetName().CStr(), call.GetArguments());
}

} // namespace KestUI
