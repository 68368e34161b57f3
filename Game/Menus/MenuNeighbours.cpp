/*
 * Carries out what the menus ask of the rest of the game, through an object that can be swapped:
 * GetMenuNeighbours answers the installed one, else the built-in default. Many default bodies
 * first record a line in a bounded call log and then reach the game's object if it exists; some do
 * nothing beyond the record. Flying coins run as tasks, owned by the task list and also listed in
 * LiveLaunches so that a listener can be withdrawn in flight. The log, that list and the installed
 * pointer are plain shared state without locks, so use them from one thread.
 */
#include "Game/Menus/MenuNeighbours.h"

#include "Core/SmartPtr.h"
#include "Core/StringHash.h"
#include "Game/Menus/ItemManager.h"
#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/Task.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Game/Waves/ComboChecker.h"
#include "Game/Waves/Consumables.h"
#include "Game/Waves/WaveManager.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/PushService.h"
#include "Services/Social/SocialNetworkManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

namespace
{

std::deque<std::string>& Calls()
{
    static std::deque<std::string> calls;
    return calls;
}

std::vector<std::string>& CallsView()
{
    static std::vector<std::string> view;
    return view;
}

std::string Text(const char* text)
{
    // A std::string must not be built from a null pointer, so null gets a visible word in the log.
    return text != nullptr ? std::string(text) : std::string("<null>");
}

std::string Number(float value)
{
    char buffer[32];
    // "%g" keeps six significant digits and drops trailing zeros: 1.0 gives "1" and 0.25 gives
    // "0.25".
    std::snprintf(buffer, sizeof(buffer), "%g", static_cast<double>(value));
    return buffer;
}

// One launch of the default launcher in flight: the coins with the time
// each arrives, delivered in that order from the task list's update.
class FlyingCoinsTask : public Task
{
public:
    struct Coin
    {
        // Measured on the task's own clock, which starts at 0 when the launch is made.
        float arrival = 0.0f;
        int32_t value = 0;
    };

    explicit FlyingCoinsTask(const FlyingCoinLaunch& launch) : listener(launch.listener)
    {
        // At least 1 per coin, since a value of 0 or less would never bring left down and the loop
        // would not end.
        const int32_t perCoin = std::max(launch.valuePerCoin, 1);
        int32_t left = launch.count;
        for (int32_t i = 0; left > 0; ++i)
        {
            // The delay grows by one step per coin up to the limit, signs ignored: a step of 0.1
            // and a limit of 0.15 give 0, 0.1, 0.15, 0.15. It never shrinks, so the coins are
            // queued in order of arrival, which Update relies on.
            const float delay = std::min(static_cast<float>(i) * std::fabs(launch.delayStep),
                                         std::fabs(launch.delayLimit));
            // The last coin takes the remainder: a count of 10 at 4 per coin makes coins of 4, 4
            // and 2.
            const int32_t value = std::min(left, perCoin);
            coins.push_back(Coin{MenuNeighbours::kCoinFlightSeconds + delay, value});
            left -= value;
        }
    }
    ~FlyingCoinsTask() override;

    bool Update(float dt) override
    {
        clock += dt;
        // One long frame may deliver several coins, so this loops until the front coin is still to
        // come.
        while (!coins.empty() && coins.front().arrival <= clock)
        {
            // The value is copied and the coin popped before the listener is called, because the
            // listener may cancel this launch from inside OnCoinArrived, which clears the queue.
            // The loop then finds it empty and stops.
            const int32_t value = coins.front().value;
            coins.pop_front();
            RecordMenuCall("CoinArrived " + std::to_string(value));
            if (listener != nullptr)
                listener->OnCoinArrived(value);
        }
        return !coins.empty();
    }

    void Cancel()
    {
        // The task stays listed and is not deleted here; with no coins left its next Update
        // returns false.
        coins.clear();
        listener = nullptr;
    }
    FlyingCoinListener* GetListener() const { return listener; }

private:
    // Not owned. It must outlive the launch or be withdrawn through CancelFlyingCoins.
    FlyingCoinListener* listener = nullptr;
    std::deque<Coin> coins;
    float clock = 0.0f;
};

// Kept for the program's life: the task list, whose end deletes the
// launches still listed, may outlive any static destroyed before it.
std::vector<FlyingCoinsTask*>& LiveLaunches()
{
    static auto* live = new std::vector<FlyingCoinsTask*>();
    return *live;
}

FlyingCoinsTask::~FlyingCoinsTask()
{
    // Keeps CancelFlyingCoins from walking over a deleted task, whichever way the task came to its
    // end.
    std::vector<FlyingCoinsTask*>& live = LiveLaunches();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

MenuNeighbours defaultNeighbours;
// Not owned; null means that the default object answers.
MenuNeighbours* installedNeighbours = nullptr;

} // namespace

// --- The call log

const std::vector<std::string>& GetMenuCalls()
{
    // One shared vector is refilled on each call, so the reference shows the log as of the latest
    // call here. Copy it to compare two moments.
    std::vector<std::string>& view = CallsView();
    view.assign(Calls().begin(), Calls().end());
    return view;
}

void RecordMenuCall(std::string call)
{
    std::deque<std::string>& calls = Calls();
    calls.push_back(std::move(call));
    // The oldest calls go first once the limit is passed.
    while (calls.size() > kMenuCallLimit)
        calls.pop_front();
}

void ClearMenuCalls()
{
    Calls().clear();
}

// --- The installed object

MenuNeighbours& GetMenuNeighbours()
{
    return installedNeighbours != nullptr ? *installedNeighbours : defaultNeighbours;
}

void SetMenuNeighbours(MenuNeighbours* neighbours)
{
    // The pointer is kept, not the object, so the object must live until another one or null is
    // installed. Null brings the default back.
    installedNeighbours = neighbours;
}

MenuNeighbours& GetDefaultMenuNeighbours()
{
    return defaultNeighbours;
}

void ResetDefaultMenuNeighbours()
{
    // Restores the default object's settable answers; the call log and the installed object stay
    // as they are.
    std::fill(std::begin(defaultNeighbours.consumableCounts), std::end(defaultNeighbours.consumableCounts), 0);
    defaultNeighbours.pushAggregate = true;
}

// --- The default bodies

void MenuNeighbours::LaunchFlyingCoins(const FlyingCoinLaunch& launch)
{
    RecordMenuCall("LaunchCoins " + std::to_string(launch.count) + " " + std::to_string(launch.valuePerCoin) +
                   " " + Text(launch.trailEffect) + " " + Text(launch.impactEffect) + " " +
                   Number(launch.delayLimit));
    // The record above is made even for a launch of no coins, but no task is created for it.
    if (launch.count <= 0)
        return;
    auto* task = new FlyingCoinsTask(launch);
    // Listed here for cancelling and handed to the task list for updating and deleting; the
    // destructor takes it off this list again.
    LiveLaunches().push_back(task);
    TaskList::GetInstance().Add(task);
}

void MenuNeighbours::CancelFlyingCoins(FlyingCoinListener* listener)
{
    for (FlyingCoinsTask* task : LiveLaunches())
    {
        // One listener may have several launches in flight, so the loop goes on after a match.
        // Cancel leaves the list untouched, which keeps this iteration valid. A null listener
        // matches the launches that have none.
        if (task->GetListener() == listener)
            task->Cancel();
    }
}

void MenuNeighbours::CountVersusWin()
{
    RecordMenuCall("CountVersusWin");
}

void MenuNeighbours::SendVersusPacket(const VersusWaveMessage& message, int32_t channel)
{
    RecordMenuCall("SendPacket " + std::to_string(VersusWaveMessage::kPacketId) + " " +
                   std::to_string(message.waveNumber) + " " + std::to_string(message.value1) + " " +
                   std::to_string(message.value2) + " " + std::to_string(message.final) + " " +
                   std::to_string(channel));
}

bool MenuNeighbours::RegisterPushEvent(const char* name, const char* label)
{
    // With pushAggregate off the call is refused before it is recorded. Otherwise the answer is
    // true even when no push service is there to take the event.
    if (!pushAggregate)
        return false;
    RecordMenuCall("PushEvent " + Text(name) + " " + Text(label));
    if (auto* push = Pelvane::ServiceManager::GetInstance().GetServiceAggregate<Pelvane::IPushService>())
        push->RegisterEvent(Text(name).c_str(), Text(label).c_str());
    return true;
}

int32_t MenuNeighbours::GetConsumableCount(int32_t index)
{
    // Valid indices are 0 to 2. The check also keeps a negative index from turning into a huge one
    // in the unsigned cast below.
    if (index < 0 || index >= 3)
        return 0;
    // A game with consumables counts the wallet's items; without one the
    // answers tests set stand in.
    if (game_work.consumables != nullptr)
        return ItemManager::GetInstance().GetConsumableCount(static_cast<uint32_t>(index));
    return consumableCounts[index];
}

void MenuNeighbours::OnConsumablesGameEnd()
{
    RecordMenuCall("ConsumablesGameEnd");
    if (game_work.consumables != nullptr)
        game_work.consumables->OnGameEnd();
}

void MenuNeighbours::RefreshRewardedVideoButton()
{
    RecordMenuCall("RefreshRewardedVideo");
}

int32_t MenuNeighbours::EvaluateHandFruit(const int32_t* types, int32_t count)
{
    // The checker's most frequent type of the hand (the earliest on a tie).
    // Its tally needs nothing of the checker's file, so a checker of our own
    // stands in while the game has none.
    int32_t best = -1;
    // A null or empty hand skips the checker and leaves -1, so an empty one is recorded as
    // "EvaluateHand 0 -1".
    if (types != nullptr && count > 0)
    {
        if (game_work.comboChecker != nullptr)
            game_work.comboChecker->Evaluate(types, count, &best);
        else
            ComboChecker().Evaluate(types, count, &best);
    }
    RecordMenuCall("EvaluateHand " + std::to_string(count) + " " + std::to_string(best));
    return best;
}

bool MenuNeighbours::HasPlayerDashboard()
{
    return Pelvane::SocialNetworkManager::GetInstance().GetPlayerDashboard() != nullptr;
}

bool MenuNeighbours::IsDashboardSignedIn()
{
    Pelvane::PlayerDashboardForwarder* dashboard = Pelvane::SocialNetworkManager::GetInstance().GetPlayerDashboard();
    return dashboard != nullptr && dashboard->IsPlayerSignedIn();
}

bool MenuNeighbours::HasDashboardRewardsCoverage()
{
    Pelvane::PlayerDashboardForwarder* dashboard = Pelvane::SocialNetworkManager::GetInstance().GetPlayerDashboard();
    return dashboard != nullptr && dashboard->HasRewardCoverage();
}

const char* MenuNeighbours::GetDashboardValue(const char* key)
{
    return Pelvane::SocialNetworkManager::GetInstance().GetStoredValue(key != nullptr ? key : "");
}

void MenuNeighbours::SpawnEffect(const char* name, float x, float y)
{
    RecordMenuCall("Effect " + Text(name) + " " + Number(x) + " " + Number(y));
    // The record above shows null as "<null>", but hashing needs a real string.
    if (name == nullptr)
        return;
    ParticleManager& particles = ParticleManager::GetInstance();
    const uint32_t hash = Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
    // Spawning may yield no instance. Only x and y are written; the rest of the instance stays as
    // the particle manager made it.
    if (ParticleEffectInstance* instance = particles.SpawnEffect(hash, nullptr, false))
    {
        instance->position[0] = x;
        instance->position[1] = y;
    }
}

void MenuNeighbours::PlaySound(const char* name, float volume)
{
    // The volume is left out of the record, so tests that read the log cannot see it.
    RecordMenuCall("Sound " + Text(name));
    if (game_work.soundPool != nullptr && name != nullptr)
        game_work.soundPool->Play(name, 1.0f, volume);
}

void MenuNeighbours::ShakeCamera(float directionX, float directionY, float strength, float duration)
{
    RecordMenuCall("Shake " + Number(directionX) + " " + Number(directionY) + " " + Number(strength) + " " +
                   Number(duration));
    if (game_work.camera != nullptr)
    {
        const Pelvane::Vector2 direction{directionX, directionY};
        // Shake takes the duration before the strength, the reverse of this method's parameters
        // and of the recorded text.
        game_work.camera->Shake(&direction, duration, strength);
    }
}
