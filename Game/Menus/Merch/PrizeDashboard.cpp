/*
 * Answers the prize questions of the results screen with plain integers that stay usable when no
 * dashboard exists. The sign-in, coverage and score questions go through the menu task services,
 * whereas FindPrizeDashboard asks the social-network manager directly. Nothing is cached, so each
 * answer reflects the moment of the call.
 */
#include "Game/Menus/Merch/PrizeDashboard.h"

#include "Game/Menus/Results/MenuTaskServices.h"
#include "Services/Social/ISocialNetworkProvider.h"
#include "Services/Social/SocialNetworkManager.h"

#include <cstdio>

namespace
{

constexpr int32_t kArcadeTarget = 5000;
constexpr int32_t kOtherTarget = 1000;

} // namespace

Pelvane::IPlayerDashboard* FindPrizeDashboard()
{
    const Pelvane::ISocialNetworkProvider* provider =
        Pelvane::SocialNetworkManager::GetInstance().FindProvider(kPrizeProviderId);
    return provider != nullptr ? provider->GetPlayerDashboard() : nullptr;
}

const char* GetModeSettingName(int32_t mode)
{
    switch (mode)
    {
    case 0:
        return "classic_mode";
    case 2:
        return "arcade_mode";
    case 3:
        return "zen_mode";
    default:
        return "default";
    }
}

int32_t PrizeDashboardIsSignedIn()
{
    MenuTaskServices& services = GetMenuTaskServices();
    // The dashboard's presence is tested first, so the sign-in state is not asked for without one.
    return services.HasPlayerDashboard() && services.IsDashboardSignedIn() ? 1 : 0;
}

int32_t PrizeDashboardHasRewardsCoverage()
{
    MenuTaskServices& services = GetMenuTaskServices();
    return services.HasPlayerDashboard() && services.HasDashboardRewardsCoverage() ? 1 : 0;
}

int32_t GetPrizeDashboardScoreTarget(int32_t mode)
{
    const char* text = GetMenuTaskServices().GetDashboardValue(GetModeSettingName(mode));
    if (text != nullptr)
    {
        // The progress bar divides by the target: a text that is no number,
        // or a target of 0 or less, falls back as no text does.
        int32_t target = 0;
        // Reading stops at the first character that is no digit: "2500 points" gives 2500, while
        // "abc", "0" and "-5" fall through to the default.
        if (std::sscanf(text, "%d", &target) == 1 && target > 0)
            return target;
    }
    return mode == 2 ? kArcadeTarget : kOtherTarget;
}
