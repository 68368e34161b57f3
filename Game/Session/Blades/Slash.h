// A blade (object type 3): one per touch slot, made when the game task
// first starts and kept for the whole session.
//
// The touch input moves the blade and tells it each frame that its finger
// is down (OnTouchX, OnTouchY, OnTouchButton); the blade turns those
// samples into its trail (BladeTrail), and in every object update tests the
// trail's newest segment against every fruit and bomb. A cut fruit is
// sliced and joins the blade's running combo, which closes when no fruit
// joined it for 0.095 s (or at ten fruit, or on a sharp turn, or on a fruit
// that cannot join) and is then scored. A cut bomb goes off through its own
// slice and blocks all cutting for six updates. The blade also plays the
// swipe sounds, keeps its particle effect and throws juice splats behind
// the fruit it cut.
//
// The shared state of all blades (the cutting block, the swipe loudness,
// whether samples are taken yet, the combo-ended event and the cached best
// combo code) lives in Slash::Shared. Main thread only.
#pragma once

#include "Core/Event.h"
#include "Core/Math/Vector3.h"
#include "Game/Session/Blades/BladeTrail.h"
#include "Game/Session/Objects/GameObject.h"

#include <cstdint>

namespace Pelvane
{
struct InputEvent;
}

class Fruit;
class HudControlBase;
class MissControl;
struct ParticleEffectInstance;

// The calls a closed combo makes into parts that come later (the combo
// checker, the bonus awards, the achievements and the online versus
// match). The defaults do nothing and the checker answers 0 (until the
// start-up installs the combo checker's), except the achievements' check,
// which goes to the AchievementManager; the owners install their own
// entries, tests install recorders.
struct SlashHooks
{
    // The combo code (0..25) of a combo's fruit types.
    int32_t (*evaluateCombo)(const int32_t* types, int32_t count);
    // The bonus awards count an arcade combo of the size.
    void (*awardComboBonus)(int32_t count);
    // The achievements see a combo of count fruit of these types.
    void (*checkCombo)(int32_t count, const int32_t* types);
};

SlashHooks& GetSlashHooks();
void ResetSlashHooks();

class Slash : public GameObject
{
public:
    static constexpr int32_t kComboSlots = 11;
    static constexpr int32_t kComboLimit = 10;
    // Seconds after the combo's last fruit at which it closes.
    static constexpr float kComboCloseTime = 0.095f;
    // The combo clock while no combo runs.
    static constexpr float kNoComboTime = 0.1f;
    static constexpr float kSwipeHoldTime = 0.05f;
    // Updates a bomb or menu-fruit cut keeps every blade from cutting.
    static constexpr int32_t kBlockFrames = 5;

    using ComboEvent = Pelvane::Event1<Slash*>;

    // State of all blades.
    struct Shared
    {
        uint8_t slicingBlocked = 0;
        int32_t blockFrames = 0;
        float swipeLoudness = 0.0f;
        // Samples are ignored until the first blade late update.
        uint8_t samplingEnabled = 0;
        ComboEvent comboEnded;
        // The combo checker's code of the best combo; -1 until worked out.
        int32_t bestComboCode = -1;
    };
    static Shared& GetShared();
    // Back to program start (tests, game exit).
    static void ResetShared();

    Slash();
    ~Slash() override;

    // Makes the collider and the trail; every combo and clock to its start.
    void Init(uint32_t a, int32_t b, const Pelvane::Vector3* v) override;
    // Frees the trail, kills the effect, deletes the collider.
    void ReleaseCollider() override;
    void Update(float dt) override;
    // The trail is drawn by DrawTrail, in its own pass.
    void Draw() override {}
    // Samples are taken from now on.
    void PostUpdate(float dt) override;
    // A blade is never cut.
    int OnSlice(GameObject*, uint32_t, uint32_t, const Pelvane::Vector3*) override { return 0; }

    // --- Input
    bool OnTouchX(const Pelvane::InputEvent& event);
    bool OnTouchY(const Pelvane::InputEvent& event);
    // The finger is down in this frame: a sample where the blade is.
    bool OnTouchButton(const Pelvane::InputEvent& event);
    // The positions the finger was reported at in this frame, oldest first,
    // the last where OnTouchX and OnTouchY put the blade: each is a sample,
    // so that a stroke cuts along the whole path it took between two frames.
    // down is false in the frame the finger was lifted, whose moves only
    // continue a running stroke.
    bool OnTouchPath(const Pelvane::Vector3* points, int32_t count, const Pelvane::InputEvent& event, bool down);
    // Takes the current position as a trail sample.
    void AddSample();

    // --- Cutting
    // The trail's newest segment against the target's collider.
    bool HitTest(GameObject* target);
    // One fruit hit; forced skips the hit test. True when the fruit was cut.
    bool CutObject(Fruit* fruit, float dt, const Pelvane::Vector3* step, bool forced);

    // --- Sounds, trail, shared update
    void PlaySwipeSound();
    // The blade's extra draw pass: its trail.
    void DrawTrail();
    // Empties the trail (the playfield is cleared).
    void ForgetTrail();
    // Re-applies the blade style: kills the effect; a blade in a stroke cuts
    // its trail, takes the next PER_SLASH colour and restarts its effect.
    void RefreshBladeEffect();
    // RefreshBladeEffect on every blade object.
    static void RefreshAllBladeEffects();
    // Once per game update, before the objects: the cutting block, the
    // trail flashes, the LERP colour cycle and the swipe loop volume.
    static void UpdateShared(float dt);
    void OnComboPopupClosed(HudControlBase* control);

    BladeTrail trail;
    ParticleEffectInstance* effect = nullptr;
    // The blade step at the last cut, later the recent step.
    Pelvane::Vector3 cutDirection{};
    Pelvane::Vector3 cutPosition{};
    // The juice type of the last cut: its fruit type, plus the type count
    // for a critical hit.
    int32_t cutType = 0;
    float swipeCooldown = 0.0f;
    float comboClock = kNoComboTime;
    float flashClock = 0.0f;
    uint8_t flashPending = 0;
    Fruit* lastFruit = nullptr;
    MissControl* comboPopup = nullptr;
    // Splats still to throw, minus one.
    int32_t pendingSplats = -1;
    float splatClock = 0.0f;
    float splatStep = 0.0f;
    int32_t comboTypes[kComboSlots];
    int32_t comboCount = 0;
    int32_t comboPlayer = 0;

private:
    // The trail emptied for a new stroke, with the combo's types.
    void ResetTrail();
    // The particle effect at the start of every sample and glide step.
    void StepEffect();
    void HitObjects(float dt);
    // The fruit and bombs against the collider's segment.
    void HitObjectsOnce(float dt);
    void JoinCombo(Fruit* fruit);
    void UpdateComboClock(float comboDt);
    void CloseCombo();
    void ScoreCombo(int32_t n);
    void KeepBestCombo(int32_t n);
    void ClearCombo();
    void UpdateSwipeSound(float frameTime);
    void ThrowSplats(float dt);
    void AfterTrailPoints();
};

// Registers the blade as object kind 3.
void InstallSlash();
