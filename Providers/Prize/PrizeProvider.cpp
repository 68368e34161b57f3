/*
 * Turns what the prize client reports into dashboard callbacks and a prize alert screen. Requests
 * go from the dashboard to the client; answers come back through the handlers set in BindNotices,
 * which lead to the Fire methods, some by way of OnScoreReceived or OnGoods, or just log or store
 * the outcome. The dashboard exists from construction, the client only from Initialise, and
 * Shutdown ends both, which is why the Fire methods test the dashboard before using it.
 */
#include "Providers/Prize/PrizeProvider.h"

#include "Core/Log.h"
#include "Core/Shell/ApplicationEvents.h"
#include "Providers/Partners/PartnerLink.h"
#include "Providers/Prize/PrizePlayerDashboard.h"
#include "Providers/Share/PartnerScreens.h"
#include "Providers/Share/PartnerShareSheet.h"
#include "Render/Device/Texture.h"
#include "Services/Social/SocialNetworkManager.h"

namespace
{

PrizeProvider* instance = nullptr;

constexpr const char* kDefaultContest = "classic_mode";

} // namespace

PrizeProvider::PrizeProvider(bool ownsShare) : ownsShareSheet(ownsShare)
{
    instance = this;
    dashboard = new PrizePlayerDashboard(*this);
    Pelvane::ApplicationEvents::GetInstance().DidRotateEvent.Register(
        Pelvane::Delegate<void, int32_t, int32_t>(this, &PrizeProvider::OnDidRotate));
    subscribed = true;
}

PrizeProvider::~PrizeProvider()
{
    // The delegate is built from the same object and method as in the constructor, so that it
    // matches the registered one; left registered, it would call into a deleted provider.
    if (subscribed)
        Pelvane::ApplicationEvents::GetInstance().DidRotateEvent.UnRegister(
            Pelvane::Delegate<void, int32_t, int32_t>(this, &PrizeProvider::OnDidRotate));
    // Covers a provider deleted without a shutdown. After an earlier one, the dashboard, client,
    // alert and share sheet steps find nothing left to do.
    PrizeProvider::Shutdown();
    // Non-null only when a link was set and Initialise never handed it to a client.
    delete pendingLink;
    // A provider made later has already replaced the pointer, and it must stay findable when this
    // older one goes.
    if (instance == this)
        instance = nullptr;
}

PrizeProvider* PrizeProvider::GetInstance()
{
    return instance;
}

int PrizeProvider::InterfaceOrientationFor(int engineOrientation)
{
    return engineOrientation == 2 ? 4 : 3;
}

void PrizeProvider::OnDidRotate(int32_t current, int32_t)
{
    lastOrientation = current;
}

void PrizeProvider::Initialise()
{
    SetSupportsFeature(kDashboardFeature, true);
    // A repeated call keeps the running client, with its link and handlers.
    if (client)
        return;
    client = std::make_unique<PrizeClient>(GetSetting(kKeySetting), pendingLink);
    // The client has the link now; clearing the pointer keeps the destructor from deleting it too.
    pendingLink = nullptr;
    // The handlers are set before the two requests below, so that an answer cannot arrive with
    // nobody to take it.
    BindNotices();
    client->Login();
    client->CheckCoverage();
}

void PrizeProvider::Shutdown()
{
    if (dashboard != nullptr)
    {
        // Release deletes the dashboard, so the pointer must be cleared: GetPlayerDashboard hands
        // it out and the Fire methods rely on null to stay silent.
        dashboard->Release();
        dashboard = nullptr;
    }
    client.reset();
    // The alert's button handler points at this provider, so the screen must not outlive it.
    if (alertShown)
        GetPartnerScreens().Remove(kAlertScreen);
    alertShown = false;
    if (ownsShareSheet)
        PartnerShareSheet::Stop();
    ownsShareSheet = false;
    ISocialNetworkProvider::Shutdown();
}

void PrizeProvider::Update()
{
    if (client)
        client->Update();
}

Pelvane::IPlayerDashboard* PrizeProvider::GetPlayerDashboard() const
{
    return dashboard;
}

bool PrizeProvider::HasRewardsCoverage()
{
    // The answer arrives through the coverage notice, which stores it in the flag; the value
    // returned is whatever is stored at that moment.
    if (client && client->IsConnected())
        client->CheckCoverage();
    return coverage;
}

void PrizeProvider::BindNotices()
{
    // The handlers capture this without owning it. That holds because the client they are given to
    // is destroyed in Shutdown, which the destructor also runs.
    PrizeClient::Notices notices;
    notices.loggedIn = [this] {
        FireLogin();
        PELVANE_LOG_INFO("Prize: the player is signed in");
    };
    notices.loginFailed = [] { PELVANE_LOG_INFO("Prize: the player could not sign in"); };
    notices.signedUp = [this] {
        PELVANE_LOG_INFO("Prize: a player signed up");
        FireSignup();
    };
    notices.scoreReceived = [this](const std::string&) { OnScoreReceived(); };
    notices.scoreFailed = [this](const std::string& error) {
        PELVANE_LOG_INFO("Prize: no threshold (%s)", error.c_str());
        FireScoreResult(kResultFailed, 0);
    };
    // The second value is 0 for a submission that went through and 1 for one that failed, next to
    // the result codes 0 and 4.
    notices.scoreSubmitted = [this] { FireSubmitResult(kResultOk, 0); };
    notices.submitFailed = [this](const std::string& error) {
        PELVANE_LOG_INFO("Prize: the score was not submitted (%s)", error.c_str());
        FireSubmitResult(kResultFailed, 1);
    };
    notices.goodsGenerated = [this](const std::vector<PrizeClient::Good>& goods) { OnGoods(goods); };
    notices.coverage = [this](bool covered) { SetRewardsCoverage(covered); };
    client->SetNotices(std::move(notices));
}

void PrizeProvider::OnScoreReceived()
{
    // The contest is the current one of the prize network's dashboard as
    // the manager holds it, not necessarily the one this answer was for.
    std::string contest = kDefaultContest;
    const Pelvane::ISocialNetworkProvider* found =
        Pelvane::SocialNetworkManager::GetInstance().FindProvider(kProviderId);
    // Only the provider the manager returns for 8192 uses its dashboard's contest; otherwise
    // "classic_mode" stays. After RequestScoreThreshold("weekly") on the registered provider, the
    // threshold stored for "weekly" is reported.
    if (found == this && dashboard != nullptr)
        contest = dashboard->GetCurrentContest();
    const int threshold =
        client ? client->GetStoredThreshold(PrizeClient::ThresholdKey(client->GetPlayerId(), contest)) : 0;
    PELVANE_LOG_INFO("Prize: the threshold of %s is %d", contest.c_str(), threshold);
    FireScoreResult(kResultOk, threshold);
}

void PrizeProvider::OnGoods(const std::vector<PrizeClient::Good>& goods)
{
    if (goods.size() > 1)
        PELVANE_LOG_INFO("Prize: %zu goods awarded", goods.size());
    else
        PELVANE_LOG_INFO("Prize: a good awarded: %s", goods.front().id.c_str());
    // The first good is presented; its alert follows once it is on screen.
    if (GetPartnerScreens().Show(kAlertScreen, {{kAlertGoodPath, goods.front().name}}, nullptr,
                                 Pelvane::SmartPtr<Pelvane::Texture>(), {kAlertCloseButton},
                                 PartnerScreens::Pressed(this, &PrizeProvider::OnAlertPressed)))
    {
        // Set only when the screen really opened, so that Shutdown removes an alert just when
        // there is one; the prize callback depends on the same success.
        alertShown = true;
        PELVANE_LOG_INFO("Prize: the prize alert is shown");
        FirePrizeAlert();
    }
}

void PrizeProvider::OnAlertPressed(int)
{
    alertShown = false;
    GetPartnerScreens().Remove(kAlertScreen);
}

void PrizeProvider::FireScoreResult(int code, int threshold)
{
    if (dashboard == nullptr)
        return;
    // A copy is taken on purpose of the call: if the game's callback shuts the provider down, the
    // dashboard is deleted, yet the local copy lasts until the call returns. The other Fire
    // methods do the same.
    const auto callback = dashboard->GetScoreThresholdReceivedCallback();
    callback.Call(code, kProviderId, threshold);
}

void PrizeProvider::FireSubmitResult(int code, int failed)
{
    if (dashboard == nullptr)
        return;
    const auto callback = dashboard->GetScoreSubmittedCallback();
    callback.Call(code, kProviderId, failed);
}

void PrizeProvider::FireLogin()
{
    if (dashboard == nullptr)
        return;
    const auto callback = dashboard->GetSignedInCallback();
    callback.Call(kResultOk, kProviderId, 0);
}

void PrizeProvider::FireSignup()
{
    if (dashboard == nullptr)
        return;
    const auto callback = dashboard->GetSignedUpCallback();
    callback.Call();
}

void PrizeProvider::FireSignedOutSubmit(int score)
{
    if (dashboard == nullptr)
        return;
    const auto callback = dashboard->GetScoreNotSubmittedCallback();
    callback.Call(score);
}

void PrizeProvider::FirePrizeAlert()
{
    if (dashboard == nullptr)
        return;
    const auto callback = dashboard->GetPrizeShownCallback();
    callback.Call();
}

namespace Pelvane::ServiceProviders
{

void InstallPrizeProviders()
{
    // Passing true ties the share sheet started on the next line to this provider, whose Shutdown
    // then stops it.
    SocialNetworkManager::GetInstance().AddProvider(new PrizeProvider(true));
    PartnerShareSheet::Start();
}

} // namespace Pelvane::ServiceProviders
