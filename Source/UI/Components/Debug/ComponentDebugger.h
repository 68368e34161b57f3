// The debug console: an on-screen text console for inspecting the live
// component tree, shown on the screen "uidebugger".
//
// It builds its own children: the pane "console" (a dark background, the
// output "consoleOutput", the input line "consoleInput" on its own
// background and the button "consoleEnterBtn") and, beside it, the text
// "debugTextComponent" that shows the state of one watched component every
// frame. A line is run when the input submits it (Return while it holds the
// focus) or the enter button is pressed; the commands are watch, ls, cd,
// set, profile, fs and help (names in any letter case). Failures are console
// lines, never thrown.
//
// The output keeps its last kOutputLineLimit lines and is placed again only
// when its text or the console's height changed.
//
// Main thread only. The watch path and the layer it draws on are
// process-wide (UIManager::GetConsoleState).
#pragma once

#include "Core/Strings/AsciiString.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/ComponentBase/ComponentRef.h"
#include "UI/Components/Visual/ComponentVisual.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Pelvane
{
struct InputEvent;
}

namespace KestUI
{

class ComponentButton;
class ComponentQuad;
class ComponentText;
class ComponentTextInput;

class ComponentDebugger : public ComponentVisual
{
public:
    // Lines the output keeps; older ones go.
    static constexpr uint32_t kOutputLineLimit = 200;
    // The font sizes "set fontsize" accepts.
    static constexpr float kMinFontSize = 1.0f;
    static constexpr float kMaxFontSize = 256.0f;
    // The width of the enter button.
    static constexpr float kEnterButtonWidth = 75.0f;
    // Told of every line the console prints, without its line break.
    using LineListener = void (*)(const char* line);

    enum WatchMode : int32_t
    {
        WatchComponent = 0,
        WatchAnimation = 1,
    };

    ComponentDebugger();
    ~ComponentDebugger() override;

    // ----- Component operations -----

    // Fits itself to the workspace, places its output above the input row
    // and shows the watched component, while the console is active.
    void Update(float dt) override;
    // Builds (or adopts) the children.
    void OnDescriptionApplied() override;
    // Fits itself to the workspace, focuses the input and hands the font on.
    void OnLoaded() override;
    // Once loaded: a new size lays out again; a new font goes to the three
    // texts first.
    void OnPropertyChanged(ComponentProperty* property) override;
    // The split view (console left, watched state right) or the full-screen
    // watched state over the input row.
    void Layout() override;

    // ----- Console -----

    // Appends the text unchanged to the output and lays out again.
    void Print(const char* text);
    // Formats at most 2047 characters, prints them and a line break.
    void PrintLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Runs the input line: echoes it after "user>", runs its command and
    // empties the input. An empty line does nothing.
    void SubmitInput();
    // Runs one line as the input would, echo included.
    void RunLine(const std::string& line);
    // A path from the argument: "." is the current path, a path starting
    // with "." is taken from the root, anything else is below the current
    // path.
    static Pelvane::AsciiString ResolvePath(const Pelvane::AsciiString& argument, const Pelvane::AsciiString& current);
    // Position (0, 0, 0) and the workspace's size.
    void FitToWorkspace();

    const Pelvane::AsciiString& GetCurrentPath() const { return currentPath; }
    int32_t GetWatchMode() const { return watchMode; }
    const Pelvane::AsciiString& GetWatchedAnimation() const { return watchedAnimation; }
    bool IsFullScreen() const { return fullScreen != 0; }
    float GetFontSize() const { return fontSizeProperty->GetValue(); }
    // The output's whole text.
    const std::string& GetOutputText() const { return outputText; }

    // The children, null when missing.
    ComponentText* GetDebugText() const;
    ComponentVisual* GetConsolePane() const;
    ComponentQuad* GetConsoleBackground() const;
    ComponentText* GetOutput() const;
    ComponentQuad* GetInputBackground() const;
    ComponentTextInput* GetInput() const;
    ComponentButton* GetEnterButton() const;

    static void SetLineListener(LineListener listener);

private:
    void OnInputKey(Component* component, const Pelvane::InputEvent& event, bool& handled);
    void OnEnterPressed(ComponentButton* button, bool& handled);
    void CopyFontToTexts();
    void RunCommand(const std::vector<std::string>& tokens);
    void CommandWatch(const std::vector<std::string>& tokens);
    void CommandList();
    void CommandChangeDirectory(const std::vector<std::string>& tokens);
    void CommandSet(const std::vector<std::string>& tokens);
    void CommandProfile();
    void CommandHelp(const std::vector<std::string>& tokens);
    // Tells the line listener of each line the text completes.
    void ReportLines(const char* text);
    // Drops the oldest lines past the limit.
    void TrimOutput();
    void PlaceOutput();
    void ShowWatched();

    StringProperty* fontNameProperty = nullptr;
    FloatProperty* fontSizeProperty = nullptr;

    ComponentRef debugText;
    ComponentRef console;
    ComponentRef consoleBackground;
    ComponentRef output;
    ComponentRef inputBackground;
    ComponentRef input;
    ComponentRef enterButton;
    // Whose events this console registered on.
    Component* inputRegistered = nullptr;
    ComponentButton* enterRegistered = nullptr;

    Pelvane::AsciiString currentPath{"."};
    int32_t watchMode = WatchComponent;
    Pelvane::AsciiString watchedAnimation;
    int32_t fullScreen = 0;

    std::string outputText;
    uint32_t outputLines = 0;
    // The part of a line printed without its line break yet.
    std::string pendingLine;
    // What the output was placed for: the text layout's rebuild count and
    // the console's height.
    uint32_t placedForRebuild = UINT32_MAX;
    float placedForHeight = -1.0f;
};

} // namespace KestUI
