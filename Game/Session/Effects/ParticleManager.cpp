// The particle manager, in the order of its life: loading, starting and
// ending effects, emission, the per-pass update and draw, reset and release.
#include "Game/Session/Effects/ParticleManager.h"

#include "Core/Log.h"
#include "Core/Math/BinaryAngle.h"
#include "Core/Math/RandomGenerator.h"
#include "Core/Math/Vector3.h"
#include "Core/Threads/Scheduler.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "IO/Documents/XmlFile.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/RenderTransforms.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Binary-angle units in a degree, as the game counts them.
constexpr float kUnitsPerDegree = 182.0f;

// A random fraction from 0 to 1 out of the game's generator.
float RandomFraction()
{
    // Widened to 64 bits so that the product cannot overflow. A draw of 0x80000000 gives 262143,
    // which is a fraction of about 0.5.
    const uint64_t high = Pelvane::RandomGenerator::Global().Next();
    return static_cast<float>((high * 524287u) >> 32) / 524287.0f;
}

// The bounds may come in either order; SpawnParticle passes colours with the maximum first.
float Between(float min, float max)
{
    return min + (max - min) * RandomFraction();
}

// Sizes take a 12-bit fraction.
int32_t SizeBetween(int32_t min, int32_t max)
{
    // From 10 to 20, a fraction of 2048 gives 10 + 20480 / 4096 = 15. The largest, 4095, gives 19,
    // so the upper bound itself is not drawn.
    const int32_t fraction = static_cast<int32_t>(Pelvane::RandomGenerator::Global().Next() >> 20);
    return min + ((max - min) * fraction) / 4096;
}

// A float cut towards 0 to an integer; values beyond the 64-bit range (and
// NaN) give 0.
int64_t Truncate(float value)
{
    // Put as a negated range test because both comparisons are false for NaN, which then lands
    // here too. Casting such values to an integer would be undefined.
    if (!(value > -9.0e18f && value < 9.0e18f))
        return 0;
    return static_cast<int64_t>(value);
}

// The low 16 bits of the truncated value: how binary angles wrap.
uint16_t Angle16(float value)
{
    // 65536 gives 0 and -1 gives 65535.
    return static_cast<uint16_t>(Truncate(value) & 0xFFFF);
}

// rotation (cos a, -sin a, sin a, cos a) and corner, the point (-1, 1)
// turned by it: 1.41 times the sine and cosine of a + 315 degrees.
void SetRotation(Particle& particle, uint16_t angle)
{
    // Written out exactly; the general path would give corners of about 0.997 instead of 1,
    // because 1.41 is a little less than the root of 2.
    if (angle == 0)
    {
        particle.rotation[0] = 1.0f;
        particle.rotation[1] = 0.0f;
        particle.rotation[2] = 0.0f;
        particle.rotation[3] = 1.0f;
        particle.corner[0] = -1.0f;
        particle.corner[1] = 1.0f;
        return;
    }
    const float c = Pelvane::AngleCos(angle), s = Pelvane::AngleSin(angle);
    particle.rotation[0] = c;
    particle.rotation[1] = -s;
    particle.rotation[2] = s;
    particle.rotation[3] = c;
    // At 182 units a degree, 57330 is 315 degrees and 65520 a full turn. An angle of 16380 (90
    // degrees) gives 73710 % 65520 = 8190, or 45 degrees, which puts the corner near (1, 1).
    const Pelvane::BinaryAngle cornerAngle = (static_cast<uint32_t>(angle) + 57330u) % 65520u;
    particle.corner[0] = 1.41f * Pelvane::AngleSin(cornerAngle);
    particle.corner[1] = 1.41f * Pelvane::AngleCos(cornerAngle);
}

// start + toMid * 2f for the first half of the life, then on to the end.
float Interpolate(float start, float toMid, float toEnd, float f)
{
    // Both halves meet at f = 0.5, so nothing jumps there. With 10, 20 and -30 the value is 20 at
    // f = 0.25, 30 at 0.5 and 0 at 1.
    return f < 0.5f ? start + toMid * 2.0f * f : start + toMid + toEnd * (2.0f * f - 1.0f);
}

// x snapped to a grid of step g laid from -extent (the virtual screen's
// width for x, its height for y).
float Snap(float x, float g, float extent)
{
    // With x = 13, a step of 10 and an extent of 100, 11.3 + 0.5 is cut to 11 and the result is
    // 110 - 100 = 10. The step is a divisor, so the caller snaps only for a grid above 0.
    const float n = std::trunc((x + extent) / g + 0.5f);
    return g * n - extent;
}

void DrawTemplateQuads(const ParticleTemplate& particleTemplate, const Pelvane::MeshVertex* vertices,
                       uint32_t vertexCount, void*)
{
    Pelvane::RenderTransforms& transforms = Pelvane::RenderTransforms::GetInstance();
    // AdvanceParticle has already placed and turned the corners, so the world and texture matrices
    // must not move them again.
    transforms.LoadIdentity(Pelvane::RenderTransforms::WorldSlot);
    transforms.LoadIdentity(Pelvane::RenderTransforms::TextureSlot);
    transforms.Apply(true);
    if (particleTemplate.texture)
        particleTemplate.texture->Bind();
    else
        Pelvane::Texture::Unbind(0);
    Pelvane::DrawHelpers::DrawTriangles(vertices, vertexCount, 1, nullptr, particleTemplate.texture);
    // Keeps this template's texture from staying bound for whatever is drawn next.
    Pelvane::Texture::Unbind(0);
}

} // namespace

ParticleManager::~ParticleManager()
{
    Release();
}

ParticleManager& ParticleManager::GetInstance()
{
    static ParticleManager instance;
    return instance;
}

// --- Loading

void ParticleManager::CreatePools()
{
    // Pools that exist are kept, so a second Load reuses them.
    if (!particles)
    {
        particles = std::make_unique<Particle[]>(kPoolSize);
        std::memset(particles.get(), 0, sizeof(Particle) * kPoolSize);
        // Two triangles of three vertices for each particle. All templates share this buffer, each
        // filling it from the start.
        vertices = std::make_unique<Pelvane::MeshVertex[]>(kUsableParticles * 6);
        RebuildFreeList();
    }
    if (!instancePool)
        instancePool = std::make_unique<EffectInstancePool>();
}

void ParticleManager::RebuildFreeList()
{
    // Chains 1 to 2 to 3 and so on, with 0 after the last index. Index 0 is never handed out,
    // because it marks the end of every list.
    for (uint32_t i = 1; i < kPoolSize; ++i)
        particles[i].next = i + 1 < kPoolSize ? i + 1 : 0;
    particles[0].next = 0;
    freeHead = 1;
    // The live lists run through the same next fields as the free list, so their heads are dropped
    // too; otherwise a template would walk through free particles.
    for (ParticleTemplate& particleTemplate : library.templates)
        particleTemplate.firstParticle = 0;
}

bool ParticleManager::Load(const char* folder, const char* path, std::vector<std::string>* names)
{
    CreatePools();
    // Instances and particles point into the library, so they are ended before it is emptied.
    if (!library.templates.empty() || !library.effects.empty())
    {
        Reset();
        library.Clear();
    }
    if (path == nullptr)
        path = "";
    TiXmlDocument document;
    uint32_t tries = 0;
    bool parsed = false;
    while (!parsed && tries < kLoadTries)
    {
        // Yields before each retry but not before the first try, nor after the last failure.
        if (tries > 0)
            Pelvane::Scheduler::Yield();
        ++tries;
        parsed = Pelvane::XmlFile::Load(document, path);
    }
    if (!parsed)
    {
        PELVANE_LOG_ERROR("Particles: cannot read \"%s\" (%s) after %u tries; the game has no particle effects", path,
                          document.ErrorDesc() != nullptr ? document.ErrorDesc() : "no document", tries);
        // The pools exist and the library is empty at this point, so SpawnEffect finds no
        // definition and answers null.
        return false;
    }
    return ReadParticleDocument(document, folder != nullptr ? folder : "", library, names);
}

// --- Starting and ending effects

const ParticleEffectDef* ParticleManager::FindEffect(uint32_t nameHash) const
{
    // Of two effects with one hash the first in the file is found. The pointer holds until the
    // library is cleared by the next Load or by Release.
    for (const ParticleEffectDef& def : library.effects)
        if (def.nameHash == nameHash)
            return &def;
    return nullptr;
}

bool ParticleManager::HasEffect(uint32_t nameHash) const
{
    return FindEffect(nameHash) != nullptr;
}

ParticleEffectInstance* ParticleManager::SpawnEffect(uint32_t nameHash, ParticleEffectInstance** handle,
                                                     bool mirrorable)
{
    // Refuses with fewer than two instances free, so the last one stays in the pool.
    if (!instancePool || instancePool->GetFreeCount() < 2)
        return nullptr;
    const ParticleEffectDef* def = FindEffect(nameHash);
    if (def == nullptr)
    {
        if (handle != nullptr)
            *handle = nullptr;
        return nullptr;
    }
    // Instances are reused; assigning a default one wipes the time, flags and id of the effect
    // that had it before.
    ParticleEffectInstance* instance = instancePool->Take();
    *instance = ParticleEffectInstance{};
    instance->mirrored = mirrorable && localVersusQuery != nullptr && localVersusQuery() ? 1 : 0;
    instance->active = 1;
    instance->def = def;
    // Only the address is stored, and the caller keeps the returned pointer itself. EndInstance
    // writes null through this address, so it must stay valid as long as the effect runs.
    instance->handle = handle;
    if (instance->mirrored != 0)
    {
        const float height = GetVirtualScreenHeight();
        // A virtual screen of 1280 by 720 gives 640 / 720, about 0.89. A height of 0 falls back to
        // 1 instead of dividing by it.
        const float factor = height > 0.0f ? GetVirtualScreenWidth() * 0.5f / height : 1.0f;
        instance->scale = factor;
        instance->sizeScale = factor;
    }
    instance->next = liveInstances;
    liveInstances = instance;
    ++liveInstanceCount;
    return instance;
}

void ParticleManager::DetachParticles(ParticleEffectInstance& instance)
{
    if (instance.def == nullptr)
        return;
    // A particle sits in the list of its own template, so searching the templates of this effect's
    // sets finds all its particles.
    for (const ParticleSet& set : instance.def->sets)
    {
        // Two sets may share a template and walk its list twice. The second walk finds the
        // pointers already cleared, so no position is shifted twice.
        for (uint32_t index = set.particleTemplate->firstParticle; index != 0; index = particles[index].next)
        {
            Particle& particle = particles[index];
            if (particle.attachedTo == &instance)
            {
                // Turns the relative position into an absolute one, so the particle does not jump
                // when it comes loose: 3 from an instance at 100 becomes 103.
                for (int axis = 0; axis < 3; ++axis)
                    particle.position[axis] += instance.position[axis];
                particle.attachedTo = nullptr;
            }
            if (particle.owner == &instance)
                particle.owner = nullptr;
        }
    }
}

// The caller must have unlinked the instance and taken its next pointer already, because next is
// cleared here.
void ParticleManager::EndInstance(ParticleEffectInstance& instance)
{
    // Comes before the return to the pool: the particles' pointers would otherwise refer to
    // whichever effect gets this instance next.
    DetachParticles(instance);
    if (instance.handle != nullptr)
        *instance.handle = nullptr;
    instance.handle = nullptr;
    instance.next = nullptr;
    instance.active = 0;
    instancePool->Return(&instance);
    --liveInstanceCount;
}

void ParticleManager::KillEffect(ParticleEffectInstance* instance)
{
    if (instance == nullptr)
        return;
    // Walking the links rather than the instances needs no special case for the head. An instance
    // that is not running is ignored, but slots are reused, so it is the cleared handle that keeps
    // a caller from killing a later effect.
    for (ParticleEffectInstance** link = &liveInstances; *link != nullptr; link = &(*link)->next)
    {
        if (*link == instance)
        {
            *link = instance->next;
            EndInstance(*instance);
            return;
        }
    }
}

ParticleEffectInstance* ParticleManager::FindEffectInstance(uint32_t id) const
{
    // Searches from the newest effect. An id of 0 matches the first instance whose id was not set.
    for (ParticleEffectInstance* instance = liveInstances; instance != nullptr; instance = instance->next)
        if (instance->id == id)
            return instance;
    return nullptr;
}

// --- Emission

void ParticleManager::UpdateEffects(float dt, bool paused)
{
    ParticleEffectInstance** link = &liveInstances;
    while (*link != nullptr)
    {
        ParticleEffectInstance& instance = **link;
        // A paused or frozen effect keeps its time, yet the end test below still runs for it.
        if (instance.active != 0 && instance.emitRate != 0.0f && (!paused || instance.runsWhilePaused != 0))
            Emit(instance, dt);
        const ParticleEffectDef& def = *instance.def;
        // An endless effect runs until it is killed. With a life of 0 and sets that all end by
        // themselves, the test holds at once, as time starts at 0, and the effect goes in its
        // first update.
        const bool endless = def.life <= 0.0f && !ParticleEffectDef::EndsByItself(def);
        if (instance.time >= def.life && !endless)
        {
            *link = instance.next;
            // The link now leads to the following instance, so it must not be moved on before the
            // next round.
            EndInstance(instance);
            continue;
        }
        link = &instance.next;
    }
}

void ParticleManager::Emit(ParticleEffectInstance& instance, float dt)
{
    const float step = instance.timeScale * dt;
    const float newTime = instance.time + step * instance.emitRate;
    // Every set sees the same span from time to newTime; the instance's own time moves on after
    // the loop.
    const float time = instance.time;
    for (const ParticleSet& set : instance.def->sets)
    {
        if (time >= set.start && (set.stop <= 0.0f || time <= set.stop))
        {
            // Counted as whole particles since the set started; more than
            // the pool holds is never needed.
            const float before = std::min((time - set.start) * set.perSecond, 1.0e9f);
            // Cutting both totals before subtracting carries fractions over from step to step. At
            // 48 a second and steps of 1/64 second, the totals 0.75, 1.5, 2.25 and 3 emit 0, 1, 1
            // and 1 particles.
            const float after = std::min((newTime - set.start) * set.perSecond, 1.0e9f);
            int64_t count = Truncate(after) - Truncate(before);
            count = std::min<int64_t>(count, kUsableParticles);
            for (int64_t i = 0; i < count; ++i)
                SpawnParticle(instance, set);
        }
        // The start has to lie from time up to but not including newTime, so neighbouring steps
        // cannot both fire the burst, and a step of 0 does not fire it at all.
        if (time <= set.start && set.start < newTime)
            for (uint32_t i = 0; i < set.burst; ++i)
                SpawnParticle(instance, set);
    }
    instance.time = newTime;
    // Moved after the emission, so the particles of this step begin at the old position.
    for (int axis = 0; axis < 3; ++axis)
        instance.position[axis] += instance.velocity[axis];
}

void ParticleManager::SpawnParticle(ParticleEffectInstance& instance, const ParticleSet& set)
{
    // With the pool used up the particle is simply dropped; the set does not catch up later.
    if (freeHead == 0)
        return;
    ParticleTemplate& t = *set.particleTemplate;
    const uint16_t index = freeHead;
    Particle& p = particles[index];
    // The free list's next has to be read before the same field is reused to link the particle
    // into its template's list.
    freeHead = static_cast<uint16_t>(p.next);
    p.next = t.firstParticle;
    t.firstParticle = index;

    // A template without a life of its own gives particles that die at once.
    const bool lives = t.life > 0.0f;
    p.remaining = lives ? t.life : 0.0f;
    // A life of 2 with a lifeFraction of 0.25 gives an endAt of 1.5: the particle dies after half
    // a second, a quarter of the way along its size and colour curves, which are cut off rather
    // than squeezed.
    p.endAt = lives ? t.life * (1.0f - instance.lifeFraction) : 0.0f;

    p.owner = &instance;
    p.attachedTo = t.local != 0 ? &instance : nullptr;
    for (int axis = 0; axis < 3; ++axis)
        p.position[axis] = t.local != 0 ? 0.0f : instance.position[axis];

    // One draw for all three axes keeps the result on the line between the two vectors. The
    // velocity below draws for each axis and so fills a box.
    const float g = RandomFraction();
    for (int axis = 0; axis < 3; ++axis)
        p.gravity[axis] = t.gravity[axis] + (t.gravityMax[axis] - t.gravity[axis]) * g;

    float v[3];
    for (int axis = 0; axis < 3; ++axis)
        v[axis] = Between(set.velocityMin[axis], set.velocityMax[axis]) * instance.scale;
    // Turns the same way as the quad corners in AdvanceParticle: a cosine of 0 and a sine of 1
    // take (1, 0) to (0, -1).
    float turned[3] = {v[0] * instance.cosine + v[1] * instance.sine, v[1] * instance.cosine - v[0] * instance.sine,
                       v[2]};
    const float x = instance.position[0];
    if (instance.mirrored != 0)
    {
        // Mirroring swaps x and y and picks the sign by side: (2, 5) becomes (-5, 2) where x is
        // above 0 and (5, 2) where it is below. At exactly 0 the new x is 0.
        const float sx = x > 0.0f ? -1.0f : (x < 0.0f ? 1.0f : 0.0f);
        const float gravity[3] = {sx * p.gravity[1], p.gravity[0], p.gravity[2]};
        for (int axis = 0; axis < 3; ++axis)
            p.gravity[axis] = gravity[axis] * instance.scale;
        const float mirrored[3] = {sx * turned[1], turned[0], turned[2]};
        for (int axis = 0; axis < 3; ++axis)
            turned[axis] = mirrored[axis] * instance.scale;
    }
    for (int axis = 0; axis < 3; ++axis)
        p.velocity[axis] = turned[axis] * 0.5f;

    // Going through a signed integer lets negative angles wrap: -90 degrees is -16380, which the
    // mask further down turns into 49156.
    uint32_t angle = static_cast<uint32_t>(
        Truncate(Between(static_cast<float>(t.angleMin), static_cast<float>(t.angleMax)) * kUnitsPerDegree));
    // Three quarters of a 65536-unit turn where x is above 0, one quarter elsewhere.
    if (instance.mirrored != 0)
        angle += x > 0.0f ? 49152u : 16384u;

    // Steps back by a whole life of flight: a velocity of 4 and a life of 1.5 start it 6 behind.
    // It needs the final velocity, and the aim is exact only while nothing changes that velocity.
    if (t.type == ParticleVortex)
        for (int axis = 0; axis < 3; ++axis)
            p.position[axis] -= p.velocity[axis] * t.life;

    int32_t sizes[3];
    for (int i = 0; i < 3; ++i)
    {
        const float scaled = static_cast<float>(SizeBetween(t.size[i * 2], t.size[i * 2 + 1])) * instance.sizeScale;
        // The limit of 16000 keeps the difference of two sizes within 32000, which still fits the
        // int16_t fields below.
        sizes[i] = static_cast<int32_t>(std::clamp(scaled, -16000.0f, 16000.0f));
    }
    // Stored as a start and two differences for Interpolate: sizes of 10, 30 and 20 become 10, 20
    // and -10.
    p.sizeStart = static_cast<int16_t>(sizes[0]);
    p.sizeToMid = static_cast<int16_t>(sizes[1] - sizes[0]);
    p.sizeToEnd = static_cast<int16_t>(sizes[2] - sizes[1]);

    for (int c = 0; c < 4; ++c)
    {
        const int32_t start = static_cast<int32_t>(Between(t.colour[0][c], t.colour[1][c]));
        const int32_t mid = static_cast<int32_t>(Between(t.colour[2][c], t.colour[3][c]));
        const int32_t end = static_cast<int32_t>(Between(t.colour[4][c], t.colour[5][c]));
        p.colourStart[c] = static_cast<uint8_t>(start);
        p.colourToMid[c] = static_cast<int16_t>(mid - start);
        p.colourToEnd[c] = static_cast<int16_t>(end - mid);
    }

    // Taken once the velocity is final, and added to the angle so far instead of replacing it.
    if (t.type == ParticleDirection)
        angle += Pelvane::VectorToAngle(p.velocity[0], p.velocity[1]);
    p.angle = static_cast<uint16_t>(angle & 0xFFFF);

    // Start and end share a draw, so a particle keeps its place in both ranges: 0 to 10 and 0 to
    // 20 with a draw of 0.5 give 5 and 10.
    const float spinDraw = RandomFraction();
    p.spinStart = t.spin[0] + (t.spin[1] - t.spin[0]) * spinDraw;
    p.spinEnd = t.spin[2] + (t.spin[3] - t.spin[2]) * spinDraw;
    const float cycleXDraw = RandomFraction();
    p.cycleXStart = t.cycleX[0] + (t.cycleX[1] - t.cycleX[0]) * cycleXDraw;
    p.cycleXEnd = t.cycleX[2] + (t.cycleX[3] - t.cycleX[2]) * cycleXDraw;
    const float cycleYDraw = RandomFraction();
    p.cycleYStart = t.cycleY[0] + (t.cycleY[1] - t.cycleY[0]) * cycleYDraw;
    p.cycleYEnd = t.cycleY[2] + (t.cycleY[3] - t.cycleY[2]) * cycleYDraw;
    // A phase of 0 makes AdvanceParticle draw the full width. The random phase keeps cycling
    // particles from turning over in step.
    p.cycleXPhase = p.cycleXStart == 0.0f && p.cycleXEnd == 0.0f
                        ? 0
                        : static_cast<uint16_t>(Pelvane::RandomGenerator::Global().Next() >> 16);
    p.cycleYPhase = p.cycleYStart == 0.0f && p.cycleYEnd == 0.0f
                        ? 0
                        : static_cast<uint16_t>(Pelvane::RandomGenerator::Global().Next() >> 16);

    p.wobbleSpeed = Between(t.wobbleSpeedStartMin, t.wobbleSpeedStartMax);
    const float speedEnd = Between(t.wobbleSpeedEndMin, t.wobbleSpeedEndMax);
    // Going from 1 to 3 turns per second over a life of 2 gives 1. The test avoids dividing by a
    // life of 0.
    p.wobbleAccel = lives ? (speedEnd - p.wobbleSpeed) / t.life : 0.0f;
    p.wobbleStart = Between(t.wobbleStartMin, t.wobbleStartMax);
    p.wobbleEnd = Between(t.wobbleEndMin, t.wobbleEndMax);
    p.wobbleOffset = Between(t.wobbleOffsetMin, t.wobbleOffsetMax);

    SetRotation(p, p.angle);
    // Copied, because the particle can outlive the instance.
    p.mirrored = instance.mirrored;
    p.noPush = instance.noPush;
}

// --- Update and draw

void ParticleManager::UpdateAndDraw(float dt, bool paused, int32_t pass)
{
    UpdatePass(dt, paused, pass, &DrawTemplateQuads, nullptr);
}

void ParticleManager::UpdatePass(float dt, bool paused, int32_t pass, QuadSink sink, void* context)
{
    if (!particles)
        return;
    for (ParticleTemplate& particleTemplate : library.templates)
    {
        // A template belongs to one pass, and its particles age and move only when that pass runs:
        // running it twice in a frame advances them twice, leaving it out stops them.
        if (particleTemplate.firstParticle == 0 || particleTemplate.useDepth != pass - 1)
            continue;
        const uint32_t count = UpdateTemplate(particleTemplate, dt, paused);
        // The next template overwrites the vertices, so a sink has to be done with them when it
        // returns. Without a sink the particles are updated but not drawn.
        if (count != 0 && sink != nullptr)
            sink(particleTemplate, vertices.get(), count, context);
    }
}

void ParticleManager::Turn(Particle& p, const ParticleTemplate& t, float f, float dt)
{
    // The swing of the angle; without an amplitude it is 0 whatever its
    // phase, so the phase's sine is only taken when there is one.
    int32_t wobble = 0;
    const float amplitude = p.wobbleStart + (p.wobbleEnd - p.wobbleStart) * f;
    if (amplitude != 0.0f)
    {
        const float lived = t.life - p.remaining;
        // Distance under constant acceleration, in turns: with no offset, a speed of 1 and an
        // acceleration of 1, it is 2 * (1 + 1) = 4 after two seconds.
        const float phase = p.wobbleOffset + lived * (p.wobbleSpeed + p.wobbleAccel * lived * 0.5f);
        if (phase != 0.0f)
        {
            // Only the fraction of a turn matters, and floor keeps it positive: -0.25 becomes
            // 0.75.
            const float sine = Pelvane::AngleSin(Angle16((phase - std::floor(phase)) * 65536.0f));
            wobble = static_cast<int32_t>(Truncate(amplitude * sine * kUnitsPerDegree));
        }
    }
    const float spin = p.spinStart + (p.spinEnd - p.spinStart) * f;
    if (spin != 0.0f || wobble != 0)
    {
        // Half a turn per second over half a second adds 16380 units. Only the spin is kept in the
        // angle; a stored wobble would pile up from frame to frame.
        p.angle = static_cast<uint16_t>(p.angle + Angle16(spin * 360.0f * kUnitsPerDegree * dt));
        if (p.angle == 0)
            SetRotation(p, 0);
        else
            SetRotation(p, static_cast<uint16_t>(p.angle + wobble));
    }
    const float cycleX = p.cycleXStart + (p.cycleXEnd - p.cycleXStart) * f;
    if (cycleX != 0.0f)
        p.cycleXPhase = static_cast<uint16_t>(p.cycleXPhase + Angle16(cycleX * kUnitsPerDegree * 360.0f * dt));
    const float cycleY = p.cycleYStart + (p.cycleYEnd - p.cycleYStart) * f;
    if (cycleY != 0.0f)
        p.cycleYPhase = static_cast<uint16_t>(p.cycleYPhase + Angle16(cycleY * kUnitsPerDegree * 360.0f * dt));
}

void ParticleManager::MoveParticle(Particle& p, const ParticleTemplate& t, float f, float step) const
{
    for (int axis = 0; axis < 3; ++axis)
    {
        const float friction = t.frictionStart[axis] + (t.frictionEnd[axis] - t.frictionStart[axis]) * f;
        // Friction applies once per call whatever the step: at 0.9, a speed of 100 is down to 81
        // after two calls without gravity. The position below then uses the new velocity.
        p.velocity[axis] = (p.velocity[axis] + p.gravity[axis] * step) * friction;
    }
    // Local particles are left out because their position is relative to the instance and cannot
    // be compared with the centre. A particle exactly on the centre has no direction to be pushed
    // in.
    if (pushRadius > 0.0f && t.local == 0 && p.noPush == 0 &&
        (p.position[0] != pushCentre[0] || p.position[1] != pushCentre[1] || p.position[2] != pushCentre[2]))
    {
        Pelvane::Vector3 away{p.position[0] - pushCentre[0], p.position[1] - pushCentre[1],
                              p.position[2] - pushCentre[2]};
        const float distance = Pelvane::Vector3::Normalise(away);
        if (distance < pushRadius)
        {
            // Strongest near the centre and 0 at the rim: a radius of 10, a distance of 4, a step
            // of 0.1 and a strength of 1 add 6.
            const float push = (pushRadius - distance) * step * 10.0f * pushStrength;
            p.velocity[0] += away.x * push;
            p.velocity[1] += away.y * push;
            p.velocity[2] += away.z * push;
        }
    }
    for (int axis = 0; axis < 3; ++axis)
        p.position[axis] += p.velocity[axis] * step;
}

uint32_t ParticleManager::UpdateTemplate(ParticleTemplate& t, float dt, bool paused)
{
    ParticleScreen screen;
    screen.width = GetVirtualScreenWidth();
    screen.height = GetVirtualScreenHeight();
    screen.mirrorFactor = screen.height > 0.0f ? screen.width * 0.5f / screen.height : 1.0f;
    uint32_t vertexCount = 0;
    uint32_t previous = 0;
    uint32_t index = t.firstParticle;
    while (index != 0)
    {
        Particle& p = particles[index];
        // Saved first, because freeing the particle points its next into the free list.
        const uint32_t next = p.next;
        // Tested before advancing, so a particle that ran out in the last step is removed without
        // being drawn again.
        if (p.remaining <= p.endAt)
        {
            if (previous == 0)
                t.firstParticle = static_cast<uint16_t>(next);
            else
                particles[previous].next = next;
            p.next = freeHead;
            freeHead = static_cast<uint16_t>(index);
            // The previous index stays, since the last surviving particle is still the one before
            // the next.
            index = next;
            continue;
        }
        AdvanceParticle(p, t, dt, paused, screen, &vertices[vertexCount]);
        vertexCount += 6;
        previous = index;
        index = next;
    }
    return vertexCount;
}

void ParticleManager::AdvanceParticle(Particle& p, const ParticleTemplate& t, float dt, bool paused,
                                      const ParticleScreen& screen, Pelvane::MeshVertex quad[6]) const
{
    const float f = t.life > 0.0f ? (t.life - p.remaining) / t.life : 1.0f;
    float colour[4];
    for (int c = 0; c < 4; ++c)
        colour[c] = std::clamp(Interpolate(p.colourStart[c], p.colourToMid[c], p.colourToEnd[c], f), 0.0f, 255.0f);
    const float size = Interpolate(p.sizeStart, p.sizeToMid, p.sizeToEnd, f);

    // Once its effect has ended a particle has no owner and stops in a pause, even if that effect
    // ran through pauses.
    const bool frozen = paused && (p.owner == nullptr || p.owner->runsWhilePaused == 0);
    if (!frozen)
        Turn(p, t, f, dt);
    float drawnWidth = size * t.aspect;
    float drawnHeight = size;
    // The cosine narrows the quad to nothing and then turns negative, which draws it flipped, as
    // if it turned over.
    if (p.cycleXPhase != 0)
        drawnWidth *= Pelvane::AngleCos(p.cycleXPhase);
    if (p.cycleYPhase != 0)
        drawnHeight *= Pelvane::AngleCos(p.cycleYPhase);

    float x = p.position[0], y = p.position[1], z = p.position[2];
    // Added to copies; the stored position stays relative until DetachParticles makes it absolute.
    if (p.attachedTo != nullptr)
    {
        x += p.attachedTo->position[0];
        y += p.attachedTo->position[1];
        z += p.attachedTo->position[2];
    }
    // Only the drawn position snaps. The stored one moves on smoothly, so slow particles still
    // reach the next grid line.
    if (t.gridX > 0.0f)
        x = Snap(x, p.mirrored != 0 ? t.gridX * screen.mirrorFactor : t.gridX, screen.width);
    if (t.gridY > 0.0f)
        y = Snap(y, p.mirrored != 0 ? t.gridY * screen.mirrorFactor : t.gridY, screen.height);

    // The corners (-w/2, h/2) and so on turned by the rotation as row
    // vectors; v = 0 is the top of the texture.
    const float hw = drawnWidth * 0.5f, hh = drawnHeight * 0.5f;
    auto corner = [&](float lx, float ly, float u, float v) {
        return Pelvane::MeshVertex{
            {x + lx * p.rotation[0] + ly * p.rotation[2], y + lx * p.rotation[1] + ly * p.rotation[3], z},
            {0.0f, 0.0f, 1.0f},
            {colour[0], colour[1], colour[2], colour[3]},
            {u, v}};
    };
    quad[0] = corner(-hw, hh, 0.0f, 0.0f);
    quad[1] = corner(-hw, -hh, 0.0f, 1.0f);
    quad[2] = corner(hw, hh, 1.0f, 0.0f);
    // The two triangles share the diagonal from bottom left to top right.
    quad[3] = quad[2];
    quad[4] = quad[1];
    quad[5] = corner(hw, -hh, 1.0f, 1.0f);

    // A frozen particle has its quad by now and stays visible, but neither ages nor moves.
    if (frozen)
        return;
    // Particles follow the time scale of their effect while it runs and go on at 1 afterwards.
    const float step = dt * (p.owner != nullptr ? p.owner->timeScale : 1.0f);
    p.remaining -= step;
    // A long step is halved once, however long it is. Life is taken off in one piece, while
    // friction applies in both halves.
    if (step > kMaxStep)
    {
        MoveParticle(p, t, f, step * 0.5f);
        MoveParticle(p, t, f, step * 0.5f);
    }
    else
    {
        MoveParticle(p, t, f, step);
    }
}

// --- Reset and release

void ParticleManager::ReturnAllEffects()
{
    while (liveInstances != nullptr)
    {
        ParticleEffectInstance& instance = *liveInstances;
        // The head moves on first, because EndInstance clears the instance's next.
        liveInstances = instance.next;
        EndInstance(instance);
    }
    liveInstanceCount = 0;
}

void ParticleManager::Reset()
{
    // Comes before the wipe, because ending an effect walks the particle lists to detach its
    // particles and clears the callers' handles. The library stays, so effects can be started
    // again.
    ReturnAllEffects();
    if (particles)
    {
        std::memset(particles.get(), 0, sizeof(Particle) * kPoolSize);
        RebuildFreeList();
    }
}

void ParticleManager::Release()
{
    // Ending the effects needs the library, the particles and the instance pool, so all three go
    // afterwards. A second call finds nothing left to do, and Load makes the pools again.
    Reset();
    library.Clear();
    particles.reset();
    vertices.reset();
    instancePool.reset();
    freeHead = 0;
}

// --- Inspection

uint32_t ParticleManager::GetLiveParticleCount() const
{
    uint32_t count = 0;
    if (particles)
        for (const ParticleTemplate& t : library.templates)
            for (uint32_t index = t.firstParticle; index != 0; index = particles[index].next)
                ++count;
    return count;
}

// Together with the live count this comes to kPoolSize - 1 while the pool exists, as index 0 is in
// no list.
uint32_t ParticleManager::GetFreeParticleCount() const
{
    uint32_t count = 0;
    if (particles)
        for (uint32_t index = freeHead; index != 0; index = particles[index].next)
            ++count;
    return count;
}

const Particle* ParticleManager::GetParticle(uint32_t index) const
{
    // Any slot but 0 is given out, whether its particle is live or free.
    if (!particles || index == 0 || index >= kPoolSize)
        return nullptr;
    return &particles[index];
}
