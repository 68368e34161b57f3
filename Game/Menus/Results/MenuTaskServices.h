// What the end-of-game controllers, the consumable counters and the results
// screen's tasks ask of the rest of the game, and the effects, sounds and
// camera shakes they start: the push aggregate, the item manager's
// consumable counts, the consumable manager, the rewarded-video offer, the
// combination checker, the prize dashboard, the leaderboard network's
// player, the location offers, the product catalogue and the analytics.
//
// One small interface, whose bodies are the game's own: each call does its
// step (the effects, sounds and shakes go to the session's particle
// manager, sound pool and camera; the prize dashboard's questions go to the
// social-network manager's dashboard forwarder and stored values). The
// calls that send something or start something are also written into a
// bounded call log, which the game's checks read back. A test may install
// an object of its own (SetMenuTaskServices). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Pelvane
{
class IPlayerDashboard;
}

class MenuTaskServices
{
public:
    virtual ~MenuTaskServices() = default;

    // --- The push aggregate: false when there is none (nothing sent).
    virtual bool RegisterPushEvent(const char* name, const char* label);

    // --- Items and consumables
    // The item manager's count of the consumable at index 0-2.
    virtual int32_t GetConsumableCount(int32_t index);
    // The consumable manager: every active consumable records its end.
    virtual void OnConsumablesGameEnd();
    virtual void RefreshRewardedVideoButton();

    // --- The combination checker: the fruit type that stands for a hand
    // of count fruit types, its most frequent (the earliest on a tie; -1 for
    // an empty hand).
    virtual int32_t EvaluateHandFruit(const int32_t* types, int32_t count);

    // --- The prize dashboard: the social-network manager's provider 8192
    // (false without it)
    virtual bool HasPlayerDashboard();
    virtual bool IsDashboardSignedIn();
    virtual bool HasDashboardRewardsCoverage();
    // The first provider's stored text for a key, or null.
    virtual const char* GetDashboardValue(const char* key);

    // The dashboard the prize progress calls and hears from (the
    // social-network manager's forwarder), or null.
    virtual Pelvane::IPlayerDashboard* GetDashboard();

    // --- The leaderboards: whether the leaderboard network (provider 2)
    // has a signed-in player.
    virtual bool IsLeaderboardPlayerSignedIn();

    // --- Location offers: a deal nearby (none without the offer manager),
    // its upsell page filled, rewards allowed to show or not.
    virtual bool IsLocationDealNearby();
    virtual void ShowLocationUpsellPage();
    virtual void SetLocationRewardsAllowed(bool allowed);

    // --- The product catalogue: the custom parameters of a product; false
    // when the catalogue does not hold it.
    virtual bool GetProductParameters(const char* catalogueId, std::string& parameters);

    // --- Analytics: the event of that name, without parameters.
    virtual void SendAnalyticEvent(const char* name);

    // --- Effects, sounds and camera
    virtual void SpawnEffect(const char* name, float x, float y);
    // pitch is a power-of-two exponent (1/12 a semitone up).
    virtual void PlaySound(const char* name, float volume, float pitch = 0.0f);
    virtual void ShakeCamera(float directionX, float directionY, float strength, float duration);
};

MenuTaskServices& GetMenuTaskServices();
// Null puts the game's own back. Not owned.
void SetMenuTaskServices(MenuTaskServices* services);

// The calls since the last clear, oldest first, one line each
// ("PushEvent PlayedGame Arcade", "Effect arcade_confetti 12 170"); the latest
// kMenuCallLimit of them.
constexpr size_t kMenuCallLimit = 4096;
const std::vector<std::string>& GetMenuCalls();
void RecordMenuCall(std::string call);
void ClearMenuCalls();
