// Running animations on their own: typed tracks between keyframes, the
// clock with its delay, loops and end rule, event keyframes, stop and copy.
#include "UI/Scripts/ScriptTestSupport.h"

#include "UI/Animation/UIAnimation.h"

#include <memory>
#include <string>

namespace
{

using KestUI::Component;
using KestUI::UIAnimation;
using KestUI::UITypedAnimationTrack;
using Pelvane::AsciiString;
using Pelvane::Colour;

struct FloatKey
{
    uint32_t ms;
    float value;
    const char* lerp;
};

class UIAnimationTest : public ScriptTest::ScriptFixture
{
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        // Detached from the root: the manager's pass (which runs the queued
        // scripts) leaves these animations alone.
        owner = Detached("Owner");
        alpha = owner->GetPropertyList(KestUI::UIPT_float).GetOrAdd<float>("alpha", -7.0f);
    }

    // An animation on the owner whose "alpha" track has the keys.
    UIAnimation* FloatAnimation(const char* name, std::initializer_list<FloatKey> keys)
    {
        UIAnimation* animation = owner->AddAnimation(AsciiString(name), 0, AsciiString());
        auto& track = UITypedAnimationTrack<float>::GetOrAdd(*animation, AsciiString("ALPHA"));
        for (const FloatKey& key : keys)
        {
            track.AddKeyframe(key.ms, KestUI::GetLerpTypeFromName(key.lerp), key.value);
            animation->ExtendDuration(key.ms);
        }
        return animation;
    }

    Component* Detached(const char* name)
    {
        components.push_back(std::make_unique<Component>());
        components.back()->SetName(name);
        return components.back().get();
    }

    void TearDown() override
    {
        components.clear();
        ScriptFixture::TearDown();
    }

    // The names of the event keyframes' recording calls queued so far, run
    // by one pass of the manager with no time passing.
    std::vector<std::string> RunQueued()
    {
        ScriptTest::Trace().clear();
        manager.Update(0.0f);
        return ScriptTest::Trace();
    }

    static KestUI::UICommandCall Call(const char* argument)
    {
        return KestUI::UICommandCall(AsciiString("Go"), {AsciiString(argument)});
    }

    std::vector<std::unique_ptr<Component>> components;
    Component* owner = nullptr;
    KestUI::FloatProperty* alpha = nullptr;
};

TEST_F(UIAnimationTest, FloatTrackFollowsTheEarlierKeyframesEasing)
{
    UIAnimation* animation = FloatAnimation(
        "Fade", {{100, 0.0f, "Linear"}, {1000, 90.0f, "EaseInQuad"}, {2000, 190.0f, "Linear"},
                 {2000, 500.0f, "Linear"}, {3000, 600.0f, "NoSuchCurve"}, {4000, 700.0f, "Linear"}});
    const struct
    {
        uint32_t ms;
        float value;
    } cases[] = {
        {0, 0.0f},      // before the first keyframe its value holds
        {550, 45.0f},   // linear halfway
        {1000, 90.0f},  // exactly on a keyframe: t = 0
        {1500, 115.0f}, // EaseInQuad at 0.5 gives 0.25
        {2000, 500.0f}, // two keys at one time: the second is the earlier from then on
        {2500, 550.0f},
        {3500, 650.0f}, // an unknown curve (-1) eases linearly
        {9000, 700.0f}, // past the end the last value holds
    };
    for (const auto& c : cases)
    {
        KestUI::AnimationTime at;
        at.SetMilliseconds(c.ms);
        animation->GetTracks()[0]->Apply(at);
        EXPECT_FLOAT_EQ(alpha->GetValue(), c.value) << c.ms << " ms";
    }
}

TEST_F(UIAnimationTest, IntegerColourBoolAndStringTracks)
{
    auto& lists = *owner;
    auto* count = lists.GetPropertyList(KestUI::UIPT_int).GetOrAdd<int32_t>("count", 0);
    auto* colour = lists.GetPropertyList(KestUI::UIPT_colour).GetOrAdd<Colour>("colour", Colour::White);
    auto* shown = lists.GetPropertyList(KestUI::UIPT_bool).GetOrAdd<bool>("shown", false);
    auto* label = lists.GetPropertyList(KestUI::UIPT_string).GetOrAdd<AsciiString>("label", AsciiString("x"));

    UIAnimation* animation = owner->AddAnimation(AsciiString("Mixed"), 0, AsciiString());
    auto& ints = UITypedAnimationTrack<int32_t>::GetOrAdd(*animation, AsciiString("count"));
    ints.AddKeyframe(0, 0, 0);
    ints.AddKeyframe(1000, 0, 255);
    auto& colours = UITypedAnimationTrack<Colour>::GetOrAdd(*animation, AsciiString("colour"));
    colours.AddKeyframe(0, 0, Colour{0, 0, 0, 0});
    colours.AddKeyframe(1000, 0, Colour{255, 255, 255, 255});
    auto& bools = UITypedAnimationTrack<bool>::GetOrAdd(*animation, AsciiString("shown"));
    bools.AddKeyframe(0, 0, true);
    bools.AddKeyframe(1000, 0, false);
    auto& strings = UITypedAnimationTrack<AsciiString>::GetOrAdd(*animation, AsciiString("label"));
    strings.AddKeyframe(0, 0, AsciiString("a"));
    strings.AddKeyframe(1000, 0, AsciiString("b"));

    KestUI::AnimationTime half;
    half.SetMilliseconds(500);
    for (auto* track : animation->GetTracks())
        track->Apply(half);
    EXPECT_EQ(count->GetValue(), 127);
    EXPECT_EQ(colour->GetValue(), (Colour{127, 127, 127, 127}));
    EXPECT_TRUE(shown->GetValue());
    EXPECT_STREQ(label->GetValue().CStr(), "a");

    // An overshooting curve past full alpha holds at 255 instead of wrapping
    // round to a nearly transparent colour.
    auto& flash = UITypedAnimationTrack<Colour>::GetOrAdd(*owner->AddAnimation(AsciiString("Flash"), 0, AsciiString()),
                                                           AsciiString("colour"));
    flash.AddKeyframe(0, KestUI::GetLerpTypeFromName("EaseOutBack"), Colour{0, 0, 0, 200});
    flash.AddKeyframe(1000, 0, Colour{0, 0, 0, 255});
    KestUI::AnimationTime overshoot;
    overshoot.SetMilliseconds(700);
    flash.Apply(overshoot);
    EXPECT_EQ(colour->GetValue().a, 255);
}

// Far-apart ints and overshooting curves: the difference is taken wider than
// 32 bits and the result held to the type's range; colour channels are held
// to 0..255 on both sides instead of keeping their low 8 bits.
TEST_F(UIAnimationTest, OvershootsAreHeldToTheValueRange)
{
    auto* count = owner->GetPropertyList(KestUI::UIPT_int).GetOrAdd<int32_t>("count", 0);
    auto* colour = owner->GetPropertyList(KestUI::UIPT_colour).GetOrAdd<Colour>("colour", Colour::White);
    const KestUI::LerpType outBack = KestUI::GetLerpTypeFromName("EaseOutBack");
    const KestUI::LerpType inBack = KestUI::GetLerpTypeFromName("EaseInBack");
    const struct
    {
        int32_t from, to;
        KestUI::LerpType lerp;
        int32_t expected;
    } ints[] = {
        {-2000000000, 2000000000, 0, 0},          // 4e9 apart: would wrap in 32 bits
        {-2000000000, 2000000000, inBack, -2147483647 - 1}, // -2.35e9: held at the bottom
        {0, 2147483647, outBack, 2147483647},     // 1.0877 of the way: held at the top
        {0, -2147483647 - 1, outBack, -2147483647 - 1},
        {0, 255, 0, 127},
    };
    KestUI::AnimationTime half;
    half.SetMilliseconds(500);
    for (const auto& c : ints)
    {
        UIAnimation* animation = owner->AddAnimation(AsciiString("Count"), 0, AsciiString());
        auto& track = UITypedAnimationTrack<int32_t>::GetOrAdd(*animation, AsciiString("count"));
        track.AddKeyframe(0, c.lerp, c.from);
        track.AddKeyframe(1000, 0, c.to);
        track.Apply(half);
        EXPECT_EQ(count->GetValue(), c.expected) << c.from << " -> " << c.to;
    }

    const struct
    {
        Colour from, to;
        KestUI::LerpType lerp;
        Colour expected;
    } colours[] = {
        // 255 - 255 x (1 - 1.0877) = 277: held at 255 (not 21).
        {Colour{0, 0, 0, 0}, Colour{255, 255, 255, 255}, outBack, Colour{255, 255, 255, 255}},
        // 0 + 255 x -0.0877 = -22: held at 0 (not 234).
        {Colour{0, 0, 0, 0}, Colour{255, 10, 255, 255}, inBack, Colour{0, 0, 0, 0}},
        {Colour{0, 0, 0, 0}, Colour{255, 255, 255, 255}, 0, Colour{127, 127, 127, 127}},
    };
    for (const auto& c : colours)
    {
        UIAnimation* animation = owner->AddAnimation(AsciiString("Tint"), 0, AsciiString());
        auto& track = UITypedAnimationTrack<Colour>::GetOrAdd(*animation, AsciiString("colour"));
        track.AddKeyframe(0, c.lerp, c.from);
        track.AddKeyframe(1000, 0, c.to);
        track.Apply(half);
        EXPECT_EQ(colour->GetValue(), c.expected) << KestUI::GetLerpTypeName(c.lerp);
    }
}

// Keyframes are used as stored: next is the first stored keyframe later
// than the clock, earlier the one stored before it.
TEST_F(UIAnimationTest, KeyframesOutOfTimeOrderAreUsedAsStored)
{
    UIAnimation* animation =
        FloatAnimation("Jumbled", {{1000, 100.0f, "Linear"}, {0, 0.0f, "Linear"}, {2000, 400.0f, "Linear"}});
    const struct
    {
        uint32_t ms;
        float value;
    } cases[] = {
        {500, 100.0f},  // the first stored keyframe is later: its value holds before it
        {1500, 300.0f}, // earlier is the one stored before 2000 ms (time 0): t = 0.75
        {2500, 400.0f}, // past every keyframe: the last stored value
    };
    for (const auto& c : cases)
    {
        KestUI::AnimationTime at;
        at.SetMilliseconds(c.ms);
        animation->GetTracks()[0]->Apply(at);
        EXPECT_FLOAT_EQ(alpha->GetValue(), c.value) << c.ms << " ms";
    }
}

TEST_F(UIAnimationTest, GhostFramesEaseFromTheStartValueAndEnabledWaitsForItsFirstKey)
{
    alpha->SetValue(10.0f);
    UIAnimation* animation = FloatAnimation("Ghost", {{1000, 110.0f, "Linear"}});
    animation->SetHasGhostFrame(true);
    auto* enabledTrack = new UITypedAnimationTrack<bool>(AsciiString("Enabled"));
    enabledTrack->AddKeyframe(600, 0, false);
    enabledTrack->AddKeyframe(1000, 0, false);
    animation->AddTrack(enabledTrack);

    animation->Play(0); // applies at 0: the start value is taken then
    EXPECT_FLOAT_EQ(alpha->GetValue(), 10.0f);
    animation->Update(0.5f);
    animation->ApplyTracks();
    EXPECT_FLOAT_EQ(alpha->GetValue(), 60.0f);
    EXPECT_TRUE(owner->GetEnabledValue());

    animation->SetHasGhostFrame(false);
    animation->ApplyTracks();
    EXPECT_FLOAT_EQ(alpha->GetValue(), 110.0f);
    animation->Update(0.5f);
    animation->ApplyTracks();
    EXPECT_FALSE(owner->GetEnabledValue());
}

// One keyframe on "enabled": nothing before its time, with or without ghost
// frames; from its time on the track writes it like any other.
TEST_F(UIAnimationTest, AnEnabledTrackWithOneKeyframeWritesFromItsTimeOn)
{
    for (bool ghost : {false, true})
    {
        owner->SetEnabled(true);
        UIAnimation* animation = owner->AddAnimation(AsciiString("Off"), 0, AsciiString());
        animation->SetHasGhostFrame(ghost);
        auto& track = UITypedAnimationTrack<bool>::GetOrAdd(*animation, AsciiString("ENABLED"));
        track.AddKeyframe(500, 0, false);
        animation->ExtendDuration(500);
        for (uint32_t ms : {0u, 300u, 499u})
        {
            KestUI::AnimationTime at;
            at.SetMilliseconds(ms);
            track.Apply(at);
            EXPECT_TRUE(owner->GetEnabledValue()) << ms << " ms, ghost " << ghost;
        }
        KestUI::AnimationTime end;
        end.SetMilliseconds(500);
        track.Apply(end);
        EXPECT_FALSE(owner->GetEnabledValue()) << "ghost " << ghost;
    }
}

// A track finds its property by name within its own value type: a colour
// track on the float "alpha" and a track on a name the owner lacks write
// nothing, and the animation's other tracks go on.
TEST_F(UIAnimationTest, ATrackWithoutItsPropertyWritesNothing)
{
    UIAnimation* animation = FloatAnimation("Fade", {{0, 0.0f, "Linear"}, {1000, 100.0f, "Linear"}});
    auto& wrongType = UITypedAnimationTrack<Colour>::GetOrAdd(*animation, AsciiString("alpha"));
    wrongType.AddKeyframe(0, 0, Colour{1, 2, 3, 4});
    auto& missing = UITypedAnimationTrack<float>::GetOrAdd(*animation, AsciiString("nosuch"));
    missing.AddKeyframe(0, 0, 5.0f);
    ASSERT_EQ(animation->GetTracks().size(), 3u);

    animation->Play(0);
    animation->Update(0.5f);
    animation->ApplyTracks();
    EXPECT_FLOAT_EQ(alpha->GetValue(), 50.0f);
    EXPECT_EQ(owner->FindProperty(AsciiString("nosuch")), nullptr);
}

TEST_F(UIAnimationTest, DelayRunsDownBeforeTheClockMoves)
{
    UIAnimation* animation = FloatAnimation("Slow", {{0, 0.0f, "Linear"}, {1000, 100.0f, "Linear"}});
    animation->Play(500);
    EXPECT_FLOAT_EQ(alpha->GetValue(), -7.0f); // a delayed start applies nothing
    for (float expected : {0.3f, 0.1f, 0.0f})
    {
        animation->Update(0.2f);
        EXPECT_NEAR(animation->GetDelayRemaining(), expected, 1e-6f);
        EXPECT_EQ(animation->GetClock(), 0.0f);
    }
    animation->ApplyTracks();
    EXPECT_FLOAT_EQ(alpha->GetValue(), 0.0f);
    animation->Update(0.2f);
    EXPECT_FLOAT_EQ(animation->GetClock(), 0.2f);
}

TEST_F(UIAnimationTest, LoopsFireEventsAcrossTheEndAndAtZeroAgain)
{
    UIAnimation* animation = owner->AddAnimation(AsciiString("Loop"), 1, AsciiString());
    animation->AddEventKeyframe(0.0004f, {Call("zero")}); // stored at 0 ms
    animation->AddEventKeyframe(0.95f, {Call("late")});
    animation->AddEventKeyframe(1.0f, {Call("end")});
    EXPECT_EQ(animation->GetDurationMilliseconds(), 1000u);

    animation->Play(0);
    animation->Update(0.0f); // a still frame: the clock has not moved yet
    EXPECT_EQ(RunQueued(), (std::vector<std::string>{}));
    animation->Update(0.9f);
    EXPECT_EQ(RunQueued(), (std::vector<std::string>{"Go(zero)"}));
    animation->Update(0.2f); // 900 -> 1100 with one loop left
    EXPECT_EQ(animation->GetLoopsRemaining(), 0);
    EXPECT_EQ(animation->GetClock(), 0.0f);
    EXPECT_TRUE(animation->IsPlaying());
    EXPECT_EQ(RunQueued(), (std::vector<std::string>{"Go(late)", "Go(end)"}));
    animation->Update(0.9f);
    EXPECT_EQ(RunQueued(), (std::vector<std::string>{"Go(zero)"}));
    animation->Update(0.2f); // no loop left: stops exactly at the end
    EXPECT_FALSE(animation->IsPlaying());
    EXPECT_TRUE(animation->IsFinished());
    EXPECT_EQ(animation->GetClockTime().GetMilliseconds(), 1000u);
    EXPECT_EQ(RunQueued(), (std::vector<std::string>{"Go(late)", "Go(end)"}));
}

TEST_F(UIAnimationTest, EmptyAnimationsFinishAtOnceUnlessTheyLoopForever)
{
    UIAnimation* once = owner->AddAnimation(AsciiString("Once"), 0, AsciiString());
    UIAnimation* forever = owner->AddAnimation(AsciiString("Forever"), -1, AsciiString());
    once->Play(0);
    forever->Play(0);
    once->Update(0.001f);
    EXPECT_TRUE(once->IsFinished());
    for (int i = 0; i < 5; ++i)
        forever->Update(0.016f);
    EXPECT_TRUE(forever->IsPlaying());
    EXPECT_EQ(forever->GetLoopsRemaining(), -1);
}

TEST_F(UIAnimationTest, StopKeepsTheLastValuesAndPlayTwiceListsOnce)
{
    UIAnimation* animation = FloatAnimation("Fade", {{0, 0.0f, "Linear"}, {1000, 100.0f, "Linear"}});
    UIAnimation* other = FloatAnimation("Other", {});
    animation->Play(0);
    other->Play(0);
    animation->Play(0);
    EXPECT_EQ(owner->GetPlayingAnimations(), (std::vector<UIAnimation*>{other, animation}));

    animation->Update(0.25f);
    animation->ApplyTracks();
    animation->Stop();
    EXPECT_FLOAT_EQ(alpha->GetValue(), 25.0f);
    EXPECT_TRUE(animation->IsFinished());
    EXPECT_EQ(owner->GetPlayingAnimations(), (std::vector<UIAnimation*>{other}));
}

TEST_F(UIAnimationTest, CopiesOwnTheirTracksAndDumpTheSameText)
{
    UIAnimation* animation = FloatAnimation("Fade", {{0, 0.0f, "Linear"}, {1500, 12.5f, "EaseOutEaseIn"}});
    animation->AddEventKeyframe(0.5f, {KestUI::UICommandCall(AsciiString("PlaySound"), {AsciiString("pop")})});
    animation->AddEventKeyframe(0.75f, {});

    AsciiString dump;
    animation->Dump(dump);
    EXPECT_STREQ(dump.CStr(), "UIAnimation(Fade)\n"
                              "TrackCount : 1\n"
                              "Tracks :\n"
                              "{\n"
                              "  track\n"
                              "{  Name:ALPHA\n"
                              "  k{      Time 0ms, val: 0           , lerp: Linear}\n"
                              "  k{   Time 1500ms, val: 12.5        , lerp: EaseOutEaseIn}\n"
                              "\n"
                              "}\n"
                              "EventsCount: 2"
                              "EventKeyframe, time: 500\n{\n    PlaySound(pop)\n}\n"
                              "EventKeyframe, time: 750 No Commands\n");

    Component* other = Detached("Other");
    other->GetPropertyList(KestUI::UIPT_float).GetOrAdd<float>("alpha", 0.0f);
    UIAnimation copy(*animation);
    copy.SetOwner(other);
    ASSERT_EQ(copy.GetTracks().size(), 1u);
    EXPECT_NE(copy.GetTracks()[0], animation->GetTracks()[0]);
    EXPECT_EQ(copy.GetTracks()[0]->GetOwner(), &copy);
    AsciiString copied;
    copy.Dump(copied);
    EXPECT_EQ(copied, dump);

    // The copy writes its owner's property, not the original's.
    KestUI::AnimationTime end;
    end.SetMilliseconds(1500);
    copy.GetTracks()[0]->Apply(end);
    EXPECT_FLOAT_EQ(static_cast<KestUI::FloatProperty*>(other->FindProperty(AsciiString("alpha")))->GetValue(), 12.5f);
    EXPECT_FLOAT_EQ(alpha->GetValue(), -7.0f);
}

} // namespace
