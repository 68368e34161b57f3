// Animations on components: playing a subtree with a delay, asking and
// stopping, the advance inside the UI manager's pass with its speed
// factors, what follows an animation's end, clones, the animation commands
// and animations built from descriptions.
#include "UI/Definitions/UIDefinitionFixture.h"
#include "UI/Scripts/ScriptTestSupport.h"

#include "UI/Animation/UIAnimation.h"
#include "UI/Animation/UIAnimationDefinition.h"
#include "UI/Definitions/ComponentDescription.h"

#include <string>
#include <vector>

namespace
{

using KestUI::Component;
using KestUI::UIAnimation;
using KestUI::UICommandResultContinue;
using KestUI::UICommandResultStop;
using KestUI::UITypedAnimationTrack;
using Pelvane::AsciiString;

// A float "alpha" on the component, animated from 0 to 100 over the
// duration by the named animation.
UIAnimation* AddFade(Component* component, const char* name, uint32_t durationMs, const char* next = "")
{
    // GetOrAdd lets one component carry several fades, such as Open and Settle on one panel, that
    // drive a single alpha.
    component->GetPropertyList(KestUI::UIPT_float).GetOrAdd<float>("alpha", 0.0f);
    UIAnimation* animation = component->AddAnimation(AsciiString(name), 0, AsciiString(next));
    auto& track = UITypedAnimationTrack<float>::GetOrAdd(*animation, AsciiString("alpha"));
    // Two keyframes make a straight ramp, so alpha reads as the percentage of the duration played:
    // 900 ms of 1000 gives 90.
    track.AddKeyframe(0, 0, 0.0f);
    track.AddKeyframe(durationMs, 0, 100.0f);
    // The keyframes went straight into the track, so the animation is told its length separately.
    animation->ExtendDuration(durationMs);
    return animation;
}

// For components that AddFade has prepared, or clones of them: the cast to a float property is not
// checked.
float Alpha(Component* component)
{
    return static_cast<KestUI::FloatProperty*>(component->FindProperty(AsciiString("alpha")))->GetValue();
}

class ComponentAnimationTest : public ScriptTest::ScriptFixture
{
protected:
    // Runs one command by name and returns its result. The owner is what "this" stands for in the
    // arguments; it may be null when the command names its target itself.
    KestUI::UICommandResult Run(Component* owner, const char* command, std::vector<AsciiString> arguments)
    {
        return manager.ExecuteCommand(owner, command, arguments);
    }
};

TEST_F(ComponentAnimationTest, DisabledComponentsAnswerZeroAndStartNothingBelowThem)
{
    Component* parent = Add("Parent");
    Component* child = Add("Child", parent);
    AddFade(parent, "Intro", 1000);
    UIAnimation* childIntro = AddFade(child, "Intro", 1000);

    parent->SetEnabled(false);
    // The answer is in seconds until the end, so 0 means that nothing was started. The last
    // argument asks for the whole subtree, yet the child's Intro stays still as well.
    EXPECT_EQ(parent->PlayAnimationDelayed(AsciiString("Intro"), 0, true), 0.0f);
    EXPECT_EQ(child->PlayAnimation(AsciiString("Intro"), false), 0.0f); // off through its parent
    EXPECT_FALSE(childIntro->IsPlaying());

    // Started while enabled, then disabled: it neither reports playing nor
    // advances, but it still stops.
    parent->SetEnabled(true);
    child->PlayAnimation(AsciiString("Intro"), false);
    child->SetEnabled(false);
    EXPECT_FALSE(child->IsAnimationPlaying(AsciiString("Intro"), false));
    manager.Update(0.5f);
    // Half a second went by in the manager, but the clock of a disabled component's animation did
    // not move.
    EXPECT_EQ(childIntro->GetClock(), 0.0f);
    // Stopping does not depend on the component being enabled. It leaves the animation finished
    // and takes it off the component's list of playing ones.
    child->StopAnimation(AsciiString("Intro"), false);
    EXPECT_TRUE(childIntro->IsFinished());
    EXPECT_TRUE(child->GetPlayingAnimations().empty());
}

TEST_F(ComponentAnimationTest, DelayedSubtreePlayAnswersTheLastEndAndTheQueriesFollowIt)
{
    Component* parent = Add("Parent");
    Component* child = Add("Child", parent);
    Component* bystander = Add("Bystander", parent);
    AddFade(parent, "Intro", 1000);
    AddFade(child, "Intro", 2000);
    AddFade(bystander, "Other", 1000);

    // The delay of 500 ms plus the longest Intro in the subtree, the child's 2000 ms, makes 2.5 s.
    // The parent's own would end at 1.5 s, and the bystander has no Intro to count.
    EXPECT_FLOAT_EQ(parent->PlayAnimationDelayed(AsciiString("Intro"), 500, true), 2.5f);
    // The time remaining leaves out the delay: 1 s for the parent alone, 2 s with its subtree.
    // Names are matched without regard to case.
    EXPECT_FLOAT_EQ(parent->GetAnimationTimeRemaining(AsciiString("INTRO"), false), 1.0f);
    EXPECT_FLOAT_EQ(parent->GetAnimationTimeRemaining(AsciiString("Intro"), true), 2.0f);
    // -1 marks "not playing" and "no such animation" alike, which keeps both apart from an
    // animation with 0 s left.
    EXPECT_EQ(bystander->GetAnimationTimeRemaining(AsciiString("Other"), true), -1.0f); // not playing
    EXPECT_EQ(bystander->GetAnimationTimeRemaining(AsciiString("Missing"), true), -1.0f);

    // An empty name asks about any animation at all.
    EXPECT_TRUE(parent->IsAnimationPlaying(AsciiString(), false));
    EXPECT_FALSE(bystander->IsAnimationPlaying(AsciiString(), false));
    EXPECT_FALSE(bystander->IsAnimationPlaying(AsciiString("Intro"), true));
    // Not recursive, so the child's Intro goes on and a recursive query on the parent still finds
    // it.
    parent->StopAnimation(AsciiString("Intro"), false);
    EXPECT_FALSE(parent->IsAnimationPlaying(AsciiString(), false));
    EXPECT_TRUE(parent->IsAnimationPlaying(AsciiString(), true)); // the child's still plays
}

TEST_F(ComponentAnimationTest, NextAnimationStartsInTheSameUpdateAndTheFinishedEventAfterThePass)
{
    Component* panel = Add("Panel");
    Component* child = Add("Child", panel);
    Component* later = Add("Later"); // updated after the panel in the walk
    // Long enough to be still running at the end of the test. Its clock is the marker for the
    // walk: above 0 means that the walk has already passed Later.
    UIAnimation* laterFade = AddFade(later, "Fade", 10000);
    AddFade(panel, "Open", 500, "Settle");
    UIAnimation* settle = AddFade(panel, "Settle", 1000);
    UIAnimation* childSettle = AddFade(child, "Settle", 1000);

    // Listens to the panel's finished event and notes, at the moment of the call, which animation
    // ended, whether the walk was over, whether the next animation was already playing and which
    // name the component reports.
    struct Record
    {
        std::vector<std::string> lines;
        void Finished(Component* component, const AsciiString& name, bool&)
        {
            UIAnimation* next = component->FindAnimation(AsciiString("Settle"));
            lines.push_back(std::string(name.CStr()) + (laterFade->GetClock() > 0.0f ? " after" : " during") +
                            (next->IsPlaying() ? " next playing" : "") + " as " +
                            component->GetFinishedAnimationName().CStr());
            // Asked from inside the event, because the component knows the finished name just for
            // that long. The first question names the animation that ended, the second the one
            // that has just begun.
            asked.push_back(manager->ExecuteCommand(component, "IsAnimFinished", {AsciiString("this"), name}));
            asked.push_back(
                manager->ExecuteCommand(component, "IsAnimFinished", {AsciiString("this"), AsciiString("Settle")}));
        }
        KestUI::UIManager* manager = nullptr;
        UIAnimation* laterFade = nullptr;
        std::vector<KestUI::UICommandResult> asked;
    } record;
    // Both pointers are used by Finished, so they are set before the update that raises the event.
    record.manager = &manager;
    record.laterFade = laterFade;
    panel->onAnimationFinishedEvent.Register(KestUI::AnimationFinishedEvent::DelegateType(&record, &Record::Finished));

    // The event's script runs first: IsAnimFinished lets it go on only for
    // the animation that ended.
    using KestUI::UICommandCall;
    panel->onAnimationFinishedEvent.AddCall(UICommandCall(AsciiString("IsAnimFinished"), {AsciiString("this"), AsciiString("Open")}));
    panel->onAnimationFinishedEvent.AddCall(UICommandCall(AsciiString("Go"), {AsciiString("panel")}));
    Component* blinker = Add("Blinker");
    AddFade(blinker, "Blink", 100);
    // The same script on a component whose Blink ends in the same update. The finished name there
    // is Blink, so the check for Open stops the script and "Go(blinker)" stays out of the trace.
    blinker->onAnimationFinishedEvent.AddCall(UICommandCall(AsciiString("IsAnimFinished"), {AsciiString("this"), AsciiString("Open")}));
    blinker->onAnimationFinishedEvent.AddCall(UICommandCall(AsciiString("Go"), {AsciiString("blinker")}));

    panel->PlayAnimation(AsciiString("Open"), false);
    later->PlayAnimation(AsciiString("Fade"), false);
    blinker->PlayAnimation(AsciiString("Blink"), false);
    // The trace is shared by the script commands, so it is emptied right before the update under
    // test.
    ScriptTest::Trace().clear();
    // Goes 0.1 s past the end of Open. That rest is not handed on to Settle: 100 ms of its 1000
    // would show as alpha 10, and the test expects 0.
    manager.Update(0.6f);
    EXPECT_EQ(ScriptTest::Trace(), (std::vector<std::string>{"Go(panel)"}));
    EXPECT_FLOAT_EQ(Alpha(panel), 0.0f); // Settle applied at its start, in the same update
    EXPECT_TRUE(settle->IsPlaying());
    EXPECT_TRUE(childSettle->IsPlaying()); // played recursively
    EXPECT_EQ(record.lines, (std::vector<std::string>{"Open after next playing as Open"}));
    // Continue for Open, which ended, and Stop for Settle, which did not.
    EXPECT_EQ(record.asked, (std::vector<KestUI::UICommandResult>{UICommandResultContinue, UICommandResultStop}));
    // Outside the finished event the name is gone.
    EXPECT_EQ(Run(panel, "IsAnimFinished", {AsciiString("this"), AsciiString("Open")}), UICommandResultStop);
}

// The update that passes the end: clock exactly at the duration, the end
// values written, the next animation started and the finished event run
// after the walk, all in that one pass.
TEST_F(ComponentAnimationTest, TheEndingUpdateFinishesEverythingInOnePass)
{
    Component* panel = Add("Panel");
    UIAnimation* fade = AddFade(panel, "Fade", 1000, "Next");
    // Has a length but no tracks, so it leaves alpha alone and the fade's end value of 100 can
    // still be read after it has started.
    UIAnimation* next = panel->AddAnimation(AsciiString("Next"), 0, AsciiString());
    next->ExtendDuration(500);
    using KestUI::UICommandCall;
    panel->onAnimationFinishedEvent.AddCall(UICommandCall(AsciiString("Go"), {AsciiString("finished")}));

    panel->PlayAnimation(AsciiString("Fade"), false);
    manager.Update(0.9f);
    EXPECT_EQ(fade->GetClockTime().GetMilliseconds(), 900u);
    EXPECT_FLOAT_EQ(Alpha(panel), 90.0f);
    // Drops whatever the first update may have traced, so that the list below belongs to the
    // ending update.
    ScriptTest::Trace().clear();
    // 900 ms plus 200 would be 1100; the clock is held at the duration of 1000.
    manager.Update(0.2f);
    EXPECT_EQ(fade->GetClockTime().GetMilliseconds(), 1000u);
    EXPECT_FLOAT_EQ(fade->GetClock(), 1.0f);
    EXPECT_TRUE(fade->IsFinished());
    EXPECT_EQ(Alpha(panel), 100.0f);
    EXPECT_TRUE(next->IsPlaying());
    // The ended fade has left the list and the next animation has joined it, with no update in
    // which both are there or neither is.
    EXPECT_EQ(panel->GetPlayingAnimations(), (std::vector<UIAnimation*>{next}));
    EXPECT_EQ(ScriptTest::Trace(), (std::vector<std::string>{"Go(finished)"}));
}

TEST_F(ComponentAnimationTest, SpeedFactorsMultiplyDownTheTree)
{
    Component* parent = Add("Parent");
    Component* child = Add("Child", parent);
    UIAnimation* parentFade = AddFade(parent, "Fade", 10000);
    UIAnimation* childFade = AddFade(child, "Fade", 10000);
    parent->SetAnimationSpeed(2.0f);
    child->SetAnimationSpeed(0.5f);
    // One recursive call starts both fades, so their clocks differ by their speeds alone.
    parent->PlayAnimation(AsciiString("Fade"), true);
    manager.Update(0.25f);
    // The parent runs at 2, so 0.25 s becomes 0.5 s. The child runs at 2 times 0.5, which is 1,
    // and keeps 0.25 s; of a 10 s fade to 100 that is alpha 2.5.
    EXPECT_FLOAT_EQ(parentFade->GetClock(), 0.5f);
    EXPECT_FLOAT_EQ(childFade->GetClock(), 0.25f);
    EXPECT_FLOAT_EQ(Alpha(child), 2.5f);
}

TEST_F(ComponentAnimationTest, ReplacingAnAnimationWithdrawsItsQueuedEventScripts)
{
    Component* panel = Add("Panel");
    UIAnimation* first = panel->AddAnimation(AsciiString("Pulse"), -1, AsciiString());
    // An event at time 0 is due as soon as the animation is updated, even by a step of 0.
    first->AddEventKeyframe(0.0f, {KestUI::UICommandCall(AsciiString("Go"), {AsciiString("old")})});
    first->Play(0);

    // A script queued ahead of the animation's event replaces the animation
    // (by another spelling of its name) before the event's turn comes.
    struct Replacer final : KestUI::CommandScript
    {
        int32_t Run() override
        {
            // Names match without regard to case, so this takes the place of "Pulse". From here on
            // the pointer to the first animation must not be used, which is why the checks below
            // look it up by name.
            panel->AddAnimation(AsciiString("pulse"), 0, AsciiString());
            return 1;
        }
        Component* panel = nullptr;
    } replacer;
    replacer.panel = panel;
    // Has to be queued before the animation's update: scripts run in the order they were queued,
    // and the replacement must happen while the event is still waiting.
    manager.QueueScript(&replacer);
    first->Update(0.0f); // queues the event at 0 behind the replacer
    // A step of 0 runs the queue without moving any clock forward.
    manager.Update(0.0f);
    EXPECT_TRUE(ScriptTest::Trace().empty()); // withdrawn, not run from freed memory
    // This finds the replacement, which does not take over the playing state of the animation it
    // replaced.
    EXPECT_FALSE(panel->FindAnimation(AsciiString("Pulse"))->IsPlaying());
    EXPECT_TRUE(panel->GetPlayingAnimations().empty());
}

TEST_F(ComponentAnimationTest, ACloneCopiesAnimationsStopped)
{
    Component* source = Add("Source");
    AddFade(source, "Spin", 1000);
    source->PlayAnimation(AsciiString("Spin"), false);
    // Moves the source on to 0.25 s, so that the copy is taken from an animation in mid-play.
    manager.Update(0.25f);

    Component* copy = source->Clone();
    ASSERT_NE(copy, nullptr);
    UIAnimation* copied = copy->FindAnimation(AsciiString("Spin"));
    ASSERT_NE(copied, nullptr);
    // The copy has an animation object of its own, so stopping or playing one does not touch the
    // other.
    EXPECT_NE(copied, source->FindAnimation(AsciiString("Spin")));
    EXPECT_FALSE(copied->IsPlaying());
    EXPECT_TRUE(copy->GetPlayingAnimations().empty());
    EXPECT_TRUE(source->FindAnimation(AsciiString("Spin"))->IsPlaying());

    // Played on the clone it drives the clone's own property.
    manager.GetRoot()->AddChild(copy);
    copy->PlayAnimation(AsciiString("Spin"), false);
    manager.Update(0.5f);
    // The copy started from 0 and has run 0.5 s, the source 0.25 plus 0.5 s. Alphas of 50 and 75
    // show that neither writes into the other's property.
    EXPECT_FLOAT_EQ(Alpha(copy), 50.0f);
    EXPECT_FLOAT_EQ(Alpha(source), 75.0f);
}

TEST_F(ComponentAnimationTest, PlayAndStopCommands)
{
    // Three screens and a child of the first. The third is named "Root" on purpose: it differs
    // from the keyword "root" by case alone.
    Component* first = Add<ScriptTest::TestScreen>("First");
    Component* second = Add<ScriptTest::TestScreen>("Second");
    Component* named = Add<ScriptTest::TestScreen>("Root");
    Component* inner = Add("Inner", first);
    std::vector<UIAnimation*> intros;
    for (Component* component : {first, second, named, inner})
        intros.push_back(AddFade(component, "Intro", 1000));
    // One digit for each animation in the order First, Second, Root, Inner, with 1 for playing.
    // "0010" means that just the screen named Root plays.
    auto playing = [&] {
        std::string flags;
        for (UIAnimation* animation : intros)
            flags += animation->IsPlaying() ? '1' : '0';
        return flags;
    };

    // "root" exactly: every screen, recursively. "Root": the component so
    // named under the root.
    EXPECT_EQ(Run(nullptr, "PlayAnimation", {AsciiString("root"), AsciiString("Intro")}), UICommandResultContinue);
    EXPECT_EQ(playing(), "1111");
    // Back to nothing playing, so that the next command is judged by itself.
    manager.GetRoot()->StopAllAnimations(true);
    EXPECT_EQ(playing(), "0000");
    Run(nullptr, "PlayAnimation", {AsciiString("Root"), AsciiString("Intro")});
    EXPECT_EQ(playing(), "0010");

    // Naming a screen also starts the animations below it: First and Inner join Root, which gives
    // "1011".
    Run(nullptr, "PlayAnimation", {AsciiString("First"), AsciiString("Intro")});
    EXPECT_EQ(playing(), "1011");
    // The third argument "False" turns off the recursion, so First stops and Inner plays on. The
    // owner is First here because the target is "this".
    Run(first, "StopAnimation", {AsciiString("this"), AsciiString("intro"), AsciiString("False")});
    EXPECT_EQ(playing(), "0011");
    Run(nullptr, "StopAnimation", {AsciiString("Root"), AsciiString("Intro")});
    EXPECT_EQ(playing(), "0001");
    // Without the third argument the stop is recursive. It reaches Inner although First's own
    // Intro has already stopped.
    Run(nullptr, "StopAnimation", {AsciiString("First"), AsciiString("Intro")});
    EXPECT_EQ(playing(), "0000");
}

// Animations built from a description read from XML.
class AnimationFromDescriptionTest : public PelvaneTest::UIDefinitionFixture
{
protected:
    // The base fixture comes first, and the definition is written before Start so that it is in
    // place when the UI comes up.
    void SetUp() override
    {
        UIDefinitionFixture::SetUp();
        WriteDefinition("widget", "<componentDefinition>"
                                  "<propertyDefinition name=\"size\" type=\"float\" default=\"1\"/>"
                                  "<propertyDefinition name=\"tint\" type=\"colour\"/>"
                                  "</componentDefinition>");
        Start();
    }
};

TEST_F(AnimationFromDescriptionTest, DefinitionsBecomeRunningAnimations)
{
    // The description holds one animation with keyframes for two properties and an event, and one
    // given as variants by SKU. The first keyframe is at 0.5 s, which leaves a gap at the start
    // for the ghost frame to fill.
    auto* node = new KestUI::ComponentDescription();
    TiXmlDocument document;
    ASSERT_EQ(node->ReadXml(Parse(document,
                                  "<component type=\"Widget\" Id=\"w\">"
                                  "<animation name=\"Grow\" loop=\"2\" nextAnimation=\"Shrink\" hasGhostFrame=\"True\">"
                                  "<keyframe time=\"0.5\"><keyframeValue property=\"size\" value=\"5\"/>"
                                  "<keyframeValue property=\"tint\" value=\"0,0,0,255\"/></keyframe>"
                                  "<keyframe time=\"1\"><keyframeValue property=\"SIZE\" value=\"9\"/></keyframe>"
                                  "<keyframeEvent time=\"1.25\" type=\"sound\" param=\"pop\"/>"
                                  "</animation>"
                                  "<skuAnims name=\"Shrink\"><sku name=\"~base\" loop=\"1\"/>"
                                  "<sku name=\"~iPad\" loop=\"3\"/></skuAnims>"
                                  "</component>"),
                            0),
              1);
    Component component;
    // This component is made by hand, so the properties that the tracks drive are added by hand
    // too. The 1 in size is the value the ghost frame starts from below.
    component.GetPropertyList(KestUI::UIPT_float).GetOrAdd<float>("size", 1.0f);
    component.GetPropertyList(KestUI::UIPT_colour).GetOrAdd<Pelvane::Colour>("tint", Pelvane::Colour::White);
    component.SetDescription(node);
    // Builds the animations out of the description set just before.
    component.ApplyDescription(false, false);

    UIAnimation* grow = component.FindAnimation(AsciiString("grow"));
    ASSERT_NE(grow, nullptr);
    EXPECT_EQ(grow->GetLoopCount(), 2);
    EXPECT_EQ(grow->GetNextAnimation(), AsciiString("Shrink"));
    EXPECT_TRUE(grow->HasGhostFrame());
    EXPECT_EQ(grow->GetDurationMilliseconds(), 1250u); // the event extends it
    // Value types in order (float before colour); the two spellings of
    // "size" share one runtime track.
    ASSERT_EQ(grow->GetTracks().size(), 2u);
    EXPECT_EQ(grow->GetTracks()[0]->GetTypeId(), KestUI::UIPT_float);
    // The keyframes at 0.5 s and 1 s, the second written as "SIZE". The ghost frame does not count
    // as a keyframe.
    EXPECT_EQ(grow->GetTracks()[0]->GetKeyframeCount(), 2u);
    EXPECT_EQ(grow->GetTracks()[1]->GetTypeId(), KestUI::UIPT_colour);
    ASSERT_EQ(grow->GetEventKeyframeCount(), 1u);
    EXPECT_EQ(grow->GetEventKeyframe(0).time, 1250u);
    // The description's event type "sound" turns into a call of the PlaySound command, and the
    // script belongs to the component that carries the animation.
    EXPECT_EQ(grow->GetEventKeyframe(0).script.GetCall(0).GetName(), AsciiString("PlaySound"));
    EXPECT_EQ(grow->GetEventKeyframe(0).script.GetOwner(), &component);
    // The current SKU's variant.
    ASSERT_NE(component.FindAnimation(AsciiString("Shrink")), nullptr);
    // 3 comes from the "~iPad" entry; the "~base" entry would have given 1.
    EXPECT_EQ(component.FindAnimation(AsciiString("Shrink"))->GetLoopCount(), 3);

    // Ghost frames: from the start value 1 toward 5 over the first 0.5 s.
    KestUI::AnimationTime at;
    at.SetMilliseconds(250);
    // Applied at time 0 first, while size still holds 1. At 250 ms the track is halfway to its
    // keyframe at 500 ms: 1 + (5 - 1) * 0.5 = 3.
    grow->GetTracks()[0]->Apply(KestUI::AnimationTime());
    grow->GetTracks()[0]->Apply(at);
    EXPECT_FLOAT_EQ(static_cast<KestUI::FloatProperty*>(component.FindProperty(AsciiString("size")))->GetValue(),
                    3.0f);
}

TEST_F(AnimationFromDescriptionTest, AnAnimationAddedAtRunTimeIsKeptUnderThePrimarySku)
{
    // The current SKU is "~iPad", the primary "~base", the root "~default".
    auto* node = new KestUI::ComponentDescription();
    node->SetTypeName("Widget");
    Component component;
    component.SetDescription(node);
    // No animation named Pop exists yet, so adding an event to it creates the animation, both in
    // the description and on the component.
    component.AddAnimationEvent(AsciiString("Pop"), 0.5f, {});

    // Stored under the primary SKU alone: neither the root nor the current SKU gets an entry of
    // its own.
    EXPECT_NE(node->FindAnimation(AsciiString("Pop"), AsciiString("~base")), nullptr);
    EXPECT_EQ(node->FindAnimation(AsciiString("Pop"), AsciiString("~default")), nullptr);
    EXPECT_EQ(node->FindAnimation(AsciiString("Pop"), AsciiString("~iPad")), nullptr);
    // So the current SKU finds it through its fallback.
    EXPECT_NE(node->FindAnimationForCurrentSku(AsciiString("Pop")), nullptr);
    // The component can use the animation at once, without the description being applied again.
    ASSERT_NE(component.FindAnimation(AsciiString("Pop")), nullptr);
}

} // namespace
