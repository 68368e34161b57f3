/*
 * Forwards the game task's HUD calls to the list in game_work.hudControls and ties the lifetimes
 * of that list and the popup pool together. CreateHudControls makes or empties the list before the
 * pool enters it, and DestroyHudControls takes the list down before the pool's entries are freed,
 * since the list holds plain pointers to them. In between, the calls test the global pointer, so
 * they may come before creation or after destruction. InstallHudHooks puts part of these functions
 * into the hooks table.
 */
#include "Game/Session/Hud/HudHooks.h"

#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Hud/HudControlBase.h"
#include "Game/Session/Hud/HudControlList.h"
#include "Game/Session/Hud/HudPopups.h"

void CreateHudControls()
{
    if (game_work.hudControls == nullptr)
    {
        game_work.hudControls = new HudControlList();
    }
    // A repeated call drops the old popup entries here without their onClosed, as they are `keep`;
    // HudPopups::Create then finds them unlisted and just replaces them.
    game_work.hudControls->DestroyAll();
    HudPopups::Create(HudPopups::kGameCount, game_work.hudControls);
}

namespace
{

// The swipe tutorial's HUD control: it only stands in the list under its
// name and draws nothing.
class SwipeTutorialControl final : public HudControlBase
{
};

void ForgetTutorialControl(HudControlBase* control)
{
    // Compared first, because a later CreateTutorialControl may have stored a newer control that
    // must not be forgotten when the older one leaves.
    if (game_work.tutorialControl == control)
        game_work.tutorialControl = nullptr;
}

} // namespace

void CreateTutorialControl()
{
    if (game_work.hudControls == nullptr)
        return;
    auto* control = new SwipeTutorialControl();
    control->Start();
    // Set before the control is listed. keep stays 0, so the list deletes the control, and this
    // delegate is what stops the global from pointing at freed memory.
    control->onClosed = HudClosedDelegate(&ForgetTutorialControl);
    game_work.tutorialControl = control;
    game_work.hudControls->AddControl(control, 0, "GameTask.game_work.tutorialControl");
}

void UpdateHudControls(float dt)
{
    if (game_work.hudControls != nullptr)
    {
        game_work.hudControls->Update(dt);
    }
}

void HudPreRender(float time)
{
    if (game_work.hudControls != nullptr)
    {
        game_work.hudControls->PreRender(time);
    }
}

void DrawHudPass(uint32_t mask)
{
    if (game_work.hudControls != nullptr)
    {
        game_work.hudControls->Draw(mask);
    }
}

void GetHudTint(float rgb[3])
{
    for (int i = 0; i < 3; ++i)
    {
        rgb[i] = game_work.hudControls != nullptr ? game_work.hudControls->sharedTint[i] : 1.0f;
    }
}

// The play field's and the juice splats' colour factors (the powers' back
// tints, the super fruit's dimming).
void GetBackgroundTint(float rgb[3])
{
    for (int i = 0; i < 3; ++i)
    {
        rgb[i] = game_work.hudControls != nullptr ? game_work.hudControls->backgroundTint[i] : 1.0f;
    }
}

void SetHudTint(const float rgb[3])
{
    if (game_work.hudControls != nullptr)
    {
        for (int i = 0; i < 3; ++i)
        {
            game_work.hudControls->sharedTint[i] = rgb[i];
        }
    }
}

void SaveHudControls()
{
    if (game_work.hudControls != nullptr)
    {
        game_work.hudControls->SaveAll();
    }
}

// The list goes first (it lets go of the popups), then the pool.
void DestroyHudControls()
{
    if (game_work.hudControls != nullptr)
    {
        game_work.hudControls->DestroyAll();
        delete game_work.hudControls;
        game_work.hudControls = nullptr;
    }
    // Runs without a list too, so a pool left over is still freed.
    HudPopups::Destroy();
}

void InstallHudHooks()
{
    GameHooks& hooks = GetGameHooks();
    hooks.createHudControls = CreateHudControls;
    hooks.updateHudControls = UpdateHudControls;
    hooks.hudPreRender = HudPreRender;
    hooks.drawHudPass = DrawHudPass;
    hooks.setHudTint = SetHudTint;
    hooks.saveHudControls = SaveHudControls;
    hooks.destroyHudControls = DestroyHudControls;
}
