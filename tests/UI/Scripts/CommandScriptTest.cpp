#include "UI/Scripts/CommandScript.h"

#include "ScriptTestSupport.h"
#include "support/LogCapture.h"

#include <sstream>
#include <string>
#include <type_traits>

using KestUI::CommandScript;
using KestUI::UICommandCall;
using ScriptTest::Trace;

namespace
{

// A script from its text form: lines separated by ';', each a name followed
// by its arguments, separated by spaces. An empty line is a call with an
// empty name.
void Fill(CommandScript& script, const std::string& text)
{
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line, ';'))
    {
        std::stringstream words(line);
        std::string name;
        words >> name;
        std::vector<Pelvane::AsciiString> arguments;
        for (std::string word; words >> word;)
        {
            arguments.emplace_back(word.c_str());
        }
        script.AddCall(UICommandCall(name.c_str(), arguments));
    }
}

std::string Joined(const std::vector<std::string>& calls)
{
    std::string text;
    for (const std::string& call : calls)
    {
        text += (text.empty() ? "" : " ") + call;
    }
    return text;
}

class CommandScriptTest : public ScriptTest::ScriptFixture
{
};

} // namespace

TEST(UICommandCallTest, KeywordsAreExactAndTheKindIsKept)
{
    const struct
    {
        const char* name;
        int32_t kind;
    } cases[] = {
        {"else", KestUI::UICommandLineKind_Else},   {"endif", KestUI::UICommandLineKind_EndIf},
        {"exit", KestUI::UICommandLineKind_Exit},   {"", KestUI::UICommandLineKind_Empty},
        {"Else", KestUI::UICommandLineKind_Command}, {"EXIT", KestUI::UICommandLineKind_Command},
        {"endif ", KestUI::UICommandLineKind_Command}, {"elsewhere", KestUI::UICommandLineKind_Command},
        {"SetProperty_float", KestUI::UICommandLineKind_Command},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const UICommandCall call(c.name, {});
        EXPECT_EQ(call.GetLineKind(), c.kind);
        EXPECT_EQ(call.IsEmpty(), c.kind == KestUI::UICommandLineKind_Empty);
        const UICommandCall copy(call);
        EXPECT_EQ(copy.GetLineKind(), c.kind);
    }

    const UICommandCall unnamed;
    EXPECT_STREQ(unnamed.GetName().CStr(), "~EMPTY~");
    EXPECT_TRUE(unnamed.GetArguments().empty());
    EXPECT_EQ(unnamed.GetLineKind(), KestUI::UICommandLineKind_Command);
}

// The flat conditional form: one state for the whole script, no nesting.
// "Go" answers Continue, "Skip" Skip, "Stop" Stop and "Odd" 3; each takes
// exactly one argument.
TEST_F(CommandScriptTest, RunFollowsTheFlatConditionalForm)
{
    const struct
    {
        const char* script;
        int32_t result;
        const char* calls;
    } cases[] = {
        {"else;Go a;Go b;endif;Go c", 1, "Go(c)"},
        {"Go a;else;Go b;endif;Go c", 1, "Go(a) Go(c)"},
        // Skip passes over the lines up to "else", which then runs its branch.
        {"Skip a;else;Go b;endif;Go c", 1, "Skip(a) Go(b) Go(c)"},
        {"Skip a;Go b;exit;endif;Go c", 1, "Skip(a) Go(c)"},
        {"Go a;exit;Go b", 0, "Go(a)"},
        {"Go a;Else;Go b", 0, "Go(a)"},
        {"Go a;EXIT;Go b", 0, "Go(a)"},
        {";Go a;", 1, "Go(a)"},
        {"Skip a;;Go b;endif;Go c", 1, "Skip(a) Go(c)"},
        {"Go a;Stop b;Go c", 0, "Go(a) Stop(b)"},
        {"Go a;Nope b;Go c", 0, "Go(a)"},
        {"Go a;Go;Go c", 0, "Go(a)"},
        {"Go a;Go b c;Go d", 0, "Go(a)"},
        // The first "endif" ends a skip; a second one changes nothing.
        {"Skip a;Go b;endif;Go c;endif;Go d", 1, "Skip(a) Go(c) Go(d)"},
        {"Go a;else;Go b;else;Go c", 1, "Go(a) Go(c)"},
        // Any other result becomes the state: "endif" keeps it, "else" ends
        // it, and "exit" is passed over while it holds.
        {"Odd a;Go b;endif;Go c", 1, "Odd(a)"},
        {"Odd a;Go b;else;Go c", 1, "Odd(a) Go(c)"},
        {"Odd a;exit;Go b", 1, "Odd(a)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script);
        CommandScript script;
        Fill(script, c.script);
        Trace().clear();
        EXPECT_EQ(script.Run(), c.result);
        EXPECT_EQ(Joined(Trace()), c.calls);
        // The kinds are cached on the first run; a second run does the same.
        Trace().clear();
        EXPECT_EQ(script.Run(), c.result);
        EXPECT_EQ(Joined(Trace()), c.calls);
    }

    CommandScript empty;
    EXPECT_EQ(empty.GetCallCount(), 0u);
    EXPECT_EQ(empty.Run(), 1);
}

TEST_F(CommandScriptTest, CommandsReceiveTheOwnerAndCopiesKeepTheCalls)
{
    KestUI::Component* menu = Add("Menu");
    CommandScript script(menu);
    Fill(script, "SetProperty_bool this inputEnabled True;Go a");
    ASSERT_EQ(script.GetCallCount(), 2u);
    EXPECT_STREQ(script.GetCall(0).GetName().CStr(), "SetProperty_bool");
    ASSERT_EQ(script.GetCall(0).GetArguments().size(), 3u);
    EXPECT_STREQ(script.GetCall(0).GetArguments()[2].CStr(), "True");

    // The copy runs on behalf of its own owner.
    KestUI::Component* other = Add("Other");
    CommandScript copy(script);
    copy.SetOwner(other);
    EXPECT_EQ(copy.Run(), 1);
    auto* otherInput = static_cast<KestUI::BoolProperty*>(other->FindProperty("inputEnabled"));
    auto* menuInput = static_cast<KestUI::BoolProperty*>(menu->FindProperty("inputEnabled"));
    ASSERT_NE(otherInput, nullptr);
    ASSERT_NE(menuInput, nullptr);
    EXPECT_TRUE(otherInput->GetValue());
    EXPECT_FALSE(menuInput->GetValue());
    EXPECT_EQ(Joined(Trace()), "Go(a)");
}

// A refused command (a name that is not registered, or an argument count
// outside the command's range) is logged once per command and owner, with
// the command, the argument count and the owner's full path.
TEST_F(CommandScriptTest, RefusedCommandsAreLoggedOncePerCommandAndOwner)
{
    KestUI::Component* menu = Add("Menu");
    KestUI::Component* button = Add("Button", menu);
    KestUI::Component* label = Add("Label", menu);
    ScriptTest::RecordingCommand go("Go", 0, KestUI::UICommandSignature(1, "String", "String"));
    const std::vector<Pelvane::AsciiString> none;
    const std::vector<Pelvane::AsciiString> three = {"a", "b", "c"};

    PelvaneTest::LogCapture log;
    EXPECT_EQ(KestUI::RunRegisteredCommand(nullptr, button, "Nope", three), KestUI::UICommandResultStop);
    ASSERT_EQ(log.Count(Pelvane::LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains("\"Nope\" with 3 arguments"));
    EXPECT_TRUE(log.Contains("\"Menu.Button\""));
    EXPECT_EQ(KestUI::RunRegisteredCommand(nullptr, button, "Nope", none), KestUI::UICommandResultStop);
    EXPECT_EQ(log.Count(Pelvane::LogLevel::Warning), 1);
    // Another owner, another command: logged again.
    EXPECT_EQ(KestUI::RunRegisteredCommand(nullptr, label, "Nope", none), KestUI::UICommandResultStop);
    EXPECT_EQ(log.Count(Pelvane::LogLevel::Warning), 2);
    EXPECT_TRUE(log.Contains("\"Menu.Label\""));
    EXPECT_EQ(KestUI::RunRegisteredCommand(nullptr, button, "Other", none), KestUI::UICommandResultStop);
    EXPECT_EQ(log.Count(Pelvane::LogLevel::Warning), 3);

    Trace().clear();
    EXPECT_EQ(KestUI::RunRegisteredCommand(&go, button, "Go", three), KestUI::UICommandResultStop);
    EXPECT_EQ(KestUI::RunRegisteredCommand(&go, button, "Go", none), KestUI::UICommandResultStop);
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(log.Count(Pelvane::LogLevel::Warning), 4);
    EXPECT_TRUE(log.Contains("\"Go\" with 3 arguments is outside the command's range of 1 to 2"));
    EXPECT_EQ(KestUI::RunRegisteredCommand(&go, button, "Go", {"a", "b"}), KestUI::UICommandResultContinue);
    EXPECT_EQ(Joined(Trace()), "Go(a)");

    // Without an owner the line says so.
    EXPECT_EQ(KestUI::RunRegisteredCommand(nullptr, nullptr, "Nope", none), KestUI::UICommandResultStop);
    EXPECT_EQ(log.Count(Pelvane::LogLevel::Warning), 5);
}

// 65535 in either half of the parameter count sets no limit on that side.
TEST(UICommandRegistryTest, AHalfOf65535SetsNoLimit)
{
    class Counted final : public KestUI::IUICommand
    {
    public:
        explicit Counted(uint32_t parameterCounts) : counts(parameterCounts) {}
        Pelvane::AsciiString GetName() const override { return "Counted"; }
        uint32_t GetParameterCount() const override { return counts; }
        KestUI::UICommandResult Execute(KestUI::Component*, const std::vector<Pelvane::AsciiString>&) override
        {
            return KestUI::UICommandResultSkip;
        }
        uint32_t counts;
    };
    const struct
    {
        uint32_t minimum;
        uint32_t maximum;
        size_t arguments;
        int32_t result;
    } cases[] = {
        {2, 65535, 1, 2}, {2, 65535, 2, 1}, {2, 65535, 300, 1},
        {65535, 1, 0, 1}, {65535, 1, 1, 1}, {65535, 1, 2, 2},
        {0, 0, 0, 1},     {0, 0, 1, 2},
    };
    PelvaneTest::LogCapture log; // the refusals' warnings
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.minimum << "-" << c.maximum << " with " << c.arguments);
        Counted command(c.minimum | (c.maximum << 16));
        const std::vector<Pelvane::AsciiString> arguments(c.arguments, Pelvane::AsciiString("x"));
        EXPECT_EQ(KestUI::RunRegisteredCommand(&command, nullptr, "Counted", arguments), c.result);
    }
}

// ---- Scripts of component events -------------------------------------------------

namespace
{

void RecordTouch(KestUI::Component*, const Pelvane::Vector2&, bool&)
{
    Trace().push_back("delegate");
}

// Raising an event runs its script for the event's component, then the
// delegates when the script ran to its end.
template <typename Event, typename MakeButton>
void RunEventScriptCases(MakeButton makeButton)
{
    {
        const struct
        {
            const char* script;
            const char* calls; // the lines that ran and the delegate, in order
        } cases[] = {
            {"", "delegate"},
            {"Go a;Skip b;exit;endif;Go c", "Go(a) Skip(b) Go(c) delegate"},
            {"Go a;exit;Go b", "Go(a)"},
            {"Go a;Stop b;Go c", "Go(a) Stop(b)"},
            {"Go a;Nope;Go c", "Go(a)"},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.script);
            KestUI::Component* button = makeButton();
            Event& event = button->onTouchDownEvent;
            event.Register(&RecordTouch);
            Fill(event, c.script);
            Trace().clear();
            bool handled = false;
            event.Raise(button, Pelvane::Vector2{1.0f, 2.0f}, handled);
            EXPECT_EQ(Joined(Trace()), c.calls);
        }

        // The commands act for the event's component.
        KestUI::Component* button = makeButton();
        Event& event = button->onTouchDownEvent;
        Fill(event, "SetProperty_bool this inputEnabled True");
        bool handled = false;
        event.Raise(button, Pelvane::Vector2{1.0f, 2.0f}, handled);
        auto* input = static_cast<KestUI::BoolProperty*>(button->FindProperty("inputEnabled"));
        ASSERT_NE(input, nullptr);
        EXPECT_TRUE(input->GetValue());
    }
}

} // namespace

// Raising an event runs its script first; the delegates run only when the
// script ran to its end.
TEST_F(CommandScriptTest, EventDelegatesRunOnlyAfterTheScriptRanToItsEnd)
{
    int made = 0;
    RunEventScriptCases<KestUI::TouchEvent>(
        [&] { return Add(("Button" + std::to_string(++made)).c_str()); });
}

// A script stopped by a refused command says why, once per command and
// owner however often it runs.
TEST_F(CommandScriptTest, AScriptStoppedByARefusedCommandLogsItOnce)
{
    KestUI::Component* button = Add("Button", Add("Menu"));
    CommandScript script(button);
    Fill(script, "Go a;Nope x y;Go b");
    CommandScript miscounted(button);
    Fill(miscounted, "Go a b");

    PelvaneTest::LogCapture log;
    EXPECT_EQ(script.Run(), 0);
    EXPECT_EQ(script.Run(), 0);
    EXPECT_EQ(miscounted.Run(), 0);
    EXPECT_EQ(miscounted.Run(), 0);
    EXPECT_EQ(Joined(Trace()), "Go(a) Go(a)");
    EXPECT_EQ(log.Count(Pelvane::LogLevel::Warning), 2);
    EXPECT_TRUE(log.Contains("\"Nope\" with 2 arguments"));
    EXPECT_TRUE(log.Contains("\"Go\" with 2 arguments"));
    EXPECT_TRUE(log.Contains("\"Menu.Button\""));
}
