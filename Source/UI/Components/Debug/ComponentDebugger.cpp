// The debug console: building its children, its layout and update, the
// output, and the console commands in the order the help lists them.
#include "UI/Components/Debug/ComponentDebugger.h"

#include "Core/Math/Colour.h"
#include "Core/Strings/StringUtils.h"
#include "Platform/Input/InputEvent.h"
#include "Text/TextLayout.h"
#include "UI/Components/Buttons/ComponentButton.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Components/Text/ComponentTextInput.h"
#include "UI/Components/Visual/ComponentQuad.h"
#include "UI/Debug/Profiler.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "UI/Scripts/UIScriptCommands.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace KestUI
{

using Pelvane::AsciiString;
using Pelvane::Colour;
using Pelvane::Vector3;

namespace
{

// Stands in for the line height in Layout until the input field has a text layout to measure.
constexpr float kDefaultRowMetric = 50.0f;
const Colour kPaneColour{0, 0, 0, 75};

// One listener for the whole program, not one per console; ReportLines hands it the finished
// lines.
ComponentDebugger::LineListener lineListener = nullptr;

// T is deduced from the argument and selects the property type, so callers have to pass the exact
// type: int32_t{0} for maxLines, 1.0f for strokeSize, an AsciiString rather than a literal for
// text.
template <typename T>
void SetValue(Component* component, const char* name, const T& value)
{
    SetTypedProperty(component, AsciiString(name), value);
}

bool EqualsNoCase(const std::string& a, const char* b)
{
    return AsciiString::CompareNoCase(AsciiString(a.c_str()), AsciiString(b)) == 0;
}

// The child of that name and type below the parent, made there when missing
// (or of another type); it can be neither deleted nor renamed.
Component* FindOrCreateChild(Component* parent, const ComponentType& type, const char* name)
{
    // A null parent is passed through as a null child, so if the pane cannot be made, the children
    // meant for it come out null too.
    if (parent == nullptr)
        return nullptr;
    Component* child = parent->FindChild(AsciiString(name));
    if (child == nullptr || !child->IsOfType(&type))
        child = UIManager::GetInstance().CreateComponent(parent, type, name);
    // Checked again because the creation can fail. The getters below cast without a test and rely
    // on nothing of another type being returned here.
    if (child == nullptr || !child->IsOfType(&type))
        return nullptr;
    child->SetDeletable(false);
    child->SetRenamable(false);
    return child;
}

// "<" + the type name cut or padded to 14 characters.
std::string TypeColumn(const char* typeName)
{
    // The fixed width keeps the columns of the ls listing aligned. A name of 15 letters such as
    // ComponentVisual loses its last one, and a shorter one is filled with spaces.
    std::string column(typeName != nullptr ? typeName : "");
    column.resize(14, ' ');
    return "<" + column;
}

} // namespace

ComponentDebugger::ComponentDebugger()
{
    SetComponentType(&ComponentTypes::ComponentDebugger);
    fontNameProperty = GetPropertyList(UIPT_string).GetOrAdd<AsciiString>("fontName", AsciiString());
    fontSizeProperty = GetPropertyList(UIPT_float).GetOrAdd<float>("fontSize", 10.0f);
}

ComponentDebugger::~ComponentDebugger()
{
    // The events hold a pointer to this object, so both handlers are taken off before it goes; a
    // later key or button press would otherwise call into a destroyed console.
    if (Component* field = input.Get())
        field->onInputEventEvent.UnRegister({this, &ComponentDebugger::OnInputKey});
    if (ComponentButton* button = GetEnterButton())
        button->onButtonPressedEvent.UnRegister({this, &ComponentDebugger::OnEnterPressed});
}

void ComponentDebugger::SetLineListener(LineListener listener)
{
    lineListener = listener;
}

// ----- Children -----

ComponentText* ComponentDebugger::GetDebugText() const
{
    // The plain cast here and in the getters below holds because these fields are filled only from
    // FindOrCreateChild, which returns the requested type or null.
    return static_cast<ComponentText*>(debugText.Get());
}

ComponentVisual* ComponentDebugger::GetConsolePane() const
{
    return static_cast<ComponentVisual*>(console.Get());
}

ComponentQuad* ComponentDebugger::GetConsoleBackground() const
{
    return static_cast<ComponentQuad*>(consoleBackground.Get());
}

ComponentText* ComponentDebugger::GetOutput() const
{
    return static_cast<ComponentText*>(output.Get());
}

ComponentQuad* ComponentDebugger::GetInputBackground() const
{
    return static_cast<ComponentQuad*>(inputBackground.Get());
}

ComponentTextInput* ComponentDebugger::GetInput() const
{
    return static_cast<ComponentTextInput*>(input.Get());
}

ComponentButton* ComponentDebugger::GetEnterButton() const
{
    return static_cast<ComponentButton*>(enterButton.Get());
}

// Can run again on the same console: existing children are found and reused, and their settings
// are written once more. The pane must come first, since the background, output, input and button
// are created below it.
void ComponentDebugger::OnDescriptionApplied()
{
    ComponentVisual::OnDescriptionApplied();
    const float fontSize = fontSizeProperty->GetValue();

    console = FindOrCreateChild(this, ComponentTypes::ComponentVisual, "console");
    Component* pane = console.Get();

    consoleBackground = FindOrCreateChild(pane, ComponentTypes::ComponentQuad, "consoleBg");
    SetValue(consoleBackground.Get(), "colour", kPaneColour);

    output = FindOrCreateChild(pane, ComponentTypes::ComponentText, "consoleOutput");
    SetValue(output.Get(), "localiseText", false);
    SetValue(output.Get(), "alignment", AsciiString("topLeft"));
    SetValue(output.Get(), "fontSize", fontSize);
    // Every line the output keeps is shown.
    SetValue(output.Get(), "maxLines", int32_t{0});

    inputBackground = FindOrCreateChild(pane, ComponentTypes::ComponentQuad, "consoleInputBg");
    SetValue(inputBackground.Get(), "colour", kPaneColour);

    input = FindOrCreateChild(pane, ComponentTypes::ComponentTextInput, "consoleInput");
    if (Component* field = input.Get())
    {
        SetValue(field, "localiseText", false);
        SetValue(field, "fontSize", fontSize);
        // Remembering the field that was registered keeps a second run from adding the handler
        // twice, which would submit each line twice. A field created anew differs from the
        // remembered one and gets its own registration.
        if (inputRegistered != field)
            field->onInputEventEvent.Register({this, &ComponentDebugger::OnInputKey});
        inputRegistered = field;
    }

    enterButton = FindOrCreateChild(pane, ComponentTypes::ComponentButton, "consoleEnterBtn");
    if (ComponentButton* button = GetEnterButton())
    {
        SetValue(button, "text", AsciiString("enter"));
        SetValue(button, "texture", AsciiString(UIPlaceholderTextureName));
        if (enterRegistered != button)
            button->onButtonPressedEvent.Register({this, &ComponentDebugger::OnEnterPressed});
        enterRegistered = button;
    }

    // A child of the console itself, not of the pane, so that Layout can put it beside the pane or
    // spread it over the full width.
    debugText = FindOrCreateChild(this, ComponentTypes::ComponentText, "debugTextComponent");
    SetValue(debugText.Get(), "localiseText", false);
    SetValue(debugText.Get(), "alignment", AsciiString("topLeft"));
    SetValue(debugText.Get(), "fontSize", fontSize);
    SetValue(debugText.Get(), "maxLines", int32_t{0});
}

void ComponentDebugger::OnInputKey(Component* component, const Pelvane::InputEvent& event, bool& handled)
{
    // Only the console's own input field counts, and only while it has the focus.
    if (component == nullptr || component != input.Get() || !component->HasFocus())
        return;
    // Testing for the pressed state leaves out the release of the key, so one keystroke submits
    // once.
    if (event.GetCode() != Pelvane::InputControl::KeyReturn || (event.GetState() & Pelvane::InputEvent::PRESSED) == 0)
        return;
    handled = true;
    SubmitInput();
}

void ComponentDebugger::OnEnterPressed(ComponentButton*, bool&)
{
    SubmitInput();
}

// ----- Loading, properties and layout -----

void ComponentDebugger::FitToWorkspace()
{
    // Runs on loading and again on each update while the console is active, so the console follows
    // a workspace that changes its size.
    float width = 0.0f;
    float height = 0.0f;
    UIManager::GetInstance().GetWorkspaceSize(width, height);
    SetPosition(Vector3{0.0f, 0.0f, 0.0f});
    SetSize(width, height);
}

// The children keep their own font properties, so a change on the console reaches them only
// through this copy. It covers the output, the input and the watch text, not the button.
void ComponentDebugger::CopyFontToTexts()
{
    const AsciiString fontName = fontNameProperty->GetValue();
    const float fontSize = fontSizeProperty->GetValue();
    for (Component* text : {output.Get(), input.Get(), debugText.Get()})
    {
        SetValue(text, "fontName", fontName);
        SetValue(text, "fontSize", fontSize);
    }
}

void ComponentDebugger::OnLoaded()
{
    ComponentVisual::OnLoaded();
    // The size is set once the base class regards the console as loaded, since its size reactions
    // are skipped before that.
    FitToWorkspace();
    if (Component* field = input.Get())
        field->RequestFocus();
    CopyFontToTexts();
}

void ComponentDebugger::OnPropertyChanged(ComponentProperty* property)
{
    ComponentVisual::OnPropertyChanged(property);
    // Font changes made before loading need no reaction, because OnLoaded copies the font to the
    // texts itself.
    if (!IsLoaded() || property == nullptr)
        return;
    const AsciiString& name = property->GetName();
    if (property == fontNameProperty || property == fontSizeProperty)
    {
        CopyFontToTexts();
        InvalidateLayout();
    }
    else if (AsciiString::CompareNoCase(name, AsciiString("width")) == 0 ||
             AsciiString::CompareNoCase(name, AsciiString("height")) == 0)
        InvalidateLayout();
}

void ComponentDebugger::Layout()
{
    ComponentVisual::Layout();
    const float width = GetWidth();
    const float height = GetHeight();
    float metric = kDefaultRowMetric;
    if (ComponentTextInput* field = GetInput())
    {
        if (const Pelvane::TextLayout* layout = field->GetTextLayout())
            metric = static_cast<float>(layout->GetLineHeight());
    }
    // The input row is a quarter higher than a line of text but takes at most 15 percent of the
    // console. With a metric of 50, a height of 1000 gives 62.5, while a height of 300 limits it
    // to 45.
    const float rowHeight = std::min(metric * 1.25f, height * 0.15f);
    const bool split = fullScreen == 0;
    const Vector3 origin{0.0f, 0.0f, 0.0f};

    // In split mode the watch text fills the right half at full height. In full-screen mode it
    // takes the whole width but ends above the input row, which must stay usable so that fs can be
    // typed again.
    if (auto* text = static_cast<ComponentVisual*>(debugText.Get()))
    {
        if (split)
        {
            text->SetSize(width * 0.5f, height);
            text->SetPosition(Vector3{width * 0.5f, 0.0f, 0.0f});
        }
        else
        {
            text->SetPosition(origin);
            text->SetSize(width, height - rowHeight);
        }
        SetValue(text, "strokeSize", 1.0f);
        SetValue(text, "strokeColour", Colour::Black);
        SetValue(text, "blocksinputfromgame", true);
    }

    ComponentVisual* pane = GetConsolePane();
    if (pane == nullptr)
        return;
    pane->SetPosition(origin);
    // In full-screen mode the pane spans the whole width too, because the input row is placed
    // inside it.
    pane->SetSize(split ? width * 0.5f : width, height);
    SetValue(pane, "blocksinputfromgame", true);
    const float paneWidth = pane->GetWidth();
    const float paneHeight = pane->GetHeight();

    if (ComponentQuad* background = GetConsoleBackground())
    {
        background->SetPosition(origin);
        background->SetSize(paneWidth, paneHeight);
    }
    const float outputHeight = paneHeight - rowHeight;
    if (ComponentText* text = GetOutput())
    {
        text->SetPosition(origin);
        text->SetSize(paneWidth, outputHeight);
        SetValue(text, "strokeSize", 1.0f);
        SetValue(text, "strokeColour", Colour::Black);
        // The output would share its area with the watch text in full-screen mode, so it is
        // enabled only while the screen is split.
        text->SetEnabled(split);
        // The output is placed again over the new row.
        placedForRebuild = UINT32_MAX;
    }
    const Vector3 rowPosition{0.0f, outputHeight, 0.0f};
    if (ComponentTextInput* field = GetInput())
    {
        field->SetPosition(rowPosition);
        // The field leaves room for the button at the right end of the row; both use the same
        // constant, so they meet without a gap or an overlap.
        field->SetSize(paneWidth - kEnterButtonWidth, rowHeight);
        SetValue(field, "strokeSize", 1.0f);
        SetValue(field, "strokeColour", Colour::Black);
        if (ComponentQuad* background = GetInputBackground())
        {
            background->SetPosition(rowPosition);
            background->SetSize(field->GetWidth(), field->GetHeight());
        }
    }
    if (ComponentButton* button = GetEnterButton())
    {
        button->SetPosition(Vector3{paneWidth - kEnterButtonWidth, outputHeight, 0.0f});
        button->SetSize(kEnterButtonWidth, rowHeight);
    }
}

// ----- Update -----

void ComponentDebugger::Update(float dt)
{
    ComponentVisual::Update(dt);
    if (!UIManager::IsConsoleActive())
        return;
    FitToWorkspace();
    // Has to follow the base update, which may run Layout and put the output back at the top of
    // the pane.
    PlaceOutput();
    ShowWatched();
}

void ComponentDebugger::PlaceOutput()
{
    ComponentText* text = GetOutput();
    ComponentVisual* pane = GetConsolePane();
    if (text == nullptr || pane == nullptr)
        return;
    const Pelvane::TextLayout* layout = text->GetTextLayout();
    if (layout == nullptr)
        return;
    // Only a new layout of the text or a new height moves it.
    const float paneHeight = pane->GetHeight();
    if (text->GetRebuildCount() == placedForRebuild && paneHeight == placedForHeight)
        return;
    placedForRebuild = text->GetRebuildCount();
    placedForHeight = paneHeight;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    layout->GetBounds(left, top, right, bottom);
    float rowHeight = 0.0f;
    if (ComponentTextInput* field = GetInput())
        rowHeight = field->GetHeight();
    // Aligns the bottom of the text with the top of the input row, so the newest line is always in
    // view. With a pane of 600 and a row of 60, text 100 high starts at 440, and text 1000 high
    // starts at -460, its oldest lines running out above the pane.
    text->SetPosition(Vector3{0.0f, (paneHeight - rowHeight) - (bottom - top), 0.0f});
}

void ComponentDebugger::ShowWatched()
{
    const char* path = UIManager::GetConsoleState().watchPath;
    // The length is bounded by the buffer size, so a result equal to that size means no terminator
    // was found. Such a path is ignored, just like an empty one.
    const size_t length = strnlen(path, UIConsoleState::kWatchPathSize);
    if (length == 0 || length >= UIConsoleState::kWatchPathSize)
        return;
    // The path is looked up anew on every update instead of keeping a pointer, so the watched
    // component may disappear at any time. The text then keeps the last state shown.
    Component* watched = UIManager::GetInstance().FindComponent(path);
    ComponentText* text = GetDebugText();
    if (watched == nullptr || text == nullptr)
        return;
    AsciiString state;
    if (watchMode == WatchAnimation)
        watched->DumpAnimations(state, watchedAnimation);
    else
        watched->DescribeState(state);
    text->SetText(state);
}

// ----- Output -----

void ComponentDebugger::Print(const char* text)
{
    if (text == nullptr)
        return;
    outputText += text;
    // outputLines must equal the number of line breaks in outputText, since TrimOutput searches
    // for exactly as many as it counts. Text after the last break is not counted yet.
    for (const char* c = text; *c != '\0'; ++c)
        outputLines += *c == '\n' ? 1 : 0;
    TrimOutput();
    if (ComponentText* field = GetOutput())
        field->SetText(AsciiString(outputText.c_str()));
    // Works from the new text, not from the stored output, so the listener also gets lines that
    // trimming has already removed.
    ReportLines(text);
    InvalidateLayout();
}

// Drops the oldest lines beyond the limit. Each step moves the cut just behind one more line
// break, and a single erase then removes them all, so the kept text begins at the start of a line.
void ComponentDebugger::TrimOutput()
{
    if (outputLines <= kOutputLineLimit)
        return;
    size_t cut = 0;
    while (outputLines > kOutputLineLimit)
    {
        cut = outputText.find('\n', cut) + 1;
        --outputLines;
    }
    outputText.erase(0, cut);
}

// Collects pieces until a line break completes them, because one line is often printed in several
// calls. The pieces "user>", "ls" and a line break reach the listener as the single line
// "user>ls".
void ComponentDebugger::ReportLines(const char* text)
{
    pendingLine += text;
    size_t start = 0;
    for (size_t end = pendingLine.find('\n'); end != std::string::npos; end = pendingLine.find('\n', start))
    {
        // Finished lines are taken off even when there is no listener; otherwise pendingLine would
        // keep growing. A listener set later therefore does not receive earlier lines.
        if (lineListener != nullptr)
            lineListener(pendingLine.substr(start, end - start).c_str());
        start = end + 1;
    }
    // What follows the last line break stays for the next call.
    pendingLine.erase(0, start);
}

void ComponentDebugger::PrintLine(const char* format, ...)
{
    // Formatted text is cut at 2047 characters plus the terminator. The line break is printed
    // separately, so a shortened line still ends properly.
    char buffer[2048];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    Print(buffer);
    Print("\n");
}

// ----- Input line -----

void ComponentDebugger::SubmitInput()
{
    ComponentTextInput* field = GetInput();
    if (field == nullptr)
        return;
    // Return and the enter button both arrive here. An empty field does nothing, not even echo a
    // prompt.
    const std::string line = field->GetInputText();
    if (line.empty())
        return;
    RunLine(line);
    // Both the edited text and the displayed text are reset, so the field is ready for the next
    // command.
    field->SetInputText(std::string());
    field->SetText(AsciiString());
}

void ComponentDebugger::RunLine(const std::string& line)
{
    if (line.empty())
        return;
    // The line is echoed before it runs, so each answer appears below the command that caused it.
    Print("user>");
    Print(line.c_str());
    Print("\n");
    std::vector<std::string> tokens;
    size_t start = 0;
    while (start < line.size())
    {
        // When no further space is found, the search result is huge and min brings it down to the
        // end of the line, which yields the last word. Runs of spaces give no empty words, so "set
        // fontSize 5" has three tokens. There is no quoting, and a line of spaces is echoed but
        // runs nothing.
        const size_t end = std::min(line.find(' ', start), line.size());
        if (end > start)
            tokens.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    if (!tokens.empty())
        RunCommand(tokens);
}

// A leading dot marks a path from the root, which is returned unchanged; anything else is appended
// to the current path. From ".", "menu" becomes ".menu" without a doubled dot, and from ".menu",
// "title" becomes ".menu.title".
AsciiString ComponentDebugger::ResolvePath(const AsciiString& argument, const AsciiString& current)
{
    if (AsciiString::CompareNoCase(argument, AsciiString(".")) == 0)
        return current;
    if (argument.CStr()[0] == '.')
        return argument;
    AsciiString path(current);
    if (current != AsciiString("."))
        path.AppendChar('.');
    path.Append(argument);
    return path;
}

// ----- Commands -----

void ComponentDebugger::RunCommand(const std::vector<std::string>& tokens)
{
    // Needs at least one token, which RunLine makes sure of. Command names match in any letter
    // case. The fs branch only flips the flag: the echo printed beforehand has already invalidated
    // the layout, so the next layout pass picks up the new mode.
    const std::string& command = tokens[0];
    if (EqualsNoCase(command, "watch"))
        CommandWatch(tokens);
    else if (EqualsNoCase(command, "ls"))
        CommandList();
    else if (EqualsNoCase(command, "cd"))
        CommandChangeDirectory(tokens);
    else if (EqualsNoCase(command, "set"))
        CommandSet(tokens);
    else if (EqualsNoCase(command, "profile"))
        CommandProfile();
    else if (EqualsNoCase(command, "fs"))
        fullScreen = fullScreen == 0 ? 1 : 0;
    else if (EqualsNoCase(command, "help"))
        CommandHelp(tokens);
    else
        PrintLine("Sorry, command not recognized: %s", command.c_str());
}

// The result is kept as text in the console state of UIManager, where ShowWatched reads it on each
// update. The options are tested first, so an argument that matches one is never taken as a path.
void ComponentDebugger::CommandWatch(const std::vector<std::string>& tokens)
{
    UIConsoleState& state = UIManager::GetConsoleState();
    if (tokens.size() < 2)
    {
        PrintLine("Sorry, no component appears specified.");
        PrintLine("usage:");
        PrintLine("  watch <componentPath>");
        PrintLine("    componentPath - The path to the component you wish to inspect.");
        PrintLine("%s", "");
        return;
    }
    const std::string& argument = tokens[1];
    if (EqualsNoCase(argument, "-none"))
    {
        // An empty path is what ShowWatched takes as nothing to watch; the chosen mode stays.
        state.watchPath[0] = '\0';
        PrintLine("watch cleared.");
        return;
    }
    // The mode and the path are independent: switching the mode keeps the watched component, and a
    // new path keeps the mode.
    if (argument == "-animation")
    {
        watchMode = WatchAnimation;
        if (tokens.size() > 2)
        {
            watchedAnimation = tokens[2].c_str();
            PrintLine("watch Animation mode. Animation: \"%s\"", watchedAnimation.CStr());
        }
        else
        {
            watchedAnimation = "";
            PrintLine("watch Animation mode.");
        }
        return;
    }
    if (argument == "-component")
    {
        watchMode = WatchComponent;
        PrintLine("watch Component mode.");
        return;
    }
    const AsciiString path = ResolvePath(AsciiString(argument.c_str()), currentPath);
    if (UIManager::GetInstance().FindComponent(path.CStr()) == nullptr)
    {
        PrintLine("Sorry, could not find component \"%s\"", path.CStr());
        return;
    }
    // A length equal to the buffer size is refused too, because the terminator needs the last
    // byte. The longest path that fits has kWatchPathSize - 1 characters.
    if (path.Length() >= UIConsoleState::kWatchPathSize)
    {
        PrintLine("Sorry, the path exceeds the maximum number of characters. MaxLength: %u, Length: %u\nPathStr: \"%s\"",
            UIConsoleState::kWatchPathSize, path.Length(), path.CStr());
        return;
    }
    // The extra byte copies the terminator, without which ShowWatched would ignore the path.
    std::memcpy(state.watchPath, path.CStr(), path.Length() + 1);
    PrintLine("Watching component %s", path.CStr());
}

void ComponentDebugger::CommandList()
{
    PrintLine("Current path: %s", currentPath.CStr());
    UIManager& manager = UIManager::GetInstance();
    // The root is fetched directly when the current path is empty or a single dot. Any other path
    // is looked up again, since the component may have been removed after the last cd.
    Component* listed = currentPath.IsEmpty() || currentPath == AsciiString(".")
                            ? manager.GetRoot()
                            : manager.FindComponent(currentPath.CStr());
    if (listed == nullptr)
    {
        PrintLine("Sorry, the component at path '%s' no longer exists.", currentPath.CStr());
        return;
    }
    // These two rows are typed out to the same 14-character column that TypeColumn gives the
    // children.
    PrintLine("  <root          >   .");
    PrintLine("  <parent        >  ..");
    for (Component* child : listed->GetChildren())
    {
        const ComponentType* type = child->GetComponentType();
        const std::string entry =
            TypeColumn(type != nullptr ? type->GetName().CStr() : "") + ">  " + child->GetName().CStr();
        PrintLine("  %s", entry.c_str());
    }
    PrintLine("Current path: %s, child node count: %u", currentPath.CStr(), listed->GetChildCount());
}

void ComponentDebugger::CommandChangeDirectory(const std::vector<std::string>& tokens)
{
    UIManager& manager = UIManager::GetInstance();
    // Without a target, or with a single dot, cd only reports where it is.
    if (tokens.size() < 2 || tokens[1] == ".")
    {
        PrintLine("Current path: %s", currentPath.CStr());
        return;
    }
    const std::string& argument = tokens[1];
    // Going up goes through the component's real parent, not by cutting the text of the path. If
    // the current component has gone or has no parent, a message is printed and the path stays; at
    // the root it remains the root.
    if (argument == "..")
    {
        if (currentPath.IsEmpty() || currentPath == AsciiString("."))
            currentPath = ".";
        else if (Component* current = manager.FindComponent(currentPath.CStr()); current == nullptr)
            PrintLine("Sorry, the component '%s' no longer exists.", currentPath.CStr());
        else if (Component* parent = current->GetParent(); parent == nullptr)
            PrintLine("Sorry, the component '%s' does not have a parent.", currentPath.CStr());
        else if (parent == manager.GetRoot())
            currentPath = ".";
        else
            currentPath = parent->GetFullPath();
        PrintLine("Current path: %s", currentPath.CStr());
        return;
    }
    // The literal is one backslash, a shortcut to the root.
    if (argument == "\\")
    {
        currentPath = ".";
        PrintLine("Current path: %s", currentPath.CStr());
        return;
    }
    const AsciiString path = ResolvePath(AsciiString(argument.c_str()), currentPath);
    Component* found = manager.FindComponent(path.CStr());
    if (found == nullptr)
    {
        PrintLine("Sorry, path not found: %s", path.CStr());
        return;
    }
    // The component's own full path is stored rather than what was typed. The root is always
    // written as a single dot, the form that ResolvePath and the ls command test for.
    currentPath = found == manager.GetRoot() ? AsciiString(".") : found->GetFullPath();
    PrintLine("cdir to %s", currentPath.CStr());
}

void ComponentDebugger::CommandSet(const std::vector<std::string>& tokens)
{
    // Exactly one property and one value are accepted. Every other outcome, including a refused
    // value, falls through to the usage text at the end; only a successful change returns early.
    if (tokens.size() == 3)
    {
        const std::string& property = tokens[1];
        const std::string& value = tokens[2];
        PrintLine("set property %s to %s", property.c_str(), value.c_str());
        if (EqualsNoCase(property, "fontsize"))
        {
            float size = 0.0f;
            const char* first = value.data();
            const char* last = first + value.size();
            const auto [end, error] = std::from_chars(first, last, size);
            // The whole word must be a number: "12px" parses as 12 but stops at the p, so it is
            // refused. A NaN fails both range comparisons and is refused as well.
            if (error == std::errc() && end == last && size >= kMinFontSize && size <= kMaxFontSize)
            {
                // Setting the property is enough, because OnPropertyChanged copies the size to the
                // texts and asks for a new layout.
                fontSizeProperty->SetValue(size);
                return;
            }
            PrintLine("Sorry, cannot set font size to %s. Value must be numeric and greater than zero.", value.c_str());
        }
        else
        {
            PrintLine("Sorry, unrecognized property '%s'.", property.c_str());
            PrintLine("Available properties:");
            PrintLine("  fontsize");
        }
    }
    else if (tokens.size() == 1)
        PrintLine("set command with no parameters.");
    PrintLine("usage: set <property> <value>");
    PrintLine("       eg:");
    PrintLine("       set fontSize 5        Sets the console font size to 5.");
}

void ComponentDebugger::CommandProfile()
{
    // A report that could be shown needs no message in the console; the hint appears only when
    // there is none.
    if (Profiler::ShowReport())
        return;
    PrintLine("Profiling is off: set profiler = 1 in debugSettings.cfg.");
}

void ComponentDebugger::CommandHelp(const std::vector<std::string>& tokens)
{
    // Any argument is answered with the same apology, whether or not it names a command.
    if (tokens.size() > 1)
    {
        PrintLine("Sorry, the documentation for command '%s' has not been written yet.", tokens[1].c_str());
        return;
    }
    PrintLine("Available commands:");
    PrintLine("watch  - Watch the specified component in the right-hand window.");
    PrintLine("ls     - List the contents of the current component.");
    PrintLine("cd     - Change directory to the specified component path.");
    PrintLine("set    - Set an environment property.");
    PrintLine("profile- Set an environment property.");
    PrintLine("help   - Shows this screen.");
    PrintLine("fs     - Toggles the text output full-screen mode.");
}

} // namespace KestUI
