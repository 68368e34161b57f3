/*
 * Carries the menus' requests to the game's managers and to the social, store and push services,
 * and keeps a text log of the ones that start or send something. Callers come in through
 * GetMenuTaskServices, which answers the installed object or, without one, the built-in default.
 * Apart from the push event, a logged call leaves its line even when its target is absent, so the
 * log shows what was asked for, not what took effect. The log and the installed pointer are shared
 * by the whole program and have no locking.
 */
#include "Game/Menus/Merch/PrizeDashboard.h"
#include "Game/Menus/Results/MenuTaskServices.h"
#include "Services/Social/IPlayerDashboard.h"

#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/StringHash.h"
#include "Game/Menus/Shop/ItemManager.h"
#include "Game/Menus/Shop/LocationOfferManager.h"
#include "Game/Menus/Shop/RewardedVideoOffer.h"
#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Game/Waves/ComboChecker.h"
#include "Game/Waves/Consumables.h"
#include "Game/Waves/WaveManager.h"
#include "Services/Framework/Event.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/PushService.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/StoreProduct.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

namespace
{

// A deque, because RecordMenuCall adds at the back and drops at the front, which moves none of the
// lines between.
std::deque<std::string>& Calls()
{
    static std::deque<std::string> calls;
    return calls;
}

// GetMenuCalls must return a reference to a vector while the log itself is a deque, so the lines
// are copied into this one.
std::vector<std::string>& CallsView()
{
    static std::vector<std::string> view;
    return view;
}

// Makes a null name visible in the log instead of building a string from a null pointer, which is
// undefined.
std::string Text(const char* text)
{
    return text != nullptr ? std::string(text) : std::string("<null>");
}

// %g keeps six significant digits and drops trailing zeros: 12.0 gives "12" and 1/12 gives
// "0.0833333".
std::string Number(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%g", static_cast<double>(value));
    return buffer;
}

// The social network that keeps the leaderboards.
constexpr int kLeaderboardProvider = 2;

MenuTaskServices defaultServices;
MenuTaskServices* installedServices = nullptr;

} // namespace

// --- The call log

const std::vector<std::string>& GetMenuCalls()
{
    std::vector<std::string>& view = CallsView();
    // Refilled on each call, so a reference a caller kept changes at the next GetMenuCalls; until
    // then it shows neither new calls nor a clear.
    view.assign(Calls().begin(), Calls().end());
    return view;
}

void RecordMenuCall(std::string call)
{
    std::deque<std::string>& calls = Calls();
    calls.push_back(std::move(call));
    // Call 4097 pushes out the oldest line, leaving 4096.
    while (calls.size() > kMenuCallLimit)
        calls.pop_front();
}

void ClearMenuCalls()
{
    Calls().clear();
}

// --- The installed object

MenuTaskServices& GetMenuTaskServices()
{
    return installedServices != nullptr ? *installedServices : defaultServices;
}

void SetMenuTaskServices(MenuTaskServices* services)
{
    // The object must outlive its installation: put null back before destroying it, since
    // GetMenuTaskServices hands out a reference to it until then.
    installedServices = services;
}

// --- The default bodies

bool MenuTaskServices::RegisterPushEvent(const char* name, const char* label)
{
    auto* push = Pelvane::ServiceManager::GetInstance().GetServiceAggregate<Pelvane::IPushService>();
    if (push == nullptr)
        return false;
    // Written only after the service was found, so this line in the log means the event was handed
    // over.
    RecordMenuCall("PushEvent " + Text(name) + " " + Text(label));
    // The temporary strings live until the call returns. A null name or label reaches the service
    // as "<null>".
    push->RegisterEvent(Text(name).c_str(), Text(label).c_str());
    return true;
}

int32_t MenuTaskServices::GetConsumableCount(int32_t index)
{
    // Checked while still signed: -1 cast to uint32_t would become 4294967295.
    if (index < 0 || index >= 3)
        return 0;
    // Outside a game with consumables there are none to count.
    if (game_work.consumables != nullptr)
        return ItemManager::GetInstance().GetConsumableCount(static_cast<uint32_t>(index));
    return 0;
}

void MenuTaskServices::OnConsumablesGameEnd()
{
    RecordMenuCall("ConsumablesGameEnd");
    if (game_work.consumables != nullptr)
        game_work.consumables->OnGameEnd();
}

void MenuTaskServices::RefreshRewardedVideoButton()
{
    RecordMenuCall("RefreshRewardedVideo");
    RewardedVideoOffer::GetInstance().RefreshButton();
}

int32_t MenuTaskServices::EvaluateHandFruit(const int32_t* types, int32_t count)
{
    // The checker's most frequent type of the hand (the earliest on a tie).
    // Its tally needs nothing of the checker's file, so a checker of our own
    // stands in while the game has none.
    int32_t best = -1;
    if (types != nullptr && count > 0)
    {
        if (game_work.comboChecker != nullptr)
            game_work.comboChecker->Evaluate(types, count, &best);
        else
            ComboChecker().Evaluate(types, count, &best);
    }
    // A hand of 4, 7, 7 logs "EvaluateHand 3 7". A null or empty hand never reaches the checker,
    // so best keeps its -1.
    RecordMenuCall("EvaluateHand " + std::to_string(count) + " " + std::to_string(best));
    return best;
}

bool MenuTaskServices::HasPlayerDashboard()
{
    return FindPrizeDashboard() != nullptr;
}

bool MenuTaskServices::IsDashboardSignedIn()
{
    // Looked up anew for each question, so a dashboard that comes or goes is noticed at the next
    // call.
    Pelvane::IPlayerDashboard* dashboard = FindPrizeDashboard();
    return dashboard != nullptr && dashboard->IsPlayerSignedIn();
}

bool MenuTaskServices::HasDashboardRewardsCoverage()
{
    Pelvane::IPlayerDashboard* dashboard = FindPrizeDashboard();
    return dashboard != nullptr && dashboard->HasRewardCoverage();
}

const char* MenuTaskServices::GetDashboardValue(const char* key)
{
    return Pelvane::SocialNetworkManager::GetInstance().GetStoredValue(key != nullptr ? key : "");
}

Pelvane::IPlayerDashboard* MenuTaskServices::GetDashboard()
{
    return Pelvane::SocialNetworkManager::GetInstance().GetPlayerDashboard();
}

bool MenuTaskServices::IsLeaderboardPlayerSignedIn()
{
    return Pelvane::SocialNetworkManager::GetInstance().IsProviderSignedIn(kLeaderboardProvider);
}

bool MenuTaskServices::IsLocationDealNearby()
{
    return LocationOfferManager::GetInstance().IsDealNearby();
}

void MenuTaskServices::ShowLocationUpsellPage()
{
    RecordMenuCall("LocationUpsellPage");
    LocationOfferManager::GetInstance().ShowUpsellPage();
}

void MenuTaskServices::SetLocationRewardsAllowed(bool allowed)
{
    RecordMenuCall(std::string("LocationRewardsAllowed ") + (allowed ? "1" : "0"));
    LocationOfferManager::GetInstance().SetRewardsAllowed(allowed);
}

bool MenuTaskServices::GetProductParameters(const char* catalogueId, std::string& parameters)
{
    const Pelvane::StoreProduct* product =
        Pelvane::ProductCatalogue::GetInstance().FindProduct(Pelvane::AsciiString(catalogueId != nullptr ? catalogueId : ""));
    if (product == nullptr)
        return false;
    // Written only on success; on false the caller's string keeps what it held.
    parameters = product->customParameters;
    return true;
}

void MenuTaskServices::SendAnalyticEvent(const char* name)
{
    RecordMenuCall("Event " + Text(name));
    Pelvane::Event(name).Send();
}

void MenuTaskServices::SpawnEffect(const char* name, float x, float y)
{
    // Logged ahead of the null check, so an effect without a name still shows as "Effect <null>"
    // with its position.
    RecordMenuCall("Effect " + Text(name) + " " + Number(x) + " " + Number(y));
    if (name == nullptr)
        return;
    ParticleManager& particles = ParticleManager::GetInstance();
    const uint32_t hash = Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
    // The effect manager may give no instance, and then there is nothing to place. Only x and y
    // are set; any further coordinate stays as spawned.
    if (ParticleEffectInstance* instance = particles.SpawnEffect(hash, nullptr, false))
    {
        instance->position[0] = x;
        instance->position[1] = y;
    }
}

void MenuTaskServices::PlaySound(const char* name, float volume, float pitch)
{
    // The pitch is added only when it is not 0, and the volume is not logged at all: a check on
    // the log cannot tell two volumes apart.
    RecordMenuCall("Sound " + Text(name) + (pitch != 0.0f ? " " + Number(pitch) : std::string()));
    if (game_work.soundPool != nullptr && name != nullptr)
        game_work.soundPool->Play(name, 1.0f, volume, SoundFinishedDelegate(), pitch);
}

void MenuTaskServices::ShakeCamera(float directionX, float directionY, float strength, float duration)
{
    // The log gives strength before duration, while the camera's Shake below takes duration before
    // strength; both are floats, so a swap would compile unnoticed.
    RecordMenuCall("Shake " + Number(directionX) + " " + Number(directionY) + " " + Number(strength) + " " +
                   Number(duration));
    if (game_work.camera != nullptr)
    {
        const Pelvane::Vector2 direction{directionX, directionY};
        game_work.camera->Shake(&direction, duration, strength);
    }
}
