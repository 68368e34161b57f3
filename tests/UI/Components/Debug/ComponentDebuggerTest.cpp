// The debug console: shown through its screen's observer, its commands and
// every text they print, its layout, its output limit, and the editor link
// it points at the watched component.
#include "UI/Components/Text/TextTestSupport.h"

#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Components/Buttons/ComponentButton.h"
#include "UI/Components/Debug/ComponentDebugger.h"
#include "UI/Components/Visual/ComponentQuad.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Components/Text/ComponentTextInput.h"
#include "Platform/Input/InputEvent.h"
#include "UI/Components/Debug/UIDebuggerScreenObserver.h"
#include "UI/Debug/EditorConnection.h"
#include "UI/Components/DefinitionCheck.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace KestUI;
using Pelvane::AsciiString;
using Strings = std::vector<std::string>;

namespace
{

// The line listener is a plain function pointer without a context argument, so its results go to
// file scope. The list outlives a single test and therefore has to be cleared in SetUp.
Strings printed;

void Record(const char* line)
{
    printed.emplace_back(line);
}

// Equality is exact, with no tolerance. That works for the layout numbers below because halves
// such as 62.5 and 705.5 have an exact float form.
struct Rect
{
    float x, y, w, h;
    bool operator==(const Rect&) const = default;
};

// gtest finds this operator for its failure messages; without it a mismatch would be shown as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "(" << r.x << ", " << r.y << ", " << r.w << " x " << r.h << ")";
}

Rect RectOf(ComponentVisual* visual)
{
    // A missing visual yields a rectangle that no expected layout contains, so the comparison
    // fails with a readable message instead of a null dereference.
    if (visual == nullptr)
        return {-1, -1, -1, -1};
    const Pelvane::Vector3 p = visual->GetPosition();
    return {p.x, p.y, visual->GetWidth(), visual->GetHeight()};
}

} // namespace

// Runs each test against a live console beside a small HUD tree. The line listener, the console
// state and the editor link are reached through static calls, so they would carry over from one
// test to the next if SetUp and TearDown did not reset them.
class ComponentDebuggerTest : public TextUITest
{
protected:
    void SetUp() override
    {
        TextUITest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so this one has to
        // stop by itself before it uses the manager.
        if (HasFatalFailure())
            return;
        printed.clear();
        ComponentDebugger::SetLineListener(&Record);
        UIManager::GetConsoleState() = UIConsoleState();

        // A small tree beside the console: a HUD with three children, one
        // of a type name longer than the listing's column.
        hud = manager->CreateByType("ComponentScreen");
        hud->SetName(AsciiString("hud"));
        manager->GetRoot()->AddChild(hud);
        score = Make<ComponentText>("ComponentText", hud);
        score->SetName(AsciiString("score"));
        Make<ComponentButton>("ComponentButton", hud)->SetName(AsciiString("pauseButton"));
        Make<Component>("ComponentGenericScrollingPane", hud)->SetName(AsciiString("list"));
        LoadSubtree(hud);

        // The console component is looked up only after a frame has run with the switch on.
        // Whatever was printed until then is cleared below, so tests see only their own lines.
        UIManager::SetConsoleActive(true);
        Frame();
        console = static_cast<ComponentDebugger*>(manager->FindComponent("uidebugger.uidebuggerComponent"));
        ASSERT_NE(console, nullptr);
        ASSERT_TRUE(console->IsOfType(&ComponentTypes::ComponentDebugger));
        printed.clear();
    }

    void TearDown() override
    {
        // Undoes the static settings while the manager still exists. The listener and the state
        // must not reach the next test, which may expect a root path and the default font size.
        UIManager::CloseEditorLink();
        ComponentDebugger::SetLineListener(nullptr);
        UIManager::SetConsoleActive(false);
        UIManager::GetConsoleState() = UIConsoleState();
        TextUITest::TearDown();
    }

    // The lines one input line prints, its echo first.
    Strings Run(const std::string& line)
    {
        // Clearing first makes the result belong to this line alone; the console's path, watch and
        // font size do carry over between calls.
        printed.clear();
        console->RunLine(line);
        return printed;
    }

    Component* hud = nullptr;
    ComponentText* score = nullptr;
    ComponentDebugger* console = nullptr;
};

TEST_F(ComponentDebuggerTest, ObserverShowsAFocusedConsoleAboveEverything)
{
    auto* observer = static_cast<UIDebuggerScreenObserver*>(manager->GetDebuggerObserver());
    ASSERT_NE(observer, nullptr);
    EXPECT_EQ(observer->GetConsole(), console);
    Component* screen = manager->FindScreen(UIDebuggerScreenName);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(observer->IsScreenShown());

    // The children it builds, none of them deletable.
    ASSERT_NE(console->GetInput(), nullptr);
    for (Component* child : std::initializer_list<Component*>{console->GetConsolePane(),
             console->GetConsoleBackground(), console->GetOutput(), console->GetInputBackground(),
             console->GetInput(), console->GetEnterButton(), console->GetDebugText()})
    {
        ASSERT_NE(child, nullptr);
        EXPECT_FALSE(child->IsDeletable()) << child->GetName().CStr();
        EXPECT_FALSE(child->IsRenamable()) << child->GetName().CStr();
    }
    EXPECT_TRUE(console->GetInput()->IsOfType(&ComponentTypes::ComponentTextInput));
    EXPECT_TRUE(console->GetInput()->HasFocus());
    EXPECT_EQ(manager->GetFocusedComponent(), console->GetInput());

    // Fitted to the workspace, on the highest layer drawn.
    EXPECT_EQ(console->GetWidth(), 1024.0f);
    EXPECT_EQ(console->GetHeight(), 768.0f);
    // Layer 4 gives the HUD a layer of its own choosing, so that the console has something to rise
    // to.
    hud->SetLayer(4);
    Frame();
    // The draw pass stands between two frames so that the frame statistics can reflect the HUD's
    // layer before the console's screen is compared with them.
    manager->DrawLayer(UIDrawAllLayers, 0, false, false);
    Frame();
    EXPECT_EQ(screen->GetLayerProperty()->GetValue(), manager->GetFrameStats().GetHighestLayer());
    // A number set in the console state wins over the automatic choice: the screen goes to 3
    // although the HUD still stands on 4.
    UIManager::GetConsoleState().layerNumber = 3;
    Frame();
    EXPECT_EQ(screen->GetLayerProperty()->GetValue(), 3);

    // Switched off, the screen goes; on again, a new console comes.
    UIManager::SetConsoleActive(false);
    Frame();
    Frame();
    EXPECT_EQ(manager->FindScreen(UIDebuggerScreenName), nullptr);
    // The observer has to drop its pointer along with the screen, or it would hand out a destroyed
    // console.
    EXPECT_EQ(observer->GetConsole(), nullptr);
    UIManager::SetConsoleActive(true);
    Frame();
    EXPECT_NE(observer->GetConsole(), nullptr);
}

TEST_F(ComponentDebuggerTest, ReturnSubmitsTheInputLine)
{
    ComponentTextInput* field = console->GetInput();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->HasFocus());
    // Sends the key through the manager, not to the field, so these checks depend on the field
    // having focus. Printed lines are cleared per press, which keeps one key's output apart from
    // the next.
    auto press = [this](uint32_t code) {
        Pelvane::InputEvent event;
        event.eventType = Pelvane::InputEvent::BUTTON | Pelvane::InputEvent::PRESSED;
        event.body.button.code = code;
        printed.clear();
        manager->BeginInputFrame();
        const bool consumed = manager->HandleInputEvent(event);
        manager->EndInputFrame();
        return consumed;
    };
    field->OnKeyboardText("cd hud");
    // The original device's submit code is only a key here.
    press(29);
    // Code 29 neither prints nor empties the field; the Return that follows still submits the
    // whole "cd hud".
    EXPECT_EQ(printed, Strings{});
    EXPECT_TRUE(press(Pelvane::InputControl::KeyReturn));
    EXPECT_EQ(printed, (Strings{"user>cd hud", "cdir to hud"}));
    // Submitting empties the field, which is why the second Return below has nothing to run and
    // the path stays at hud.
    EXPECT_EQ(field->GetInputText(), "");
    // An empty line echoes nothing.
    press(Pelvane::InputControl::KeyReturn);
    EXPECT_EQ(printed, Strings{});
    EXPECT_EQ(console->GetCurrentPath(), AsciiString("hud"));
}

TEST_F(ComponentDebuggerTest, EveryCommandPrintsItsTexts)
{
    const Strings usage = {"usage: set <property> <value>", "       eg:",
        "       set fontSize 5        Sets the console font size to 5."};
    // Takes the lines by value, so appending the usage text changes only this copy and the list
    // can serve many cases.
    auto withUsage = [&usage](Strings lines) {
        lines.insert(lines.end(), usage.begin(), usage.end());
        return lines;
    };
    // One input line and what it prints after its echo. Command names ignore case, as HELP and Cd
    // show, while the echo keeps the typed form. In the output of ls a type name is padded or cut
    // to 14 characters: ComponentButton loses its last letter, and ComponentText gains one space.
    struct Case
    {
        std::string line;
        Strings expected;
    };
    // In order: cd and watch change what later lines see.
    const std::vector<Case> cases = {
        {"HELP", {"Available commands:", "watch  - Watch the specified component in the right-hand window.",
                     "ls     - List the contents of the current component.",
                     "cd     - Change directory to the specified component path.",
                     "set    - Set an environment property.", "profile- Set an environment property.",
                     "help   - Shows this screen.", "fs     - Toggles the text output full-screen mode."}},
        {"help ls", {"Sorry, the documentation for command 'ls' has not been written yet."}},
        {"frobnicate now", {"Sorry, command not recognized: frobnicate"}},
        {"watch", {"Sorry, no component appears specified.", "usage:", "  watch <componentPath>",
                      "    componentPath - The path to the component you wish to inspect.", ""}},
        {"watch nothere", {"Sorry, could not find component \".nothere\""}},
        {"watch   hud", {"Watching component .hud"}},
        {"watch -NONE", {"watch cleared."}},
        {"watch -animation", {"watch Animation mode."}},
        {"watch -animation spin", {"watch Animation mode. Animation: \"spin\""}},
        {"watch -component", {"watch Component mode."}},
        {"cd", {"Current path: ."}},
        {"cd ..", {"Current path: ."}},
        {"cd nothere", {"Sorry, path not found: .nothere"}},
        {"Cd hud", {"cdir to hud"}},
        {"ls", {"Current path: hud", "  <root          >   .", "  <parent        >  ..",
                   "  <ComponentText >  score", "  <ComponentButto>  pauseButton", "  <ComponentGener>  list",
                   "Current path: hud, child node count: 3"}},
        {"cd score", {"cdir to hud.score"}},
        {"cd .", {"Current path: hud.score"}},
        {"cd ..", {"Current path: hud"}},
        {"cd .hud.pauseButton", {"cdir to hud.pauseButton"}},
        {"cd \\", {"Current path: ."}},
        {"set", withUsage({"set command with no parameters."})},
        {"set fontsize", usage},
        {"set colour red", withUsage({"set property colour to red", "Sorry, unrecognized property 'colour'.",
                                         "Available properties:", "  fontsize"})},
        {"profile", {"Profiling is off: set profiler = 1 in debugSettings.cfg."}},
        {"fs", {}},
    };
    // The cases share one console, so their order matters. From the root, "Cd hud" leads to hud,
    // "cd score" to hud.score and "cd .." back to hud, which is the path that the later lines
    // report. Moving or removing a cd case changes what its successors must expect.
    for (const Case& c : cases)
    {
        Strings expected = {"user>" + c.line};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(Run(c.line), expected) << c.line;
    }
    // The last case, fs, prints nothing beyond its echo, so the flag is what shows that it worked.
    EXPECT_TRUE(console->IsFullScreen());
    EXPECT_EQ(Run(""), Strings{});

    // Font sizes outside 1 to 256, or not numbers, are refused.
    for (const char* value : {"0", "0.5", "abc", "12pt", "257", "nan", "-4"})
    {
        const std::string line = std::string("set fontsize ") + value;
        EXPECT_EQ(Run(line), withUsage({"user>" + line, std::string("set property fontsize to ") + value,
                                 std::string("Sorry, cannot set font size to ") + value +
                                     ". Value must be numeric and greater than zero."}));
        // The size stays at 10 after each refusal, so a bad value is not clamped or partly
        // applied.
        EXPECT_EQ(console->GetFontSize(), 10.0f) << value;
    }
}

TEST_F(ComponentDebuggerTest, PathsThatWentAwayAndLongPaths)
{
    Run("cd hud.score");
    Component* gone = score;
    // From here on score must not be used, since its component is destroyed.
    ASSERT_TRUE(manager->DestroyComponent(gone));
    // The console remembers its place as a path, not as a pointer, so it can still name a
    // component that is gone. "cd .." does not climb to the living parent either: the path stays
    // at hud.score.
    EXPECT_EQ(Run("ls"), (Strings{"user>ls", "Current path: hud.score",
                             "Sorry, the component at path 'hud.score' no longer exists."}));
    EXPECT_EQ(Run("cd .."), (Strings{"user>cd ..", "Sorry, the component 'hud.score' no longer exists.",
                                "Current path: hud.score"}));

    const std::string longName(1100, 'n');
    // A component with this long name really exists, so the refusal comes from the length and not
    // from a failed lookup. The length is 5 for ".hud." plus 1100, which makes 1105 against a
    // limit of 1024.
    Component* deep = Make<Component>("Component", hud);
    deep->SetName(AsciiString(longName.c_str()));
    const std::string path = ".hud." + longName;
    EXPECT_EQ(Run("watch " + path),
        (Strings{"user>watch " + path,
            "Sorry, the path exceeds the maximum number of characters. MaxLength: 1024, Length: 1105",
            "PathStr: \"" + path + "\""}));
    // The path is refused as a whole; no shortened piece of it is left in the state.
    EXPECT_EQ(UIManager::GetConsoleState().watchPath[0], '\0');

    // The four rules: "." stays at the current path, a leading dot means an absolute path, a name
    // at the root gets only the root's dot and not a second one, and elsewhere the name is joined
    // to the current path with a dot.
    EXPECT_EQ(ComponentDebugger::ResolvePath(AsciiString("."), AsciiString("hud")), AsciiString("hud"));
    EXPECT_EQ(ComponentDebugger::ResolvePath(AsciiString(".a.b"), AsciiString("hud")), AsciiString(".a.b"));
    EXPECT_EQ(ComponentDebugger::ResolvePath(AsciiString("a"), AsciiString(".")), AsciiString(".a"));
    EXPECT_EQ(ComponentDebugger::ResolvePath(AsciiString("a"), AsciiString("hud")), AsciiString("hud.a"));
}

TEST_F(ComponentDebuggerTest, FontSizeReachesTheThreeTextsAndWatchShowsTheState)
{
    EXPECT_EQ(Run("set fontSize 12"), (Strings{"user>set fontSize 12", "set property fontSize to 12"}));
    EXPECT_EQ(console->GetFontSize(), 12.0f);
    for (ComponentText* text : std::initializer_list<ComponentText*>{console->GetOutput(), console->GetInput(), console->GetDebugText()})
        EXPECT_EQ(text->GetFontSize(), 12.0f) << text->GetName().CStr();
    // The new font size invalidates the layout, which is then due to be done again.
    EXPECT_FALSE(console->IsLayoutDone());

    Run("watch hud.score");
    score->SetText(AsciiString("1234"));
    // The watch text is brought up to date in the frame, so the comparison has to follow it.
    Frame();
    AsciiString state;
    score->DescribeState(state);
    EXPECT_EQ(console->GetDebugText()->GetText(), state);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(std::string(state.CStr()).rfind("ComponentText", 0), 0u);

    // Animation mode shows the watched component's animations instead.
    Run("watch -animation");
    Frame();
    AsciiString animations;
    score->DumpAnimations(animations, AsciiString());
    EXPECT_EQ(console->GetDebugText()->GetText(), animations);
    EXPECT_NE(animations, state);
}

TEST_F(ComponentDebuggerTest, SplitAndFullScreenLayouts)
{
    // Before the input has a text layout its row is min(50 x 1.25, H x 0.15).
    auto* fresh = Make<ComponentDebugger>("ComponentDebugger");
    ASSERT_NE(fresh, nullptr);
    fresh->OnDescriptionApplied();
    fresh->SetSize(1024, 768);
    // The row height below holds only while the input has no text layout, so this is checked
    // before any numbers are compared.
    ASSERT_EQ(fresh->GetInput()->GetTextLayout(), nullptr);
    // min(50 x 1.25, 768 x 0.15) is min(62.5, 115.2), so the row is 62.5 high and 705.5 remain
    // above it.
    const float row = 62.5f;
    const float out = 768 - row;
    struct Expected
    {
        Rect debugText, pane, background, output, input, inputBackground, button;
        bool outputEnabled;
    };
    // The console takes the left half and the watch text the right one. Within the 512 the button
    // keeps 75, which leaves 437 for the input.
    const Expected split = {{512, 0, 512, 768}, {0, 0, 512, 768}, {0, 0, 512, 768}, {0, 0, 512, out},
        {0, out, 437, row}, {0, out, 437, row}, {437, out, 75, row}, true};
    // The watch text takes the full width above the input row, and 1024 - 75 leaves 949 for the
    // input. The output gets the same rectangle as the watch text but is disabled, so the two do
    // not show over each other.
    const Expected full = {{0, 0, 1024, out}, {0, 0, 1024, 768}, {0, 0, 1024, 768}, {0, 0, 1024, out},
        {0, out, 949, row}, {0, out, 949, row}, {949, out, 75, row}, false};
    // Each round ends by toggling the mode, so the third one checks that leaving full screen
    // restores every rectangle of the first.
    for (const Expected* expected : {&split, &full, &split})
    {
        fresh->Layout();
        EXPECT_EQ(RectOf(fresh->GetDebugText()), expected->debugText);
        EXPECT_EQ(RectOf(fresh->GetConsolePane()), expected->pane);
        EXPECT_EQ(RectOf(fresh->GetConsoleBackground()), expected->background);
        EXPECT_EQ(RectOf(fresh->GetOutput()), expected->output);
        EXPECT_EQ(RectOf(fresh->GetInput()), expected->input);
        EXPECT_EQ(RectOf(fresh->GetInputBackground()), expected->inputBackground);
        EXPECT_EQ(RectOf(fresh->GetEnterButton()), expected->button);
        EXPECT_EQ(fresh->GetOutput()->GetEnabledValue(), expected->outputEnabled);
        fresh->RunLine("fs");
    }
    // A short viewport caps the row at 15 % of the height.
    fresh->SetSize(400, 200);
    fresh->Layout();
    // 200 x 0.15 is 30, below the 62.5 of the other term. The comparison allows rounding because
    // 0.15 has no exact binary form.
    EXPECT_FLOAT_EQ(RectOf(fresh->GetInput()).h, 30.0f);
}

TEST_F(ComponentDebuggerTest, OutputKeepsItsLastLinesAndMovesOnlyWhenItChanges)
{
    for (int i = 0; i < 250; ++i)
        console->PrintLine("line %d", i);
    const std::string& text = console->GetOutputText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 200);
    EXPECT_EQ(text.rfind("line 50\n", 0), 0u);
    EXPECT_EQ(std::string(console->GetOutput()->GetText().CStr()), text);
    EXPECT_EQ(printed.size(), 250u);

    Frame();
    Frame();
    ComponentText* output = console->GetOutput();
    ASSERT_NE(output->GetTextLayout(), nullptr);
    const uint32_t rebuilds = output->GetRebuildCount();
    const float y = output->GetPosition().y;
    // The text is taller than its area and has been moved up, which puts its top above the origin.
    EXPECT_LT(y, 0.0f);
    for (int i = 0; i < 5; ++i)
        Frame();
    // Frames without new output must neither rebuild the text nor move it; otherwise an idle
    // console would cost a text layout each frame.
    EXPECT_EQ(output->GetRebuildCount(), rebuilds);
    EXPECT_EQ(output->GetPosition().y, y);

    // A 2047-character cut for one long line.
    console->PrintLine("%s", std::string(3000, 'x').c_str());
    EXPECT_EQ(printed.back().size(), 2047u);
}

TEST_F(ComponentDebuggerTest, WatchedPropertyChangeReachesTheLinkFile)
{
    const std::filesystem::path path = folder / "editor.link";
    Run("watch hud.score");
    // Watching needs both a watched path and an open link: with the path alone the answer is still
    // no, and after the link closes it is no again.
    EXPECT_FALSE(manager->IsEditorWatching(score));
    ASSERT_TRUE(UIManager::OpenEditorLink(path.c_str()));
    EXPECT_TRUE(manager->IsEditorWatching(score));
    EXPECT_FALSE(manager->IsEditorWatching(hud));

    score->SetText(AsciiString("42"));
    // Another component's change is not sent.
    static_cast<ComponentVisual*>(hud->FindChild(AsciiString("pauseButton")))->SetSize(5, 5);
    UIManager::CloseEditorLink();
    EXPECT_FALSE(manager->IsEditorWatching(score));
    // Changed after the link was closed, so this must add nothing to the file.
    score->SetText(AsciiString("43"));

    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The exact size also shows that only the change to "42" was written: the resized button or
    // the later "43" would make the file longer.
    ASSERT_EQ(bytes.size(), 114u);
    // The time stamp (bytes 8 to 11) is masked.
    std::fill(bytes.begin() + 8, bytes.begin() + 12, 0);
    std::ifstream golden(PELVANE_SOURCE_DIR "/tests/fixtures/ui/editor-property-changed.bin", std::ios::binary);
    const std::vector<uint8_t> expected{std::istreambuf_iterator<char>(golden), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes, expected);
}

TEST_F(ComponentDebuggerTest, NoLinkFileWithoutTheSetting)
{
    auto listing = [this] {
        Strings names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            names.push_back(entry.path().string());
        return names;
    };
    // Taken before the watch and the property change, so a file created by either would show up as
    // a difference.
    const Strings before = listing();
    EXPECT_EQ(UIManager::GetEditorLink(), nullptr);
    Run("watch hud.score");
    score->SetText(AsciiString("7"));
    Frame();
    EXPECT_FALSE(manager->IsEditorWatching(score));
    EXPECT_FALSE(EditorConnection::GetInstance().IsOpen());
    EXPECT_EQ(listing(), before);
}

TEST(ComponentDebuggerDefinition, MatchesTheConstructor)
{
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentDebugger");
}
