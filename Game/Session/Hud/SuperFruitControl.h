// One running super-fruit sequence, a HUD control made by the fruit's first
// cut. Its clock `elapsed` starts at -2 (the camera closes in), reaches 0
// when the hitting begins (at once on a hit), and runs to `window` (2 to 3
// s), while every stroke across the fruit counts a hit. Then everything
// freezes (window), the fruit bursts and two shock rings sweep the screen
// (window + 0.5), the hits are scored (window + 1.5) and the game resumes
// (window + 2.45 + T, T = 1.5 in arcade mode, 0.5 otherwise).
//
// SuperFruitControl.cpp holds the sequence and its hits,
// SuperFruitBurst.cpp the freeze, the burst and the rings,
// SuperFruitText.cpp the hit counter's text.
#pragma once

#include "Game/Session/Hud/HudControl.h"

#include <cstdint>

namespace Pelvane
{
class StyledTextLine;
}

class Fruit;
class GameObject;
class Slash;

class SuperFruitControl : public HudControl
{
public:
    // Hits below this pressure count; each hit adds 1, and it falls by
    // kPressureFall a second.
    static constexpr float kPressureLimit = 1.5f;
    static constexpr float kPressureFall = 17.5f;
    // The counter's colours reach the far end of their ramps at this many
    // hits.
    static constexpr float kColourHits = 35.0f;
    // The rings' texture has its ring at this share of its half side.
    static constexpr float kRingTextureRadius = 0.84375f;

    // The fruit's first cut: everything the sequence starts with.
    explicit SuperFruitControl(Fruit* sliced);
    ~SuperFruitControl() override;

    void Release() override;
    void Reset() override;
    void DrawFront(const float tint[3], uint32_t mask) override;
    void Update(float dt) override;
    int Close(int reason) override;

    // A further cut by the blade slicer.
    void Hit(GameObject* slicer);

    // --- Burst and rings (SuperFruitBurst.cpp)
    void Freeze();
    void Burst();
    void BurstEffects();
    void EndRays();
    void AfterBurst(float dt);
    void DrawRings();

    // T: how long the end holds in this mode.
    static float EndHold();
    // Every fruit ray leaves at once.
    static void RemoveRays();

    // --- The counter text (SuperFruitText.cpp)

    // A counter line of the text at the current hits (the first one ever
    // renders the counter's glyphs first).
    Pelvane::StyledTextLine* MakeCounterText(const char* text) const;
    // Replaces hitsText; pop restarts the pop.
    void SetHitsText(const char* text, bool pop);
    void SetBonusText(const char* text);

    Fruit* fruit = nullptr;
    Fruit* fruitKey = nullptr;
    float hitPressure = 0.0f;
    float elapsed = -2.0f;
    float lastElapsed = -2.0f;
    int32_t hits = 1;
    Pelvane::StyledTextLine* hitsText = nullptr;
    Pelvane::StyledTextLine* bonusText = nullptr;
    float window = 2.0f;
    float textPop = 1.0f;
    float textKick[3] = {};
    float wobbleOffset[3] = {};
    float wobbleFrom[3] = {};
    float wobbleTarget[3] = {};
    float wobbleBlend = 1.0f;
    float ringRadius[2] = {};
    float burstPos[3] = {};
    float textTarget[3] = {};

private:
    void OnComboClosed(Slash* blade);
    void OnCameraArrived();
    void OnFruitRemoved(Fruit* removed);
    // Whether the camera's blend-done call is this control's.
    bool OwnsCameraCall() const;
    void Kick();
    void ThrowRay();
    void HoldFruit(float dt);
    bool Crosses(float x) const { return lastElapsed < x && x <= elapsed; }
    void DeleteTexts();
    bool released = false;
};

// A line of the hit counter for that many hits, in the HUD's face; null
// when the face cannot be loaded. The first line ever made renders every
// glyph the counter shows first.
Pelvane::StyledTextLine* MakeSuperFruitCounterText(const char* text, int32_t hits);
