// The game's script commands: their registration, counts and kinds, the
// registry's count check, the simple commands, conditions in scripts, the
// screen stack, preloading, the swipe-list page selection, the delegate
// command's own count check and component property defaults.
#include "Game/App/Commands/DelegateUICommand.h"
#include "Game/App/Commands/GameScriptFunctions.h"
#include "Game/App/Commands/GameUICommandServices.h"
#include "Game/App/Commands/GameUICommands.h"

#include "Core/Shell/Device.h"
#include "Core/Math/Colour.h"
#include "Core/Vars/RegisteredVarHandle.h"
#include "Core/Vars/RegisteredVarRef.h"
#include "Core/Strings/StringHash.h"
#include "Core/Math/Vector2.h"
#include "Core/Math/Vector3.h"
#include "Game/Session/Sound/DrumRollTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Progress/SaveData.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "UI/Scripts/CommandScript.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Definitions/ComponentDefinition.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Definitions/PropertyDefinition.h"
#include "UI/Screens/ScreenFileConversion.h"
#include "UI/Scripts/ScriptTestSupport.h"
#include "UI/Animation/UIAnimation.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIScreenFile.h"
#include "UI/Values/UIValue.h"

#include "support/ReleaseWatch.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using KestUI::Component;
using KestUI::UIManager;
using Pelvane::AsciiString;
using Arguments = std::vector<AsciiString>;
using Strings = std::vector<std::string>;

namespace
{

// A device whose model name the test chooses.
class ModelDevice final : public Pelvane::IDevicePlatform
{
public:
    // Keeps the pointer and does not copy the text, so the model name must outlive the device. The
    // tests pass string literals.
    explicit ModelDevice(const char* modelName) : model(modelName) {}
    const char* GetPlatform() override { return "test"; }
    const char* GetPlatformString() override { return model; }
    const char* GetSystemVersion() override { return "1.0"; }
    const char* GetLanguage() override { return "en"; }
    const char* GetCountryCode() override { return "GB"; }
    const char* GetLocaleIdentifier() override { return "en_GB"; }
    bool IsTablet() override { return false; }
    bool IsRetina() override { return false; }
    bool IsFastHardware() override { return true; }
    bool CanUseDisplayLink() override { return false; }
    bool GetSharedDeviceId(std::string&) override { return false; }

    const char* model;
};

// The default services, except that preloading is only recorded.
class PreloadRecorder final : public GameUICommandServices
{
public:
    // Overrides the one service that Precache calls, so a test can see which names got through
    // without any screen being loaded. The name is copied into a std::string and keeps the
    // spelling it was given.
    void PreloadScreen(const AsciiString& name) override { preloaded.emplace_back(name.CStr()); }
    Strings preloaded;
};

// The UI manager started afresh for each test without a GL context, with the
// library's and the game's commands, a scratch folder mounted for screen
// files, the game's save data and an empty call record.
class GameUICommandsTest : public testing::Test
{
protected:
    // The manager is one object shared by all tests, so it is shut down first to drop what an
    // earlier test left. The commands are registered after Init, because a shutdown also lets go
    // of the commands.
    void SetUp() override
    {
        manager.Shutdown();
        KestUI::UIProjectConfig config;
        config.createsSimple2D = false;
        config.loadsDefaultTextures = false;
        manager.Init(config, "~iPad");
        ASSERT_NE(manager.GetRoot(), nullptr);
        RegisterGameUICommands(manager);
        ResetGameScriptFunctionState();
        GetGameCallRecord().Clear();

        folder = MountOnlyScratchFolder("kivastorel-uicommands");

        // The game's own save pointer is put aside and replaced by the fixture's empty SaveData,
        // so counters written by a test cannot reach another one.
        savedData = game_work.saveData;
        game_work.saveData = &save;
    }

    // The recorders and devices installed by address are locals of the test bodies and are already
    // gone when this runs. The pointers to them are therefore cleared here, before the next test
    // can follow them.
    void TearDown() override
    {
        game_work.saveData = savedData;
        SetGameUICommandServices(nullptr);
        SetGameCommandHandler(nullptr);
        Pelvane::Device::SetPlatform(nullptr);
        ResetGameScriptFunctionState();
        GetGameCallRecord().Clear();
        manager.Shutdown();
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
        std::error_code ignored;
        // The overload with an error code does not throw, so a scratch folder that cannot be
        // removed does not fail the test.
        std::filesystem::remove_all(folder, ignored);
    }

    // Goes through the manager, so its count check applies. The tests see three results: 0 for
    // done, 1 for a condition that skips its block, and 2 for a call refused because of its
    // argument count.
    int32_t Run(const char* name, const Arguments& arguments, Component* owner = nullptr)
    {
        return manager.ExecuteCommand(owner, name, arguments);
    }

    // Returns a copy, so a test compares plain strings and is not affected when the record is
    // cleared afterwards.
    static Strings Calls()
    {
        const auto& calls = GetGameCallRecord().GetCalls();
        return Strings(calls.begin(), calls.end());
    }

    // A component under parent (the root when null).
    template <typename T = Component>
    T* Add(const char* name, Component* parent = nullptr)
    {
        T* component = new T();
        // The component gets its name before it joins the tree, so the tree never holds it unnamed
        // and a path can find it as soon as Add returns.
        component->SetName(name);
        (parent != nullptr ? parent : manager.GetRoot())->AddChild(component);
        return component;
    }

    // A one-second animation of that name on the component.
    static void AddAnimation(Component* component, const char* name)
    {
        KestUI::UIAnimation* animation = component->AddAnimation(AsciiString(name), 0, AsciiString());
        // An ASSERT in a helper leaves only the helper, not the test that called it. The test goes
        // on without the animation and fails at its own checks.
        ASSERT_NE(animation, nullptr);
        // The tests run no UI updates after starting an animation, so one with a real length is
        // still playing when they ask about it.
        animation->ExtendDuration(1000);
    }

    // A disabled screen made here (it has no file) with one animation.
    KestUI::ComponentScreen* AddScreen(const char* name, const char* animation)
    {
        auto* screen = Add<KestUI::ComponentScreen>(name);
        // The screen is disabled from the start, so a later IsEnabled() can only be the work of
        // the command under test.
        screen->SetEnabled(false);
        AddAnimation(screen, animation);
        return screen;
    }

    // Compiles the screen XML into the scratch folder's
    // "UI/screens/<name>.uiscreen".
    void WriteScreen(const char* name, const char* xml)
    {
        // The XML passes through three forms before it is written: the parsed document, a
        // component description, and the compiled screen file whose bytes go to disk. Each step is
        // asserted, since the next one would work on incomplete data.
        TiXmlDocument document;
        document.Parse(xml);
        ASSERT_FALSE(document.Error()) << document.ErrorDesc();
        KestUI::ComponentDescription node;
        ASSERT_EQ(node.ReadXml(document.FirstChildElement(), 0), 1);
        KestUI::UIScreenFile screenFile;
        ASSERT_TRUE(KestUI::BuildScreenFile(node, screenFile));
        std::vector<uint8_t> bytes;
        screenFile.Write(bytes);
        const std::filesystem::path path = folder / "UI" / "screens" / (std::string(name) + ".uiscreen");
        std::filesystem::create_directories(path.parent_path());
        // Opened as binary so that no byte is changed as a line ending. The stream closes when the
        // helper returns, so the file is complete before a command loads it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    int32_t Lifetime(const char* name) const { return Counter(save.lifetimeCounters, name); }
    int32_t PerGame(const char* name) const { return Counter(save.gameCounters, name); }

    // The counters are keyed by the hash of their name. -999 means that no counter of that name
    // was ever made, which a result of 0 would not tell apart from a counter standing at 0.
    static int32_t Counter(const std::map<uint32_t, StatCounter>& counters, const char* name)
    {
        auto found = counters.find(Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name))));
        return found == counters.end() ? -999 : found->second.value;
    }

    UIManager& manager = UIManager::GetInstance();
    std::filesystem::path folder;
    SaveData save;
    SaveData* savedData = nullptr;
};

TEST(GameUICommandRegistrationTest, RegistersTheFortySevenCommandsInOrderWithTheirCountsAndKinds)
{
    // One row for each registered command, in the order of registration. The kinds are joined with
    // commas, "-" standing for no kinds at all and "(empty)" for a kind whose text is empty.
    struct Expected
    {
        const char* name;
        uint32_t minimum;
        uint32_t maximum; // 65535: no bound
        const char* kinds;
    };
    const Expected expected[] = {
        {"load", 0, 65535, "-"},
        {"ClearMenuItems", 0, 65535, "-"},
        {"SetUpdateMask", 1, 1, "String"},
        {"AchievementUpdate", 0, 65535, "-"},
        {"SetSaveData", 1, 4, "String,String,Bool,Bool"},
        {"StartGame", 1, 1, "Value"},
        {"ExternalLink", 1, 1, "Value"},
        {"ScreenStack", 1, 3, "Value,Screen,Animation"},
        {"Precache", 1, 1, "Screen"},
        {"ShowScreen", 1, 3, "Screen,Bool,Animation"},
        {"PauseGame", 1, 1, "Bool"},
        {"GameOption", 1, 2, "String,Value"},
        {"ParticleEffect", 2, 4, "Component,String,String,Number"},
        {"ParticleController", 2, 2, "Component,String"},
        {"DestroyParticleController", 1, 1, "String"},
        {"StopParticleEffect", 1, 1, "String"},
        {"CodeEffect", 1, 2, "String,Value"},
        {"StartCounter", 1, 2, "String,Bool"},
        {"FinishScoreMultiplierBoard", 0, 0, "-"},
        {"DrumRoll", 1, 1, "String"},
        {"WaveManager", 1, 1, "String"},
        {"ResultsBoard", 1, 2, "String,Component"},
        {"Music", 1, 1, "String"},
        {"LinkDataSource", 3, 65535, "String,Component,String,(empty)"},
        {"UnlinkDataSource", 1, 1, "String"},
        {"DataSourcePutCurrentPageToVars", 1, 2, "String,(empty)"},
        {"DataSourceRefreshSelectedPage", 1, 1, "String"},
        {"PlayCondAnim", 3, 4, "Component,String,Animation,Animation"},
        {"MultiplayerSetting", 2, 2, "String,Number"},
        {"Kobbleton", 1, 2, "String,String"},
        {"if", 1, 1, "String"},
        {"IfAnimPlaying", 2, 3, "Component,Animation,Bool"},
        {"ToyStoreBasket", 2, 2, "String,String"},
        {"Log", 1, 65535, "String"},
        {"ItemManager", 1, 1, "String"},
        {"SetTexture", 2, 2, "Component,String"},
        {"PurchaseIAP", 2, 2, "Number,(empty)"},
        {"PurchaseConsumable", 1, 2, "String,Bool"},
        {"NewsPost", 1, 1, "String"},
        {"IfItemPurchased", 1, 1, "String"},
        {"EnableFastForward", 1, 1, "Bool"},
        {"EffectsScreen", 1, 1, "String"},
        {"GameSound", 2, 2, "String,String"},
        {"EventTrigger", 1, 1, "String"},
        {"RunAnimAsFunc", 1, 2, "Component,String"},
        {"Swipie_SelectPage", 2, 2, "String,String"},
        {"CheckSales", 2, 3, "Component,String,Bool"},
    };
    // A command added to the game without a row here stops the build, so the table cannot fall
    // behind unnoticed.
    static_assert(std::size(expected) == kGameUICommandCount);

    ScriptTest::RecordingManager recorder;
    RegisterGameUICommands(recorder);
    // Fatal on purpose: the loop below indexes the recorded commands up to the full count.
    ASSERT_EQ(recorder.registered.size(), kGameUICommandCount);
    for (size_t i = 0; i < kGameUICommandCount; ++i)
    {
        const KestUI::IUICommand& command = *recorder.registered[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(std::string(command.GetName().CStr()), expected[i].name);
        EXPECT_STREQ(GameUICommandNames[i], expected[i].name);
        // Both bounds share one 32-bit number, the minimum in the low half and the maximum in the
        // high half. SetSaveData, with 1 to 4 arguments, gives 4 * 65536 + 1 = 262145.
        EXPECT_EQ(command.GetParameterCount() & 0xFFFFu, expected[i].minimum);
        EXPECT_EQ(command.GetParameterCount() >> 16, expected[i].maximum);
        EXPECT_EQ(ScriptTest::KindsOf(command, "-", "(empty)"), expected[i].kinds);
    }
    // The kind arrays are built once.
    uint32_t first = 0;
    uint32_t second = 0;
    // Compares the two pointers, not the texts: both calls must return the same array. Index 5 is
    // StartGame.
    EXPECT_EQ(recorder.registered[5]->GetParameterTypes(first), recorder.registered[5]->GetParameterTypes(second));
}

// Calls with too few and with too many arguments are both refused. The three checks after them
// look for traces: no recorded call, no "hits" counter, and an update mask that still has every
// bit set.
TEST_F(GameUICommandsTest, ACallOutsideTheCountsIsRefusedWithTwoAndNeverRuns)
{
    EXPECT_EQ(Run("Music", {"menu", "loud"}), 2);
    EXPECT_EQ(Run("EventTrigger", {}), 2);
    EXPECT_EQ(Run("StartGame", {"CLASSIC", "again"}), 2);
    EXPECT_EQ(Run("FinishScoreMultiplierBoard", {"x"}), 2);
    EXPECT_EQ(Run("SetSaveData", {"hits", "7", "true", "true", "extra"}), 2);
    EXPECT_EQ(Run("SetUpdateMask", {"5", "6"}), 2);
    EXPECT_EQ(Run("if", {}), 2);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Lifetime("hits"), -999);
    EXPECT_EQ(manager.GetActiveMask(), 0xFFFFFFFFu);

    // A command without an upper bound takes any number.
    EXPECT_EQ(Run("Log", {"a", "b", "c", "d", "e", "f", "g", "h", "i"}), 0);
    // All five arguments are accepted, but the call uses only the first four: "more" does not
    // appear in the record.
    EXPECT_EQ(Run("LinkDataSource", {"src", "list", "Type", "extra", "more"}), 0);
    EXPECT_EQ(Calls(), Strings{"CreateDataSource(src, list, Type, extra)"});
}

TEST_F(GameUICommandsTest, SimpleCommandsDoTheirWorkOrNothing)
{
    Component* button = Add("button", Add("menu"));
    struct Case
    {
        const char* command;
        Arguments arguments;
        // Chooses between the button and no owner at all. EffectsScreen needs the owner, because
        // the recorded call names the full path of the component that ran it.
        bool fromButton;
        int32_t result;
        Strings calls;
    };
    // Words are compared exactly: "Stop" ends the music, while "stop" is taken for the name of a
    // track. An optional argument that is left out reaches the call as an empty text, hence the ",
    // )" endings. For "if", the result 1 means the condition was false, and an empty expression
    // counts as false too.
    const Case cases[] = {
        {"Music", {"menuLoop"}, false, 0, {"PlayMusicTrack(menuLoop)"}},
        {"Music", {"Stop"}, false, 0, {"StopMenuMusic()"}},
        {"Music", {"stop"}, false, 0, {"PlayMusicTrack(stop)"}},
        {"LinkDataSource",
         {"store", "storeScreen.list", "ItemStore"},
         false,
         0,
         {"CreateDataSource(store, storeScreen.list, ItemStore, )"}},
        {"UnlinkDataSource", {"store"}, false, 0, {"DestroyDataSource(store)"}},
        {"DataSourcePutCurrentPageToVars", {"store"}, false, 0, {"PutDataSourcePageToVars(store, )"}},
        {"DataSourcePutCurrentPageToVars", {"store", "page_"}, false, 0, {"PutDataSourcePageToVars(store, page_)"}},
        {"DataSourceRefreshSelectedPage", {"store"}, false, 0, {"RefreshDataSourceSelectedPage(store)"}},
        {"EventTrigger", {"shop_opened"}, false, 0, {"SendAnalyticEvent(shop_opened)"}},
        {"EffectsScreen", {"ControlHand"}, true, 0, {"ShowMenuButtonHand(menu.button)"}},
        {"EffectsScreen", {"controlhand"}, true, 0, {}},
        {"Log", {"Score %d", "12"}, false, 0, {}},
        {"if", {"1"}, false, 0, {}},
        {"if", {"3 > 4"}, false, 1, {}},
        {"if", {""}, false, 1, {}},
        {"GameSound", {"Play", "Pause"}, false, 0, {}},
        {"ScreenStack", {"pop"}, false, 0, {}},
        {"ScreenStack", {"dig"}, false, 0, {}},
        // The other families' commands reach the handler with their texts.
        {"StartGame", {"CLASSIC"}, false, 0, {"StartGame(CLASSIC)"}},
        {"WaveManager", {"pause"}, false, 0, {"WaveManager(pause)"}},
        {"FinishScoreMultiplierBoard", {}, false, 0, {"FinishScoreMultiplierBoard()"}},
        {"CheckSales", {"store.item", "40002", "true"}, false, 0, {"CheckSales(store.item, 40002, true)"}},
        {"IfItemPurchased", {"40002"}, false, 1, {"IfItemPurchased(40002)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.command) + " " + (c.arguments.empty() ? "" : c.arguments[0].CStr()));
        // Cleared for every case, so the comparison below sees only the calls of this one command.
        GetGameCallRecord().Clear();
        EXPECT_EQ(Run(c.command, c.arguments, c.fromButton ? button : nullptr), c.result);
        EXPECT_EQ(Calls(), c.calls);
    }
}

TEST_F(GameUICommandsTest, DrumRollDrivesTheSessionsDrumRoll)
{
    // Before the session made its drum roll the command does nothing.
    game_work.drumRollTask = nullptr;
    EXPECT_EQ(Run("DrumRoll", {"Start"}), 0);

    // Without a sound pool no loop plays, but the roll takes each word.
    DrumRollTask drumRoll;
    // This points at a local object, so the pointer is set back to null at the end of the test,
    // before that object goes out of scope.
    game_work.drumRollTask = &drumRoll;
    GetGameCallRecord().Clear();
    EXPECT_EQ(Run("DrumRoll", {"Start"}), 0);
    EXPECT_FLOAT_EQ(drumRoll.volume, 0.5f);
    EXPECT_EQ(Run("DrumRoll", {"rampup"}), 0);
    // "rampup" is accepted with the result 0 but changes nothing. The same word in its exact
    // spelling sets rising to 1 below, so the zero here is due to the spelling alone.
    EXPECT_EQ(drumRoll.rising, 0u) << "the words are compared exactly";
    EXPECT_EQ(Run("DrumRoll", {"RampUp"}), 0);
    EXPECT_EQ(drumRoll.rising, 1u);
    EXPECT_EQ(Run("DrumRoll", {"Stop"}), 0);
    EXPECT_TRUE(Calls().empty()) << "the drum roll is not left to the game's command handler";
    game_work.drumRollTask = nullptr;
}

TEST_F(GameUICommandsTest, SetUpdateMaskClearMenuItemsAndLoadReachTheUIAndTheGame)
{
    EXPECT_EQ(Run("SetUpdateMask", {"5"}), 0);
    EXPECT_EQ(manager.GetActiveMask(), 5u);
    EXPECT_EQ(Run("SetUpdateMask", {"-1"}), 0);
    // The text is read as a signed number, and -1 has all 32 bits set, so every update group is
    // active again. The 5 before it left only bits 0 and 2.
    EXPECT_EQ(manager.GetActiveMask(), 0xFFFFFFFFu);

    {
        // Set up before the command runs and kept in its own block, so the watch is gone before
        // the screen part of the test begins.
        ReleaseWatch playfield;
        EXPECT_EQ(Run("ClearMenuItems", {"ignored"}), 0);
        EXPECT_TRUE(playfield.FruitReleased());
        EXPECT_TRUE(playfield.BombReleased());
    }

    WriteScreen("shop", "<screen Id=\"shop\" version=\"1.0.0.0\"><component type=\"ComponentTrigger\" Id=\"go\"/>"
                        "</screen>");
    // The counts allow a call without a name, and it loads nothing. Checking that first also
    // proves that the screen found below came from the call that names it.
    EXPECT_EQ(Run("load", {}), 0);
    EXPECT_EQ(manager.FindScreen("shop"), nullptr);
    EXPECT_EQ(Run("load", {"shop"}), 0);
    ASSERT_NE(manager.FindScreen("shop"), nullptr);
    EXPECT_TRUE(manager.FindScreen("shop")->IsEnabled());
    // A screen without a file still gives 0, so a script that names one carries on with its next
    // command.
    EXPECT_EQ(Run("load", {"nowhere"}), 0);
}

TEST_F(GameUICommandsTest, ShowScreenLoadsEnablesOrDisablesAndPlays)
{
    WriteScreen("shop", "<screen Id=\"shop\" version=\"1.0.0.0\"><component type=\"ComponentTrigger\" Id=\"go\"/>"
                        "</screen>");
    // Called with the name alone, so neither the flag nor the animation is given. A screen that is
    // not in the tree yet is loaded from its file, and later calls find it there and only switch
    // it.
    EXPECT_EQ(Run("ShowScreen", {"shop"}), 0);
    KestUI::ComponentScreen* shop = manager.FindScreen("shop");
    ASSERT_NE(shop, nullptr);
    EXPECT_TRUE(shop->IsEnabled()) << "loaded and kept enabled";
    EXPECT_EQ(Run("ShowScreen", {"shop", "False"}), 0);
    EXPECT_FALSE(shop->IsEnabled());
    EXPECT_EQ(Run("ShowScreen", {"shop", "TRUE"}), 0);
    EXPECT_TRUE(shop->IsEnabled());

    KestUI::ComponentScreen* pause = AddScreen("pauseScreen", "animateIn");
    // The screen begins disabled and "yes" leaves it so, even with an animation named. "TRUE"
    // enabled the shop above, so case does not matter but the word does.
    EXPECT_EQ(Run("ShowScreen", {"pauseScreen", "yes", "animateIn"}), 0);
    EXPECT_FALSE(pause->IsEnabled()) << "only \"true\" enables";
    EXPECT_EQ(Run("ShowScreen", {"pauseScreen", "true", "animateIn"}), 0);
    EXPECT_TRUE(pause->IsEnabled());
    EXPECT_TRUE(pause->IsAnimationPlaying(AsciiString("animateIn"), false));
    EXPECT_EQ(Run("ShowScreen", {"nowhere", "true", "animateIn"}), 0);
}

TEST_F(GameUICommandsTest, SetSaveDataTakesItsFlagsFromTheArgumentsGiven)
{
    struct Case
    {
        Arguments arguments;
        int32_t lifetime;
        int32_t perGame;
    };
    // The third argument picks the table: "true" in any case, or no third argument, writes the
    // lifetime counter, and anything else the per-game one. The fourth argument does not change
    // the table in these cases. A name without a value writes nothing.
    const Case cases[] = {
        {{"hits", "7"}, 7, -999},
        {{"hits", "7", "false"}, -999, 7},
        {{"hits", "7", "TRUE", "false"}, 7, -999},
        {{"hits", "7", "no", "true"}, -999, 7},
        {{"hits"}, -999, -999},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.arguments.size()) + " arguments");
        // A fresh SaveData for each case, so a 7 written by the case before cannot satisfy this
        // one.
        save = SaveData();
        EXPECT_EQ(Run("SetSaveData", c.arguments), 0);
        EXPECT_EQ(Lifetime("hits"), c.lifetime);
        EXPECT_EQ(PerGame("hits"), c.perGame);
    }

    // TearDown puts back the pointer saved in SetUp, so the null set here does not last beyond
    // this test.
    game_work.saveData = nullptr;
    EXPECT_EQ(Run("SetSaveData", {"hits", "9"}), 0) << "nothing without save data";
}

TEST_F(GameUICommandsTest, AchievementUpdateCountsATipAndItsFirstSighting)
{
    EXPECT_EQ(Run("AchievementUpdate", {"zenLearnings"}), 0);
    EXPECT_EQ(Run("AchievementUpdate", {"zenLearnings"}), 0);
    EXPECT_EQ(Run("AchievementUpdate", {"arcadeLearnings"}), 0);
    // Each tip counts every sighting, but "learnings" rises only at the first sighting of a tip.
    // Two zen calls and one arcade call give 2 and 1 for the tips, and 1 + 1 = 2 for "learnings".
    EXPECT_EQ(Lifetime("zenLearnings"), 2);
    EXPECT_EQ(Lifetime("arcadeLearnings"), 1);
    EXPECT_EQ(Lifetime("learnings"), 2);

    // A different spelling, an unknown tip and a call with no name at all each return 0 and leave
    // the counters as they were. No counter is made for the unknown tip.
    EXPECT_EQ(Run("AchievementUpdate", {"ZenLearnings"}), 0);
    EXPECT_EQ(Run("AchievementUpdate", {"bombLearnings"}), 0);
    EXPECT_EQ(Run("AchievementUpdate", {}), 0);
    EXPECT_EQ(Lifetime("zenLearnings"), 2) << "names are compared exactly";
    EXPECT_EQ(Lifetime("bombLearnings"), -999);
    EXPECT_EQ(Lifetime("learnings"), 2);
}

TEST_F(GameUICommandsTest, IfSkipsToElseWhenItsExpressionIsZero)
{
    struct Case
    {
        const char* expression;
        Strings calls;
    };
    const Case cases[] = {
        {"0", {"SendAnalyticEvent(else)"}},
        {"2-1", {"SendAnalyticEvent(then)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression);
        GetGameCallRecord().Clear();
        KestUI::CommandScript script;
        // The condition reports through its result: for "0" it returns 1 and the script jumps to
        // the else block, while "2-1" gives 1, which is not zero, so the first block runs and the
        // else block is passed over.
        script.AddCall(KestUI::UICommandCall(AsciiString("if"), {AsciiString(c.expression)}));
        script.AddCall(KestUI::UICommandCall(AsciiString("EventTrigger"), {AsciiString("then")}));
        script.AddCall(KestUI::UICommandCall(AsciiString("else"), {}));
        script.AddCall(KestUI::UICommandCall(AsciiString("EventTrigger"), {AsciiString("else")}));
        script.AddCall(KestUI::UICommandCall(AsciiString("endif"), {}));
        EXPECT_EQ(script.Run(), 1);
        EXPECT_EQ(Calls(), c.calls);
    }
}

TEST_F(GameUICommandsTest, IfAnimPlayingSkipsUnlessTheAnimationPlays)
{
    Component* menu = Add("menu");
    Component* fruit = Add("fruit", menu);
    AddAnimation(fruit, "spin");
    // The owner sits beside the fruit under the menu, so from here "parent.fruit" and "menu.fruit"
    // name the same component.
    Component* owner = Add("owner", menu);

    EXPECT_EQ(Run("IfAnimPlaying", {"menu.missing", "spin"}, owner), 1) << "a missing component skips";
    EXPECT_EQ(Run("IfAnimPlaying", {"parent.fruit", "spin"}, owner), 1) << "not playing";
    fruit->PlayAnimation(AsciiString("spin"), false);
    EXPECT_EQ(Run("IfAnimPlaying", {"parent.fruit", "spin"}, owner), 0) << "resolved relative to the owner";
    // The menu has no "spin" of its own. The answer comes from its child, and so the same question
    // with the recursion switched off in the next line gives 1.
    EXPECT_EQ(Run("IfAnimPlaying", {"menu", "spin"}, owner), 0) << "recursive by default";
    EXPECT_EQ(Run("IfAnimPlaying", {"menu", "spin", "false"}, owner), 1);
    EXPECT_EQ(Run("IfAnimPlaying", {"menu.fruit", "other"}, owner), 1);

    // In a script: the block after a skip does not run.
    KestUI::CommandScript script(owner);
    script.AddCall(
        KestUI::UICommandCall(AsciiString("IfAnimPlaying"), {AsciiString("menu.gone"), AsciiString("spin")}));
    script.AddCall(KestUI::UICommandCall(AsciiString("EventTrigger"), {AsciiString("ran")}));
    script.AddCall(KestUI::UICommandCall(AsciiString("endif"), {}));
    script.Run();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(GameUICommandsTest, PlayCondAnimPlaysTheAnimationOfTheCondition)
{
    struct Case
    {
        Arguments arguments;
        bool win;
        bool lose;
    };
    // With "this" the command starts at the banner, and the condition may be an expression such as
    // "5 > 2". If the chosen animation is left out or empty, nothing plays; the other one is not
    // used in its place.
    const Case cases[] = {
        {{"this", "1", "win", "lose"}, true, false},
        {{"this", "0", "win", "lose"}, false, true},
        {{"this", "0", "win"}, false, false},
        {{"this", "1", "", "lose"}, false, false},
        {{"results.banner", "5 > 2", "win", "lose"}, true, false},
        {{"results.gone", "1", "win", "lose"}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.arguments[0].CStr()) + " " + c.arguments[1].CStr());
        // The small tree is rebuilt for each case and destroyed at its end. No animation is still
        // playing from the case before, and "results" names only the new component.
        Component* results = Add("results");
        Component* banner = Add("banner", results);
        Component* star = Add("star", banner);
        // The animations belong to the star, a child of the banner that the command is pointed at,
        // so they can play only if the command reaches down into the children.
        AddAnimation(star, "win");
        AddAnimation(star, "lose");
        EXPECT_EQ(Run("PlayCondAnim", c.arguments, banner), 0);
        EXPECT_EQ(star->IsAnimationPlaying(AsciiString("win"), false), c.win) << "played recursively";
        EXPECT_EQ(star->IsAnimationPlaying(AsciiString("lose"), false), c.lose);
        manager.DestroyComponent(results);
    }
}

TEST_F(GameUICommandsTest, ScreenStackPopsTheLastPushedScreenWithItsAnimation)
{
    KestUI::ComponentScreen* first = AddScreen("first", "inFirst");
    KestUI::ComponentScreen* second = AddScreen("second", "inSecond");
    EXPECT_EQ(Run("ScreenStack", {"push", "first", "inFirst"}), 0);
    EXPECT_EQ(Run("ScreenStack", {"push", "second", "inSecond"}), 0);
    EXPECT_EQ(Run("ScreenStack", {"push", "first"}), 0) << "a push without its animation pushes nothing";
    // Pushing only remembers a screen and its animation. Neither screen is shown until it is
    // popped.
    EXPECT_FALSE(first->IsEnabled());
    EXPECT_FALSE(second->IsEnabled());

    // The second screen comes up first, last in and first out. Had the incomplete push above been
    // stored, this pop would have brought up "first" instead.
    EXPECT_EQ(Run("ScreenStack", {"pop"}), 0);
    EXPECT_TRUE(second->IsEnabled());
    EXPECT_TRUE(second->IsAnimationPlaying(AsciiString("inSecond"), false));
    EXPECT_FALSE(first->IsEnabled()) << "the first stays on the stack";

    EXPECT_EQ(Run("ScreenStack", {"pop"}), 0);
    EXPECT_TRUE(first->IsEnabled());
    EXPECT_TRUE(first->IsAnimationPlaying(AsciiString("inFirst"), false));

    // The screen is disabled by hand, so a pop that wrongly brought it up again from an empty
    // stack would show.
    first->SetEnabled(false);
    EXPECT_EQ(Run("ScreenStack", {"pop"}), 0) << "an empty stack";
    EXPECT_FALSE(first->IsEnabled());
}

TEST_F(GameUICommandsTest, PrecacheLoadsOnlyTheKnownScreensAndNeverOnTheFirstTablet)
{
    PreloadRecorder recorder;
    SetGameUICommandServices(&recorder);
    ModelDevice phone("iPhone 4S");
    // The device has to be in place before the first Precache, because the model is read then and
    // remembered.
    Pelvane::Device::SetPlatform(&phone);
    for (const char* name : {"mainscreen", "TOPBAR", "resultsScreen", "arcadeBoardScreen", "pauseScreen"})
    {
        EXPECT_EQ(Run("Precache", {name}), 0);
    }
    // Names are matched without regard to case and passed on as written, so "TOPBAR" keeps its
    // capitals. "mainscreen" and "pauseScreen" are not on the list and are dropped, still with the
    // result 0.
    EXPECT_EQ(recorder.preloaded, (Strings{"TOPBAR", "resultsScreen", "arcadeBoardScreen"}));

    // Forgets the remembered model, so the next Precache asks the new device. Without this the
    // phone's answer would still hold and the tablet would be allowed to preload.
    ResetGameScriptFunctionState();
    recorder.preloaded.clear();
    ModelDevice tablet("iPad");
    Pelvane::Device::SetPlatform(&tablet);
    EXPECT_EQ(Run("Precache", {"topBar"}), 0);
    Pelvane::Device::SetPlatform(&phone);
    // The phone is the current device again, yet nothing is preloaded: the answer taken from
    // "iPad" still holds.
    EXPECT_EQ(Run("Precache", {"resultsScreen"}), 0) << "the model is read once";
    EXPECT_TRUE(recorder.preloaded.empty());

    ResetGameScriptFunctionState();
    // "iPad 2" begins with the refused name but is allowed, so the whole model name is compared
    // and not just its beginning.
    ModelDevice laterTablet("iPad 2");
    Pelvane::Device::SetPlatform(&laterTablet);
    EXPECT_EQ(Run("Precache", {"topBar"}), 0);
    EXPECT_EQ(recorder.preloaded, Strings{"topBar"});
}

TEST_F(GameUICommandsTest, PreloadingLoadsTheScreenDisabledOnce)
{
    // No recorder is installed here, so the default service does the loading. A device that may
    // preload is needed, or the command would leave the screen alone.
    ModelDevice phone("iPhone 4S");
    Pelvane::Device::SetPlatform(&phone);
    WriteScreen("topBar", "<screen Id=\"topBar\" version=\"1.0.0.0\"><component type=\"ComponentTrigger\" "
                          "Id=\"go\"/></screen>");
    EXPECT_EQ(Run("Precache", {"topBar"}), 0);
    KestUI::ComponentScreen* topBar = manager.FindScreen("topBar");
    ASSERT_NE(topBar, nullptr);
    EXPECT_FALSE(topBar->IsEnabled());
    EXPECT_EQ(Run("Precache", {"topBar"}), 0);
    // The same pointer as before: a second request finds the screen already in the tree and
    // neither replaces it nor loads it again.
    EXPECT_EQ(manager.FindScreen("topBar"), topBar);
}

TEST_F(GameUICommandsTest, SwipieSelectPageActsOnlyForAPendingCartItem)
{
    Component* list = Add("list", Add("store"));
    // This variable carries the item waiting to be shown, and -1 means there is none. The command
    // reads it by name, so the test has to register it under exactly this name.
    Pelvane::RegisteredVarHandle<int> pushItem(AsciiString("lorrikCartPushItem"), -1);

    EXPECT_EQ(Run("Swipie_SelectPage", {"store.list", "1+2"}), 0);
    EXPECT_TRUE(Calls().empty()) << "-1: nothing";
    EXPECT_EQ(pushItem.Get(), -1);

    pushItem.Set(4);
    EXPECT_EQ(Run("Swipie_SelectPage", {"store.missing", "1+2"}), 0);
    EXPECT_TRUE(Calls().empty()) << "a missing list: nothing";
    // The waiting item is kept when the list cannot be found, so a later call with a valid list
    // can still use it.
    EXPECT_EQ(pushItem.Get(), 4);

    // The new button is a sibling of the list, which lets "parent.list" resolve from it. The page
    // is an expression: "1+2" asks for page 3. Afterwards the variable goes back to -1, so one
    // waiting item moves the list only once.
    EXPECT_EQ(Run("Swipie_SelectPage", {"parent.list", "1+2"}, Add("button", list->GetParent())), 0);
    EXPECT_EQ(Calls(), Strings{"SelectPageAfterAnimation(" + std::string(list->GetFullPath().CStr()) + ", 3, itemIn)"});
    EXPECT_EQ(pushItem.Get(), -1);

    // Removes the variable altogether, which is a different case from a variable holding -1. The
    // command must cope with a name that is not registered.
    pushItem.Destroy();
    GetGameCallRecord().Clear();
    EXPECT_EQ(Run("Swipie_SelectPage", {"store.list", "2"}), 0);
    EXPECT_TRUE(Calls().empty()) << "no variable: nothing";
}

TEST_F(GameUICommandsTest, SetTextureTakesARegisteredTextOrTheValue)
{
    Component* icon = Add("icon", Add("store"));
    // The property is made on the component itself with a known text, and the pointer is kept so
    // that the loop can reset and read it directly.
    auto* texture = icon->GetPropertyList(KestUI::UIPT_string).GetOrAdd<AsciiString>("texture", AsciiString("old"));
    Pelvane::RegisteredVarHandle<AsciiString> bladeIcon(AsciiString("bladeIcon"), AsciiString("blade_7.tex"));
    Pelvane::RegisteredVarHandle<AsciiString> noIcon(AsciiString("noIcon"), AsciiString());
    Pelvane::RegisteredVarHandle<int> count(AsciiString("count.tex"), 3);
    struct Case
    {
        Arguments arguments;
        const char* expected;
    };
    // A registered text variable of that name supplies the texture: "bladeIcon" gives
    // "blade_7.tex". "count.tex" is registered too, but as a number, so the argument itself is
    // used. An empty text, typed or read from a variable, leaves the old texture in place.
    const Case cases[] = {
        {{"store.icon", "fruit.tex"}, "fruit.tex"},
        {{"this", "bladeIcon"}, "blade_7.tex"},
        {{"store.icon", "count.tex"}, "count.tex"},
        {{"store.icon", "noIcon"}, "old"},
        {{"store.icon", ""}, "old"},
        {{"store.gone", "fruit.tex"}, "old"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments[1].CStr());
        // Put back before every case; otherwise the rows that expect "old" would see the texture
        // set by an earlier row.
        texture->SetValue(AsciiString("old"));
        EXPECT_EQ(Run("SetTexture", c.arguments, icon), 0);
        EXPECT_STREQ(texture->GetValue().CStr(), c.expected);
    }
}

TEST_F(GameUICommandsTest, RunAnimAsFuncRunsTheEventScriptsInOrderWithoutPlaying)
{
    Component* fruit = Add("fruit", Add("menu"));
    AddAnimation(fruit, "cut");
    // The event at 0.8 is added before the one at 0.2, so the order checked below must come from
    // the event times and not from the order of adding.
    fruit->AddAnimationEvent(AsciiString("cut"), 0.8f,
                             {KestUI::UICommandCall(AsciiString("EventTrigger"), {AsciiString("late")})});
    fruit->AddAnimationEvent(AsciiString("cut"), 0.2f,
                             {KestUI::UICommandCall(AsciiString("EventTrigger"), {AsciiString("early")})});

    // The animation name is optional for the count check, but without it there is nothing to run.
    // An unknown animation and an unknown component are passed over in the same way.
    EXPECT_EQ(Run("RunAnimAsFunc", {"menu.fruit"}), 0);
    EXPECT_EQ(Run("RunAnimAsFunc", {"menu.fruit", "missing"}), 0);
    EXPECT_EQ(Run("RunAnimAsFunc", {"menu.gone", "cut"}), 0);
    EXPECT_TRUE(Calls().empty());

    EXPECT_EQ(Run("RunAnimAsFunc", {"this", "cut"}, fruit), 0);
    EXPECT_EQ(Calls(), (Strings{"SendAnalyticEvent(early)", "SendAnalyticEvent(late)"}));
    // The scripts ran directly from the events. The animation itself was never started, so nothing
    // on the component moves.
    EXPECT_FALSE(fruit->IsAnimationPlaying(AsciiString("cut"), false));
}

TEST_F(GameUICommandsTest, TheBasketCommandOwnsItsEmailVariable)
{
    EXPECT_EQ(Pelvane::RegisteredVarRef(AsciiString("EmailAddressValid")).Resolve(), true);
    // Shut down in the middle of the test to show that the variable lives only as long as the
    // registered commands. TearDown shuts the manager down once more afterwards.
    manager.Shutdown();
    EXPECT_EQ(Pelvane::RegisteredVarRef(AsciiString("EmailAddressValid")).Resolve(), false);
}

// ---- DelegateUICommand ----------------------------------------------------------------

int delegateCalls = 0;

int32_t CountingDelegate(Component*, const Arguments& arguments)
{
    // The delegate is a plain function, so the count is kept outside it and set to zero before
    // each group of calls.
    ++delegateCalls;
    // The 10 is added so that even a call without arguments returns something other than 0, the
    // value a refused call gives.
    return static_cast<int32_t>(arguments.size()) + 10;
}

TEST(DelegateUICommandTest, ChecksItsCountsBeforeTheDelegateRuns)
{
    const Arguments none;
    const Arguments one{"a"};
    const Arguments two{"a", "b"};
    const Arguments three{"a", "b", "c"};
    const Arguments many(9, AsciiString("x"));

    DelegateUICommand any("any", KestUI::UICommandSignature(), DelegateUICommand::DelegateType(&CountingDelegate));
    // The high half is 65535, the mark for no upper bound, and the low half is a minimum of 0.
    EXPECT_EQ(any.GetParameterCount(), 0xFFFF0000u) << "no kinds: 0 to no bound";
    delegateCalls = 0;
    EXPECT_EQ(any.Execute(nullptr, none), 10);
    EXPECT_EQ(any.Execute(nullptr, many), 19);
    EXPECT_EQ(delegateCalls, 2);

    DelegateUICommand bounded("bounded", KestUI::UICommandSignature(1, "String", "Bool"),
                              DelegateUICommand::DelegateType(&CountingDelegate));
    // The signature states a minimum of 1, and its two kinds make the maximum 2: 2 * 65536 + 1 =
    // 131073.
    EXPECT_EQ(bounded.GetParameterCount(), 1u | (2u << 16));
    delegateCalls = 0;
    // Called directly, without the manager, a wrong count gives 0. The 2 seen in the tests above
    // is the manager's own refusal.
    EXPECT_EQ(bounded.Execute(nullptr, none), 0);
    EXPECT_EQ(bounded.Execute(nullptr, three), 0);
    EXPECT_EQ(delegateCalls, 0) << "outside the counts the delegate never runs";
    EXPECT_EQ(bounded.Execute(nullptr, one), 11);
    EXPECT_EQ(bounded.Execute(nullptr, two), 12);
    EXPECT_EQ(delegateCalls, 2);

    DelegateUICommand empty("empty", KestUI::UICommandSignature(0, "String"), DelegateUICommand::DelegateType());
    // One argument is within the counts, so the call gets as far as the delegate. With none bound
    // it returns 0 and calls nothing.
    EXPECT_EQ(empty.Execute(nullptr, one), 0);
    EXPECT_EQ(std::string(empty.GetName().CStr()), "empty");
}

// ---- SetComponentPropertyDefault --------------------------------------------------------

TEST_F(GameUICommandsTest, SetComponentPropertyDefaultParsesByThePropertysType)
{
    TiXmlDocument document;
    document.Parse("<componentDefinition>"
                   "<propertyDefinition name=\"flag\" type=\"bool\"/>"
                   "<propertyDefinition name=\"fontName\" type=\"string\"/>"
                   "<propertyDefinition name=\"offset\" type=\"vector3\"/>"
                   "<propertyDefinition name=\"size\" type=\"vector2\"/>"
                   "<propertyDefinition name=\"speed\" type=\"float\"/>"
                   "<propertyDefinition name=\"count\" type=\"int\"/>"
                   "<propertyDefinition name=\"tint\" type=\"colour\"/>"
                   "</componentDefinition>");
    ASSERT_FALSE(document.Error());
    // The definition is filled in by hand from the XML above, one property of each type, so the
    // test does not depend on any definition file.
    KestUI::ComponentDefinition* definition = manager.GetComponentDefinition("TestWidget");
    ASSERT_NE(definition, nullptr);
    definition->ReadXml(document.FirstChildElement());
    ASSERT_NE(definition->FindPropertyDefinition(AsciiString("fontName"), nullptr), nullptr);

    // "FLAG" and "fontname" differ in case from the names in the XML and must still find their
    // properties.
    SetComponentPropertyDefault("TestWidget", "FLAG", "True");
    SetComponentPropertyDefault("TestWidget", "fontname", "debugFont");
    SetComponentPropertyDefault("TestWidget", "offset", "1,2,3");
    SetComponentPropertyDefault("TestWidget", "size", "4,5");
    SetComponentPropertyDefault("TestWidget", "speed", "2.5");
    SetComponentPropertyDefault("TestWidget", "count", "42");
    SetComponentPropertyDefault("TestWidget", "tint", "10,20,30,40");
    // An unknown property and an unknown component are given on purpose: neither call may fail or
    // disturb the defaults already set.
    SetComponentPropertyDefault("TestWidget", "missing", "1");
    SetComponentPropertyDefault("NoSuchWidget", "flag", "True");

    // Looks the property up again by name each time. AsType then has to be given the type that the
    // XML declared for it.
    auto typed = [&](const char* name) { return definition->FindPropertyDefinition(AsciiString(name), nullptr); };
    EXPECT_TRUE(typed("flag")->HasDefault());
    EXPECT_TRUE(typed("flag")->AsType<bool>()->GetDefault());
    EXPECT_STREQ(typed("fontName")->AsType<AsciiString>()->GetDefault().CStr(), "debugFont");
    // The last part of the vector is checked, since it is right only if the text was split at both
    // commas. The two-part vector is checked by its y for the same reason.
    EXPECT_EQ(typed("offset")->AsType<Pelvane::Vector3>()->GetDefault().z, 3.0f);
    EXPECT_EQ(typed("size")->AsType<Pelvane::Vector2>()->GetDefault().y, 5.0f);
    EXPECT_EQ(typed("speed")->AsType<float>()->GetDefault(), 2.5f);
    EXPECT_EQ(typed("count")->AsType<int32_t>()->GetDefault(), 42);
    EXPECT_TRUE(typed("count")->HasDefault());
    const Pelvane::Colour tint = typed("tint")->AsType<Pelvane::Colour>()->GetDefault();
    // The expected colour comes from the UI's own parser, so the test needs no knowledge of how
    // the four numbers map to channels. The two objects are then compared byte by byte.
    const Pelvane::Colour parsed = KestUI::UIValue::ParseColour("10,20,30,40");
    EXPECT_EQ(std::memcmp(&tint, &parsed, sizeof(tint)), 0);
}

} // namespace
