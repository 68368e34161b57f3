// The session's online services when no layer installed its own: the social
// side goes through the program's social-network manager (scores to its
// leaderboard handles, achievements to its achievement handles, the
// providers' overlays and sign-in state), and every frame, background frames
// included, runs the program's service manager and the social providers.
// What the store catalogue, the online service and the wallet answer stays
// at the base's defaults until they are wired. Main thread only.
#pragma once

#include "Game/Session/Core/SessionServices.h"

class SocialOnlineServices : public OnlineServices
{
public:
    // Pelvane::ServiceManager::Update.
    void UpdateServiceManager(float frameTime) override;
    // Pelvane::SocialNetworkManager::UpdateProviders.
    void UpdateProviders() override;
    // True while one of the social providers shows a screen of its own.
    bool IsOverlayShowing() override;
    // Whether the machine has a route out (the platform's reachability).
    bool IsNetworkReachable() override;
    void ShowProviderView(int32_t kind) override;
    bool IsProviderSignedIn(int32_t providerId) override;
    // The score reaches the board of that name at every provider that has
    // it (a name the settings do not define reaches none).
    void SubmitScore(const char* board, int64_t score) override;
    // The achievement of that name is completed at every provider that has
    // it (a name the settings do not define reaches none).
    void ReportAchievement(const char* socialId) override;
    // Product kStoreProduct's parameters read as a whole number, non-zero
    // meaning on; false (the flag left alone) while the catalogue lacks the
    // product or it was bought.
    bool GetStoreEnabled(bool& enabled) override;
    // The online-service provider's "SERVER" setting while it is signed in.
    bool GetServerName(Pelvane::AsciiString& out) override;
    // A sync of the online-service provider's current account.
    void SyncAccount() override;

    static constexpr const char* kStoreProduct = "60004";
};

// The online services the session falls back to (GetOnlineServices with
// nothing installed).
SocialOnlineServices& GetSocialOnlineServices();
