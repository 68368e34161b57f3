/*
 * Follows a blade from its XML to the look it puts in force and the sounds it plays. Most tests
 * write an item list, let the item manager load it and read the blade from slot 0; the look is
 * then checked in BladeStyle, and sound requests go through the manager to the blade's sets and
 * its loop. The rules of a single set are tested without an item, on sets built from a line of
 * XML. Played names are collected by the pool's listener, so their order is the evidence. The item
 * manager, the sound pool pointer and the blade style are shared by all tests, so the fixture sets
 * them up and clears them each time.
 */
#include "Game/Menus/Shop/BladeLoopSound.h"
#include "Game/Menus/Shop/BladeSoundSet.h"
#include "Game/Menus/Shop/ItemTestSupport.h"
#include "Game/Menus/Shop/SlashModifierItem.h"

#include "Audio/Mixing/MixerOutput.h"
#include "Audio/Sounds/SoundManager.h"
#include "Core/Math/RandomGenerator.h"
#include "Game/Session/Blades/BladeStyle.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using ItemTest::PlayedSounds;

// The blade items over a real sound pool (whose sounds are missing: a voice
// is still taken, and the pool's listener sees each name).
class BladeSoundsTest : public ItemTest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The sound manager is started before the pool is created, and TearDown shuts it down only
        // after the pool is gone.
        Pelvane::SoundManager::GetInstance().Start();
        pool = std::make_unique<GameSoundPool>();
        game_work.soundPool = pool.get();
        BladeStyle::ResetToDefaults();
        // These are the ids that the iap_id attributes in the tests' item lists refer to.
        AddProduct("10001", "10000");
        AddProduct("10002", "10000");
    }

    void TearDown() override
    {
        // The items go first, while the pool that their sounds play through still exists. The
        // pointer in game_work is then cleared before the pool is destroyed, so it never points to
        // a dead pool.
        ItemManager::GetInstance().DeleteItems();
        game_work.soundPool = nullptr;
        pool.reset();
        Pelvane::SoundManager::GetInstance().Shutdown();
        Pelvane::MixerOutput::SetInstance(nullptr);
        BladeStyle::ResetToDefaults();
        Fixture::TearDown();
    }

    // A set read from its element's text.
    static BladeSoundSet MakeSet(const char* xml)
    {
        // The document is gone when this returns, and with it the text of its attributes. A set
        // therefore has to keep its own copies of the sound names.
        TiXmlDocument document;
        document.Parse(xml);
        BladeSoundSet set;
        set.Load(document.RootElement());
        return set;
    }

    std::unique_ptr<GameSoundPool> pool;
};

// --- Loading a blade

TEST_F(BladeSoundsTest, ABladeWithoutItsInfoKeepsTheDefaults)
{
    // The item has no slashModInfo element. Its one colour comes from the attribute on the item
    // itself, and everything else has to come from the defaults.
    WriteList(R"(<item name="plain" iap_id="10001" type="SLASH_MODIFIER" colour="10,20,30,40"/>)");
    ItemManager::GetInstance().Load();
    // Nothing was equipped by hand: after Load, slot 0 already holds this blade.
    auto* blade = static_cast<SlashModifierItem*>(ItemManager::GetInstance().GetEquippedItem(0));
    ASSERT_NE(blade, nullptr);
    ASSERT_EQ(blade->GetColours().size(), 1u);
    EXPECT_EQ(blade->GetColours()[0].r, 10);
    EXPECT_EQ(blade->GetColours()[0].a, 40);
    EXPECT_EQ(blade->GetColourMode(), 0);
    EXPECT_FLOAT_EQ(blade->GetColourSpeed(), 1.0f);
    EXPECT_TRUE(blade->GetTrailTexture().empty());
    EXPECT_TRUE(blade->GetHeadTexture().empty());
    EXPECT_TRUE(blade->GetParticles().empty());
    EXPECT_FLOAT_EQ(blade->GetHeadTween(), 360.0f);
    EXPECT_FLOAT_EQ(blade->GetStartThickness(), 1.0f);
    EXPECT_FLOAT_EQ(blade->GetEndThickness(), 0.0f);
    EXPECT_FLOAT_EQ(blade->GetSwipeSpeed(), 1.0f);
    EXPECT_FALSE(blade->HasWaveMovement());
    EXPECT_FALSE(blade->HasSlowStop());
    EXPECT_EQ(blade->GetSwipeSounds().GetCount(), 0);
    EXPECT_FALSE(blade->GetLoopSound().HasSound());
    // No sounds: the game plays its own.
    EXPECT_FALSE(ItemManager::GetInstance().PlaySwipeSound(1.0f, 1.0f));
    EXPECT_FALSE(ItemManager::GetInstance().PlayImpactSound(1.0f, 0.5f));
    EXPECT_TRUE(PlayedSounds().empty());
    // Its look is in force: one colour, mode NONE.
    EXPECT_EQ(BladeStyle::Get().colourCount, 1);
    EXPECT_EQ(BladeStyle::Get().palette[0].g, 20);
}

TEST_F(BladeSoundsTest, AFullBladeIsReadAndHandedToTheBladeStyle)
{
    // A trail texture name far longer than any fixed buffer would hold.
    const std::string longName(150, 't');
    WriteList(R"(<item name="full" iap_id="10001" type="SLASH_MODIFIER">
      <slashModInfo type="per_slash" speed="2.5" texture=")" + longName + R"(" slash_flash="true"
                    flipForUpsideDown="true" particles="sparks">
        <colour>255,0,0,255</colour>
        <colour>0,255,0</colour>
        <head texture="head_tex" width="20" height="24" tween="90"/>
        <scales start_thickness="1.5" end_thickness="0.25" length="2" point_scale="0.5" UV_length="64"/>
        <movement type="wave" speed="0.7" strength="12"/>
        <slowStop vel_dec="0.9" min_vel="1" max_vel="5" fade_dec="0.8" fade_per_speed="0.1"/>
        <swipeSounds loop="hum" swipe_speed="1.5"><sound>s</sound></swipeSounds>
      </slashModInfo></item>)");
    ItemManager::GetInstance().Load();
    auto* blade = static_cast<SlashModifierItem*>(ItemManager::GetInstance().GetEquippedItem(0));
    ASSERT_NE(blade, nullptr);
    // The trail texture's name is kept as written, while the head texture's name below has ".tex"
    // added.
    EXPECT_EQ(blade->GetTrailTexture(), longName);
    EXPECT_EQ(blade->GetHeadTexture(), "head_tex.tex");
    ASSERT_EQ(blade->GetColours().size(), 2u);
    EXPECT_EQ(blade->GetColours()[1].g, 255);
    EXPECT_EQ(blade->GetColours()[1].a, 255) << "a missing part is 255";
    EXPECT_EQ(blade->GetLoopSound().GetName(), "hum");

    const BladeStyle::Values& style = BladeStyle::Get();
    EXPECT_EQ(style.colourCount, 2);
    EXPECT_EQ(style.colourMode, BladeStyle::kColourPerSlash);
    EXPECT_FLOAT_EQ(style.colourSpeed, 2.5f);
    EXPECT_FLOAT_EQ(style.trailLength, 2.0f);
    EXPECT_FLOAT_EQ(style.startThickness, 1.5f);
    EXPECT_FLOAT_EQ(style.endThickness, 0.25f);
    EXPECT_FLOAT_EQ(style.pointScale, 0.5f);
    EXPECT_FLOAT_EQ(style.uvLength, 64.0f);
    EXPECT_EQ(style.flashOnCut, 1);
    EXPECT_EQ(style.flipForUpsideDown, 1);
    EXPECT_FLOAT_EQ(style.headWidth, 20.0f);
    EXPECT_FLOAT_EQ(style.headTween, 90.0f);
    EXPECT_EQ(style.waveEnabled, 1);
    EXPECT_FLOAT_EQ(style.waveStrength, 12.0f);
    // The swipe_speed in the XML is multiplied by 16 on its way into the style, so 1.5 becomes 24.
    EXPECT_FLOAT_EQ(style.swipeThreshold, 1.5f * 16.0f);
    EXPECT_EQ(style.slowStop, 1);
    EXPECT_FLOAT_EQ(style.slowStopMaxSpeed, 5.0f);

    // Emptying the slot puts the plain look back.
    ItemManager::GetInstance().EquipItem(0, nullptr);
    EXPECT_EQ(BladeStyle::Get().colourCount, 1);
    EXPECT_FLOAT_EQ(BladeStyle::Get().trailLength, 1.0f);
    EXPECT_EQ(BladeStyle::Get().flipForUpsideDown, 0);
}

// --- Sound sets

TEST_F(BladeSoundsTest, ASetReadsItsRulesAndClampsItsHistory)
{
    // One row holds a set's XML and what is expected of it; firstVolume is not checked when the
    // set has no sounds.
    struct Case
    {
        const char* xml;
        int32_t count;
        size_t history;
        bool sequential;
        bool replaces;
        float firstVolume;
    };
    // The history is held to one less than the number of sounds, so that one is always left to
    // pick: 5 asked of three sounds gives 2, and 3 asked of one gives 0. The last row shows that
    // only the exact text "true" switches a rule on; "yes" and "TRUE" do not.
    const Case cases[] = {
        {R"(<s previous_sounds_to_avoid="5"><sound>a</sound><sound>b</sound><sound>c</sound></s>)", 3, 2, false,
         true, 1.0f},
        {R"(<s previous_sounds_to_avoid="3"><sound>a</sound></s>)", 1, 0, false, true, 1.0f},
        {R"(<s previous_sounds_to_avoid="1" play_sequentialy="true" play_ontop="true" vol="0.5">
              <sound>a</sound><sound vol="0.25">b</sound></s>)",
         2, 1, true, false, 0.5f},
        {R"(<s play_sequentialy="yes" play_ontop="TRUE"/>)", 0, 0, false, true, 0.0f},
    };
    for (const Case& c : cases)
    {
        const BladeSoundSet set = MakeSet(c.xml);
        EXPECT_EQ(set.GetCount(), c.count) << c.xml;
        EXPECT_EQ(set.GetHistory().size(), c.history) << c.xml;
        EXPECT_EQ(set.IsSequential(), c.sequential) << c.xml;
        // This is the reverse of play_ontop: a set played on top does not replace the game's own
        // sound.
        EXPECT_EQ(set.ReplacesDefault(), c.replaces) << c.xml;
        if (c.count > 0)
        {
            EXPECT_FLOAT_EQ(set.GetVolume(0), c.firstVolume) << c.xml;
        }
    }
    // A sound's own volume replaces that of the set and is not multiplied by it, which would give
    // 0.125. The first sound has none and takes the set's 0.5.
    EXPECT_FLOAT_EQ(MakeSet(cases[2].xml).GetVolume(1), 0.25f);
}

TEST_F(BladeSoundsTest, PicksGoInTurnAlwaysTheOneSoundAndAvoidTheHistory)
{
    BladeSoundSet sequential = MakeSet(R"(<s play_sequentialy="true"><sound>a</sound><sound>b</sound>
                                          <sound>c</sound></s>)");
    std::vector<int32_t> picks;
    for (int i = 0; i < 5; ++i)
        picks.push_back(sequential.PickIndex());
    // The picks go in the order of the XML and start over after the last sound.
    EXPECT_EQ(picks, (std::vector<int32_t>{0, 1, 2, 0, 1}));

    // The history of 2 asked for here is cut to 0, as otherwise the only sound would be barred
    // after its first use.
    BladeSoundSet one = MakeSet(R"(<s previous_sounds_to_avoid="2"><sound>only</sound></s>)");
    BladeSoundSet none = MakeSet("<s/>");
    // An empty set answers -1, which is not a valid index.
    EXPECT_EQ(none.PickIndex(), -1);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(one.PickIndex(), 0);
        // An index of -1 leaves the choice to the set. Without a time_per_sound there is no
        // waiting, so all four requests are heard although Update is never called.
        one.Play(-1, 1.0f, 1.0f);
    }
    EXPECT_EQ(PlayedSounds(), (std::vector<std::string>{"only", "only", "only", "only"}));

    // Random picks of 2 avoiding 1: the newest pick stands first in the
    // history, and each is a valid index.
    Pelvane::RandomGenerator::Global().Seed(7);
    BladeSoundSet random = MakeSet(R"(<s previous_sounds_to_avoid="1"><sound>a</sound><sound>b</sound></s>)");
    for (int i = 0; i < 20; ++i)
    {
        const int32_t pick = random.PickIndex();
        ASSERT_TRUE(pick == 0 || pick == 1);
        EXPECT_EQ(random.GetHistory().front(), pick);
    }
}

TEST_F(BladeSoundsTest, RequestsWithinOneIntervalPlayOneNowAndTheRestAnIntervalApart)
{
    BladeSoundSet set = MakeSet(R"(<s time_per_sound="0.1" play_sequentialy="true">
                                     <sound>a</sound><sound>b</sound><sound>c</sound></s>)");
    // All three requests come at the same moment. Each returns true, but only "a" is heard; "b"
    // and "c" wait in the queue.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(set.Play(-1, 1.0f, 0.5f));
    EXPECT_EQ(PlayedSounds(), (std::vector<std::string>{"a"}));
    // The 0.5 passed to Play is kept for a request that is still waiting.
    EXPECT_FLOAT_EQ(set.GetFactor(1), 0.5f);

    // Frames of 0.01 s: the queued two come about 0.1 s and 0.2 s later.
    std::vector<int> frames;
    for (int frame = 1; frame <= 40; ++frame)
    {
        // A growing list of played names marks the frame on which a queued sound came out.
        const size_t before = PlayedSounds().size();
        set.Update(0.01f);
        if (PlayedSounds().size() != before)
            frames.push_back(frame);
    }
    ASSERT_EQ(frames.size(), 2u);
    // Adding 0.01 again and again does not give exactly 0.1, so the sound may come one frame early
    // or late.
    EXPECT_NEAR(frames[0], 10, 1);
    EXPECT_NEAR(frames[1], 20, 1);
    EXPECT_EQ(PlayedSounds(), (std::vector<std::string>{"a", "b", "c"}));
    // After the queue has run dry the timer is back at 0. Had it kept running, the next request
    // could be held back instead of playing at once.
    EXPECT_FLOAT_EQ(set.GetQueueTimer(), 0.0f);

    // The queue is empty again: the next request plays at once.
    set.Play(-1, 1.0f, 1.0f);
    EXPECT_EQ(PlayedSounds().size(), 4u);
}

TEST_F(BladeSoundsTest, ASetPlayedOnTopLetsTheGamePlayItsOwnSoundToo)
{
    WriteList(R"(<item name="blade" iap_id="10001" type="SLASH_MODIFIER"><slashModInfo>
        <impactSounds play_ontop="true"><sound>tick</sound></impactSounds>
        <comboSounds><sound>c0</sound><sound>c1</sound><sound>c2</sound></comboSounds>
      </slashModInfo></item>)");
    ItemManager& items = ItemManager::GetInstance();
    items.Load();
    // The blade's "tick" is heard and the result is still false, because play_ontop asks for the
    // game's own sound as well. The combo set below has no such rule and returns true.
    EXPECT_FALSE(items.PlayImpactSound(1.0f, 0.5f));
    EXPECT_TRUE(items.PlayComboSound(1));
    // The combo number chooses the sound directly. There are three, so 7 is brought down to index
    // 2, which is "c2".
    EXPECT_TRUE(items.PlayComboSound(7)) << "past the end: the last one";
    EXPECT_FALSE(items.PlaySwipeSound(1.0f, 1.0f)) << "no swipe sounds";
    EXPECT_EQ(PlayedSounds(), (std::vector<std::string>{"tick", "c1", "c2"}));
    // The question is only whether a name belongs to this blade's sets.
    EXPECT_TRUE(items.IsBladeSound("c2"));
    EXPECT_FALSE(items.IsBladeSound("Sword-swipe-1"));
}

// --- The loop sound

TEST_F(BladeSoundsTest, TheLoopFadesAtTwoAndAHalfASecondAndStopsAtZero)
{
    WriteList(R"(<item name="blade" iap_id="10001" type="SLASH_MODIFIER"><slashModInfo>
        <swipeSounds loop="hum"/></slashModInfo></item>
        <item name="quiet" iap_id="10002" type="SLASH_MODIFIER"/>)");
    ItemManager& items = ItemManager::GetInstance();
    items.Load();
    // The reference points into the blade item. It is still used after another blade is equipped,
    // which works because taking a blade off does not delete it.
    BladeLoopSound& loop = static_cast<SlashModifierItem*>(items.GetEquippedItem(0))->GetLoopSound();

    // This sets only the target; UpdateSounds moves the level towards it. At 2.5 a second, 0.1 s
    // brings it from 0 to 0.25.
    items.SetSwipeLoopLevel(1.0f);
    items.UpdateSounds(0.1f);
    EXPECT_NEAR(loop.GetLevel(), 0.25f, 1e-6f);
    EXPECT_TRUE(loop.IsPlaying());
    EXPECT_EQ(PlayedSounds(), (std::vector<std::string>{"hum"}));
    // Half a second would add 1.25, so the level has to be held at the target of 1.
    items.UpdateSounds(0.5f);
    EXPECT_FLOAT_EQ(loop.GetLevel(), 1.0f) << "stops at the target";

    items.SetSwipeLoopLevel(0.0f);
    items.UpdateSounds(0.2f);
    // On the way down 0.2 s takes off 0.5. The loop goes on playing at that level and stops only
    // when it reaches 0.
    EXPECT_NEAR(loop.GetLevel(), 0.5f, 1e-6f);
    EXPECT_TRUE(loop.IsPlaying());
    items.UpdateSounds(0.2f);
    EXPECT_FLOAT_EQ(loop.GetLevel(), 0.0f);
    EXPECT_FALSE(loop.IsPlaying());
    for (const GameSoundVoice& voice : pool->voices)
        EXPECT_FALSE(voice.free == 0 && voice.nameHash == ItemTest::Hash("hum")) << "the voice is free again";
    EXPECT_EQ(PlayedSounds().size(), 1u) << "one start for the whole fade";

    // Taking the blade off silences it at once.
    items.SetSwipeLoopLevel(1.0f);
    items.UpdateSounds(0.1f);
    ASSERT_TRUE(loop.IsPlaying());
    // Equipping another blade does not wait for a fade: the loop stops and its target goes to 0
    // without any update in between.
    items.EquipItem(0, Find("quiet"));
    EXPECT_FALSE(loop.IsPlaying());
    EXPECT_FLOAT_EQ(loop.GetTarget(), 0.0f);
    items.SetSwipeLoopLevel(1.0f);
    items.UpdateSounds(0.1f);
    // The two starts are both from "hum", one for the first fade and one after it. The quiet blade
    // takes the level and the update without adding a third.
    EXPECT_EQ(PlayedSounds().size(), 2u) << "a blade without a loop plays none";
}

} // namespace
