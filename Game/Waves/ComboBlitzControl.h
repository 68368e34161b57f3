// The HUD control of the arcade combo blitz (added as "speedControl"):
// faint chevrons climbing the screen while a blitz runs, and the backing
// loop whose volume follows it, with the other game sounds turned down a
// little under it.
//
// The wave manager makes it the first time the arcade blitz needs it and
// writes its two inputs every frame (SetValues): player 0's displayed heat
// (0 to 14) and blitz meter (0 to 1). The control never closes itself; the
// chevrons fade to nothing when the blitz ends.
//
// The backing loop plays through the game sound pool (game_work.soundPool)
// with a finished delegate on this control; leaving, the control always
// frees that voice, so the pool never calls a control that is gone.
#pragma once

#include "Audio/Sounds/SoundChannel.h"
#include "Core/Math/Colour.h"
#include "Game/Session/Hud/HudControl.h"
#include "Render/Models/MeshVertex.h"

#include <cstdint>

class ComboBlitzControl : public HudControl
{
public:
    static constexpr const char* kLightBacking = "Combo-Blitz-Backing-Light";
    static constexpr const char* kFullBacking = "Combo-Blitz-Backing";
    static constexpr const char* kTextureName = "loading.tex";
    static constexpr int kChevronCount = 4;
    static constexpr int kChevronVertices = 6;
    // The depth the chevrons are drawn at.
    static constexpr float kChevronDepth = -5550.0f;
    // The faint glow's yellow (alpha follows the intensity, 16 at most).
    static constexpr uint8_t kRed = 246;
    static constexpr uint8_t kGreen = 212;
    static constexpr uint8_t kBlue = 0;

    ComboBlitzControl();
    ~ComboBlitzControl() override;

    // Stops the backing loop (freeing its voice whether or not it still
    // plays), puts the pool's volume factor back to 1.0 and lets go of the
    // texture.
    void Release() override;
    // The four chevrons; nothing while the intensity is 0.001 or less.
    void RenderFront(const float tint[3], uint32_t mask) override;
    void Update(float dt) override;
    int GetKind() override { return KindComboBlitz; }

    // The wave manager's inputs of this frame.
    void SetValues(float heatValue, float levelValue)
    {
        heat = heatValue;
        level = levelValue;
    }

    // The sound of a backing track: 0 light, 1 full.
    static const char* BackingName(int32_t track);
    // One chevron as a six-vertex triangle strip for a screen `width` units
    // wide, its tip at the origin, in colour, every texture coordinate 0.5.
    static void BuildChevron(Pelvane::MeshVertex out[kChevronVertices], const Pelvane::Colour& colour, float width);
    // Where chevron k (0 to 3) sits at this pulse phase on a width x height
    // screen: phase / 65536 x width / 3 - height / 2 + k x width / 3.
    static float ChevronY(uint16_t phase, int k, float width, float height);

    // The first update after the program's start (which lights a restored,
    // paused game at once) and the first backing step (which jumps to its
    // target) are process-wide; this makes both due again, as at a fresh
    // start.
    static void RearmProgramStart();

    // A binary angle (65536 a turn) that moves the chevrons.
    uint16_t pulsePhase = 0;
    // Input: player 0's displayed blitz heat.
    float heat = 0.0f;
    // The size at construction.
    float baseSize[3] = {0.0f, 0.0f, 0.0f};
    // Input: player 0's blitz meter.
    float level = 0.0f;
    // Smoothed brightness, 0 to 1.
    float intensity = 0.0f;
    // The playing backing loop's channel; null for none.
    Pelvane::SoundChannel* backingChannel = nullptr;
    // 0 the light backing, 1 the full one.
    int32_t backingTrack = 0;
    float backingVolume = 0.0f;

private:
    // The pool's call once a backing loop has ended: restarts it.
    bool OnBackingFinished(Pelvane::SoundChannel* channel);
    // Starts the track of backingTrack at volume; answers its channel.
    Pelvane::SoundChannel* PlayBacking(float volume);
    // Whether the pool still holds this control's backing voice.
    bool BackingHeld() const;
    void StopBacking();
};
