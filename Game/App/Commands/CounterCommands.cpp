/*
 * Runs the counter and effect commands of the results screen by turning a script's words into
 * calls on the counter, bonus and coin tasks. Tasks are fetched anew on each call and nothing is
 * stored here, so a step whose task is missing is skipped. The starfruit path spans several calls:
 * a script holds the top-bar counter, "StarfruitEffect" launches what has not yet flown, and each
 * arriving coin comes back through OnStarfruitArrived, which raises the count and releases the
 * hold. Both commands answer Continue on every path, so they do not stop the script.
 */
#include "Game/App/Commands/CounterCommands.h"

#include "Game/Menus/Results/CoinFlyTask.h"
#include "Game/Menus/Results/ConsumableCounterTask.h"
#include "Game/Menus/Results/PrizeProgressTask.h"
#include "Game/Menus/Results/StarfruitBonusTask.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/TextHelpers.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <strings.h>

using KestUI::Component;
using KestUI::UICommandResult;
using Pelvane::AsciiString;

namespace
{

constexpr const char* kStarfruitId = "NULL";
constexpr const char* kStarfruitSource = "resultsScreen.scoreSide.starFruit.starfruitText";
constexpr const char* kStarfruitTarget = "topBar.starfruitBar.starfruitCounter.starfruitButton";
// Starfruit leave in coins of this value; the first flight of this many
// makes the impacts.
constexpr int32_t kStarfruitPerCoin = 8;
constexpr uint32_t kStarfruitAngleRange = 0xFF3A;

// The top-bar counters that "StartCounter" holds, by name.
struct HeldCounter
{
    const char* name;
    const char* id;
};
// Maps the script's word to the id that SetHold takes. The starfruit row uses the same id as
// StarfruitEffect and OnStarfruitArrived, so a hold set by a script is the one they release.
constexpr HeldCounter kHeldCounters[] = {
    {"bomb_deflect", "40001"},
    {"peach_time", "40002"},
    {"berry_blast", "40003"},
    {"starfruit", kStarfruitId},
};

// "this" is the owner; anything else a dotted path from the UI root.
Component* FindArgumentComponent(Component* owner, const AsciiString& text)
{
    if (text == "this")
        return owner;
    return KestUI::UIManager::GetInstance().FindComponent(text.CStr());
}

// Null passes through, so a lookup result can be handed in directly. The type test must come
// before the static_cast, which checks nothing itself.
KestUI::ComponentVisual* AsVisual(Component* component)
{
    if (component == nullptr || !component->IsOfType(&KestUI::ComponentTypes::ComponentVisual))
        return nullptr;
    return static_cast<KestUI::ComponentVisual*>(component);
}

// The component's on-screen position in virtual units.
Pelvane::Vector3 VirtualPosition(KestUI::ComponentVisual* visual)
{
    Pelvane::Vector3 point{0.0f, 0.0f, 0.0f};
    ScreenToVirtualPoint(point, visual->GetAbsolutePosition());
    return point;
}

void BombFlash(Component* owner, const std::vector<AsciiString>& arguments)
{
    // Without a component argument, or when it names nothing visual, the explosion starts at the
    // zero position. arguments[0] is the action word, so the component is arguments[1].
    Pelvane::Vector3 position{0.0f, 0.0f, 0.0f};
    if (arguments.size() >= 2)
    {
        if (KestUI::ComponentVisual* visual = AsVisual(FindArgumentComponent(owner, arguments[1])))
            position = visual->GetPosition();
    }
    StartBombExplosion(position, false);
}

void StarfruitEffect()
{
    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    KestUI::ComponentVisual* source = AsVisual(ui.FindComponent(kStarfruitSource));
    KestUI::ComponentVisual* target = AsVisual(ui.FindComponent(kStarfruitTarget));
    StarfruitBonusTask* bonus = GetStarfruitBonusTask();
    // Leaves before anything is launched or booked, so the same starfruit are still outstanding
    // for a later call.
    if (source == nullptr || target == nullptr || bonus == nullptr)
        return;

    // Only the part not launched yet flies: a total of 30 with 10 already launched leaves 20.
    const int32_t remaining = bonus->GetTotal() - bonus->GetLaunchedCount();
    FlyingCoinLaunch launch;
    launch.valuePerCoin = kStarfruitPerCoin;
    launch.origin = VirtualPosition(source);
    launch.target = VirtualPosition(target);
    launch.baseAngle = 0;
    launch.angleRange = kStarfruitAngleRange;
    launch.delayStep = -0.05f;
    launch.trailEffect = "bonus_starfruit_trail";
    launch.impactEffect = "bonus_star_impact";
    launch.arrival = CoinFly::ArrivalDelegate(&OnStarfruitArrived);
    launch.burstFirst = false;
    // Splits the flight so that only the first part carries the impact effect: 20 remaining gives
    // one launch with count 8 and impacts, then one with count 12 and none. Below 8 there is a
    // single launch, which keeps the impact effect.
    if (remaining >= kStarfruitPerCoin)
    {
        launch.count = kStarfruitPerCoin;
        launch.delayLimit = -0.5f;
        LaunchFlyingCoins(launch);
        launch.count = remaining - kStarfruitPerCoin;
        launch.impactEffect = nullptr;
        launch.delayLimit = -0.3f;
        LaunchFlyingCoins(launch);
    }
    else
    {
        launch.count = remaining;
        launch.delayLimit = -0.3f;
        LaunchFlyingCoins(launch);
    }
    // Booking the whole remainder as launched keeps a repeated "StarfruitEffect" from sending the
    // same starfruit twice.
    bonus->AddLaunched(remaining);
    // With nothing left to fly, no arrival will release the counter, so the hold is lifted here.
    if (remaining == 0)
    {
        if (ConsumableCounterTask* counters = GetConsumableCounterTask())
            counters->SetHold(kStarfruitId, false);
    }
}

} // namespace

UICommandResult RunStartCounterCommand(const std::vector<AsciiString>& arguments)
{
    if (arguments.empty())
        return KestUI::UICommandResultContinue;
    const AsciiString& name = arguments[0];
    // One argument means release. With two, "true" or "TRUE" releases and any other word, such as
    // "false", holds.
    const bool hold = arguments.size() >= 2 && strcasecmp(arguments[1].CStr(), "true") != 0;

    if (name == "starfruit_earned")
    {
        if (StarfruitBonusTask* bonus = GetStarfruitBonusTask())
            bonus->Start();
        return KestUI::UICommandResultContinue;
    }
    if (name == "prize")
    {
        StartPrizeCount();
        return KestUI::UICommandResultContinue;
    }
    // The two names above do not need this task, so they work even when it is missing.
    ConsumableCounterTask* counters = GetConsumableCounterTask();
    if (counters == nullptr)
        return KestUI::UICommandResultContinue;
    if (name == "starfruit_dirty")
    {
        counters->SetStarfruitRefresh(!hold);
        return KestUI::UICommandResultContinue;
    }
    for (const HeldCounter& counter : kHeldCounters)
    {
        if (name == counter.name)
            counters->SetHold(counter.id, hold);
    }
    return KestUI::UICommandResultContinue;
}

UICommandResult RunCodeEffectCommand(Component* owner, const std::vector<AsciiString>& arguments)
{
    if (arguments.empty())
        return KestUI::UICommandResultContinue;
    const AsciiString& action = arguments[0];
    if (action == "BombFlash")
    {
        BombFlash(owner, arguments);
    }
    else if (action == "AddBonus")
    {
        if (StarfruitBonusTask* bonus = GetStarfruitBonusTask())
            bonus->MergeBonusIntoEarned();
    }
    else if (action == "StarfruitEffect")
    {
        StarfruitEffect();
    }
    else if (action == "StarfruitEffectCleanup")
    {
        if (CoinFlyTask* flying = CoinFlyTask::Find())
            flying->FinishAll(true);
    }
    return KestUI::UICommandResultContinue;
}

void OnStarfruitArrived(CoinFly* coin)
{
    ConsumableCounterTask* counters = GetConsumableCounterTask();
    if (counters == nullptr || coin == nullptr)
        return;
    // Adds to the counter's target and not to the number on show, so a coin landing while the
    // count still runs loses nothing: a target of 100 and a coin worth 8 ask for 108.
    counters->StartStarfruitCount(counters->GetStarfruitTarget() + coin->GetValue());
    counters->SetStarfruitRefresh(false);
    // Released last, once the new target is set and the refresh is off.
    counters->SetHold(kStarfruitId, false);
}
