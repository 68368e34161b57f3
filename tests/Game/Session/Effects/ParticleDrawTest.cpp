// The particle system on a GL context: the game's own particle file with its
// rasterised textures, and particles drawn and read back.
#include "Game/Session/Effects/ParticleManager.h"

#include "support/Graphics/GLTestContext.h"
#include "support/LogCapture.h"

#include "Core/Math/Colour.h"
#include "Core/Math/Matrix4.h"
#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Files/TempFolder.h"
#include "Image/TextureManager.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Device/ShaderManager.h"
#include "Render/Drawing/RenderTransforms.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

// Effects are spawned and looked up by this hash, not by their text.
uint32_t Hash(const std::string& name)
{
    return HashString(name.c_str(), static_cast<unsigned>(name.size()));
}

// The GL window with the render device on it, the shaders from the source
// tree, the build's data folder (particle file and textures) and a temporary
// folder for the test's own files, which wins over the others.
class ParticleDrawTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        // Has to come first, because the folder mounted below belongs to the base class.
        TempFolderTest::SetUp();
        gl = GLTestContext::Get();
        ASSERT_NE(gl, nullptr) << GLTestContext::LastError();
        FileSystemRegistry& registry = FileSystemRegistry::GetInstance();
        for (const std::string& root : {std::string(PELVANE_SOURCE_DIR "/Data"), std::string(PELVANE_BINARY_DIR "/data"),
                                        folder.string()})
        {
            auto* fs = new NativeFileSystem;
            fs->SetRoot(root.c_str(), true);
            // The last argument is 0, 1 and 2 in mount order, so the temporary folder, mounted
            // last, has the highest number; this is what lets it win.
            registry.Mount(fs, 0, static_cast<int32_t>(mounted.size()));
            mounted.push_back(fs);
        }
        // The render device is one object for the whole process, so it is initialised by the first
        // test here and later tests reuse it. The texture manager, by contrast, is started and
        // shut down around each test.
        static bool ready = false;
        if (!ready)
        {
            ready = true;
            RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
            device.SetGLView(gl);
            device.Initialise(0, 0, 0);
        }
        TextureManager::GetInstance().Init();
        // A fixed seed makes the random draws, and so the pictures, the same in each run.
        RandomGenerator::Global().Seed(3);
    }

    void TearDown() override
    {
        // The templates hold textures, so the particles let go of them before the texture manager
        // shuts down. The file systems go after both, and the base class, which owns the folder,
        // comes last.
        particles.Release();
        TextureManager::GetInstance().Shutdown();
        for (IFileSystem* fs : mounted)
            FileSystemRegistry::GetInstance().Unmount(fs);
        TempFolderTest::TearDown();
    }

    // Draws pass 1 of the particles on black, the window showing -32 to 32
    // units both ways, and keeps what the frame shows (RGBA, bottom row first).
    void DrawFrame()
    {
        RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
        device.SetGLView(gl);
        device.SetClearColour(Colour::Black);
        device.SetDepthTest(false);
        device.SetCullMode(CullNone);
        ShaderManager::GetInstance().UnbindProgram();
        RenderTransforms& transforms = RenderTransforms::GetInstance();
        Matrix4 projection = Matrix4::Identity();
        // Scales half the window's width in units to 1 in clip space, so one unit covers one
        // pixel. Positions and sizes in the test's XML can therefore be read as pixels.
        projection.m[0] = 2.0f / GLTestContext::DefaultWidth;
        projection.m[5] = 2.0f / GLTestContext::DefaultHeight;
        transforms.SetMatrix(RenderTransforms::ProjectionSlot, projection);
        transforms.LoadIdentity(RenderTransforms::ViewSlot);
        transforms.Apply(false);
        device.BeginFrame();
        // This both advances the particles by a sixtieth of a second and draws them. The 1 selects
        // the pass, which leaves out a template with useDepth 1.
        particles.UpdateAndDraw(1.0f / 60.0f, false, 1);
        // Read before the scene and frame are ended, while the drawn picture is still in the
        // buffer.
        frame = gl->ReadPixels(0, 0, GLTestContext::DefaultWidth, GLTestContext::DefaultHeight);
        device.EndScene();
        device.EndFrame();
    }

    // A pixel at a position in units (origin at the window's centre).
    std::array<uint8_t, 4> At(int x, int y) const
    {
        // Rows run from the bottom, four bytes to a pixel. In the 64 by 64 window (-16, 0) is row
        // 32, column 16, so the index is (32 * 64 + 16) * 4 = 8256. Valid positions run from -32
        // to 31; nothing checks them.
        const size_t index = (static_cast<size_t>(y + GLTestContext::DefaultHeight / 2) * GLTestContext::DefaultWidth +
                              static_cast<size_t>(x + GLTestContext::DefaultWidth / 2)) * 4;
        return {frame[index], frame[index + 1], frame[index + 2], frame[index + 3]};
    }

    GLTestContext* gl = nullptr;
    std::vector<IFileSystem*> mounted;
    // Filled by DrawFrame, which has to run before At is used.
    std::vector<uint8_t> frame;
    ParticleManager particles;
};

TEST_F(ParticleDrawTest, ParticlesDrawWhereTheyAreInTheirColour)
{
    // Equal minimum and maximum values take chance out of sizes and colours. The white template is
    // 60 units wide, enough to reach across both other quads if it were drawn in this pass.
    WriteText("particles/test.xml", R"(<particle_file><body>
        <particleTemplate name="plain"><life>600</life><size startMin="12" startMax="12" endMin="12" endMax="12"/>
            <color startMin="31 0 0 31" startMax="31 0 0 31"/></particleTemplate>
        <particleTemplate name="textured"><life>600</life><texture>glow</texture>
            <size startMin="20" startMax="20" endMin="20" endMax="20"/>
            <color startMin="0 31 0 31" startMax="0 31 0 31"/></particleTemplate>
        <particleTemplate name="later" useDepth="1"><life>600</life>
            <size startMin="60" startMax="60" endMin="60" endMax="60"/>
            <color startMin="31 31 31 31" startMax="31 31 31 31"/></particleTemplate>
        <emitter name="red"><particleSet name="plain"><particleNumber init="1"/></particleSet></emitter>
        <emitter name="green"><particleSet name="textured"><particleNumber init="1"/></particleSet></emitter>
        <emitter name="white"><particleSet name="later"><particleNumber init="1"/></particleSet></emitter>
        </body></particle_file>)");
    ASSERT_TRUE(particles.Load("particles", "particles/test.xml"));
    ParticleEffectInstance* red = particles.SpawnEffect(Hash("red"), nullptr, false);
    ParticleEffectInstance* green = particles.SpawnEffect(Hash("green"), nullptr, false);
    ASSERT_NE(particles.SpawnEffect(Hash("white"), nullptr, false), nullptr);
    ASSERT_TRUE(red && green);
    // Set between spawning and UpdateEffects, because the particles are emitted there and take
    // their place from the effect at that moment.
    red->position[0] = -16.0f;
    green->position[0] = 16.0f;
    particles.UpdateEffects(1.0f / 60.0f, false);
    DrawFrame();

    // The red quad is 12 wide around -16, so it covers -22 to -10; the probe at -8 further down
    // lies just outside.
    const auto left = At(-16, 0);
    EXPECT_GT(left[0], 240);
    EXPECT_LT(left[1], 16);
    const auto right = At(16, 0);
    EXPECT_GT(right[1], 200) << "the glow's opaque middle, tinted green";
    EXPECT_LT(right[0], 16);
    // The green quad is 20 wide around 16 and ends at 26, so this pixel is still inside it, at its
    // faded edge.
    const auto rim = At(16 + 9, 0);
    EXPECT_LT(rim[1], right[1] / 2) << "the glow fades towards its rim";
    EXPECT_LT(At(-16 + 8, 0)[0], 16) << "a 12-unit quad ends 6 units from its centre";
    const auto corner = At(-30, 30);
    EXPECT_EQ(corner[0] + corner[1] + corner[2], 0) << "the template of another pass is not drawn";
}

// The game's particle file: every effect the game starts is there, every
// template finds its texture, and effects end by themselves unless they are
// trails (which their owners kill).
TEST_F(ParticleDrawTest, TheGamesParticleFileLoads)
{
    // Created before the load, so that warnings raised while loading are counted.
    PelvaneTest::LogCapture log;
    std::vector<std::string> names;
    // The templates themselves are known by hash, so the names are asked for separately. They come
    // in template order, which the size check and the shared index below rely on.
    ASSERT_TRUE(particles.Load("particles", "particles/particles.xml", &names));
    EXPECT_EQ(log.Count(LogLevel::Warning), 0) << log.Last();
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << log.Last();

    const std::vector<ParticleTemplate>& templates = particles.GetLibrary().templates;
    ASSERT_EQ(names.size(), templates.size());
    for (size_t i = 0; i < templates.size(); ++i)
    {
        EXPECT_TRUE(templates[i].texture) << names[i];
        EXPECT_GT(templates[i].life, 0.0f) << names[i];
        if (names[i] == "crit_spark")
        {
            EXPECT_FLOAT_EQ(templates[i].aspect, 0.25f) << "the spark picture is 16 x 64";
        }
    }

    // The toy game's too: the throw's burst on each side, the thrown fruit's
    // trails and the dragon fruit's.
    std::vector<std::string> trails = {"fruit_flight", "blue_fruit_flight", "scorex2_trail",
                                       "red_trail",    "blue_trail",        "super_pomegranate_trail"};
    std::vector<std::string> bursts = {"crit_hit", "crit_hit_stars", "plus_3", "plus_3_red",
                                       "red_bomb_deploy", "blue_bomb_deploy"};
    // Each fruit adds one trail and two bursts, which makes 12 trails and 18 bursts in all.
    for (const char* fruit : {"apple", "banana", "strawberry", "watermelon", "peach", "coconut"})
    {
        trails.push_back(std::string(fruit) + "_trail");
        bursts.push_back(std::string(fruit) + "_sliced");
        bursts.push_back(fruit);
    }
    // Declared outside the loops because the manager keeps its address and writes null there when
    // the effect ends or is reset. It has to stay alive as long as an effect may refer to it.
    ParticleEffectInstance* handle = nullptr;
    for (const std::vector<std::string>* list : {&trails, &bursts})
    {
        for (const std::string& name : *list)
        {
            const ParticleEffectDef* def = particles.FindEffect(Hash(name));
            ASSERT_NE(def, nullptr) << name;
            // Which list the name came from decides what is expected: bursts end by themselves,
            // trails do not.
            EXPECT_EQ(ParticleEffectDef::EndsByItself(*def), list == &bursts) << name;
            // Clears the previous effect's particles, so the count below belongs to this effect
            // alone.
            particles.Reset();
            handle = particles.SpawnEffect(def->nameHash, &handle, false);
            // Thirty steps of a sixtieth make half a second. No pass is run, and particles age in
            // a pass, so the count below covers what was emitted even if the effect has ended.
            for (int frame = 0; frame < 30; ++frame)
                particles.UpdateEffects(1.0f / 60.0f, false);
            EXPECT_GT(particles.GetLiveParticleCount(), 0u) << name << " shows something in half a second";
            EXPECT_EQ(handle == nullptr, list == &bursts) << name;
        }
    }
    particles.Reset();
    EXPECT_EQ(handle, nullptr);
}

} // namespace
