/*
 * Collects two starfruit amounts during a game and, once started, counts them out on the results
 * screen through two registered variables. AddStarfruit fills the amounts, Start aims the counters
 * at them, and Update brings the earned count to its end before it turns to the bonus. When both
 * are complete, done stops further work until the next Start. Reset belongs between games, as the
 * amounts otherwise carry over.
 */
#include "Game/Menus/Results/StarfruitBonusTask.h"

#include "Core/Log.h"
#include "Core/Strings/AsciiString.h"
#include "Game/Menus/Results/MenusTrace.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Services/Framework/Event.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Manager/UIManager.h"

#include <string>

using Pelvane::AsciiString;

namespace
{

constexpr const char* kBonusName = "starfruit_bonus";
constexpr const char* kEarnedName = "starfruit_earned";

void SendChange(const char* event, int32_t amount)
{
    Pelvane::Event analytic(event);
    analytic.SetParameter("SF_CHANGE", amount);
    analytic.Send();
}

} // namespace

StarfruitBonusTask* GetStarfruitBonusTask()
{
    return static_cast<StarfruitBonusTask*>(game_work.starfruitBonusTask);
}

StarfruitBonusTask::StarfruitBonusTask()
{
    bonusVariable.Init(AsciiString(kBonusName), 0);
    earnedVariable.Init(AsciiString(kEarnedName), 0);
}

StarfruitBonusTask::~StarfruitBonusTask()
{
    if (game_work.starfruitBonusTask == this)
        game_work.starfruitBonusTask = nullptr;
}

void StarfruitBonusTask::AddStarfruit(int32_t amount, int32_t index)
{
    if (index != kSliced && index != kEarned)
    {
        PELVANE_LOG_WARNING("starfruit bonus: amount index %d is neither 0 nor 1; %d starfruit not counted", index,
                            amount);
        return;
    }
    amounts[index] += amount;
    if (!running || done)
        return;
    // The count is under way: it goes on from what it shows to the new
    // amount, or it would wait on a target it never steps toward.
    NumberCounter& counter = index == kSliced ? bonusCounter : earnedCounter;
    // With 20 of 50 earned starfruit shown, adding 10 restarts the counter from 20 towards 60.
    counter.Init(counter.GetValue(), kRate, amounts[index]);
}

void StarfruitBonusTask::Start()
{
    running = true;
    Begin();
    // Has to follow Begin, which leaves the idle delay in place. From 0, the next update with a
    // positive dt makes the delay negative and lets the count through.
    delay = 0.0f;
    objectsRemoved = false;
}

void StarfruitBonusTask::Begin()
{
    earnedCounter.Init(0, kRate, amounts[kEarned]);
    if (amounts[kEarned] >= 1)
        SendChange("starfruitEarned", amounts[kEarned]);
    // Starts at its own target, so the bonus normally appears at once without counting; it steps
    // only when AddStarfruit changes the target later.
    bonusCounter.Init(amounts[kSliced], kRate, amounts[kSliced]);
    if (amounts[kSliced] >= 1)
        SendChange("starfruitBonus", amounts[kSliced]);
    delay = kIdleDelay;
    done = false;
}

void StarfruitBonusTask::Reset()
{
    // A count still under way belongs to the game that ended: it stops, so
    // the next game's amounts wait for their own start.
    running = false;
    amounts[kSliced] = 0;
    amounts[kEarned] = 0;
    launched = 0;
    Show(bonusVariable, kBonusName, 0);
    Show(earnedVariable, kEarnedName, 0);
}

int32_t StarfruitBonusTask::GetTotal() const
{
    return amounts[kSliced] + amounts[kEarned];
}

void StarfruitBonusTask::MergeBonusIntoEarned()
{
    // Adds the values shown, not the amounts, so GetTotal is unchanged. Each call adds again: 40
    // and 6 give 46, then 52.
    Show(earnedVariable, kEarnedName, earnedVariable.Get() + bonusVariable.Get());
}

void StarfruitBonusTask::RemoveCoinObjects()
{
    objectsRemoved = true;
    ObjectManager& objects = ObjectManager::GetInstance();
    // Bounded by the count, in case an object refuses to leave.
    for (uint32_t left = objects.CountObjects(kObjectCoin); left > 0; --left)
    {
        ObjectManager::Cursor cursor;
        // Asks for the first coin afresh each round, because the one found before has just been
        // removed.
        GameObject* coin = objects.GetFirstObject(kObjectCoin, cursor);
        if (coin == nullptr)
            break;
        objects.RemoveObject(coin);
    }
}

bool StarfruitBonusTask::Update(float dt)
{
    if (done || !running)
        return true;
    delay -= dt;
    if (delay >= 0.0f)
        return true;

    bool earnedComplete = false;
    // Compared before stepping, so the update that reaches the target still ends with
    // earnedComplete false and the bonus follows one update later. Earnings of 0 are complete at
    // once.
    if (earnedCounter.GetValue() == amounts[kEarned])
    {
        Show(earnedVariable, kEarnedName, earnedCounter.GetValue());
        earnedComplete = true;
    }
    else
    {
        earnedCounter.Step(dt);
        Show(earnedVariable, kEarnedName, earnedCounter.GetValue());
    }

    bool bonusComplete = false;
    if (earnedComplete)
    {
        if (amounts[kSliced] == 0)
        {
            PlayClosing("starfruitCounterComplete");
            bonusComplete = true;
        }
        else if (bonusCounter.GetValue() == amounts[kSliced])
        {
            PlayClosing("animateInBonus");
            Show(bonusVariable, kBonusName, bonusCounter.GetValue());
            bonusComplete = true;
        }
        else
        {
            bonusCounter.Step(dt);
            Show(bonusVariable, kBonusName, bonusCounter.GetValue());
        }
    }
    // Once this is set, Update returns early, which keeps the closing animation from playing again
    // on every frame.
    done = earnedComplete && bonusComplete;
    return true;
}

void StarfruitBonusTask::Show(Pelvane::RegisteredVarHandle<int>& variable, const char* name, int32_t value)
{
    if (variable.Get() == value)
        return;
    variable.Set(value);
    WriteMenusTrace(std::string("counter ") + name + " " + std::to_string(value));
}

void StarfruitBonusTask::PlayClosing(const char* animation)
{
    KestUI::Component* screen = KestUI::UIManager::GetInstance().FindComponent("resultsScreen");
    // Without the results screen the count still completes; just the animations are left out.
    if (screen == nullptr)
        return;
    screen->PlayAnimation(AsciiString(animation), true);
    screen->StopAnimation(AsciiString("coinLoop"), true);
}
