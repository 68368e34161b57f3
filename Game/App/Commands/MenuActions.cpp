#include "Game/App/Commands/MenuActions.h"

#include "Core/Strings/AsciiString.h"
#include "Game/App/Components/ComponentKVMenuButton.h"
#include "Game/App/GameApplication.h"
#include "Game/Session/Objects/GameObject.h"
#include "Game/Session/Blades/GameTouchInput.h"
#include "Game/Session/Core/GameWork.h"
#include "UI/Components/Buttons/ComponentButton.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Manager/UIManager.h"

namespace
{

// The screens a back action leaves, topmost first: where the control that
// leaves them sits inside each.
constexpr const char* kPauseScreen = "pauseScreen";
constexpr const char* kResumeButton = "panel.resume.button";
struct ResultsScreen
{
    const char* screen;
    const char* fruit;
};
constexpr ResultsScreen kResultsScreens[] = {
    {"resultsScreen", "quit.menuButton"},
    {"multiOnlineEnd", "quit.menuButton"},
    {"multiLocalEnd", "quit.menuButton"},
};

// The menu screens a back action leaves, those drawn over others first,
// each with its ways back, the panel in front first.
struct MenuScreen
{
    const char* screen;
    const char* buttons[3];
};
constexpr MenuScreen kMenuScreens[] = {
    {"matchmakerView", {"panel.cancelButton"}},
    {"gameNetView", {"panel.closeButton"}},
    {"htmlViewScreen", {"closeButton"}},
    {"movieScreen", {"closeButton"}},
    {"iapScreen", {"backButton"}},
    {"parvelleScreen", {"basketPanel.closeButton", "dealBoard.buttons.backButton", "backButton"}},
    {"lorrikScreen", {"backButton"}},
    {"senseiScreen", {"backButton"}},
    {"extrasScreen", {"backButton"}},
    {"modeScreen", {"backButton"}},
};

KestUI::Component* ShownScreen(const char* name)
{
    KestUI::Component* screen = KestUI::UIManager::GetInstance().FindScreen(name);
    return screen != nullptr && screen->IsEnabled() && screen->IsVisible() ? screen : nullptr;
}

bool PressButton(KestUI::Component* screen, const char* path)
{
    auto* button = dynamic_cast<KestUI::ComponentButton*>(screen->FindComponent(Pelvane::AsciiString(path)));
    if (button == nullptr || !button->IsInputEnabled())
        return false;
    bool handled = false;
    button->onButtonPressedEvent.Raise(button, handled);
    return true;
}

// Whether the component and each component above it are on and drawn.
bool IsShown(const KestUI::Component* component)
{
    for (; component != nullptr; component = component->GetParent())
        if (!component->IsEnabled() || !component->IsVisible())
            return false;
    return true;
}

// Presses the first of the screen's ways back that is shown and takes
// input.
bool GoBack(KestUI::Component* screen, const MenuScreen& menu)
{
    for (const char* path : menu.buttons)
    {
        if (path == nullptr)
            break;
        KestUI::Component* button = screen->FindComponent(Pelvane::AsciiString(path));
        if (button != nullptr && IsShown(button) && PressButton(screen, path))
            return true;
    }
    return false;
}

// Cuts the menu fruit with no blade, once it is whole and its screen has
// switched its input on (at the end of the screen's animate-in).
bool CutMenuFruit(KestUI::Component* screen, const char* path)
{
    auto* fruit = dynamic_cast<ComponentKVMenuButton*>(screen->FindComponent(Pelvane::AsciiString(path)));
    if (fruit == nullptr || fruit->IsSliced() || fruit->GetMenuObject() == nullptr || !fruit->IsInputEnabled())
        return false;
    fruit->GetMenuObject()->OnSlice(nullptr, 0, 0, nullptr);
    return true;
}

} // namespace

MenuActionOutcome ActOnMenuActions(uint32_t actions)
{
    if (actions == 0)
        return MenuActionOutcome::None;
    const bool back = (actions & kMenuActionBack) != 0;

    if (KestUI::Component* pause = ShownScreen(kPauseScreen))
    {
        // While the screen leaves after a resume the game is no longer
        // paused: a second back is not a second resume. (An online match
        // never pauses; its pause screen resumes whenever it shows.)
        const bool waiting = game_work.paused != 0 || IsOnlineVersusMode();
        return waiting && PressButton(pause, kResumeButton) ? MenuActionOutcome::Resumed : MenuActionOutcome::None;
    }

    if (game_work.paused == 0 && game_work.gameOver == 0)
    {
        GameApplication::PressHudPauseButton();
        return game_work.paused != 0 || ShownScreen(kPauseScreen) != nullptr ? MenuActionOutcome::Paused
                                                                              : MenuActionOutcome::None;
    }

    if (!back)
        return MenuActionOutcome::None;
    for (const ResultsScreen& results : kResultsScreens)
        if (KestUI::Component* screen = ShownScreen(results.screen))
            return CutMenuFruit(screen, results.fruit) ? MenuActionOutcome::Back : MenuActionOutcome::None;
    for (const MenuScreen& menu : kMenuScreens)
        if (KestUI::Component* screen = ShownScreen(menu.screen))
            return GoBack(screen, menu) ? MenuActionOutcome::Back : MenuActionOutcome::None;
    return MenuActionOutcome::None;
}
