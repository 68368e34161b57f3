/*
 * Runs the results screen's prize bar: it takes the player's points from the dashboard, adds the
 * finished game's score and eases the bar toward the total. The points and the granted flag are
 * shared statics, written by the dashboard's callbacks as well as by the task, so they outlast any
 * one task. StartPrizeCount begins a count, AddScore either grants the score locally or submits
 * it, and Update moves the bar each frame. When the bar fills, it starts again from 0 with the
 * points left over.
 */
#include "Game/Menus/Results/PrizeProgressTask.h"

#include "Core/Strings/AsciiString.h"
#include "Game/Menus/Merch/PrizeDashboard.h"
#include "Game/Menus/Results/MenuTaskServices.h"
#include "Game/Menus/Results/ResultsHost.h"
#include "Game/Session/Core/GameWork.h"
#include "Services/Social/IPlayerDashboard.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Components/Visual/ComponentWindow.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <algorithm>

using Pelvane::AsciiString;

namespace
{

constexpr const char* kInfoBox = "resultsScreen.infoBox";
constexpr const char* kRewardsPage = "resultsScreen.infoBox.prizeRewards";

// The rewards page is looked for every frame, and its path is too long to
// be copied without an allocation.
const AsciiString& RewardsPagePath()
{
    // Built on the first call and kept for the rest of the program.
    static const AsciiString path(kRewardsPage);
    return path;
}

// The dashboard's word on the player, shared by the program: the prize
// points (-1 until told) and whether the last game's score was granted
// without a submission.
int32_t prizePoints = -1;
bool granted = false;

template <typename Path>
KestUI::Component* FindUI(const Path& path)
{
    return KestUI::UIManager::GetInstance().FindComponent(path);
}

void PlayOnInfoBox(const char* animation)
{
    if (KestUI::Component* box = FindUI(kInfoBox))
        box->PlayAnimation(AsciiString(animation), true);
}

// --- The dashboard's callbacks

// The points of a contest arrived.
void OnPointsReceived(int, int, int points)
{
    // Replaces the total, so anything added locally before the answer is overwritten by the
    // dashboard's number.
    prizePoints = points;
}

// A submission went through: the points of the mode's contest are asked
// for again.
void OnScoreSubmitted(int, int, int)
{
    if (Pelvane::IPlayerDashboard* dashboard = GetMenuTaskServices().GetDashboard())
        dashboard->RequestScoreThreshold(GetModeSettingName(game_work.gameMode));
}

void OnSignedIn(int, int, int) {}

// A score the dashboard could not submit (nobody signed in) still counts
// toward the bar, unless the game was granted already.
void OnScoreNotSubmitted(int amount)
{
    if (!granted)
        prizePoints += amount;
}

void OnPrizeShown()
{
    PlayOnInfoBox("resetPrizeProgressBar");
}

} // namespace

PrizeProgressTask::PrizeProgressTask()
{
    rewardVariable.Init(AsciiString("prize_reward"), 0);
    pointsVariable.Init(AsciiString("prize_points"), 0);
    targetVariable.Init(AsciiString("prize_target"), 0);
    points.value = -2;
    points.shown = 0.0f;
    target.value = GetPrizeDashboardScoreTarget(game_work.gameMode);
    target.shown = static_cast<float>(target.value);
    targetVariable.Set(target.value);

    if (Pelvane::IPlayerDashboard* dashboard = GetMenuTaskServices().GetDashboard())
    {
        // The callbacks are plain functions that use only shared state, so one arriving after this
        // task is gone does not touch it. They are set before the request, so that even an
        // immediate answer is heard.
        dashboard->SetScoreThresholdReceivedCallback(&OnPointsReceived);
        dashboard->SetScoreSubmittedCallback(&OnScoreSubmitted);
        dashboard->SetSignedInCallback(&OnSignedIn);
        dashboard->SetScoreNotSubmittedCallback(&OnScoreNotSubmitted);
        dashboard->SetPrizeShownCallback(&OnPrizeShown);
        dashboard->RequestScoreThreshold(GetModeSettingName(0));
    }
}

PrizeProgressTask::~PrizeProgressTask()
{
    // Only its own entry is cleared; a newer task that has already taken the place stays
    // registered.
    if (game_work.prizeProgress == this)
        game_work.prizeProgress = nullptr;
}

bool PrizeProgressTask::Update(float)
{
    KestUI::Component* page = FindUI(RewardsPagePath());
    // A hidden page only silences the animations below; the points go on counting.
    const bool hidden = page == nullptr || !page->IsEnabled();
    targetVariable.Set(target.value);

    KestUI::Component* box = FindUI(kInfoBox);
    // Nothing moves until the info box exists and has finished coming in, so the player sees the
    // count from its start.
    if (box == nullptr || box->IsAnimationPlaying(AsciiString("animateIn"), false))
        return true;

    const int32_t full = target.value;
    if (prizePoints > full)
    {
        // With a target of 100 and 130 points, 30 are set aside and the bar heads for 100. Later
        // frames see exactly 100, so the 30 is not overwritten while the bar fills.
        setAside = prizePoints % full;
        prizePoints = full;
        if (!hidden)
            box->PlayAnimation(AsciiString("startDrumRoll"), true);
    }

    points.value = prizePoints;
    const float value = static_cast<float>(points.value);
    // Aiming 0.6 past the value lets the truncated number reach it in finite time. The untold -1
    // aims at -1.6, which the clamp below holds at an empty bar.
    float step = ((points.value >= 0 ? value + 0.6f : value - 0.6f) - points.shown) * 0.2f;
    step = std::min(step, kMaxStep);
    points.shown = std::clamp(points.shown + step, 0.0f, static_cast<float>(full));

    // An exact float comparison works here because the clamp returns the limit itself once the
    // value passes it.
    if (points.shown == static_cast<float>(full))
    {
        // The remainder becomes the new total, so the next frames fill the emptied bar from 0 up
        // to it.
        prizePoints = setAside;
        setAside = 0;
        points.shown = 0.0f;
        if (!hidden)
            box->PlayAnimation(AsciiString("prizeFanfare"), true);
    }

    SizeBar();
    pointsVariable.Set(static_cast<int>(points.shown));
    return true;
}

void PrizeProgressTask::BeginCount()
{
    target.value = GetPrizeDashboardScoreTarget(game_work.gameMode);
    target.shown = static_cast<float>(target.value);
    // The bar starts at the points held before this game's score, which gives it a distance to
    // travel.
    points.value = prizePoints;
    points.shown = static_cast<float>(prizePoints);
}

void PrizeProgressTask::AddScore(const char* contest, int32_t score)
{
    // One score per task: a second call changes nothing.
    if (submitted)
        return;
    const std::string name = contest != nullptr ? contest : "";
    auto found = pending.find(name);
    if (found == pending.end())
        found = pending.emplace(name, score).first;
    else
        found->second += score;

    // With a target of 100 and 80 points, a score of 25 makes 105 and is granted, while 10 makes
    // 90 and is submitted. The sum is 64-bit so that two large values cannot overflow.
    if (static_cast<int64_t>(found->second) + prizePoints >= target.value)
    {
        // A granted score is added here at once and stays in pending; a submitted one reaches the
        // total through the dashboard's callbacks.
        prizePoints += score;
        granted = true;
    }
    else
    {
        SubmitPending();
        granted = false;
    }
    submitted = true;
}

void PrizeProgressTask::SubmitPending()
{
    Pelvane::IPlayerDashboard* dashboard = GetMenuTaskServices().GetDashboard();
    for (const auto& [contest, score] : pending)
    {
        if (dashboard != nullptr)
            dashboard->SubmitScore(contest.c_str(), score, target.value);
    }
    // Emptied even when no dashboard took the scores, so none is sent twice.
    pending.clear();
}

int32_t PrizeProgressTask::GetPoints() const
{
    return prizePoints;
}

void PrizeProgressTask::SetProgressBar(KestUI::Component* component)
{
    // The type check is what makes the cast valid; null or another kind of component leaves the
    // task without a bar.
    if (component != nullptr && component->IsOfType(&KestUI::ComponentTypes::ComponentWindow))
    {
        bar = static_cast<KestUI::ComponentWindow*>(component);
        SizeBar();
    }
    else
    {
        bar = nullptr;
    }
}

void PrizeProgressTask::SizeBar()
{
    // Also keeps the division below from a target of 0.
    if (bar == nullptr || target.value <= 0)
        return;
    // 25 of 100 points give a quarter of kBarWidth, but never less than the minimum width.
    const float width = std::max(kMinimumBarWidth, points.shown / static_cast<float>(target.value) * kBarWidth);
    bar->SetSize(width, bar->GetHeight());
}

int32_t PrizeProgressTask::GetPrizePoints()
{
    return prizePoints;
}

void PrizeProgressTask::SetPrizePoints(int32_t value)
{
    prizePoints = value;
}

bool PrizeProgressTask::IsGranted()
{
    return granted;
}

void PrizeProgressTask::ResetShared()
{
    // Back to "not told yet"; otherwise the next task would start from the last one's points.
    prizePoints = -1;
    granted = false;
}

PrizeProgressTask* GetPrizeProgressTask()
{
    // The cast is unchecked, so only a PrizeProgressTask may be stored in game_work.prizeProgress.
    return static_cast<PrizeProgressTask*>(game_work.prizeProgress);
}

void StartPrizeCount()
{
    PrizeProgressTask* progress = GetPrizeProgressTask();
    if (progress == nullptr)
        return;
    // Must come before AddScore: a granted score raises the total at once, and the bar would then
    // start at the new total instead of moving to it.
    progress->BeginCount();
    progress->AddScore(GetModeSettingName(game_work.gameMode), GetResultsHost().GetScore(0));
}
