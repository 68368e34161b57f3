// The UI manager: the one object through which the game and the UI library
// meet. It owns the component tree under the root "$ROOT$", its copy of the
// project configuration with the SKU records, the string tables, the default
// textures, the UI camera and projection, the focus, the script-command
// registry, the component factory's tables, the message handlers, the screen
// records and the work deferred to the end of an update pass.
//
// Main thread only. A singleton (GetInstance), built on first use; StartUp
// (or Init) brings it up, Shutdown takes everything down again and a later
// StartUp brings it up afresh.
//
// Where the code lives:
//   UIManager.cpp        start-up, shutdown, SKUs, strings, textures,
//                        configuration queries, focus, commands, deferred
//                        queues;
//   UIManagerScreens.cpp loading, displaying, finding and removing screens,
//                        the debugger screen;
//   ComponentFactory.cpp the factory (type registration, prototypes,
//                        building from descriptions);
//   UIManagerPasses.cpp  messages, the update and draw passes and the input
//                        pass: AddMessageHandler, RemoveMessageHandler,
//                        DispatchMessage, Update, UpdateSubtree,
//                        UpdateComponent, MergeChildState, LayoutSubtree,
//                        ApplyBringToFront, RebuildLayerLists, IsSkipped,
//                        DrawLayer, DrawComponent, the debug outlines
//                        (GatherLayerOutlines, DrawOutlineLines),
//                        BeginInputFrame,
//                        HandleInputEvent, EndInputFrame, HandleInput.
#pragma once

#include "Core/Event.h"
#include "Core/Math/Matrix4.h"
#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"
#include "Core/VersionNumber.h"
#include "Render/Device/Texture.h"
#include "Render/Models/MeshVertex.h"
#include "UI/ComponentBase/ComponentRef.h"
#include "UI/Manager/UIFrameStats.h"
#include "UI/Manager/UIMessage.h"
#include "UI/Screens/UIProjectConfig.h"
#include "UI/Values/UIRect.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

namespace Pelvane
{
class StringTable;
struct Colour;
struct InputEvent;
struct Vector2;
} // namespace Pelvane

namespace KestUI
{

class Component;
class ComponentCreator;
class ComponentDefinition;
class ComponentDescription;
class ComponentScreen;
class ComponentType;
class CommandScript;
class EditorLink;
class IUICommand;
class ScreenObserver;
class UIInputConsumer;
struct UIInputEventInfo;
enum UICommandResult : int32_t;

// The layer number that stands for every layer in UIManager::DrawLayer.
inline constexpr int32_t UIDrawAllLayers = 1337;
// The reserved texture name that asks for one of the default textures.
inline constexpr const char* UIPlaceholderTextureName = "placeholder";
// The root component's name.
inline constexpr const char* UIRootName = "$ROOT$";
// The UI debugger's screen.
inline constexpr const char* UIDebuggerScreenName = "uidebugger";

// Which default texture UIManager::GetDefaultTexture gives.
enum UIDefaultTexture : int32_t
{
    UIDefaultTextureDefault = 0,
    UIDefaultTextureBox = 1,
    UIDefaultTextureBlank = 2,
};

// A string table with whether its holder owns it.
struct StringTableHolder
{
    Pelvane::StringTable* table = nullptr;
    bool owned = false;

    // Deletes the table when owned; the holder is empty afterwards.
    void Release();
};

// A screen the manager knows by name.
struct ScreenRecord
{
    Pelvane::AsciiString name;
    Pelvane::AsciiString filePath;
    // Not owned (the root owns it); null until loaded.
    ComponentScreen* screen = nullptr;
    // The root of its description, only while the screen is being built.
    ComponentDescription* description = nullptr;
};

// Orders names without regard to ASCII case.
struct NoCaseLess
{
    bool operator()(const Pelvane::AsciiString& a, const Pelvane::AsciiString& b) const
    {
        return Pelvane::AsciiString::CompareNoCase(a, b) < 0;
    }
};

// Installs component creators; UIManager::Init runs every registered one.
using ComponentRegistrar = void (*)(class UIManager& manager);
// Makes the observer of the debugger screen (a library of components installs
// the console's through its registrar).
using ScreenObserverFactory = ScreenObserver* (*)();

// The debug console's process-wide settings, shared by the console and the
// manager; they survive a Shutdown.
struct UIConsoleState
{
    static constexpr uint32_t kWatchPathSize = 1024;
    static constexpr uint32_t kLayerNameSize = 256;
    // The full path of the watched component; empty for none.
    char watchPath[kWatchPathSize] = {};
    // The layer the console draws on: -1 for none (then the layer name, when
    // set, else the highest layer drawn).
    int32_t layerNumber = -1;
    char layerName[kLayerNameSize] = {};
};

class UIManager
{
public:
    // The manager's events, each raised with the component concerned.
    using NotifyEvent = Pelvane::Event1<Component*>;

    static UIManager& GetInstance();

    UIManager();
    virtual ~UIManager();

    UIManager(const UIManager&) = delete;
    UIManager& operator=(const UIManager&) = delete;

    // ---- Start-up and lifetime --------------------------------------------
    // Builds a configuration with its defaults, reads the project file into
    // it (UIProjectReader::Read) and initialises from it when the reader
    // answered 0; the reader's answer.
    int32_t StartUp(const char* projectPath, const char* skuName);
    // Nothing when already initialised.
    virtual void Init(const UIProjectConfig& projectConfig, const char* skuName);
    // Frees everything Init made; initialised again afterwards only by Init.
    // A second call does nothing.
    virtual void Shutdown();
    bool IsInitialised() const { return initialised != 0; }

    // Registrars run by every Init, before anything else (the library's
    // creators first, then these in order). A registrar added twice runs once.
    static void AddComponentRegistrar(ComponentRegistrar registrar);

    // ---- SKUs ---------------------------------------------------------------
    // The root record for "~default" in any letter case, else the SKU of
    // exactly that name, else null.
    SkuRecord* GetSkuRecord(const char* name);
    bool HasSku(const char* name) { return GetSkuRecord(name) != nullptr; }
    SkuRecord* GetCurrentSku() const { return currentSku; }
    SkuRecord* GetPrimarySku() const { return primarySku; }
    SkuRecord* GetRootSku() const { return rootSku; }
    // The empty string when there is no current SKU.
    const char* GetCurrentSkuName() const;

    // ---- Strings ------------------------------------------------------------
    Pelvane::StringTable* GetStringTable(const char* name) const;
    // The table of exactly that name, else the first (by name) whose name
    // equals it in any letter case; null when none does.
    Pelvane::StringTable* FindStringTableIgnoringCase(const char* name) const;
    Pelvane::StringTable* GetDefaultStringTable() const { return defaultStringTable; }
    void SetDefaultStringTable(Pelvane::StringTable* table) { defaultStringTable = table; }
    // 0 when the table loaded (or was loaded already), 1 when its keys or
    // both text files failed; the table is registered either way.
    int32_t LoadStringTable(const char* name, Pelvane::StringTable** out = nullptr);
    // Replaces (and releases) the holder of an existing entry.
    void AddStringTable(const char* name, const StringTableHolder& holder);
    // Erases the entry without releasing it; null when unknown.
    Pelvane::StringTable* RemoveStringTable(const char* name);
    void SetLanguageSuffix(const char* text) { languageSuffix = text; }
    void SetDefaultLanguageSuffix(const char* text) { config.defaultLanguageSuffix = text; }
    const Pelvane::AsciiString& GetLanguageSuffix() const { return languageSuffix; }
    // 0 when a suffix was chosen or the default suffix will do, 3 when
    // neither exists.
    int32_t ChooseLanguageSuffix();
    void LoadStringTables();

    // ---- Configuration queries ---------------------------------------------
    const UIProjectConfig& GetConfig() const { return config; }
    void GetWorkspaceSize(float& width, float& height) const;
    void GetViewportSize(float& width, float& height) const;
    void GetViewportRect(UIRect& out) const;
    void GetViewportScale(float& x, float& y) const;
    float GetUniformViewportScale() const;
    void GetMatrices(Pelvane::Matrix4& view, Pelvane::Matrix4& projection) const;
    const Pelvane::Matrix4& GetViewMatrix() const { return viewMatrix; }
    const Pelvane::Matrix4& GetProjectionMatrix() const { return projectionMatrix; }
    // -1 when the project has no layer of that name.
    int32_t GetLayerNumber(const char* layerName) const;
    int32_t GetDefaultLayer() const { return config.defaultLayer; }
    void SetDefaultLayer(int32_t layer) { config.defaultLayer = layer; }
    const Pelvane::AsciiString& GetDefaultFont() const { return config.defaultFont; }
    const std::vector<Pelvane::AsciiString>& GetFonts() const { return config.fonts; }
    // The root path + "/components/".
    Pelvane::AsciiString GetComponentsFolder() const;
    bool GetLayoutTextOnLoad() const { return layoutTextOnLoad != 0; }
    // A font every text uses while non-empty.
    const Pelvane::AsciiString& GetOverrideFont() const { return overrideFont; }
    void SetOverrideFont(const Pelvane::AsciiString& name) { overrideFont = name; }
    // The only sizes texts shrink to; empty for any size.
    const std::vector<float>& GetPreferredFontSizes() const { return preferredFontSizes; }
    void SetPreferredFontSizes(const std::vector<float>& sizes) { preferredFontSizes = sizes; }
    void SetLayoutTextOnLoad(bool value) { layoutTextOnLoad = value ? 1 : 0; }
    uint32_t GetActiveMask() const { return activeMask; }
    void SetActiveMask(uint32_t mask) { activeMask = mask; }
    // The glyph scale for the current viewport: the smaller viewport /
    // workspace ratio, capped at 4, or 1 when that ratio is at most 1.
    void ApplyFontScale();
    // Projection of a width x height viewport: UI space has its origin at the
    // top left, y down, in viewport pixels.
    static void BuildProjection(float width, float height, Pelvane::Matrix4& out);
    void SetProjection(float width, float height);

    // ---- Textures -----------------------------------------------------------
    // A new reference to the texture (UIDefaultTexture); null for any other
    // value.
    void GetDefaultTexture(Pelvane::SmartPtr<Pelvane::Texture>& out, int32_t which) const;
    // A width x height texture of one colour.
    static void CreateBlankTexture(Pelvane::SmartPtr<Pelvane::Texture>& out, uint32_t width, uint32_t height,
        const Pelvane::Colour& colour);

    // ---- Tree and focus -----------------------------------------------------
    Component* GetRoot() const { return root; }
    // Null for an empty path or without a root.
    Component* FindComponent(const char* path) const;
    // The same, for a path kept as a string (a long one costs no copy).
    Component* FindComponent(const Pelvane::AsciiString& path) const;
    Component* GetFocusedComponent() const { return focusedComponent; }
    bool IsFocusLocked() const { return focusLocked != 0; }
    // Refused while another live component holds the focus locked.
    void SetFocus(Component* component, bool locked);
    void ClearFocus(Component* component);
    std::vector<Component*>& GetRadioButtonGroup(uint32_t groupId);
    // The longest duration of the animation played on every root child.
    float PlayAnimationOnScreens(const char* name);

    // ---- Commands -----------------------------------------------------------
    // Registered commands are owned from here. The first registration of a
    // name stays: a later command of the same name is deleted.
    virtual void RegisterCommand(IUICommand* command);
    // Erases the entry; the command is not deleted.
    virtual void UnregisterCommand(IUICommand* command);
    // The command registered under the name, or null.
    IUICommand* FindCommand(const char* name) const;
    UICommandResult ExecuteCommand(Component* owner, const char* name,
        const std::vector<Pelvane::AsciiString>& arguments);

    // ---- Deferred work ------------------------------------------------------
    // Renamed "<name>_(to be deleted no:<n>)", marked destroyed and destroyed
    // after the update walk; refused for a component not deletable or already
    // destroyed.
    virtual void QueueDestroy(Component* component);
    // Detaches and deletes the component now, or queues it for destruction
    // (QueueDestroy) while the tree is being walked; the pointer becomes
    // null. During a walk a component that is not deletable is refused
    // (logged): it stays, the pointer keeps it, and the answer is false.
    virtual bool DestroyComponent(Component*& component);
    void QueueScript(CommandScript* script);
    // Withdraws a script queued with QueueScript that is about to be freed
    // (an animation's event script, when the animation goes).
    void ForgetScript(CommandScript* script);
    // Run at the end of the next update pass, then deleted; from here the
    // manager owns it. A script already queued this way is not queued again.
    void QueueScriptOnce(CommandScript* script);
    // Moved to the end of its parent's children after the update walk.
    void QueueBringToFront(Component* component);
    // Called by a component's destructor: no focus, list, queue or script
    // keeps the component.
    void ForgetComponent(Component* component);
    void RemoveFromLayerLists(Component* component);
    bool IsWalking() const { return walking != 0; }
    void SetWalking(bool value) { walking = value ? 1 : 0; }
    const std::vector<Component*>& GetDestroyQueue() const { return destroyQueue; }
    const std::vector<Component*>& GetBringToFrontQueue() const { return bringToFrontQueue; }

    // ---- Messages and passes (UIManagerPasses.cpp) -------------------------
    bool AddMessageHandler(UIMessageHandler* handler);
    bool RemoveMessageHandler(UIMessageHandler* handler);
    // Whether processing may continue (no handler vetoed).
    bool DispatchMessage(const UIMessageData& message);
    void Update(float dt);
    void DrawLayer(int32_t layer, int32_t batchArgument, bool useBatcher, bool keepTransforms);
    void UpdateSubtree(float dt, Component* screen);
    void UpdateComponent(Component* component, float dt);
    void MergeChildState(Component* parent, Component* child);
    void LayoutSubtree(Component* component);
    void ApplyBringToFront(Component* component);
    void RebuildLayerLists(Component* component, int32_t parentLayer);
    bool IsSkipped(Component* component) const;
    void DrawComponent(Component* component);
    // Null when the layer has no list.
    const std::vector<Component*>* GetLayerList(int32_t layer) const;
    bool IsLayerDrawn(int32_t layer) const;
    UIFrameStats& GetFrameStats() { return frameStats; }
    const UIMessageHandlerList& GetMessageHandlers() const { return messageHandlers; }

    // ---- Input (UIManagerPasses.cpp) ---------------------------------------
    void BeginInputFrame();
    bool HandleInputEvent(const Pelvane::InputEvent& event);
    bool EndInputFrame();
    bool HandleInput(const Pelvane::InputEvent& event);
    void GetTouchPosition(float& x, float& y) const
    {
        x = touchPosition[0];
        y = touchPosition[1];
    }
    void SetTouchPosition(float x, float y)
    {
        touchPosition[0] = x;
        touchPosition[1] = y;
    }
    void GetInputViewportSize(float& width, float& height) const
    {
        width = inputViewportSize[0];
        height = inputViewportSize[1];
    }
    bool IsTouchHeld() const { return touchHeld != 0; }

    // ---- Factory (ComponentFactory.cpp) ------------------------------------
    ComponentDefinition* RegisterComponentType(const char* typeName, ComponentCreator* creator);
    // An unknown type is registered with an empty definition; null only for
    // an empty name.
    ComponentDefinition* GetComponentDefinition(const char* typeName);
    ComponentDefinition* FindComponentDefinition(const char* typeName) const;
    Component* FindPrototype(const char* typeName) const;
    // The creator of the type, or of the nearest base definition that has
    // one; null when none does.
    ComponentCreator* GetCreatorForDefinition(const ComponentDefinition* definition) const;
    ComponentCreator* GetCreatorForDefinition(const char* typeName) const;
    // A new unattached component (a clone of the type's prototype); null, with
    // a log, when no creator serves the type.
    Component* CreateByType(const char* typeName);
    Component* CreateComponent(Component* parent, const ComponentType& type, const char* name);
    // Marks the node built-in, then builds it.
    virtual Component* CreateFromDescription(Component* parent, ComponentDescription* node);
    Component* BuildFromDescription(Component* parent, ComponentDescription* node);
    // The built component when it is a screen, else null.
    Component* CreateComponentTree(Component* parent, ComponentDescription* node);
    const Pelvane::VersionNumber& GetDefaultScreenVersion() const { return defaultScreenVersion; }
    // A screen node's version: its text when that parses, else the default
    // screen version.
    Pelvane::VersionNumber GetScreenVersion(const ComponentDescription& node) const;

    // ---- Screens (UIManagerScreens.cpp) ------------------------------------
    // The root path + "/" + GetScreenFileName (name).
    Pelvane::AsciiString GetScreenFilePath(const char* name) const;
    // "screens/" + name + ".uiscreen".
    static Pelvane::AsciiString GetScreenFileName(const char* name);
    bool ScreenFileExists(const char* name) const;
    // The screen of that name, loaded from its file at the first call (and
    // only then: a loaded screen is never reset by loading it again). A
    // loaded screen arrives disabled, named as asked. Null when there is no
    // file or it does not read as a screen; the record stays, empty.
    ComponentScreen* LoadScreen(const char* name);
    // LoadScreen, then "enabled" := true.
    ComponentScreen* DisplayScreen(const char* name);
    // The loaded screen, or an empty screen of that name when it has no file;
    // enabled either way.
    ComponentScreen* DisplayOrCreateScreen(const char* name);
    // The screen recorded under that name (any letter case); null when none.
    ComponentScreen* FindScreen(const char* name) const;
    // Detaches and destroys the screen at that path under the root, raising
    // screenRemoved and "OnScreenRemoved" first. During a walk the removal is
    // queued instead.
    virtual void RemoveScreen(const char* name);
    // Removed at the end of the next update pass; a name queued already is
    // not queued again.
    virtual void QueueScreenRemoval(const char* name);
    virtual void FinishLoading(ScreenRecord& record);
    // Called by a screen's destructor: no record keeps it.
    void ForgetScreen(const Component* screen);
    const std::vector<Pelvane::AsciiString>& GetScreensToRemove() const { return screensToRemove; }
    const std::map<Pelvane::AsciiString, ScreenRecord, NoCaseLess>& GetScreenRecords() const { return screens; }
    // The UI debugger screen "uidebugger": shown (an empty screen when it has
    // no file) while the console is active.
    bool ShowDebugger();
    void HideDebugger();
    // The debugger observer's answer: the debugger screen exists and is
    // enabled.
    bool IsDebuggerShown() const;
    // At every update pass: shows or hides the debugger when the console flag
    // changed since it was last acted on.
    void SyncDebuggerVisibility();
    void CloseProfilingReport();
    static void SetConsoleActive(bool active);
    static bool IsConsoleActive();
    // The observer of the "uidebugger" screen, made by Init; null before.
    ScreenObserver* GetDebuggerObserver() const { return uiDebuggerObserver; }
    // The maker of the debugger screen's observer; Init makes a plain
    // observer without one. Set on an initialised manager, it replaces an
    // observer made otherwise.
    void SetDebuggerObserverFactory(ScreenObserverFactory factory);
    static UIConsoleState& GetConsoleState();

    // ---- Editor link (UIManager.cpp) -----------------------------------------
    // Opens the editor connection on the file (see EditorConnection) and the
    // link that reports to it; false when the file cannot be opened. The link
    // outlives Shutdown.
    static bool OpenEditorLink(const char* path);
    static void CloseEditorLink();
    // Null while no link is open.
    static EditorLink* GetEditorLink();
    // Whether an open link watches the component: it is the one the console's
    // watch path finds. Its bounds are then outlined in cyan whether or not
    // outlines are on.
    bool IsEditorWatching(const Component* component) const;

    // ---- Hooks ----------------------------------------------------------------
    // Around the renaming of a component being built; nothing here.
    virtual void OnBeforeBuildRename(Component*) {}
    virtual void OnAfterBuildRename(Component*) {}
    // At the start of the update walk; nothing here.
    virtual void OnUpdate(float) {}
    // Drawing layer 1337; nothing here.
    virtual void OnDrawAll() {}
    // Before an input event is handled; true consumes it. Never here.
    virtual bool PreHandleInput(const UIInputEventInfo&) { return false; }
    virtual bool PreHandleInputPositioned(const UIInputEventInfo&) { return false; }

    // ---- Events ---------------------------------------------------------------
    NotifyEvent screenDisplayed;
    NotifyEvent screenLoaded;
    NotifyEvent screenRemoved;
    NotifyEvent screenEnabled;
    NotifyEvent screenDisabled;
    NotifyEvent buttonPressed;
    NotifyEvent textInputEdited;
    NotifyEvent textInputFinishedEdit;
    NotifyEvent triggerFired;
    // ExecuteCommand is about to run a command: its name and arguments (the
    // name whether or not a command of that name is registered).
    Pelvane::Event2<const char*, const std::vector<Pelvane::AsciiString>*> commandExecuting;

private:
    // One entry of the explicit stack of the update walk.
    struct UpdateStackEntry
    {
        Component* parent = nullptr;
        Component* child = nullptr;
        bool skip = false;
    };

    // The project file reader: 0 when the file was read into config.
    static int32_t ReadProjectFile(const char* projectPath, UIProjectConfig& config);
    void RegisterLibraryComponentCreators();
    // Replaces the debugger screen's observer by one of the factory (or a
    // plain one).
    void MakeDebuggerObserver();
    // Creates the on-screen keyboard when nothing has yet.
    void InitialiseOnScreenKeyboard();
    void NumberSkuRecords();
    // out := (value - rangeMin) / (rangeMax - rangeMin) x extent; false, with
    // out unchanged, for an empty range.
    bool MapPointerCoordinate(float value, float rangeMin, float rangeMax, float extent, float& out);
    void HoldCandidates();
    void ReleaseCandidates();
    size_t CollectTouchCandidates(const Pelvane::Vector2& point);
    // Offers the held candidates from the topmost down, skipping those
    // destroyed meanwhile; true when it stopped after one that takes hits.
    template <typename Offer>
    bool OfferTopDown(Offer offer);
    void ReleaseStringTables();
    void DeleteCommands();
    void ClearQueues();

    Pelvane::VersionNumber defaultScreenVersion{1, 1, 1, 1};
    UIMessageHandlerList messageHandlers;
    uint32_t simple2DCreated = 0;
    uint32_t walking = 0;
    uint32_t activeMask = 0xFFFFFFFFu;
    Component* focusedComponent = nullptr;
    uint32_t focusLocked = 0;
    // The factory's tables, keyed by exact type name. Prototypes and
    // definitions are owned; creators are not.
    std::unordered_map<Pelvane::AsciiString, Component*> prototypes;
    std::unordered_map<Pelvane::AsciiString, ComponentDefinition*> definitions;
    std::unordered_map<Pelvane::AsciiString, ComponentCreator*> creators;
    // The types whose prototypes are being built, innermost last.
    std::vector<Pelvane::AsciiString> prototypesBuilding;
    std::vector<Pelvane::AsciiString> screensToRemove;
    // Owned.
    std::unordered_map<Pelvane::AsciiString, IUICommand*> commands;
    // Rebuilt by every update pass; a layer list keeps its capacity.
    std::map<int32_t, bool> layersDrawn;
    std::map<int32_t, std::vector<Component*>> layerLists;
    std::unordered_map<uint32_t, std::vector<Component*>> radioGroups;
    // Owned.
    Component* root = nullptr;
    Pelvane::StringTable* defaultStringTable = nullptr;
    Pelvane::AsciiString overrideFont;
    std::vector<float> preferredFontSizes;
    std::map<Pelvane::AsciiString, StringTableHolder> stringTables;
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
    float touchPosition[2] = {0.0f, 0.0f};
    float inputViewportSize[2] = {0.0f, 0.0f};
    SkuRecord* currentSku = nullptr;
    SkuRecord* primarySku = nullptr;
    // Owned.
    SkuRecord* rootSku = nullptr;
    Pelvane::SmartPtr<Pelvane::Texture> defaultTexture;
    Pelvane::SmartPtr<Pelvane::Texture> defaultBoxTexture;
    Pelvane::SmartPtr<Pelvane::Texture> blankTexture;
    Pelvane::AsciiString languageSuffix;
    // The candidates of the event being handled: collected into the scratch
    // list, then held by references so that a component destroyed by a
    // handler during the walk reads null. The first candidatesHeld entries
    // are in use.
    std::vector<Component*> touchCandidates;
    std::vector<ComponentRef> candidateRefs;
    size_t candidatesHeld = 0;
    // Owned, made by Init.
    ScreenObserver* uiDebuggerObserver = nullptr;
    ScreenObserverFactory debuggerObserverFactory = nullptr;
    // The factory the observer was made by (null: a plain one).
    ScreenObserverFactory debuggerObserverMadeBy = nullptr;
    UIInputConsumer* inputConsumer = nullptr;
    // The empty pointer range is reported once.
    uint32_t pointerRangeWarned = 0;
    uint32_t touchHeld = 0;
    std::vector<Component*> destroyQueue;
    std::vector<Component*> bringToFrontQueue;
    uint32_t layoutTextOnLoad = 0;
    uint32_t initialised = 0;
    UIProjectConfig config;
    UIFrameStats frameStats;
    std::vector<CommandScript*> scriptsToRun;
    std::vector<CommandScript*> scriptsToDelete;
    std::vector<CommandScript*> scriptsRunning;
    std::vector<CommandScript*> scriptsDeleting;
    uint32_t consumedNow = 0;
    uint32_t inputCaptured = 0;
    uint32_t hoverTestDone = 0;
    float lastHoverPosition[2] = {0.0f, 0.0f};
    uint32_t inputFrameOpen = 0;
    std::map<Pelvane::AsciiString, ScreenRecord, NoCaseLess> screens;
    // The console flag the debugger's visibility was last synced with.
    uint32_t debuggerShownFor = 0;
    Pelvane::Matrix4 viewMatrix = Pelvane::Matrix4::Identity();
    Pelvane::Matrix4 projectionMatrix = Pelvane::Matrix4::Identity();
    // The update walk's stack, kept between passes.
    std::vector<UpdateStackEntry> updateStack;
    // The font manager's vertical text scale saved by a pass.
    float savedVerticalTextScale = 1.0f;

    // ---- Draw pass batch state (UIManagerPasses.cpp) ------------------------
public:
    // The depth range, two fractions of a layer's depth, that a batched draw
    // pass hands to Simple2D::Flush: the first draw near `first`, the last at
    // `last`. (0.4, 0.3) unless set.
    void SetBatchDepthRange(float first, float last);

    // ---- Debug outlines (UIManagerPasses.cpp) -------------------------------
    // While on, each drawn layer is followed by the outlines of its drawn
    // components' screen bounds and their origin crosses, gathered into one
    // list and drawn as lines with one draw. Off unless set; kept across
    // Shutdown and StartUp.
    void SetOutlinesEnabled(bool enabled) { outlinesEnabled = enabled; }
    bool AreOutlinesEnabled() const { return outlinesEnabled; }
    // The colour of those outlines and crosses.
    static const Pelvane::Colour& GetOutlineColour();

private:
    // Appends the debug lines of a drawn layer's components to outlineLines.
    void GatherLayerOutlines(const std::vector<Component*>& list);
    // Draws outlineLines as lines in the current transforms, then empties it.
    void DrawOutlineLines();

    // The batch argument of the draw pass in progress, handed to every Draw.
    int32_t currentDrawBatch = 0;
    float batchDepthRange[2] = {0.4f, 0.3f};
    bool outlinesEnabled = false;
    // The debug lines of the layer being drawn, kept to reuse its storage.
    std::vector<Pelvane::MeshVertex> outlineLines;
};

// Forwarders for the description and value readers.
inline UIManager& GetUIManager()
{
    return UIManager::GetInstance();
}
SkuRecord* GetCurrentSku();
SkuRecord* GetPrimarySku();
SkuRecord* GetRootSku();
// The record's fallback; null for a null record.
SkuRecord* GetSkuFallback(const SkuRecord* record);

} // namespace KestUI
