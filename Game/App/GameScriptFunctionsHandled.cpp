// The commands whose work belongs to the game flow, the store and online
// features, the results screen and effects and the particle controllers:
// their counts and kind names here, their work with the game command
// handler.
#include "Game/App/GameScriptFunctions.h"

#include "Game/App/GameUICommandServices.h"

using KestUI::Component;
using KestUI::UICommandResult;
using Pelvane::AsciiString;
namespace Kind = KestUI::UICommandParameter;

// No work is done here: the command's own name, the owner and the arguments go unchanged to the
// game command handler, and its result comes straight back. The name each constructor below gives
// its base is therefore what tells the commands apart there, so a name changed here has to change
// in the handler as well.
UICommandResult HandledScriptFunction::Execute(Component* owner, const std::vector<AsciiString>& arguments)
{
    return GetGameCommandHandler().Execute(GetName(), owner, arguments);
}

// The two numbers are the fewest and the most arguments the command takes, here exactly one. Where
// a command takes arguments, its kind list has as many entries as the larger number, so both have
// to be changed together.
StartGameScriptFunction::StartGameScriptFunction() : HandledScriptFunction("StartGame", 1, 1) {}

const AsciiString* StartGameScriptFunction::GetParameterTypes(uint32_t& count) const
{
    // The array is static because the caller receives a pointer that must stay valid after the
    // return; it is built once, on the first call.
    static const AsciiString kinds[] = {Kind::Value};
    return KindList(kinds, count);
}

ExternalLinkScriptFunction::ExternalLinkScriptFunction() : HandledScriptFunction("ExternalLink", 1, 1) {}

const AsciiString* ExternalLinkScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::Value};
    return KindList(kinds, count);
}

PauseGameScriptFunction::PauseGameScriptFunction() : HandledScriptFunction("PauseGame", 1, 1) {}

const AsciiString* PauseGameScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::Bool};
    return KindList(kinds, count);
}

// The second argument may be left out, so the handler can receive a list of one and has to test
// the size before reading further.
GameOptionScriptFunction::GameOptionScriptFunction() : HandledScriptFunction("GameOption", 1, 2) {}

const AsciiString* GameOptionScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::String, Kind::Value};
    return KindList(kinds, count);
}

ParticleEffectScriptFunction::ParticleEffectScriptFunction() : HandledScriptFunction("ParticleEffect", 2, 4) {}

const AsciiString* ParticleEffectScriptFunction::GetParameterTypes(uint32_t& count) const
{
    // The first two entries are required and the last two optional. Arguments go by position, so a
    // number can only be given together with the string before it: a call has two, three or four
    // arguments, never a component, a string and a number alone.
    static const AsciiString kinds[] = {Kind::Component, Kind::String, Kind::String, Kind::Number};
    return KindList(kinds, count);
}

// Unlike the particle effect command above, this one has no optional tail: the component and the
// string must both be given.
ParticleControllerScriptFunction::ParticleControllerScriptFunction() : HandledScriptFunction("ParticleController", 2, 2)
{
}

const AsciiString* ParticleControllerScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::Component, Kind::String};
    return KindList(kinds, count);
}

// Only a string is taken, no component, so the handler has to find the controller from that text
// and the owner passed to Execute.
DestroyParticleControllerScriptFunction::DestroyParticleControllerScriptFunction()
    : HandledScriptFunction("DestroyParticleController", 1, 1)
{
}

const AsciiString* DestroyParticleControllerScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::String};
    return KindList(kinds, count);
}

// As with destroying a controller, the one string has to identify the effect; the component given
// when it was started is not asked for again.
StopParticleEffectScriptFunction::StopParticleEffectScriptFunction() : HandledScriptFunction("StopParticleEffect", 1, 1)
{
}

const AsciiString* StopParticleEffectScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::String};
    return KindList(kinds, count);
}

CodeEffectScriptFunction::CodeEffectScriptFunction() : HandledScriptFunction("CodeEffect", 1, 2) {}

const AsciiString* CodeEffectScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::String, Kind::Value};
    return KindList(kinds, count);
}

// Nothing here fills in a missing flag: with one argument the handler sees only the string and
// must supply the default itself.
StartCounterScriptFunction::StartCounterScriptFunction() : HandledScriptFunction("StartCounter", 1, 2) {}

const AsciiString* StartCounterScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::String, Kind::Bool};
    return KindList(kinds, count);
}

// With no arguments to describe, this command defines no kind list of its own here and leaves that
// to its base.
FinishScoreMultiplierBoardScriptFunction::FinishScoreMultiplierBoardScriptFunction()
    : HandledScriptFunction("FinishScoreMultiplierBoard", 0, 0)
{
}

WaveManagerScriptFunction::WaveManagerScriptFunction() : HandledScriptFunction("WaveManager", 1, 1) {}

const AsciiString* WaveManagerScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::String};
    return KindList(kinds, count);
}

ResultsBoardScriptFunction::ResultsBoardScriptFunction() : HandledScriptFunction("ResultsBoard", 1, 2) {}

const AsciiString* ResultsBoardScriptFunction::GetParameterTypes(uint32_t& count) const
{
    // The string comes first and the optional component second, the reverse of the particle
    // commands, because only trailing arguments can be left out.
    static const AsciiString kinds[] = {Kind::String, Kind::Component};
    return KindList(kinds, count);
}

// Both the string and the number are required, so there is no short form with the string alone as
// the game option command has.
MultiplayerSettingScriptFunction::MultiplayerSettingScriptFunction() : HandledScriptFunction("MultiplayerSetting", 2, 2)
{
}

const AsciiString* MultiplayerSettingScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::String, Kind::Number};
    return KindList(kinds, count);
}

KobbletonScriptFunction::KobbletonScriptFunction() : HandledScriptFunction("Kobbleton", 1, 2) {}

const AsciiString* KobbletonScriptFunction::GetParameterTypes(uint32_t& count) const
{
    // Both entries have the same kind, so swapped arguments still match the list; only their order
    // tells them apart.
    static const AsciiString kinds[] = {Kind::String, Kind::String};
    return KindList(kinds, count);
}

// Besides naming the command, this constructor sets up emailAddressValid under the name
// "EmailAddressValid", with false as its value.
ToyStoreBasketScriptFunction::ToyStoreBasketScriptFunction()
    : HandledScriptFunction("ToyStoreBasket", 2, 2), emailAddressValid("EmailAddressValid", false)
{
}

const AsciiString* ToyStoreBasketScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::String, Kind::String};
    return KindList(kinds, count);
}

ItemManagerScriptFunction::ItemManagerScriptFunction() : HandledScriptFunction("ItemManager", 1, 1) {}

const AsciiString* ItemManagerScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::String};
    return KindList(kinds, count);
}

PurchaseIAPScriptFunction::PurchaseIAPScriptFunction() : HandledScriptFunction("PurchaseIAP", 2, 2) {}

const AsciiString* PurchaseIAPScriptFunction::GetParameterTypes(uint32_t& count) const
{
    // The second entry is of the kind Empty but still counts: the minimum is two, so a call with
    // the number alone is one argument short.
    static const AsciiString kinds[] = {Kind::Number, Kind::Empty};
    return KindList(kinds, count);
}

PurchaseConsumableScriptFunction::PurchaseConsumableScriptFunction() : HandledScriptFunction("PurchaseConsumable", 1, 2)
{
}

const AsciiString* PurchaseConsumableScriptFunction::GetParameterTypes(uint32_t& count) const
{
    // The flag is optional and comes last, so a call with just the string is complete and the
    // handler must allow for the missing flag.
    static const AsciiString kinds[] = {Kind::String, Kind::Bool};
    return KindList(kinds, count);
}

NewsPostScriptFunction::NewsPostScriptFunction() : HandledScriptFunction("NewsPost", 1, 1) {}

const AsciiString* NewsPostScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::String};
    return KindList(kinds, count);
}

// The purchase is not looked up here; the answer is whatever result the handler returns through
// Execute.
IfItemPurchasedScriptFunction::IfItemPurchasedScriptFunction() : HandledScriptFunction("IfItemPurchased", 1, 1) {}

const AsciiString* IfItemPurchasedScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::String};
    return KindList(kinds, count);
}

EnableFastForwardScriptFunction::EnableFastForwardScriptFunction() : HandledScriptFunction("EnableFastForward", 1, 1) {}

const AsciiString* EnableFastForwardScriptFunction::GetParameterTypes(uint32_t& count) const
{
    // The flag is required, so one command serves for both switching on and switching off, and
    // neither is assumed.
    static const AsciiString kinds[] = {Kind::Bool};
    return KindList(kinds, count);
}

CheckSalesScriptFunction::CheckSalesScriptFunction() : HandledScriptFunction("CheckSales", 2, 3) {}

const AsciiString* CheckSalesScriptFunction::GetParameterTypes(uint32_t& count) const
{
    // The component and the string are required; only the closing flag may be dropped, giving
    // calls of two or three arguments.
    static const AsciiString kinds[] = {Kind::Component, Kind::String, Kind::Bool};
    return KindList(kinds, count);
}
