/*
 * Feeds binding text and scripted button events through the input system and checks what comes out
 * the other end. The plain tests cover the name tables, the event text and the parser on their
 * own. The fixture tests load a binding file from memory, attach delegates to its actions, queue
 * events on a scripted device and run an input pass with Update. In that pass an event is offered
 * to the recording UI first and, if not consumed, goes to the listeners whose bindings match its
 * control and state. The later tests cover calls back into the manager from a listener, a load on
 * a second thread and the bindings the game ships.
 */
#include "InputTestSupport.h"

#include "Platform/Input/InputBindings.h"
#include "Platform/Input/InputEvent.h"
#include "IO/Files/NativeFileSystem.h"
#include "Platform/Input/InputManager.h"
#include "Platform/Input/KeyboardDevice.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace PelvaneTest;

namespace
{

// A device that sends the button events a test queues, one frame at a time.
class ScriptedDevice : public InputDevice
{
public:
    void Init() override { ++inits; }
    void Update(float) override
    {
        // Counted even when nothing is queued, so a test can tell a skipped frame from an empty
        // one.
        ++updates;
        for (auto [code, state] : queued)
        {
            SendButtonEvent(code, state, 1.0f, 0, 0);
        }
        // An event lasts one frame. A test that wants a control to stay down has to queue DOWN
        // again before the next Update.
        queued.clear();
    }
    uint32_t GetKind() const override { return 99; }

    // Pairs of control code and state flag, sent in the order they stand here.
    std::vector<std::pair<uint32_t, uint32_t>> queued;
    int inits = 0;
    int updates = 0;
};

// Records each action's calls as "Action:<event>".
class ActionLog
{
public:
    // The action's name comes from current, not from the event. While a test leaves current empty
    // the entries start with a bare colon, as in ":Touch1 PRESSED", and a log shared by several
    // actions does not show which of them was called.
    void Handle(const InputEvent& event) { calls.push_back(current + ":" + Describe(event)); }
    std::vector<std::string> calls;
    std::string current;
};

class InputManagerTest : public InputFixture
{
protected:
    // The test deletes nothing here: the device goes to the manager, and the returned pointer is
    // for use only until the fixture's TearDown shuts the manager down.
    ScriptedDevice* AddScripted()
    {
        ScriptedDevice* device = new ScriptedDevice();
        Manager().AddDevice(device);
        return device;
    }
};

} // namespace

TEST(InputNames, ControlAndStateTablesMatchByHashWithoutCase)
{
    struct Row
    {
        const char* name;
        uint32_t code;
    };
    // The codes run on without gaps inside a group, so its first and last names pin the whole run:
    // Touch1 to Touch16 are 137 to 152, and TouchAxisX1 follows at 153. Names just outside a run,
    // such as Touch0, Touch17 or KeyF13, must give 0, the answer for an unknown name. A key
    // without its "Key" prefix is unknown too.
    const Row controls[] = {
        {"MouseButton1", 126}, {"mousebutton8", 133}, {"MouseAxisX", 134}, {"MOUSEAXISZ", 136},
        {"Touch1", 137},       {"touch1", 137},       {"TOUCH16", 152},    {"TouchAxisX1", 153},
        {"TouchAxisX16", 168}, {"TouchAxisY1", 169},  {"touchaxisy16", 184}, {"AccelAxisX", 185},
        {"AccelAxisZ", 187},   {"Pointer", 219},      {"Touch17", 0},      {"Touch0", 0},
        {"MouseButton9", 0},   {"", 0},               {"KeyA", 1},         {"keyz", 26},
        {"Key0", 27},          {"Key9", 36},          {"KeyEscape", 37},   {"KEYBACKSPACE", 38},
        {"KeyP", 16},          {"KeyPause", 42},      {"KeyDown", 46},     {"KeyF1", 47},
        {"KeyF12", 58},        {"KeyF13", 0},         {"Escape", 0},
    };
    for (const Row& row : controls)
    {
        EXPECT_EQ(InputManager::GetControlCode(Hash(row.name)), row.code) << row.name;
    }
    // Here the code column holds a flag, one bit per state, so that a binding can combine them.
    // The word for movement is "move"; "moved" is not accepted, although the event flag is called
    // MOVED.
    const Row states[] = {{"pressed", 1}, {"DOWN", 2}, {"released", 4}, {"Up", 8}, {"move", 16}, {"moved", 0}, {"", 0}};
    for (const Row& row : states)
    {
        EXPECT_EQ(InputManager::GetStateFlag(Hash(row.name)), row.code) << row.name;
    }
}

TEST(InputEventText, CodeFollowsTheKindAndTheDumpListsFlagsInBitOrder)
{
    InputEvent button;
    button.eventType = InputEvent::PRESSED | InputEvent::BUTTON;
    // The second field is the control code, which GetCode has to pick out because the event type
    // says BUTTON.
    button.body.button = {0, 137, 1.0f};
    button.timeStamp = 7;
    EXPECT_EQ(button.GetCode(), 137u);
    // 65537 is 0x10001: bit 0 for PRESSED and bit 16 for BUTTON.
    EXPECT_STREQ(button.ToString().CStr(), "InputEvent\n{\n  eventType = { value=65537, PRESSED, BUTTON };\n  timeStamp = 7;\n}");

    InputEvent axis;
    axis.eventType = InputEvent::MOVED | InputEvent::AXIS;
    axis.body.axis = {0, 153, 0.5f, 0.1f};
    EXPECT_EQ(axis.GetCode(), 153u);
    // The body stays as it was and only the kind changes. KINECT still reads the axis code, while
    // AXIS2D has no single code and gives 0.
    axis.eventType = InputEvent::MOVED | InputEvent::KINECT;
    EXPECT_EQ(axis.GetCode(), 153u);
    axis.eventType = InputEvent::MOVED | InputEvent::AXIS2D;
    EXPECT_EQ(axis.GetCode(), 0u);

    InputEvent pointer;
    pointer.eventType = InputEvent::DOWN | InputEvent::POINTER;
    EXPECT_EQ(pointer.GetCode(), 219u);
    // With two kind bits set the kind is ambiguous, so the code is 0 rather than that of either
    // kind.
    pointer.eventType = InputEvent::DOWN | InputEvent::POINTER | InputEvent::BUTTON;
    EXPECT_EQ(pointer.GetCode(), 0u);
    // 0x1F sets all five state bits, 31 in decimal; with the POINTER bit, 1048576, that makes
    // 1048607.
    EXPECT_STREQ(InputEvent::TypeToString(0x1F | InputEvent::POINTER).CStr(),
                 "{ value=1048607, PRESSED, DOWN, RELEASED, UP, MOVED, POINTER }");
}

// A line needs an action, at least one known control and at least one known state, or it binds
// nothing. Unknown controls next to a known one are dropped without losing the line.
TEST(InputBindingsParse, LinesBindOnlyWhenWhole)
{
    struct Case
    {
        const char* text;
        size_t bindings;
        // The two expectations below are compared only when something was bound, so the rows that
        // bind nothing leave them at zero and empty.
        uint32_t firstMask;
        std::vector<uint32_t> firstCodes;
    };
    // Masks are sums of state flags: "pressed , down" gives 1 + 2 = 3, and "move" gives 16.
    const Case cases[] = {
        {"A:Touch1;pressed\n", 1, 1, {137}},
        {"A:Touch1;pressed", 1, 1, {137}},                       // no final line feed
        {"A:Touch1;pressed\r\nB:Touch2;up\r\n", 2, 1, {137}},    // CR LF
        {" A : touch1 , TOUCH2 ; pressed , down \n", 1, 3, {137, 138}},
        {"A:Touch1;pressed\n\n\n", 1, 1, {137}},                 // blank lines bind nothing more
        {"A:Touch1\n", 0, 0, {}},                                // no state field
        {"A:Bogus;pressed\n", 0, 0, {}},                         // no known control
        {"A:Touch1;bogus\n", 0, 0, {}},                          // no known state
        {":Touch1;pressed\n", 0, 0, {}},                         // no action
        {"A:Bogus,Touch3;move\n", 1, 16, {139}},                 // the known ones only
        {"A:Touch1;pressed\xB5\xFF\n", 1, 1, {137}},             // high bytes ignored
        {"", 0, 0, {}},
    };
    for (const Case& c : cases)
    {
        LogCapture quiet;
        // The length leaves out the terminating zero, so a last line without a line feed has to be
        // ended by the size alone.
        auto bound = InputBindings::Parse(reinterpret_cast<const uint8_t*>(c.text), static_cast<uint32_t>(std::strlen(c.text)), "t");
        ASSERT_EQ(bound.size(), c.bindings) << c.text;
        if (!bound.empty())
        {
            EXPECT_EQ(bound[0].actionId, Hash("A")) << c.text;
            EXPECT_EQ(bound[0].stateMask, c.firstMask) << c.text;
            EXPECT_EQ(bound[0].codes, c.firstCodes) << c.text;
        }
    }
}

// The parser returns one entry for each line that binds, even when two lines serve the same
// action; joining them into one listener happens later, in the load.
TEST(InputBindingsParse, ALineWithoutAnActionAddsItsControlsToTheActionBefore)
{
    struct Bound
    {
        const char* action;
        std::vector<uint32_t> codes;
        uint32_t mask;
    };
    struct Case
    {
        const char* text;
        std::vector<Bound> bound;
    };
    // In the fourth row Touch3 goes to B, the latest action, with its own state down, 2. Touch4
    // names no state and takes the 2 from the Touch3 line, not the 8 from B's first line. In the
    // third row the inherited mask 9 is pressed, 1, plus up, 8.
    const Case cases[] = {
        // Its own states, and only its own controls: Touch1 is not bound twice.
        {"A:Touch1;pressed\nTouch2;down\n", {{"A", {137}, 1}, {"A", {138}, 2}}},
        {"A:Touch1;pressed\nTouch2;down", {{"A", {137}, 1}, {"A", {138}, 2}}},
        // Blank lines between change nothing; without states, the line before's.
        {"A:Touch1;pressed,up\n\n \t\r\nTouch2,Touch3\n", {{"A", {137}, 9}, {"A", {138, 139}, 9}}},
        {"A:Touch1;pressed\nB:Touch2;up\nTouch3;down\nTouch4\n",
         {{"A", {137}, 1}, {"B", {138}, 8}, {"B", {139}, 2}, {"B", {140}, 2}}},
        // Nothing before to add to; a broken line before: nothing is bound.
        {"Touch1;pressed\nA:Touch2;up\n", {{"A", {138}, 8}}},
        {"A:Touch1;;pressed\nTouch2;down\n", {}},
    };
    for (const Case& c : cases)
    {
        LogCapture quiet;
        auto bound = InputBindings::Parse(reinterpret_cast<const uint8_t*>(c.text),
                                          static_cast<uint32_t>(std::strlen(c.text)), "t");
        ASSERT_EQ(bound.size(), c.bound.size()) << c.text;
        for (size_t i = 0; i < bound.size(); ++i)
        {
            EXPECT_EQ(bound[i].actionId, Hash(c.bound[i].action)) << c.text << " #" << i;
            EXPECT_EQ(bound[i].codes, c.bound[i].codes) << c.text << " #" << i;
            EXPECT_EQ(bound[i].stateMask, c.bound[i].mask) << c.text << " #" << i;
        }
    }
    // The first line of a file has nothing to continue. It is reported with the name given to
    // Parse and a line number that counts from 1.
    LogCapture log;
    const std::string orphan = "Touch1;pressed\n";
    InputBindings::Parse(reinterpret_cast<const uint8_t*>(orphan.data()), static_cast<uint32_t>(orphan.size()),
                         "In.txt");
    EXPECT_TRUE(log.Contains("In.txt:1: controls without an action"));
}

TEST(InputBindingsParse, UnknownNamesAreReportedWithTheirLine)
{
    LogCapture log;
    // Only the first line is whole. The next two each misspell one name, and the last has neither
    // separator, so its report is checked only for the file and line.
    const std::string text = "A:Touch1;pressed\nB:Tuoch2;pressed\nC:Touch3;presed\nD Touch4 pressed\n";
    auto bound = InputBindings::Parse(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), "Config/Input.txt");
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_EQ(bound[0].line, 1u);
    EXPECT_TRUE(log.Contains("Config/Input.txt:2: unknown control name \"Tuoch2\""));
    EXPECT_TRUE(log.Contains("Config/Input.txt:3: unknown state name \"presed\""));
    EXPECT_TRUE(log.Contains("Config/Input.txt:4:"));
}

TEST(InputBindingsParse, LongNameIsCutWithoutOverrun)
{
    LogCapture log;
    // The name of 5000 characters is cut and matches no control, but the parser must still find
    // the comma after it, so that Touch1 binds.
    std::string text = "A:" + std::string(5000, 'x') + ",Touch1;pressed";
    auto bound = InputBindings::Parse(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), "t");
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_EQ(bound[0].codes, std::vector<uint32_t>{137});
    EXPECT_TRUE(log.Contains("cut short"));
}

// A missing file is a failure and an empty one is not: it loads with true and leaves no listeners.
TEST_F(InputManagerTest, LoadFailsForMissingAndSucceedsForEmptyFile)
{
    ScriptedDevice* device = AddScripted();
    EXPECT_EQ(device->inits, 1);
    LogCapture log;
    EXPECT_FALSE(Manager().LoadBindings("Config/Missing.txt"));
    EXPECT_TRUE(log.Contains("Config/Missing.txt"));
    files->files["Config/Empty.txt"] = "";
    EXPECT_TRUE(Manager().LoadBindings("Config/Empty.txt"));
    EXPECT_EQ(device->GetListenerCount(), 0u);
    // Both the failed and the successful load must clear the loading state, or later loads and
    // frames would be held off.
    EXPECT_FALSE(Manager().IsLoading());

    // The same from a real folder, whose loads refuse empty files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("input-empty-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "Config");
    std::ofstream(folder / "Config" / "Input.txt").close();
    NativeFileSystem* disk = new NativeFileSystem();
    disk->SetRoot(folder.string().c_str(), true);
    // The memory file system has no file of this name, so the load can only be answered from the
    // folder on disk.
    FileSystemRegistry::GetInstance().Mount(disk, Hash("disk"), 1);
    EXPECT_TRUE(Manager().LoadBindings("Config/Input.txt"));
    EXPECT_EQ(device->GetListenerCount(), 0u);
    // The log still holds the line about the missing file from above, so the check looks for this
    // path instead of expecting an empty log.
    EXPECT_FALSE(log.Contains("Config/Input.txt"));
    std::filesystem::remove_all(folder);
}

// The continued line names no state and takes pressed from the line before, across the blank one.
// Touch2's DOWN is therefore not delivered, and both controls sit in a single listener.
TEST_F(InputManagerTest, AContinuedLineCallsTheSameListenerOncePerEvent)
{
    ScriptedDevice* device = AddScripted();
    files->files["b.txt"] = "Back:Touch1;pressed\n\nTouch2\n";
    ASSERT_TRUE(Manager().LoadBindings("b.txt"));
    EXPECT_EQ(device->GetListenerCount(), 1u);
    ActionLog actions;
    actions.current = "Back";
    Manager().SetActionDelegate(Hash("Back"), InputDelegate(&actions, &ActionLog::Handle));
    device->queued = {{137, InputEvent::PRESSED}, {138, InputEvent::PRESSED}, {138, InputEvent::DOWN}};
    Manager().Update(0);
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"Back:Touch1 PRESSED", "Back:Touch2 PRESSED"}));
}

// The mask 3 matches both events of the first frame, and the listener is called once for each of
// them. A held control sends only DOWN afterwards. Touch2 is not bound, so its event goes nowhere.
TEST_F(InputManagerTest, PressedAndDownFireTwiceInTheFirstFrameOnly)
{
    ScriptedDevice* device = AddScripted();
    files->files["Config/Input.txt"] = "Slice:Touch1;pressed,down\n";
    ASSERT_TRUE(Manager().LoadBindings("Config/Input.txt"));
    ActionLog actions;
    actions.current = "Slice";
    Manager().SetActionDelegate(Hash("Slice"), InputDelegate(&actions, &ActionLog::Handle));

    device->queued = {{137, InputEvent::PRESSED}, {137, InputEvent::DOWN}, {138, InputEvent::DOWN}};
    Manager().Update(1.0f / 60);
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"Slice:Touch1 PRESSED", "Slice:Touch1 DOWN"}));
    actions.calls.clear();
    device->queued = {{137, InputEvent::DOWN}};
    Manager().Update(1.0f / 60);
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"Slice:Touch1 DOWN"}));
    // Each Update opens and closes the UI's input pass once.
    EXPECT_EQ(ui.begun, 2);
    EXPECT_EQ(ui.ended, 2);
}

TEST_F(InputManagerTest, TwoLinesForOneActionShareOneListener)
{
    ScriptedDevice* device = AddScripted();
    files->files["b.txt"] = "Act:Touch1;pressed\nAct:Touch2;released\n";
    ASSERT_TRUE(Manager().LoadBindings("b.txt"));
    ASSERT_EQ(device->GetListenerCount(), 1u);
    // The listener notes its owner, the hash of the file name, once per line, so a file that binds
    // an action twice is listed twice.
    EXPECT_EQ(device->FindListener(Hash("Act"))->GetOwners(), (std::vector<uint32_t>{Hash("b.txt"), Hash("b.txt")}));

    ActionLog actions;
    Manager().SetActionDelegate(Hash("Act"), InputDelegate(&actions, &ActionLog::Handle));
    // The states stay with their own line's controls: Touch2 was bound for released only, so its
    // PRESSED is not delivered although the listener also takes pressed for Touch1.
    device->queued = {{137, InputEvent::PRESSED}, {138, InputEvent::RELEASED}, {138, InputEvent::PRESSED}};
    Manager().Update(0);
    EXPECT_EQ(actions.calls, (std::vector<std::string>{":Touch1 PRESSED", ":Touch2 RELEASED"}));
}

TEST_F(InputManagerTest, ConsumedEventReachesNoListener)
{
    ScriptedDevice* device = AddScripted();
    files->files["b.txt"] = "Act:Touch1,Touch2;pressed\n";
    ASSERT_TRUE(Manager().LoadBindings("b.txt"));
    ActionLog actions;
    Manager().SetActionDelegate(Hash("Act"), InputDelegate(&actions, &ActionLog::Handle));
    // Only Touch1 is consumed. The UI is offered both events, and taking the first does not hide
    // the second from the listeners.
    ui.consume = [](const InputEvent& e) { return e.GetCode() == 137; };
    device->queued = {{137, InputEvent::PRESSED}, {138, InputEvent::PRESSED}};
    Manager().Update(0);
    EXPECT_EQ(ui.offered, (std::vector<std::string>{"Touch1 PRESSED", "Touch2 PRESSED"}));
    EXPECT_EQ(actions.calls, (std::vector<std::string>{":Touch2 PRESSED"}));
}

// A listener goes when its last owner goes. Shared belongs to both files and outlives the removal
// of a.txt, and its codes are not split by file, so Touch1 still calls it.
TEST_F(InputManagerTest, RemoveListenersByOwnerKeepsOtherFilesBindings)
{
    ScriptedDevice* device = AddScripted();
    files->files["a.txt"] = "Shared:Touch1;pressed\nOnlyA:Touch2;pressed\n";
    files->files["b.txt"] = "Shared:Touch3;pressed\n";
    ASSERT_TRUE(Manager().LoadBindings("a.txt"));
    ASSERT_TRUE(Manager().LoadBindings("b.txt"));
    ActionLog actions;
    Manager().SetActionDelegate(Hash("Shared"), InputDelegate(&actions, &ActionLog::Handle));
    Manager().SetActionDelegate(Hash("OnlyA"), InputDelegate(&actions, &ActionLog::Handle));

    Manager().RemoveListeners(Hash("a.txt"));
    EXPECT_EQ(device->GetListenerCount(), 1u);
    device->queued = {{137, InputEvent::PRESSED}, {138, InputEvent::PRESSED}, {139, InputEvent::PRESSED}};
    Manager().Update(0);
    // The shared listener stays with all its codes; OnlyA is gone.
    EXPECT_EQ(actions.calls, (std::vector<std::string>{":Touch1 PRESSED", ":Touch3 PRESSED"}));

    // Owner 0 stands for all owners and removes every listener.
    Manager().RemoveListeners(0);
    EXPECT_EQ(device->GetListenerCount(), 0u);
    // Setting a delegate for an action without a listener does not create one, so the press below
    // calls nothing.
    Manager().SetActionDelegate(Hash("Shared"), InputDelegate(&actions, &ActionLog::Handle));
    actions.calls.clear();
    device->queued = {{137, InputEvent::PRESSED}};
    Manager().Update(0);
    EXPECT_TRUE(actions.calls.empty());
}

namespace
{

// A listener that calls back into the manager while the manager is still handing out the event
// that reached it.
struct Reentrant
{
    void Load(const InputEvent&) { answers.push_back(InputManager::GetInstance().LoadBindings("b.txt")); }
    // The count goes up after the removal. That works because the delegate's target is the test's
    // own object, which does not depend on the listeners just removed.
    void Unbind(const InputEvent&) { InputManager::GetInstance().RemoveListeners(0); ++calls; }
    std::vector<bool> answers;
    int calls = 0;
};

} // namespace

// The listener runs on the thread that is inside Update, so a load that waited for the pass to end
// would wait for itself. It has to return false and log the reason instead.
TEST_F(InputManagerTest, LoadFromInsideAListenerIsRefusedNotDeadlocked)
{
    ScriptedDevice* device = AddScripted();
    files->files["b.txt"] = "Act:Touch1;pressed\n";
    ASSERT_TRUE(Manager().LoadBindings("b.txt"));
    Reentrant r;
    Manager().SetActionDelegate(Hash("Act"), InputDelegate(&r, &Reentrant::Load));
    LogCapture log;
    device->queued = {{137, InputEvent::PRESSED}};
    Manager().Update(0);
    EXPECT_EQ(r.answers, std::vector<bool>{false});
    EXPECT_TRUE(log.Contains("inside the input pass"));
    // The manager is usable afterwards.
    EXPECT_TRUE(Manager().LoadBindings("b.txt"));
}

TEST_F(InputManagerTest, ListenerThatRemovesAllBindingsEndsTheWalkSafely)
{
    ScriptedDevice* device = AddScripted();
    files->files["b.txt"] = "A:Touch1;pressed\nB:Touch1;pressed\n";
    ASSERT_TRUE(Manager().LoadBindings("b.txt"));
    Reentrant r;
    Manager().SetActionDelegate(Hash("A"), InputDelegate(&r, &Reentrant::Unbind));
    Manager().SetActionDelegate(Hash("B"), InputDelegate(&r, &Reentrant::Unbind));
    // One press matches both A and B. The walk over the listeners must notice that the rest are
    // gone after the first call.
    device->queued = {{137, InputEvent::PRESSED}};
    Manager().Update(0);
    EXPECT_EQ(r.calls, 1); // B was removed by A's call before its turn
}

TEST_F(InputManagerTest, ConcurrentLoadAndUpdateExcludeEachOther)
{
    ScriptedDevice* device = AddScripted();
    files->files["b.txt"] = "Act:Touch1;pressed\n";
    std::atomic<bool> inLoad{false};
    std::atomic<bool> release{false};
    // Runs inside LoadFile on the loader thread and holds the load open until the test releases
    // it. The file has to exist, because the memory file system returns before the hook for a
    // missing one.
    files->beforeLoad = [&] {
        inLoad = true;
        while (!release)
        {
            std::this_thread::yield();
        }
    };
    // A plain bool is enough, since it is read only after join, which orders the loader's write
    // before the read.
    bool loaded = false;
    std::thread loader([&] { loaded = Manager().LoadBindings("b.txt"); });
    while (!inLoad)
    {
        std::this_thread::yield();
    }
    // Update must return at once rather than wait for the load: the load is released only further
    // down on this same thread.
    Manager().Update(0); // during the load: no frame
    EXPECT_EQ(device->updates, 0);
    release = true;
    loader.join();
    EXPECT_TRUE(loaded);
    // The hook refers to locals of this test, so it is taken off before they go out of scope.
    files->beforeLoad = nullptr;
    Manager().Update(0);
    EXPECT_EQ(device->updates, 1);
    EXPECT_EQ(device->GetListenerCount(), 1u);
}

// Checks the binding file in the source tree against the devices CreateDevices makes, first by the
// listeners on each device and then by pressing the keys for back and pause.
TEST_F(InputManagerTest, ShippedBindingsBindEveryGameAction)
{
    Manager().CreateDevices(14);
    ASSERT_EQ(Manager().GetDevices().size(), 3u);
    // Keys first: they reach the UI before the frame's touches can have it
    // take every later event of the frame.
    EXPECT_EQ(Manager().GetDevices()[0]->GetKind(), KeyboardDevice::Kind);
    EXPECT_EQ(Manager().GetDevices()[1]->GetKind(), 13u);
    EXPECT_EQ(Manager().GetDevices()[2]->GetKind(), 8u);
    EXPECT_EQ(KeyboardDevice::GetInstance(), Manager().GetDevices()[0]);
    EXPECT_EQ(TouchDevice::GetInstance(), Manager().GetDevices()[1]);

    // The fixture's file system is in memory, so the shipped file is read from the source tree and
    // stored there under the path the load asks for.
    std::FILE* f = std::fopen(PELVANE_SOURCE_DIR "/Data/Config/Input.txt", "rb");
    ASSERT_NE(f, nullptr);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
    {
        text.append(buffer, n);
    }
    std::fclose(f);
    files->files["Config/Input.txt"] = text;

    LogCapture log;
    ASSERT_TRUE(Manager().LoadBindings("Config/Input.txt"));
    // Any log line fails the test, so a misspelled name in the shipped file shows up here even if
    // the rest of its line still binds.
    EXPECT_TRUE(log.GetLines().empty());
    // Each device holds listeners of its own, so the whole set is looked up on every one.
    for (InputDevice* device : Manager().GetDevices())
    {
        for (int i = 0; i < 16; ++i)
        {
            // The action names count slots from 0 to 15, unlike the controls, which start at
            // Touch1.
            for (const char* action : {"TouchMove_X%d", "TouchMove_Y%d", "TouchDown_%d", "TouchReleased_%d"})
            {
                char name[32];
                std::snprintf(name, sizeof(name), action, i);
                EXPECT_NE(device->FindListener(Hash(name)), nullptr) << name;
            }
        }
        EXPECT_NE(device->FindListener(Hash("RegressMenu")), nullptr);
        EXPECT_NE(device->FindListener(Hash("ShowPauseMenu")), nullptr);
        // 16 slots with 4 names give 64, and the two menu actions make 66. The other two listeners
        // are not looked up by name here. Adding an action to the shipped file, or taking one out,
        // changes this number.
        EXPECT_EQ(device->GetListenerCount(), 68u);
    }

    // Back and pause: each of their keys and buttons reaches its action once.
    ActionLog back;
    back.current = "RegressMenu";
    ActionLog pause;
    pause.current = "ShowPauseMenu";
    Manager().SetActionDelegate(Hash("RegressMenu"), InputDelegate(&back, &ActionLog::Handle));
    Manager().SetActionDelegate(Hash("ShowPauseMenu"), InputDelegate(&pause, &ActionLog::Handle));
    struct Press
    {
        uint32_t code;
        ActionLog* reaches;
        ActionLog* other;
    };
    // KeyA + ('P' - 'A') is 1 + 15 = 16, the code of KeyP. MouseButton1 + 1 and + 2 are the right
    // and middle buttons.
    const Press presses[] = {
        {InputControl::KeyEscape, &back, &pause},          {InputControl::KeyBackspace, &back, &pause},
        {InputControl::MouseButton1 + 1, &back, &pause},   {InputControl::KeyA + ('P' - 'A'), &pause, &back},
        {InputControl::KeyPause, &pause, &back},           {InputControl::MouseButton1 + 2, &pause, &back},
    };
    for (const Press& p : presses)
    {
        back.calls.clear();
        pause.calls.clear();
        // The first frame sends PRESSED and DOWN, the second RELEASED and UP. Just one call may
        // come out of the four events, and it must be the PRESSED one, or holding a key would
        // repeat the action.
        KeyboardDevice::GetInstance()->ButtonInput(p.code, true);
        Manager().Update(0);
        KeyboardDevice::GetInstance()->ButtonInput(p.code, false);
        Manager().Update(0);
        ASSERT_EQ(p.reaches->calls.size(), 1u) << p.code;
        // rfind from position 0 can match only at the start, so this tests the prefix.
        EXPECT_EQ(p.reaches->calls[0].rfind(p.reaches->current + ":", 0), 0u) << p.code;
        EXPECT_NE(p.reaches->calls[0].find("PRESSED"), std::string::npos) << p.code;
        EXPECT_TRUE(p.other->calls.empty()) << p.code;
    }
    // Shutdown must also clear the current touch and keyboard devices. The fixture calls it again
    // in TearDown, so a second call with no devices left has to work.
    Manager().Shutdown();
    EXPECT_EQ(TouchDevice::GetInstance(), nullptr);
    EXPECT_EQ(KeyboardDevice::GetInstance(), nullptr);
}
