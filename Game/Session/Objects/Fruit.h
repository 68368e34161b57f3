// A thrown fruit (object type 0) and the fruit types it is made from.
//
// The object (FruitObject.cpp, FruitSlice.cpp): made by the object factory
// and set up by Init, a fruit waits out its launch delay (invisible, still,
// not cuttable), flies under its gravity, and is either cut (OnSlice starts
// the short split timer; Split then separates the two halves, sprays the
// juice and sends the halves tumbling) or leaves the playfield and is
// removed, counting as a miss where the mode counts misses. A fruit always
// carries two halves: before the cut half 0 is the whole fruit and half 1
// follows it.
//
// The type functions (static, FruitTypes.cpp) own the process-wide table of
// FruitInfo records read from "Config/fruitlist.xml", the models of every
// type and the textures all fruit share. LoadInfo runs once in the start-up
// sequence, UnloadInfo at shutdown; in between the table does not change,
// so the pointers handed out stay valid. Main thread only.
#pragma once

#include "Core/Event.h"
#include "Core/Math/Colour.h"
#include "Core/Math/Quaternion.h"
#include "Game/Session/Objects/FruitInfo.h"
#include "Game/Session/Objects/GameObject.h"
#include "Render/Collision/CollisionSphere.h"

#include <cstdint>

namespace Pelvane
{
struct MeshVertex;
}

struct ParticleEffectInstance;

// One juice splat a split throws.
struct FruitSplatThrow
{
    Pelvane::Vector3 position;
    Pelvane::Vector3 velocity;
    // The type index; plus the type count for the critical juice.
    int32_t juiceType = 0;
    bool silent = false;
    // Factors on the splat's own z velocity and size.
    float zVelocityFactor = 1.0f;
    float sizeFactor = 1.0f;
    // The splat may land as a streak (the blade's splats along a swipe).
    bool streaky = false;
};

// Where the fruit's cut effects go: the juice splats and the slice flashes.
// The defaults show nothing; the splat and drawing code installs its object
// with SetFruitEffects (null puts the default back).
class FruitEffects
{
public:
    virtual ~FruitEffects() = default;
    virtual void ThrowSplat(const FruitSplatThrow&) {}
    // A slice flash at a position: angle in degrees, size, kind (1 for a
    // critical), speed.
    virtual void StartSliceFlash(const Pelvane::Vector3&, float, float, int32_t, float) {}
};

FruitEffects& GetFruitEffects();
void SetFruitEffects(FruitEffects* effects);

class Fruit : public GameObject
{
public:
    // Flag bit of a fruit: it flies (set by Init).
    static constexpr uint32_t kFlagFlying = 0x02;

    using SlicedEvent = Pelvane::MulticastEvent<Fruit*, int32_t, GameObject*>;
    using FruitEvent = Pelvane::MulticastEvent<Fruit*>;

    Fruit();
    ~Fruit() override;

    // --- The object (FruitObject.cpp)

    // type: the type index, random when out of range; v->x: the size
    // factor (1 when v is null).
    void Init(uint32_t a, int32_t type, const Pelvane::Vector3* v) override;
    void ReleaseCollider() override;
    void Update(float dt) override;
    // The whole fruit or its halves (FruitDraw.cpp); clears the frame's
    // throw-sound flag.
    void Draw() override;
    // The side walls.
    void PostUpdate(float dt) override;
    // The cut (FruitSlice.cpp): 1 when it was ignored, else 0.
    int OnSlice(GameObject* slicer, uint32_t a, uint32_t b, const Pelvane::Vector3* bladeVelocity) override;

    void SetType(int32_t typeIndex, float sizeFactor);
    // Null when typeIndex is out of range.
    FruitInfo* GetInfo() const;
    void SetOwner(int32_t newOwner);
    // On: the collider (when the type has one) at the fruit, sized as
    // CollisionRadius gives; off: none.
    void SetCollidable(bool on);
    // The collider's radius at the fruit's current scale: the type's own
    // radius (its scale x 0.52 plus "collision", grown with the fruit's
    // size) or the reach of the model the fruit is drawn with, whichever is
    // larger, so that a stroke across anything drawn of a whole fruit cuts
    // it at any size. 0 for a type without a collider.
    float CollisionRadius() const;
    // Puts an existing collider at the fruit with that radius; whoever
    // moves or rescales a standing fruit calls it (the update does too).
    void FitCollider();
    // A negative delay becomes 0.125 s.
    void SetLaunchDelay(float delay);
    // Starts the effect into trail slot 0; false (nothing changed) when the
    // particle system does not know it.
    bool AttachParticleEffect(uint32_t effectHash);
    void KillTrailEffects();
    void Remove(bool missed);
    bool IsOutOfPlay();
    bool IsOffscreen() const;
    // Separates the halves when the split timer runs out.
    void Split();
    void SetHalfSpin(bool superFruit, bool flip);
    void SetMenuPose(int32_t turn, const Pelvane::Vector3& v);

    // --- Every fruit
    static int32_t CountFruits(int32_t owner, bool byOwner);
    static void RemoveAllFruit(bool all);
    static int32_t CountPowerFruits();
    static bool AnyPowerActive(const FruitPowerList& powers);
    static void ResetScoreWithoutDouble();
    // Once a frame: ends a versus game whose player had a third miss;
    // true when it did.
    static bool UpdateVersusPenalty();
    // Back to program start: chain, tracking, counts, penalties, events.
    static void ResetSharedState();
    // What one game leaves behind, back to a new game's: the chain, the
    // score tracking and the versus penalties still to be paid.
    static void ResetGameState();

    // Process-wide state of the fruit code.
    struct Shared
    {
        SlicedEvent sliced;
        FruitEvent removed;
        FruitEvent launched;
        int32_t powerFruitCount = 0;
        bool throwSoundPlayed = false;
        // The same-fruit chain.
        int32_t lastSlicedType = -1;
        int32_t chainLength = 0;
        // The "score_without_double" tracking.
        uint8_t doubleSeen = 0;
        uint8_t lastScoredType = 255;
        // Players 1 and 2 reached their third miss in versus.
        bool penaltyPending[3] = {};
        // Set by a menu screen around the Init of the fruit it shows: such a
        // fruit is never turned into a consumable's fruit.
        bool initMenuFruit = false;
    };
    static Shared& GetShared();

    uint8_t typeIndex = 0;
    uint8_t critical = 0;
    uint8_t inFlight = 0;
    int32_t owner = 0;
    FruitInfo* substituteInfo = nullptr;
    ParticleEffectInstance* trailEffects[2] = {};
    GameObject* slicer = nullptr;
    Pelvane::Vector3 slicePosition{};
    int32_t msSinceSlice = 0;
    int32_t sliceKind = 0;
    float launchDelay = 0.0f;
    Pelvane::Vector3 drift{};
    float timeSinceSlice = 0.0f;
    Pelvane::Vector3 savedVelocity{};
    float drag = 0.0f;
    float alpha = 0.0f;
    uint16_t cutAngle = 0;
    float cutStrength = 0.0f;
    uint32_t bounceAxes[2] = {};
    Pelvane::Vector3 angles[2] = {};
    Pelvane::Vector3 angleMin[2] = {};
    Pelvane::Vector3 angleMax[2] = {};
    int32_t consumableSlot = 4;
    uint8_t isExtra = 0;
    uint8_t sliced = 0;
    Pelvane::Vector3 gravity{0.0f, -12.0f, 0.0f};
    float timeScale = 1.0f;
    float splitTimer = -1.0f;
    float depth = 0.0f;
    Pelvane::Vector3 launchScale{};
    // The share of its radius the collider keeps (smaller for the
    // opponent's fruit online).
    float colliderFactor = 1.0f;
    Pelvane::Vector3 half1Position{};
    Pelvane::Vector3 half1Velocity{};
    Pelvane::Quaternion baseOrientation[2] = {Pelvane::Quaternion::Identity(), Pelvane::Quaternion::Identity()};
    Pelvane::Quaternion orientation[2] = {Pelvane::Quaternion::Identity(), Pelvane::Quaternion::Identity()};
    Pelvane::Vector3 spin[2] = {};
    Pelvane::Vector3 spinAxes[2][3] = {};
    // Let go by ReleaseAllObjects: falling off, no longer in play.
    uint8_t released = 0;
    // The launch delay ran out and the fruit was thrown.
    uint8_t launched = 0;
    // The fruit count factor left this fruit out: it drops below the screen
    // unseen, and leaving the playfield is no miss.
    uint8_t leftOut = 0;
    SlicedEvent onSliced;
    FruitEvent onRemoved;
    FruitEvent onLaunched;
    FruitEvent onReleased;

private:
    // The fruit's collider while it can be cut: held in place, so that a
    // fruit thrown into a recycled slot allocates nothing.
    Pelvane::CollisionSphere sphere;

    void Launch();
    void ThrowExtraFruit();
    void UpdateHalves(float d, float frames);
    // Nudges thrown bombs that fly with this whole fruit apart from it.
    void SeparateBombs(float d);
    void Turn(float frames, const FruitInfo* info);
    void PlaceTrailEffects();
    void CountMiss(const FruitInfo& info);
    bool RollCritical(int32_t ownerScore, const FruitInfo& info, GameObject* cutter);
    void StartCutEffects(const FruitInfo& info, float strength);
    // Starts a particle effect at the fruit, turned to the cut or upright.
    void StartEffectAtFruit(uint32_t hash, bool turnedToCut);
    int32_t ScoreCut(const FruitInfo& info, GameObject* cutter);
    void KeepStatistics(const FruitInfo& info);
    void ThrowSplats(const FruitInfo& info, float strength, int32_t count);
    void SendHalvesOff(const FruitInfo& info, float strength, bool flip, bool special);

public:
    // --- Fruit types (FruitTypes.cpp)

    // The file the types come from.
    static constexpr const char* kListPath = "Config/fruitlist.xml";

    // Loads the shared textures, reads the list and loads the models.
    // False (and nothing done) when the table is loaded already; false with
    // a logged error naming the file and line when the list is missing or
    // malformed: the table then stays empty and a later call tries again.
    static bool LoadInfo();
    // The models of every type, the fruit atlases and the slice-flash
    // models; once until UnloadInfo.
    static void LoadModels();
    // Releases everything LoadInfo and LoadModels loaded.
    static void UnloadInfo();

    // The index of the type named name (case-insensitive). A missing name
    // gives -1, or with randomIfMissing a random index below count - 1
    // drawn from the wave generator (0 with one type, -1 with none).
    static int32_t FindInfoIndex(const char* name, int32_t randomIfMissing);
    // Null when i is out of range.
    static FruitInfo* GetInfoByIndex(int32_t i);
    static int32_t GetInfoCount();
    // 0, "" and black when i is out of range.
    static uint32_t GetNameHash(int32_t i);
    static const char* GetFactTexture(int32_t i);
    // i equal to the type count gives the critical colour.
    static Pelvane::Colour GetColour(int32_t i);
    static Pelvane::Colour GetFactColour(int32_t i);

    // The wave spawner's weighted choice of a type (mode 0 or 1 pick the
    // same; 1 uses the stored running sums). While the wave manager's
    // critical chance exceeds one half only may-crit types are chosen.
    static int32_t PickRandomType(int32_t mode);

    // A fruit fact for the results screen. type < 0 picks a random type
    // (never the table's last); factIndex < 0 shows the type's facts in
    // rotation through the "facts" and "<name>_facts" counters. Writes the
    // type and fact chosen (-1 for both when no type with facts can be
    // shown). Answers "" when there is no fact, or only "Invalid string"
    // ones.
    static const char* GetFact(int32_t& outType, int32_t& outFactIndex, int32_t type, int32_t factIndex);

    // Whether the "content" or "retina" file system holds path.
    static bool ModelFileExists(const char* path);

    static const CriticalSettings& GetCriticalSettings();
    // Null when i is out of range.
    static const FruitModelSet* GetModelSet(int32_t i);
    static const FruitSharedResources& GetSharedResources();

    // --- Shadows (FruitDraw.cpp)

    // The shadow batch: one strip of six vertices a quad, built on the stack
    // each frame. A fruit adds up to three quads; quads past the batch's end
    // are left out.
    static constexpr int32_t kShadowBatchVertices = 512;
    static constexpr int32_t kShadowBatchQuads = kShadowBatchVertices / 6;

    // The shadows of every active fruit of positive scale, in one draw.
    static void DrawShadows();
    // Appends fruit's shadows at cursor, adding to *quadCount; nothing past
    // kShadowBatchQuads.
    static void AddShadow(const Fruit* fruit, Pelvane::MeshVertex*& cursor, int32_t* quadCount);
    // Six vertices (a quad joined to its neighbours by degenerate triangles)
    // at z -5000, centred on (x, y).
    static void AppendShadowQuad(Pelvane::MeshVertex*& cursor, float x, float y, float halfWidth, float halfHeight,
                                 const Pelvane::Colour& colour);

    // --- Slice flashes (SliceFlashes.cpp)

    // A streak of light where a fruit was cut: angle in degrees, kind 0-3
    // (model and draw pass), speed a factor on its ageing. Attached to a
    // fruit it holds at its brightest while the fruit is whole; only the
    // first flash attached to a fruit stays so, later ones end. Dropped when
    // all the pool's flashes are in use.
    static void SpawnSliceFlash(const Pelvane::Vector3& position, float angle, float size, int32_t kind,
                                Fruit* attachTo, float speed);
    // Lets every flash go of its fruit.
    static void DetachSliceFlashes();
    // Ages every flash by the render time t and draws those of the pass:
    // pass 1 draws kind 3, pass 0 the others.
    static void UpdateAndDrawSliceFlashes(float t, int32_t pass);
};

// Registers the fruit as object kind 0 and installs its entries of the
// game task's hooks table (clearFruit, shrinkForStartTransition,
// versusFruitCheck). The game application calls it at start-up.
void InstallFruit();

// ReleaseAllObjects: each fruit not let go yet is thrown off, outwards, with
// two successive fractions of the game random generator; a menu button's
// fruit can no longer be cut.
void ReleaseFruit();

// Installs the fruit's drawing: the shadow batch and slice-flash passes of
// the scene, and the slice flashes of the fruit's cut effects (the juice
// splats installed before or after still receive theirs).
void InstallFruitDrawing();
