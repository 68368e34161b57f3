// A bomb (object type 1, "bomb"): the wave manager throws it among the
// fruit. It waits out its launch delay unseen, flies with its own velocity
// and growing acceleration, spins about two axes, trails a fuse smoke and
// leaves the playfield well beyond the screen. A blade that cuts it costs
// 10 points in arcade mode and starts the game's end sequence elsewhere;
// while it explodes it throws out blast rays (Blast). A deflected bomb flies
// off and bursts at the screen edge without harm; a menu bomb is a button.
//
// The shared state (the four models, the fuse effect hashes, "minus_10.tex",
// "bomb_explode.tex", the once-a-frame throw sound flag) lives in Bomb.cpp.
// Main thread only.
#pragma once

#include "Core/Event.h"
#include "Core/Math/Vector3.h"
#include "Game/Session/Objects/GameObject.h"
#include "Render/Collision/CollisionSphere.h"

#include <cstdint>

struct ParticleEffectInstance;

class Bomb : public GameObject
{
public:
    using BombEvent = Pelvane::MulticastEvent<Bomb*>;

    // Kinds: 0 ordinary, 1 and 2 a versus player's, 3 and 4 a player's
    // launched bomb (blue, red), 5 purple (arcade).
    static constexpr int32_t kKindOrdinary = 0;
    static constexpr int32_t kKindBlue = 3;
    static constexpr int32_t kKindRed = 4;
    static constexpr int32_t kKindPurple = 5;
    static constexpr int32_t kKindCount = 6;
    // Flag bit of a bomb: it flies (set by Init).
    static constexpr uint32_t kFlagFlying = 0x02;
    // Scale of a bomb of a two-player side thrown without a record.
    static constexpr float kSideScale = 0.666f;
    // Seconds of a fresh bomb's first blast ray, and between the next ones.
    static constexpr float kFirstBlastDelay = 0.6f;
    static constexpr float kBlastInterval = 0.05f;
    // GetFuseHeight's answer when no fuse burns.
    static constexpr float kNoFuse = -10000.0f;

    Bomb();
    ~Bomb() override;

    // a, b unused; v->x: the scale factor (1 when v is null).
    void Init(uint32_t a, int32_t b, const Pelvane::Vector3* v) override;
    // Kills the fuse effect, fires onReleased, forgets the collider.
    void ReleaseCollider() override;
    void Update(float dt) override;
    // Clears the frame's throw-sound flag; draws the model of the kind
    // unless the bomb still waits.
    void Draw() override;
    // Places the fuse effect at the fuse tip.
    void PostUpdate(float dt) override;
    // The cut; always 0.
    int OnSlice(GameObject* slicer, uint32_t a, uint32_t b, const Pelvane::Vector3* step) override;
    // False while the bomb is not collidable, else the base test.
    bool CollidesWith(uint32_t unused, Pelvane::CollisionShape* other, uint32_t unused2,
                      Pelvane::Vector3* separation) override;

    // launchDelay = seconds, or 0.2 when 0 or less; deflected = 0.
    void SetLaunchDelay(float seconds);
    // A versus player's bomb thrown at the opponent; silent leaves its kind,
    // effect, sound and delay as they are.
    void LaunchPlayerBomb(bool silent);
    // Makes the bomb a button of the menus.
    void MakeMenuBomb();
    // Makes the bomb of a two-player side smaller.
    void MakeSideBomb();
    // The collider's radius at the bomb's current scale: the fruit list's
    // bomb collision (grown with the bomb's size) or the reach of the body
    // of the model the bomb is drawn with, whichever is larger.
    float CollisionRadius() const;
    // Puts the bomb's own collider at the bomb with that radius (a collider
    // set from outside keeps its radius); whoever moves or rescales a
    // standing bomb calls it (the update does too).
    void FitCollider();
    // Pushes the bomb away along direction (the bomb-deflect power-up).
    void Deflect(const Pelvane::Vector3* direction);
    // Removes the bomb after this update pass; a deflected bomb bursts first.
    void Defuse();
    bool IsOffscreen() const;
    // Whether the bomb still waits to be thrown.
    bool IsWaiting() const { return launchDelay > 0.0f; }

    // --- Every bomb
    // byKind: the bombs of that kind (-1: kinds 0 to 2); otherwise the
    // bombs still waiting to be thrown (not hit, launchDelay > 0).
    static int32_t Count(int32_t kind, bool byKind);
    // Defuses every bomb that is not hit and still waits.
    static void CancelPendingBombs();
    static void DisarmAll();
    // The height of the highest burning fuse (y + H/2; W/2 - |x| in versus);
    // kNoFuse when none burns.
    static float GetFuseHeight();
    // Once at game start-up: the four models, the fuse effect names and
    // "minus_10.tex". ReleaseAssets drops them with "bomb_explode.tex".
    static void LoadAssets();
    static void ReleaseAssets();
    // Whether "bomb_explode.tex" is loaded (by the first Init).
    static bool IsBlastTextureLoaded();
    // Binds or unbinds the blast texture; false when it is not loaded.
    static bool BindBlastTexture();
    static void UnbindBlastTexture();
    // Back to program start: the throw-sound flag.
    static void ResetSharedState();

    float blastTimer = kFirstBlastDelay;
    int32_t kind = 0;
    uint8_t hit = 0;
    float depth = 0.0f;
    uint16_t spinSpeed[2] = {1, 1};
    uint16_t spinAngle[2] = {};
    uint8_t disarmed = 0;
    uint8_t collidable = 0;
    ParticleEffectInstance* fuseEffect = nullptr;
    uint8_t accelerating = 1;
    uint8_t isMenuBomb = 0;
    Pelvane::Vector3 acceleration{0.0f, -12.0f, 0.0f};
    Pelvane::Vector3 baseScale{};
    float launchDelay = 0.0f;
    float timeScale = 1.0f;
    BombEvent onCut;
    BombEvent onRemoved;
    BombEvent onReleased;
    uint8_t deflected = 0;
    // Let go by ReleaseAllObjects: thrown off, no longer in play.
    uint8_t released = 0;

private:
    // The bomb's collider: held in place, so that a bomb thrown into a
    // recycled slot allocates nothing.
    Pelvane::CollisionSphere sphere;

    void ParkBelowScreen();
    void ParkCollider();
    // Decides how many bombs the throw carries; false parks this one.
    bool DecideThrow();
    void Fly(float t, float f);
    void StartFuse();
    // A blast ray at the bomb's centre (none when the object heap is full).
    void ThrowBlast();
    void ExplodeInArcade();
};

// Registers the bomb kind with the object factory (object type 1) and
// installs the game task's loudestFuse entry.
void InstallBomb();

// The game task's calls on every bomb.
// ClearPlayfield: every bomb drops far below the screen and waits again; a
// cut bomb is kept by a quiet clear (quiet 1) and otherwise defused.
void ClearBombs(int32_t quiet);
// ReleaseAllObjects: each bomb not let go yet is thrown off with two
// successive fractions of the global random generator.
void ReleaseBombs();
// The start transition's shrink of every bomb by 1 - s; it stops them.
void ShrinkBombs(float s);
