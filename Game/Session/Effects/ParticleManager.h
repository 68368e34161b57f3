// The particle system: the game's juice bursts, sparks, trails and glows.
//
// Templates and effects come from "particles/particles.xml", read once at
// start-up by Load. Game code starts an effect by the hash of its name
// (SpawnEffect), may keep a handle to the running instance, move it, and
// stop it (KillEffect) or let it run out. Every frame the game task calls
// UpdateEffects from its update, which lets the instances emit particles into
// one fixed pool of 1023, and UpdateAndDraw from its draw with the passes -1,
// 0, 1 and 2, which advances and draws the particles of the templates whose
// useDepth is the pass minus one. A push centre drives nearby particles away
// from it while pushRadius is above 0.
//
// Nothing is allocated after Load: particles, instances and the vertices of a
// template's quads live in fixed pools. Main thread only; drawing happens in
// whatever camera transforms are current (the world and texture matrices are
// set to the identity).
#pragma once

#include "Game/Session/Effects/EffectInstancePool.h"
#include "Game/Session/Effects/ParticleEffect.h"
#include "Game/Session/Effects/ParticleFile.h"
#include "Render/Models/MeshVertex.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ParticleManager
{
public:
    // The pool's size; index 0 stands for "none", so 1023 can be alive.
    static constexpr uint32_t kPoolSize = 1024;
    static constexpr uint32_t kUsableParticles = kPoolSize - 1;
    // How often Load tries to read the particle file before it gives up.
    static constexpr uint32_t kLoadTries = 3;
    // A particle step longer than this is taken in two halves.
    static constexpr float kMaxStep = 0.025f;

    // Receives one template's quads (two triangles each) as the pass builds
    // them; the vertices are valid until the next call.
    using QuadSink = void (*)(const ParticleTemplate& particleTemplate, const Pelvane::MeshVertex* vertices,
                              uint32_t vertexCount, void* context);
    // Whether the game runs a versus mode on one device, where effects
    // started as mirrorable are turned to face each player.
    using ModeQuery = bool (*)();

    ParticleManager() = default;
    ~ParticleManager();

    ParticleManager(const ParticleManager&) = delete;
    ParticleManager& operator=(const ParticleManager&) = delete;

    // The one manager, made on first use and released at exit.
    static ParticleManager& GetInstance();

    // Makes the pools when absent and reads the particle file at path, with
    // the textures under folder. A file that cannot be read or parsed is
    // tried kLoadTries times; then the manager holds no effects, the error
    // names the file and the answer is false. Loading again first ends every
    // instance and drops the earlier file's effects. names, when given,
    // receives every template's name.
    bool Load(const char* folder, const char* path, std::vector<std::string>* names = nullptr);

    // Starts the effect with the name hash. Null when fewer than 2 instances
    // are free (the handle is left alone) or when no effect has the hash
    // (*handle becomes null). The caller stores the answer through its
    // handle; the manager clears *handle when the instance ends, so the
    // handle must stay valid until then (or the caller kills the instance
    // before the handle goes). mirrorable
    // effects are turned and scaled for the two players of a local versus
    // game.
    ParticleEffectInstance* SpawnEffect(uint32_t nameHash, ParticleEffectInstance** handle, bool mirrorable);
    // Ends a running instance at once. Its particles live on where they are
    // in the world; those of local templates stop following it. Null, or an
    // instance that is not running, is ignored.
    void KillEffect(ParticleEffectInstance* instance);
    // The newest running instance with the id, or null.
    ParticleEffectInstance* FindEffectInstance(uint32_t id) const;
    bool HasEffect(uint32_t nameHash) const;

    // Once a frame from the game task's update: every running instance emits
    // (unless paused, or it runs while paused) and those that are done end.
    void UpdateEffects(float dt, bool paused);
    // Four times a frame from the game task's draw, pass -1, 0, 1 and 2:
    // advances and draws the particles of the templates whose useDepth is
    // pass - 1, one draw call per template.
    void UpdateAndDraw(float dt, bool paused, int32_t pass);
    // UpdateAndDraw with the drawing left to sink.
    void UpdatePass(float dt, bool paused, int32_t pass, QuadSink sink, void* context);

    // Ends every running instance as KillEffect does (clearing handles) and
    // returns it to the pool; the particles live on.
    void ReturnAllEffects();
    // ReturnAllEffects, then frees every particle; for the game task's exit.
    void Reset();
    // Reset, then drops the textures, templates and effects and frees the
    // pools; for shutdown.
    void Release();

    // Installed by the game: answers whether mirrorable effects mirror.
    // Without one nothing mirrors.
    void SetLocalVersusQuery(ModeQuery query) { localVersusQuery = query; }

    // The virtual screen as one pass sees it (for the grid lock).
    struct ParticleScreen
    {
        float width = 0.0f;
        float height = 0.0f;
        // width / 2 / height: the scale of mirrored particles.
        float mirrorFactor = 1.0f;
    };
    // One live particle's share of a pass: writes its quad (six vertices)
    // from where it is, then turns and moves it by dt unless paused (without
    // an owner that runs while paused). The pass runs it on every particle;
    // it does not free a particle whose life is over.
    void AdvanceParticle(Particle& particle, const ParticleTemplate& particleTemplate, float dt, bool paused,
                         const ParticleScreen& screen, Pelvane::MeshVertex quad[6]) const;

    // --- Inspection
    uint32_t GetLiveParticleCount() const;
    uint32_t GetFreeParticleCount() const;
    int32_t GetLiveInstanceCount() const { return liveInstanceCount; }
    // The newest running instance; the others follow through next.
    ParticleEffectInstance* GetLiveInstances() const { return liveInstances; }
    uint32_t GetFreeInstanceCount() const { return instancePool ? instancePool->GetFreeCount() : 0; }
    const ParticleLibrary& GetLibrary() const { return library; }
    // A pool entry by index (1 to 1023); null before Load or out of range.
    const Particle* GetParticle(uint32_t index) const;
    // The effect with the name hash, or null.
    const ParticleEffectDef* FindEffect(uint32_t nameHash) const;

    // The push centre; 0 turns it off.
    float pushRadius = 0.0f;
    float pushStrength = 1.0f;
    float pushCentre[3] = {0.0f, 0.0f, 0.0f};

private:
    void CreatePools();
    void RebuildFreeList();
    void Emit(ParticleEffectInstance& instance, float dt);
    void SpawnParticle(ParticleEffectInstance& instance, const ParticleSet& set);
    // Takes an ending instance's particles off it: local ones are moved into
    // world coordinates and no particle keeps it as owner.
    void DetachParticles(ParticleEffectInstance& instance);
    // Clears the handle and returns an instance already unlinked from the
    // live list to the pool.
    void EndInstance(ParticleEffectInstance& instance);
    // Advances one template's particles, writes their quads and answers the
    // vertex count.
    uint32_t UpdateTemplate(ParticleTemplate& particleTemplate, float dt, bool paused);
    // Spin, swing and size cycles over dt at life fraction f.
    static void Turn(Particle& particle, const ParticleTemplate& particleTemplate, float f, float dt);
    // Gravity, friction and the push centre over one step.
    void MoveParticle(Particle& particle, const ParticleTemplate& particleTemplate, float f, float step) const;

    std::unique_ptr<Particle[]> particles;
    uint16_t freeHead = 0;
    int32_t liveInstanceCount = 0;
    ParticleEffectInstance* liveInstances = nullptr;
    ParticleLibrary library;
    std::unique_ptr<EffectInstancePool> instancePool;
    // Six vertices for every particle that can be alive.
    std::unique_ptr<Pelvane::MeshVertex[]> vertices;
    ModeQuery localVersusQuery = nullptr;
};
