// Juice splats: drops of juice thrown when a fruit is cut.
//
// A splat flies for a moment, mostly into the screen (-z), and lands once
// its z passes -50: it then takes one of six blot or streak shapes, may play
// a splatter sound, slides slowly down the screen (or towards the nearer
// side edge in local versus) while it stretches, and fades out. Critical
// juice keeps the critical colour for a second after landing before it
// turns to the fruit's own colour.
//
// Splats are not game objects: they live in one fixed pool of records that
// the game task makes at its first start (CreatePool(256)). A caller takes a
// record with Acquire and starts it with Spawn; when every record is busy,
// Acquire hands out the one at its cursor, which starts anew. Every landed
// splat is drawn in one batch of textured quads from "white_splash.tex"
// (plain shapes in its left half, seeded ones in its right half).
//
// Random draws come from the game random generator. The pool, its batch and
// the sound timers are process-wide; main thread only. Nothing is allocated
// after CreatePool.
#pragma once

#include "Core/Math/Colour.h"
#include "Core/Math/Vector3.h"
#include "Render/Models/MeshVertex.h"

#include <cstdint>

class Splat
{
public:
    // The records the game task makes.
    static constexpr int32_t kPoolSize = 256;
    static constexpr int32_t kVerticesPerQuad = 6;
    // A splat lands when its z passes this depth.
    static constexpr float kLandingDepth = -50.0f;
    // Seconds of critical glow a critical splat starts with.
    static constexpr float kCriticalGlow = 1.5f;
    // The texture's name, loaded from the game's "textures" folder.
    static constexpr const char* kTextureName = "white_splash.tex";

    Splat() = default;
    virtual ~Splat() = default;

    // --- The pool

    // Destroys an existing pool and makes count records (none for count 0
    // or less), each black and opaque, flying shape, inactive; cursor 0.
    // The batch is sized with the pool. Looks up the "coconut" type, whose
    // landings drip, among the fruit types loaded now.
    static void CreatePool(int32_t count);
    static void DestroyPool();
    static int32_t GetPoolCount();
    // Record i of the pool, or null when i is out of range.
    static Splat* GetRecord(int32_t i);
    // The record at the cursor when it is free, else the next free one after
    // it (wrapping); when every record is busy, the record at the cursor.
    // Null only when there is no pool.
    static Splat* Acquire();

    // Starts the splat from a screen position with a velocity (units per
    // second). juiceType is a fruit type index, or the type count plus a
    // type for that type's critical juice. About one splat in four (and of
    // an "onlySprinkle" type a further third) is dropped at once, as is one
    // whose juice colour is fully transparent.
    void Spawn(const Pelvane::Vector3& position, const Pelvane::Vector3& velocity, bool streaky, bool silent,
               int32_t juiceType);

    // Flying and active.
    virtual void Reset();
    // Moves the splat by dt (flight and landing on the game's frame time,
    // slide and fade on dt).
    virtual void Update(float dt);
    // The splat's quad (for an active, landed splat): six vertices, two
    // triangles, into out; tint scales red, green and blue.
    virtual void BuildQuad(Pelvane::MeshVertex* out, const float tint[3]) const;

    // --- Every splat

    // Once per game update, with the update's time before the speed factor:
    // the sound timers, then every active record in pool order.
    static void UpdateAll(float dt);
    // Every landed splat in one draw call, behind the playfield. Nothing is
    // drawn without the texture.
    static void DrawAll();
    // Frees every record.
    static void RemoveAll();
    // Every record's fade to at most fade, its fade rate to rate.
    static void FadeAll(float fade, float rate);
    // Loads the texture once (until Shutdown).
    static void LoadTexture();
    // Destroys the pool, releases the texture and puts the sound timers back
    // to their start.
    static void Shutdown();
    // Plays a landing sound of class 0 (drip), 1 (small) or 2 (medium), at
    // most one of a class every fifth landing of a burst.
    static void PlayLandingSound(int32_t soundClass);
    // The quads DrawAll built last.
    static int32_t GetQuadCount();
    // The sound timers, for the tests: the three landing classes and drip.
    static float& LandingSoundTimer(int32_t soundClass);
    static float& DripSoundTimer();

    // --- The record

    // Seconds of critical glow left.
    float glow = 0.0f;
    // The current colour; its alpha is the drawn opacity.
    Pelvane::Colour colour = Pelvane::Colour::Black;
    // The juice colour's full alpha (0-255).
    float alpha = 255.0f;
    // Degrees in the screen plane.
    float rotation = 0.0f;
    int32_t juiceType = 0;
    uint8_t streaky = 0;
    // The quad uses the seeded half of the texture.
    uint8_t seeded = 0;
    // Half of the quad's edge directions.
    float axisA[3] = {};
    float axisB[3] = {};
    // The texture's v range is used upside down.
    uint8_t mirrored = 0;
    Pelvane::Vector3 position{};
    // The quad's extent along x and y; y is negative.
    float size[2] = {};
    Pelvane::Vector3 velocity{};
    // Life left: the splat slides from 1.25, fades below 1 and ends at 0.
    float fade = 0.0f;
    float fadeRate = 0.0f;
    // -1 while flying; 0-3 blots, 4-5 streaks once landed.
    int32_t shape = -1;
    // Falls to the nearer side edge instead of down (local versus).
    uint8_t sideways = 0;
    uint8_t active = 0;
    // The landing plays no sound.
    uint8_t silent = 0;

private:
    void Land();
    void Slide(float d);
    void Glow();
    void SetAxes(float streakFactor);
};
