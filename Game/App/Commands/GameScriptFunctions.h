// The game's own script commands: one class per command done here, named
// after it with the suffix ScriptFunction, each with its argument counts and
// kind names (arrays built once, on first call); the commands the game
// command handler does are rows of one table of HandledScriptFunction.
//
// The commands read their arguments by position and trust the registry's
// count check (UIManager::ExecuteCommand); an argument a command reads that
// the script left out makes it do nothing. Shared conventions: a component
// argument is "this" (the component running the script) or a dotted path
// from the UI root, unless a command resolves it relative to the running
// component (ResolveComponentArgument); action words are compared exactly;
// a condition answers 1 (skip) when false; everything else answers 0.
//
// The first group does its work here (GameScriptFunctions.cpp). The second
// hands each call by name to the game command handler
// (GameUICommandServices.h), whose owners do the work; their table is in
// GameScriptFunctionsHandled.cpp.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Core/Vars/RegisteredVarHandle.h"
#include "UI/Scripts/UICommand.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A game command: its name and its lowest and highest argument counts
// (UICommandNoLimit: no bound).
class GameScriptFunction : public KestUI::UICommand
{
public:
    GameScriptFunction(const char* name, uint32_t minimumCount, uint32_t maximumCount);

    uint32_t GetParameterCount() const override;

protected:
    // The kind names of a command, with their number in count.
    template <size_t N>
    static const Pelvane::AsciiString* KindList(const Pelvane::AsciiString (&kinds)[N], uint32_t& count)
    {
        count = static_cast<uint32_t>(N);
        return kinds;
    }

private:
    uint32_t minimum;
    uint32_t maximum;
};

// A command whose work is done by the game command handler: its name, its
// argument counts and its arguments' kind names.
class HandledScriptFunction : public GameScriptFunction
{
public:
    HandledScriptFunction(const char* name, uint32_t minimumCount, uint32_t maximumCount,
                          std::vector<Pelvane::AsciiString> kindNames);

    const Pelvane::AsciiString* GetParameterTypes(uint32_t& count) const override;
    KestUI::UICommandResult Execute(KestUI::Component* owner,
                                    const std::vector<Pelvane::AsciiString>& arguments) override;

private:
    std::vector<Pelvane::AsciiString> kinds;
};

// The state the commands keep for the program's life: the screen stack and
// whether this device preloads screens. Back to empty and not yet asked.
void ResetGameScriptFunctionState();

// ---- Commands done here ---------------------------------------------------------

// "ScreenStack": push (screen, animation) or pop the game's screen stack.
class ScreenStackScriptFunction final : public GameScriptFunction
{
public:
    ScreenStackScriptFunction();
    const Pelvane::AsciiString* GetParameterTypes(uint32_t& count) const override;
    KestUI::UICommandResult Execute(KestUI::Component* owner,
                                    const std::vector<Pelvane::AsciiString>& arguments) override;
};

// "Precache": preloads the known screens that are worth it on this device.
class PrecacheScriptFunction final : public GameScriptFunction
{
public:
    PrecacheScriptFunction();
    const Pelvane::AsciiString* GetParameterTypes(uint32_t& count) const override;
    KestUI::UICommandResult Execute(KestUI::Component* owner,
                                    const std::vector<Pelvane::AsciiString>& arguments) override;
};

// "ShowScreen": finds or loads a screen, optionally enables it and plays an animation on it.
class ShowScreenScriptFunction final : public GameScriptFunction
{
public:
    ShowScreenScriptFunction();
    const Pelvane::AsciiString* GetParameterTypes(uint32_t& count) const override;
    KestUI::UICommandResult Execute(KestUI::Component* owner,
                                    const std::vector<Pelvane::AsciiString>& arguments) override;
};

// "DrumRoll": "Start", "RampUp" or "Stop" the session's drum roll.
class DrumRollScriptFunction final : public GameScriptFunction
{
public:
    DrumRollScriptFunction();
    const Pelvane::AsciiString* GetParameterTypes(uint32_t& count) const override;
    KestUI::UICommandResult Execute(KestUI::Component* owner,
                                    const std::vector<Pelvane::AsciiString>& arguments) override;
};

// "Music": plays a menu music track, or stops the music.
class MusicScriptFunction final : public GameScriptFunction
{
public:
    MusicScriptFunction();
    const Pelvane::AsciiString* GetParameterTypes(uint32_t& count) const override;
    KestUI::UICommandResult Execute(KestUI::Component* owner,
                                    const std::vector<Pelvane::AsciiString>& arguments) override;
};

// "LinkDataSource": creates a list data source of a type for a swipe list.
class LinkDataSourceScriptFunction final : public GameScriptFunction
{
public:
    LinkDataSourceScriptFunction();
    const Pelvane::AsciiString* GetParameterTypes(uint32_t& count) const override;
    KestUI::UICommandResult Execute(KestUI::Component* owner,
                                    const std::vector<Pelvane::AsciiString>& arguments) override;
};

// "UnlinkDataSource": destroys a list data source.
class UnlinkDataSourceScriptFunction final : public GameScriptFunction
{
public:
    UnlinkDataSourceScriptFunction();
    const Pelvane::AsciiString* GetParameterTypes(uint32_t& count) const override;
    KestUI::UICommandResult Execute(KestUI::Component* owner,
                                    const std::vector<Pelvane::AsciiString>& arguments) override;
};

// "DataSourcePutCurrentPageToVars": copies a data source's current page into registered variables.
class DataSourcePutCurrentPageToVarsScriptFunction final : public GameScriptFunction
{
public:
    DataSourcePutCurrentPageToVarsScriptFunction();
    const Pelvane::AsciiString* GetParameterTypes(uint32_t& count) const override;
    KestUI::UICommandResult Execute(KestUI::Component* owner,
                                    const std::vector<Pelvane::AsciiString>& arguments) override;
};

// "DataSourceRefreshSelectedPage": refreshes a data source's selected page.
class DataSourceRefreshSelectedPageScriptFunction final : public GameScriptFunction
{
public:
    DataSourceRefreshSelectedPageScriptFunction();
    const Pelvane::AsciiString* GetParameterTypes(uint32_t& count) const override;
    KestUI::UICommandResult Execute(KestUI::Component* owner,
                                    const std::vector<Pelvane::AsciiString>& arguments) override;
};

// "PlayCondAnim": plays one of two animations by a condition.
class PlayCondAnimScriptFunction final : public GameScriptFunction
{
public:
    PlayCondAnimScriptFunction();
    const Pelvane::AsciiString* GetParameterTypes(uint32_t& count) const override;
    KestUI::UICommandResult Execute(KestUI::Component* owner,
                                    const std::vector<Pelvane::AsciiString>& arguments) override;
};

// "if": a condition on an expression.
class IfScriptFunction final : public GameScriptFunction
{
public:
    IfScriptFunction();
    const Pelvane::AsciiString* GetParameterTypes(uint32_t& count) const override;
    KestUI::UICommandResult Execute(KestUI::Component* owner,
                                    const std::vector<Pelvane::AsciiString>& arguments) override;
};

// "IfAnimPlaying": a condition on a playing animation.
class IfAnimPlayingScriptFunction final : public GameScriptFunction
{
public:
    IfAnimPlayingScriptFunction();
    const Pelvane::AsciiString* GetParameterTypes(uint32_t& count) const override;
    KestUI::UICommandResult Execute(KestUI::Component* owner,
                                    const std::vector<Pelvane::AsciiString>& arguments) override;
};

// "Log": accepts text and writes nothing.
class LogScriptFunction final : public GameScriptFunction
{
public:
    LogScriptFunction();
    const Pelvane::AsciiString* GetParameterTypes(uint32_t& count) const override;
    KestUI::UICommandResult Execute(KestUI::Component* owner,
                                    const std::vector<Pelvane::AsciiString>& arguments) override;
};

// "SetTexture": sets a component's texture from a name or a registered text.
class SetTextureScriptFunction final : public GameScriptFunction
{
public:
    SetTextureScriptFunction();
    const Pelvane::AsciiString* GetParameterTypes(uint32_t& count) const override;
    KestUI::UICommandResult Execute(KestUI::Component* owner,
                                    const std::vector<Pelvane::AsciiString>& arguments) override;
};

// "EffectsScreen": "ControlHand": the tutorial hand of a menu fruit button.
class EffectsScreenScriptFunction final : public GameScriptFunction
{
public:
    EffectsScreenScriptFunction();
    const Pelvane::AsciiString* GetParameterTypes(uint32_t& count) const override;
    KestUI::UICommandResult Execute(KestUI::Component* owner,
                                    const std::vector<Pelvane::AsciiString>& arguments) override;
};

// "GameSound": plays or stops a game sound.
class GameSoundScriptFunction final : public GameScriptFunction
{
public:
    GameSoundScriptFunction();
    const Pelvane::AsciiString* GetParameterTypes(uint32_t& count) const override;
    KestUI::UICommandResult Execute(KestUI::Component* owner,
                                    const std::vector<Pelvane::AsciiString>& arguments) override;
};

// "EventTrigger": sends an analytic event.
class EventTriggerScriptFunction final : public GameScriptFunction
{
public:
    EventTriggerScriptFunction();
    const Pelvane::AsciiString* GetParameterTypes(uint32_t& count) const override;
    KestUI::UICommandResult Execute(KestUI::Component* owner,
                                    const std::vector<Pelvane::AsciiString>& arguments) override;
};

// "RunAnimAsFunc": runs the event scripts of an animation at once.
class RunAnimAsFuncScriptFunction final : public GameScriptFunction
{
public:
    RunAnimAsFuncScriptFunction();
    const Pelvane::AsciiString* GetParameterTypes(uint32_t& count) const override;
    KestUI::UICommandResult Execute(KestUI::Component* owner,
                                    const std::vector<Pelvane::AsciiString>& arguments) override;
};

// "Swipie_SelectPage": selects a swipe-list page once "itemIn" has played.
class Swipie_SelectPageScriptFunction final : public GameScriptFunction
{
public:
    Swipie_SelectPageScriptFunction();
    const Pelvane::AsciiString* GetParameterTypes(uint32_t& count) const override;
    KestUI::UICommandResult Execute(KestUI::Component* owner,
                                    const std::vector<Pelvane::AsciiString>& arguments) override;
};

// ---- Commands done by the game command handler ------------------------------------

// "ToyStoreBasket" keeps the variable its screens read for the program's life.
class ToyStoreBasketScriptFunction final : public HandledScriptFunction
{
public:
    ToyStoreBasketScriptFunction();

private:
    // "EmailAddressValid", false until an address is checked.
    Pelvane::RegisteredVarHandle<bool> emailAddressValid;
};

// A new command of the game command handler's table, by name: "StartGame",
// "ExternalLink", "PauseGame", "GameOption", "ParticleEffect",
// "ParticleController", "DestroyParticleController", "StopParticleEffect",
// "CodeEffect", "StartCounter", "FinishScoreMultiplierBoard", "WaveManager",
// "ResultsBoard", "MultiplayerSetting", "Kobbleton", "ItemManager",
// "PurchaseIAP", "PurchaseConsumable", "NewsPost", "IfItemPurchased",
// "EnableFastForward", "CheckSales" ("ToyStoreBasket" is its own class).
// Null for any other name.
HandledScriptFunction* MakeHandledScriptFunction(const char* name);
