/*
 * Turns the save's best combo into a row of fruit icons that pop in one at a time, followed by a
 * sticker text. OnStart does all the layout in one go: it places and hides the icons, copies the
 * combo into the shared hand of GetZenHand and sets the timer. Update then spends that timer,
 * showing one icon each time it runs out, until next reaches count. Components are looked up by
 * path at each use, so no pointer to one is kept between frames.
 */
#include "Game/Menus/Results/ZenFruitPokerTask.h"

#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"
#include "Game/Menus/Results/MenuTaskServices.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Progress/AchievementManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Waves/ComboChecker.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Components/Visual/ComponentTexture.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <algorithm>
#include <cstdio>
#include <string>

using Pelvane::AsciiString;

namespace
{

constexpr const char* kPanel = "resultsScreen.infoBox.zenFruitPoker";
constexpr const char* kNoComboParts[] = {"noComboHeader", "noComboText", "noComboLeftStar", "noComboRightStar"};
constexpr const char* kBestComboHeader = "bestComboHeader";
constexpr const char* kSticker = "fruitSticker";

KestUI::Component* FindPart(const char* part)
{
    return KestUI::UIManager::GetInstance().FindComponent((std::string(kPanel) + "." + part).c_str());
}

// Icon number 1 to 10.
KestUI::Component* FindIcon(int32_t number)
{
    char path[96];
    std::snprintf(path, sizeof path, "%s.zenFruit.fruitIcon%d", kPanel, static_cast<int>(number));
    return KestUI::UIManager::GetInstance().FindComponent(path);
}

// Does nothing for a null component, so callers can pass the result of a lookup straight in and a
// part absent from the layout is skipped.
void Enable(KestUI::Component* component, bool enabled, bool animate)
{
    if (component == nullptr)
        return;
    component->SetEnabled(enabled);
    if (animate)
        component->PlayAnimation(AsciiString("animateIn"), true);
}

void ShowNoCombo()
{
    // The comparison is between pointers, which works because part is copied from this same array.
    // It leaves the header, the first entry, without the entry animation.
    for (const char* part : kNoComboParts)
        Enable(FindPart(part), true, part != kNoComboParts[0]);
    Enable(FindPart(kBestComboHeader), false, false);
}

// Icon i (from 0) at its place in a hand of count, with its fruit's icon.
void PlaceIcon(int32_t i, float spacing, float span, int32_t type)
{
    KestUI::Component* icon = FindIcon(i + 1);
    if (icon == nullptr)
        return;
    if (icon->IsOfType(&KestUI::ComponentTypes::ComponentVisual))
    {
        auto* visual = static_cast<KestUI::ComponentVisual*>(icon);
        // The row is centred and then moved left. Five fruit have a span of 160 and a spacing of
        // 40, so x runs -88, -48, -8, 32, 72.
        const float x = -span * 0.5f - ZenFruitPokerTask::kLeftShift + static_cast<float>(i) * spacing;
        visual->SetPosition(Pelvane::Vector3{x, visual->GetPosition().y, 0.0f});
    }
    if (icon->IsOfType(&KestUI::ComponentTypes::ComponentTexture))
    {
        // A type without fruit info gets an empty texture, so the icon does not keep the fruit of
        // an earlier hand.
        const FruitInfo* info = Fruit::GetInfoByIndex(type);
        static_cast<KestUI::ComponentTexture*>(icon)->SetTexture(info != nullptr ? info->zenTexture
                                                                                 : Pelvane::SmartPtr<Pelvane::Texture>());
    }
}

} // namespace

ZenHand& GetZenHand()
{
    // Built on the first call and kept until the program ends, so the hand outlives the task that
    // filled it.
    static ZenHand hand;
    return hand;
}

void ZenFruitPokerTask::OnStart()
{
    const SaveData* save = game_work.saveData;
    // The limit of 10 keeps the copy into hand.types within its array. A missing save counts as 0
    // and leaves by the branch below, so the later uses of save need no check of their own.
    count = save != nullptr ? std::clamp(save->bestComboCount, 0, static_cast<int32_t>(ZenHand::kMaxFruit)) : 0;
    ZenHand& hand = GetZenHand();
    if (count <= 2)
    {
        active = false;
        // The share text finds no hand.
        hand.count = count;
        ShowNoCombo();
        return;
    }

    active = true;
    // Undoes what ShowNoCombo may have left on the screen from an earlier game.
    for (const char* part : kNoComboParts)
        Enable(FindPart(part), false, false);
    Enable(FindPart(kBestComboHeader), true, false);

    float spacing = kSpacing;
    float span = static_cast<float>(count - 1) * kSpacing;
    // Up to six fruit keep the full spacing (span 200). Seven would need 240, so they are squeezed
    // to 220 / 6, about 36.7 apart.
    if (span > kMaxSpan)
    {
        spacing = kMaxSpan / static_cast<float>(count - 1);
        span = kMaxSpan;
    }
    for (int32_t i = 0; i < count; ++i)
        PlaceIcon(i, spacing, span, save->bestComboTypes[i]);
    // Hides all ten icons and not just the first count, so that none remains from a longer hand.
    // Update enables them again one by one.
    for (int32_t number = 1; number <= kIcons; ++number)
        Enable(FindIcon(number), false, false);

    // Without the game's checker one of our own reads the hand (its texts
    // and names then stay empty).
    ComboChecker fallback;
    const ComboChecker& checker = game_work.comboChecker != nullptr ? *game_work.comboChecker : fallback;
    const int32_t code = checker.Evaluate(save->bestComboTypes, count, nullptr);
    hand.code = code;
    hand.count = count;
    std::copy(save->bestComboTypes, save->bestComboTypes + count, hand.types);
    KestUI::Component* sticker = FindPart(kSticker);
    if (sticker != nullptr && sticker->IsOfType(&KestUI::ComponentTypes::ComponentText))
    {
        const char* text = checker.GetRandomText(code);
        const std::string line = std::string("* ") + (text != nullptr ? text : "");
        static_cast<KestUI::ComponentText*>(sticker)->SetText(AsciiString(line.c_str()));
    }

    timer = kIconSeconds;
    next = 0;
    // The code is checked against the table's range before it is used to look up a name hash.
    if (game_work.gameMode == 3 && code >= 0 && code < ComboChecker::kCodeCount)
        AchievementManager::GetInstance().CheckComboStar(count, checker.GetNameHash(code));
}

bool ZenFruitPokerTask::Update(float dt)
{
    if (!active)
        return false;
    KestUI::Component* panel = KestUI::UIManager::GetInstance().FindComponent(kPanel);
    // While the panel is missing or disabled the timer stands still and the task stays in the
    // list, so the sequence starts only once the panel can be seen.
    if (panel == nullptr || !panel->IsEnabled())
        return true;
    timer -= dt;
    if (timer > 0.0f)
        return true;

    MenuTaskServices& services = GetMenuTaskServices();
    // The sticker waits one more interval after the last icon: five fruit appear from about 0.25 s
    // to 1.25 s and the sticker at about 1.5 s.
    if (next >= count)
    {
        Enable(FindPart(kSticker), true, true);
        services.PlaySound("achievement", 1.0f, 0.0f);
        return false;
    }
    // Set afresh rather than added to, so a long frame shows one icon and not several at once.
    timer = kIconSeconds;
    // The pitch is in twelfths: the fourth icon (next is 3) gets 0.25, and from the ninth on it
    // stays at 8 / 12.
    const float pitch = static_cast<float>(std::min(next, kMaxSemitones)) / 12.0f;
    services.PlaySound("popup-1", 1.0f, pitch);
    Enable(FindIcon(next + 1), true, true);
    ++next;
    return true;
}

bool ZenFruitPokerTask::HandleEvent(int32_t mode)
{
    return mode == 3;
}

void StartZenPokerSequence()
{
    if (game_work.gameMode == 3)
        TaskList::GetInstance().Add(new ZenFruitPokerTask());
}
