// The UI manager: start-up and shutdown, SKUs, string tables, configuration
// queries and the projection, default textures, the tree and focus, script
// commands and the deferred queues. The factory is in ComponentFactory.cpp,
// the passes in UIManagerPasses.cpp, the screen list in UIManagerScreens.cpp.
#include "UI/Manager/UIManager.h"

#include "Core/Log.h"
#include "Core/Shell/PelvaneGame.h"
#include "Core/Strings/StringUtils.h"
#include "IO/Documents/StringTable.h"
#include "Image/Texture2D.h"
#include "Image/TextureManager.h"
#include "Picture/Pixels/BorrowedImages.h"
#include "Picture/Pixels/MemoryBlockTextureSource.h"
#include "Picture/Pixels/PixelFormat.h"
#include "Platform/Input/InputManager.h"
#include "Platform/Input/Keyboard.h"
#include "Render/Device/RenderDevice.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Render/Drawing/Simple2D.h"
#include "Text/FontManager.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Debug/EditorConnection.h"
#include "UI/Debug/EditorLink.h"
#include "UI/Definitions/ComponentDefinition.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/ScreenObserver.h"
#include "UI/Manager/UIInputConsumer.h"
#include "UI/Screens/UIProjectReader.h"
#include "UI/Scripts/CommandScript.h"
#include "UI/Scripts/IUICommand.h"
#include "UI/Scripts/UICommand.h"
#include "UI/Scripts/UIScriptCommands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace KestUI
{

namespace
{

// The list is a function-local static, built at the first call, so a registrar may be added from
// another source file's static initialiser whatever the order in which those run.
std::vector<ComponentRegistrar>& Registrars()
{
    static std::vector<ComponentRegistrar> registrars;
    return registrars;
}

// The caller owns the record. It lives outside config.skuTable, so NumberSkuRecords neither
// numbers it nor resolves its fallback name.
SkuRecord* NewRootSku()
{
    auto* record = new SkuRecord();
    record->name = RootSkuName;
    record->fallbackName = "!NULL!";
    record->viewportWidth = -1;
    record->viewportHeight = -1;
    return record;
}

bool EqualsNoCase(const char* a, const char* b)
{
    return Pelvane::StrCompareNoCase(a, b) == 0;
}

// Erases every occurrence of value from list.
void EraseAll(std::vector<Component*>& list, Component* value)
{
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

} // namespace

// Deletes the table only when the holder owns it. Both fields are cleared, so a second call does
// nothing.
void StringTableHolder::Release()
{
    if (owned)
        delete table;
    table = nullptr;
    owned = false;
}

// ---- Start-up and lifetime ------------------------------------------------

UIManager& UIManager::GetInstance()
{
    // The input manager is made first so that it outlives the manager, whose
    // shutdown at exit takes the UI's consumer out of it.
    static Pelvane::InputManager& input = Pelvane::InputManager::GetInstance();
    (void)input;
    static UIManager instance;
    return instance;
}

// Until Init reads the real viewport, the projection is one for 480 by 640. The view matrix, from
// an eye at z = 1 looking at the origin with y up, is not touched by Init.
UIManager::UIManager() : rootSku(NewRootSku())
{
    frameStats.Reset();
    const float eye[3] = {0.0f, 0.0f, 1.0f};
    const float up[3] = {0.0f, 1.0f, 0.0f};
    const float target[3] = {0.0f, 0.0f, 0.0f};
    Pelvane::Matrix34 view;
    Pelvane::BuildLookAt(eye, up, target, view);
    Pelvane::Matrix4::FromMatrix34(view, viewMatrix);
    BuildProjection(480.0f, 640.0f, projectionMatrix);
}

// Shutdown may have run already: it nulls each pointer it deletes and empties each table, so this
// second run deletes nothing twice.
UIManager::~UIManager()
{
    Shutdown();
}

// Returns the reader's code unchanged, and Init runs only on 0. Init has no result of its own, so
// 0 does not tell whether the root component or the default textures were made; those failures are
// only logged.
int32_t UIManager::StartUp(const char* projectPath, const char* skuName)
{
    UIProjectConfig projectConfig;
    const int32_t result = ReadProjectFile(projectPath, projectConfig);
    if (result == 0)
        Init(projectConfig, skuName);
    return result;
}

int32_t UIManager::ReadProjectFile(const char* projectPath, UIProjectConfig& projectConfig)
{
    const int32_t result = UIProjectReader::Read(projectPath != nullptr ? projectPath : "", projectConfig);
    if (result != UIProjectReader::kRead)
        PELVANE_LOG_ERROR("UIManager: the project file \"%s\" was not read (%d)",
            projectPath != nullptr ? projectPath : "", static_cast<int>(result));
    return result;
}

// Null and repeated registrars are dropped, so each runs once per Init. The list is read only
// during Init, so one added later waits for the next start-up; Shutdown leaves the list alone, so
// a restart uses it again.
void UIManager::AddComponentRegistrar(ComponentRegistrar registrar)
{
    auto& registrars = Registrars();
    if (registrar != nullptr && std::find(registrars.begin(), registrars.end(), registrar) == registrars.end())
        registrars.push_back(registrar);
}

void UIManager::RegisterLibraryComponentCreators()
{
    // The UI library's own class; the visual classes register through the
    // registrars their library installs.
    static ComponentCreatorOf<Component> componentCreator("Component");
    static ComponentCreatorOf<ComponentScreen> screenCreator("ComponentScreen");
    static ComponentCreatorOf<ComponentTrigger> triggerCreator("ComponentTrigger");
    // The creators are static because the manager is given their addresses; a second Init
    // registers the same three objects again.
    RegisterComponentType("Component", &componentCreator);
    RegisterComponentType("ComponentScreen", &screenCreator);
    RegisterComponentType("ComponentTrigger", &triggerCreator);
    for (ComponentRegistrar registrar : Registrars())
        registrar(*this);
}

// A call while initialised is ignored whole, its configuration included. The order matters:
// creators are registered before the root is created by type, the configuration is copied before
// the SKUs, strings and textures that read it, and the projection is set before the input size and
// font scale that use the viewport.
void UIManager::Init(const UIProjectConfig& projectConfig, const char* skuName)
{
    if (initialised != 0)
        return;

    RegisterLibraryComponentCreators();
    if (Pelvane::PelvaneGame* game = Pelvane::PelvaneGame::Peek())
        game->OnUIInit();

    // The SKU pointers taken below lead into this copy's skuTable, not into the caller's, so the
    // caller's configuration may go after Init, but this table must not be refilled while they are
    // in use.
    config = projectConfig;
    // The constructor made the first root record, but Shutdown deletes it, so a restart needs a
    // new one.
    if (rootSku == nullptr)
        rootSku = NewRootSku();
    // Either SKU becomes null when its name is not in the table, and Init goes on without it.
    currentSku = GetSkuRecord(skuName);
    primarySku = GetSkuRecord(config.primarySkuName.CStr());
    NumberSkuRecords();

    // The suffix must be chosen before the tables load, because LoadStringTable builds the name of
    // the texts file from it.
    ChooseLanguageSuffix();
    LoadStringTables();

    if (config.createsSimple2D)
    {
        // Remembers that Init set Simple2D up, so that Shutdown takes it down only in that case.
        simple2DCreated = 1;
        const uint32_t capacities[2] = {2000, 2000};
        Pelvane::Simple2D::GetInstance().Initialise(2, capacities);
    }

    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Pelvane::RenderDevice::GetInstance().GetViewportRect(x0, y0, x1, y1);
    // The rectangle comes as two corners, so the size is their difference: (0, 20) and (1280, 740)
    // give 1280 by 720.
    SetProjection(static_cast<float>(x1 - x0), static_cast<float>(y1 - y0));

    root = CreateByType("Component");
    if (root != nullptr)
    {
        root->SetName(UIRootName);
        // The root never moves. A stamp of 1 always reads as a change, so
        // left at 1 it would make every screen, and so every component,
        // rebuild its transform and clip polygon on every pass.
        root->SetTransformStamp(2);
        root->SetClipStamp(2);
    }
    else
        PELVANE_LOG_ERROR("UIManager: the root component could not be created");

    if (config.loadsDefaultTextures)
    {
        // A texture that does not load leaves only a warning and start-up goes on. Without this
        // block all three default textures stay null, the blank one included.
        Pelvane::TextureManager& textures = Pelvane::TextureManager::GetInstance();
        defaultTexture = textures.GetTexture(config.defaultTexture.CStr());
        defaultBoxTexture = textures.GetTexture(config.defaultBoxTexture.CStr());
        if (!defaultTexture || !defaultBoxTexture)
            PELVANE_LOG_WARNING("UIManager: default textures \"%s\" and \"%s\" did not both load",
                config.defaultTexture.CStr(), config.defaultBoxTexture.CStr());
        CreateBlankTexture(blankTexture, 1, 1, Pelvane::Colour::White);
    }

    // A copy of the size at start-up: a later SetProjection changes the viewport size and the
    // matrix but not this pair.
    inputViewportSize[0] = viewportWidth;
    inputViewportSize[1] = viewportHeight;
    ApplyFontScale();
    RegisterScriptCommands(*this);
    InitialiseOnScreenKeyboard();
    MakeDebuggerObserver();
    inputConsumer = new UIInputConsumer(*this);
    Pelvane::InputManager::GetInstance().SetInputConsumer(inputConsumer);
    // Set last, so a debugger observer factory set while Init is still running is only stored, not
    // acted on at once.
    initialised = 1;
}

// The old observer is deleted before the new one is made, so the two never follow the debugger
// screen together. Without a factory, or when it returns null, a plain ScreenObserver with empty
// hooks stands in. The factory is recorded even then, so setting the same one again does not
// rebuild the observer.
void UIManager::MakeDebuggerObserver()
{
    delete uiDebuggerObserver;
    debuggerObserverMadeBy = debuggerObserverFactory;
    uiDebuggerObserver = debuggerObserverFactory != nullptr ? debuggerObserverFactory() : nullptr;
    if (uiDebuggerObserver == nullptr)
        uiDebuggerObserver = new ScreenObserver(UIDebuggerScreenName);
}

// Before Init the factory is only kept for Init to use. Afterwards a factory other than the one
// that made the present observer replaces that observer at once; null brings back the plain one.
void UIManager::SetDebuggerObserverFactory(ScreenObserverFactory factory)
{
    debuggerObserverFactory = factory;
    if (initialised != 0 && debuggerObserverMadeBy != factory)
        MakeDebuggerObserver();
}

// One state for the whole process, outside what Shutdown clears, so the console's settings carry
// over to the next Init.
UIConsoleState& UIManager::GetConsoleState()
{
    static UIConsoleState state;
    return state;
}

// ---- Editor link ------------------------------------------------------------

namespace
{
// Null while no link is open. It points at the static object in OpenEditorLink, so nobody deletes
// it.
EditorLink* openEditorLink = nullptr;
}

// The previous link is closed first, so when the new path cannot be opened there is no link at
// all, not the old one.
bool UIManager::OpenEditorLink(const char* path)
{
    CloseEditorLink();
    if (!EditorConnection::GetInstance().Open(path))
        return false;
    // Built at the first successful open and reused by later ones; only the pointer tells whether
    // the link counts as open.
    static EditorLink link("KestUI");
    openEditorLink = &link;
    return true;
}

void UIManager::CloseEditorLink()
{
    openEditorLink = nullptr;
    EditorConnection::GetInstance().Close();
}

EditorLink* UIManager::GetEditorLink()
{
    return openEditorLink;
}

// The watched path is looked up from the root on each call and compared by address, so of several
// components that match the path only the one FindComponent returns counts as watched. The cheap
// tests come first and spare the search when no editor is connected.
bool UIManager::IsEditorWatching(const Component* component) const
{
    if (openEditorLink == nullptr || component == nullptr || !EditorConnection::GetInstance().IsOpen())
        return false;
    const char* path = GetConsoleState().watchPath;
    return path[0] != '\0' && FindComponent(path) == component;
}

// Takes down what Init built and leaves the manager ready for another Init. The debugger observer
// goes first, so the end of the tree no longer reaches it. The configuration itself stays until
// the next Init overwrites it.
void UIManager::Shutdown()
{
    delete uiDebuggerObserver;
    uiDebuggerObserver = nullptr;
    debuggerObserverMadeBy = nullptr;
    // The debugger screen goes with the tree: a console still active is shown
    // again by the next start-up's first pass.
    debuggerShownFor = 0;
    if (inputConsumer != nullptr)
    {
        Pelvane::InputManager& input = Pelvane::InputManager::GetInstance();
        // Another consumer may have been installed since Init; it is left in place, and only the
        // UI's own is taken out before it is deleted.
        if (&input.GetInputConsumer() == inputConsumer)
            input.SetInputConsumer(nullptr);
        delete inputConsumer;
        inputConsumer = nullptr;
    }
    // The queues and layer lists are emptied while the components and scripts they point to still
    // exist, since deleting the tree would leave them dangling.
    ClearQueues();
    layersDrawn.clear();
    layerLists.clear();
    ReleaseCandidates();
    updateStack.clear();

    // Focus is dropped directly, without OnFocusLost, and a lock does not hold it.
    focusedComponent = nullptr;
    focusLocked = 0;
    Component* oldRoot = root;
    // The member is null before the delete, so a FindComponent called from a component's
    // destructor finds no tree instead of one half gone.
    root = nullptr;
    delete oldRoot;

    for (auto& entry : prototypes)
        delete entry.second;
    prototypes.clear();

    if (simple2DCreated != 0)
    {
        Pelvane::Simple2D::GetInstance().Shutdown();
        simple2DCreated = 0;
    }

    defaultTexture = nullptr;
    defaultBoxTexture = nullptr;
    blankTexture = nullptr;

    for (auto& entry : definitions)
        delete entry.second;
    definitions.clear();
    ReleaseStringTables();
    DeleteCommands();
    ForgetReportedCommandFailures();

    radioGroups.clear();
    screens.clear();
    screensToRemove.clear();
    languageSuffix = "";
    // Either pointer may be the root record deleted just below, as GetSkuRecord hands that one out
    // for the root name.
    currentSku = nullptr;
    primarySku = nullptr;
    delete rootSku;
    rootSku = nullptr;
    initialised = 0;
}

// ---- SKUs -------------------------------------------------------------------

SkuRecord* UIManager::GetSkuRecord(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The root name is matched without regard to case and before the table, so a table entry under
    // that name would never be returned.
    if (EqualsNoCase(name, RootSkuName))
        return rootSku;
    auto found = config.skuTable.find(Pelvane::AsciiString(name));
    return found != config.skuTable.end() ? &found->second : nullptr;
}

// No current SKU, as after Init with an unknown name, reads as an empty name, so callers need no
// null test.
const char* UIManager::GetCurrentSkuName() const
{
    return currentSku != nullptr ? currentSku->name.CStr() : "";
}

// Replaces the order numbers from the project by consecutive ones from 0. The sort is stable, so
// equal numbers keep the table's order: 10, 5, 10 become 1, 0, 2. Only pointers are sorted; the
// records stay where they are, so currentSku and primarySku remain valid.
void UIManager::NumberSkuRecords()
{
    std::vector<SkuRecord*> records;
    records.reserve(config.skuTable.size());
    for (auto& entry : config.skuTable)
        records.push_back(&entry.second);
    std::stable_sort(records.begin(), records.end(),
        [](const SkuRecord* a, const SkuRecord* b) { return a->orderIndex < b->orderIndex; });
    int32_t index = 0;
    for (SkuRecord* record : records)
    {
        // Resolved by name after the configuration was copied, so the pointer leads to this
        // manager's own record. An unknown name gives null, which ends the fallback chain.
        record->fallback = GetSkuRecord(record->fallbackName.CStr());
        record->orderIndex = index++;
    }
}

SkuRecord* GetCurrentSku()
{
    return UIManager::GetInstance().GetCurrentSku();
}

SkuRecord* GetPrimarySku()
{
    return UIManager::GetInstance().GetPrimarySku();
}

SkuRecord* GetRootSku()
{
    return UIManager::GetInstance().GetRootSku();
}

// Null gives null, so a walk along the fallbacks needs only one test for its end.
SkuRecord* GetSkuFallback(const SkuRecord* record)
{
    return record != nullptr ? record->fallback : nullptr;
}

// ---- Strings ----------------------------------------------------------------

Pelvane::StringTable* UIManager::GetStringTable(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    auto found = stringTables.find(Pelvane::AsciiString(name));
    return found != stringTables.end() ? found->second.table : nullptr;
}

Pelvane::StringTable* UIManager::FindStringTableIgnoringCase(const char* name) const
{
    // An exact match wins. Otherwise the tables are searched one by one, and among names that
    // differ only in case the first in the map's order is returned.
    if (Pelvane::StringTable* exact = GetStringTable(name))
        return exact;
    if (name == nullptr)
        return nullptr;
    for (const auto& [tableName, holder] : stringTables)
    {
        if (EqualsNoCase(tableName.CStr(), name))
            return holder.table;
    }
    return nullptr;
}

// Returns 0 for a table that loaded or was there already, 1 otherwise. A table whose files failed
// is still kept under its name and given to the caller, so a second call for it returns 0 without
// reading the files again. Only a null name leaves the output null.
int32_t UIManager::LoadStringTable(const char* name, Pelvane::StringTable** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (name == nullptr)
        return 1;
    auto found = stringTables.find(Pelvane::AsciiString(name));
    if (found != stringTables.end())
    {
        if (out != nullptr)
            *out = found->second.table;
        return 0;
    }

    // With root path "text", name "menu" and suffix "en" the keys come from text/menu_header.str
    // and the texts from text/menu_en.str; when the texts fail, the default language's file is
    // tried.
    const std::string base = std::string(config.stringTableRootPath.CStr()) + "/" + name;
    auto* table = new Pelvane::StringTable();
    int32_t result = 0;
    if (!table->LoadKeys((base + "_header.str").c_str()))
    {
        result = 1;
    }
    else if (!table->LoadTexts((base + "_" + languageSuffix.CStr() + ".str").c_str()) &&
             !table->LoadTexts((base + "_" + config.defaultLanguageSuffix.CStr() + ".str").c_str()))
    {
        result = 1;
    }
    if (result != 0)
        PELVANE_LOG_WARNING("UIManager: string table \"%s\" did not load whole", name);

    // From here the holder owns the table, and Release will delete it.
    AddStringTable(name, StringTableHolder{table, true});
    if (out != nullptr)
        *out = table;
    return result;
}

// A new name is simply added. For a name in use, a different table replaces the old one, which is
// released; the same table is kept and only the ownership flag is taken from the new holder, since
// releasing it would delete the table being added.
void UIManager::AddStringTable(const char* name, const StringTableHolder& holder)
{
    auto [entry, added] = stringTables.try_emplace(Pelvane::AsciiString(name), holder);
    if (!added)
    {
        if (entry->second.table != holder.table)
        {
            // Only an owned table is deleted by Release, so only then must the default pointer let
            // go of it.
            if (defaultStringTable == entry->second.table && entry->second.owned)
                defaultStringTable = nullptr;
            entry->second.Release();
        }
        entry->second = holder;
    }
}

// The table comes back undeleted whether the holder owned it or not, so an owned one becomes the
// caller's to delete.
Pelvane::StringTable* UIManager::RemoveStringTable(const char* name)
{
    if (name == nullptr)
        return nullptr;
    auto found = stringTables.find(Pelvane::AsciiString(name));
    if (found == stringTables.end())
        return nullptr;
    Pelvane::StringTable* table = found->second.table;
    stringTables.erase(found);
    return table;
}

void UIManager::ReleaseStringTables()
{
    for (auto& entry : stringTables)
        entry.second.Release();
    stringTables.clear();
    defaultStringTable = nullptr;
}

// The game's language is tried first, then the configured device language; the first one found in
// languageTable sets the suffix. When neither is found the suffix stays as it was, and the result
// is 0 if a default suffix exists for LoadStringTable to fall back on, else 3. Init does not look
// at the result.
int32_t UIManager::ChooseLanguageSuffix()
{
    const Pelvane::PelvaneGame* game = Pelvane::PelvaneGame::Peek();
    const char* code = game != nullptr ? game->GetLanguageCode() : "";
    if (code[0] != '\0')
    {
        auto found = config.languageTable.find(Pelvane::AsciiString(code));
        if (found != config.languageTable.end())
        {
            languageSuffix = found->second;
            return 0;
        }
    }
    if (config.defaultDeviceLanguage.IsEmpty())
        return config.defaultLanguageSuffix.IsEmpty() ? 3 : 0;
    auto found = config.languageTable.find(config.defaultDeviceLanguage);
    if (found != config.languageTable.end())
    {
        languageSuffix = found->second;
        return 0;
    }
    return config.defaultLanguageSuffix.IsEmpty() ? 3 : 0;
}

// The default table is recognised by name, ignoring case, and the last match wins. One that failed
// to load still counts, since LoadStringTable hands it out. With no match the earlier default
// stays.
void UIManager::LoadStringTables()
{
    Pelvane::StringTable* remembered = nullptr;
    for (const Pelvane::AsciiString& name : config.stringTables)
    {
        Pelvane::StringTable* table = nullptr;
        LoadStringTable(name.CStr(), &table);
        if (!config.defaultStringTable.IsEmpty() && EqualsNoCase(config.defaultStringTable.CStr(), name.CStr()))
            remembered = table;
    }
    if (remembered != nullptr)
        defaultStringTable = remembered;
}

// ---- Configuration queries --------------------------------------------------

void UIManager::GetWorkspaceSize(float& width, float& height) const
{
    width = static_cast<float>(config.workspaceWidth);
    height = static_cast<float>(config.workspaceHeight);
}

void UIManager::GetViewportSize(float& width, float& height) const
{
    width = viewportWidth;
    height = viewportHeight;
}

void UIManager::GetViewportRect(UIRect& out) const
{
    // Rounded to whole pixels, so a width of 1279.6 gives 1280, while GetViewportSize returns it
    // unrounded.
    out = UIRect{0.0f, 0.0f, std::round(viewportWidth), std::round(viewportHeight)};
}

void UIManager::GetViewportScale(float& x, float& y) const
{
    // Viewport pixels per workspace unit: 1280 by 720 over a workspace of 640 by 480 gives 2 and
    // 1.5. The workspace size is a divisor, so the configuration must not hold 0 there.
    x = viewportWidth / static_cast<float>(config.workspaceWidth);
    y = viewportHeight / static_cast<float>(config.workspaceHeight);
}

float UIManager::GetUniformViewportScale() const
{
    float x = 0.0f, y = 0.0f;
    GetViewportScale(x, y);
    // The smaller factor keeps the whole workspace visible: of 2 and 1.5 it takes 1.5.
    return std::min(x, y);
}

void UIManager::GetMatrices(Pelvane::Matrix4& view, Pelvane::Matrix4& projection) const
{
    view = viewMatrix;
    projection = projectionMatrix;
}

int32_t UIManager::GetLayerNumber(const char* layerName) const
{
    // Both a null and an unknown name give -1, so a caller must test for it before using the
    // number as a layer.
    if (layerName == nullptr)
        return -1;
    auto found = config.layerTable.find(Pelvane::AsciiString(layerName));
    return found != config.layerTable.end() ? found->second : -1;
}

Pelvane::AsciiString UIManager::GetComponentsFolder() const
{
    Pelvane::AsciiString folder = config.rootPath;
    folder.Append("/components/");
    return folder;
}

void UIManager::ApplyFontScale()
{
    float width = 0.0f, height = 0.0f;
    GetWorkspaceSize(width, height);
    // The smaller of the two ratios, held between 1 and 4: a viewport of 1920 by 1440 over 640 by
    // 480 gives 3, one of 3200 by 2400 gives 5 and is cut to 4, and one of 320 by 240 gives 0.5
    // and is raised to 1.
    const float scale = std::min(viewportWidth / width, viewportHeight / height);
    Pelvane::FontManager::GetInstance().SetTextScale(scale > 1.0f ? std::min(4.0f, scale) : 1.0f);
}

// Maps pixels with the origin at the top left and y downwards to clip space: x becomes 2x / width
// - 1 and y becomes 1 - 2y / height. For 640 by 480, (0, 0) goes to (-1, 1) and (640, 480) to (1,
// -1). Neither size may be 0.
void UIManager::BuildProjection(float width, float height, Pelvane::Matrix4& out)
{
    out = Pelvane::Matrix4{};
    out.m[0] = 2.0f / width;
    out.m[5] = -2.0f / height;
    // The depth elements: 1/1001, kept apart from a division so the bits
    // are those of the nearest float (0x3A82F0E9).
    constexpr float depth = 1.0f / 1001.0f;
    out.m[10] = depth;
    out.m[14] = depth;
    out.m[12] = -1.0f;
    out.m[13] = 1.0f;
    out.m[15] = 1.0f;
}

// Keeps the stored viewport size and the matrix in step, so both should change through here. The
// font scale is not recomputed; that takes a call of ApplyFontScale.
void UIManager::SetProjection(float width, float height)
{
    viewportWidth = width;
    viewportHeight = height;
    BuildProjection(width, height, projectionMatrix);
}

// ---- Textures -----------------------------------------------------------------

void UIManager::GetDefaultTexture(Pelvane::SmartPtr<Pelvane::Texture>& out, int32_t which) const
{
    switch (which)
    {
    case UIDefaultTextureDefault:
        out = defaultTexture;
        break;
    case UIDefaultTextureBox:
        out = defaultBoxTexture;
        break;
    case UIDefaultTextureBlank:
        out = blankTexture;
        break;
    default:
        // An unknown number clears the output, so the caller does not go on with a texture it held
        // before.
        out = nullptr;
        break;
    }
}

void UIManager::CreateBlankTexture(Pelvane::SmartPtr<Pelvane::Texture>& out, uint32_t width, uint32_t height,
    const Pelvane::Colour& colour)
{
    out = nullptr;
    // The image header holds width and height in 16 bits, so a larger size would be cut short
    // there. The output was cleared above and stays null when a size is refused.
    if (width == 0 || height == 0 || width > 0xFFFFu || height > 0xFFFFu)
    {
        PELVANE_LOG_ERROR("UIManager: no blank texture of %u x %u", width, height);
        return;
    }
    const uint32_t size = width * height * 4;
    std::vector<uint8_t> pixels(size);
    for (uint32_t i = 0; i < size; i += 4)
    {
        pixels[i] = colour.r;
        pixels[i + 1] = colour.g;
        pixels[i + 2] = colour.b;
        pixels[i + 3] = colour.a;
    }
    Pelvane::MemoryBlockImage header;
    header.format = Pelvane::PixelFormatRGBA8;
    header.textureType = Pelvane::ImageTexture2D;
    header.width = static_cast<uint16_t>(width);
    header.height = static_cast<uint16_t>(height);
    header.apparentWidth = width;
    header.apparentHeight = height;
    Pelvane::SmartPtr<Pelvane::MemoryBlockTextureSource> source(
        new Pelvane::MemoryBlockTextureSource(header, pixels.data(), size, 1));
    const std::string name = "UIManager.blank(" + std::to_string(width) + ", " + std::to_string(height) + ")";
    source->SetName(name.c_str());
    out = Pelvane::Texture2D::CreateFromSource(source.Get(), Pelvane::Texture2D::ModeScaled);
}

// ---- Tree and focus -------------------------------------------------------------

Component* UIManager::FindComponent(const char* path) const
{
    // An empty path finds nothing; it does not stand for the root.
    if (root == nullptr || path == nullptr || path[0] == '\0')
        return nullptr;
    return root->FindComponent(Pelvane::AsciiString(path));
}

Component* UIManager::FindComponent(const Pelvane::AsciiString& path) const
{
    if (root == nullptr || path.IsEmpty())
        return nullptr;
    return root->FindComponent(path);
}

// A live component that holds a locked focus keeps it, even against a null request. A destroyed
// one neither holds its lock nor hears OnFocusLost. Asking again for the component that has the
// focus returns at once, so its lock cannot be changed this way.
void UIManager::SetFocus(Component* component, bool locked)
{
    if (component == focusedComponent)
        return;
    if (focusedComponent != nullptr && !focusedComponent->IsDestroyed())
    {
        if (focusLocked != 0)
            return;
        ClearFocus(focusedComponent);
    }
    // The new holder and its lock are stored before OnFocusGained, so the hook already sees itself
    // as the focused component.
    focusedComponent = component;
    focusLocked = locked ? 1 : 0;
    if (component != nullptr)
        component->OnFocusGained();
}

// Takes the focus away only from the component that has it, and does so even when it is locked:
// the lock guards against SetFocus alone.
void UIManager::ClearFocus(Component* component)
{
    if (component == nullptr || component != focusedComponent || component->IsDestroyed())
        return;
    // Cleared before the hook runs, so an OnFocusLost that calls SetFocus meets no holder and no
    // lock.
    focusedComponent = nullptr;
    focusLocked = 0;
    component->OnFocusLost();
}

std::vector<Component*>& UIManager::GetRadioButtonGroup(uint32_t groupId)
{
    // Indexing creates an empty group for an id not seen before, so the reference is valid for any
    // id; Shutdown drops the groups.
    return radioGroups[groupId];
}

void UIManager::InitialiseOnScreenKeyboard()
{
    Pelvane::Keyboard& keyboard = Pelvane::Keyboard::GetInstance();
    if (!keyboard.IsCreated())
        keyboard.Recreate();
}

float UIManager::PlayAnimationOnScreens(const char* name)
{
    float longest = 0.0f;
    if (root == nullptr)
        return longest;
    const Pelvane::AsciiString animation(name);
    for (ComponentChildIterator it(*root); !it.IsDone(); it.Next())
        longest = std::max(longest, it.Get()->PlayAnimation(animation, true));
    return longest;
}

// ---- Commands -------------------------------------------------------------------

void UIManager::RegisterCommand(IUICommand* command)
{
    if (command == nullptr)
        return;
    // The first command under a name keeps it. Registering the same object twice changes nothing,
    // but a different one is deleted, so the caller's pointer to it is dead after the call.
    auto [entry, added] = commands.try_emplace(command->GetName(), command);
    // The registry owns what it is given: a refused duplicate goes at once.
    if (!added && entry->second != command)
        delete command;
}

// Only takes the command out, so deleting it falls to the caller again. The pointer is compared as
// well as the name, so a refused duplicate cannot remove the command that holds the name.
void UIManager::UnregisterCommand(IUICommand* command)
{
    if (command == nullptr)
        return;
    auto found = commands.find(command->GetName());
    if (found != commands.end() && found->second == command)
        commands.erase(found);
}

IUICommand* UIManager::FindCommand(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    auto found = commands.find(Pelvane::AsciiString(name));
    return found != commands.end() ? found->second : nullptr;
}

UICommandResult UIManager::ExecuteCommand(Component* owner, const char* name,
    const std::vector<Pelvane::AsciiString>& arguments)
{
    IUICommand* command = nullptr;
    // Fired before the lookup, so a command that a listener registers is still found. Unknown and
    // null names are announced too, then reach RunRegisteredCommand with a null command.
    commandExecuting.Fire(name, &arguments);
    if (name != nullptr)
    {
        auto found = commands.find(Pelvane::AsciiString(name));
        if (found != commands.end())
            command = found->second;
    }
    return RunRegisteredCommand(command, owner, name, arguments);
}

void UIManager::DeleteCommands()
{
    for (auto& entry : commands)
        delete entry.second;
    commands.clear();
}

// ---- Deferred work --------------------------------------------------------------

void UIManager::QueueDestroy(Component* component)
{
    // MarkDestroyed below makes a second request for the same component stop here, so it enters
    // the queue once.
    if (component == nullptr || !component->IsDeletable() || component->IsDestroyed())
        return;
    // The component stays in the tree for now, so it gives up its name and a lookup by the old
    // name no longer finds it. With two entries queued, "menu" becomes "menu_(to be deleted
    // no:2)". Renaming is allowed just for this one call.
    Pelvane::AsciiString name = component->GetName();
    name.Append("_(to be deleted no:");
    name.AppendUnsigned(static_cast<unsigned>(destroyQueue.size()));
    name.Append(")");
    component->SetRenamable(true);
    component->SetName(name);
    component->SetRenamable(false);
    component->MarkDestroyed();
    destroyQueue.push_back(component);
}

bool UIManager::DestroyComponent(Component*& component)
{
    if (component == nullptr)
        return false;
    // During a walk the tree keeps its shape: the component goes after it.
    // One the queue refuses stays, and so does the caller's pointer to it.
    if (walking != 0)
    {
        // A component that is already destroyed passes this test: QueueDestroy ignores it, and the
        // caller's pointer is still cleared.
        if (!component->IsDestroyed() && !component->IsDeletable())
        {
            PELVANE_LOG_WARNING("UIManager: \"%s\" is not deletable and is not destroyed during a pass",
                component->GetName().CStr());
            return false;
        }
        QueueDestroy(component);
        component = nullptr;
        return true;
    }
    // Outside a walk the component goes at once, and IsDeletable is not asked. It is unlinked
    // first, so the parent no longer lists it when it is deleted.
    component->RemoveFromParent();
    delete component;
    component = nullptr;
    return true;
}

// The queue does not own the script: whoever deletes it must call ForgetScript first.
// QueueScriptOnce is the way to hand a script over for good.
void UIManager::QueueScript(CommandScript* script)
{
    if (script != nullptr)
        scriptsToRun.push_back(script);
}

void UIManager::ForgetScript(CommandScript* script)
{
    if (script == nullptr)
        return;
    for (auto* list : {&scriptsToRun, &scriptsRunning})
    {
        for (CommandScript*& entry : *list)
        {
            // Set to null rather than erased, so a run going through the list keeps its place;
            // whoever runs the list must skip null entries.
            if (entry == script)
                entry = nullptr;
        }
    }
}

void UIManager::QueueScriptOnce(CommandScript* script)
{
    // Queued once only: a second entry would run it twice and delete it twice
    // (also while the end of a pass is deleting it).
    if (script == nullptr)
        return;
    for (const auto* list : {&scriptsToDelete, &scriptsDeleting})
    {
        if (std::find(list->begin(), list->end(), script) != list->end())
            return;
    }
    // The first list runs the script and the second makes the manager its owner, to delete it
    // after the run.
    scriptsToRun.push_back(script);
    scriptsToDelete.push_back(script);
}

void UIManager::QueueBringToFront(Component* component)
{
    if (component != nullptr)
        bringToFrontQueue.push_back(component);
}

// Drops the manager's references to a component that is going away. It must run while the
// component's scripts still exist, since they are asked for their owner.
void UIManager::ForgetComponent(Component* component)
{
    if (component == nullptr)
        return;
    if (component == focusedComponent)
    {
        // No OnFocusLost here: the component is on its way out, so the focus is simply dropped
        // together with its lock.
        focusedComponent = nullptr;
        focusLocked = 0;
    }
    ScreenObserver::NotifyScreenDestroyed(component);
    RemoveFromLayerLists(component);
    // Every entry goes: a component may ask to come to the front more than
    // once in a pass, and none of its entries may outlive it.
    for (Component*& entry : destroyQueue)
    {
        if (entry == component)
            entry = nullptr;
    }
    EraseAll(bringToFrontQueue, component);
    // The run lists come before the delete lists: a script from QueueScriptOnce is in both, and
    // once deleted it could no longer be asked for its owner.
    for (auto* list : {&scriptsToRun, &scriptsRunning})
    {
        for (CommandScript*& script : *list)
        {
            if (script != nullptr && script->GetOwner() == component)
                script = nullptr;
        }
    }
    for (auto* list : {&scriptsToDelete, &scriptsDeleting})
    {
        for (CommandScript*& script : *list)
        {
            if (script != nullptr && script->GetOwner() == component)
            {
                // Deleted once only, as QueueScriptOnce never lets a script stand in these lists
                // twice.
                delete script;
                script = nullptr;
            }
        }
    }
    for (auto& group : radioGroups)
        EraseAll(group.second, component);
}

void UIManager::RemoveFromLayerLists(Component* component)
{
    // Searches each layer's list instead of asking the component for its layer, so an entry left
    // under an earlier layer goes too.
    for (auto& entry : layerLists)
        EraseAll(entry.second, component);
}

void UIManager::ClearQueues()
{
    // The queue is emptied, not carried out: QueueDestroy left its components in the tree, which
    // Shutdown deletes afterwards.
    destroyQueue.clear();
    bringToFrontQueue.clear();
    scriptsToRun.clear();
    scriptsRunning.clear();
    // Nothing runs, but the scripts queued to be deleted after their run are
    // the manager's: they are deleted, each once, rather than lost.
    std::vector<CommandScript*> owned;
    for (auto* list : {&scriptsToDelete, &scriptsDeleting})
    {
        for (CommandScript* script : *list)
        {
            if (script != nullptr && std::find(owned.begin(), owned.end(), script) == owned.end())
                owned.push_back(script);
        }
        list->clear();
    }
    // Deleted only when the lists are empty, so a script's destructor that calls back into the
    // manager finds no entry of itself.
    for (CommandScript* script : owned)
        delete script;
}

// Null means the layer has no list. A layer whose components were all removed gives an empty list
// instead, since RemoveFromLayerLists keeps the entry, so callers must handle both.
const std::vector<Component*>* UIManager::GetLayerList(int32_t layer) const
{
    auto found = layerLists.find(layer);
    return found != layerLists.end() ? &found->second : nullptr;
}

bool UIManager::IsLayerDrawn(int32_t layer) const
{
    // Looked up with find, so asking about a layer adds no entry; one without an entry counts as
    // not drawn.
    auto found = layersDrawn.find(layer);
    return found != layersDrawn.end() && found->second;
}

} // namespace KestUI
