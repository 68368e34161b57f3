// Juice splats: the pool, a splat's flight, landing, slide and fade, the
// landing sounds, and the one batch every landed splat is drawn in.
//
// Sections: shared state; the pool; spawn; update; sounds; drawing.
#include "Game/Session/Effects/Splat.h"

#include "Core/Math/BinaryAngle.h"
#include "Core/Math/RandomGenerator.h"
#include "Core/Memory/SmartPtr.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Hud/HudHooks.h"
#include "Game/Session/Core/GameTexture.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/FruitInternal.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Render/Device/Texture.h"

#include <algorithm>
#include <cmath>
#include <memory>

using FruitInternal::DegreesToAngle;
using FruitInternal::GameFraction;
using Pelvane::MeshVertex;
using Pelvane::RandomGenerator;

namespace
{

// --- Shared state

// One row of the shape table: texture range (u before halving for the two
// halves of the texture), the size factor at landing and the slide factor.
struct ShapeInfo
{
    float uA, uB, vA, vB;
    float sizeFactor;
    float slideFactor;
};

// Shapes 0 to 3 are blots that slide late in their fade; 4 and 5 are streaks, and their slide
// factor of 0 keeps Slide from stretching them.
constexpr int32_t kShapeCount = 6;
constexpr ShapeInfo kShapes[kShapeCount] = {
    {0.0f, 0.5f, 0.0f, 0.25f, 1.6f, 2.5f},  {0.5f, 1.0f, 0.0f, 0.25f, 1.6f, 2.5f},
    {0.0f, 0.5f, 0.25f, 0.5f, 1.6f, 2.5f},  {0.5f, 1.0f, 0.25f, 0.5f, 1.6f, 2.9f},
    {0.0f, 1.0f, 0.5f, 0.75f, 2.9f, 0.0f},  {0.0f, 1.0f, 0.75f, 1.0f, 2.9f, 0.0f},
};

// Shapes from this index on are turned along the flight in Land.
constexpr int32_t kFirstStreak = 4;
// Splats sit far behind the playfield's objects.
constexpr float kDrawDepth = -5500.0f;
// A class's timer is set to the gap when it sounds. It then runs down with time and loses one step
// more with each audible landing of that class, so a burst of landings brings the next sound
// sooner.
constexpr float kLandingSoundGap = 0.5f;
constexpr float kLandingSoundStep = 0.1f;
// Five steps of 0.1 from 0.5 leave a rounding crumb above 0 in single
// precision; a timer this close to 0 has run out, so that a burst sounds on
// every fifth landing as meant.
constexpr float kTimerSlack = 1e-5f;
// The drip timer starts at 0.25, sounds on reaching 0 and runs on until it is below -0.5. Only
// then can a landing restart it, which keeps two drips at least 0.75 apart.
constexpr float kDripRestart = 0.25f;
constexpr float kDripIdle = -0.5f;

// The row is the sound class that Land picks, and the column is one of two variants chosen by a
// coin toss.
constexpr const char* kLandingSounds[3][2] = {
    {"Pulp-drip-1", "Pulp-drip-2"},
    {"Splatter-Small-1", "Splatter-Small-2"},
    {"Splatter-Medium-1", "Splatter-Medium-2"},
};

struct SplatState
{
    std::unique_ptr<Splat[]> pool;
    int32_t count = 0;
    // Acquire starts its search here and leaves the cursor on the record it hands out. A record
    // that Spawn leaves inactive is therefore offered again next time.
    int32_t cursor = 0;
    // Six vertices a record, sized with the pool.
    std::unique_ptr<MeshVertex[]> batch;
    // Rebuilt by each DrawAll, and counted even when there is no texture to draw with.
    int32_t quadCount = 0;
    Pelvane::SmartPtr<Pelvane::Texture> texture;
    bool textureLoaded = false;
    float landingSoundTimers[3] = {};
    float dripSoundTimer = 0.0f;
    // The "coconut" type, whose landings drip; -1 when there is none.
    int32_t coconutType = -1;
};

SplatState& State()
{
    static SplatState state;
    return state;
}

bool TopBit()
{
    return (RandomGenerator::Global().Next() & 0x80000000u) != 0;
}

// One step whose high word h has h x n <= 0xFFFFFFFF.
bool OneIn(uint32_t n)
{
    // The product is taken in 64 bits so that it cannot wrap. For n = 3 it holds for values up to
    // 0x55555555, a third of the range.
    return static_cast<uint64_t>(RandomGenerator::Global().Next()) * n <= 0xFFFFFFFFull;
}

// The fruit type of a juice type (critical juice counts as its fruit's);
// null without fruit types or for a negative juice type.
const FruitInfo* TypeOfJuice(int32_t juiceType)
{
    const int32_t count = Fruit::GetInfoCount();
    if (count <= 0 || juiceType < 0)
        return nullptr;
    // Critical juice types follow the plain ones in the same fruit order: with 10 fruit types,
    // juice 13 is the critical juice of fruit 3.
    return Fruit::GetInfoByIndex(juiceType % count);
}

// The fruit's own juice colour of a juice type. Without fruit types every
// juice is the critical juice.
Pelvane::Colour JuiceColour(int32_t juiceType)
{
    const int32_t count = Fruit::GetInfoCount();
    if (count <= 0)
        return Fruit::GetCriticalSettings().colour;
    if (juiceType < 0)
        return Pelvane::Colour::Black;
    return Fruit::GetColour(juiceType % count);
}

// A plain (not critical) juice type of an "onlySprinkle" fruit.
bool SprinklesOnly(int32_t juiceType)
{
    if (juiceType >= Fruit::GetInfoCount())
        return false;
    const FruitInfo* info = TypeOfJuice(juiceType);
    return info != nullptr && info->onlySprinkle != 0;
}

void PlayGameSound(const char* name)
{
    TraceSession(name, 0);
    if (game_work.soundPool != nullptr)
        game_work.soundPool->Play(name, 1.0f, 1.0f, SoundFinishedDelegate(FreeVoiceOnFinish));
}

int32_t IndexOf(const Splat* splat)
{
    // Plain pointer distance, so the splat must be a record of the current pool.
    return static_cast<int32_t>(splat - State().pool.get());
}

} // namespace

// --- The pool

void Splat::CreatePool(int32_t count)
{
    // The old pool goes first, so a count of 0 or less leaves no pool at all, and Acquire then
    // answers null.
    DestroyPool();
    SplatState& state = State();
    if (count > 0)
    {
        state.pool = std::make_unique<Splat[]>(static_cast<size_t>(count));
        // Room for every record at once, which is why DrawAll can append quads without a bounds
        // check.
        state.batch = std::make_unique<MeshVertex[]>(static_cast<size_t>(count) * kVerticesPerQuad);
        state.count = count;
        for (int32_t i = 0; i < count; ++i)
        {
            Splat& record = state.pool[static_cast<size_t>(i)];
            record.colour = Pelvane::Colour::Black;
            // A negative shape means "still in flight": Update moves such a splat without fading
            // it, and DrawAll skips it.
            record.shape = -1;
            record.active = 0;
        }
    }
    state.cursor = 0;
    state.quadCount = 0;
    // The index is looked up only here, so the fruit types have to be loaded before the pool is
    // made.
    state.coconutType = Fruit::FindInfoIndex("coconut", 0);
}

// Pointers from Acquire and GetRecord die here. The texture, the sound timers and the coconut
// index stay; Shutdown resets those.
void Splat::DestroyPool()
{
    SplatState& state = State();
    state.pool.reset();
    state.batch.reset();
    state.count = 0;
    state.cursor = 0;
    state.quadCount = 0;
}

int32_t Splat::GetPoolCount()
{
    return State().count;
}

Splat* Splat::GetRecord(int32_t i)
{
    SplatState& state = State();
    if (i < 0 || i >= state.count)
        return nullptr;
    return &state.pool[static_cast<size_t>(i)];
}

Splat* Splat::Acquire()
{
    SplatState& state = State();
    if (state.count <= 0)
        return nullptr;
    for (int32_t tries = 0; tries < state.count; ++tries)
    {
        Splat& record = state.pool[static_cast<size_t>(state.cursor)];
        if (record.active == 0)
            return &record;
        state.cursor = (state.cursor + 1) % state.count;
    }
    // Every record is busy: the cursor is back where it started, and that
    // record starts anew.
    return &state.pool[static_cast<size_t>(state.cursor)];
}

// --- Spawn

void Splat::Spawn(const Pelvane::Vector3& p, const Pelvane::Vector3& v, bool isStreaky, bool isSilent,
                  int32_t type)
{
    RandomGenerator& random = RandomGenerator::Global();
    silent = isSilent ? 1 : 0;
    streaky = isStreaky ? 1 : 0;
    juiceType = type;

    // Types at or above the fruit count are critical juice. They start in the critical colour with
    // a glow, and Glow later blends them into the fruit's own colour.
    if (type >= Fruit::GetInfoCount())
    {
        glow = kCriticalGlow;
        colour = Fruit::GetCriticalSettings().colour;
    }
    else
    {
        glow = 0.0f;
        colour = JuiceColour(type);
    }
    mirrored = TopBit() ? 1 : 0;
    // The unfaded alpha is kept as a float, because Update overwrites colour.a with the faded
    // value every frame.
    alpha = static_cast<float>(colour.a);
    position = Pelvane::Vector3{p.x, p.y, 0.0f};

    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const float f = GameFraction();
    // The depth speed is always negative and grows with the launch speed, so faster juice lands
    // sooner. For v = (30, 40, 0) the length is 50, giving x = 180, y = 360 and, with f = 0, z =
    // (-25 - 150) x 6 = -1050.
    velocity = Pelvane::Vector3{v.x * 6.0f, v.y * 1.5f * 6.0f, (-0.5f * length - 150.0f - 10.0f * f) * 6.0f};
    rotation = static_cast<float>(random.Below(360));

    const FruitInfo* info = TypeOfJuice(type);
    seeded = info != nullptr && info->hasSplatSeeds != 0 ? 1 : 0;
    const float s = 10.0f + 10.0f * GameFraction();
    // The height is negative, which mirrors the quad's y. Land's streak angle and Slide's growth
    // both count on that sign.
    size[0] = s;
    size[1] = -s;
    // Reset marks the record active, so it has to come before the tests below that may drop the
    // splat again.
    Reset();
    sideways = IsLocalVersusMode() && game_work.introTimer == 0.0f ? 1 : 0;

    // A quarter of all splats are dropped at random, as are those with a fully transparent colour.
    // Sprinkle-only fruit loses a further third, so 3/4 x 2/3 = half of its splats remain.
    if (random.Next() < 0x40000000u || colour.a == 0)
        active = 0;
    else if (SprinklesOnly(type) && OneIn(3))
        active = 0;
    SetAxes(0.5f);
}

void Splat::Reset()
{
    shape = -1;
    active = 1;
}

// Builds two perpendicular half-axes from the rotation in degrees. A is 0.5 long and B is
// streakFactor long: 0.5 gives a square, 0.25 a quad twice as long as wide, matching the
// proportions of the streak cells in the texture. Call it again after changing rotation, since
// BuildQuad reads only the axes.
void Splat::SetAxes(float streakFactor)
{
    const uint32_t a = DegreesToAngle(rotation);
    const uint32_t b = DegreesToAngle(rotation + 90.0f);
    axisA[0] = Pelvane::AngleCos(a) * 0.5f;
    axisA[1] = Pelvane::AngleSin(a) * 0.5f;
    axisA[2] = 0.0f;
    axisB[0] = Pelvane::AngleCos(b) * streakFactor;
    axisB[1] = Pelvane::AngleSin(b) * streakFactor;
    axisB[2] = 0.0f;
}

// --- Update

void Splat::Update(float dt)
{
    if (active == 0)
        return;
    // Movement runs on the game's frame time, while the slide and the fade below run on the dt
    // passed in.
    const float frameTime = game_work.frameTime;
    position.x += velocity.x * frameTime;
    position.y += velocity.y * frameTime;
    position.z += velocity.z * frameTime;

    // In flight: the splat travels until it passes the landing depth. The early return means that
    // fading starts with the update after the landing.
    if (shape < 0)
    {
        if (position.z < kLandingDepth)
            Land();
        // In sideways mode the pull is outward from the middle of the screen, left or right by the
        // sign of x, instead of downward.
        if (sideways != 0)
            velocity.x += (position.x >= 0.0f ? 10.0f : -10.0f) * frameTime;
        else
            velocity.y -= 10.0f * frameTime;
        return;
    }

    const float k = 1.5f * dt;
    // Fade starts at 3.75 or more, so a fresh splat sticks first and runs only near its end. With
    // the smallest fade and rate of 3.75 and 0.375, sliding begins after (3.75 - 1.25) / (1.5 x
    // 0.375), about 4.4 units of dt.
    if (fade <= 1.25f)
        Slide(k * kShapes[shape].slideFactor);
    // Has to run before colour.a is set below, since it also blends alpha.
    if (glow > 0.0f)
        Glow();
    fade -= k * fadeRate;
    if (fade <= 0.0f)
    {
        fade = 0.0f;
        active = 0;
        TraceSession("splat-freed", IndexOf(this));
    }
    // Fade values above 1 show the full alpha, and the splat thins out only below 1: an alpha of
    // 200 stays 200 at fade 1.25 and becomes 100 at 0.5.
    colour.a = static_cast<uint8_t>(static_cast<int32_t>(std::min(alpha, alpha * fade)));
}

void Splat::Land()
{
    RandomGenerator& random = RandomGenerator::Global();
    // Both numbers are drawn before the choice. Three quarters of landings take shape 0 or 1,
    // split one to five, and the rest split evenly between 2 and 3. That gives 1/8, 5/8, 1/8 and
    // 1/8 for shapes 0 to 3.
    const uint32_t a = random.Next();
    const uint32_t b = random.Next();
    if (a >= 0x40000000u)
        shape = static_cast<uint64_t>(b) * 6u <= 0xFFFFFFFFull ? 0 : 1;
    else
        shape = (b & 0x80000000u) != 0 ? 3 : 2;
    // Streaky splats become a streak half of the time, replacing the blot chosen above.
    if (streaky != 0 && !TopBit())
        shape = TopBit() ? 5 : 4;
    // Comes last so that sprinkle-only juice ends with shape 2 or 3 even when it was spawned
    // streaky.
    if (SprinklesOnly(juiceType))
        shape = TopBit() ? 3 : 2;

    if (shape >= kFirstStreak)
    {
        // Along the flight: the quad's y is mirrored (its size.y is
        // negative), so the negative of the flight's angle draws along it.
        const Pelvane::BinaryAngle flight = Pelvane::VectorToAngle(velocity.y, velocity.x);
        // A full turn is 65536 binary units, so dividing by 182 gives degrees, to which a random
        // tilt starting at -22 is added. The velocity must still be the flight's here; it is
        // cleared a few lines down.
        rotation = 45.0f * GameFraction() - 22.0f - static_cast<float>(flight) / 182.0f;
        SetAxes(0.25f);
    }
    position.z = kLandingDepth;
    velocity = Pelvane::Vector3{0.0f, 0.0f, 0.0f};
    // Blots grow by 1.6 x 2.5 = 4 and streaks by 2.9 x 2.5 = 7.25, so a size of 10 becomes 40 or
    // 72.5.
    const float grow = kShapes[shape].sizeFactor * 2.5f;
    size[0] *= grow;
    size[1] *= grow;

    if (silent == 0)
    {
        const int32_t coconut = State().coconutType;
        int32_t soundClass = 1;
        // Compares the plain type only, so critical coconut juice is classed by size like other
        // fruit.
        if (coconut >= 0 && juiceType == coconut)
            soundClass = 0;
        else if (size[0] > 30.0f)
            soundClass = 2;
        PlayLandingSound(soundClass);
    }
    if (sideways != 0)
    {
        // Applied after the sound class is chosen, so the sideways scale does not change the
        // sound. A screen of 960 by 640 gives 0.75.
        const float scale = 0.5f * GetVirtualScreenWidth() / GetVirtualScreenHeight();
        size[0] *= scale;
        size[1] *= scale;
    }
    fade = 3.75f + 2.5f * GameFraction();
    fadeRate = 0.375f + 0.25f * GameFraction();
    // Silent landings can start a drip too. The random step is taken first, whatever the timer
    // says.
    if (OneIn(10) && State().dripSoundTimer < kDripIdle)
        State().dripSoundTimer = kDripRestart;
    TraceSession("splat-landed", IndexOf(this));
}

// Speeds up the run and stretches the quad by the same amount d. Update applies the velocity from
// its next call on.
void Splat::Slide(float d)
{
    if (sideways != 0)
    {
        const float towards = position.x >= 0.0f ? d : -d;
        velocity.x = std::clamp(velocity.x + towards, -50.0f, 50.0f);
        size[0] = std::clamp(size[0] + d, -200.0f, 200.0f);
    }
    else
    {
        velocity.y = std::max(velocity.y - d, -50.0f);
        // The height is negative, so subtracting makes the splat longer. BuildQuad applies size
        // after the rotation, so the stretch is vertical on screen whatever way the splat is
        // turned.
        size[1] = std::max(size[1] - d, -200.0f);
    }
}

void Splat::Glow()
{
    glow = std::max(glow - game_work.frameTime, 0.0f);
    // The critical colour holds until glow falls below 0.5 and then blends linearly: at glow 0.25,
    // t is 0.5 and the colour is halfway to the fruit's own.
    const float t = std::clamp(2.0f * glow, 0.0f, 1.0f);
    const Pelvane::Colour c = Fruit::GetCriticalSettings().colour;
    const Pelvane::Colour target = JuiceColour(juiceType);
    auto mix = [t](uint8_t from, uint8_t to) {
        return static_cast<float>(from) + (1.0f - t) * (static_cast<float>(to) - static_cast<float>(from));
    };
    colour.r = static_cast<uint8_t>(static_cast<int32_t>(mix(c.r, target.r)));
    colour.g = static_cast<uint8_t>(static_cast<int32_t>(mix(c.g, target.g)));
    colour.b = static_cast<uint8_t>(static_cast<int32_t>(mix(c.b, target.b)));
    // Goes to alpha rather than colour.a, because Update derives colour.a from it together with
    // the fade.
    alpha = mix(c.a, target.a);
}

void Splat::UpdateAll(float dt)
{
    SplatState& state = State();
    for (float& timer : state.landingSoundTimers)
    {
        if (timer > 0.0f)
            timer -= dt;
    }
    if (state.dripSoundTimer > 0.0f)
    {
        state.dripSoundTimer -= dt;
        // This branch is entered only with a timer above 0, so the sound plays once, on the frame
        // that crosses 0. It bypasses the landing timers.
        if (state.dripSoundTimer <= 0.0f)
            PlayGameSound(TopBit() ? kLandingSounds[0][0] : kLandingSounds[0][1]);
    }
    else if (state.dripSoundTimer >= kDripIdle)
    {
        // Runs on below 0 until it passes kDripIdle, the state in which Land may restart it.
        state.dripSoundTimer -= dt;
    }
    for (int32_t i = 0; i < state.count; ++i)
    {
        Splat& record = state.pool[static_cast<size_t>(i)];
        if (record.active != 0)
            record.Update(dt);
    }
}

// Clears only the active flags, so the sound timers keep running and a drip already pending still
// plays.
void Splat::RemoveAll()
{
    SplatState& state = State();
    for (int32_t i = 0; i < state.count; ++i)
        state.pool[static_cast<size_t>(i)].active = 0;
}

void Splat::FadeAll(float toFade, float rate)
{
    SplatState& state = State();
    for (int32_t i = 0; i < state.count; ++i)
    {
        Splat& record = state.pool[static_cast<size_t>(i)];
        // Can only shorten a fade. A splat still in flight is not hurried, since Land sets its
        // fade and rate anew.
        record.fade = std::min(record.fade, toFade);
        record.fadeRate = rate;
    }
}

// --- Sounds

void Splat::PlayLandingSound(int32_t soundClass)
{
    soundClass = std::clamp(soundClass, 0, 2);
    float& timer = State().landingSoundTimers[soundClass];
    // With no time passing, the timer goes 0.5, 0.4, 0.3, 0.2, 0.1, 0, and the fifth landing
    // sounds. UpdateAll lowers it as well, so spaced landings need fewer.
    timer -= kLandingSoundStep;
    if (timer <= kTimerSlack)
    {
        timer = kLandingSoundGap;
        PlayGameSound(TopBit() ? kLandingSounds[soundClass][0] : kLandingSounds[soundClass][1]);
    }
}

// Hands out the stored timer itself, so writing through the reference changes when the class next
// sounds.
float& Splat::LandingSoundTimer(int32_t soundClass)
{
    return State().landingSoundTimers[std::clamp(soundClass, 0, 2)];
}

float& Splat::DripSoundTimer()
{
    return State().dripSoundTimer;
}

// --- Drawing

void Splat::BuildQuad(MeshVertex* out, const float tint[3]) const
{
    const ShapeInfo& row = kShapes[std::clamp(shape, 0, kShapeCount - 1)];
    // The left half of the texture holds the plain shapes and the right half the seeded ones. A
    // table u of 0.5 becomes 0.25, or 0.75 with seeds.
    const float half = seeded != 0 ? 0.5f : 0.0f;
    const float uA = row.uA * 0.5f + half;
    const float uB = row.uB * 0.5f + half;
    // Swapping the two v values flips the picture without touching the corners.
    const float vA = mirrored != 0 ? row.vB : row.vA;
    const float vB = mirrored != 0 ? row.vA : row.vB;

    const float sx = size[0];
    const float sy = size[1];
    const float plusX = (axisA[0] + axisB[0]) * sx;
    const float plusY = (axisA[1] + axisB[1]) * sy;
    const float minusX = (axisA[0] - axisB[0]) * sx;
    const float minusY = (axisA[1] - axisB[1]) * sy;
    // The corners are the centre plus or minus A + B and A - B, so u runs along A and v against B.
    // The second and third corners are repeated to form the two triangles.
    const float corners[6][4] = {
        {position.x + plusX, position.y + plusY, uB, vA},   {position.x - minusX, position.y - minusY, uA, vA},
        {position.x + minusX, position.y + minusY, uB, vB}, {position.x + minusX, position.y + minusY, uB, vB},
        {position.x - minusX, position.y - minusY, uA, vA}, {position.x - plusX, position.y - plusY, uA, vB},
    };
    // The tint darkens or colours only red, green and blue, cut to whole steps on the 0 to 255
    // scale. Alpha passes unchanged.
    const float rgba[4] = {
        static_cast<float>(static_cast<int32_t>(static_cast<float>(colour.r) * tint[0])),
        static_cast<float>(static_cast<int32_t>(static_cast<float>(colour.g) * tint[1])),
        static_cast<float>(static_cast<int32_t>(static_cast<float>(colour.b) * tint[2])),
        static_cast<float>(colour.a),
    };
    for (int i = 0; i < kVerticesPerQuad; ++i)
    {
        MeshVertex& vertex = out[i];
        vertex.position[0] = corners[i][0];
        vertex.position[1] = corners[i][1];
        // The vertices are flat at 0; the world matrix in DrawAll supplies the depth for the whole
        // batch.
        vertex.position[2] = 0.0f;
        vertex.normal[0] = 0.0f;
        vertex.normal[1] = 0.0f;
        vertex.normal[2] = 1.0f;
        for (int c = 0; c < 4; ++c)
            vertex.colour[c] = rgba[c];
        vertex.uv[0] = corners[i][2];
        vertex.uv[1] = corners[i][3];
    }
}

void Splat::DrawAll()
{
    SplatState& state = State();
    state.quadCount = 0;
    float tint[3] = {1.0f, 1.0f, 1.0f};
    GetBackgroundTint(tint);
    for (int32_t i = 0; i < state.count; ++i)
    {
        const Splat& record = state.pool[static_cast<size_t>(i)];
        if (record.active == 0 || record.shape < 0)
            continue;
        // Quads are packed without gaps, so the batch index follows quadCount and not the record's
        // index.
        record.BuildQuad(&state.batch[static_cast<size_t>(state.quadCount) * kVerticesPerQuad], tint);
        ++state.quadCount;
    }
    if (!state.texture || state.quadCount == 0)
        return;

    state.texture->Bind();
    Pelvane::RenderTransforms& transforms = Pelvane::RenderTransforms::GetInstance();
    transforms.LoadIdentity(Pelvane::RenderTransforms::WorldSlot);
    Pelvane::Matrix4 world = Pelvane::Matrix4::Identity();
    world.At(3, 2) = kDrawDepth;
    transforms.SetMatrix(Pelvane::RenderTransforms::WorldSlot, world);
    transforms.Apply(true);
    Pelvane::DrawHelpers::DrawTriangles(state.batch.get(), static_cast<uint32_t>(state.quadCount) * kVerticesPerQuad,
                                        0, nullptr, state.texture);
    Pelvane::Texture::Unbind(0);
}

int32_t Splat::GetQuadCount()
{
    return State().quadCount;
}

void Splat::LoadTexture()
{
    SplatState& state = State();
    if (state.textureLoaded)
        return;
    // Set before loading and whatever the outcome, so the load is tried once until Shutdown clears
    // the flag.
    state.textureLoaded = true;
    LoadGameTexture(state.texture, kTextureName);
}

// Besides freeing the pool, this restores the state's starting values, so CreatePool and
// LoadTexture can be called again afterwards.
void Splat::Shutdown()
{
    SplatState& state = State();
    DestroyPool();
    state.textureLoaded = false;
    state.texture = nullptr;
    for (float& timer : state.landingSoundTimers)
        timer = 0.0f;
    state.dripSoundTimer = 0.0f;
    state.coconutType = -1;
}
