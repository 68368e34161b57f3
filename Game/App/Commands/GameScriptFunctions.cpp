// The game's script commands that do their work here: the screen stack,
// preloading and showing screens, menu music, list data sources, conditions,
// textures, the tutorial hand, game sounds, analytic events, animations run
// as functions and the swipe-list page selection.
#include "Game/App/Commands/GameScriptFunctions.h"

#include "Core/Memory/SmartPtr.h"
#include "Core/Memory/WeakPtr.h"
#include "Core/Shell/Device.h"
#include "Core/Strings/StringUtils.h"
#include "Core/Vars/IRegisteredVarNode.h"
#include "Core/Vars/RegisteredVarRegistry.h"
#include "Game/App/Commands/GameUICommandServices.h"
#include "Game/Session/Core/Expression.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Sound/DrumRollTask.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "UI/Animation/UIAnimation.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Manager/UIManager.h"
#include "UI/Scripts/CommandScript.h"
#include "UI/Scripts/UIScriptCommands.h"
#include "UI/Values/UIValue.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <utility>

using KestUI::Component;
using KestUI::UICommandResult;
using Pelvane::AsciiString;
namespace Kind = KestUI::UICommandParameter;

namespace
{

// One remembered screen: which one to bring back, and the animation to play on it when it is
// popped.
struct ScreenStackEntry
{
    AsciiString screen;
    AsciiString animation;
};

// The one stack that every "ScreenStack" command shares. It is built on first use and lasts
// between script runs until it is popped empty or reset.
std::deque<ScreenStackEntry>& ScreenStack()
{
    static std::deque<ScreenStackEntry> stack;
    return stack;
}

// Whether preloading is allowed on this device. The answer is worked out by the first "Precache"
// and then kept, so the platform is asked once until ResetGameScriptFunctionState.
enum class PrecacheState
{
    NotAsked,
    Allowed,
    Never,
};

PrecacheState precacheState = PrecacheState::NotAsked;

// "this" is the running component; anything else a dotted path from the UI
// root.
Component* FindArgumentComponent(Component* owner, const AsciiString& text)
{
    // The comparison is exact, so "This" would be looked up as a path. The owner is returned as it
    // came, null included, so callers test the result in both cases.
    if (text == "this")
    {
        return owner;
    }
    return KestUI::UIManager::GetInstance().FindComponent(text.CStr());
}

} // namespace

// Puts back the starting state of both statics: no remembered screens, and the next "Precache"
// asks the platform again.
void ResetGameScriptFunctionState()
{
    ScreenStack().clear();
    precacheState = PrecacheState::NotAsked;
}

// The counts are a contract with the caller. The Execute methods below read arguments under their
// minimum without testing the size, so the count must be checked before Execute runs; only
// arguments beyond the minimum are tested there.
GameScriptFunction::GameScriptFunction(const char* name, uint32_t minimumCount, uint32_t maximumCount)
    : UICommand(name), minimum(minimumCount), maximum(maximumCount)
{
}

uint32_t GameScriptFunction::GetParameterCount() const
{
    // Minimum in the lower 16 bits, maximum in the upper: "ScreenStack" with 1 and 3 gives
    // 0x00030001.
    return (minimum & 0xFFFFu) | (maximum << 16);
}

// ---- "ScreenStack"

ScreenStackScriptFunction::ScreenStackScriptFunction() : GameScriptFunction("ScreenStack", 1, 3) {}

const AsciiString* ScreenStackScriptFunction::GetParameterTypes(uint32_t& count) const
{
    // Static because the caller gets a pointer to the list, which must outlive this call. The same
    // holds for the lists of the other commands. The order follows the argument positions.
    static const AsciiString kinds[] = {Kind::Value, Kind::Screen, Kind::Animation};
    return KindList(kinds, count);
}

// "push" only records a screen and its animation; it shows nothing. "pop" brings back the last one
// pushed, so pushing A and then B gives B first and A second. A push without both names, a pop on
// an empty stack and any other word do nothing.
UICommandResult ScreenStackScriptFunction::Execute(Component*, const std::vector<AsciiString>& arguments)
{
    if (arguments[0] == "push")
    {
        if (arguments.size() >= 3)
        {
            ScreenStack().push_back({arguments[1], arguments[2]});
        }
    }
    else if (arguments[0] == "pop" && !ScreenStack().empty())
    {
        // A copy, since pop_back destroys the element. The entry is removed before the screen is
        // touched, so it is used up even when the screen cannot be found, and a script started by
        // the animation would already see the shorter stack.
        const ScreenStackEntry entry = ScreenStack().back();
        ScreenStack().pop_back();
        if (Component* screen = GetGameUICommandServices().FindOrLoadScreen(entry.screen, true))
        {
            screen->SetEnabled(true);
            screen->PlayAnimation(entry.animation, true);
        }
    }
    return KestUI::UICommandResultContinue;
}

// ---- "Precache"

PrecacheScriptFunction::PrecacheScriptFunction() : GameScriptFunction("Precache", 1, 1) {}

const AsciiString* PrecacheScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::Screen};
    return KindList(kinds, count);
}

UICommandResult PrecacheScriptFunction::Execute(Component*, const std::vector<AsciiString>& arguments)
{
    if (precacheState == PrecacheState::NotAsked)
    {
        const char* model = Pelvane::Device::GetPlatformString();
        // Only the exact string "iPad" forbids preloading; a null platform string allows it.
        precacheState =
            (model != nullptr && std::strcmp(model, "iPad") == 0) ? PrecacheState::Never : PrecacheState::Allowed;
    }
    if (precacheState == PrecacheState::Never)
    {
        return KestUI::UICommandResultContinue;
    }
    // Only these three screens are preloaded, whatever the case of the letters; other names are
    // ignored. The service receives the script's own spelling, not the one in this list.
    for (const char* name : {"arcadeBoardScreen", "topBar", "resultsScreen"})
    {
        if (Pelvane::StrCompareNoCase(arguments[0].CStr(), name) == 0)
        {
            GetGameUICommandServices().PreloadScreen(arguments[0]);
            break;
        }
    }
    return KestUI::UICommandResultContinue;
}

// ---- "ShowScreen"

ShowScreenScriptFunction::ShowScreenScriptFunction() : GameScriptFunction("ShowScreen", 1, 3) {}

const AsciiString* ShowScreenScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::Screen, Kind::Bool, Kind::Animation};
    return KindList(kinds, count);
}

UICommandResult ShowScreenScriptFunction::Execute(Component*, const std::vector<AsciiString>& arguments)
{
    // The lookup comes first, so with one argument the screen is found or loaded but its enabled
    // state stays as it was.
    Component* screen = GetGameUICommandServices().FindOrLoadScreen(arguments[0], true);
    if (screen == nullptr)
    {
        return KestUI::UICommandResultContinue;
    }
    if (arguments.size() >= 2)
    {
        // "true" in any case enables the screen; every other word disables it, "1" and "yes"
        // included.
        screen->SetEnabled(Pelvane::StrCompareNoCase(arguments[1].CStr(), "true") == 0);
    }
    // Does not depend on the second argument: a screen that was just disabled is still told to
    // play the animation.
    if (arguments.size() >= 3)
    {
        screen->PlayAnimation(arguments[2], true);
    }
    return KestUI::UICommandResultContinue;
}

// ---- "DrumRoll"

DrumRollScriptFunction::DrumRollScriptFunction() : GameScriptFunction("DrumRoll", 1, 1) {}

const AsciiString* DrumRollScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::String};
    return KindList(kinds, count);
}

// A word that is no command, or a drum roll not made yet, does nothing.
UICommandResult DrumRollScriptFunction::Execute(Component*, const std::vector<AsciiString>& arguments)
{
    RunDrumRollCommand(arguments[0].CStr());
    return KestUI::UICommandResultContinue;
}

// ---- "Music"

MusicScriptFunction::MusicScriptFunction() : GameScriptFunction("Music", 1, 1) {}

const AsciiString* MusicScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::String};
    return KindList(kinds, count);
}

UICommandResult MusicScriptFunction::Execute(Component*, const std::vector<AsciiString>& arguments)
{
    // An exact match: "stop" in lower case would be passed on as the name of a track.
    if (arguments[0] == "Stop")
    {
        GetGameUICommandServices().StopMenuMusic();
    }
    else
    {
        GetGameUICommandServices().PlayMusicTrack(arguments[0]);
    }
    return KestUI::UICommandResultContinue;
}

// ---- "LinkDataSource"

LinkDataSourceScriptFunction::LinkDataSourceScriptFunction()
    : GameScriptFunction("LinkDataSource", 3, KestUI::UICommandNoLimit)
{
}

const AsciiString* LinkDataSourceScriptFunction::GetParameterTypes(uint32_t& count) const
{
    // The fourth argument is optional. The command has no upper limit, but Execute reads no
    // further than the fourth, so later ones are accepted and ignored.
    static const AsciiString kinds[] = {Kind::String, Kind::Component, Kind::String, Kind::Empty};
    return KindList(kinds, count);
}

UICommandResult LinkDataSourceScriptFunction::Execute(Component*, const std::vector<AsciiString>& arguments)
{
    // A missing fourth argument reaches the service as an empty string, so the service is given
    // the same text for "left out" and "empty".
    GetGameUICommandServices().CreateDataSource(arguments[0], arguments[1], arguments[2],
                                                arguments.size() >= 4 ? arguments[3] : AsciiString());
    return KestUI::UICommandResultContinue;
}

// ---- "UnlinkDataSource"

UnlinkDataSourceScriptFunction::UnlinkDataSourceScriptFunction() : GameScriptFunction("UnlinkDataSource", 1, 1) {}

const AsciiString* UnlinkDataSourceScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::String};
    return KindList(kinds, count);
}

UICommandResult UnlinkDataSourceScriptFunction::Execute(Component*, const std::vector<AsciiString>& arguments)
{
    GetGameUICommandServices().DestroyDataSource(arguments[0]);
    return KestUI::UICommandResultContinue;
}

// ---- "DataSourcePutCurrentPageToVars"

DataSourcePutCurrentPageToVarsScriptFunction::DataSourcePutCurrentPageToVarsScriptFunction()
    : GameScriptFunction("DataSourcePutCurrentPageToVars", 1, 2)
{
}

const AsciiString* DataSourcePutCurrentPageToVarsScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::String, Kind::Empty};
    return KindList(kinds, count);
}

UICommandResult DataSourcePutCurrentPageToVarsScriptFunction::Execute(Component*,
                                                                      const std::vector<AsciiString>& arguments)
{
    // As in "LinkDataSource", a missing second argument is passed on as an empty string.
    GetGameUICommandServices().PutDataSourcePageToVars(arguments[0],
                                                       arguments.size() >= 2 ? arguments[1] : AsciiString());
    return KestUI::UICommandResultContinue;
}

// ---- "DataSourceRefreshSelectedPage"

DataSourceRefreshSelectedPageScriptFunction::DataSourceRefreshSelectedPageScriptFunction()
    : GameScriptFunction("DataSourceRefreshSelectedPage", 1, 1)
{
}

const AsciiString* DataSourceRefreshSelectedPageScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::String};
    return KindList(kinds, count);
}

UICommandResult DataSourceRefreshSelectedPageScriptFunction::Execute(Component*,
                                                                     const std::vector<AsciiString>& arguments)
{
    GetGameUICommandServices().RefreshDataSourceSelectedPage(arguments[0]);
    return KestUI::UICommandResultContinue;
}

// ---- "PlayCondAnim"

PlayCondAnimScriptFunction::PlayCondAnimScriptFunction() : GameScriptFunction("PlayCondAnim", 3, 4) {}

const AsciiString* PlayCondAnimScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::Component, Kind::String, Kind::Animation, Kind::Animation};
    return KindList(kinds, count);
}

UICommandResult PlayCondAnimScriptFunction::Execute(Component* owner, const std::vector<AsciiString>& arguments)
{
    // Resolved before the expression, which is therefore not evaluated when the component is
    // missing.
    Component* target = FindArgumentComponent(owner, arguments[0]);
    if (target == nullptr)
    {
        return KestUI::UICommandResultContinue;
    }
    const bool condition = EvaluateExpression(arguments[1]) != 0;
    // Nonzero picks the third argument, zero the fourth. With three arguments and a zero result
    // the name is empty and nothing plays, which makes the else animation optional. A script can
    // also pass an empty name to leave one branch without an animation.
    const AsciiString animation = condition ? arguments[2] : (arguments.size() >= 4 ? arguments[3] : AsciiString());
    if (!animation.IsEmpty())
    {
        target->PlayAnimation(animation, true);
    }
    return KestUI::UICommandResultContinue;
}

// ---- "if"

IfScriptFunction::IfScriptFunction() : GameScriptFunction("if", 1, 1) {}

const AsciiString* IfScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::String};
    return KindList(kinds, count);
}

UICommandResult IfScriptFunction::Execute(Component*, const std::vector<AsciiString>& arguments)
{
    // Does no skipping itself: it only answers Continue for a nonzero result or Skip for zero, and
    // whoever runs the script acts on that. "IfAnimPlaying" answers in the same way.
    return EvaluateExpression(arguments[0]) != 0 ? KestUI::UICommandResultContinue : KestUI::UICommandResultSkip;
}

// ---- "IfAnimPlaying"

IfAnimPlayingScriptFunction::IfAnimPlayingScriptFunction() : GameScriptFunction("IfAnimPlaying", 2, 3) {}

const AsciiString* IfAnimPlayingScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::Component, Kind::Animation, Kind::Bool};
    return KindList(kinds, count);
}

UICommandResult IfAnimPlayingScriptFunction::Execute(Component* owner, const std::vector<AsciiString>& arguments)
{
    // Goes through the UI library's own resolver and not the local helper, so that function's
    // rules decide how the text is read.
    Component* target = KestUI::ResolveComponentArgument(owner, arguments[0]);
    // Without a third argument the question is asked recursively; a script has to pass a false
    // value to limit it to the component's own animations.
    const bool recursive = arguments.size() >= 3 ? KestUI::UIValue::ParseBool(arguments[2].CStr()) : true;
    // A missing component counts as one that is not playing, so the answer is Skip and not
    // Continue.
    if (target == nullptr || !target->IsAnimationPlaying(arguments[1], recursive))
    {
        return KestUI::UICommandResultSkip;
    }
    return KestUI::UICommandResultContinue;
}

// ---- "Log"

LogScriptFunction::LogScriptFunction() : GameScriptFunction("Log", 1, KestUI::UICommandNoLimit) {}

const AsciiString* LogScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::String};
    return KindList(kinds, count);
}

UICommandResult LogScriptFunction::Execute(Component*, const std::vector<AsciiString>&)
{
    // The arguments are accepted and not read, so a script that contains "Log" simply carries on.
    return KestUI::UICommandResultContinue;
}

// ---- "SetTexture"

SetTextureScriptFunction::SetTextureScriptFunction() : GameScriptFunction("SetTexture", 2, 2) {}

const AsciiString* SetTextureScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::Component, Kind::String};
    return KindList(kinds, count);
}

UICommandResult SetTextureScriptFunction::Execute(Component* owner, const std::vector<AsciiString>& arguments)
{
    Component* target = FindArgumentComponent(owner, arguments[0]);
    if (target == nullptr)
    {
        return KestUI::UICommandResultContinue;
    }
    // The second argument is a texture name or the name of a registered string variable. If
    // "hatTexture" is a string variable holding "hat_red", the texture becomes "hat_red"; with no
    // such variable, "hatTexture" itself is used. A variable of another type also leaves the text
    // as it was written.
    AsciiString texture = arguments[1];
    Pelvane::WeakPtr<Pelvane::IRegisteredVarNode> found;
    if (Pelvane::RegisteredVarRegistry::GetInstance().Find(arguments[1], found))
    {
        // The registry gives out a weak pointer; locking it keeps the variable alive while its
        // type and text are read.
        const Pelvane::SmartPtr<Pelvane::IRegisteredVarNode> variable = found.Lock();
        if (variable && variable->GetType() == Pelvane::RegisteredVarTypeString)
        {
            texture = variable->GetString();
        }
    }
    // Reached with an empty argument or an empty string variable; the component then keeps the
    // texture it has.
    if (texture.IsEmpty())
    {
        return KestUI::UICommandResultContinue;
    }
    // The search includes the type id of AsciiString, and that is what makes the static_cast below
    // valid. Change the two together. A component without such a property is left alone.
    KestUI::ComponentProperty* property =
        KestUI::FindTypedProperty(target, KestUI::UIValueTraits<AsciiString>::kTypeId, AsciiString("texture"));
    if (property != nullptr)
    {
        static_cast<KestUI::TypedComponentProperty<AsciiString>*>(property)->SetValue(texture);
    }
    return KestUI::UICommandResultContinue;
}

// ---- "EffectsScreen"

EffectsScreenScriptFunction::EffectsScreenScriptFunction() : GameScriptFunction("EffectsScreen", 1, 1) {}

const AsciiString* EffectsScreenScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::String};
    return KindList(kinds, count);
}

UICommandResult EffectsScreenScriptFunction::Execute(Component* owner, const std::vector<AsciiString>& arguments)
{
    // The only word handled; the running component is passed on as the owner of the hand.
    if (arguments[0] == "ControlHand")
    {
        GetGameUICommandServices().ShowMenuButtonHand(owner);
    }
    return KestUI::UICommandResultContinue;
}

// ---- "GameSound"

GameSoundScriptFunction::GameSoundScriptFunction() : GameScriptFunction("GameSound", 2, 2) {}

const AsciiString* GameSoundScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::String, Kind::String};
    return KindList(kinds, count);
}

UICommandResult GameSoundScriptFunction::Execute(Component*, const std::vector<AsciiString>& arguments)
{
    // Read from game_work on each call and not kept, so sounds asked for while there is no pool
    // are dropped.
    GameSoundPool* pool = game_work.soundPool;
    if (pool == nullptr)
    {
        return KestUI::UICommandResultContinue;
    }
    if (arguments[0] == "Play")
    {
        // Each sound started from a script carries this finish delegate. "Stop" below works by
        // name, since Execute keeps no handle to the sound started here.
        pool->Play(arguments[1].CStr(), 1.0f, 1.0f, SoundFinishedDelegate(&FreeVoiceOnFinish));
    }
    else if (arguments[0] == "Stop")
    {
        pool->StopByName(arguments[1].CStr());
    }
    return KestUI::UICommandResultContinue;
}

// ---- "EventTrigger"

EventTriggerScriptFunction::EventTriggerScriptFunction() : GameScriptFunction("EventTrigger", 1, 1) {}

const AsciiString* EventTriggerScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::String};
    return KindList(kinds, count);
}

UICommandResult EventTriggerScriptFunction::Execute(Component*, const std::vector<AsciiString>& arguments)
{
    GetGameUICommandServices().SendAnalyticEvent(arguments[0]);
    return KestUI::UICommandResultContinue;
}

// ---- "RunAnimAsFunc"

RunAnimAsFuncScriptFunction::RunAnimAsFuncScriptFunction() : GameScriptFunction("RunAnimAsFunc", 1, 2) {}

const AsciiString* RunAnimAsFuncScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::Component, Kind::String};
    return KindList(kinds, count);
}

// Runs the scripts attached to an animation's event keyframes as if they were a function body. The
// animation itself is not played: all scripts run one after the other within this call, and their
// times decide only the order.
UICommandResult RunAnimAsFuncScriptFunction::Execute(Component* owner, const std::vector<AsciiString>& arguments)
{
    // The declared minimum is 1, so the second argument has to be tested before it is read;
    // without an animation name there is nothing to run.
    if (arguments.size() < 2)
    {
        return KestUI::UICommandResultContinue;
    }
    Component* target = FindArgumentComponent(owner, arguments[0]);
    KestUI::UIAnimation* animation = target != nullptr ? target->FindAnimation(arguments[1]) : nullptr;
    if (animation == nullptr)
    {
        return KestUI::UICommandResultContinue;
    }
    // In the order the animation would reach them: by time, events of one
    // time as they were added. Copies, since a script may change the
    // animation it belongs to.
    std::vector<std::pair<uint32_t, KestUI::CommandScript>> events;
    for (uint32_t i = 0; i < animation->GetEventKeyframeCount(); ++i)
    {
        const KestUI::UIAnimation::EventKeyframe& event = animation->GetEventKeyframe(i);
        events.emplace_back(event.time, event.script);
    }
    // Stable, so that events of equal time keep their order: A at 200, B at 0 and C at 200 run as
    // B, A, C. A plain std::sort would not promise A before C.
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // From here on only the copies are used; neither the target nor the animation is touched
    // again, so a script may change either.
    for (auto& event : events)
    {
        event.second.Run();
    }
    return KestUI::UICommandResultContinue;
}

// ---- "Swipie_SelectPage"

Swipie_SelectPageScriptFunction::Swipie_SelectPageScriptFunction() : GameScriptFunction("Swipie_SelectPage", 2, 2) {}

const AsciiString* Swipie_SelectPageScriptFunction::GetParameterTypes(uint32_t& count) const
{
    static const AsciiString kinds[] = {Kind::String, Kind::String};
    return KindList(kinds, count);
}

// Selects a page only while the variable "lorrikCartPushItem" holds a pending request, with -1
// meaning none. The variable works as a one-time flag between whoever sets it and this command.
UICommandResult Swipie_SelectPageScriptFunction::Execute(Component* owner, const std::vector<AsciiString>& arguments)
{
    Pelvane::WeakPtr<Pelvane::IRegisteredVarNode> found;
    if (!Pelvane::RegisteredVarRegistry::GetInstance().Find(AsciiString("lorrikCartPushItem"), found))
    {
        return KestUI::UICommandResultContinue;
    }
    const Pelvane::SmartPtr<Pelvane::IRegisteredVarNode> pushItem = found.Lock();
    // A variable that has gone, is not an integer or holds -1 ends the command before the list is
    // looked up or the expression evaluated.
    if (!pushItem || pushItem->GetType() != Pelvane::RegisteredVarTypeInt || pushItem->GetInt() == -1)
    {
        return KestUI::UICommandResultContinue;
    }
    Component* list = KestUI::ResolveComponentArgument(owner, arguments[0]);
    // The variable is not reset on this path, so the request stays pending and a later call can
    // still serve it.
    if (list == nullptr)
    {
        return KestUI::UICommandResultContinue;
    }
    // The page number comes from the second argument's expression, not directly from the variable.
    // The service is given the list's full path and not the component pointer, along with the
    // animation name "itemIn".
    GetGameUICommandServices().SelectPageAfterAnimation(list->GetFullPath(), EvaluateExpression(arguments[1]),
                                                        AsciiString("itemIn"));
    // Cleared after the expression has been evaluated, since the expression may read this same
    // variable. Clearing it marks the request as served, so running the command again does not
    // select the page a second time.
    pushItem->SetInt(-1);
    return KestUI::UICommandResultContinue;
}
