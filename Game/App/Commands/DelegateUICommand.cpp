/*
 * Passes a script command's call to a stored delegate, after the argument count has been checked.
 */
#include "Game/App/Commands/DelegateUICommand.h"

DelegateUICommand::DelegateUICommand(const char* name, const KestUI::UICommandSignature& signature,
                                     const DelegateType& commandDelegate, const char* helpText)
    : UICommand(name, signature, helpText), handler(commandDelegate)
{
}

uint32_t DelegateUICommand::GetParameterCount() const
{
    if (GetSignature().GetParameterTypeCount() == 0)
    {
        // The maximum sits in the upper 16 bits; the lower 16, the minimum, stay 0.
        return KestUI::UICommandNoLimit << 16;
    }
    return UICommand::GetParameterCount();
}

KestUI::UICommandResult DelegateUICommand::Execute(KestUI::Component* owner,
                                                   const std::vector<Pelvane::AsciiString>& arguments)
{
    if (!CheckArgumentCount(arguments) || handler.IsEmpty())
    {
        return KestUI::UICommandResultContinue;
    }
    // The delegate's number becomes the command result as it is, without a range check.
    return static_cast<KestUI::UICommandResult>(handler.Call(owner, arguments));
}
