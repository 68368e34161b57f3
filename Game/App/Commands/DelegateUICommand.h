// A script command that hands its whole call (the running component and the
// argument texts) to a delegate.
//
// The name, signature and parameter operations are the base command's, with
// one rule: a command made without parameter kinds accepts any number of
// arguments, so it reports the counts 0 and 65535 (no bound). Execute checks
// the count against the signature itself before the delegate runs, because a
// delegate command may be called directly as well as through the registry.
#pragma once

#include "Core/Delegate.h"
#include "Core/Strings/AsciiString.h"
#include "UI/Scripts/UICommand.h"

#include <cstdint>
#include <vector>

class DelegateUICommand final : public KestUI::UICommand
{
public:
    using DelegateType = Pelvane::Delegate<int32_t, KestUI::Component*, const std::vector<Pelvane::AsciiString>&>;

    DelegateUICommand(const char* name, const KestUI::UICommandSignature& signature,
                      const DelegateType& commandDelegate, const char* helpText = "");

    uint32_t GetParameterCount() const override;

    // Below the required count (when one is set) or above the required plus
    // optional count (when that is not 0): 0 without calling the delegate.
    // Otherwise what the delegate answers, 0 for an empty delegate.
    KestUI::UICommandResult Execute(KestUI::Component* owner,
                                    const std::vector<Pelvane::AsciiString>& arguments) override;

private:
    DelegateType handler;
};
