// The particle system without drawing: the particle file, emission, the
// fixed pools, particle motion and the quads each pass builds.
#include "Game/Session/Effects/ParticleManager.h"

#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Files/TempFolder.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

uint32_t Hash(const std::string& name)
{
    return Pelvane::HashString(name.c_str(), static_cast<unsigned>(name.size()));
}

// One quad as a pass built it: its template, centre and first vertex.
struct Quad
{
    // Points into the manager's library, so a quad must not be used after the next Load or
    // Release.
    const ParticleTemplate* particleTemplate;
    float x, y;
    Pelvane::MeshVertex first;
};

// Called by UpdatePass with a template and its vertices; the context is the vector that Pass
// handed in. Quads are appended, so several calls in one pass add up to one list.
void CollectQuads(const ParticleTemplate& t, const Pelvane::MeshVertex* vertices, uint32_t count, void* context)
{
    auto* quads = static_cast<std::vector<Quad>*>(context);
    // Six vertices, two triangles, make a quad. The bound keeps the read of vertex i + 5 inside
    // the array.
    for (uint32_t i = 0; i + 6 <= count; i += 6)
    {
        // Vertices 0 and 5 are opposite corners.
        const float x = (vertices[i].position[0] + vertices[i + 5].position[0]) * 0.5f;
        // The middle between opposite corners is the centre however the quad is turned: corners at
        // 5 and 15 give 10. Tests can thus compare positions without knowing the size or the
        // angle.
        const float y = (vertices[i].position[1] + vertices[i + 5].position[1]) * 0.5f;
        quads->push_back({&t, x, y, vertices[i]});
    }
}

// A template that stays where it is put: no gravity, no velocity, long life.
const char* const kStill = R"(<particleTemplate name="still"><life>600</life>
    <size startMin="10" startMax="10" endMin="10" endMax="10"/>
    <color startMin="31 0 0 31" startMax="31 0 0 31"/></particleTemplate>)";

// Gives each test its own manager and a temporary folder mounted as a file system, so a test can
// write the particle file it needs and load it by the same path the game uses.
class ParticleManagerTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        fs = new Pelvane::NativeFileSystem();
        fs->SetRoot(folder.string().c_str(), true);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
        // Restarts the shared generator, so that a test's draws do not depend on which tests ran
        // before it.
        Pelvane::RandomGenerator::Global().Seed(7);
    }

    void TearDown() override
    {
        // Releases the particles while the file system is still mounted; the folder goes last
        // because the file system points to it.
        particles.Release();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(fs);
        TempFolderTest::TearDown();
    }

public:
    // Writes a particle file of the given templates and emitters and loads it.
    bool LoadBody(const std::string& body)
    {
        // Writes to the same path each time, so a second call in one test replaces the first file.
        WriteText("particles/particles.xml", "<particle_file><body>" + body + "</body></particle_file>");
        return particles.Load("particles", "particles/particles.xml");
    }

    // One pass over every template (they all draw in pass 1), its quads.
    std::vector<Quad> Pass(float dt, bool paused = false)
    {
        std::vector<Quad> quads;
        particles.UpdatePass(dt, paused, 1, &CollectQuads, &quads);
        return quads;
    }

    // A frame: the effects emit, then the particles move.
    std::vector<Quad> Frame(float dt)
    {
        // Emitting first means that particles born in this frame are already among the quads
        // returned.
        particles.UpdateEffects(dt, false);
        return Pass(dt);
    }

protected:
    ParticleManager particles;
    Pelvane::NativeFileSystem* fs = nullptr;
};

// A step that float sums exactly: 64 of them make a second.
constexpr float kStep = 1.0f / 64.0f;

// --- The cases the particle system must get right, one table

struct EdgeCase
{
    const char* name;
    // The content between the body tags; LoadBody adds the rest.
    std::string body;
    // Gets the fixture as a reference to the base class. Frame and Pass are public so that the
    // lambdas can call them through it, which C++ refuses for protected members.
    std::function<void(ParticleManagerTest&, ParticleManager&)> check;
};

TEST_F(ParticleManagerTest, EdgeCases)
{
    const std::vector<EdgeCase> cases = {
        {"a burst of 5, then 10 a second",
         std::string(kStill) + R"(<emitter name="fx"><particleSet name="still"><time start="0" stop="0"/>
             <particleNumber init="5" perSec="10"/></particleSet></emitter>)",
         [](ParticleManagerTest& test, ParticleManager& pm) {
             ASSERT_NE(pm.SpawnEffect(Hash("fx"), nullptr, false), nullptr);
             pm.UpdateEffects(kStep, false);
             EXPECT_EQ(pm.GetLiveParticleCount(), 5u) << "the burst on the first step only";
             for (int i = 1; i < 64; ++i)
                 pm.UpdateEffects(kStep, false);
             // 64 steps of a 64th make one second, so 5 from the burst plus 10 at the rate.
             EXPECT_EQ(pm.GetLiveParticleCount(), 15u);
             for (int i = 0; i < 64; ++i)
                 test.Frame(kStep);
             // One more second adds 10. These frames also age the particles, but with a life of
             // 600, ten seconds, none has died yet.
             EXPECT_EQ(pm.GetLiveParticleCount(), 25u);
         }},
        {"an emitter with life 0 and an endless set never ends",
         std::string(kStill) + R"(<emitter name="fx"><life>0</life><particleSet name="still">
             <time start="0" stop="0"/><particleNumber perSec="2"/></particleSet></emitter>
             <emitter name="stops"><life>0</life><particleSet name="still">
             <time start="0" stop="1"/><particleNumber perSec="2"/></particleSet></emitter>)",
         [](ParticleManagerTest&, ParticleManager& pm) {
             // A stop time of 0 means no end, so the set goes on and keeps the effect alive; with
             // stop 1 the second effect has an end.
             EXPECT_FALSE(ParticleEffectDef::EndsByItself(*pm.FindEffect(Hash("fx"))));
             EXPECT_TRUE(ParticleEffectDef::EndsByItself(*pm.FindEffect(Hash("stops"))));
             ParticleEffectInstance* endless = nullptr;
             ParticleEffectInstance* stops = nullptr;
             // The variable takes the result and is also registered as the handle, so the manager
             // can set it to null when the effect ends. The checks after the loop read just that.
             endless = pm.SpawnEffect(Hash("fx"), &endless, false);
             stops = pm.SpawnEffect(Hash("stops"), &stops, false);
             ASSERT_NE(stops, nullptr);
             for (int i = 0; i < 64 * 20; ++i)
                 pm.UpdateEffects(kStep, false);
             EXPECT_NE(endless, nullptr) << "still running after 20 s";
             EXPECT_EQ(stops, nullptr) << "a limited set lets a lifeless effect end";
             EXPECT_EQ(pm.GetLiveInstanceCount(), 1);
             pm.Reset();
             EXPECT_EQ(endless, nullptr) << "a reset clears the handles";
         }},
        {"with 119 instances in use a spawn is refused",
         std::string(kStill) + R"(<emitter name="fx"><particleSet name="still"/></emitter>)",
         [](ParticleManagerTest&, ParticleManager& pm) {
             for (int i = 0; i < 119; ++i)
                 ASSERT_NE(pm.SpawnEffect(Hash("fx"), nullptr, false), nullptr) << i;
             // Its address merely serves as a value that is neither null nor a pool slot, so that
             // a write to the handle would show.
             ParticleEffectInstance marker;
             ParticleEffectInstance* handle = &marker;
             EXPECT_EQ(pm.SpawnEffect(Hash("fx"), &handle, false), nullptr);
             EXPECT_EQ(handle, &marker) << "a full pool leaves the handle alone";
             EXPECT_EQ(pm.GetLiveInstanceCount(), 119);
             // Frees one slot, so that the next refusal is due to the unknown name and not to the
             // full pool. The two refusals treat the handle differently.
             pm.KillEffect(pm.GetLiveInstances());
             EXPECT_EQ(pm.SpawnEffect(Hash("nothing"), &handle, false), nullptr);
             EXPECT_EQ(handle, nullptr) << "an unknown name clears the handle";
         }},
        {"a local template follows its instance and stays put after KillEffect",
         R"(<particleTemplate name="local"><life>600</life><system>Local</system>
             <size startMin="4" startMax="4" endMin="4" endMax="4"/></particleTemplate>
             <emitter name="fx"><life>600</life><particleSet name="local"><particleNumber init="1"/></particleSet>
             </emitter>)",
         [](ParticleManagerTest& test, ParticleManager& pm) {
             ParticleEffectInstance* handle = nullptr;
             handle = pm.SpawnEffect(Hash("fx"), &handle, false);
             ASSERT_NE(handle, nullptr);
             handle->position[0] = 10.0f;
             handle->position[1] = 20.0f;
             std::vector<Quad> quads = test.Frame(kStep);
             ASSERT_EQ(quads.size(), 1u);
             EXPECT_FLOAT_EQ(quads[0].x, 10.0f);
             EXPECT_FLOAT_EQ(quads[0].y, 20.0f);
             handle->position[0] = 50.0f;
             handle->position[1] = 60.0f;
             // A pass without emission: the quad seen is the same particle, carried along by its
             // instance.
             quads = test.Pass(kStep);
             EXPECT_FLOAT_EQ(quads[0].x, 50.0f) << "it follows";
             // Remembers the slot, because KillEffect sets the registered handle to null.
             ParticleEffectInstance* killed = handle;
             pm.KillEffect(handle);
             EXPECT_EQ(handle, nullptr);
             // The next spawn takes the same pool slot and moves it away.
             ParticleEffectInstance* other = pm.SpawnEffect(Hash("fx"), nullptr, false);
             // The check is worth something only if the slot is reused: a particle still tied to
             // it would jump to -100.
             ASSERT_EQ(other, killed);
             other->position[0] = -100.0f;
             quads = test.Pass(kStep);
             // Still one quad, since the new effect has not emitted: UpdateEffects was not called
             // after its spawn.
             ASSERT_EQ(quads.size(), 1u);
             EXPECT_FLOAT_EQ(quads[0].x, 50.0f) << "it stays where it was in the world";
             EXPECT_FLOAT_EQ(quads[0].y, 60.0f);
         }},
        {"colour 31 on the 0-31 scale is 255",
         R"(<particleTemplate name="white"><life>60</life><size startMin="8" startMax="8" endMin="8" endMax="8"/>
             <color startMin="31 31 31 31" startMax="31 31 31 31"/></particleTemplate>
             <emitter name="fx"><particleSet name="white"><particleNumber init="1"/></particleSet></emitter>)",
         [](ParticleManagerTest& test, ParticleManager& pm) {
             // Only the start bounds are written in the file, yet all bounds are checked, because
             // a missing middle and end are filled from the start.
             for (const uint8_t* bound : pm.GetLibrary().templates[0].colour)
                 for (int c = 0; c < 4; ++c)
                     EXPECT_EQ(bound[c], 255);
             pm.SpawnEffect(Hash("fx"), nullptr, false);
             const std::vector<Quad> quads = test.Frame(kStep);
             ASSERT_EQ(quads.size(), 1u);
             // The vertices carry colour as floats from 0 to 255, not from 0 to 1.
             for (float channel : quads[0].first.colour)
                 EXPECT_FLOAT_EQ(channel, 255.0f);
         }},
        {"life 30 is half a second",
         R"(<particleTemplate name="short"><life>30</life></particleTemplate>
             <emitter name="fx"><particleSet name="short"><particleNumber init="1"/></particleSet></emitter>)",
         [](ParticleManagerTest& test, ParticleManager& pm) {
             // Lives in the file count sixtieths of a second: 30 / 60 = 0.5.
             EXPECT_FLOAT_EQ(pm.GetLibrary().templates[0].life, 0.5f);
             pm.SpawnEffect(Hash("fx"), nullptr, false);
             // This frame holds the first pass and the loop adds 31, so 32 steps of a 64th make
             // exactly 0.5 seconds. The particle survives these and is removed by the next pass.
             test.Frame(kStep);
             for (int i = 1; i < 32; ++i)
                 test.Pass(kStep);
             EXPECT_EQ(pm.GetLiveParticleCount(), 1u) << "alive through its half second";
             test.Pass(kStep);
             EXPECT_EQ(pm.GetLiveParticleCount(), 0u);
         }},
    };
    for (const EdgeCase& edge : cases)
    {
        SCOPED_TRACE(edge.name);
        // Drops what the previous case left, so each case starts with empty pools.
        particles.Release();
        ASSERT_TRUE(LoadBody(edge.body));
        // A failed ASSERT inside a check leaves that lambda only, so the remaining cases still
        // run.
        edge.check(*this, particles);
    }
}

// --- The particle file

// Every field of a template as written, and the defaults the format gives
// to what is left out.
TEST_F(ParticleManagerTest, TemplateFieldsAndTheirDefaults)
{
    // Nearly each number differs from its neighbours, so a value read into the wrong field shows
    // up. Some parts are left out on purpose, to test the defaults next to the given values.
    ASSERT_TRUE(LoadBody(R"(<particleTemplate name="full" useDepth="-1"><life>90</life><type>vortex</type>
            <system>Local</system><friction start="0.5 1 1.5" end="0.25 0.75 1"/>
            <gravity>1 -2 3</gravity><gravity_max>4 5 -6</gravity_max>
            <size startMin="2" startMax="4" endMin="10" endMax="20"/>
            <cycleX startMin="1" startMax="2"/><cycleY startMin="1" endMin="3" endMax="4"/>
            <spin startMin="-1" startMax="1" endMin="5" endMax="6"/><angle min="-30" max="45"/>
            <gridLock x="2.5" y="8"/>
            <rotateCycle start="10" endMax="20" speedStartMin="0.5" speedStartMax="1.5" offset="0.25"/>
            <color startMin="0 8 16 31" startMax="2 10 18 31" midMin="1 1 1 1" midMax="2 2 2 2"/>
            <SourceBlend>One</SourceBlend></particleTemplate>
        <particleTemplate name="bare"><friction start="0.5 0.5 0.5"/><gravity>0 -7 0</gravity></particleTemplate>)"));
    const ParticleTemplate& full = particles.GetLibrary().templates[0];
    EXPECT_EQ(full.nameHash, Hash("FULL")) << "names compare without case";
    EXPECT_FLOAT_EQ(full.life, 1.5f);
    // The file says "vortex" here and "Vortex" in the motion test; both have to be accepted.
    EXPECT_EQ(full.type, ParticleVortex);
    EXPECT_EQ(full.local, 1);
    EXPECT_EQ(full.useDepth, -1);
    EXPECT_FLOAT_EQ(full.frictionStart[2], 1.5f);
    EXPECT_FLOAT_EQ(full.frictionEnd[0], 0.25f);
    EXPECT_FLOAT_EQ(full.gravity[1], -2.0f);
    EXPECT_FLOAT_EQ(full.gravityMax[2], -6.0f);
    // In the order start, middle, end, with minimum before maximum. The middle is (2 + 10) / 2 = 6
    // and (4 + 20) / 2 = 12.
    const uint8_t sizes[6] = {2, 4, 6, 12, 10, 20};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(full.size[i], sizes[i]) << "size " << i << ": the middle is the average";
    // cycleX has no end in the file, so 1 and 2 appear twice. cycleY lacks startMax, which
    // switches the cycle off although its end values are given.
    const int16_t cycleX[4] = {1, 2, 1, 2};
    const int16_t spin[4] = {-1, 1, 5, 6};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(full.cycleX[i], cycleX[i]) << "the end repeats the start";
        EXPECT_EQ(full.cycleY[i], 0) << "no startMax: no cycle";
        EXPECT_EQ(full.spin[i], spin[i]);
    }
    EXPECT_EQ(full.angleMin, -30);
    EXPECT_EQ(full.angleMax, 45);
    EXPECT_FLOAT_EQ(full.gridX, 2.5f);
    EXPECT_FLOAT_EQ(full.gridY, 8.0f);
    // A plain "start" sets both the minimum and the maximum; a name with Min or Max sets one side.
    EXPECT_FLOAT_EQ(full.wobbleStartMin, 10.0f);
    EXPECT_FLOAT_EQ(full.wobbleStartMax, 10.0f);
    // endMax is written as 20, but endMin is not and so comes from the start, 10.
    EXPECT_FLOAT_EQ(full.wobbleEndMin, 10.0f) << "the end starts as the start";
    EXPECT_FLOAT_EQ(full.wobbleEndMax, 20.0f);
    EXPECT_FLOAT_EQ(full.wobbleSpeedStartMax, 1.5f);
    EXPECT_FLOAT_EQ(full.wobbleSpeedEndMin, 0.5f);
    EXPECT_FLOAT_EQ(full.wobbleOffsetMin, 0.25f);
    EXPECT_FLOAT_EQ(full.wobbleOffsetMax, 0.25f);
    // Bounds in the order startMax, startMin, midMax, midMin, endMax, endMin;
    // 8.226 to a step of the 0-31 scale.
    EXPECT_EQ(full.colour[0][0], 16);
    EXPECT_EQ(full.colour[1][2], 131);
    EXPECT_EQ(full.colour[2][0], 16) << "both mid bounds given";
    EXPECT_EQ(full.colour[3][3], 8);
    EXPECT_EQ(full.colour[4][1], 82) << "no end: the end is the start";
    EXPECT_EQ(full.colour[5][3], 255);
    EXPECT_FALSE(full.texture);
    EXPECT_FLOAT_EQ(full.aspect, 1.0f);

    const ParticleTemplate& bare = particles.GetLibrary().templates[1];
    // The file gives a start of 0.5 but no end, so the whole element is ignored and the default of
    // 1 stays.
    EXPECT_FLOAT_EQ(bare.frictionStart[0], 1.0f) << "friction needs both ends";
    EXPECT_FLOAT_EQ(bare.gravityMax[1], -7.0f) << "gravity_max defaults to gravity";
    EXPECT_EQ(bare.type, ParticlePoint);
    EXPECT_EQ(bare.local, 0);
    EXPECT_FLOAT_EQ(bare.wobbleOffsetMax, 1.0f);
    EXPECT_EQ(bare.useDepth, 0);
}

// --- The pool

TEST_F(ParticleManagerTest, ExactlyThePoolIsAliveAtOnce)
{
    // Five sets of 255 ask for 1275 particles in one step, more than the 1023 the pool holds, so
    // it runs dry in the middle of the emission.
    std::string emitter = "<emitter name=\"flood\">";
    for (int i = 0; i < 5; ++i)
        emitter += "<particleSet name=\"still\"><particleNumber init=\"255\"/></particleSet>";
    emitter += "</emitter><emitter name=\"more\"><particleSet name=\"still\"><particleNumber init=\"3\"/></particleSet></emitter>";
    ASSERT_TRUE(LoadBody(std::string(kStill) + emitter));

    particles.SpawnEffect(Hash("flood"), nullptr, false);
    particles.UpdateEffects(kStep, false);
    EXPECT_EQ(particles.GetLiveParticleCount(), 1023u);
    EXPECT_EQ(particles.GetFreeParticleCount(), 0u);

    particles.SpawnEffect(Hash("more"), nullptr, false);
    particles.UpdateEffects(kStep, false);
    EXPECT_EQ(particles.GetLiveParticleCount(), 1023u) << "an empty pool emits nothing";
    // All of the pool has to reach the callback as well, in however many calls the pass makes.
    EXPECT_EQ(Pass(kStep).size(), 1023u);

    particles.Reset();
    EXPECT_EQ(particles.GetLiveParticleCount(), 0u);
    // Together with the counts above this shows that a reset returns each particle and instance,
    // so none leaks from the pools.
    EXPECT_EQ(particles.GetFreeParticleCount(), 1023u);
    EXPECT_EQ(particles.GetLiveInstanceCount(), 0);
    EXPECT_EQ(particles.GetFreeInstanceCount(), EffectInstancePool::kCapacity);
}

// Sizes and every other draw come from the engine's seeded generator: the C
// library's generator has no say, and a seed replays the same particles.
TEST_F(ParticleManagerTest, SeededRunsRepeat)
{
    ASSERT_TRUE(LoadBody(R"(<particleTemplate name="spray"><life>120</life><gravity>0 -100 0</gravity>
        <size startMin="5" startMax="60" endMin="1" endMax="30"/><angle min="0" max="360"/>
        <color startMin="10 0 0 31" startMax="31 31 31 31"/></particleTemplate>
        <emitter name="fx"><particleSet name="spray"><particleNumber init="40"/>
        <velocity min="-50 0 0" max="50 100 0"/></particleSet></emitter>)"));
    // Resets before seeding and spawning, so that two runs start from the same empty pools and
    // draw in the same order. The trace holds four numbers per quad: its centre, one corner and
    // one colour channel.
    auto run = [&](uint64_t seed, unsigned cSeed) {
        particles.Reset();
        Pelvane::RandomGenerator::Global().Seed(seed);
        std::srand(cSeed);
        particles.SpawnEffect(Hash("fx"), nullptr, false);
        std::vector<float> trace;
        for (int frame = 0; frame < 10; ++frame)
            for (const Quad& quad : Frame(1.0f / 60.0f))
                for (float value : {quad.x, quad.y, quad.first.position[0], quad.first.colour[0]})
                    trace.push_back(value);
        return trace;
    };
    const std::vector<float> first = run(99, 1);
    // 40 particles, 10 frames and 4 values make 1600. The life of 120 is two seconds, so none dies
    // within the ten frames and the count stays exact.
    ASSERT_EQ(first.size(), 40u * 10u * 4u);
    // Compares the floats exactly: with the same engine seed, the other C seed must not change a
    // single value.
    EXPECT_EQ(run(99, 12345), first);
    EXPECT_NE(run(100, 1), first);

    // The sizes drawn between their bounds differ from particle to particle.
    run(99, 1);
    std::vector<int16_t> sizes;
    // The particles of a template form a list linked by index. It begins at firstParticle, and
    // index 0 marks its end, so 0 is not a usable particle.
    for (uint32_t i = particles.GetLibrary().templates[0].firstParticle; i != 0; i = particles.GetParticle(i)->next)
        sizes.push_back(particles.GetParticle(i)->sizeStart);
    ASSERT_EQ(sizes.size(), 40u);
    EXPECT_NE(*std::min_element(sizes.begin(), sizes.end()), *std::max_element(sizes.begin(), sizes.end()));
    for (int16_t size : sizes)
    {
        // The bounds are those of startMin and startMax; both ends are allowed.
        EXPECT_GE(size, 5);
        EXPECT_LE(size, 60);
    }
}

// --- Faults of the particle file and of odd data

TEST_F(ParticleManagerTest, AnUnreadableFileGivesUpWithAnError)
{
    // A good file is loaded first, so that the checks after the first failure prove that the old
    // effects were thrown away and not merely that none were there.
    ASSERT_TRUE(LoadBody(std::string(kStill) + R"(<emitter name="fx"><particleSet name="still"/></emitter>)"));
    ASSERT_TRUE(particles.HasEffect(Hash("fx")));

    // One file without content and one whose XML breaks off with tags still open.
    for (const char* text : {"", "<particle_file><body><emitter name=\"fx\"></body>"})
    {
        SCOPED_TRACE(text);
        WriteText("particles/broken.xml", text);
        // A new capture for each text, so an error logged for the first cannot satisfy the check
        // for the second.
        PelvaneTest::LogCapture log;
        EXPECT_FALSE(particles.Load("particles", "particles/broken.xml"));
        EXPECT_TRUE(log.Contains("particles/broken.xml", Pelvane::LogLevel::Error));
        EXPECT_FALSE(particles.HasEffect(Hash("fx"))) << "the set is empty";
        EXPECT_TRUE(particles.GetLibrary().templates.empty());
        EXPECT_EQ(particles.SpawnEffect(Hash("fx"), nullptr, false), nullptr);
    }
    PelvaneTest::LogCapture log;
    EXPECT_FALSE(particles.Load("particles", "particles/missing.xml"));
    EXPECT_TRUE(log.Contains("particles/missing.xml", Pelvane::LogLevel::Error));
}

TEST_F(ParticleManagerTest, LifelessParticlesDieAtOnce)
{
    // One template has a life of 0 and the other gives none; both count as lifeless. The speed
    // changes from 1 to 3 over the life, and spreading that over a life of 0 must not give an
    // infinite rate.
    ASSERT_TRUE(LoadBody(R"(<particleTemplate name="none"><life>0</life>
        <rotateCycle speedStart="1" speedEnd="3" start="10"/></particleTemplate>
        <particleTemplate name="unset"/>
        <emitter name="fx"><particleSet name="none"><particleNumber init="3"/></particleSet>
        <particleSet name="unset"><particleNumber init="3"/></particleSet></emitter>)"));
    particles.SpawnEffect(Hash("fx"), nullptr, false);
    particles.UpdateEffects(kStep, false);
    // Emission does not look at the life, so all six exist until the first pass removes them.
    ASSERT_EQ(particles.GetLiveParticleCount(), 6u);
    // A freshly loaded pool hands out its particles from index 1 upwards, so these are the six
    // just emitted.
    for (uint32_t i = 1; i <= 6; ++i)
        EXPECT_TRUE(std::isfinite(particles.GetParticle(i)->wobbleAccel));
    EXPECT_TRUE(Pass(kStep).empty()) << "nothing is drawn";
    EXPECT_EQ(particles.GetLiveParticleCount(), 0u);
    EXPECT_EQ(particles.GetFreeParticleCount(), 1023u);
}

TEST_F(ParticleManagerTest, LongEmitterNamesAreCutToFit)
{
    // Longer than the fixed name buffer of an effect, so the stored name has to be shortened.
    const std::string name(100, 'n');
    PelvaneTest::LogCapture log;
    ASSERT_TRUE(LoadBody(std::string(kStill) + "<emitter name=\"" + name + "\"><particleSet name=\"still\"/></emitter>"));
    const ParticleEffectDef* def = particles.FindEffect(Hash(name));
    ASSERT_NE(def, nullptr) << "found by the hash of its whole name";
    // One character less than the buffer size, which leaves room for the closing zero. Lookup is
    // not affected, as the hash is taken from the full name.
    EXPECT_EQ(std::string(def->name), name.substr(0, ParticleEffectDef::kNameSize - 1));
    EXPECT_TRUE(log.Contains("longer than", Pelvane::LogLevel::Warning));
}

// An effect that runs out by itself lets go of its local particles too: a
// later effect in the same pool slot must not carry them along.
TEST_F(ParticleManagerTest, AnEffectThatRunsOutLeavesItsParticlesInPlace)
{
    ASSERT_TRUE(LoadBody(R"(<particleTemplate name="local"><life>600</life><system>Local</system></particleTemplate>
        <emitter name="fx"><life>2</life><particleSet name="local"><particleNumber init="1"/></particleSet></emitter>)"));
    ParticleEffectInstance* handle = nullptr;
    handle = particles.SpawnEffect(Hash("fx"), &handle, false);
    ASSERT_NE(handle, nullptr);
    // Kept because the handle turns null when the effect ends, and the slot has to be recognised
    // afterwards.
    ParticleEffectInstance* slot = handle;
    handle->position[0] = 30.0f;
    // A life of 2 is 2 / 60 = 0.033 seconds, and four steps of a 64th are 0.0625, so the effect
    // has to end within the loop. The other condition stops the loop once it has.
    for (int i = 0; i < 4 && handle != nullptr; ++i)
        Frame(kStep);
    ASSERT_EQ(handle, nullptr) << "a two-frame effect ran out";
    ParticleEffectInstance* next = particles.SpawnEffect(Hash("fx"), nullptr, false);
    // Without the same slot the test would prove nothing, since the particle could not be pulled
    // to -100.
    ASSERT_EQ(next, slot);
    next->position[0] = -100.0f;
    // A pass alone, so the new effect has not emitted and the quad belongs to the old one.
    const std::vector<Quad> quads = Pass(kStep);
    ASSERT_FALSE(quads.empty());
    EXPECT_FLOAT_EQ(quads[0].x, 30.0f);
}

// --- Motion

// A vortex particle starts off so that it reaches the emission point as it
// dies; a direction particle is turned along its flight.
TEST_F(ParticleManagerTest, VortexAndDirectionParticles)
{
    // No gravity and equal velocity bounds, so the positions can be worked out by hand.
    ASSERT_TRUE(LoadBody(R"(<particleTemplate name="vortex"><life>60</life><type>Vortex</type></particleTemplate>
        <particleTemplate name="aimed"><life>60</life><type>Direction</type></particleTemplate>
        <emitter name="in"><particleSet name="vortex"><particleNumber init="1"/>
        <velocity min="100 0 0" max="100 0 0"/></particleSet></emitter>
        <emitter name="aim"><particleSet name="aimed"><particleNumber init="1"/>
        <velocity min="100 0 0" max="100 0 0"/></particleSet></emitter>)"));
    particles.SpawnEffect(Hash("in"), nullptr, false);
    particles.SpawnEffect(Hash("aim"), nullptr, false);
    particles.UpdateEffects(kStep, false);
    const ParticleTemplate& vortex = particles.GetLibrary().templates[0];
    const ParticleTemplate& aimed = particles.GetLibrary().templates[1];
    // The velocity is 100 and the life one second, so the particle starts at -0.5 * 100 * 1 = -50.
    EXPECT_FLOAT_EQ(particles.GetParticle(vortex.firstParticle)->position[0], -50.0f)
        << "half the velocity times the life behind the point";
    const Particle* turned = particles.GetParticle(aimed.firstParticle);
    // Angles are 16-bit fractions of a turn: 65536 is a full circle, so a quarter is 16384.
    EXPECT_EQ(turned->angle, 16384) << "+x is a quarter turn from +y";
    EXPECT_NEAR(turned->rotation[0], 0.0f, 1e-3f);
    EXPECT_NEAR(turned->rotation[2], 1.0f, 1e-3f);
    // 64 steps make one second, the particle's whole life. At the stored speed of 50 units a
    // second it covers the 50 units to the emission point and can still be read, as its removal
    // would come with the next pass.
    for (int i = 0; i < 64; ++i)
        Pass(kStep);
    EXPECT_NEAR(particles.GetParticle(vortex.firstParticle)->position[0], 0.0f, 1e-3f);
}

// In a versus game on one device a mirrorable effect turns a quarter turn
// towards the player on its side and shrinks to the half screen.
TEST_F(ParticleManagerTest, MirrorableEffectsTurnInLocalVersus)
{
    ASSERT_TRUE(LoadBody(R"(<particleTemplate name="t"><life>60</life><gravity>0 -100 0</gravity></particleTemplate>
        <emitter name="fx"><particleSet name="t"><particleNumber init="1"/>
        <velocity min="0 40 0" max="0 40 0"/></particleSet></emitter>)"));
    // Static so that the lambda can read it without a capture; each case changes it before
    // spawning.
    static bool versus = false;
    particles.SetLocalVersusQuery([] { return versus; });
    // Mirrored velocities and gravity scale with the half screen's aspect.
    const float k = GetVirtualScreenWidth() * 0.5f / GetVirtualScreenHeight();
    struct Case
    {
        bool versus;
        bool mirrorable;
        float x;
        float velocity[2];
        float gravity[2];
        uint16_t angle;
    };
    // The file's 40 is stored as 20. The turn brings k in twice for velocity and once for gravity:
    // with k = 0.75, for example, 20 becomes 11.25 and 100 becomes 75. The sign follows the side,
    // and 49152 is three quarters of a turn. If either flag is off nothing changes.
    const Case cases[] = {
        {false, true, 100.0f, {0.0f, 20.0f}, {0.0f, -100.0f}, 0},
        {true, false, 100.0f, {0.0f, 20.0f}, {0.0f, -100.0f}, 0},
        {true, true, 100.0f, {-20.0f * k * k, 0.0f}, {100.0f * k, 0.0f}, 49152},
        {true, true, -100.0f, {20.0f * k * k, 0.0f}, {-100.0f * k, 0.0f}, 16384},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "versus " << c.versus << " mirrorable " << c.mirrorable << " x " << c.x);
        // Leaves the template's list empty, so that firstParticle below is the particle of this
        // case.
        particles.Reset();
        versus = c.versus;
        ParticleEffectInstance* instance = particles.SpawnEffect(Hash("fx"), nullptr, c.mirrorable);
        ASSERT_NE(instance, nullptr);
        // The side is judged when the particle is emitted, so the position can be set after the
        // spawn but has to be set before UpdateEffects.
        instance->position[0] = c.x;
        particles.UpdateEffects(kStep, false);
        const Particle* p = particles.GetParticle(particles.GetLibrary().templates[0].firstParticle);
        ASSERT_NE(p, nullptr);
        EXPECT_FLOAT_EQ(p->velocity[0], c.velocity[0]);
        EXPECT_FLOAT_EQ(p->velocity[1], c.velocity[1]);
        EXPECT_FLOAT_EQ(p->gravity[0], c.gravity[0]);
        EXPECT_FLOAT_EQ(p->gravity[1], c.gravity[1]);
        EXPECT_EQ(p->angle, c.angle);
    }
}

TEST_F(ParticleManagerTest, PausedParticlesHoldStillUnlessTheirEffectRunsWhilePaused)
{
    ASSERT_TRUE(LoadBody(R"(<particleTemplate name="moving"><life>600</life></particleTemplate>
        <emitter name="fx"><life>600</life><particleSet name="moving"><particleNumber init="1"/>
        <velocity min="64 0 0" max="64 0 0"/></particleSet></emitter>)"));
    ParticleEffectInstance* held = particles.SpawnEffect(Hash("fx"), nullptr, false);
    ParticleEffectInstance* running = particles.SpawnEffect(Hash("fx"), nullptr, false);
    // Marks one of two otherwise equal effects; its particle takes this over when it is emitted
    // and goes on moving in a paused pass.
    running->runsWhilePaused = 1;
    // Since the velocity has no y part, this height stays exact and tells the two quads apart
    // below.
    running->position[1] = 10.0f;
    particles.UpdateEffects(kStep, false);
    ASSERT_NE(held, nullptr);
    // A pass shows a particle where it stood before that pass moved it, so the motion of the first
    // paused pass is seen in the second: 32 / 64 = 0.5 units for the running one.
    Pass(kStep, true);
    const std::vector<Quad> quads = Pass(kStep, true);
    ASSERT_EQ(quads.size(), 2u);
    for (const Quad& quad : quads)
    {
        // The stored velocity is half the drawn one: 32 units a second.
        const float expected = quad.y == 10.0f ? 32.0f * kStep : 0.0f;
        EXPECT_FLOAT_EQ(quad.x, expected) << "y " << quad.y;
    }
}

TEST_F(ParticleManagerTest, ThePushCentreDrivesNearbyParticlesAway)
{
    ASSERT_TRUE(LoadBody(std::string(kStill) + R"(<emitter name="fx"><particleSet name="still">
        <particleNumber init="1"/></particleSet></emitter>)"));
    // With a radius of 50 around the origin, the first lies inside and the second outside.
    const float starts[2] = {10.0f, 90.0f};
    for (float x : starts)
    {
        ParticleEffectInstance* instance = particles.SpawnEffect(Hash("fx"), nullptr, false);
        instance->position[0] = x;
    }
    particles.UpdateEffects(kStep, false);
    // Switched on after the emission, so both particles start exactly where they were put.
    particles.pushRadius = 50.0f;
    particles.pushStrength = 1.0f;
    // Applies the push; the moved position appears in the quads of the next pass.
    Pass(kStep);
    const std::vector<Quad> quads = Pass(kStep);
    ASSERT_EQ(quads.size(), 2u);
    for (const Quad& quad : quads)
    {
        // Tells the particles apart by place, so the test does not depend on the order of the
        // quads.
        if (quad.x < 50.0f)
            EXPECT_GT(quad.x, 10.0f) << "inside the radius: pushed outwards";
        else
            EXPECT_FLOAT_EQ(quad.x, 90.0f) << "outside the radius: untouched";
    }
}

} // namespace
