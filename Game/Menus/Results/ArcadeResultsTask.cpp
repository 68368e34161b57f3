/*
 * Runs the end of an arcade game as a chain of states, advanced by Update. A last wave is spawned,
 * the field empties, bonuses are awarded and shown on the board, stars carry the points to the
 * score, and after a short hold the game is recorded as over. The awards call back into
 * OnBonusAwarded, which fills the shared board variables and their total. LaunchStars turns that
 * total into flying stars, and OnStarArrived pays them into the score until nothing remains.
 */
#include "Game/Menus/Results/ArcadeResultsTask.h"

#include "Core/Log.h"
#include "Core/Math/RandomGenerator.h"
#include "Game/Menus/Results/CoinFlyTask.h"
#include "Game/Menus/Results/ConsumableCounterTask.h"
#include "Game/Menus/Results/MenuTaskServices.h"
#include "Game/Menus/Results/ResultsHost.h"
#include "Game/Menus/Results/ResultsTask.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/TextHelpers.h"
#include "Game/Session/Hud/SuperFruit.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "UI/Animation/UIAnimation.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Components/Visual/ComponentTexture.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <cstdio>

using Pelvane::AsciiString;

namespace
{

constexpr const char* kBoardScreen = "arcadeBoardScreen";
constexpr const char* kIconPaths[ArcadeBoardVariables::kRows] = {
    "BoardScreen.Icon_Area.Icon_Top", "BoardScreen.Icon_Area.Icon_Middle", "BoardScreen.Icon_Area.Icon_Bottom"};
// Each row's parts: its icon, its text and its points.
constexpr const char* kRowPaths[ArcadeBoardVariables::kRows][3] = {
    {"BoardScreen.Icon_Area.Icon_Top", "BoardScreen.Text_Area.Text_Top", "BoardScreen.Score_Area.Score_Top"},
    {"BoardScreen.Icon_Area.Icon_Middle", "BoardScreen.Text_Area.Text_Middle", "BoardScreen.Score_Area.Score_Middle"},
    {"BoardScreen.Icon_Area.Icon_Bottom", "BoardScreen.Text_Area.Text_Bottom", "BoardScreen.Score_Area.Score_Bottom"},
};
constexpr const char* kNoBonusPath = "BoardScreen.noBonus";
constexpr uint32_t kStarAngleRange = 0xFF3A;

KestUI::Component* FindUI(const char* path)
{
    return KestUI::UIManager::GetInstance().FindComponent(path);
}

// The arcade score corner, in virtual units.
Pelvane::Vector3 ScoreCorner()
{
    // The origin is the middle of the screen and the point lies 10 units inside two edges: a 480
    // by 320 screen gives (-230, 150).
    return Pelvane::Vector3{-GetVirtualScreenWidth() * 0.5f + 10.0f, GetVirtualScreenHeight() * 0.5f - 10.0f, 0.0f};
}

// A uniform number in [0, 1] from the game's generator.
float Uniform()
{
    const uint64_t high = Pelvane::RandomGenerator::Global().Next();
    // The product is formed in 64 bits, so a 32-bit draw cannot overflow it. A draw of 0x80000000
    // gives 262143, which divided by 524287 is about 0.5.
    return static_cast<float>(static_cast<double>((high * 0x7FFFFull) >> 32) / 524287.0);
}

// The named animation of the component or, failing that, of the first
// descendant (depth first) that has one.
KestUI::UIAnimation* FindAnimationBelow(KestUI::Component* component, const AsciiString& name)
{
    // A missing board arrives here as null and yields no animation, which Update takes as nothing
    // to wait for.
    if (component == nullptr)
        return nullptr;
    if (KestUI::UIAnimation* animation = component->FindAnimation(name))
        return animation;
    for (KestUI::Component* child : component->GetChildren())
    {
        if (KestUI::UIAnimation* animation = FindAnimationBelow(child, name))
            return animation;
    }
    return nullptr;
}

} // namespace

// The initialiser runs on the first call only, so the names are published once and later
// controllers share the same values. Rows keep their old contents between games.
ArcadeBoardVariables& GetArcadeBoardVariables()
{
    // Published by the first controller and kept until the program ends.
    static ArcadeBoardVariables* variables = [] {
        auto* made = new ArcadeBoardVariables();
        for (int32_t i = 0; i < ArcadeBoardVariables::kRows; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "arcadeBonusText%i", i);
            made->rowText[i].Init(AsciiString(name), AsciiString());
            std::snprintf(name, sizeof(name), "arcadeBonusScore%i", i);
            made->rowScore[i].Init(AsciiString(name), 0);
        }
        made->total.Init(AsciiString("arcadeBonusScoreTotal"), 0);
        return made;
    }();
    return *variables;
}

ArcadeResultsTask::ArcadeResultsTask()
{
    // Pausing stays off for the whole sequence; Finish allows it again, and the destructor does so
    // for a task removed earlier.
    game_work.pauseAllowed = 0;
    GetResultsHost().PreloadScreen(kBoardScreen);
    // OnBonusAwarded adds to this total, so without the reset the previous game's points would be
    // paid again.
    GetArcadeBoardVariables().total.Set(0);
}

ArcadeResultsTask::~ArcadeResultsTask()
{
    // Stars still flying here land nowhere.
    if (CoinFlyTask* flying = CoinFlyTask::Find())
        flying->DropArrivals(CoinFly::ArrivalDelegate(this, &ArcadeResultsTask::OnStarArrived));
    game_work.pauseAllowed = 1;
    ForgetResultsController(this);
}

bool ArcadeResultsTask::HandleEvent(int32_t mode)
{
    return mode == 2;
}

bool ArcadeResultsTask::Update(float)
{
    switch (state)
    {
    case kFinalePending:
        // Both calls must succeed; until then the state stays as it is and the next update tries
        // again.
        if (SuperFruit::CanSpawn() && SuperFruit::SpawnWave())
        {
            if (KestUI::Component* down = FindUI("ingameHudArcadeScreen.down"))
                down->PlayAnimation(AsciiString("showGameOver"), true);
            state = kWaitingForEmptyField;
        }
        break;
    case kWaitingForEmptyField:
    {
        const ObjectManager& objects = ObjectManager::GetInstance();
        // Bombs count as well as fruit, so play is declared over only when neither is left on the
        // field.
        if (objects.CountObjects(kObjectFruit) == 0 && objects.CountObjects(kObjectBomb) == 0)
        {
            game_work.isGamePlaying.Set(false);
            state = kAwarding;
        }
        break;
    }
    case kAwarding:
        Award();
        break;
    case kLaunchingStars:
    {
        // Found again each time: the board may have gone meanwhile. A board
        // without the animation (or no board) has nothing to wait for: the
        // stars go at once.
        board = FindUI(kBoardScreen);
        KestUI::UIAnimation* appear = FindAnimationBelow(board, AsciiString("total_score_appear"));
        if (appear == nullptr)
        {
            LaunchStars();
            break;
        }
        if (appear->IsPlaying())
            totalSeenPlaying = true;
        // A finished animation counts only after it was seen playing, so one that has not started
        // yet does not release the stars.
        if (totalSeenPlaying && appear->IsFinished())
            LaunchStars();
        break;
    }
    case kStarsFlying:
        // OnStarArrived lowers this value. A total of 0 passes at the first check, so a game
        // without bonuses goes straight to the hold.
        if (remainingBonus <= 0)
        {
            holdTimer = kHoldSeconds;
            state = kHolding;
        }
        break;
    case kHolding:
        holdTimer -= game_work.frameTime;
        if (holdTimer <= 0.0f)
        {
            Finish();
            // This is the only false Update returns, given once Finish has run.
            return false;
        }
        break;
    default:
        break;
    }
    return true;
}

void ArcadeResultsTask::Award()
{
    // This must come first: the row count, icons and total used below are filled through
    // OnBonusAwarded.
    BonusAwards::GetInstance().AwardArcadeBonuses(this);
    // The state moves on before the board is looked up, so a missing board skips the display but
    // not the payment of the points.
    state = kLaunchingStars;
    PlayHudAnimation("showGameOver");
    board = FindUI(kBoardScreen);
    if (board == nullptr)
        return;
    ArcadeBoardVariables& variables = GetArcadeBoardVariables();
    for (int32_t i = 0; i < ArcadeBoardVariables::kRows; ++i)
    {
        // Old icons are set on unused rows too, which does no harm because ShowAwardedRows hides
        // those rows.
        KestUI::Component* icon = board->FindComponent(AsciiString(kIconPaths[i]));
        if (icon != nullptr && icon->IsOfType(&KestUI::ComponentTypes::ComponentTexture))
            static_cast<KestUI::ComponentTexture*>(icon)->SetTexture(variables.rowIcon[i]);
    }
    ShowAwardedRows(board, rowCounter);
}

void ArcadeResultsTask::ShowAwardedRows(KestUI::Component* board, int32_t rows)
{
    // A row no bonus of this game filled (or one an earlier game left) is
    // not shown; without any, the board says so.
    for (int32_t i = 0; i < ArcadeBoardVariables::kRows; ++i)
    {
        for (const char* path : kRowPaths[i])
        {
            // With two rows awarded, rows 0 and 1 are enabled and row 2 is disabled, each with its
            // icon, text and points together.
            if (KestUI::Component* part = board->FindComponent(AsciiString(path)))
                part->SetEnabled(i < rows);
        }
    }
    if (KestUI::Component* none = board->FindComponent(AsciiString(kNoBonusPath)))
        none->SetEnabled(rows == 0);
}

void ArcadeResultsTask::LaunchStars()
{
    const int32_t total = GetArcadeBoardVariables().total.Get();

    // The stars start from the middle of the screen when the board or its total number cannot be
    // found.
    Pelvane::Vector3 start{0.0f, 0.0f, 0.0f};
    KestUI::Component* number =
        board != nullptr ? board->FindComponent(AsciiString("BoardScreen.Total_Area.Total_Number")) : nullptr;
    if (number != nullptr && number->IsOfType(&KestUI::ComponentTypes::ComponentVisual))
        ScreenToVirtualPoint(start, static_cast<KestUI::ComponentVisual*>(number)->GetAbsolutePosition());
    // Set before the launch, so the value is in place when arriving stars begin to subtract from
    // it.
    remainingBonus = total;

    FlyingCoinLaunch launch;
    launch.origin = start;
    launch.target = ScoreCorner();
    launch.valuePerCoin = kStarValue;
    launch.baseAngle = 0;
    launch.angleRange = kStarAngleRange;
    launch.trailEffect = "bonus_star_trail";
    launch.impactEffect = "bonus_star_impact";
    launch.arrival = CoinFly::ArrivalDelegate(this, &ArcadeResultsTask::OnStarArrived);
    launch.delayStep = -0.05f;
    launch.burstFirst = false;
    // The count is given in points, not stars. A total of kStarValue + 20 is split into kStarValue
    // for the first launch and 20 for the second, so the shares add up to the total. The first
    // launch alone carries the impact effect.
    if (total >= kStarValue)
    {
        launch.count = kStarValue;
        launch.delayLimit = -0.5f;
        LaunchFlyingCoins(launch);
        launch.count = total - kStarValue;
        launch.delayLimit = -0.3f;
        launch.impactEffect = nullptr;
        LaunchFlyingCoins(launch);
    }
    else
    {
        // A total below one star's value goes out as a single launch, with the impact effect still
        // set.
        launch.count = total;
        launch.delayLimit = -0.3f;
        LaunchFlyingCoins(launch);
    }

    MenuTaskServices& services = GetMenuTaskServices();
    starCounter = kFirstStarCounter;
    services.ShakeCamera(start.x, start.y, 0.3f, 1.0f);
    services.SpawnEffect("impact_fx", 0.0f, 0.0f);
    services.PlaySound("equip-unlock", 1.0f);
    state = kStarsFlying;
}

void ArcadeResultsTask::OnBonusAwarded(const Pelvane::Colour&, const Pelvane::SmartPtr<Pelvane::Texture>& icon,
                                       const char* text, int32_t points)
{
    // Leaving before the total is raised means a dropped row is not paid either, so the stars
    // match the rows on the board.
    if (rowCounter >= ArcadeBoardVariables::kRows)
    {
        PELVANE_LOG_WARNING("arcade results: a bonus row past the board's %d rows is left out",
                            ArcadeBoardVariables::kRows);
        return;
    }
    ArcadeBoardVariables& variables = GetArcadeBoardVariables();
    // The current counter is the index of the row being filled; it is raised only after score,
    // text and icon are stored.
    variables.rowScore[rowCounter].Set(points);
    variables.rowText[rowCounter].Set(AsciiString(text != nullptr ? text : ""));
    variables.rowIcon[rowCounter] = icon;
    ++rowCounter;
    variables.total.Set(variables.total.Get() + points);
}

void ArcadeResultsTask::OnStarArrived(CoinFly* star)
{
    // A null star is worth 0: it still advances the firework count but leaves the score and the
    // remaining bonus alone.
    const int32_t value = star != nullptr ? star->GetValue() : 0;
    const int32_t before = starCounter;
    starCounter = before + 1;
    // Fireworks go off when the counter reaches 3, 6 and 9. They receive the new count before it
    // returns to 0, because the side of the confetti depends on it.
    if (before == 2 || before == 5 || starCounter >= 9)
    {
        Fireworks(starCounter);
        if (starCounter >= 9)
            starCounter = 0;
    }
    remainingBonus -= value;
    GetResultsHost().AddScore(value, 0);
}

void ArcadeResultsTask::Fireworks(int32_t newCounter)
{
    MenuTaskServices& services = GetMenuTaskServices();
    const float width = GetVirtualScreenWidth();
    const float height = GetVirtualScreenHeight();
    const Pelvane::Vector3 corner = ScoreCorner();
    services.ShakeCamera(corner.x, corner.y, 0.15f, 0.75f);
    services.PlaySound("Bonus-Firework-Explode", 1.0f);
    services.SpawnEffect("bonus_mode_fx_red", corner.x, corner.y);
    const float r1 = Uniform();
    const float r2 = Uniform();
    // Count 3 puts the confetti in the middle, 6 to the positive side and 9 to the negative side.
    const float side = newCounter == 3 ? 0.0f : (newCounter == 6 ? 1.0f : -1.0f);
    // On a width of 480 the random part spans -12 to 12 and the side shift is 57.6, so count 6
    // lands between 45.6 and 69.6.
    const float x = r1 * 0.05f * width - 0.025f * width + side * 0.12f * width;
    // The height lies 3 to 13 units beyond the screen's edge, so the confetti starts out of view.
    const float y = height * 0.5f + 10.0f * r2 + 3.0f;
    services.SpawnEffect("arcade_confetti", x, y);
}

void ArcadeResultsTask::Finish()
{
    // The board is looked up again instead of using the stored pointer, since it may have gone
    // during the flight and the hold.
    if (KestUI::Component* found = FindUI(kBoardScreen))
        found->PlayAnimation(AsciiString("animateOut"), true);
    ShowNewBestMark();
    GameTask::RecordGameEnd();
    ShowFruitFact();
    GetMenuTaskServices().OnConsumablesGameEnd();
    game_work.pauseAllowed = 1;
}
