// The scene the HUD benchmarks share: the game in the headless shell with
// waves that throw nothing, a classic game started as a menu fruit's script
// starts it ("StartGame" "CLASSIC"), three menu fruit buttons with their
// real fruit placed over the HUD, and the count of text layouts of a
// screen's texts. Header only: the HUD benchmark program and the frame
// program each include it once. Main thread only.
#pragma once

#include "Game/App/Components/ComponentKVMenuButton.h"
#include "Game/App/Flow/GameFlow.h"
#include "Game/App/Flow/GameScreens.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Objects/FruitThrower.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <cstdint>
#include <vector>

namespace HudScene
{

// The HUD of the classic game (mode 0).
constexpr int32_t kClassicMode = 0;
// The screen that holds the three menu buttons.
constexpr const char* kButtonScreen = "hudBenchButtons";

// Waves that throw nothing: the HUD's numbers stay as they are and no fruit
// falls to end the game. Installed before the shell starts, so the game
// keeps it in place of its wave manager.
class QuietWaves final : public FruitThrower
{
public:
    float GetFruitCountFactor() override { return 1.0f; }
};

// The text layouts of every text component of the subtree: the layouts
// built and the texts handed to them since each component was made.
inline uint64_t CountTextLayouts(const KestUI::Component* component)
{
    uint64_t count = 0;
    if (component->IsOfType(&KestUI::ComponentTypes::ComponentText))
    {
        const auto* text = static_cast<const KestUI::ComponentText*>(component);
        count += text->GetTextRefreshCount() + text->GetRebuildCount();
    }
    for (const KestUI::Component* child = component->GetFirstChild(); child != nullptr;
         child = child->GetNextSibling())
        count += CountTextLayouts(child);
    return count;
}

// The text components of the subtree, in tree order.
inline void CollectTexts(KestUI::Component* component, std::vector<KestUI::ComponentText*>& out)
{
    if (component->IsOfType(&KestUI::ComponentTypes::ComponentText))
        out.push_back(static_cast<KestUI::ComponentText*>(component));
    for (KestUI::Component* child = component->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        CollectTexts(child, out);
}

inline const char* ClassicHudName()
{
    return GetIngameHudScreenName(kClassicMode);
}

// The classic HUD when it is loaded and enabled (shown); else null.
inline KestUI::ComponentScreen* ShownClassicHud()
{
    KestUI::ComponentScreen* hud = KestUI::UIManager::GetInstance().FindScreen(ClassicHudName());
    return hud != nullptr && hud->IsEnabled() ? hud : nullptr;
}

// What the title menu's classic fruit runs when it is cut ("OnSliced"):
// the top bar animates out, "StartGame" "CLASSIC", the menu animates out;
// with the flow's commands installed (a second install does nothing).
inline void RunStartClassic()
{
    InstallGameFlow();
    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    if (KestUI::ComponentScreen* top = ui.FindScreen("topBar"))
        top->PlayAnimation(Pelvane::AsciiString("animateOut"), false);
    ui.ExecuteCommand(nullptr, "StartGame", {Pelvane::AsciiString("CLASSIC")});
    if (KestUI::ComponentScreen* menu = ui.FindScreen("mainscreen"))
        menu->PlayAnimation(Pelvane::AsciiString("animateOut"), false);
}

// Three menu fruit buttons (two fruit and a third of another type) across
// the lower half of the 480 x 320 workspace, shown at full size with their
// input on, as a menu's animate-in leaves them. False when the button type
// is not registered.
inline bool PlaceMenuButtons()
{
    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    KestUI::ComponentScreen* screen = ui.DisplayOrCreateScreen(kButtonScreen);
    if (screen == nullptr)
        return false;
    screen->SetInputEnabled(true);
    for (int32_t i = 0; i < 3; ++i)
    {
        auto* button = static_cast<ComponentKVMenuButton*>(ui.CreateByType("ComponentKVMenuButton"));
        if (button == nullptr)
            return false;
        button->SetFruitType(i);
        button->SetPosition(Pelvane::Vector3{90.0f + 150.0f * static_cast<float>(i), 220.0f, 0.0f});
        button->SetSize(80.0f, 80.0f);
        button->SetOrigin(Pelvane::Vector3{40.0f, 40.0f, 0.0f});
        screen->AddChild(button);
        button->SetScale(Pelvane::Vector3{1.0f, 1.0f, 1.0f});
        button->SetInputEnabled(true);
        button->PlayAnimation(Pelvane::AsciiString("animateIn"), false);
    }
    return true;
}

// The buttons whose fruit stands on them.
inline int32_t CountPlacedButtons()
{
    KestUI::ComponentScreen* screen = KestUI::UIManager::GetInstance().FindScreen(kButtonScreen);
    int32_t placed = 0;
    for (KestUI::Component* child = screen != nullptr ? screen->GetFirstChild() : nullptr; child != nullptr;
         child = child->GetNextSibling())
        placed += static_cast<ComponentKVMenuButton*>(child)->GetMenuObject() != nullptr ? 1 : 0;
    return placed;
}

} // namespace HudScene
