/*
 * Tests the commands a UI script can call, from their registration and argument counts to their
 * effect on properties, messages, layout, screens and sound. The command tests run a command by
 * name through the manager with a running component as owner, then check both the result and the
 * state left behind. Both are needed because a command that finds nothing to act on still answers
 * Continue; Stop comes from a refused argument count or a message handler's veto. ScriptFixture
 * restarts the shared manager for each test, so each one builds its component tree anew. The sound
 * tests also run the sound manager, whose mixing goes on in real time, so they wait for its state
 * to change.
 */
#include "UI/Scripts/UIScriptCommands.h"

#include "Audio/Mixing/MixerOutput.h"
#include "Audio/Sounds/SoundManager.h"
#include "Audio/Sounds/SoundTestSupport.h"
#include "ScriptTestSupport.h"
#include "UI/Scripts/CommandScript.h"
#include "support/LogCapture.h"

#include <chrono>
#include <cstdlib>

using KestUI::Component;
using KestUI::UICommandResultContinue;
using KestUI::UICommandResultStop;
using Pelvane::AsciiString;

namespace
{

using Arguments = std::vector<AsciiString>;

// The owner "Target" (a visual) inside the screen "Menu", with one property
// of each value type.
class UIScriptCommandsTest : public ScriptTest::ScriptFixture
{
protected:
    // Builds the tree below the manager's root and gives the target one property per value type,
    // each in the list kept for its type.
    void SetUp() override
    {
        // Has to come first: it starts the manager, and Add hangs new components under the
        // manager's root.
        ScriptTest::ScriptFixture::SetUp();
        menu = Add<ScriptTest::TestScreen>("Menu");
        target = Add<ScriptTest::TestVisual>("Target", menu);
        // The starting values differ from those the SetProperty test writes, so a command that
        // does nothing shows up there. ResetComponent's test also counts on them: alpha 1 and a
        // white tint are what it expects back.
        target->GetPropertyList(KestUI::UIPT_bool).GetOrAdd<bool>("flag", false);
        target->GetPropertyList(KestUI::UIPT_string).GetOrAdd<AsciiString>("title", AsciiString("none"));
        target->GetPropertyList(KestUI::UIPT_vector2).GetOrAdd<Pelvane::Vector2>("offset", {0.0f, 0.0f});
        target->GetPropertyList(KestUI::UIPT_vector3).GetOrAdd<Pelvane::Vector3>("point", {0.0f, 0.0f, 0.0f});
        target->GetPropertyList(KestUI::UIPT_float).GetOrAdd<float>("alpha", 1.0f);
        target->GetPropertyList(KestUI::UIPT_rotation).GetOrAdd<KestUI::UIRotation>("turn", {0.0f, 0.0f, 0.0f});
        target->GetPropertyList(KestUI::UIPT_int).GetOrAdd<int32_t>("count", 5);
        target->GetPropertyList(KestUI::UIPT_colour).GetOrAdd<Pelvane::Colour>("tint", Pelvane::Colour::White);
    }

    std::string ValueOf(Component* component, const char* property)
    {
        KestUI::ComponentProperty* found = component->FindProperty(property);
        if (found == nullptr)
        {
            return "<none>";
        }
        AsciiString text;
        found->ToString(text);
        return text.CStr();
    }

    // A null owner stands for the target, so this helper can't run a command without an owner; a
    // test that needs that has to call the manager itself.
    int32_t Execute(const char* name, const Arguments& arguments, Component* owner = nullptr)
    {
        return manager.ExecuteCommand(owner != nullptr ? owner : target, name, arguments);
    }

    // Set in SetUp and not deleted by the fixture, since both components are added to the
    // manager's tree. gtest makes a new fixture object for each test, so no pointer carries over
    // from one test to the next.
    Component* menu = nullptr;
    ScriptTest::TestVisual* target = nullptr;
};

} // namespace

// Rows are matched to commands by position, so a command added in the middle of the library's list
// shifts the rows after it and needs its own row at the same place here.
TEST(UIScriptCommandsRegistrationTest, TheLibraryCommandsInOrderWithCountsKindsAndHelp)
{
    // The help texts are compared character for character, with line breaks and indents, so a
    // change of wording in the library has to be repeated here.
    const char* const sendMessageHelp =
        "SendMessage\n  Used to send a message to the UIManager, which then broadcasts to all listeners.\n"
        "  Parameters:\n    MessageType        - The type of the message, from the UIMessageType enum, "
        "typically 'custom'\n    (Optional) Message - The content of the message, passed to the listeners.";
    const char* const invalidateLayoutHelp =
        "InvalidateLayout\n  Calls InvalidateLayout on the specified component.\n  If not a ComponentVisual, the "
        "command is ignored and a warning is logged.\n  Parameters:\n    (Optional) ComponentPath - The path to "
        "the component, if not specified, the current component is used.";
    const char* const invokeTriggerHelp =
        "InvokeTrigger - Gets the specified ComponentTrigger, and calls its' Fire() function.\n Parameters:\n"
        "  Component* - The target ComponentTrigger.\n";
    const char* const resetComponentHelp =
        "ResetComponent - Resets the component properties to their original loaded state.\n Parameters:\n"
        "  Component* - The target ComponentTrigger.\n";
    // help: null for the commands without a signature object of their own.
    const struct
    {
        const char* name;
        uint32_t minimum;
        uint32_t maximum;
        // The kinds joined by commas as KindsOf writes them. "" stands for a command that has no
        // kinds at all, such as ActivateConsole.
        const char* kinds;
        // Null skips the help check for that row, while "" demands an empty text: DisplayScreen's
        // help must be empty, PlaySound's isn't looked at.
        const char* help;
    } expected[] = {
        {"SetProperty_bool", 3, 3, "Component,Property,Bool", nullptr},
        {"SetProperty_string", 3, 3, "Component,Property,String", nullptr},
        {"SetProperty_vector2", 3, 3, "Component,Property,Vector", nullptr},
        {"SetProperty_vector3", 3, 3, "Component,Property,Vector", nullptr},
        {"SetProperty_float", 3, 3, "Component,Property,Number", nullptr},
        {"SetProperty_rotation", 3, 3, "Component,Property,Vector", nullptr},
        {"SetProperty_int", 3, 3, "Component,Property,Number", nullptr},
        {"SetProperty_colour", 3, 3, "Component,Property,Colour", nullptr},
        {"PlayAnimation", 2, 3, "Component,Animation,Bool", nullptr},
        {"PlayAnimationDelayed", 3, 4, "Component,Animation,Number,Value",
         "Plays the specified animation after the specified delay."},
        {"StopAnimation", 2, 3, "Component,Animation,Bool", nullptr},
        {"DisplayScreen", 1, 1, "Unknown", ""},
        {"LoadScreen", 1, 1, "Unknown", ""},
        {"HideScreen", 0, 1, "Unknown", ""},
        {"TransitionToScreen", 2, 2, "Screen,Screen", nullptr},
        {"RemoveScreen", 1, 1, "Unknown", ""},
        {"IsAnimFinished", 2, 2, "Component,Animation", nullptr},
        {"SendMessage", 1, 2, "String,String", sendMessageHelp},
        {"PlaySound", 1, 1, "String", nullptr},
        {"PlayMusic", 1, 2, "String,Number", nullptr},
        {"InvalidateLayout", 0, 1, "String", invalidateLayoutHelp},
        {"InvokeTrigger", 1, 1, "Component", invokeTriggerHelp},
        {"ResetComponent", 1, 1, "Component", resetComponentHelp},
        {"ActivateConsole", 0, 0, "", ""},
        {"ProfilerStart", 0, 0, "", ""},
    };

    // Keeps the commands in the order they are handed over and deletes them in its destructor, so
    // the pointers read below stay valid until the test ends.
    ScriptTest::RecordingManager manager;
    KestUI::RegisterScriptCommands(manager);
    // Must stop the test on a mismatch, because the loop indexes the registered commands by row
    // and would read past the end of a shorter list.
    ASSERT_EQ(manager.registered.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE(testing::Message() << "row " << i + 1 << " " << e.name);
        const KestUI::IUICommand& command = *manager.registered[i];
        EXPECT_STREQ(command.GetName().CStr(), e.name);
        // The minimum sits in the low 16 bits and the maximum in the high 16. PlayAnimation with 2
        // to 3 arguments gives 2 | (3 << 16) = 196610.
        EXPECT_EQ(command.GetParameterCount(), e.minimum | (e.maximum << 16));
        EXPECT_EQ(ScriptTest::KindsOf(command, ""), e.kinds);
        if (e.help != nullptr)
        {
            // The help text is read through UICommand, not the interface, and the cast is
            // unchecked. A row may therefore give a help text only if its command derives from
            // UICommand; rows with null don't reach the cast.
            EXPECT_STREQ(static_cast<const KestUI::UICommand&>(command).GetHelpText().CStr(), e.help);
        }
    }
}

TEST(UICommandSignatureTest, KindsUpToTheFirstEmptyOneAndMoreOptionalsThanKindsGiveNone)
{
    // The first argument is the number of optional kinds, counted from the end. The empty third
    // kind ends the list, so "Bool" is dropped: two kinds remain, the maximum is 2 and the minimum
    // 2 - 1 = 1.
    const KestUI::UICommandSignature two(1, "Component", "Animation", "", "Bool");
    EXPECT_EQ(two.GetParameterTypeCount(), 2u);
    EXPECT_EQ(two.GetMinimum(), 1u);
    EXPECT_EQ(two.GetMaximum(), 2u);

    // Three optionals out of two kinds would put the minimum at 2 - 3, below zero, which an
    // unsigned count can't hold. The signature comes out empty instead.
    const KestUI::UICommandSignature tooMany(3, "Component", "Animation");
    EXPECT_EQ(tooMany.GetParameterTypeCount(), 0u);
    EXPECT_EQ(tooMany.GetParameterTypes(), nullptr);
    EXPECT_EQ(tooMany.GetMinimum(), 0u);
    EXPECT_EQ(tooMany.GetMaximum(), 0u);

    // The count check of the commands themselves: a maximum of 0 takes any
    // number of arguments (the registry refuses them before).
    const ScriptTest::RecordingCommand none("None", 0, KestUI::UICommandSignature());
    // Takes the range 1 to 2 from the signature above, so the checks below try a count under it,
    // one at its upper end and one over it.
    const ScriptTest::RecordingCommand one("One", 0, two);
    EXPECT_TRUE(none.CheckArgumentCount({"a", "b"}));
    EXPECT_FALSE(one.CheckArgumentCount({}));
    EXPECT_TRUE(one.CheckArgumentCount({"a", "b"}));
    EXPECT_FALSE(one.CheckArgumentCount({"a", "b", "c"}));
}

// The paths a command argument may take. The tree: Menu (a screen) holds
// Panel and Title; Panel holds Button and X; Button holds Label.
TEST_F(UIScriptCommandsTest, ComponentArgumentsResolveFromTheRunningComponent)
{
    // Button and X share the parent Panel, which "parent.X" from Button relies on; from Label the
    // parent is Button, which has no X, so the same path finds nothing.
    Component* panel = Add("Panel", menu);
    Component* title = Add("Title", menu);
    Component* button = Add("Button", panel);
    Component* x = Add("X", panel);
    Component* label = Add("Label", button);

    const struct
    {
        // The rows tell the separators apart. From Panel, "this.Label" finds nothing because "."
        // looks at direct children, while "this@Label" reaches Label inside Button. "^" climbs
        // from Label to Menu, and ":" finds Title from both Label and Button, although it hangs
        // directly under Menu. A keyword counts only as a whole word, so "thisLabel" is looked up
        // as a plain name.
        const char* path;
        // The component the script runs for. Null leaves paths from the root usable but gives the
        // keywords nothing to start from.
        Component* running;
        Component* found;
    } cases[] = {
        {"this", button, button},
        {"THIS", button, button},
        {"this.Label", button, label},
        {"this..Label", button, label},
        {"this@Label", panel, label},
        {"this.Label", panel, nullptr},
        {"this^Menu", label, menu},
        {"this:Title", label, title},
        {"this:Title", button, title},
        // Without a keyword a path starts at the root, which has no screen:
        // a sibling of the screen's children is "this:" or "parentscreen.".
        {":Title", button, nullptr},
        {"parent", button, panel},
        {"parent.X", button, x},
        {"Parent.x", button, x},
        {"parent.X", label, nullptr},
        {"parentscreen", button, menu},
        {"parentScreen.Title", label, title},
        {"Menu.Panel.Button.Label", nullptr, label},
        {"menu.panel", x, panel},
        {"thisLabel", button, nullptr},
        {"parentX", button, nullptr},
        {"Menu.Missing.Label", button, nullptr},
        {"", button, nullptr},
        // Relative paths need a running component.
        {"this", nullptr, nullptr},
        {"parent.X", nullptr, nullptr},
        {"parentscreen", nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        // Adds the path and the starting component to a failure message; the null case needs its
        // own word because there is no name to read.
        SCOPED_TRACE(testing::Message() << "\"" << c.path << "\" from "
                                        << (c.running != nullptr ? c.running->GetName().CStr() : "nothing"));
        EXPECT_EQ(KestUI::ResolveComponentArgument(c.running, c.path), c.found);
    }

    // Screens: "this" is the running component's screen; a path counts only
    // when it names a screen.
    EXPECT_EQ(KestUI::ResolveScreenArgument(label, "this"), menu);
    // The keyword ignores case here too, and the screen is found from Label, three levels below
    // Menu.
    EXPECT_EQ(KestUI::ResolveScreenArgument(label, "This"), menu);
    EXPECT_EQ(KestUI::ResolveScreenArgument(nullptr, "Menu"), menu);
    // Panel exists at this path, but it is a plain component and not a screen, so the result is
    // null and not the screen around it.
    EXPECT_EQ(KestUI::ResolveScreenArgument(label, "Menu.Panel"), nullptr);
    EXPECT_EQ(KestUI::ResolveScreenArgument(nullptr, "this"), nullptr);
}

TEST_F(UIScriptCommandsTest, SetPropertyParsesAndSetsTheNamedPropertyOfItsType)
{
    // A sibling of the target, not a child. "this.Other" further down must therefore find nothing,
    // although a component of that name exists in the tree.
    Add("Other", menu);
    const struct
    {
        const char* command;
        const char* path;
        const char* property;
        const char* value;
        const char* expected;
    } cases[] = {
        {"SetProperty_bool", "this", "flag", "True", "True"},
        {"SetProperty_string", "this", "title", "Hello", "Hello"},
        {"SetProperty_vector2", "this", "offset", "1.5,-2", "1.5,-2"},
        {"SetProperty_vector3", "parent.Target", "point", "1,2,3", "1,2,3"},
        {"SetProperty_float", "this", "alpha", "0.5", "0.5"},
        // Property names are matched without regard to case.
        {"SetProperty_float", "this", "Alpha", "0.25", "0.25"},
        {"SetProperty_rotation", "Menu.Target", "turn", "0,90,180", "0,90,180"},
        {"SetProperty_int", "parentscreen.Target", "count", "42", "42"},
        {"SetProperty_colour", "this", "tint", "0,255,0,255", "0,255,0,255"},
    };
    // The rows share one target and run in order: alpha goes from 1 to 0.5 and then to 0.25, the
    // value the checks after the loop expect to find untouched.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.command << " " << c.property << " " << c.value);
        EXPECT_EQ(Execute(c.command, {c.path, c.property, c.value}), UICommandResultContinue);
        EXPECT_EQ(ValueOf(target, c.property), c.expected);
    }

    // No property of that name, or none of that type, or no component:
    // nothing changes and the script goes on.
    const uint32_t properties = target->GetPropertyCount();
    EXPECT_EQ(Execute("SetProperty_float", {"this", "beta", "3"}), UICommandResultContinue);
    // alpha exists, but as a float, so the int command must neither change it nor add an int
    // property of the same name.
    EXPECT_EQ(Execute("SetProperty_int", {"this", "alpha", "3"}), UICommandResultContinue);
    EXPECT_EQ(Execute("SetProperty_float", {"Menu.Missing", "alpha", "3"}), UICommandResultContinue);
    EXPECT_EQ(Execute("SetProperty_float", {"this.Other", "alpha", "3"}), UICommandResultContinue);
    // Compared because a property list's GetOrAdd creates what it doesn't find. A command that
    // looked up its property that way would leave a new "beta" or a second "alpha" behind and
    // still answer Continue.
    EXPECT_EQ(target->GetPropertyCount(), properties);
    EXPECT_EQ(target->FindProperty("beta"), nullptr);
    EXPECT_EQ(ValueOf(target, "alpha"), "0.25");

    // Three arguments exactly.
    EXPECT_EQ(Execute("SetProperty_float", {"this", "alpha"}), UICommandResultStop);
    EXPECT_EQ(Execute("SetProperty_float", {"this", "alpha", "1", "2"}), UICommandResultStop);
    // Neither refused call may have set anything: the one with four arguments carried a usable
    // value of 1, yet alpha is still 0.25.
    EXPECT_EQ(ValueOf(target, "alpha"), "0.25");
}

TEST_F(UIScriptCommandsTest, SendMessageSendsANamedTypeWithItsText)
{
    struct Received
    {
        int32_t type;
        Component* sender;
        uint32_t senderNameHash;
        // Copied out while the message is being delivered, so the checks made later don't depend
        // on how long the payload lives.
        std::string text;
    };
    struct Recorder
    {
        void OnMessage(const KestUI::UIMessageData& message, int32_t& result, bool&)
        {
            // The cast is unchecked and holds only for a null payload or a UIMessageDataText. The
            // handler takes messages of any type, so a test that sends another kind of payload
            // must look at the type first.
            const auto* payload = static_cast<const KestUI::UIMessageDataText*>(message.payload);
            received.push_back({message.type, message.sender, message.senderNameHash,
                                payload != nullptr ? payload->GetText().CStr() : "<none>"});
            // A result of 2 is the veto that makes SendMessage answer Stop; 0 lets the script go
            // on.
            result = veto ? 2 : 0;
        }
        std::vector<Received> received;
        bool veto = false;
    } recorder;
    // The delegate points at the recorder, and the manager is given the address of this local
    // handler. The handler must therefore be removed before the test returns.
    KestUI::UIMessageHandler handler("recorder", KestUI::UIMessageDelegate(&recorder, &Recorder::OnMessage),
                                     KestUI::UIMessageHandler::AllMessages);
    ASSERT_TRUE(manager.AddMessageHandler(&handler));

    EXPECT_EQ(Execute("SendMessage", {"Command"}), UICommandResultContinue);
    EXPECT_EQ(Execute("SendMessage", {"Command", "done"}), UICommandResultContinue);
    ASSERT_EQ(recorder.received.size(), 2u);
    EXPECT_EQ(recorder.received[0].type, KestUI::UIMessageType_Command);
    EXPECT_EQ(recorder.received[0].sender, target);
    EXPECT_EQ(recorder.received[0].senderNameHash, target->GetNameHash());
    // Without this check, two hashes of 0 would pass the comparison above.
    EXPECT_NE(recorder.received[0].senderNameHash, 0u);
    EXPECT_EQ(recorder.received[0].text, "");
    EXPECT_EQ(recorder.received[1].text, "done");

    // Types outside Draw to Command, and names not in the table (they are
    // matched exactly), send nothing.
    for (const char* type : {"None", "Invalid", "command", "Custom", ""})
    {
        SCOPED_TRACE(type);
        // The result is Continue whether or not a message went out, so the unchanged number of
        // received messages after the loop is what proves that nothing was sent.
        EXPECT_EQ(Execute("SendMessage", {type, "x"}), UICommandResultContinue);
    }
    EXPECT_EQ(recorder.received.size(), 2u);
    // An alias is a name of the table.
    EXPECT_EQ(Execute("SendMessage", {"InputMax"}), UICommandResultContinue);
    ASSERT_EQ(recorder.received.size(), 3u);
    // InputMax and HandleInput share one value in the enum, so the alias arrives as HandleInput.
    EXPECT_EQ(recorder.received[2].type, KestUI::UIMessageType_HandleInput);

    // A handler's veto stops the script.
    recorder.veto = true;
    EXPECT_EQ(Execute("SendMessage", {"Command", "vetoed"}), UICommandResultStop);
    EXPECT_TRUE(manager.RemoveMessageHandler(&handler));
}

TEST_F(UIScriptCommandsTest, CommandsWithoutParametersRefuseArguments)
{
    EXPECT_EQ(Execute("ProfilerStart", {}), UICommandResultContinue);
    // A command's own count check lets any number through when its maximum is 0, so this refusal
    // has to happen before the command is asked.
    EXPECT_EQ(Execute("ProfilerStart", {"now"}), UICommandResultStop);
    EXPECT_EQ(Execute("ActivateConsole", {"now"}), UICommandResultStop);

    // The same refusal seen from a script: ProfilerStart with an argument answers Stop, so Run
    // returns 0 and the second Go isn't reached.
    KestUI::CommandScript script(target);
    script.AddCall(KestUI::UICommandCall("Go", {"a"}));
    script.AddCall(KestUI::UICommandCall("ProfilerStart", {"now"}));
    script.AddCall(KestUI::UICommandCall("Go", {"b"}));
    EXPECT_EQ(script.Run(), 0);
    ASSERT_EQ(ScriptTest::Trace().size(), 1u);
    EXPECT_EQ(ScriptTest::Trace()[0], "Go(a)");
}

TEST_F(UIScriptCommandsTest, ResetComponentRestoresTheLoadedValuesOfTheSubtree)
{
    Component* child = Add("Child", target);
    child->GetPropertyList(KestUI::UIPT_int).GetOrAdd<int32_t>("count", 7);
    // Marks the present values as the loaded ones: alpha 1, a white tint and the child's count of
    // 7. It has to follow the adding of the child and its property, and come before the script
    // changes anything.
    menu->FinishLoading();

    KestUI::CommandScript script(target);
    script.AddCall(KestUI::UICommandCall("SetProperty_float", {"this", "alpha", "0.2"}));
    script.AddCall(KestUI::UICommandCall("SetProperty_colour", {"this", "tint", "0,255,0,255"}));
    script.AddCall(KestUI::UICommandCall("SetProperty_int", {"this.Child", "count", "9"}));
    ASSERT_EQ(script.Run(), 1);
    // Makes sure the script really changed the values; otherwise the checks after the reset would
    // pass without anything having been restored.
    ASSERT_EQ(ValueOf(target, "alpha"), "0.2");
    ASSERT_EQ(ValueOf(child, "count"), "9");

    EXPECT_EQ(Execute("ResetComponent", {"this"}), UICommandResultContinue);
    EXPECT_EQ(ValueOf(target, "alpha"), "1");
    EXPECT_EQ(ValueOf(target, "tint"), "255,255,255,255");
    // The command named just the target, so the child's 7 shows that the reset goes down the
    // subtree.
    EXPECT_EQ(ValueOf(child, "count"), "7");

    // Nothing found: nothing reset, the script goes on.
    EXPECT_EQ(Execute("SetProperty_float", {"this", "alpha", "0.2"}), UICommandResultContinue);
    EXPECT_EQ(Execute("ResetComponent", {"Menu.Missing"}), UICommandResultContinue);
    // alpha was moved off its loaded value again just before, since at 1 an unwanted reset
    // couldn't be seen.
    EXPECT_EQ(ValueOf(target, "alpha"), "0.2");
}

TEST_F(UIScriptCommandsTest, InvalidateLayoutReachesVisualComponentsOnly)
{
    auto* other = Add<ScriptTest::TestVisual>("Other", menu);
    Component* plain = Add("Plain", menu);

    EXPECT_EQ(Execute("InvalidateLayout", {}), UICommandResultContinue);
    EXPECT_EQ(Execute("InvalidateLayout", {""}), UICommandResultContinue);
    // One request for the call without arguments and one for the empty path.
    // ResolveComponentArgument finds nothing for an empty path, so the command has to treat it as
    // no path given. The count is exact, so building the tree mustn't have asked for a layout
    // either.
    EXPECT_EQ(target->layoutRequests, 2);
    EXPECT_EQ(Execute("InvalidateLayout", {"parent.Other"}), UICommandResultContinue);
    EXPECT_EQ(other->layoutRequests, 1);

    // Opened just before the three calls that are expected to warn, so the count below is theirs:
    // a plain component by path, a plain component as owner, and a path that finds nothing.
    PelvaneTest::LogCapture log;
    EXPECT_EQ(Execute("InvalidateLayout", {"Menu.Plain"}), UICommandResultContinue);
    EXPECT_EQ(Execute("InvalidateLayout", {}, plain), UICommandResultContinue);
    EXPECT_EQ(Execute("InvalidateLayout", {"Menu.Missing"}), UICommandResultContinue);
    EXPECT_EQ(log.Count(Pelvane::LogLevel::Warning), 3);
    EXPECT_TRUE(log.Contains("Menu.Plain"));
    // A path that finds nothing mustn't fall back to the owner, which would raise this count to 3.
    EXPECT_EQ(target->layoutRequests, 2);
    EXPECT_EQ(other->layoutRequests, 1);
}

// The second half of a screen transition: the screen at the path is enabled;
// a name that finds no screen is asked of the manager's screen loading.
TEST_F(UIScriptCommandsTest, AFinishedTransitionEnablesTheNextScreen)
{
    // Added without a parent, so it sits under the root, where the bare name "next" finds it in
    // spite of the different case.
    Component* next = Add<ScriptTest::TestScreen>("Next");
    Component* notScreen = Add("NotAScreen");
    // The cast is unchecked and relies on "enabled" being a bool property; the assertions below
    // cover only a property that is missing.
    auto* nextEnabled = static_cast<KestUI::BoolProperty*>(next->FindProperty("enabled"));
    auto* plainEnabled = static_cast<KestUI::BoolProperty*>(notScreen->FindProperty("enabled"));
    ASSERT_NE(nextEnabled, nullptr);
    ASSERT_NE(plainEnabled, nullptr);
    // Both start disabled, so that enabling the screen is visible and so is leaving the plain
    // component alone.
    nextEnabled->SetValue(false);
    plainEnabled->SetValue(false);

    KestUI::FinishScreenTransition("next");
    EXPECT_TRUE(nextEnabled->GetValue());
    PelvaneTest::LogCapture log; // screens that do not load say so
    // The name finds a component that is not a screen. It is handled like a missing screen and
    // passed to the screen loading, and the component itself stays disabled.
    KestUI::FinishScreenTransition("NotAScreen");
    EXPECT_FALSE(plainEnabled->GetValue());
}

// ---- Sounds and music, on OpenAL's null driver ---------------------------------

namespace
{

using SoundTest::WaitFor;

// The script commands over the sound manager on the real output, with the
// sounds in a mounted temporary folder.
class UIScriptSoundCommandsTest : public ScriptTest::ScriptFixture
{
protected:
    // The driver is chosen before the sound manager starts, because OpenAL reads the variable when
    // it is set up. The last argument of 0 keeps a value already set in the environment.
    void SetUp() override
    {
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        ScriptTest::ScriptFixture::SetUp();
        files.SetUp();
        for (const char* track : {"music/first.ogg", "music/second.ogg"})
        {
            files.WriteBytes(track, Files::Encode(SoundTest::PcmTone(440.0, 6.0, 2000.0), 44100, 1));
        }
        // The tests use shorter names than the files have: PlaySound is given "beep" for this one,
        // and PlayMusic "music/first" without its ".ogg".
        files.WriteBytes("sfx/beep.wav.pcm", SoundTest::RawTone(880.0, 2.0, 2000.0));
        // Started last, once the folder is mounted and the files that the commands load from it
        // are in place.
        sound.Start();
    }

    // Takes things down in the opposite order: the sound manager stops before its output is
    // dropped, and the folder goes only after the sound read from it has been unloaded.
    void TearDown() override
    {
        sound.Shutdown();
        Pelvane::MixerOutput::SetInstance(nullptr);
        // The sound manager is a single instance that outlives the test, so the loaded sound is
        // removed by name and can't carry over to the next one.
        sound.Unload("beep");
        files.TearDown();
        ScriptTest::ScriptFixture::TearDown();
    }

    // The mounted folder, without a test of its own.
    struct Files : OggFileTest
    {
        // testing::Test leaves TestBody pure virtual, so it needs a body before this can be a
        // plain member. The using lines then open up the inherited helpers to the fixture.
        void TestBody() override {}
        using OggFileTest::Encode;
        using OggFileTest::SetUp;
        using OggFileTest::TearDown;
        using OggFileTest::WriteBytes;
    } files;
    Pelvane::SoundManager& sound = Pelvane::SoundManager::GetInstance();
};

} // namespace

TEST_F(UIScriptSoundCommandsTest, PlaySoundPlaysOnATemporaryChannel)
{
    EXPECT_EQ(manager.ExecuteCommand(nullptr, "PlaySound", {"beep"}), UICommandResultContinue);
    EXPECT_EQ(sound.GetEffectsGroup()->GetVoiceCount(), 1u);
    // The playing voice is in the effects group, but its temporary channel isn't among those the
    // manager counts.
    EXPECT_EQ(sound.GetChannelCount(), 0u);
}

// One argument starts the music at full gain at once; a second is the time of
// a cross-fade, over which the new track rises from silence.
TEST_F(UIScriptSoundCommandsTest, PlayMusicStartsAtOnceOrFadesOverTheGivenTime)
{
    // Held by a smart pointer for the whole test. The old voice stays alive, so its address can't
    // be reused and the later comparison of addresses is a real one.
    const Pelvane::SmartPtr<Pelvane::MixerVoice> group = sound.GetMusicVoice();
    EXPECT_EQ(manager.ExecuteCommand(nullptr, "PlayMusic", {"music/first"}), UICommandResultContinue);
    const Pelvane::SmartPtr<Pelvane::MixerVoice> first = sound.GetCurrentTrack();
    ASSERT_TRUE(first);
    // No cross-fade: the track plays in the music group as it was, at full
    // gain.
    EXPECT_EQ(sound.GetMusicVoice().Get(), group.Get());
    EXPECT_EQ(sound.GetMusicGroup()->GetVoiceCount(), 1u);
    // The voice is attached by the running mixer some time after the command returns, so the gain
    // is read once that has happened.
    ASSERT_TRUE(WaitFor([&] { return first->IsAttached(); }));
    EXPECT_FLOAT_EQ(first->GetGain(), 1.0f);

    // Taken before the command, so the measured time covers the whole fade.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(manager.ExecuteCommand(nullptr, "PlayMusic", {"music/second", "2.5"}), UICommandResultContinue);
    const Pelvane::SmartPtr<Pelvane::MixerVoice> second = sound.GetCurrentTrack();
    ASSERT_TRUE(second);
    ASSERT_NE(second.Get(), first.Get());
    // Unlike the start without a fade, a cross-fade puts a new music group voice in place of the
    // old one.
    EXPECT_NE(sound.GetMusicVoice().Get(), group.Get());
    // The new track rises from silence to full gain; the output mixes in
    // real time and runs at most a few buffers ahead, so the rise cannot
    // have taken much less than the fade time.
    ASSERT_TRUE(WaitFor([&] { return second->GetGain() < 0.5f; }));
    // Waiting for a gain below 0.5 first matters: a voice that stood at full gain from the start
    // would pass this wait at once and hide a missing fade.
    ASSERT_TRUE(WaitFor([&] { return second->GetGain() >= 1.0f; }));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The limit is 0.5 seconds short of the 2.5 second fade, which leaves room for the buffers the
    // output mixes ahead.
    EXPECT_GT(seconds, 2.0);
    // The faded-out track leaves the mix.
    EXPECT_TRUE(WaitFor([&] { return sound.GetMusicGroup()->GetVoiceCount() == 1u; }));
}
