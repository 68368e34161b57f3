// The blade style: the look and feel shared by every blade, taken from the
// blade item the player has equipped (the item manager fills it) and read by
// the blades and their trails every frame.
//
// It is a set of program-wide values, not an object: one record, reachable
// through BladeStyle::Get(), with the defaults of a game where no blade was
// ever equipped. Main thread only.
#pragma once

#include "Core/Math/Colour.h"
#include "Core/Memory/SmartPtr.h"
#include "Render/Device/Texture.h"

#include <cstdint>

namespace BladeStyle
{

// How the palette colours move.
enum ColourMode : int32_t
{
    // Laid along the trail: the trail update restarts the cycle every update.
    kColourNone = 0,
    // Cycled by time: the shared blade update advances it by the frame time.
    kColourLerp = 1,
    // One colour a stroke: each new stroke takes the next palette step.
    kColourPerSlash = 2,
    // Read from item data; no blade acts on it, so the blade keeps its colour.
    kColourContinuous = 3,
};

// What the particle effect does while the blade cuts.
enum ParticleMode : uint8_t
{
    kParticlesOff = 0,
    kParticlesOn = 1,
    kParticlesDirectional = 2, // turned along the blade
};

constexpr int32_t kPaletteSize = 16;

struct Values
{
    float colourSpeed = 1.0f; // palette steps per second of the cycle
    int32_t colourCount = 1;  // 1..kPaletteSize
    Pelvane::Colour palette[kPaletteSize] = {
        Pelvane::Colour::White, Pelvane::Colour::White, Pelvane::Colour::White, Pelvane::Colour::White,
        Pelvane::Colour::White, Pelvane::Colour::White, Pelvane::Colour::White, Pelvane::Colour::White,
        Pelvane::Colour::White, Pelvane::Colour::White, Pelvane::Colour::White, Pelvane::Colour::White,
        Pelvane::Colour::White, Pelvane::Colour::White, Pelvane::Colour::White, Pelvane::Colour::White};
    int32_t colourMode = kColourNone;
    float colourPhase = 0.0f; // position in the palette, 0 .. colourCount
    Pelvane::Colour currentColour = Pelvane::Colour::White;

    uint8_t particleMode = kParticlesOff;
    uint32_t particleEffect = 0; // name hash of the effect while cutting
    uint32_t contactEffect = 0;  // on a cut; 0 when the effect is unknown
    uint32_t releaseEffect = 0;  // when a stroke ends; 0 when unknown

    // Null means the trail's default texture.
    Pelvane::SmartPtr<Pelvane::Texture> trailTexture;
    // A point narrows from the start to the end thickness in
    // trailLength x 0.2 s.
    float trailLength = 1.0f;
    float startThickness = 1.0f; // half-width factor at the head
    float endThickness = 0.0f;   // half-width factor at the tail
    float pointScale = 1.0f;     // length of the pointed tip
    uint8_t flashOnCut = 0;      // a cut starts a trail flash
    // Mirror the trail texture so that it never shows upside down.
    uint8_t flipForUpsideDown = 1;
    // Trail length that one texture repeat covers; 0 stretches it once.
    float uvLength = 0.0f;

    Pelvane::SmartPtr<Pelvane::Texture> headTexture; // sprite at the blade head
    float headWidth = 0.0f;
    float headHeight = 0.0f;
    float headTween = 360.0f; // head turn rate, degrees per second

    uint8_t waveEnabled = 0;
    float waveSpeed = 0.4f;     // wave phase per unit of trail length
    float waveStrength = 16.0f; // wave amplitude

    float swipeThreshold = 16.0f; // swipe-sound speed threshold

    uint8_t slowStop = 0; // a released blade glides on
    float slowStopDecay = 0.95f;
    float slowStopMinSpeed = 2.0f;
    float slowStopMaxSpeed = 3.0f;
    float slowStopFade = 0.9f;
    float slowStopFadePerSpeed = 0.05f;
};

// The style in force.
Values& Get();

// Every value back to its program-start default (tests).
void ResetToDefaults();

// Called by SetColours to re-apply the style to every blade (the slash
// installs it); null does nothing.
using RefreshBladesFunction = void (*)();
void SetRefreshBlades(RefreshBladesFunction refresh);

// NONE 0, LERP 1, PER_SLASH 2, CONTINUOUS 3, matched without regard to case;
// a null, empty or unknown name is NONE.
int32_t ParseColourMode(const char* name);

// The palette (at most kPaletteSize colours: more are left out with a
// warning; none gives one white colour), its mode and speed, the particle
// effects (looked up in the particle system; an unknown contact or release
// effect is dropped) and the trail texture "<texture>.tex". Re-applies the
// style to every blade.
void SetColours(const Pelvane::Colour* colours, int32_t count, int32_t mode, float speed, const char* particles,
                const char* texture, bool directional, const char* contactParticles, const char* releaseParticles);
void SetTrailParameters(float length, float startThickness, float endThickness, float pointScale,
                        uint8_t flashOnCut, uint8_t flip, float uvLength);
// Loads the head texture by file name (none for a null or empty name).
void SetHead(const char* texture, float width, float height, float tween);
void SetWave(uint8_t enabled, float speed, float strength);
// The swipe-sound threshold becomes speed x 16.
void SetSwipeSpeed(float speed);
void SetSlowStop(uint8_t enabled, float decay, float minSpeed, float maxSpeed, float fade, float fadePerSpeed);

// The look without a blade item: no particles, one white colour, mode NONE,
// no trail texture. The colour speed is kept.
void Reset();

// Moves the cycle by steps palette steps (0 only copies) and copies the
// current colour to out when out is given.
void AdvanceColour(Pelvane::Colour* out, float steps);

} // namespace BladeStyle
