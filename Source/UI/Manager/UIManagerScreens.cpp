// The UI manager's screen list: loading screens from their files, displaying,
// finding and removing them, and the UI debugger screen.
//
// Records are kept by the name a screen was asked for (any letter case). A
// record is made at the first load attempt and erased when its screen is
// removed or destroyed; a failed load leaves it empty, and the next load of
// the name tries the file again.
#include "UI/Manager/UIManager.h"

#include "Core/Log.h"
#include "IO/Files/File.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/ScreenObserver.h"
#include "UI/Screens/ScreenFileConversion.h"

namespace KestUI
{

namespace
{

using Pelvane::AsciiString;

const char kProfilingReportScreenName[] = "Pelvane_ProfilingReportingScreen";

// Whether the UI debugger should be shown; set by the console.
uint32_t consoleActive = 0;

// Clears the manager's walking flag for its lifetime and restores it.
class WalkingCleared
{
public:
    explicit WalkingCleared(UIManager& manager) : manager(manager), saved(manager.IsWalking())
    {
        manager.SetWalking(false);
    }
    ~WalkingCleared() { manager.SetWalking(saved); }

    WalkingCleared(const WalkingCleared&) = delete;
    WalkingCleared& operator=(const WalkingCleared&) = delete;

private:
    UIManager& manager;
    bool saved;
};

} // namespace

void UIManager::SetConsoleActive(bool active)
{
    consoleActive = active ? 1 : 0;
}

bool UIManager::IsConsoleActive()
{
    return consoleActive != 0;
}

AsciiString UIManager::GetScreenFileName(const char* name)
{
    AsciiString path("screens/");
    path.Append(name != nullptr ? name : "");
    path.Append(".uiscreen");
    return path;
}

AsciiString UIManager::GetScreenFilePath(const char* name) const
{
    AsciiString path = config.rootPath;
    path.AppendChar('/');
    path.Append(GetScreenFileName(name));
    return path;
}

bool UIManager::ScreenFileExists(const char* name) const
{
    return Pelvane::File::Exists(GetScreenFilePath(name).CStr());
}

ComponentScreen* UIManager::LoadScreen(const char* name)
{
    if (name == nullptr || name[0] == '\0' || root == nullptr)
        return nullptr;
    const AsciiString key(name);
    auto found = screens.find(key);
    if (found != screens.end() && found->second.screen != nullptr)
        return found->second.screen;

    ScreenRecord& record = screens[key];
    record.name = key;
    record.filePath = GetScreenFilePath(name);
    record.screen = nullptr;
    record.description = nullptr;
    if (!Pelvane::File::Exists(record.filePath.CStr()))
        return nullptr;

    record.description = ReadScreenDescription(record.filePath.CStr());
    if (record.description == nullptr)
        return nullptr;

    // Built as CreateComponentTree builds, but a root that is not a screen
    // does not stay under the UI root.
    Component* built = nullptr;
    {
        WalkingCleared cleared(*this);
        built = CreateFromDescription(root, record.description);
    }
    ComponentScreen* screen = AsScreen(built);
    if (screen == nullptr)
    {
        delete built;
        delete record.description;
        record.description = nullptr;
        PELVANE_LOG_ERROR("UIManager: \"%s\" does not describe a screen", record.filePath.CStr());
        return nullptr;
    }
    record.screen = screen;
    screen->SetVersion(GetScreenVersion(*record.description));
    screen->SetEnabled(false);
    if (!(screen->GetName() == key))
    {
        screen->SetRenamable(true);
        screen->SetName(key);
    }
    screen->SetRenamable(false);
    record.description->ApplyFileChangeIndex();
    {
        WalkingCleared cleared(*this);
        FinishLoading(record);
    }
    // The record may have been erased by a handler of the loading events
    // that removed or destroyed the screen.
    found = screens.find(key);
    ComponentDescription* description = found != screens.end() ? found->second.description : nullptr;
    if (found != screens.end())
        found->second.description = nullptr;
    delete description;
    return found != screens.end() ? found->second.screen : nullptr;
}

ComponentScreen* UIManager::DisplayScreen(const char* name)
{
    ComponentScreen* screen = LoadScreen(name);
    if (screen != nullptr)
        screen->SetEnabled(true);
    return screen;
}

ComponentScreen* UIManager::DisplayOrCreateScreen(const char* name)
{
    if (name == nullptr || name[0] == '\0' || root == nullptr)
        return nullptr;
    if (ComponentScreen* screen = FindScreen(name))
    {
        if (!screen->IsEnabled())
            screen->SetEnabled(true);
        return screen;
    }

    ComponentScreen* screen = nullptr;
    if (!ScreenFileExists(name))
    {
        const AsciiString key(name);
        ScreenRecord& record = screens[key];
        record = ScreenRecord{};
        record.name = key;
        record.filePath = GetScreenFileName(name);
        ComponentDescription* description = ComponentDescription::CreateScreen();
        description->SetName(key);
        Component* built = CreateComponentTree(root, description);
        delete description;
        screen = AsScreen(built);
        if (screen == nullptr)
        {
            delete built;
            return nullptr;
        }
        record.screen = screen;
        screen->SetVersion(defaultScreenVersion);
        screen->FinishLoading();
    }
    else
    {
        screen = LoadScreen(name);
    }
    if (screen != nullptr)
        screen->SetEnabled(true);
    return screen;
}

ComponentScreen* UIManager::FindScreen(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    auto found = screens.find(AsciiString(name));
    return found != screens.end() ? found->second.screen : nullptr;
}

void UIManager::ForgetScreen(const Component* screen)
{
    for (auto it = screens.begin(); it != screens.end();)
    {
        if (it->second.screen == screen)
            it = screens.erase(it);
        else
            ++it;
    }
}

void UIManager::RemoveScreen(const char* name)
{
    if (root == nullptr || name == nullptr || name[0] == '\0')
        return;
    // Detaching is refused during a walk, and deleting a still linked screen
    // would leave the walk on freed memory: the removal waits for its end.
    if (walking != 0)
    {
        QueueScreenRemoval(name);
        return;
    }
    Component* screen = root->FindComponent(AsciiString(name));
    if (screen == nullptr || !screen->IsOfType(&ComponentTypes::ComponentScreen))
        return;
    screen->RemoveFromParent();
    const AsciiString screenName = screen->GetName();
    screens.erase(screenName);
    ForgetScreen(screen);
    screenRemoved.Fire(screen);
    if (ComponentEventBase* event = screen->FindEvent(AsciiString("OnScreenRemoved")))
        static_cast<ComponentNotifyEvent*>(event)->Raise(screen);
    delete screen;
}

void UIManager::QueueScreenRemoval(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return;
    for (const AsciiString& queued : screensToRemove)
    {
        if (queued == name)
            return;
    }
    screensToRemove.emplace_back(name);
}

void UIManager::FinishLoading(ScreenRecord& record)
{
    if (record.screen != nullptr)
        record.screen->FinishLoading();
}

// ---- The UI debugger ------------------------------------------------------------

bool UIManager::IsDebuggerShown() const
{
    if (uiDebuggerObserver != nullptr)
        return uiDebuggerObserver->IsScreenShown();
    const ComponentScreen* screen = FindScreen(UIDebuggerScreenName);
    return screen != nullptr && screen->IsEnabled();
}

bool UIManager::ShowDebugger()
{
    DisplayOrCreateScreen(UIDebuggerScreenName);
    const bool shown = IsDebuggerShown();
    if (shown)
        consoleActive = 1;
    return shown;
}

void UIManager::HideDebugger()
{
    QueueScreenRemoval(UIDebuggerScreenName);
    // The removal waits for the end of the pass.
    if (IsDebuggerShown())
        consoleActive = 0;
}

void UIManager::SyncDebuggerVisibility()
{
    if (consoleActive == debuggerShownFor)
        return;
    debuggerShownFor = consoleActive;
    if (consoleActive == 0)
        HideDebugger();
    else
        ShowDebugger();
}

void UIManager::CloseProfilingReport()
{
    QueueScreenRemoval(kProfilingReportScreenName);
}

} // namespace KestUI
