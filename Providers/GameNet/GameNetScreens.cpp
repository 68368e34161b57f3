#include "Providers/GameNet/GameNetScreens.h"

#include "Core/Log.h"
#include "Game/App/GameScreens.h"
#include "UI/Component.h"
#include "UI/ComponentScreen.h"
#include "UI/ComponentType.h"
#include "UI/Components/ComponentButton.h"
#include "UI/UIManager.h"

#include <map>
#include <string>

namespace
{

KestUI::UIManager& UI()
{
    return KestUI::UIManager::GetInstance();
}

// The presses of the screens' buttons, to the provider's delegates.
class ButtonListener
{
public:
    void Listen(const char* screen, const char* button, const GameNetScreens::Closed& closed)
    {
        handlers[screen] = closed;
        KestUI::ComponentScreen* shown = UI().FindScreen(screen);
        KestUI::Component* found = shown != nullptr ? shown->FindDescendant(Pelvane::AsciiString(button)) : nullptr;
        if (found == nullptr || !found->IsOfType(&KestUI::ComponentTypes::ComponentButton))
        {
            PELVANE_LOG_ERROR("Games network: %s has no %s button", screen, button);
            return;
        }
        auto* pressed = static_cast<KestUI::ComponentButton*>(found);
        const KestUI::ButtonPressedEvent::DelegateType delegate(
            this, screen == std::string(GameNetScreens::kMatchmakerView) ? &ButtonListener::OnCancel
                                                                         : &ButtonListener::OnClose);
        pressed->onButtonPressedEvent.UnRegister(delegate);
        pressed->onButtonPressedEvent.Register(delegate);
    }

private:
    void Run(const char* screen)
    {
        const auto found = handlers.find(screen);
        if (found != handlers.end() && !found->second.IsEmpty())
            found->second.Call();
    }
    void OnClose(KestUI::ComponentButton*, bool&) { Run(GameNetScreens::kGameNetView); }
    void OnCancel(KestUI::ComponentButton*, bool&) { Run(GameNetScreens::kMatchmakerView); }

    std::map<std::string, GameNetScreens::Closed> handlers;
};

ButtonListener listener;
GameNetScreens defaultScreens;
GameNetScreens* screens = &defaultScreens;

} // namespace

bool GameNetScreens::Show(const char* screen, const Closed& closed)
{
    if (ShowScreenWithAnimation(screen) == nullptr)
    {
        PELVANE_LOG_ERROR("Games network: the screen %s cannot be shown", screen);
        return false;
    }
    const bool matchmaker = std::string(screen) == kMatchmakerView;
    listener.Listen(screen, matchmaker ? kCancelButton : kCloseButton, closed);
    return true;
}

void GameNetScreens::Remove(const char* screen)
{
    if (UI().FindScreen(screen) != nullptr)
        UI().QueueScreenRemoval(screen);
}

GameNetScreens& GetGameNetScreens()
{
    return *screens;
}

void SetGameNetScreens(GameNetScreens* given)
{
    screens = given != nullptr ? given : &defaultScreens;
}
