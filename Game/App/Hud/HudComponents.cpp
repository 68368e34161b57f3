/*
 * Resolves a HUD path to a live component in two cached steps, first the screen of the current
 * game mode, then the component below it. GetText and GetVisual go through Get and add a type
 * check before the cast.
 */
#include "Game/App/Hud/HudComponents.h"

#include "Game/App/Flow/GameScreens.h"
#include "Game/Session/Core/GameWork.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

KestUI::Component* HudComponent::Get()
{
    // A kept screen is alive (a destroyed one clears its reference) and
    // stays the mode's HUD until the mode changes.
    if (mode != game_work.gameMode || !screen)
    {
        mode = game_work.gameMode;
        // The old component and its missing mark belong to the previous screen, so both are
        // dropped before the new lookup. If no screen is found, the reference stays null and the
        // next call tries again.
        component.Set(nullptr);
        missing = false;
        const char* name = GetIngameHudScreenName(mode);
        screen.Set(name != nullptr ? KestUI::UIManager::GetInstance().FindScreen(name) : nullptr);
        if (!screen)
            return nullptr;
    }
    if (path[0] == '\0')
        return screen.Get();
    if (!component && !missing)
    {
        component.Set(screen->FindComponent(Pelvane::AsciiString(path)));
        // A failed search is not repeated on this screen.
        missing = !component;
    }
    return component.Get();
}

KestUI::ComponentText* HudComponent::GetText()
{
    KestUI::Component* found = Get();
    if (found == nullptr || !found->IsOfType(&KestUI::ComponentTypes::ComponentText))
        return nullptr;
    return static_cast<KestUI::ComponentText*>(found);
}

KestUI::ComponentVisual* HudComponent::GetVisual()
{
    KestUI::Component* found = Get();
    if (found == nullptr || !found->IsOfType(&KestUI::ComponentTypes::ComponentVisual))
        return nullptr;
    return static_cast<KestUI::ComponentVisual*>(found);
}
