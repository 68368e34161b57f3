/*
 * Records a running game as text, each line led by the frame number. Start opens the file named by
 * a setting and hooks the recorder into the UI manager, the session, the services, the sounds and
 * the wallet, whose callbacks then write lines. EndFrame, called once a frame, polls for game
 * starts, misses, the online account and screens coming to rest. An enabled screen waits in
 * pending until its show line is written, then moves to shown, and only from there can it get a
 * hide or remove line. The static callbacks go through the single running instance and do nothing
 * without one.
 */
#include "Game/App/Flow/GameTrace.h"

#include "Core/Log.h"
#include "Game/App/Components/ComponentKVMenuButton.h"
#include "Game/App/Commands/GameUICommands.h"
#include "Game/Menus/Shop/ItemManager.h"
#include "Game/Menus/Results/MenusTrace.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameModes.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/FruitInfo.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Game/Waves/PowerUpManager.h"
#include "IO/Documents/Settings.h"
#include "Services/Framework/ServicesTrace.h"
#include "Services/Online/TollamerAccount.h"
#include "Services/Online/TollamerProvider.h"
#include "Services/RemoteConfig/RemoteConfigResult.h"
#include "Services/Store/Wallet.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Components/Buttons/ComponentButtonToggle.h"
#include "UI/Components/Debug/ComponentDebugger.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Components/Text/ComponentTextInput.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "UI/Values/UIRect.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

using namespace Pelvane;

namespace
{

// The one recorder, null while no trace runs. It only borrows the file: its destructor does not
// close it, so runningFile is kept beside it for Stop to close.
std::unique_ptr<GameTrace> running;
std::FILE* runningFile = nullptr;

// The kind of a component the show line gives: a menu fruit button, a
// plain button, a switch with the state it shows, or one of a HUD's miss
// crosses ("crosses.crossN"); null for any other.
const char* TracedKind(KestUI::Component* component)
{
    // Asked first, so that a fruit button stays "fruit" even if it would pass the plain button
    // test below as well.
    if (dynamic_cast<ComponentKVMenuButton*>(component) != nullptr)
        return "fruit";
    if (component->IsOfType(&KestUI::ComponentTypes::ComponentButton))
        return "button";
    if (component->IsOfType(&KestUI::ComponentTypes::ComponentButtonToggle))
        return static_cast<KestUI::ComponentButtonToggle*>(component)->IsChecked() ? "switch-on" : "switch-off";
    const KestUI::Component* parent = component->GetParent();
    // Only the first five letters are compared, so "cross1", "cross2" and "cross3" all match, but
    // only directly under a parent named "crosses".
    if (parent != nullptr && parent->GetName() == "crosses" &&
        std::strncmp(component->GetName().CStr(), "cross", 5) == 0)
        return "cross";
    return nullptr;
}

// Whether an animation plays on the component or on any ancestor up to and
// including the screen: either moves the component on screen.
bool IsMoving(const KestUI::Component* component, const KestUI::Component* screen)
{
    for (const KestUI::Component* c = component; c != nullptr; c = c->GetParent())
    {
        if (c->IsAnimationPlaying())
            return true;
        if (c == screen)
            break;
    }
    return false;
}

// The dotted path from below the screen down to the component.
std::string PathBelow(const KestUI::Component* screen, const KestUI::Component* component)
{
    std::string path = component->GetName().CStr();
    // The screen's own name is left out: a score text under top.leftSide gives
    // "top.leftSide.score". With a null screen the walk goes up to the root and takes in every
    // ancestor, which OnTextInputEdited uses for a field without a screen.
    for (const KestUI::Component* c = component->GetParent(); c != nullptr && c != screen; c = c->GetParent())
        path = std::string(c->GetName().CStr()) + "." + path;
    return path;
}

// An argument as one word: quoted when it is empty or holds a space.
std::string Word(const char* text)
{
    const std::string word = text != nullptr ? text : "";
    // A tab or a quote also leads to quoting, so a reader splitting at spaces can still find where
    // an argument ends: a"b is written as "a\"b". A backslash alone does not, and a\b stays as it
    // is.
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos)
        return word;
    std::string quoted = "\"";
    for (char c : word)
    {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// The text in double quotes, a quote or backslash in it escaped.
std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// "KIND:PATH=LEFT,TOP,RIGHT,BOTTOM" of a component below the screen.
std::string Entry(const char* kind, KestUI::Component* screen, KestUI::Component* component)
{
    KestUI::UIRect r{};
    component->GetAbsoluteBounds(r);
    // lround gives whole numbers, with halves going away from zero: 10.5 becomes 11 and -10.5
    // becomes -11.
    return std::string(kind) + ":" + PathBelow(screen, component) + "=" + std::to_string(std::lround(r.left)) + "," +
           std::to_string(std::lround(r.top)) + "," + std::to_string(std::lround(r.right)) + "," +
           std::to_string(std::lround(r.bottom));
}

// A label in view: a text component that shows the string table's text of
// its key, some of it inside the UI's workspace (a banner waiting above
// the top edge is not in view).
KestUI::ComponentText* AsLabelInView(KestUI::Component* component)
{
    if (!component->IsOfType(&KestUI::ComponentTypes::ComponentText))
        return nullptr;
    auto* text = static_cast<KestUI::ComponentText*>(component);
    if (!text->GetLocaliseText())
        return nullptr;
    float width = 0.0f;
    float height = 0.0f;
    KestUI::UIManager::GetInstance().GetWorkspaceSize(width, height);
    KestUI::UIRect r{};
    text->GetAbsoluteBounds(r);
    // The comparisons are strict, so a label that only touches an edge, such as one whose bottom
    // is exactly 0, does not count as in view.
    const bool inView = r.right > 0.0f && r.bottom > 0.0f && r.left < width && r.top < height;
    return inView ? text : nullptr;
}

// Walks the tree depth first and adds an entry for each button, cross or label, a parent ahead of
// what lies inside it. atRest is only ever cleared here, so the caller has to give it its starting
// value; a moving label does not clear it.
void CollectButtons(KestUI::Component* screen, KestUI::Component* component, std::vector<std::string>& out,
                    bool& atRest)
{
    for (KestUI::Component* child : component->GetChildren())
    {
        // Skips the recursion too, so everything below a hidden or disabled component stays out of
        // the list, even children that are themselves enabled.
        if (!child->GetEnabledValue() || !child->GetVisibleValue())
            continue;
        if (const char* kind = TracedKind(child))
        {
            out.push_back(Entry(kind, screen, child));
            if (IsMoving(child, screen))
                atRest = false;
        }
        else if (KestUI::ComponentText* label = AsLabelInView(child))
        {
            out.push_back(Entry("text", screen, label) + ":" + Word(label->GetDisplayText().c_str()));
        }
        // Also goes into components that were just listed, so a label inside a button gets its own
        // entry after the button's.
        CollectButtons(screen, child, out, atRest);
    }
}

// The item of that name hash, "none" for 0 (an emptied slot).
std::string ItemName(int32_t hash)
{
    if (hash == 0)
        return "none";
    // The trace hook carries values as signed numbers; the cast gives the unsigned hash back, so
    // -1 is looked up as 4294967295.
    const Item* item = ItemManager::GetInstance().GetItemByHash(static_cast<uint32_t>(hash));
    return item != nullptr ? Word(item->GetName().c_str()) : "unknown";
}

// A value at or above the number of fruit types means a critical cut of fruit juice - types: with
// 10 types, 12 is fruit 2 with " crit" added. While no types are loaded the count is 0, and the
// value is looked up as it stands.
std::string FruitName(int32_t juice)
{
    const int32_t types = Fruit::GetInfoCount();
    const bool crit = types > 0 && juice >= types;
    const FruitInfo* info = Fruit::GetInfoByIndex(crit ? juice - types : juice);
    std::string name = info != nullptr ? info->name.CStr() : "unknown";
    return crit ? name + " crit" : name;
}

std::string PowerName(int32_t hash)
{
    const PowerInfo* power = PowerUpManager::GetInstance().FindDefinition(static_cast<uint32_t>(hash));
    return power != nullptr && !power->name.empty() ? Word(power->name.c_str()) : "unknown";
}

std::string ModeName(int32_t mode)
{
    const char* name = GetGameModeLookupName(mode);
    // A mode with no lookup name, or an empty one, is written as its number.
    return name != nullptr && name[0] != '\0' ? name : std::to_string(mode);
}

} // namespace

void GameTrace::Start()
{
    // A second call keeps the running trace; going on would empty its file.
    if (running)
        return;
    const AsciiString path = Settings::GetInstance().GetString(kSetting);
    // No path in the setting means no trace: nothing is opened or hooked.
    if (path.IsEmpty())
        return;
    // Mode "w" empties an existing file, so each start replaces the trace left at that path.
    std::FILE* file = std::fopen(path.CStr(), "w");
    if (file == nullptr)
    {
        PELVANE_LOG_ERROR("The game trace \"%s\" could not be opened for writing: %s", path.CStr(),
                          std::strerror(errno));
        return;
    }
    runningFile = file;
    running = std::make_unique<GameTrace>(file);
    // Hooked only once running is set, because the static callbacks find the recorder through it
    // and would drop whatever came earlier.
    running->Hook();
}

void GameTrace::EndFrame()
{
    if (!running)
        return;
    GameTrace& trace = *running;
    // Another recorder put in since is called from here on.
    if (GetGameHooks().trace != &GameTrace::OnSessionTrace)
    {
        // The recorder takes the front place back and keeps the other one as the next to call.
        // Without this, session events would stop reaching the trace, or the other recorder would
        // stop getting them.
        trace.previousTrace = GetGameHooks().trace;
        GetGameHooks().trace = &GameTrace::OnSessionTrace;
    }
    if (GetGameHooks().traceLine != &GameTrace::OnSessionLine)
    {
        trace.previousTraceLine = GetGameHooks().traceLine;
        GetGameHooks().traceLine = &GameTrace::OnSessionLine;
    }
    // The game is polled before the screens, so a start or miss line stands ahead of the show
    // lines of its frame. The frame number goes up last, which gives the callbacks' lines and the
    // polled ones of one frame the same number.
    trace.PollGame();
    trace.PollScreens();
    ++trace.frame;
}

void GameTrace::Stop()
{
    if (!running)
        return;
    // The order matters: the UI and wallet listeners hold the recorder's address, so they go
    // before it is destroyed, and the file it writes to is closed after that.
    running->Unhook();
    running.reset();
    if (std::fclose(runningFile) != 0)
        PELVANE_LOG_ERROR("The game trace could not be written to the end: %s", std::strerror(errno));
    runningFile = nullptr;
}

GameTrace* GameTrace::Get()
{
    return running.get();
}

void GameTrace::OnDialogShown(int32_t buttons)
{
    if (running)
        running->Write("dialog-shown " + std::to_string(buttons));
}

// All three strings are joined as they come, so none of them may be null.
void GameTrace::OnDeepLink(const char* source, const char* action, const char* state)
{
    if (running)
        running->Write(std::string("deeplink ") + source + " " + action + " " + state);
}

// An empty id is written as "-", which keeps the number of words in the line the same for a reader
// that splits it at spaces.
void GameTrace::OnGift(const std::string& id, const char* kind, const std::string& amount, const char* outcome)
{
    if (running)
        running->Write("gift " + (id.empty() ? std::string("-") : id) + " " + kind + " " + amount + " " + outcome);
}

void GameTrace::OnDialogChoice(int32_t index)
{
    if (running)
        running->Write("dialog-choice " + std::to_string(index));
}

void GameTrace::OnPushReceived(const char* id)
{
    if (running)
        running->Write(std::string("push ") + (id != nullptr ? id : "-"));
}

void GameTrace::OnAd(const char* alias, const char* state)
{
    if (running)
        running->Write(std::string("ad ") + (alias != nullptr && *alias != '\0' ? alias : "-") + " " +
                       (state != nullptr ? state : "-"));
}

void GameTrace::OnVideo(const std::string& view, const char* outcome)
{
    if (running)
        running->Write("video " + (view.empty() ? std::string("-") : view) + " " + (outcome != nullptr ? outcome : "-"));
}

// The event is optional: state 2 gives "web 2", or "web 2 loaded" with the event "loaded".
void GameTrace::OnWebView(int32_t state, const char* event)
{
    if (!running)
        return;
    std::string line = "web " + std::to_string(state);
    if (event != nullptr && event[0] != '\0')
        line += std::string(" ") + event;
    running->Write(line);
}

void GameTrace::OnAnalyticsRequest(const char* code, const char* name)
{
    if (running)
        running->Write(std::string("analytics ") + (code != nullptr ? code : "-") + " " +
                       (name != nullptr && *name != '\0' ? name : "-"));
}

GameTrace::GameTrace(std::FILE* out) : file(out)
{
    // OnCommand looks each executed UI command up in this set, so a command missing from
    // GameUICommandNames leaves no line.
    for (const char* name : GameUICommandNames)
        gameCommands.insert(name);
}

GameTrace::~GameTrace() = default;

void GameTrace::Write(const std::string& text)
{
    std::fprintf(file, "%d %s\n", static_cast<int>(frame), text.c_str());
    // Flushed line by line, so that lines already written are not lost in the stream's buffer if
    // the program dies.
    std::fflush(file);
}

// Each slot taken here has to be given up in Unhook, or it would go on calling a recorder that is
// gone. The session hooks and the sound listener pass their calls on to whoever was there before;
// the former services, menus and remote-config listeners are only kept to be put back and hear
// nothing while the trace runs.
void GameTrace::Hook()
{
    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    ui.screenEnabled.Register({this, &GameTrace::OnScreenEnabled});
    ui.screenDisabled.Register({this, &GameTrace::OnScreenDisabled});
    ui.screenRemoved.Register({this, &GameTrace::OnScreenRemoved});
    ui.commandExecuting.Register({this, &GameTrace::OnCommand});
    ui.textInputEdited.Register({this, &GameTrace::OnTextInputEdited});
    KestUI::ComponentDebugger::SetLineListener(&GameTrace::OnConsoleLine);
    previousTrace = GetGameHooks().trace;
    GetGameHooks().trace = &GameTrace::OnSessionTrace;
    previousTraceLine = GetGameHooks().traceLine;
    GetGameHooks().traceLine = &GameTrace::OnSessionLine;
    previousServicesTrace = Pelvane::SetServicesTraceWriter(&GameTrace::OnServicesTrace);
    previousMenusTrace = SetMenusTraceWriter(&GameTrace::OnMenusTrace);
    previousRemoteConfigListener = Pelvane::SetRemoteConfigResultListener(&GameTrace::OnRemoteConfigResult);
    previousSoundListener = GameSoundPool::GetPlayListener();
    GameSoundPool::SetPlayListener(&GameTrace::OnSoundPlayed);
    Pelvane::Wallet& wallet = Pelvane::Wallet::GetInstance();
    wallet.SetChangeListener({this, &GameTrace::OnWalletChange});
    wallet.SetSaveListener({this, &GameTrace::OnWalletSaved});
}

void GameTrace::Unhook()
{
    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    ui.screenEnabled.UnRegister({this, &GameTrace::OnScreenEnabled});
    ui.screenDisabled.UnRegister({this, &GameTrace::OnScreenDisabled});
    ui.screenRemoved.UnRegister({this, &GameTrace::OnScreenRemoved});
    ui.commandExecuting.UnRegister({this, &GameTrace::OnCommand});
    ui.textInputEdited.UnRegister({this, &GameTrace::OnTextInputEdited});
    KestUI::ComponentDebugger::SetLineListener(nullptr);
    // Put back only while the slot still holds this recorder; otherwise a recorder installed later
    // would be thrown out.
    if (GetGameHooks().trace == &GameTrace::OnSessionTrace)
        GetGameHooks().trace = previousTrace;
    if (GetGameHooks().traceLine == &GameTrace::OnSessionLine)
        GetGameHooks().traceLine = previousTraceLine;
    Pelvane::SetServicesTraceWriter(previousServicesTrace);
    SetMenusTraceWriter(previousMenusTrace);
    Pelvane::SetRemoteConfigResultListener(previousRemoteConfigListener);
    if (GameSoundPool::GetPlayListener() == &GameTrace::OnSoundPlayed)
        GameSoundPool::SetPlayListener(previousSoundListener);
    Pelvane::Wallet& wallet = Pelvane::Wallet::GetInstance();
    // Both wallet listeners are bound to this object, which Stop destroys right after.
    wallet.SetChangeListener({});
    wallet.SetSaveListener({});
}

// The line is held until the wallet is saved, so a change that is never saved leaves no trace.
// to_string gives no plus sign, so it is added by hand: a gain of 5 to a total of 20 ends in "+5
// 20", a loss of 5 from there in "-5 15".
void GameTrace::OnWalletChange(const char* name, int delta, int total)
{
    walletChanges.push_back(std::string("wallet ") + Word(name != nullptr ? name : "") + " " +
                            (delta > 0 ? "+" : "") + std::to_string(delta) + " " + std::to_string(total));
}

// The held lines come out in the order of the changes and carry the frame of the save, not of the
// change. Clearing them keeps the next save from writing them again.
void GameTrace::OnWalletSaved()
{
    for (const std::string& line : walletChanges)
        Write(line);
    walletChanges.clear();
}

void GameTrace::OnTextInputEdited(KestUI::Component* component)
{
    if (component == nullptr || !component->IsOfType(&KestUI::ComponentTypes::ComponentTextInput))
        return;
    auto* input = static_cast<KestUI::ComponentTextInput*>(component);
    KestUI::Component* screen = input->GetParentScreen();
    // The screen's name leads the path, so fields with the same path on two screens keep separate
    // entries in inputTexts.
    const std::string path =
        screen != nullptr ? std::string(screen->GetName().CStr()) + "." + PathBelow(screen, input) : PathBelow(nullptr, input);
    const std::string text = input->IsMasked() ? std::string(input->GetText().CStr()) : input->GetInputText();
    // The first call is the keyboard showing the field's text: no change.
    auto [entry, added] = inputTexts.try_emplace(path, text);
    // try_emplace leaves an existing entry alone, so entry->second is still the text last seen:
    // "ab" after "ab" writes nothing, "abc" after "ab" writes a line.
    if (added || entry->second == text)
        return;
    entry->second = text;
    Write("text " + path + " " + Quoted(text));
}

void GameTrace::OnConsoleLine(const char* line)
{
    if (running != nullptr && line != nullptr)
        running->Write("console " + Quoted(line));
}

void GameTrace::OnSoundPlayed(const char* name)
{
    if (running == nullptr || name == nullptr)
        return;
    // The equip sounds and the bonus screens' ("Bonus-drum-roll") only: the
    // blade's own sounds come through the session's trace with the game's
    // other sounds, and a golden run's lines stay those of the game's story.
    if (std::strncmp(name, "equip-", 6) == 0 || std::strncmp(name, "Bonus-", 6) == 0)
        running->Write("sound " + Word(name));
    // The former listener hears every sound, not just the two kinds written above.
    if (running->previousSoundListener != nullptr)
        running->previousSoundListener(name);
}

void GameTrace::OnServicesTrace(const char* line)
{
    if (running && line != nullptr)
        running->Write(line);
}

void GameTrace::OnMenusTrace(const char* line)
{
    if (running && line != nullptr)
        running->Write(line);
}

void GameTrace::OnRemoteConfigResult(Pelvane::RemoteConfigResult result)
{
    if (running)
        running->Write(std::string("remote-config ") + Pelvane::RemoteConfigResultName(result));
}

// A null screen gives an empty list and is not at rest. The screen's own animation is tested here,
// which covers a screen without buttons; CollectButtons then clears atRest for each listed button
// that moves.
std::vector<std::string> GameTrace::DescribeButtons(KestUI::Component* screen, bool& atRest)
{
    std::vector<std::string> words;
    atRest = screen != nullptr && !screen->IsAnimationPlaying();
    if (screen != nullptr)
        CollectButtons(screen, screen, words, atRest);
    return words;
}

// Only notes the screen and the frame. PollScreens writes the show line later, so that the
// positions in it are normally those after the entry animation.
void GameTrace::OnScreenEnabled(KestUI::Component* screen)
{
    if (screen == nullptr)
        return;
    const AsciiString& name = screen->GetName();
    // Enabled again before its show line: it still waits to rest.
    if (pending.count(name) == 0 && shown.count(name) == 0)
        pending[name] = PendingScreen{frame};
}

// Brief means gone in the very frame it was enabled. Enabled and disabled in frame 40, a screen is
// forgotten without a line; disabled in frame 41, it gets its show line and its hide line together
// from OnScreenGone.
bool GameTrace::ForgetBriefScreen(const AsciiString& name)
{
    auto found = pending.find(name);
    if (found == pending.end() || found->second.since != frame)
        return false;
    pending.erase(found);
    return true;
}

void GameTrace::OnScreenDisabled(KestUI::Component* screen)
{
    OnScreenGone(screen, "hide");
}

void GameTrace::OnScreenRemoved(KestUI::Component* screen)
{
    OnScreenGone(screen, "remove");
}

void GameTrace::OnScreenGone(KestUI::Component* screen, const char* word)
{
    if (screen == nullptr)
        return;
    const AsciiString name = screen->GetName();
    // Loaded enabled and switched off again at once: never on screen.
    if (ForgetBriefScreen(name))
        return;
    // The screen leaves before it came to rest. Its show line is written now, so that the hide or
    // remove line below has one before it.
    if (pending.count(name) != 0)
        WriteShow(name, screen);
    // erase finds the name only once, so a screen that is hidden and later removed gets the hide
    // line alone.
    if (shown.erase(name) != 0)
        Write(std::string(word) + " " + name.CStr());
}

void GameTrace::OnCommand(const char* name, const std::vector<AsciiString>* arguments)
{
    if (name == nullptr || gameCommands.count(name) == 0)
        return;
    std::string line = std::string("command ") + name;
    if (arguments != nullptr)
        for (const AsciiString& argument : *arguments)
            line += " " + Word(argument.CStr());
    Write(line);
}

void GameTrace::OnSessionTrace(const char* what, int32_t value)
{
    if (running)
    {
        // The trace's own line is written first, then the event goes on unchanged to the recorder
        // that was there before.
        running->OnSessionEvent(what, value);
        if (running->previousTrace != nullptr)
            running->previousTrace(what, value);
    }
}

void GameTrace::OnSessionLine(const char* line)
{
    if (running && line != nullptr)
    {
        running->Write(line);
        if (running->previousTraceLine != nullptr)
            running->previousTraceLine(line);
    }
}

void GameTrace::OnSessionEvent(const char* what, int32_t value)
{
    if (what == nullptr)
        return;
    // A miss that ends the game comes before its end.
    PollMisses();
    // An event not named in this chain leaves no line of its own, though the misses have been
    // polled by then. The superfruit events drop their prefix: "superfruit-hit" with 3 becomes
    // "superfruit hit 3", while slice and end are written without the value.
    if (std::strcmp(what, "cut") == 0)
        Write("cut " + FruitName(value));
    else if (std::strcmp(what, "end-game") == 0)
        Write("gameover " + std::to_string(value) + " " + std::to_string(GetGameAppServices().GetScore(0)));
    else if (std::strcmp(what, "controller-added") == 0 || std::strcmp(what, "controller-ended") == 0)
        Write(std::string(what) + " " + ModeName(value));
    else if (std::strcmp(what, "power-start") == 0 || std::strcmp(what, "power-end") == 0)
        Write("power " + PowerName(value) + (std::strcmp(what, "power-start") == 0 ? " start" : " end"));
    else if (std::strcmp(what, "equip-blade") == 0 || std::strcmp(what, "equip-background") == 0)
        Write(std::string("equip ") + (std::strcmp(what, "equip-blade") == 0 ? "0 " : "1 ") + ItemName(value));
    else if (std::strcmp(what, "blitz") == 0)
        Write("blitz " + std::to_string(value));
    else if (std::strcmp(what, "wave-sync") == 0)
        Write("wave-sync " + std::to_string(value));
    else if (std::strcmp(what, "popup-combo") == 0)
        Write("popup combo " + std::to_string(value));
    else if (std::strcmp(what, "versus-step") == 0)
        Write("versus-step " + std::to_string(value));
    else if (std::strcmp(what, "superfruit-slice") == 0 || std::strcmp(what, "superfruit-end") == 0)
        Write(std::string("superfruit ") + (what + std::strlen("superfruit-")));
    else if (std::strcmp(what, "superfruit-hit") == 0 || std::strcmp(what, "superfruit-burst") == 0 ||
             std::strcmp(what, "superfruit-award") == 0)
        Write(std::string("superfruit ") + (what + std::strlen("superfruit-")) + " " + std::to_string(value));
}

// Describes the screen afresh, since the list PollScreens keeps has the labels taken out.
void GameTrace::WriteShow(const AsciiString& name, KestUI::Component* screen)
{
    bool atRest = false;
    std::string line = std::string("show ") + name.CStr();
    for (const std::string& word : DescribeButtons(screen, atRest))
        line += " " + word;
    // name must not refer to the key inside pending: the erase would destroy it before the insert
    // and the write use it. Both callers pass a copy.
    pending.erase(name);
    shown.insert(name);
    Write(line);
}

void GameTrace::PollGame()
{
    // A game is played from the end of its start (the game-over flag
    // cleared, no start transition) until the game-over flag comes back.
    const bool nowPlaying =
        GetTaskDispatcher().taskActive != 0 && game_work.gameOver == 0 && game_work.startTransition == 0;
    // Only the step from not playing to playing writes a start line, so a retry shows up as a new
    // start once its transition or game-over flag has been seen by a poll.
    if (nowPlaying && !playing)
    {
        Write("start " + ModeName(game_work.gameMode));
        // A game starts from the misses it has (a restored game's).
        for (int32_t p = 0; p < 3; ++p)
            misses[p] = game_work.misses[p];
    }
    playing = nowPlaying;
    // Comes after the counts were taken over above, so a game restored with 2 misses does not have
    // them written as new.
    PollMisses();
    PollOnlineAccount();
}

// Writes a line only when it differs from the last, for instance when a guest becomes a member.
// While no account is current the last line is kept, so the same account coming back is not
// written again.
void GameTrace::PollOnlineAccount()
{
    const Pelvane::TollamerProvider* provider = Pelvane::TollamerProvider::GetInstance();
    const Pelvane::TollamerAccount* current = provider != nullptr ? provider->GetCurrentAccount() : nullptr;
    if (current == nullptr)
        return;
    const std::string line =
        std::string("online account ") + current->GetDisplayName() + (current->IsMember() ? " member" : " guest");
    if (line == onlineAccount)
        return;
    onlineAccount = line;
    Write(line);
}

void GameTrace::PollMisses()
{
    for (int32_t p = 0; p < 3; ++p)
    {
        // Going from 1 to 3 writes "miss 0 2" and "miss 0 3" for the first player. When the count
        // falls the loop does not run and the lower value is stored, so reaching the old count
        // again is written again. Storing it also keeps the session events and the frame's poll
        // from writing one miss twice.
        const uint8_t now = game_work.misses[p];
        // Two fruit that fall out in one frame are two lines.
        for (int32_t count = misses[p] + 1; count <= now; ++count)
            Write("miss " + std::to_string(p) + " " + std::to_string(count));
        misses[p] = now;
    }
}

void GameTrace::PollScreens()
{
    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    // The names are copied first because the loop erases from pending, both directly and through
    // WriteShow.
    std::vector<AsciiString> names;
    for (const auto& entry : pending)
        names.push_back(entry.first);
    for (const AsciiString& name : names)
    {
        KestUI::Component* screen = ui.FindScreen(name.CStr());
        PendingScreen& p = pending[name];
        // The screen can no longer be found, so there is nothing to describe and it is dropped
        // without a show line.
        if (screen == nullptr)
        {
            pending.erase(name);
            continue;
        }
        bool atRest = false;
        std::vector<std::string> buttons = DescribeButtons(screen, atRest);
        // Whether a screen rests is a matter of its buttons alone.
        std::erase_if(buttons, [](const std::string& word) { return word.starts_with("text:"); });
        // Still means that nothing listed moves and that the entries, positions included, equal
        // those of the poll before; any difference starts the count again at 0. The stored list
        // begins empty, so a screen with buttons gets 0 on its first poll, while a resting one
        // without any already counts 1.
        p.framesStill = atRest && buttons == p.buttons ? p.framesStill + 1 : 0;
        p.buttons = std::move(buttons);
        // Never set back, so a screen whose buttons keep moving is still written once kLongestWait
        // polls have passed.
        ++p.framesWaited;
        // WriteShow erases the entry that p refers to, so p must not be used after this.
        if (p.framesStill >= kRestFrames || p.framesWaited >= kLongestWait)
            WriteShow(name, screen);
    }
}
