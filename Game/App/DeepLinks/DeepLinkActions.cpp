/*
 * Turns the options of a deep link into an action and holds the steps those actions run.
 * CreateDeepLinkAction picks one object and hands it to the caller, who owns it; the link's screen
 * is shown when Run is called. Several actions go through ShowDeepLinkScreen, which resets the
 * scene and clears the screens before showing the one asked for. Two tasks spread work over
 * updates: one runs a payload after a delay, the other sets a list's page once an animation has
 * ended.
 */
#include "Game/App/DeepLinks/DeepLinkActions.h"

#include "Game/App/DeepLinks/HtmlViewScreenAction.h"
#include "Game/App/Flow/GameFlow.h"
#include "Game/App/Flow/GameScreens.h"
#include "Game/App/Hud/TimerTask.h"
#include "Game/Menus/Merch/LorrikCartDataSource.h"
#include "Game/Menus/Merch/ParvelleDataSource.h"
#include "Game/Menus/Shop/ItemListDataSource.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Toy/KobbletonToy.h"
#include "Services/Interfaces/DeepLinkOptions.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Components/Scrolling/ComponentSwipie.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <cstdlib>
#include <vector>

using Pelvane::AsciiString;
using Pelvane::DeepLinkOptions;

namespace
{

// ---- The shared steps ------------------------------------------------------

void PushScreenStack(const char* screen, const char* animation)
{
    KestUI::UIManager::GetInstance().ExecuteCommand(
        nullptr, "ScreenStack", {AsciiString("push"), AsciiString(screen), AsciiString(animation)});
}

// The screen switch to "mainscreen" with the top bar hidden, then the
// screen shown with "animateIn"; nothing when it is shown and enabled.
void ShowOverMainScreen(const char* screen)
{
    KestUI::Component* shown = KestUI::UIManager::GetInstance().FindComponent(screen);
    if (shown != nullptr && shown->IsEnabled() && shown->IsVisible())
        return;
    // The main screen comes first: ShowDeepLinkScreen resets and clears before it shows anything,
    // so it must not run after the wanted screen is up.
    ShowDeepLinkScreen("mainscreen", true);
    ShowScreenWithAnimation(screen);
}

// Searches depth first, the component itself before its children, and returns the first match or
// null. The component must not be null.
KestUI::ComponentSwipie* FindSwipeList(KestUI::Component* component)
{
    if (component->IsOfType(&KestUI::ComponentTypes::ComponentSwipie))
        return static_cast<KestUI::ComponentSwipie*>(component);
    for (KestUI::Component* child : component->GetChildren())
    {
        if (KestUI::ComponentSwipie* found = FindSwipeList(child))
            return found;
    }
    return nullptr;
}

// ---- The actions -----------------------------------------------------------

class PurchaseScreenAction final : public DeepLinkAction
{
public:
    void Run() override { ShowOverMainScreen("iapScreen"); }
    const char* GetKindName() const override { return "iapScreen"; }
};

class MovieScreenAction final : public DeepLinkAction
{
public:
    void Run() override { ShowOverMainScreen("movieScreen"); }
    const char* GetKindName() const override { return "movieScreen"; }
};

// Opens the prize dashboard as the "RewardSignup" link does.
class RewardSignupPayload final : public PendingAction
{
public:
    void Run() override
    {
        KestUI::UIManager::GetInstance().ExecuteCommand(nullptr, "ExternalLink", {AsciiString("RewardSignup")});
    }
};

class PrizeDashAction final : public DeepLinkAction
{
public:
    void Run() override
    {
        ShowDeepLinkScreen("mainscreen", true);
        // The main screen is shown at once and the link command follows about a second later.
        TaskList::GetInstance().Add(new DelayedActionTask(new RewardSignupPayload, 1.0f));
    }
    const char* GetKindName() const override { return "prizeDash"; }
};

class ItemShopAction final : public DeepLinkAction
{
public:
    explicit ItemShopAction(std::string item) : item(std::move(item)) {}
    void Run() override
    {
        // The plain screen is the fallback, shown here only when the call returns false. Without
        // "highlightItem" the item is empty.
        if (!SelectShopItemByLink(item.c_str()))
            ShowDeepLinkScreen("senseiScreen", false);
    }
    const char* GetKindName() const override { return "senseiScreen"; }

private:
    std::string item;
};

class MerchStoreAction final : public DeepLinkAction
{
public:
    explicit MerchStoreAction(std::string item) : item(std::move(item)) {}
    void Run() override
    {
        // As in ItemShopAction, the screen is opened here only when the call returns false.
        if (!SetToyShopTarget(item))
            ShowDeepLinkScreen("parvelleScreen", true);
    }
    const char* GetKindName() const override { return "parvelleScreen"; }

private:
    std::string item;
};

void OpenGiftShop()
{
    PushScreenStack("dojoScreen", "animateIn");
    ShowDeepLinkScreen("lorrikScreen", false);
}

class GiftShopAction final : public DeepLinkAction
{
public:
    explicit GiftShopAction(std::string item) : item(std::move(item)) {}
    void Run() override
    {
        if (!SelectLorrikItemByLink(item.c_str()))
            OpenGiftShop();
    }
    const char* GetKindName() const override { return "lorrikCart"; }

private:
    std::string item;
};

// A gift's screen: the next action's, else the gift's own screen. The gift
// is paid elsewhere (the deep-link handler's inbox).
class GiftAction final : public DeepLinkAction
{
public:
    GiftAction(bool currency, DeepLinkAction* next) : currency(currency), next(next) {}
    void Run() override
    {
        if (next != nullptr)
            next->Run();
        else if (currency)
            OpenGiftShop();
        else
            ShowDeepLinkScreen("modeScreen", false);
    }
    const char* GetKindName() const override
    {
        // Follows the same choice as Run, so a gift with a screen reports that screen's kind, such
        // as "movieScreen".
        return next != nullptr ? next->GetKindName() : currency ? "giveCurrency" : "giveItem";
    }

private:
    bool currency;
    std::unique_ptr<DeepLinkAction> next;
};

class StartGameAction final : public DeepLinkAction
{
public:
    explicit StartGameAction(int32_t mode) : mode(mode) {}
    void Run() override
    {
        // The old scene and screens are cleared before StartNewGame, so that the clearing does not
        // touch the new game.
        GameTask::ResetScene();
        ClearScreensForGame();
        if (KestUI::Component* topBar = FindOrLoadScreen("topBar", true))
        {
            topBar->SetEnabled(true);
            topBar->PlayAnimation(AsciiString("animateOut"), true);
        }
        if (game_work.timerTask != nullptr)
            static_cast<TimerTask*>(game_work.timerTask)->SetStopped(false);
        StartNewGame(mode);
        FindOrLoadScreen("pauseScreen", true);
    }
    const char* GetKindName() const override { return "startGame"; }

private:
    int32_t mode;
};

// A missing option and an empty one both give empty text; callers that must tell them apart use
// Find.
std::string OptionText(const DeepLinkOptions& options, const char* name)
{
    const std::string* value = options.Find(name);
    return value != nullptr ? *value : std::string();
}

// Names are matched exactly, case included, and an unknown one gives null. The item is passed on
// only to the three shop actions.
DeepLinkAction* CreateScreenAction(const std::string& screen, const std::string& item)
{
    if (screen == "IAPScreen")
        return new PurchaseScreenAction;
    if (screen == "PrizeDash")
        return new PrizeDashAction;
    if (screen == "Movie")
        return new MovieScreenAction;
    if (screen == "senseiScreen")
        return new ItemShopAction(item);
    if (screen == "parvelleScreen")
        return new MerchStoreAction(item);
    if (screen == "socialPage")
        return HtmlViewScreenAction::Create();
    if (screen == "lorrikCart")
        return new GiftShopAction(item);
    return nullptr;
}

} // namespace

// Gives null when no option leads to an action. Gifts win over "startGame", and "giveCurrency"
// over "giveItem". With "giveItem" present and "openScreen" set to "Movie", the result is a
// GiftAction that runs the MovieScreenAction.
DeepLinkAction* CreateDeepLinkAction(const DeepLinkOptions& options)
{
    const std::string item = OptionText(options, "highlightItem");
    const std::string* screen = options.Find("openScreen");
    DeepLinkAction* screenAction = screen != nullptr ? CreateScreenAction(*screen, item) : nullptr;
    if (options.Find("giveCurrency") != nullptr)
        return new GiftAction(true, screenAction);
    if (options.Find("giveItem") != nullptr)
        return new GiftAction(false, screenAction);
    if (const std::string* mode = options.Find("startGame"))
    {
        // A game start replaces the screen, and nothing else would own the action already made.
        delete screenAction;
        return new StartGameAction(GetDeepLinkGameMode(*mode));
    }
    return screenAction;
}

// Any other text, the empty one included, gives mode 0.
int32_t GetDeepLinkGameMode(const std::string& text)
{
    if (text == "zen")
        return 3;
    if (text == "arcade")
        return 2;
    return 0;
}

// The top bar is animated out only if it is showing, but animated in every time. If there is no
// top bar, the screen is shown all the same.
void ShowDeepLinkScreen(const char* screen, bool hideTopBar)
{
    GameTask::ResetScene();
    ClearScreensForGame();
    ClearPlayfield(1, 0);
    KestUI::Component* topBar = FindOrLoadScreen("topBar", true);
    if (topBar != nullptr)
    {
        const bool shown = topBar->IsVisible() && topBar->IsEnabled();
        if (hideTopBar)
        {
            if (shown)
                topBar->PlayAnimation(AsciiString("animateOut"), true);
        }
        else
        {
            if (!shown)
                topBar->SetEnabled(true);
            topBar->PlayAnimation(AsciiString("animateIn"), true);
        }
    }
    ShowScreenWithAnimation(screen);
}

void ToyStartAction::Run()
{
    SetKobbletonLaunchRequested(true);
    StartKobbletonVersusGame(true);
}

// ---- DelayedActionTask -------------------------------------------------------

DelayedActionTask::DelayedActionTask(PendingAction* payload, float delay) : payload(payload), delay(delay) {}

// True means still waiting. With a delay of 1.0 and steps of 0.5, the second update reaches 0,
// runs the payload and returns false.
bool DelayedActionTask::Update(float dt)
{
    delay -= dt;
    if (delay > 0.0f)
        return true;
    if (payload != nullptr)
        payload->Run();
    return false;
}

// ---- WaitForScreenAnimTask ---------------------------------------------------

WaitForScreenAnimTask::WaitForScreenAnimTask(const char* screen, int32_t page, const char* animation)
    : screen(screen), animation(animation), page(page)
{
}

// Passes through three stages: wait for the animation to start, wait for it to stop, then set the
// page on successive updates until it has been set kPageSettings times. The time limit ends the
// task at whatever stage it is.
bool WaitForScreenAnimTask::Update(float dt)
{
    waited += dt;
    if (waited >= kLongestWait)
        return false;
    KestUI::Component* found = KestUI::UIManager::GetInstance().FindComponent(screen.CStr());
    // The screen may not be there yet, so keep looking until the time limit.
    if (found == nullptr || animation.IsEmpty())
        return true;
    const bool playing = found->IsAnimationPlaying(animation, true);
    if (!started)
    {
        // Without this flag, an animation that has not begun would look like one that has ended.
        started = playing;
        return true;
    }
    if (playing)
        return true;
    KestUI::ComponentSwipie* list = FindSwipeList(found);
    // A page outside the list's range is not set but tried again at the next update, until the
    // time limit.
    if (list != nullptr && page >= 0 && page < list->GetPageCount())
    {
        list->SetCurrentPage(page, false);
        if (++pageSettings >= kPageSettings)
            return false;
    }
    return true;
}
