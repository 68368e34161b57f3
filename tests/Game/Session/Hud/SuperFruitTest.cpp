// The super fruit on a simulated clock: its throw, its first cut, the hits
// and their pressure, the counter texts, the award and the end in each
// mode, a reset in the middle, the camera's call, the saved state, the
// finale's rule, the burst and the rings, and what a full object heap or
// splat pool leaves out.
#include "SuperFruitFixture.h"

#include "Audio/Mixing/MixerOutput.h"
#include "Audio/Sounds/SoundManager.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Hud/SuperFruitGlowControl.h"
#include "Game/Session/Objects/Jiblet.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Progress/SaveDocument.h"
#include "Game/Session/Progress/SessionSave.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Text/StyledTextLine.h"
#include "Text/TextBlock.h"

#include <tinyxml.h>

#include <cmath>
#include <memory>
#include <string>

using namespace SuperFruitTesting;
using Pelvane::Vector3;

namespace
{

// Plays super-fruit sequences frame by frame with real objects and a real HUD list, and checks
// them through the control's fields, the trace and what the recording waves and score board
// received. A test throws a fruit, cuts it through SuperFruit::OnFruitSliced and moves time on
// with Frame, so cuts take place between updates. The control lives only as long as its sequence,
// so loops ask IsActive before they read it again. TextOf turns a missing line or fill into
// "(none)", which makes a text comparison fail readably instead of crashing.
std::string TextOf(const Pelvane::StyledTextLine* line)
{
    return line != nullptr && line->GetFill() != nullptr ? line->GetFill()->GetText() : std::string("(none)");
}

class SuperFruitTest : public SuperFruitFixture
{
};

TEST_F(SuperFruitTest, AThrownSuperFruitGlowsAndItsFirstCutStartsTheSequence)
{
    // Set before the throw, because the launch checked below is the arcade one.
    game_work.gameMode = 2;
    Fruit* fruit = Throw(superType);
    ASSERT_NE(fruit, nullptr);
    objects.UpdateAll(kFrame);
    ASSERT_EQ(fruit->launched, 1);
    // The arcade throw: up from below the middle, mirrored or not.
    EXPECT_NEAR(std::fabs(fruit->position.x), 35.0f, 1.0f);
    EXPECT_FLOAT_EQ(fruit->gravity.y, -7.5f);
    EXPECT_FLOAT_EQ(fruit->depth, -5.0f);
    EXPECT_EQ(Counted(SuperFruit::kSpawnedCounter), 1);
    EXPECT_EQ(CountTrace("pome-lp"), 1);
    // The popups already fill kGameCount places in the list, so whatever exceeds that number
    // belongs to the super fruit.
    ASSERT_EQ(list->GetCount(), static_cast<size_t>(HudPopups::kGameCount) + 1) << "the glow joined the HUD";

    // The fruit's own cut reaches the sequence through its sliced event.
    fruit->position = Vector3{};
    const Vector3 step{10.0f, 0.0f, 0.0f};
    fruit->OnSlice(&blade, 0, 0, &step);
    SuperFruitControl* control = SuperFruit::FindControl(fruit);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(SuperFruit::IsActive());
    EXPECT_EQ(TextOf(control->hitsText), "SLICE!");
    // The first cut is itself a hit, which is why later totals are one more than the cuts a test
    // adds.
    EXPECT_EQ(control->hits, 1);
    // The clock starts below zero for the zoom-in. Hitting runs from 0 up to the window, whose
    // length differs from sequence to sequence but stays within 2 to 3 seconds.
    EXPECT_FLOAT_EQ(control->elapsed, -2.0f);
    EXPECT_GE(control->window, 2.0f);
    EXPECT_LT(control->window, 3.0f);
    EXPECT_TRUE(waves.paused);
    EXPECT_EQ(camera.state, GameCamera::StateBlendIn);
    EXPECT_FLOAT_EQ(camera.blendZoom, 0.625f);
    EXPECT_FLOAT_EQ(fruit->splitTimer, 1.0f) << "held: the fruit never splits";
    EXPECT_FLOAT_EQ(fruit->depth, 10.0f);
    EXPECT_EQ(CountTrace("superfruit-slice"), 1);
    EXPECT_EQ(CountTrace("pome-rampdown"), 1);

    // Cut, the glow fades out, stops its loop and leaves.
    for (int i = 0; i < 40; ++i)
        Frame();
    // The same total as before the cut, but for another control: the glow has gone and the
    // sequence has taken its place.
    EXPECT_EQ(list->GetCount(), static_cast<size_t>(HudPopups::kGameCount) + 1) << "only the sequence is left";
}

TEST_F(SuperFruitTest, TheGlowsLoopFollowsItsIntensityAndStopsOnceItHasFaded)
{
    Pelvane::SoundManager::GetInstance().Start();
    auto sounds = std::make_unique<GameSoundPool>();
    // The fixture installs no sound pool, so this test brings its own to have voices to look at.
    game_work.soundPool = sounds.get();
    const uint32_t loopHash = Pelvane::HashString(SuperFruitGlowControl::kLoopSound, 7);
    // Finds the voice in use that carries the loop's hash. Null means that the loop isn't playing,
    // which is how the end of the fade is seen below.
    auto loopVoice = [&]() -> const GameSoundVoice* {
        for (const GameSoundVoice& voice : sounds->voices)
            if (voice.free == 0 && voice.nameHash == loopHash)
                return &voice;
        return nullptr;
    };

    Fruit* fruit = Throw(superType);
    objects.UpdateAll(kFrame);
    const GameSoundVoice* voice = loopVoice();
    ASSERT_NE(voice, nullptr) << "the loop starts with the throw";
    EXPECT_FLOAT_EQ(voice->volume, 0.0f);
    // 15 frames are a quarter of a second, and 0.25 * 2 = 0.5.
    for (int i = 0; i < 15; ++i)
        Frame();
    EXPECT_NEAR(voice->volume, 0.5f, 1e-4f) << "rising by 2 a second";

    // Paused: silent and still.
    game_work.paused = 1;
    Frame();
    EXPECT_FLOAT_EQ(voice->volume, 0.0f);
    game_work.paused = 0;
    Frame();
    // Only this one running frame may have counted: 0.5 + 2 / 60 = 0.533. Had the intensity also
    // risen during the paused frame, it would be 0.567.
    EXPECT_NEAR(voice->volume, 0.5f + 2.0f * kFrame, 1e-4f);

    // Cut: it fades, stops the loop and leaves.
    SuperFruit::OnFruitSliced(fruit, 0, &blade);
    // Fading from 0.533 at 2 a second takes 16 frames, so 20 leave some room, and the bound ends
    // the loop if the voice never stops.
    for (int i = 0; i < 20 && loopVoice() != nullptr; ++i)
        Frame();
    EXPECT_EQ(loopVoice(), nullptr);
    Frame();
    EXPECT_EQ(list->GetCount(), static_cast<size_t>(HudPopups::kGameCount) + 1) << "the sequence alone";

    // The controls close while the pool still exists, and the pool's pointer is cleared before the
    // pool is freed, so nothing is left pointing at freed voices. The sound manager goes last
    // because the pool was made after it.
    list->CloseControls(0);
    game_work.soundPool = nullptr;
    sounds.reset();
    Pelvane::SoundManager::GetInstance().Shutdown();
    Pelvane::MixerOutput::SetInstance(nullptr);
}

// A super fruit that leaves uncut takes its glow along: the glow fades where
// the fruit was and leaves the HUD, even once the fruit is another's.
TEST_F(SuperFruitTest, ARemovedSuperFruitsGlowFadesAndLeaves)
{
    const size_t withoutGlow = static_cast<size_t>(HudPopups::kGameCount);
    // The second round also hands the fruit back to the pool, so the glow has to finish its fade
    // without relying on the fruit it was made for.
    for (const bool pooled : {false, true})
    {
        SCOPED_TRACE(pooled ? "the fruit went back to the pool" : "the fruit is removed");
        Fruit* fruit = Throw(superType);
        objects.UpdateAll(kFrame);
        ASSERT_EQ(list->GetCount(), withoutGlow + 1);
        // Half a second at 2 a second brings the glow to full, so the fade measured below starts
        // from 1.
        for (int i = 0; i < 30; ++i)
            Frame();
        fruit->Remove(false);
        // The removed fruit is pooled by the objects' next update.
        if (pooled)
            objects.UpdateAll(kFrame);
        Frame();
        EXPECT_EQ(list->GetCount(), withoutGlow + 1) << "still fading";
        // Starts at 1 to count the frame already run above.
        int frames = 1;
        for (; frames < 60 && list->GetCount() > withoutGlow; ++frames)
            Frame();
        EXPECT_EQ(list->GetCount(), withoutGlow) << "the glow left";
        // Full, it fades at 2 a second: half a second.
        EXPECT_NEAR(frames, static_cast<int>(0.5f / kFrame) + 1, 2);
        // In the round without pooling, this lets the objects take back the removed fruit before
        // the next throw.
        objects.UpdateAll(kFrame);
    }
}

// Glows that left leave their memory to the next ones.
TEST_F(SuperFruitTest, GlowsTakeTheMemoryOfGlowsThatLeft)
{
    Fruit* fruit = Throw(superType);
    objects.UpdateAll(kFrame);
    auto* first = new SuperFruitGlowControl(fruit);
    auto* second = new SuperFruitGlowControl(fruit);
    EXPECT_NE(first, second);
    // The addresses are kept as plain pointers because they outlive the glows; they are compared
    // and never followed.
    const void* blocks[2] = {first, second};
    delete first;
    delete second;
    auto* third = new SuperFruitGlowControl(fruit);
    auto* fourth = new SuperFruitGlowControl(fruit);
    // Either order will do: what matters is that both freed blocks are used again, not which one
    // is handed out first.
    EXPECT_TRUE((third == blocks[0] && fourth == blocks[1]) || (third == blocks[1] && fourth == blocks[0]));
    delete third;
    delete fourth;
}

TEST_F(SuperFruitTest, AfterTheGameInAModeThatCountsMissesACutStartsNothing)
{
    game_work.gameOver = 1;
    game_work.gameMode = 0;
    Fruit* fruit = Throw(superType);
    objects.UpdateAll(kFrame);
    SuperFruit::OnFruitSliced(fruit, 0, &blade);
    EXPECT_FALSE(SuperFruit::IsActive());
    // A running sequence holds this timer at 1, so 0 shows that the cut didn't take hold of the
    // fruit.
    EXPECT_FLOAT_EQ(fruit->splitTimer, 0.0f);
}

// One sequence on the clock: cuts come at the given frames (several in one
// frame when listed more than once), then the clock runs until it ends.
struct SequenceCase
{
    const char* what;
    int32_t mode;
    // Counted in updates since the sequence began, without the cut that began it. A cut at frame n
    // comes before that update, at E = -2 + n / 60 while nothing has moved the clock: frame 130 is
    // E = 0.17.
    std::vector<int> cutFrames;
    // The total with the starting cut included, which is also the number of points awarded.
    int32_t hits;
    const char* counter; // the counter text when the hitting ends
    float endHold;       // T
    // True when the zoom-out must be traced in the very update that follows the first listed cut.
    bool zoomOutWithFirstCut;
};

TEST_F(SuperFruitTest, TheSequenceCountsHitsAwardsThemAndEndsOnTime)
{
    // Frame 0 is the first update after the first cut (E = -2 + 1/60).
    std::vector<int> spaced;
    // The pressure drops by 17.5 / 60 = 0.29 a frame, so four frames clear the 1 that a hit adds
    // and none of these cuts is refused. The last comes at frame 202, E = 1.37, inside even the
    // shortest window of 2 seconds.
    for (int i = 0; i < 19; ++i)
        spaced.push_back(130 + 4 * i);
    // Two cuts in one frame bring the pressure to 2, where a third is refused. Spread over three
    // frames, it goes 1, down to 0.71, up to 1.71 and down to 1.42, where the third cut still
    // counts. The limit thus lies between 1.42 and 2, and these two cases hold it from both sides.
    const SequenceCase cases[] = {
        {"no further cut, classic", 0, {}, 1, "1 HIT", 0.5f, false},
        {"no further cut, arcade: the end holds 1 s longer", 2, {}, 1, "1 HIT", 1.5f, false},
        {"a cut in the zoom-in starts the hitting at once", 0, {30}, 2, "2 HITS", 0.5f, true},
        {"twenty hits, spaced", 0, spaced, 20, "20 HITS", 0.5f, false},
        {"a third cut in one frame is above the pressure", 3, {130, 130, 130}, 3, "3 HITS", 0.5f, false},
        {"pressure 1.71 falls to 1.42 a frame later: counts", 0, {130, 131, 132}, 4, "4 HITS", 0.5f, false},
    };
    for (const SequenceCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Rebuilds the world for each case; the test framework's own TearDown clears up after the
        // last one.
        TearDown();
        SetUp();
        // The waves and the board are members that SetUp doesn't reset, so what the previous case
        // recorded is cleared by hand.
        waves.paused = false;
        waves.timeScale = 1.0f;
        waves.nextWaves.clear();
        board.added.clear();
        game_work.gameMode = c.mode;
        SuperFruitControl* control = StartSequence();
        ASSERT_NE(control, nullptr);
        // Copied because the control is gone by the time the end is checked.
        const float window = control->window;
        int frame = 0;
        float lastElapsed = control->elapsed;
        bool sawOneHit = false;
        bool zoomOutWithCut = false;
        std::string counterAtWindow;
        // 600 frames are 10 seconds. The longest case needs less than 2 + 3 + 2.45 + 1.5 = 8.95
        // seconds, so reaching the limit means that the sequence hangs.
        while (SuperFruit::IsActive() && frame < 600)
        {
            for (int cut : c.cutFrames)
            {
                if (cut == frame)
                    SuperFruit::OnFruitSliced(control->fruitKey, 0, &blade);
            }
            const bool firstCut = !c.cutFrames.empty() && frame == c.cutFrames.front();
            // Taken after the cuts were made, so only traces from the coming update count towards
            // the zoom-out.
            const size_t tracesBefore = g_traces.size();
            lastElapsed = control->elapsed;
            if (control->elapsed < window)
                counterAtWindow = TextOf(control->hitsText);
            Frame();
            ++frame;
            // The update may have ended the sequence and deleted the control, so nothing below may
            // touch it then.
            if (!SuperFruit::IsActive())
                break;
            if (firstCut)
            {
                for (size_t i = tracesBefore; i < g_traces.size(); ++i)
                    zoomOutWithCut = zoomOutWithCut || g_traces[i].first == "pome-zoomout";
            }
            if (TextOf(control->hitsText) == "1 HIT" && !sawOneHit)
            {
                sawOneHit = true;
                // 1 is the counter at rest; a hit sets it back to 0 to start the pop.
                EXPECT_FLOAT_EQ(control->textPop, 1.0f) << "1 HIT shows without the pop";
            }
            if (c.cutFrames.empty())
            {
                // Without further cuts, "1 HIT" must already be there on the first frame at or
                // after 0, so no frame inside the window may lack it.
                EXPECT_FALSE(control->elapsed >= 0.0f && control->elapsed < window && !sawOneHit);
            }
        }
        ASSERT_FALSE(SuperFruit::IsActive());
        // The end: the update that takes E past W + 2.45 + T.
        const float end = window + 2.45f + c.endHold;
        EXPECT_LE(lastElapsed, end + 1e-4f);
        EXPECT_GT(lastElapsed + kFrame, end - 1e-4f);

        EXPECT_EQ(counterAtWindow, c.counter);
        // The starting cut has its own slice sound, so one hit fewer is traced here.
        EXPECT_EQ(CountTrace("superfruit-hit"), c.hits - 1);
        EXPECT_EQ(CountTrace("pome-zoomout"), 1);
        EXPECT_EQ(zoomOutWithCut, c.zoomOutWithFirstCut);
        ASSERT_FALSE(board.added.empty());
        EXPECT_EQ(board.added.back().points, c.hits);
        EXPECT_EQ(board.added.back().player, 0);
        EXPECT_EQ(Counted("super_fruit_gp_classic"), c.mode == 0 ? c.hits : 0);
        EXPECT_EQ(CountTrace("superfruit-burst"), 1);
        EXPECT_EQ(CountTrace("superfruit-award"), 1);
        EXPECT_EQ(CountTrace("superfruit-end"), 1);
        // The game resumes.
        EXPECT_FALSE(waves.paused);
        EXPECT_FLOAT_EQ(waves.timeScale, 1.0f);
        // Exactly one wave is started, for player 0.
        EXPECT_EQ(waves.nextWaves, (std::vector<int32_t>{0}));
        EXPECT_FLOAT_EQ(ParticleManager::GetInstance().pushRadius, 0.0f);
        EXPECT_FLOAT_EQ(list->fade, 1.0f);
    }
}

TEST_F(SuperFruitTest, AwardTextAndCutsAfterTheWindow)
{
    SuperFruitControl* control = StartSequence();
    ASSERT_NE(control, nullptr);
    // Slow motion and the pause while the fruit is hit.
    Frame();
    EXPECT_FLOAT_EQ(waves.timeScale, 0.1f);
    SuperFruit::OnFruitSliced(control->fruitKey, 0, &blade);
    EXPECT_EQ(control->hits, 2);
    // A cut during the zoom-in skips the rest of it: the clock jumps from about -1.98 to 0.
    EXPECT_FLOAT_EQ(control->elapsed, 0.0f);
    EXPECT_FLOAT_EQ(control->hitPressure, 1.0f);
    EXPECT_FLOAT_EQ(control->textPop, 0.0f) << "a hit pops the counter";
    EXPECT_NEAR(waves.blitz, 0.1f, 1e-6f);
    Frame();
    // One frame takes off 17.5 / 60 = 0.292, which leaves 0.708.
    EXPECT_NEAR(control->hitPressure, 1.0f - 17.5f * kFrame, 1e-5f);

    while (control->elapsed < control->window)
        Frame();
    SuperFruit::OnFruitSliced(control->fruitKey, 0, &blade);
    EXPECT_EQ(control->hits, 2) << "the hitting is over";
    while (control->elapsed < control->window + 0.5f)
        Frame();
    // The award shows 2, so the late cut above didn't reach it either.
    EXPECT_EQ(TextOf(control->bonusText), "+2");
}

TEST_F(SuperFruitTest, CounterColoursFollowTheHits)
{
    SuperFruitControl* control = StartSequence();
    ASSERT_NE(control, nullptr);
    struct Case
    {
        int32_t hits;
        Pelvane::Colour fill;  // the fill and its stop at 0
        Pelvane::Colour light; // the stop at 0.55
    };
    // Colours as blue, green, red: t = hits / 35, so t = 1 from 35 hits on.
    const Case cases[] = {{0, {46, 218, 255, 255}, {196, 244, 255, 255}},
                          {35, {255, 46, 137, 255}, {255, 194, 220, 255}},
                          {70, {255, 46, 137, 255}, {255, 194, 220, 255}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hits);
        control->hits = c.hits;
        control->SetHitsText("X", false);
        ASSERT_NE(control->hitsText, nullptr);
        // The block's own colour first, then the three stops in their order.
        const std::vector<Pelvane::ColourStop>& stops = control->hitsText->GetFill()->GetColourStops();
        ASSERT_EQ(stops.size(), 4u);
        EXPECT_EQ(stops[0].colour, c.fill);
        // The stops keep the order they were added in, not the order of their positions, so the
        // indices matter here.
        EXPECT_FLOAT_EQ(stops[1].position, 0.55f);
        EXPECT_EQ(stops[1].colour, c.light);
        EXPECT_FLOAT_EQ(stops[2].position, 0.5f);
        EXPECT_FLOAT_EQ(stops[3].position, 0.0f);
        EXPECT_EQ(stops[3].colour, c.fill);
    }
    // One hit is a thirty-fifth of the way: next to the gold of t = 0.
    control->hits = 1;
    control->SetHitsText("1 HIT", false);
    const Pelvane::Colour one = control->hitsText->GetFill()->GetColourStops()[0].colour;
    // A straight mix of the channels at t = 1/35 would lower red to about 252. It has to stay at
    // 255, so the blend doesn't treat each channel by itself.
    EXPECT_EQ(one.r, 255);
    EXPECT_NEAR(one.g, 218, 7);
    EXPECT_NEAR(one.b, 46, 7);
}

TEST_F(SuperFruitTest, AResetInTheMiddleResumesTheGame)
{
    SuperFruitControl* control = StartSequence();
    ASSERT_NE(control, nullptr);
    SuperFruit::OnFruitSliced(control->fruitKey, 0, &blade);
    // With the starting cut this makes three hits, and two cuts in one frame are still within the
    // pressure.
    SuperFruit::OnFruitSliced(control->fruitKey, 0, &blade);
    for (int i = 0; i < 5; ++i)
        Frame();
    ASSERT_TRUE(waves.paused);
    ASSERT_FLOAT_EQ(waves.timeScale, 0.1f);
    ASSERT_GT(LiveObjects(kObjectFruitRay), 0) << "the third hit threw a ray";

    SuperFruit::EndAll();
    EXPECT_FALSE(waves.paused);
    EXPECT_FLOAT_EQ(waves.timeScale, 1.0f);
    EXPECT_FLOAT_EQ(list->fade, 1.0f);
    EXPECT_EQ(camera.state, GameCamera::StateBlendOut);
    EXPECT_TRUE(camera.onBlendDone.IsEmpty());
    EXPECT_EQ(LiveObjects(kObjectFruitRay), 0);
    // EndAll gives the game back at once, but the control leaves the HUD list only with the next
    // update.
    Frame();
    EXPECT_FALSE(SuperFruit::IsActive());
    // A sequence that runs to its end starts a wave for player 0; this one was broken off.
    EXPECT_TRUE(waves.nextWaves.empty()) << "a reset starts no wave";
}

TEST_F(SuperFruitTest, ReleaseClearsTheCamerasCallOnlyWhenItIsItsOwn)
{
    SuperFruitControl* control = StartSequence();
    ASSERT_NE(control, nullptr);
    ASSERT_FALSE(camera.onBlendDone.IsEmpty());
    // Deletes the control in the middle of the camera's blend, while the camera's call still
    // points at it.
    list->CloseControls(0);
    EXPECT_FALSE(SuperFruit::IsActive());
    EXPECT_TRUE(camera.onBlendDone.IsEmpty()) << "a blend ending later would call the deleted control";
    // A blend out that ends now calls nothing that is gone.
    camera.blend = 0.05f;
    camera.Update(kFrame);

    // Someone else's call stays.
    control = StartSequence();
    ASSERT_NE(control, nullptr);
    // Static so that the lambda can reach it without a capture, and set to zero separately because
    // a static keeps its value when the test is repeated in one process.
    static int calls = 0;
    calls = 0;
    // Takes the place of the control's own call, so the release has to tell whose call it is
    // before clearing it.
    camera.onBlendDone = Pelvane::Delegate0<void>([] { ++calls; });
    list->CloseControls(0);
    ASSERT_FALSE(camera.onBlendDone.IsEmpty());
    camera.onBlendDone.Call();
    EXPECT_EQ(calls, 1);
}

TEST_F(SuperFruitTest, NoMissCountsWhileASequenceRuns)
{
    const int32_t apple = Fruit::FindInfoIndex("apple", 0);
    ASSERT_GE(apple, 0);
    game_work.gameMode = 0;
    Fruit* during = Throw(apple);
    // Both apples are launched before the sequence begins and are removed in the same way, so only
    // the running sequence can make their results differ.
    Fruit* after = Throw(apple);
    objects.UpdateAll(kFrame);
    SuperFruitControl* control = StartSequence();
    ASSERT_NE(control, nullptr);
    during->Remove(true);
    EXPECT_EQ(game_work.misses[0], 0);
    SuperFruit::EndAll();
    // Lets the ended control leave, since misses count again only once no sequence is active.
    Frame();
    after->Remove(true);
    EXPECT_EQ(game_work.misses[0], 1);
}

TEST_F(SuperFruitTest, TheSavedStateRoundTripsInItsOrder)
{
    SuperFruitControl* control = StartSequence();
    ASSERT_NE(control, nullptr);
    // 1.25, 2.5 and -21.5 are exact in binary, so the printed document can be compared as text
    // below.
    control->elapsed = 1.25f;
    control->window = 2.5f;
    control->hits = 17;
    control->rotation = -21.5f;
    TiXmlElement entity("ent");
    SuperFruit::WriteState(control->fruitKey, entity);
    const TiXmlElement* state = entity.FirstChildElement("superFruitState");
    ASSERT_NE(state, nullptr);
    std::vector<std::string> names;
    for (const TiXmlAttribute* a = state->FirstAttribute(); a != nullptr; a = a->Next())
        names.emplace_back(a->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"time", "sliceTime", "hits", "rot"}));
    EXPECT_STREQ(state->Attribute("hits"), "17");

    // Back through the save document's seam.
    std::unique_ptr<SavedSuperFruitState> read = GetSaveDocumentSeams().readSuperFruitState(*state);
    ASSERT_NE(read, nullptr);
    const auto& back = static_cast<const SuperFruitState&>(*read);
    EXPECT_FLOAT_EQ(back.time, 1.25f);
    EXPECT_FLOAT_EQ(back.sliceTime, 2.5f);
    EXPECT_EQ(back.hits, 17);
    EXPECT_FLOAT_EQ(back.rot, -21.5f);

    // Missing or malformed attributes leave their fields alone.
    TiXmlElement partial("superFruitState");
    // A number with something after it is refused as a whole: hits stays 4 and doesn't become 12.
    partial.SetAttribute("hits", "12x");
    partial.SetAttribute("time", "0.5");
    SuperFruitState kept;
    kept.hits = 4;
    kept.rot = 9.0f;
    SuperFruit::ReadState(kept, partial);
    EXPECT_EQ(kept.hits, 4);
    EXPECT_FLOAT_EQ(kept.time, 0.5f);
    EXPECT_FLOAT_EQ(kept.rot, 9.0f);

    // Through a saved game: the fruit's "ent" carries it.
    SaveData copy;
    copy.savedGamePresent = 1;
    CollectSavedEntities(copy);
    const std::string document = PrintSaveDocument(copy);
    EXPECT_NE(document.find("<superFruitState time=\"1.25\" sliceTime=\"2.5\" hits=\"17\" rot=\"-21.5\""),
              std::string::npos)
        << document;

    // A fruit without a sequence writes nothing.
    TiXmlElement plain("ent");
    // This fruit is thrown but not cut, so no control can be found for it.
    SuperFruit::WriteState(Throw(superType), plain);
    EXPECT_EQ(plain.FirstChildElement("superFruitState"), nullptr);
}

TEST_F(SuperFruitTest, TheFinaleWaitsForTimedPowerUpsToEndAndPowerFruitToGo)
{
    // 1.99 still blocks the finale and 2 lets it through, so 2 is the first value that counts as
    // ended.
    for (float fraction : {0.0f, 0.99f, 1.99f})
    {
        waves.powerFraction = fraction;
        EXPECT_FALSE(SuperFruit::CanSpawn()) << fraction;
    }
    waves.powerFraction = 2.0f;
    // Nor while a power fruit is in play.
    Fruit* banana = Throw(Fruit::FindInfoIndex("banana_double", 0));
    ASSERT_NE(banana, nullptr);
    EXPECT_FALSE(SuperFruit::CanSpawn());
    banana->Remove(false);
    // Empties the object manager, so the removed banana can't be found as a fruit in play.
    objects.ClearAll();
    EXPECT_TRUE(SuperFruit::CanSpawn());
    EXPECT_TRUE(SuperFruit::SpawnWave());
    EXPECT_EQ(waves.thrown, (std::vector<int32_t>{-1, -1, superType}));
    // The recording waves note the type but make no fruit, so no launch takes place that could be
    // counted.
    EXPECT_EQ(Counted(SuperFruit::kSpawnedCounter), 0) << "counted at the launch, not the throw";
}

// --- The burst and the rings

class SuperFruitBurstTest : public SuperFruitFixture
{
protected:
    // Runs the clock (objects included) until E reaches at.
    void RunTo(SuperFruitControl* control, float at)
    {
        // IsActive is asked before the clock is read, because the control is gone once the
        // sequence ends. The clock can stop up to a frame past the time asked for, and 1000 frames
        // bound a run that never gets there.
        for (int i = 0; i < 1000 && SuperFruit::IsActive() && control->elapsed < at; ++i)
            Frame(true);
    }
};

TEST_F(SuperFruitBurstTest, FreezeBurstAndRings)
{
    LoadParticles();
    const int32_t apple = Fruit::FindInfoIndex("apple", 0);
    Fruit* near = Throw(apple, Vector3{60.0f, 0.0f, 0.0f});
    // Its delay of 30 seconds keeps this apple unlaunched through the whole test.
    Fruit* waiting = Throw(apple, Vector3{-60.0f, 0.0f, 0.0f}, 30.0f);
    Fruit* far = Throw(apple, Vector3{200.0f, 120.0f, 0.0f});
    objects.UpdateAll(kFrame);
    SuperFruitControl* control = StartSequence();
    ASSERT_NE(control, nullptr);
    Fruit* super = control->fruitKey;
    // The updates so far have launched the apples and moved them, so they are put back and stopped
    // here. That makes their distances from the burst known: 60 for the near one, and for the far
    // one the root of 200 * 200 + 120 * 120, about 233.2.
    near->gravity = Vector3{};
    near->velocity = Vector3{};
    near->position = Vector3{60.0f, 0.0f, 0.0f};
    for (Fruit* still : {near, far})
    {
        still->gravity = Vector3{};
        still->velocity = Vector3{};
    }
    far->position = Vector3{200.0f, 120.0f, 0.0f};
    SuperFruit::OnFruitSliced(super, 0, &blade);

    // Frozen: standing still with the nudge already in the velocity.
    RunTo(control, control->window - 0.05f);
    far->splitTimer = 0.3f; // a cut still pending
    RunTo(control, control->window + 0.1f);
    EXPECT_FLOAT_EQ(near->timeScale, 0.0f);
    EXPECT_EQ(near->gravity.y, 0.0f);
    // The super fruit is itself the burst point, so its direction away from it has no length;
    // dividing by that length would give NaN.
    EXPECT_TRUE(std::isfinite(super->velocity.x) && std::isfinite(super->velocity.y));
    EXPECT_NE(waiting->flags & GameObject::kFlagRemove, 0u) << "the fruit still waiting is removed";

    // The burst: pieces and jiblets, the fruit unseen.
    const int32_t board0 = static_cast<int32_t>(board.added.size());
    RunTo(control, control->window + 0.5f);
    EXPECT_EQ(LiveObjects(kObjectJiblet), 16);
    EXPECT_EQ(super->scale.x, 0.0f);
    EXPECT_EQ(CountTrace("pome-burst"), 1);

    // Ring 0 reaches the apple and cuts it for a point.
    RunTo(control, control->window + 1.0f);
    EXPECT_GT(control->ringRadius[0], 60.0f);
    EXPECT_NE(near->timeScale, 0.0f);
    ASSERT_GT(static_cast<int32_t>(board.added.size()), board0);
    EXPECT_EQ(board.added[board0].points, 1);
    EXPECT_EQ(CountTrace("cut"), 1);
    EXPECT_TRUE(near->sliced != 0 || near->splitTimer > -1.0f);
    // The same bit that the drawing tests pass to DrawFront to see the rings.
    EXPECT_EQ(control->drawMask & 512u, 512u);

    // The far fruit's halves wait for ring 1, which reaches them after
    // W + 1.6.
    EXPECT_EQ(far->sliced, 0);
    // The pending cut had 0.3 left. It has been raised to 0.5 and doesn't run down, so the halves
    // can't part early.
    EXPECT_FLOAT_EQ(far->splitTimer, 0.5f) << "held while ring 1 has not reached it";
    RunTo(control, control->window + 1.75f);
    // The apple is about 233.2 away, so by now the ring is at its distance.
    EXPECT_GT(control->ringRadius[1], 233.0f);
    EXPECT_NE(far->sliced, 0) << "split once ring 1 passed";
}

TEST_F(SuperFruitBurstTest, AFullHeapOrPoolLeavesOutRaysJibletsAndSplats)
{
    SuperFruitControl* control = StartSequence();
    ASSERT_NE(control, nullptr);
    // The factory makes no more rays or jiblets, as when the heap is full.
    static ObjectManager::Creator real;
    real = ObjectManager::Creator(&GameObjectFactory);
    objects.SetCreator(ObjectManager::Creator([](uint32_t type) -> GameObject* {
        return type == kObjectJiblet || type == kObjectFruitRay ? nullptr : real.Call(type);
    }));
    // Every splat busy.
    for (int32_t i = 0; i < Splat::GetPoolCount(); ++i)
    {
        Splat::GetRecord(i)->active = 1;
        // 0.75 serves as a mark: a splat whose fade differs afterwards is counted as taken over.
        Splat::GetRecord(i)->fade = 0.75f;
    }
    // The pressure refuses the last of these cuts, but the sequence still gets its third hit, the
    // one that throws a ray in the reset test.
    for (int i = 0; i < 3; ++i)
        SuperFruit::OnFruitSliced(control->fruitKey, 0, &blade);
    RunTo(control, control->window + 0.6f);
    EXPECT_EQ(LiveObjects(kObjectFruitRay), 0);
    EXPECT_EQ(LiveObjects(kObjectJiblet), 0);
    int restarted = 0;
    for (int32_t i = 0; i < Splat::GetPoolCount(); ++i)
        restarted += Splat::GetRecord(i)->fade != 0.75f ? 1 : 0;
    EXPECT_EQ(restarted, 0) << "no splat in flight was taken over";
    EXPECT_GT(control->ringRadius[0], 0.0f) << "the rest of the burst goes on";
}

TEST_F(SuperFruitBurstTest, ThingsAtTheBurstPointGetNoDirectionNotNaN)
{
    SuperFruitControl* control = StartSequence();
    ASSERT_NE(control, nullptr);
    Bomb* bomb = static_cast<Bomb*>(objects.CreateObject(kObjectBomb));
    ASSERT_NE(bomb, nullptr);
    bomb->Init(0, 0, nullptr);
    const int32_t apple = Fruit::FindInfoIndex("apple", 0);
    Fruit* cut = Throw(apple, control->fruitKey->position);
    objects.UpdateAll(kFrame);
    // Placed after the update, which may move them, so that both lie exactly on the burst point
    // when Freeze works out their directions.
    bomb->position = control->fruitKey->position;
    bomb->velocity = Vector3{2.0f, 4.0f, 0.0f};
    cut->position = control->fruitKey->position;
    cut->half1Position = cut->position;
    cut->velocity = Vector3{2.0f, 4.0f, 0.0f};
    cut->splitTimer = 0.5f;
    // Freeze is called directly here and not by the clock, so the burst point has to be filled in
    // first. The copy relies on x, y and z lying one after another.
    std::copy_n(&control->fruitKey->position.x, 3, control->burstPos);
    control->Freeze();
    // Freezing halves the velocity, (2, 4) to (1, 2), and normally adds a nudge away from the
    // burst. With no distance there is no direction, so only the halving may show.
    EXPECT_FLOAT_EQ(bomb->velocity.x, 1.0f);
    EXPECT_FLOAT_EQ(bomb->velocity.y, 2.0f);
    EXPECT_FLOAT_EQ(cut->velocity.x, 1.0f);
    // NaN is equal to nothing, not even itself, so comparing the value with itself fails exactly
    // when it is NaN.
    EXPECT_FLOAT_EQ(cut->half1Velocity.x, cut->half1Velocity.x) << "not NaN";
    // By this time ring 1 is under way, so this step also works on things at no distance from its
    // centre.
    control->elapsed = control->window + 1.6f;
    control->AfterBurst(kFrame);
    for (const Vector3& v : {bomb->velocity, cut->velocity, cut->half1Velocity})
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
}

} // namespace
