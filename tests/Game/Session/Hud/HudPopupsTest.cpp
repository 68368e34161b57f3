// The popup pool and its popups, with the build's own art loaded through
// the texture cache, drawn into a hidden GL window, and the combo sounds
// played through the game sound pool on OpenAL's null driver.
#include "support/Graphics/GLTestContext.h"
#include "support/LogCapture.h"

#include "Audio/Mixing/MixerOutput.h"
#include "Audio/Sounds/SoundManager.h"
#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Hud/HudControlList.h"
#include "Game/Session/Hud/HudHooks.h"
#include "Game/Session/Hud/HudPopups.h"
#include "Game/Session/Hud/MissControl.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Image/TextureManager.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Drawing/RenderTransforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using Pelvane::SmartPtr;
using Pelvane::Texture;

namespace
{

// Checks the fixed pool of popup controls: which entry is handed out, what each kind of popup
// shows, how its clock runs and what it sounds like. The fixture mounts the data folders, starts
// the texture, render and sound services, and makes a control list with the pool inside it. A test
// takes an entry with AcquireSlot, fills it through a Show method, steps the list by frames of
// this length and reads the entry's fields back. The random generator, game_work and the services
// are global, so set-up gives them known values and tear-down takes things apart in a fixed order.
constexpr float kFrame = 1.0f / 60.0f;

class HudPopupsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gl = GLTestContext::Get();
        // A fatal failure here makes GoogleTest skip the test body, so the tests themselves can
        // rely on a GL context.
        ASSERT_NE(gl, nullptr) << GLTestContext::LastError();
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        Pelvane::FileSystemRegistry& registry = Pelvane::FileSystemRegistry::GetInstance();
        source = new Pelvane::NativeFileSystem();
        source->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
        registry.Mount(source, 0, 0);
        built = new Pelvane::NativeFileSystem();
        built->SetRoot(PELVANE_BINARY_DIR "/data", true);
        registry.Mount(built, 0, 1);
        // The render device is a singleton that outlives each test, so it gets its view and
        // initialisation once per process, while the other services start and stop with every
        // test.
        static bool ready = false;
        if (!ready)
        {
            ready = true;
            Pelvane::RenderDeviceGLES& device = Pelvane::RenderDeviceGLES::GetInstance();
            device.SetGLView(gl);
            device.Initialise(0, 0, 0);
        }
        Pelvane::TextureManager::GetInstance().Init();
        Pelvane::SoundManager::GetInstance().Start();
        // Made once the sound manager has started and released before it shuts down. The fixture
        // owns the pool; game_work holds only a raw pointer to it.
        sounds = std::make_unique<GameSoundPool>();
        game_work.soundPool = sounds.get();
        game_work.gameMode = 0;
        game_work.paused = 0;
        // A fixed seed makes every run draw the same random numbers, whichever tests ran before.
        Pelvane::RandomGenerator::Global().Seed(1234);
        list = new HudControlList();
        // The list must exist first, because the pool puts its entries into it.
        HudPopups::Create(HudPopups::kGameCount, list);
    }

    void TearDown() override
    {
        // The list goes before the pool, and game_work lets go of the sound pool before it is
        // freed, so no global is left pointing at a deleted object. The file systems come off
        // last, in the reverse of the order they were mounted.
        delete list;
        HudPopups::Destroy();
        game_work.soundPool = nullptr;
        game_work.gameMode = 0;
        game_work.paused = 0;
        sounds.reset();
        Pelvane::SoundManager::GetInstance().Shutdown();
        Pelvane::MixerOutput::SetInstance(nullptr);
        Pelvane::TextureManager::GetInstance().Shutdown();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(built);
        Pelvane::FileSystemRegistry::GetInstance().Unmount(source);
    }

    // A fresh pool in the same list: every entry idle again.
    void FreshPool() { HudPopups::Create(HudPopups::kGameCount, list); }

    // A fresh sound pool: every voice free again.
    void FreshSounds()
    {
        game_work.soundPool = nullptr;
        // Resetting first destroys the old pool before the new one is built; a plain assignment
        // would have both alive for a moment. The global pointer is null in between.
        sounds.reset();
        sounds = std::make_unique<GameSoundPool>();
        game_work.soundPool = sounds.get();
    }

    // The name hashes of the busy voices.
    std::vector<uint32_t> Heard() const
    {
        // Listed in voice order, one hash per busy voice, so a sound playing twice would appear
        // twice.
        std::vector<uint32_t> hashes;
        for (const GameSoundVoice& voice : sounds->voices)
            if (voice.free == 0)
                hashes.push_back(voice.nameHash);
        return hashes;
    }

    static SmartPtr<Texture> Cached(const std::string& name)
    {
        // Tests compare the returned pointer with a popup's own texture, which works because the
        // cache gives one object for one name.
        return Pelvane::TextureManager::GetInstance().GetTexture(("textures/" + name).c_str());
    }

    static uint32_t Hash(const char* name)
    {
        return Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
    }

    // One render pass 1 of the list, as the game's render draws it.
    void DrawFrame()
    {
        // Draws without updating the list, so popup clocks stand still however many frames are
        // drawn.
        Pelvane::RenderDeviceGLES& device = Pelvane::RenderDeviceGLES::GetInstance();
        device.BeginFrame();
        list->Draw(1);
        device.EndScene();
        device.EndFrame();
    }

    GLTestContext* gl = nullptr;
    Pelvane::NativeFileSystem* source = nullptr;
    Pelvane::NativeFileSystem* built = nullptr;
    std::unique_ptr<GameSoundPool> sounds;
    // Owned by the fixture. A test that deletes it early must set it to null, or tear-down would
    // delete it again.
    HudControlList* list = nullptr;
};

TEST_F(HudPopupsTest, AllBusyRefillsTheEntryHandedOutLast)
{
    for (int i = 0; i < HudPopups::kGameCount; ++i)
    {
        MissControl* entry = HudPopups::AcquireSlot();
        // A new pool hands out its entries in index order, provided each one is shown before the
        // next is asked for.
        ASSERT_EQ(entry, HudPopups::GetEntry(i));
        // Spreads the twelve crosses from -200 to 185, 35 apart, so that no two share a spot.
        const float pos[3] = {-200.0f + 35.0f * static_cast<float>(i), 0.0f, 0.0f};
        entry->ShowTexture(pos, 0, nullptr);
        EXPECT_EQ(entry->active, 1);
    }
    EXPECT_EQ(list->GetCount(), 12u);

    // All twelve are active now, so there is no idle entry to find and the cursor stays on the
    // last one, 11, whose cross gets replaced.
    MissControl* refilled = HudPopups::AcquireSlot();
    EXPECT_EQ(refilled, HudPopups::GetEntry(11));
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    refilled->ShowCritical(centre, 0);
    const SmartPtr<Texture> critical = Cached("critical.tex");
    ASSERT_TRUE(critical);
    EXPECT_EQ(refilled->texture.Get(), critical.Get());
    EXPECT_FLOAT_EQ(refilled->timeLeft, 1.81f);
    EXPECT_EQ(refilled->moving, 1);
    // The others keep showing their crosses.
    EXPECT_EQ(HudPopups::GetEntry(0)->texture.Get(), MissControl::GetCrossTexture().Get());
    EXPECT_FLOAT_EQ(HudPopups::GetEntry(10)->timeLeft, 1.66f);

    // Once one is done, it is the next handed out.
    HudPopups::GetEntry(4)->timeLeft = 0.001f;
    // The 0.001 s left on entry 4 is less than one frame, so a single update finishes it and
    // leaves it idle.
    list->Update(kFrame);
    EXPECT_EQ(HudPopups::GetEntry(4)->active, 0);
    EXPECT_EQ(HudPopups::AcquireSlot(), HudPopups::GetEntry(4));
    EXPECT_EQ(HudPopups::GetCursor(), 4);
}

TEST_F(HudPopupsTest, MovingPopupsRunFasterTheMoreThereAre)
{
    struct Row
    {
        int moving;
        float factor;
    };
    // Both rows fit the number of moving popups plus one half: 1 gives 1.5 and 3 gives 3.5.
    for (const Row row : {Row{1, 1.5f}, Row{3, 3.5f}})
    {
        FreshPool();
        for (int i = 0; i < row.moving; ++i)
        {
            const float pos[3] = {-150.0f + 150.0f * static_cast<float>(i), 50.0f, 0.0f};
            HudPopups::AcquireSlot()->ShowCritical(pos, 0);
        }
        // A miss cross does not move: it neither counts nor speeds up.
        MissControl* cross = HudPopups::AcquireSlot();
        const float below[3] = {0.0f, -100.0f, 0.0f};
        cross->ShowTexture(below, 0, nullptr);
        // The pool is fresh, so entry 0 is the first of the moving badges.
        MissControl* badge = HudPopups::GetEntry(0);

        list->Update(kFrame); // counts this frame's moving popups
        // Measured from the second update on, because the speed depends on a count that the first
        // update has to make.
        const float badgeBefore = badge->timeLeft;
        const float crossBefore = cross->timeLeft;
        list->Update(kFrame);
        // With one moving popup a frame takes about 0.025 s off the badge, with three about 0.058
        // s; the cross loses the plain 0.0167 s both times.
        EXPECT_NEAR(badgeBefore - badge->timeLeft, kFrame * row.factor, 1e-5f) << row.moving << " moving";
        EXPECT_NEAR(crossBefore - cross->timeLeft, kFrame, 1e-5f) << row.moving << " moving";
    }
}

TEST_F(HudPopupsTest, ComboBadgePictureFollowsTheCount)
{
    struct Row
    {
        int count;
        const char* picture; // null: no image
    };
    // Counts below 3 have no picture, and counts above 10 share the one for 10.
    const Row rows[] = {{1, nullptr}, {2, nullptr}, {3, "combo_3.tex"}, {7, "combo_7.tex"},
                        {10, "combo_10.tex"}, {11, "combo_10.tex"}, {40, "combo_10.tex"}};
    const float pos[3] = {0.0f, 0.0f, 0.0f};
    for (const Row& row : rows)
    {
        // The pool is not renewed between rows: seven rows fit into its twelve entries, so each
        // gets an idle one.
        MissControl* badge = HudPopups::AcquireSlot();
        badge->ShowCombo(pos, row.count, 0);
        EXPECT_EQ(badge->comboCount, row.count);
        if (row.picture == nullptr)
        {
            EXPECT_FALSE(badge->texture) << row.count;
            continue;
        }
        const SmartPtr<Texture> expected = Cached(row.picture);
        ASSERT_TRUE(expected) << row.picture;
        EXPECT_EQ(badge->texture.Get(), expected.Get()) << row.count;
        // Drawn at its picture's size (256 wide) plus one.
        EXPECT_FLOAT_EQ(badge->size[0], 257.0f);
    }
}

TEST_F(HudPopupsTest, ComboSoundPlaysWhenTheBadgeAppears)
{
    struct Row
    {
        int count;
        const char* sound;
    };
    // The sound's number is the count less 2, held at 8: 3 gives 1, 10 gives 8, and 14 still gives
    // 8.
    const Row rows[] = {{3, "combo-1"}, {4, "combo-2"}, {10, "combo-8"}, {14, "combo-8"}};
    const float pos[3] = {0.0f, 0.0f, 0.0f};
    for (const Row& row : rows)
    {
        FreshPool();
        // Without free voices to start from, Heard would still report the previous row's sound and
        // the loop below would end at once.
        FreshSounds();
        MissControl* badge = HudPopups::AcquireSlot();
        badge->ShowCombo(pos, row.count, 0);
        // Keeps the clock as it stood before the latest update, so the checks after the loop can
        // tell that the badge appeared in that very update.
        float before = badge->timeLeft;
        // The limit of 300 frames, five seconds, ends the loop if no sound ever comes; the check
        // on Heard then fails.
        for (int frame = 0; frame < 300 && Heard().empty(); ++frame)
        {
            EXPECT_GE(badge->timeLeft, badge->fadeTime) << "silent after the badge appeared";
            before = badge->timeLeft;
            list->Update(kFrame);
        }
        EXPECT_EQ(Heard(), std::vector<uint32_t>{Hash(row.sound)}) << row.count << " fruit";
        // Heard in the update in which the badge became visible: 0.15 s of
        // its own clock after the show.
        EXPECT_GE(before, badge->fadeTime);
        // Together with the check above, this places the crossing of fadeTime inside the update
        // that started the sound.
        EXPECT_LT(badge->timeLeft, badge->fadeTime);
        EXPECT_NEAR(1.81f - badge->fadeTime, 0.15f, 1e-5f);
    }
}

class BladeWithComboSounds : public MenuServices
{
public:
    // Returning true reports the sound as played, which is why the pool stays silent in the test
    // below.
    bool PlayBladeComboSound(int32_t index) override
    {
        asked.push_back(index);
        return true;
    }
    std::vector<int32_t> asked;
};

TEST_F(HudPopupsTest, BladeComboSoundReplacesThePoolSound)
{
    BladeWithComboSounds blade;
    // The services object is on the stack, so the global pointer to it must be cleared before the
    // test returns. Nothing in between can leave the test early.
    SetMenuServices(&blade);
    MissControl* badge = HudPopups::AcquireSlot();
    const float pos[3] = {0.0f, 0.0f, 0.0f};
    badge->ShowCombo(pos, 10, 0);
    for (int frame = 0; frame < 300 && badge->timeLeft >= badge->fadeTime; ++frame)
        list->Update(kFrame);
    SetMenuServices(nullptr);
    // The index counts from zero: a combo of 10 asks for 7, where the pool would have played
    // "combo-8".
    EXPECT_EQ(blade.asked, std::vector<int32_t>{7});
    EXPECT_TRUE(Heard().empty());
}

TEST_F(HudPopupsTest, MissCrossJittersOnlyForAPlayer)
{
    struct Row
    {
        int player;
        int jitteredFrames;
    };
    Pelvane::RandomGenerator& random = Pelvane::RandomGenerator::Global();
    for (const Row row : {Row{0, 0}, Row{1, 30}, Row{2, 30}})
    {
        FreshPool();
        MissControl* cross = HudPopups::AcquireSlot();
        const float pos[3] = {40.0f, -60.0f, 0.0f};
        cross->ShowTexture(pos, row.player, nullptr);
        bool moved = false;
        // Ten frames more than the jitter lasts, so its end is covered too. Only drawing happens
        // here, which shows that the shake is counted in draws and not in updates.
        for (int frame = 0; frame < 40; ++frame)
        {
            // A copy of the generator, advanced by hand below, predicts the state the real one
            // must have after the frame. This catches a draw too many or too few, which would
            // shift every later random number in the game.
            Pelvane::RandomGenerator expected = random;
            DrawFrame();
            const Pelvane::Matrix4& world =
                Pelvane::RenderTransforms::GetInstance().GetMatrix(Pelvane::RenderTransforms::WorldSlot);
            // Elements 12 and 13 hold the translation of the world matrix the draw left behind.
            // The cross is the only popup showing, so what remains after taking off its offset is
            // the jitter.
            const float dx = world.m[12] - cross->offset[0];
            const float dy = world.m[13] - cross->offset[1];
            if (frame < row.jitteredFrames)
            {
                // Two draws of the game's generator a jittered frame.
                expected.Next();
                expected.Next();
                EXPECT_EQ(random.state, expected.state) << "frame " << frame;
                EXPECT_TRUE(dx >= -4.0f && dx <= 3.0f && dy >= -4.0f && dy <= 3.0f) << dx << ", " << dy;
                // Gathered over all frames, because a single jittered frame may happen to draw
                // zero for both axes.
                moved = moved || dx != 0.0f || dy != 0.0f;
            }
            else
            {
                EXPECT_EQ(random.state, expected.state) << "frame " << frame;
                EXPECT_EQ(dx, 0.0f) << "player " << row.player << " frame " << frame;
                EXPECT_EQ(dy, 0.0f) << "player " << row.player << " frame " << frame;
            }
        }
        EXPECT_EQ(moved, row.jitteredFrames > 0) << "player " << row.player;
        EXPECT_EQ(cross->shakeFrames, 0);
    }
}

TEST_F(HudPopupsTest, StarfruitBonusWithoutAPictureShowsNothing)
{
    struct Row
    {
        int amount;
        const char* picture; // null: refused
    };
    // The refused amounts cover both conditions: 24 is not a multiple of 25, while 0, -25, 375 and
    // 100000 are multiples outside the range from 25 to 350.
    const Row rows[] = {{25, "starfruit_bonus_25.tex"}, {175, "starfruit_bonus_175.tex"},
                        {350, "starfruit_bonus_350.tex"}, {0, nullptr}, {24, nullptr}, {375, nullptr},
                        {-25, nullptr}, {100000, nullptr}};
    const float pos[3] = {0.0f, 0.0f, 0.0f};
    for (const Row& row : rows)
    {
        FreshPool();
        // Made anew for each row, so the warnings counted belong to this amount alone.
        PelvaneTest::LogCapture log;
        MissControl* entry = HudPopups::AcquireSlot();
        const bool shown = entry->ShowStarfruitBonus(pos, row.amount);
        EXPECT_EQ(shown, row.picture != nullptr) << row.amount;
        if (row.picture == nullptr)
        {
            // A refused bonus leaves the entry idle, so the caller can simply drop it and the slot
            // can be handed out again.
            EXPECT_EQ(entry->active, 0) << row.amount;
            EXPECT_TRUE(log.Contains("Starfruit bonus of " + std::to_string(row.amount), Pelvane::LogLevel::Warning));
            continue;
        }
        const SmartPtr<Texture> expected = Cached(row.picture);
        ASSERT_TRUE(expected) << row.picture;
        EXPECT_EQ(entry->texture.Get(), expected.Get());
        EXPECT_FLOAT_EQ(entry->timeLeft, 3.15f);
        EXPECT_EQ(log.Count(Pelvane::LogLevel::Warning), 0);
    }
}

TEST_F(HudPopupsTest, DeflectExplosionSitsOnTheEdgeTowardsTheBomb)
{
    struct Row
    {
        float x, y;     // the bomb
        int edgeX, edgeY; // -1, 0, 1: which edge, as half screens
        bool corner;
    };
    // Straight directions give the middle of one edge, diagonals a corner: (100, 0) gives (w / 2,
    // 0), and (-100, 100) gives (-w / 2, h / 2).
    const Row rows[] = {{0, -100, 0, -1, false},   {100, 0, 1, 0, false},    {0, 100, 0, 1, false},
                        {-100, 0, -1, 0, false},   {100, 100, 1, 1, true},   {-100, -100, -1, -1, true},
                        {-100, 100, -1, 1, true}, {100, -100, 1, -1, true}};
    const float w = GetVirtualScreenWidth();
    const float h = GetVirtualScreenHeight();
    for (const Row& row : rows)
    {
        MissControl* entry = HudPopups::AcquireSlot();
        const float bomb[2] = {row.x, row.y};
        entry->ShowDeflectExplosion(bomb);
        EXPECT_EQ(entry->style, MissControl::StyleEdgeExplosion);
        EXPECT_EQ(entry->offset[0], static_cast<float>(row.edgeX) * w / 2.0f) << row.x << ", " << row.y;
        EXPECT_EQ(entry->offset[1], static_cast<float>(row.edgeY) * h / 2.0f) << row.x << ", " << row.y;
        // The flare runs the length of the screen, wider in a corner.
        EXPECT_EQ(entry->size[1], w);
        // The corner width works out at 64 * 2.5 = 160.
        EXPECT_EQ(entry->size[0], row.corner ? 64.0f * 2.5f : 64.0f);
    }
}

TEST_F(HudPopupsTest, TwoPopupsOnOneSpotPartTheSameWayEachRun)
{
    const float spot[3] = {10.0f, 20.0f, 0.0f};
    // Indexed by popup, then by axis: the offsets of the first run, which the second must match
    // exactly.
    float first[2][2] = {};
    for (int run = 0; run < 2; ++run)
    {
        FreshPool();
        // Seeded again for each run, after the pool is renewed, so that both runs start from the
        // same generator state.
        Pelvane::RandomGenerator::Global().Seed(99);
        MissControl* a = HudPopups::AcquireSlot();
        a->ShowCritical(spot, 0);
        MissControl* b = HudPopups::AcquireSlot();
        b->ShowCritical(spot, 0);
        // Showing a popup leaves it on its spot as far as this test goes; one update must move the
        // two more than a unit apart.
        list->Update(kFrame);
        const float dx = b->offset[0] - a->offset[0];
        const float dy = b->offset[1] - a->offset[1];
        EXPECT_GT(std::sqrt(dx * dx + dy * dy), 1.0f);
        if (run == 0)
        {
            first[0][0] = a->offset[0];
            first[0][1] = a->offset[1];
            first[1][0] = b->offset[0];
            first[1][1] = b->offset[1];
        }
        else
        {
            EXPECT_EQ(a->offset[0], first[0][0]);
            EXPECT_EQ(a->offset[1], first[0][1]);
            EXPECT_EQ(b->offset[0], first[1][0]);
            EXPECT_EQ(b->offset[1], first[1][1]);
        }
    }
}

TEST_F(HudPopupsTest, PauseHoldsBadgesButNotBursts)
{
    // Set before anything is shown and put back to 0 by tear-down, so the pause does not leak into
    // other tests.
    game_work.paused = 1;
    const float pos[3] = {0.0f, 0.0f, 0.0f};
    MissControl* badge = HudPopups::AcquireSlot();
    badge->ShowCritical(pos, 0);
    MissControl* wave = HudPopups::AcquireSlot();
    wave->ShowBerryShockwave(pos, 0);
    MissControl* explosion = HudPopups::AcquireSlot();
    const float bomb[2] = {50.0f, 0.0f};
    explosion->ShowDeflectExplosion(bomb);
    // Three steps make 0.15 s: enough to pass the shockwave's delay, and to bring the explosion to
    // the 0.25 s expected below.
    for (int i = 0; i < 3; ++i)
        list->Update(0.05f);
    EXPECT_FLOAT_EQ(badge->timeLeft, 1.81f);
    EXPECT_LT(wave->timeLeft, 0.4f); // its 0.1 s delay is over
    EXPECT_NEAR(explosion->timeLeft, 0.25f, 1e-5f);
    DrawFrame();

    // A new game hides whatever still runs; idle entries stay idle.
    list->ResetAll();
    for (MissControl* entry : {badge, wave, explosion})
    {
        EXPECT_EQ(entry->active, 0);
        // A popup that was running is hidden by its alpha as well as by its active flag.
        EXPECT_EQ(entry->colour.a, 0);
    }
    // Entry 5 was never shown. Its full alpha proves that the reset passes over idle entries.
    EXPECT_EQ(HudPopups::GetEntry(5)->colour.a, 255);
}

TEST_F(HudPopupsTest, HooksMakeDrawAndDestroyTheHud)
{
    // The hooks make their own list, so the fixture's goes first. The null pointer turns
    // tear-down's delete into a no-op.
    delete list;
    list = nullptr;
    game_work.hudControls = nullptr;
    InstallHudHooks();
    GameHooks& hooks = GetGameHooks();

    hooks.createHudControls();
    HudControlList* made = game_work.hudControls;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetCount(), 12u);
    // A second start keeps the list and makes the pool afresh.
    hooks.createHudControls();
    EXPECT_EQ(game_work.hudControls, made);
    EXPECT_EQ(made->GetCount(), 12u);
    EXPECT_EQ(HudPopups::GetCount(), 12);

    // The swipe tutorial's control stands in the list, drawing nothing,
    // and is forgotten when the list lets it go.
    CreateTutorialControl();
    auto* tutorial = static_cast<HudControlBase*>(game_work.tutorialControl);
    ASSERT_NE(tutorial, nullptr);
    EXPECT_TRUE(made->Contains(tutorial));
    EXPECT_EQ(tutorial->name, Pelvane::AsciiString("GameTask.game_work.tutorialControl"));
    EXPECT_EQ(made->GetCount(), 13u);
    // Removal clears the global pointer but does not free the control, so the local pointer stays
    // good and the test deletes it.
    made->RemoveControl(tutorial);
    EXPECT_EQ(game_work.tutorialControl, nullptr);
    delete tutorial;
    // Made a second time so that the other way out, deletion along with the list, is covered at
    // the end.
    CreateTutorialControl();
    ASSERT_NE(game_work.tutorialControl, nullptr);

    const float dim[3] = {0.25f, 0.5f, 0.75f};
    hooks.setHudTint(dim);
    float tint[3] = {};
    GetHudTint(tint);
    EXPECT_EQ(tint[1], 0.5f);

    const float pos[3] = {0.0f, 0.0f, 0.0f};
    // Puts a popup on screen so that the update, pre-render and draw hooks have something to work
    // on. No check follows them: the test asks only that they run through.
    HudPopups::AcquireSlot()->ShowCombo(pos, 5, 0);
    hooks.updateHudControls(kFrame);
    // The draw hooks do not open a frame themselves here; the test brackets them with the device
    // calls, as DrawFrame does.
    Pelvane::RenderDeviceGLES::GetInstance().BeginFrame();
    hooks.hudPreRender(0.0f);
    hooks.drawHudPass(1);
    Pelvane::RenderDeviceGLES::GetInstance().EndScene();
    Pelvane::RenderDeviceGLES::GetInstance().EndFrame();
    hooks.saveHudControls();

    hooks.destroyHudControls();
    EXPECT_EQ(game_work.hudControls, nullptr);
    EXPECT_EQ(game_work.tutorialControl, nullptr) << "the list deleted it";
    // The pool is already empty at this point, so tear-down's own Destroy is a second call with
    // nothing left to free.
    EXPECT_EQ(HudPopups::GetCount(), 0);
    // The hooks are global; put back so that later tests do not run with the HUD's installed.
    ResetGameHooks();
}

} // namespace
