// The records of the particle system: the particle templates and the effect
// definitions read from "particles/particles.xml", the running effect
// instances, and the live particles themselves.
//
// Templates and definitions are made once by the particle file reader and
// never move afterwards: instances and particles point at them. Instances and
// particles live in the fixed pools of the ParticleManager.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Render/Device/Texture.h"

#include <cstdint>
#include <vector>

// How a template's particles move and turn.
enum ParticleType : uint8_t
{
    ParticlePoint = 0,
    // Starts off so that it arrives at the emission point when its life ends.
    ParticleVortex = 1,
    // Turned to face its direction of flight.
    ParticleDirection = 2,
    ParticleAngular = 3,
};

// One "particleTemplate": how the particles of one kind look and move.
struct ParticleTemplate
{
    uint32_t nameHash = 0;
    // Seconds ("life" in frames at 60 a second).
    float life = 0.0f;
    // The newest live particle of this template (a pool index, 0 for none).
    uint16_t firstParticle = 0;
    float frictionStart[3] = {1.0f, 1.0f, 1.0f};
    float frictionEnd[3] = {1.0f, 1.0f, 1.0f};
    float gravity[3] = {0.0f, 0.0f, 0.0f};
    float gravityMax[3] = {0.0f, 0.0f, 0.0f};
    uint8_t type = ParticlePoint;
    // Particles live in their instance's frame and follow it.
    uint8_t local = 0;
    // startMin, startMax, midMin, midMax, endMin, endMax.
    uint8_t size[6] = {};
    // startMin, startMax, endMin, endMax.
    int16_t cycleX[4] = {};
    int16_t cycleY[4] = {};
    int16_t spin[4] = {};
    int32_t angleMin = 0;
    int32_t angleMax = 0;
    float gridX = 0.0f;
    float gridY = 0.0f;
    float wobbleStartMin = 0.0f, wobbleStartMax = 0.0f, wobbleEndMin = 0.0f, wobbleEndMax = 0.0f;
    float wobbleSpeedStartMin = 0.0f, wobbleSpeedStartMax = 0.0f;
    float wobbleSpeedEndMin = 0.0f, wobbleSpeedEndMax = 0.0f;
    float wobbleOffsetMin = 0.0f, wobbleOffsetMax = 1.0f;
    // Red, green, blue, alpha bytes of the bounds, in the order startMax,
    // startMin, midMax, midMin, endMax, endMin.
    uint8_t colour[6][4] = {};
    Pelvane::SmartPtr<Pelvane::Texture> texture;
    // Texture width over height (1 without a texture).
    float aspect = 1.0f;
    // Drawn by the pass numbered useDepth + 1.
    int32_t useDepth = 0;
};

// One "particleSet" of an emitter: which template it emits, when and how fast.
struct ParticleSet
{
    ParticleTemplate* particleTemplate = nullptr;
    float start = 0.0f;
    // 0 or less: emits until the effect ends.
    float stop = 0.0f;
    // Particles emitted at once when the set starts.
    uint8_t burst = 0;
    float perSecond = 0.0f;
    float velocityMin[3] = {0.0f, 0.0f, 0.0f};
    float velocityMax[3] = {0.0f, 0.0f, 0.0f};
};

// One "emitter": a named effect made of particle sets.
struct ParticleEffectDef
{
    static constexpr uint32_t kNameSize = 64;

    // The name as read, cut to fit; nameHash is of the whole name.
    char name[kNameSize] = {};
    uint32_t nameHash = 0;
    // Seconds; 0 or less means no limit of its own.
    float life = 0.0f;
    std::vector<ParticleSet> sets;

    // False when some set emits without end (a stop of 0 or less and a
    // positive rate): such an effect runs until it is killed.
    static bool EndsByItself(const ParticleEffectDef& def);
};

// One running effect. Callers may move it (position, velocity), turn it
// (cosine, sine), scale it and set its flags between frames.
struct ParticleEffectInstance
{
    float time = 0.0f;
    // 1 while emitting.
    uint16_t active = 0;
    float position[3] = {0.0f, 0.0f, 0.0f};
    // Added to the position once per emission step (not scaled by time).
    float velocity[3] = {0.0f, 0.0f, 0.0f};
    // 0 freezes emission.
    float emitRate = 1.0f;
    // The share of its template's life that a particle emitted now lives.
    float lifeFraction = 1.0f;
    float sizeScale = 1.0f;
    float timeScale = 1.0f;
    float cosine = 1.0f;
    float sine = 0.0f;
    float scale = 1.0f;
    uint8_t mirrored = 0;
    const ParticleEffectDef* def = nullptr;
    ParticleEffectInstance* next = nullptr;
    // The caller's handle, cleared when the instance ends.
    ParticleEffectInstance** handle = nullptr;
    uint8_t runsWhilePaused = 0;
    // Keeps the push centre off the particles emitted from now on.
    uint8_t noPush = 0;
    // Set by callers; see ParticleManager::FindEffectInstance.
    uint32_t id = 0;
};

// One live particle in the manager's pool.
struct Particle
{
    // Relative to the attached instance when attachedTo is set.
    float position[3];
    float velocity[3];
    float gravity[3];
    uint8_t colourStart[4];
    int16_t colourToMid[4];
    int16_t colourToEnd[4];
    // Seconds of life left; the particle dies when it is no more than endAt.
    float remaining;
    float endAt;
    // The next particle of the same list (a pool index, 0 for none).
    uint32_t next;
    // Binary angle, 65536 a turn.
    uint16_t angle;
    // Turns per second.
    float spinStart, spinEnd;
    uint16_t cycleXPhase;
    float cycleXStart, cycleXEnd;
    uint16_t cycleYPhase;
    float cycleYStart, cycleYEnd;
    // Degrees, turns, turns per second and turns per second squared.
    float wobbleStart, wobbleEnd, wobbleOffset, wobbleSpeed, wobbleAccel;
    int16_t sizeStart, sizeToMid, sizeToEnd;
    // (cos a, -sin a, sin a, cos a) for a row vector, and the top-left
    // corner (-1, 1) turned by it.
    float rotation[4];
    float corner[2];
    uint8_t mirrored;
    uint8_t noPush;
    // The instance that emitted it while that instance runs, else null.
    ParticleEffectInstance* owner;
    ParticleEffectInstance* attachedTo;
};
