// A blade's trail: the ribbon that follows a finger, thick at the head and
// thinning to nothing at the tail, textured with the blade style's trail
// texture and tipped with its head sprite; and the trail flashes, fading
// white copies of a trail left behind when a stroke ends or a cut asks for
// one.
//
// Each blade (the slash object) owns one BladeTrail. The blade feeds it its
// touch samples (AddSample), updates it once per blade update
// (UpdateSlowStop, then UpdateTrail), reads what it needs from the fields
// below and draws it from its extra draw pass (Draw). The flashes, and the
// textures of all trails, are shared: LoadTextures at game start,
// ReleaseTextures at shutdown, AgeFlashes once per game update, DrawFlashes
// from the scene drawing.
//
// Positions are virtual screen units, y up. The ribbon is two triangle
// strips, leftStrip and rightStrip: each trail point owns two consecutive
// vertices of each strip, its centre (even index) and its edge (odd index,
// to the left of the direction of travel in the left strip, to the right in
// the right strip); the vertex at vertexCount is the pointed tip.
//
// Storage is made by Init and freed by Release; nothing is allocated per
// frame. Main thread only.
#pragma once

#include "Core/Math/Colour.h"
#include "Core/Math/Vector3.h"
#include "Render/Models/MeshVertex.h"

#include <cstdint>
#include <memory>

namespace Pelvane
{
class CollisionSegment;
}
struct ParticleEffectInstance;

// One record of the direction ring: where and which way the trail went.
struct TrailDirection
{
    float phase = 0.0f;    // wavePhase when the point was added
    uint16_t angle = 0;    // trailAngle of the point
    Pelvane::Vector3 dir{}; // the unit step, or zero
    Pelvane::Vector3 pos{}; // the point
};

class BladeTrail
{
public:
    static constexpr int32_t kCapacity = 160; // vertices a strip, two a point
    static constexpr int32_t kRingSize = 6;
    static constexpr int32_t kFlashCount = 8;
    // An empty history holds this in every coordinate.
    static constexpr float kEmptyHistory = -65535.0f;
    // The fixed touch scale of the sample thresholds and speeds.
    static constexpr float kTouchScale = 0.5f;
    // Full half-width of the trail at startThickness 1 (outside local versus).
    static constexpr float kThickness = 9.0f;

    BladeTrail() = default;
    ~BladeTrail() = default;
    BladeTrail(const BladeTrail&) = delete;
    BladeTrail& operator=(const BladeTrail&) = delete;

    // Makes both strips (capacity + 2 vertices each, capacity 8 .. kCapacity)
    // and resets the trail.
    void Init(int32_t capacity = kCapacity);
    // Frees both strips; the trail then draws and samples nothing.
    void Release();
    bool IsReady() const { return leftStrip != nullptr; }

    // Empties the trail for a new stroke: strips cleared, no points, no
    // direction, empty history, ring cleared, bombStruck cleared.
    void Reset();
    // Cuts the trail short (no vertices, empty ring); the history stays.
    void Cut();

    // --- Samples
    // Takes the blade position as a touch sample: adds the trail points
    // between the last two samples (the trail runs one sample behind the
    // finger) and sets bit 0 of touchState. A move shorter than 25 units
    // while idle, or 2.5 units in a stroke, adds nothing. A glide sample
    // (from the slow stop) always uses the stroke threshold and leaves
    // touchState alone. With the style's directional particles, effect (the
    // blade's own, may be null) is turned against the stroke. Call
    // TakeSharpTurn afterwards.
    void AddSample(const Pelvane::Vector3& position, bool glide = false, ParticleEffectInstance* effect = nullptr);
    // Appends one trail point at pos, step from the previous point, its
    // half-width a fraction of the full half-width.
    void AddTrailPoint(const Pelvane::Vector3& pos, Pelvane::Vector3 step, float widthFraction);
    // The newest point's half-width over the full half-width, 0..1; 0 for an
    // empty trail or a start thickness of 0.
    float GetEndWidthFraction() const;
    // True once after a trail point turned sharply (more than about 80
    // degrees against the recent directions): the blade's running combo
    // should close (its combo clock becomes 0.095). Clears the mark.
    bool TakeSharpTurn();

    // --- Update (both every blade update, in this order)
    // The glide of a released blade when the style asks for a slow stop. True
    // when the blade moved on: the caller then runs its particle-effect step
    // and, unless the game is frozen by an explosion or sampling is
    // disabled, AddSample(position, true).
    bool UpdateSlowStop(Pelvane::Vector3& position);
    // Shapes the ribbon for this update: thinning and eroding the tail,
    // texture coordinates, colours, the tip, the head angle, and the hit
    // segment written into segment (may be null). dt is the game's update
    // time. During a bomb freeze only colours a bomb-struck trail red.
    void UpdateTrail(float dt, Pelvane::CollisionSegment* segment);

    // --- Colours
    // The blade's colours from the style: with colour modes NONE and LERP
    // styleColour takes the style's current colour; then trailColour blends
    // styleColour toward criticalColour by glow, or while in a stroke is
    // styleColour.
    void FollowStyleColour();
    // For PER_SLASH: styleColour takes the next colour of the style's cycle.
    void NextStyleColour();

    // --- Drawing
    // The blade's extra draw: shifts touchState (bit 0 to bit 1) and, when
    // the finger was down last frame but not this one, ends the stroke: with
    // the style's flashOnCut a trail flash starts, and the style's release
    // effect starts at bladePosition. Then draws the ribbon (from 4 vertices)
    // and the head sprite. Returns whether the stroke ended.
    bool Draw(const Pelvane::Vector3& bladePosition);
    // Starts the next of the shared flashes as a copy of this trail.
    void StartFlash() const;

    // --- Shared state of all trails
    // Loads the default trail texture "blade.tex" and the flash texture.
    static void LoadTextures();
    // Drops them and the style's trail texture; ends every flash.
    static void ReleaseTextures();
    static bool TexturesLoaded();
    // Fades every flash by dt (once per game update).
    static void AgeFlashes(float dt);
    // Draws every visible flash (scene drawing).
    static void DrawFlashes();
    // The flash records, for inspection.
    struct Flash
    {
        float alpha = 0.0f;
        int32_t count = 0; // vertices of one strip, the tip not counted
        Pelvane::MeshVertex strips[2][kCapacity + 2];
    };
    static const Flash& GetFlash(int32_t index);
    static int32_t GetLastFlashIndex();
    // Every flash ended (tests, game exit).
    static void ResetFlashes();

    // --- State (the blade reads these; the ones marked "in" it writes)
    Pelvane::MeshVertex* leftStrip = nullptr;
    Pelvane::MeshVertex* rightStrip = nullptr;
    int32_t capacity = 0;
    int32_t vertexCount = 0; // vertices in use per strip

    // Bit 0: sampled in this frame; bit 1: sampled in the previous frame.
    // Non-zero while a stroke runs.
    uint8_t touchState = 0;
    // in: set when this blade cut a bomb whose explosion freezes the game;
    // the trail is then drawn red.
    uint8_t bombStruck = 0;

    Pelvane::Colour trailColour = Pelvane::Colour::White; // in: new vertices
    Pelvane::Colour styleColour = Pelvane::Colour::White; // in: the style's colour for this blade
    float glow = 0.0f;                                    // in: 0..1 toward criticalColour
    Pelvane::Colour criticalColour = Pelvane::Colour::White; // in

    Pelvane::Vector3 direction{};  // the last step between trail points
    float speed = 0.0f;            // last sample step length; glide speed
    float wavePhase = 0.0f;
    float headAngle = 0.0f;        // degrees
    Pelvane::Vector3 history[3]{}; // the last three samples, newest first
    // Squared x-y length of the hit segment; -1 when the blade has none.
    float hitLengthSq = -1.0f;
    // The samples taken since the last UpdateTrail, after the one before
    // them, unprojected: the path the finger took in this update. Each step
    // between two of them is a hit segment (HitStep).
    static constexpr int32_t kHitPathCapacity = 40;
    Pelvane::Vector3 hitPath[kHitPathCapacity]{};
    int32_t hitPathCount = 0;
    // The hit segments of this update, oldest first, projected (the newest
    // is the one UpdateTrail writes); 0 when the blade has none.
    int32_t HitStepCount() const;
    // Step i into segment, and its squared x-y length into hitLengthSq.
    void HitStep(int32_t i, Pelvane::CollisionSegment& segment);
    Pelvane::Vector3 hitStepPoints[kHitPathCapacity]{};
    int32_t hitSteps = 0;
    // 1 when a point was added; the blade sets 0 while the trail is short.
    float trailFade = 0.0f;
    TrailDirection ring[kRingSize]{};
    int32_t ringIndex = 0;
    int32_t ringCount = 0;
    Pelvane::Vector3 meanDirection{};
    // vertexCount - 2 before and after the last sample; -1 when unset.
    int32_t tailMark = -1;
    int32_t headMark = -1;
    uint16_t trailAngle = 0; // direction of the last step, 65536 a turn
    uint16_t rotation = 0;   // orients the newest points

private:
    void SetPointVertices(const Pelvane::Vector3& pos, float halfWidth);
    void ApplyWave();
    bool FlipEdges(float pointX, float rightOffsetX, float rightOffsetY) const;

    std::unique_ptr<Pelvane::MeshVertex[]> storage;
    bool sharpTurn = false;
};
