// The commands whose work belongs to the game flow, the store and online
// features, the results screen and effects and the particle controllers:
// their counts and kind names here, in one table, their work with the game
// command handler.
#include "Game/App/Commands/GameScriptFunctions.h"

#include "Game/App/Commands/GameUICommandServices.h"

#include <cstring>
#include <utility>

using KestUI::Component;
using KestUI::UICommandResult;
using Pelvane::AsciiString;
namespace Kind = KestUI::UICommandParameter;

// The kind names are taken by value and moved in, so the command owns its own copy, independent of
// the table row it was made from.
HandledScriptFunction::HandledScriptFunction(const char* name, uint32_t minimumCount, uint32_t maximumCount,
                                             std::vector<AsciiString> kindNames)
    : GameScriptFunction(name, minimumCount, maximumCount), kinds(std::move(kindNames))
{
}

// The pointer handed out points into this command's own vector, which is filled in the constructor
// and not changed here afterwards, so it holds as long as the command lives.
const AsciiString* HandledScriptFunction::GetParameterTypes(uint32_t& count) const
{
    count = static_cast<uint32_t>(kinds.size());
    // An empty vector's data() need not be null, so a command without arguments, such as
    // "FinishScoreMultiplierBoard", answers null explicitly together with a count of 0.
    return kinds.empty() ? nullptr : kinds.data();
}

UICommandResult HandledScriptFunction::Execute(Component* owner, const std::vector<AsciiString>& arguments)
{
    // The handler is looked up on each call and not kept, so one installed after the commands were
    // registered still gets them. Its answer goes back unchanged, which lets a condition such as
    // "IfItemPurchased" skip.
    return GetGameCommandHandler().Execute(GetName(), owner, arguments);
}

ToyStoreBasketScriptFunction::ToyStoreBasketScriptFunction()
    : HandledScriptFunction("ToyStoreBasket", 2, 2, {Kind::String, Kind::String}),
      emailAddressValid("EmailAddressValid", false)
{
}

// Searches the table from top to bottom and returns a new object that the caller must take over.
// The name must not be null, as it goes straight to strcmp.
HandledScriptFunction* MakeHandledScriptFunction(const char* name)
{
    struct Command
    {
        const char* name;
        uint32_t minimum;
        uint32_t maximum;
        std::vector<AsciiString> kinds;
    };
    // Each row reads name, lowest count, highest count, kinds: "CheckSales" takes 2 or 3
    // arguments, so its last one, the Bool, may be left out. The table is a local, built anew on
    // each call.
    const Command commands[] = {
        {"StartGame", 1, 1, {Kind::Value}},
        {"ExternalLink", 1, 1, {Kind::Value}},
        {"PauseGame", 1, 1, {Kind::Bool}},
        {"GameOption", 1, 2, {Kind::String, Kind::Value}},
        {"ParticleEffect", 2, 4, {Kind::Component, Kind::String, Kind::String, Kind::Number}},
        {"ParticleController", 2, 2, {Kind::Component, Kind::String}},
        {"DestroyParticleController", 1, 1, {Kind::String}},
        {"StopParticleEffect", 1, 1, {Kind::String}},
        {"CodeEffect", 1, 2, {Kind::String, Kind::Value}},
        {"StartCounter", 1, 2, {Kind::String, Kind::Bool}},
        {"FinishScoreMultiplierBoard", 0, 0, {}},
        {"WaveManager", 1, 1, {Kind::String}},
        {"ResultsBoard", 1, 2, {Kind::String, Kind::Component}},
        {"MultiplayerSetting", 2, 2, {Kind::String, Kind::Number}},
        {"Kobbleton", 1, 2, {Kind::String, Kind::String}},
        {"ItemManager", 1, 1, {Kind::String}},
        {"PurchaseIAP", 2, 2, {Kind::Number, Kind::Empty}},
        {"PurchaseConsumable", 1, 2, {Kind::String, Kind::Bool}},
        {"NewsPost", 1, 1, {Kind::String}},
        {"IfItemPurchased", 1, 1, {Kind::String}},
        {"EnableFastForward", 1, 1, {Kind::Bool}},
        {"CheckSales", 2, 3, {Kind::Component, Kind::String, Kind::Bool}},
    };
    for (const Command& command : commands)
    {
        // The comparison is exact, including case. The row's kinds are copied into the new command
        // because the table is gone after the return.
        if (std::strcmp(command.name, name) == 0)
            return new HandledScriptFunction(command.name, command.minimum, command.maximum, command.kinds);
    }
    return nullptr;
}
