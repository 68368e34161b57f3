// The short-lived images over the play field: the miss cross, the combo
// count, the critical-hit badge, the ultra-rare bonus, the bonus marks of
// special fruit and bombs, the power-up icons, the berry-blast shockwave,
// the bomb-deflect explosion and the starfruit bonus.
//
// Every one is an entry of the popup pool (HudPopups): idle (inactive) until
// a Show operation fills it, then active until its time runs out, when it
// calls onClosed and goes idle again. A caller takes an entry with
// HudPopups::AcquireSlot and calls one Show on it; Show restarts the entry
// whatever it showed before. Entries are persistent (CloseControls never
// takes them) and `keep` (the list never deletes them).
//
// Three styles: 0 a badge that pops in, holds, and shrinks away, pushing
// away from its moving neighbours; 1 a growing shockwave; 2 an explosion
// sliding in from the screen edge.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Game/Session/Hud/HudControl.h"
#include "Render/Device/Texture.h"

#include <cstdint>

class MissControl : public HudControl
{
public:
    enum Style : int32_t
    {
        StyleBadge = 0,
        StyleShockwave = 1,
        StyleEdgeExplosion = 2,
    };

    static constexpr int kComboTextures = 10;
    static constexpr int kDeflectIcons = 5;
    static constexpr int kStarfruitTextures = 14;
    // The starfruit bonus amounts that have a picture: 25 to 350 by 25.
    static constexpr int kStarfruitStep = 25;
    static constexpr int kStarfruitMost = kStarfruitStep * kStarfruitTextures;

    // An idle entry: persistent, started, then made inactive. The first
    // entry made loads the shared textures, the last destroyed lets go.
    MissControl();
    ~MissControl() override;

    void Start() override;
    void Release() override;
    // Colour white, no jitter; an entry still running is hidden.
    void Reset() override;
    void RenderFront(const float tint[3], uint32_t mask) override;
    void Update(float dt) override;
    int GetKind() override { return KindPopup; }

    virtual void DrawBadge();
    virtual void DrawShockwave();
    virtual void DrawEdgeExplosion();

    // With a texture: that texture, moving, for 1.81 s. Without one: the miss
    // cross, clamped on screen, jittering when it belongs to a player.
    void ShowTexture(const float pos[3], int player, const Pelvane::SmartPtr<Pelvane::Texture>* texture);
    void ShowCritical(const float pos[3], int player);
    // The caller applies the player's orientation.
    void ShowUltraRare(const float pos[3]);
    // The badge of a combo of count fruit (none below 3; 10 for more).
    void ShowCombo(const float pos[3], int count, int player);
    void ShowBerryShockwave(const float pos[3], int player);
    // At the screen edge or corner in the direction of the bomb's position.
    void ShowDeflectExplosion(const float position[2]);
    void ShowBerryBlastIcon(const float pos[3], int player);
    void ShowPeachTimeIcon(const float pos[3], int player);
    void ShowDeflectIcon(const float pos[3], int left);
    // amount from 25 to 350 in steps of 25. Any other amount has no picture:
    // it is refused with a warning, and false leaves the entry as it was.
    bool ShowStarfruitBonus(const float pos[3], int amount);
    // Local versus only: turns and scales the popup to the player's half.
    void ApplyPlayerOrientation(int player);
    // Moves the popup so that the whole of its image is on screen.
    void KeepOnScreen() { ClampOnScreen(); }

    // The shared miss cross (null while no entry exists or the file is
    // missing).
    static const Pelvane::SmartPtr<Pelvane::Texture>& GetCrossTexture();

    int32_t player = 0;
    int16_t shakeFrames = 0;
    float timeLeft = 0.0f;
    float fadeTime = 0.0f;
    uint8_t moving = 0;
    uint8_t comboSound = 0;
    int32_t comboCount = 0;
    float speed = 1.0f;
    int32_t style = StyleBadge;
    float delay = 0.0f;

private:
    // The badges' common set-up: moving, 1.81 s of life, clamped on screen.
    void FillBadge(const float pos[3], const Pelvane::SmartPtr<Pelvane::Texture>& picture);
    void UpdateBadge(float dt);
    // The popup's time is up: onClosed, then idle.
    void Finish();
    void PushApart(float dt);
    void PlayComboSound();
    // Clamps the offset so that a size.x by size.y image stays on screen.
    void ClampOnScreen();
    void SetTextureSize(const Pelvane::SmartPtr<Pelvane::Texture>& picture, float scale);
};
