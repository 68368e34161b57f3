// The versus and arcade HUD tasks on a HUD written by the test: bombs earned
// at each 250 points and thrown for 250, the meters' fill, the lead slider
// (a range of 0 included), the win counter, the "Versus" command leaving
// with its task, the arcade power-up meters' slots, and the winning
// indicator travelling to the leader's corner and going by name.
#include "Game/App/Hud/ArcadePowerUpMeterTask.h"
#include "Game/App/Components/ComponentSliderTexture.h"
#include "Game/App/Commands/DelegateUICommand.h"
#include "Game/App/Startup/GameSessionServices.h"
#include "Game/App/Commands/GameUICommandServices.h"
#include "Game/App/Startup/GameUISetup.h"
#include "Game/App/Commands/ResultsCommands.h"
#include "Game/App/Hud/ScoreTask.h"
#include "Game/App/Hud/VersusBombsTask.h"
#include "Game/App/Hud/WinningIndicatorTask.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/TextHelpers.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Waves/PowerUpManager.h"
#include "Core/Vars/RegisteredVarRef.h"
#include "HudFixture.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "UI/Components/Visual/ComponentTexture.h"
#include "UI/Components/DefinitionCheck.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using Pelvane::AsciiString;

namespace
{

// Powers and effects are looked up by the hash of their name, so the tests hash the same strings
// that they write into the XML.
uint32_t Hash(const std::string& name)
{
    return Pelvane::HashString(name.c_str(), static_cast<unsigned>(name.size()));
}

// The body goes between the tags unescaped, so it can hold further components. The type must be a
// name the UI manager has a creator for.
std::string Component(const char* type, const char* id, const std::string& body = "")
{
    return "<component type=\"" + std::string(type) + "\" Id=\"" + id + "\">" + body + "</component>";
}

// One side's bomb launcher: the button with its two animations, the meter
// fill and the count text.
std::string Launcher(const char* side)
{
    // The nesting produces the paths that Find() builds, such as redPlayer.deplyBombs.bombButton.
    // The group's spelling is part of the path and has to stay the same in both places.
    return HudFixture::Group(
        side, HudFixture::Group("deplyBombs",
                                HudFixture::Group("bombButton", HudFixture::Animation("bombs") +
                                                                    HudFixture::Animation("noBombs")) +
                                    Component("ComponentTexture", "bombMeterFill") + HudFixture::Text("bombCount")));
}

// Reads a property by name and casts it to the typed property without checking the type, so T must
// be the exact value type the component declared, such as float for "height".
template <typename T>
T Property(KestUI::Component* component, const char* name)
{
    KestUI::ComponentProperty* property = component->FindProperty(AsciiString(name));
    EXPECT_NE(property, nullptr) << name;
    // EXPECT_NE records the failure but goes on, and gtest's ASSERT macros can't be used in a
    // function that returns a value. The explicit return keeps a wrong name from ending the run in
    // a null access.
    if (property == nullptr)
        return T();
    return static_cast<KestUI::TypedComponentProperty<T>*>(property)->GetValue();
}

// The property must exist, and T is deduced from the argument: 80.0f picks float, where a plain 80
// would pick int and cast to the wrong property type.
template <typename T>
void SetProperty(KestUI::Component* component, const char* name, const T& value)
{
    static_cast<KestUI::TypedComponentProperty<T>*>(component->FindProperty(AsciiString(name)))->SetValue(value);
}

// Holds the score board and the bombs task that the tests share. The board must outlive the task,
// which listens to its score changes; the task itself is made by each test once its HUD is loaded.
class VersusHudTest : public HudFixture
{
protected:
    void SetUp() override
    {
        // Registered ahead of the base set-up so that the screens loaded later can name
        // ComponentSliderTexture as a component type.
        KestUI::UIManager::AddComponentRegistrar(RegisterSliderTextureCreator);
        HudFixture::SetUp();
        game_work.scoreBoard = &board;
        game_work.isGamePlaying.Set(true);
        // A class-wide reset, not one on an instance: a meter height kept from an earlier test's
        // HUD must not scale this test's meters.
        VersusBombsTask::ForgetMeterHeight();
    }

    void TearDown() override
    {
        // The task goes first, while the score board it listens to and the UI manager holding its
        // command are still there.
        bombs.reset();
        game_work.scoreBoard = nullptr;
        HudFixture::TearDown();
    }

    // Loads the two-player classic HUD with both launchers, then makes the task. The meters get
    // their full height of 80 before the task exists, since later fills are fractions of that
    // height.
    void StartClassic()
    {
        game_work.gameMode = 5;
        ASSERT_NE(LoadHud("ingameHudMultiLocalClassicScreen", Launcher("redPlayer") + Launcher("bluePlayer")),
                  nullptr);
        for (const char* side : {"redPlayer", "bluePlayer"})
            SetProperty(Find(side, "bombMeterFill"), "height", 80.0f);
        bombs = std::make_unique<VersusBombsTask>();
    }

    KestUI::Component* Find(const char* side, const char* name)
    {
        return manager.FindComponent(
            ("ingameHudMultiLocalClassicScreen." + std::string(side) + ".deplyBombs." + name).c_str());
    }

    // Passes exactly two arguments because the command ignores any other count; actions that need
    // no value get an empty one. The owner is the button whose animations a launch plays.
    int32_t Versus(const char* action, const char* value, KestUI::Component* owner = nullptr)
    {
        return manager.ExecuteCommand(owner, "Versus", {AsciiString(action), AsciiString(value)});
    }

    // Declared before the task so that it is destroyed after it, should the task still be there
    // when the fixture goes.
    ScoreTask board;
    std::unique_ptr<VersusBombsTask> bombs;
};

// A bomb is earned when the score rises into a higher step of 250, with steps rounded down. From
// -10 to 5 the step goes from -1 to 0 and earns one; division truncating towards zero would put
// both scores in step 0 and earn none. From 260 to 10 the step falls, which earns nothing.
TEST_F(VersusHudTest, EachCrossingOfAMultipleOf250EarnsOneBombAndTheMeterFillsOverEach250)
{
    StartClassic();
    const struct
    {
        int oldScore;
        int newScore;
        int earned;
        // The part of the current 250 already scored: 510 is 10 past 500, so 10 / 250, and exactly
        // 250 starts again at 0.
        float fill;
    } cases[] = {
        {240, 260, 1, 10.0f / 250.0f},
        {260, 10, 0, 10.0f / 250.0f},  // a thrown bomb
        {0, 5, 0, 5.0f / 250.0f},      // the first change of a game
        {-10, 5, 1, 5.0f / 250.0f},    // up through 0
        {490, 510, 1, 10.0f / 250.0f}, // through 500
        {100, 249, 0, 249.0f / 250.0f},
        {249, 250, 1, 0.0f},
    };
    KestUI::Component* fill = Find("redPlayer", "bombMeterFill");
    for (const auto& c : cases)
    {
        // The count runs on from row to row, so each row compares the difference and not the
        // total.
        const int32_t before = bombs->GetBombCount(1);
        KestUI::Component* button = Find("redPlayer", "bombButton");
        // Clears what an earlier row started, so a playing "bombs" animation can only come from
        // this row's change.
        button->StopAllAnimations(true);
        bombs->OnScoreChanged(c.oldScore, c.newScore, 1);
        EXPECT_EQ(bombs->GetBombCount(1) - before, c.earned) << c.oldScore << " -> " << c.newScore;
        EXPECT_EQ(button->IsAnimationPlaying(AsciiString("bombs"), false), c.earned == 1)
            << c.oldScore << " -> " << c.newScore;
        // The full height is remembered and not read back from the shrunken meter: the second row
        // again gives 80 * 10 / 250 = 3.2 although the property already stands at 3.2.
        EXPECT_FLOAT_EQ(Property<float>(fill, "height"), 80.0f * c.fill) << c.oldScore << " -> " << c.newScore;
        // The texture's vertical extent shrinks by the same fraction as the height, so the fill is
        // cropped and not squashed.
        EXPECT_FLOAT_EQ(Property<Pelvane::Vector2>(fill, "texCoordSize").y, c.fill);
    }
    // Player 2 had no score change here, so this one bomb is the one a new task gives each side.
    EXPECT_EQ(bombs->GetBombCount(2), 1) << "the other player's count is its own";
}

TEST_F(VersusHudTest, BombsComeFromTheScoreBoardsChangesAndTheCountShowsFromTwo)
{
    StartClassic();
    KestUI::Component* count = Find("bluePlayer", "bombCount");
    // Reset leaves each side with one bomb, which is the starting point for the count of two
    // below.
    Versus("reset", "");
    EXPECT_FALSE(count->GetEnabledValue()) << "one bomb: no count shown";
    // Gains are multiplied in two-player classic: 3 points make 30.
    board.SetScore(240, 2);
    // Goes through the board and not through OnScoreChanged, which proves that the task listens.
    // The 30 points take the score from 240 to 270, past 250, and add a second bomb to the first.
    board.AddScore(3, 2, false, false, false);
    ASSERT_EQ(board.GetScore(2), 270);
    EXPECT_EQ(bombs->GetBombCount(2), 2);
    EXPECT_TRUE(count->GetEnabledValue());
}

// A throw costs one bomb and 250 points, both taken from the side opposite the one named in the
// command. Without a bomb, neither the score nor the animations change.
TEST_F(VersusHudTest, ThrowingTheLastBombPlaysNoBombsAndHidesTheCountAndAnEmptySideThrowsNothing)
{
    StartClassic();
    Versus("reset", "");
    KestUI::Component* button = Find("redPlayer", "bombButton");
    KestUI::Component* count = Find("redPlayer", "bombCount");
    // SetScore doesn't report a change to the task: going from 0 to 300 passes 250, yet the side
    // still has only the bomb from the reset, and the throw below is its last.
    board.SetScore(300, 1);
    // With one bomb the count is hidden already, so it is switched on by hand to let the throw be
    // seen hiding it.
    count->SetEnabled(true);

    // Side 2 receives: player 1 pays.
    EXPECT_EQ(Versus("launchBomb", "2", button), 0);
    EXPECT_EQ(bombs->GetBombCount(1), 0);
    EXPECT_EQ(board.GetScore(1), 50);
    EXPECT_TRUE(button->IsAnimationPlaying(AsciiString("noBombs"), false));
    EXPECT_FALSE(count->GetEnabledValue());
    EXPECT_EQ(bombs->GetBombCount(1), 0) << "paying 250 keeps the step: no bomb back";

    // Stops the "noBombs" animation of the first throw, so the check after the second shows
    // whether the empty side started it again.
    button->StopAllAnimations(true);
    // The command also returns 0 when nothing is thrown, so the result doesn't tell whether a bomb
    // was launched; the score does.
    EXPECT_EQ(Versus("launchBomb", "2", button), 0);
    EXPECT_EQ(board.GetScore(1), 50) << "no bomb, no cost";
    EXPECT_FALSE(button->IsAnimationPlaying(AsciiString("noBombs"), false));

    // Side 1 receives: player 2 pays.
    EXPECT_EQ(Versus("launchBomb", "1", button), 0);
    EXPECT_EQ(bombs->GetBombCount(2), 0);
    // The cost is charged in full even when the score can't cover it, so a player at 0 ends at
    // -250.
    EXPECT_EQ(board.GetScore(2), -250);
}

// The position is 0.5 + (score 2 - score 1) / (2 * range), held within 0 to 1. With a range of
// 500, scores of 100 and 350 give 0.5 + 250 / 1000 = 0.75, and a lead of 600 would give 1.1 and
// stops at 1. A range of 0 or less can't be divided by meaningfully and leaves the slider in the
// middle.
TEST_F(VersusHudTest, TheLeadSliderFollowsPlayerTwosLeadWithinItsRange)
{
    game_work.gameMode = 4;
    ASSERT_NE(LoadHud("ingameHudMultiLocalZenScreen",
                      Group("middle", Component("ComponentSliderTexture", "slider"))),
              nullptr);
    auto* slider =
        static_cast<ComponentSliderTexture*>(manager.FindComponent("ingameHudMultiLocalZenScreen.middle.slider"));
    ASSERT_NE(slider, nullptr);
    bombs = std::make_unique<VersusBombsTask>();
    const struct
    {
        int32_t range;
        int32_t score1;
        int32_t score2;
        float position;
    } cases[] = {
        {500, 0, 0, 0.5f},     {500, 600, 0, 0.0f}, {500, 0, 600, 1.0f},  {500, 100, 350, 0.75f},
        {500, 300, 50, 0.25f}, {0, 50, 0, 0.5f},    {-20, 0, 50, 0.5f},   {1, 0, 1, 1.0f},
    };
    for (const auto& c : cases)
    {
        slider->SetGameScale(c.range);
        // A value outside 0 to 1 that the task can't produce, so a position left from the previous
        // check can't pass as a fresh answer.
        slider->SetScalePos(-1.0f);
        board.SetScore(c.score1, 1);
        board.SetScore(c.score2, 2);
        // Either player's change gives the same answer.
        bombs->OnScoreChanged(0, c.score1, 1);
        // The call carries just one player's score, yet the expected position depends on both, so
        // the scores have to come from the board. The old score of 0 passed in plays no part in
        // the result.
        EXPECT_FLOAT_EQ(slider->GetScalePos(), c.position) << c.range << " " << c.score1 << " " << c.score2;
        slider->SetScalePos(-1.0f);
        bombs->OnScoreChanged(0, c.score2, 2);
        EXPECT_FLOAT_EQ(slider->GetScalePos(), c.position) << c.range << " " << c.score1 << " " << c.score2;
    }
}

// The component has the slider's name but is a plain texture. The task has to check the type
// before using it as a slider, or it would write through a wrong cast.
TEST_F(VersusHudTest, ASliderOfAnotherTypeIsLeftAlone)
{
    game_work.gameMode = 6;
    ASSERT_NE(LoadHud("ingameHudOnlineScreen", Group("middle", Component("ComponentTexture", "slider"))), nullptr);
    bombs = std::make_unique<VersusBombsTask>();
    KestUI::Component* slider = manager.FindComponent("ingameHudOnlineScreen.middle.slider");
    const Pelvane::Vector3 before = Property<Pelvane::Vector3>(slider, "position");
    bombs->OnScoreChanged(0, 400, 1);
    // Confirms the premise: this type has no "scalePos" for the task to set.
    EXPECT_EQ(slider->FindProperty(AsciiString("scalePos")), nullptr);
    EXPECT_FLOAT_EQ(Property<Pelvane::Vector3>(slider, "position").x, before.x);
}

// The rows build on each other, since nothing clears the wins between them. Only winners 1 and 2
// add a win; -1, 0 and 3 leave both counts as they were.
TEST_F(VersusHudTest, WinsCountTheWinnersSideAndADrawCountsNothing)
{
    bombs = std::make_unique<VersusBombsTask>();
    const struct
    {
        int winner;
        int wins1;
        int wins2;
    } cases[] = {{1, 1, 0}, {2, 1, 1}, {-1, 1, 1}, {0, 1, 1}, {3, 1, 1}, {2, 1, 2}};
    for (const auto& c : cases)
    {
        // CountWin takes no argument and reads the winner from this variable, so it has to be set
        // first.
        game_work.gameOverWinner.Set(c.winner);
        bombs->CountWin();
        EXPECT_EQ(bombs->GetWins(1), c.wins1) << "winner " << c.winner;
        EXPECT_EQ(bombs->GetWins(2), c.wins2) << "winner " << c.winner;
    }
    Versus("clearWinLoss", "");
    EXPECT_EQ(bombs->GetWins(1), 0);
    EXPECT_EQ(bombs->GetWins(2), 0);
}

TEST_F(VersusHudTest, TheVersusCommandLivesAndLeavesWithItsTask)
{
    bombs = std::make_unique<VersusBombsTask>();
    ASSERT_NE(bombs->GetCommand(), nullptr);
    EXPECT_EQ(manager.FindCommand("Versus"), bombs->GetCommand());
    // Two arguments exactly.
    game_work.gameOverWinner.Set(1);
    bombs->CountWin();
    // With a single argument the command does nothing, so the win counted just before must still
    // be there.
    manager.ExecuteCommand(nullptr, "Versus", {AsciiString("clearWinLoss")});
    EXPECT_EQ(bombs->GetWins(1), 1);

    // A second task finds the name taken: it keeps no command of its own,
    // and leaving does not take the first one's.
    auto second = std::make_unique<VersusBombsTask>();
    EXPECT_EQ(second->GetCommand(), nullptr);
    second.reset();
    ASSERT_NE(manager.FindCommand("Versus"), nullptr);

    bombs.reset();
    EXPECT_EQ(manager.FindCommand("Versus"), nullptr);
    // With the task gone the name has no command behind it, and running it must simply have no
    // effect.
    Versus("clearWinLoss", "");
    board.AddScore(10, 1, false, false, false); // nobody listens any more

    // The manager going first deletes the command it holds: the task then
    // leaves without deleting it again (the address checker sees that).
    bombs = std::make_unique<VersusBombsTask>();
    manager.Shutdown();
    bombs.reset();
}

// No bombs task is made here: the name variables belong to the class and can be resolved by name
// without one. The references are bound before the name is set, so reading "Blue" shows that they
// follow the variable and don't hold a copy.
TEST_F(VersusHudTest, ThePlayerNamesArePublishedFromTheStart)
{
    Pelvane::RegisteredVarRef first;
    Pelvane::RegisteredVarRef second;
    first.SetName(AsciiString("playerName1"));
    second.SetName(AsciiString("playerName2"));
    ASSERT_TRUE(first.Resolve());
    ASSERT_TRUE(second.Resolve());
    EXPECT_EQ(first.GetString(), AsciiString(""));
    VersusBombsTask::GetPlayerNameVariable(2).Set(AsciiString("Blue"));
    EXPECT_EQ(second.GetString(), AsciiString("Blue"));
    // The variable outlives the test, so the name is put back for the tests that follow.
    VersusBombsTask::GetPlayerNameVariable(2).Set(AsciiString(""));
}

// ---- The arcade power-up meters

std::string MeterSlot(const char* id)
{
    // The caption is a child named "text" of the slot's texture, where Caption() looks for it.
    return Component("ComponentTexture", id, HudFixture::Text("text"));
}

// Runs the meters as the session creates them, with powers from a small list of its own. The
// manager is a singleton, so the powers and the list have to be removed again after each test.
class PowerUpMeterTest : public VersusHudTest
{
protected:
    void SetUp() override
    {
        VersusHudTest::SetUp();
        game_work.gameMode = 2;
        // The in and out animations of the three slots sit on the screen itself and not on the
        // slots, which is why Playing() asks the screen.
        std::string animations;
        for (int slot = 1; slot <= 3; ++slot)
            animations += Animation(("powerup" + std::to_string(slot) + "in").c_str()) +
                          Animation(("powerup" + std::to_string(slot) + "out").c_str());
        ASSERT_NE(LoadHud("ingameHudArcadeScreen",
                          Group("top", Group("arcadeTop", MeterSlot("powerup1") + MeterSlot("powerup2") +
                                                              MeterSlot("powerup3"))) +
                              animations),
                  nullptr);
        // No power here lasts longer than 5 seconds, so running 6 seconds ends them. "mystery" is
        // a valid power for which the meters have no caption row.
        TiXmlDocument document;
        document.Parse("<powerInfoFile>"
                       "<power name=\"freeze\"><time_mod length=\"5\"/></power>"
                       "<power name=\"frenzy\"><time_mod length=\"5\"/></power>"
                       "<power name=\"double\"><time_mod length=\"2\"/></power>"
                       "<power name=\"mystery\"><time_mod length=\"5\"/></power>"
                       "</powerInfoFile>");
        ASSERT_NE(document.RootElement(), nullptr);
        powers.ReadPowerList(*document.RootElement());
        // The session makes its own score board.
        game_work.scoreBoard = nullptr;
        ASSERT_TRUE(app.CreateSessionTasks(list));
        meters = static_cast<ArcadePowerUpMeterTask*>(game_work.powerUpMeters);
        ASSERT_NE(meters, nullptr);
    }

    void TearDown() override
    {
        // Running powers are dropped first, while the meters and the power list still exist; the
        // session's tasks go next and the list after them.
        powers.Reset(0);
        app.DestroySessionTasks();
        list.DeleteAll();
        powers.UnloadPowerList();
        VersusHudTest::TearDown();
    }

    bool Playing(const char* animation)
    {
        return manager.FindScreen("ingameHudArcadeScreen")->IsAnimationPlaying(AsciiString(animation), true);
    }

    KestUI::ComponentText* Caption(int slot)
    {
        return TextAt(("ingameHudArcadeScreen.top.arcadeTop.powerup" + std::to_string(slot) + ".text").c_str());
    }

    // Updates only the power-up manager and not the task list, so a meter that leaves during this
    // call was sent away by the end of a power and not by its own update. The steps are whole
    // frames, so the time run can pass the requested seconds by up to a frame.
    void RunPowers(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f)
            powers.Update(1.0f / 60.0f);
    }

    PowerUpManager& powers = PowerUpManager::GetInstance();
    GameSessionServices app;
    TaskList list;
    // Not owned: the session's tasks hold it, and it is invalid once they are destroyed in
    // TearDown.
    ArcadePowerUpMeterTask* meters = nullptr;
};

// Each power takes the next free slot in order of activation. Meters aren't taken away one by one,
// so slots stay in use until no power runs; then they leave together and numbering starts again at
// 1.
TEST_F(PowerUpMeterTest, PowersTakeTheNextSlotsAndLeaveTogetherWhenTheLastEnds)
{
    powers.ActivatePower(Hash("freeze"), {}, nullptr);
    powers.ActivatePower(Hash("frenzy"), {}, nullptr);
    EXPECT_EQ(meters->GetShownCount(), 2);
    EXPECT_TRUE(Playing("powerup1in"));
    EXPECT_TRUE(Playing("powerup2in"));
    EXPECT_EQ(Caption(1)->GetText(), AsciiString("GAME_TEXTURE_43"));
    // The caption is a text key and not the words themselves, so the text has to be marked for
    // localising.
    EXPECT_TRUE(Caption(1)->GetLocaliseText());
    EXPECT_EQ(Property<Pelvane::Colour>(Caption(1), "insideColour"), (Pelvane::Colour{133, 64, 18, 255}));
    EXPECT_EQ(Caption(2)->GetText(), AsciiString("GAME_TEXTURE_45"));
    EXPECT_EQ(Property<Pelvane::Colour>(Caption(2), "strokeColour"), (Pelvane::Colour{39, 238, 255, 255}));

    // An end while another power runs leaves every meter up.
    meters->HidePower(Hash("freeze"));
    EXPECT_EQ(meters->GetShownCount(), 2);
    EXPECT_FALSE(Playing("powerup2out"));

    // Both powers last 5 seconds and started together, so 6 seconds end the two of them.
    RunPowers(6.0f);
    ASSERT_EQ(powers.CountRunningPowers(), 0);
    EXPECT_TRUE(Playing("powerup2out"));
    EXPECT_EQ(meters->GetShownCount(), 0);

    // The next power takes slot 1 again; one without a row keeps the slot
    // as it was dressed.
    manager.FindScreen("ingameHudArcadeScreen")->StopAllAnimations(true);
    powers.ActivatePower(Hash("mystery"), {}, nullptr);
    EXPECT_EQ(meters->GetShownCount(), 1);
    EXPECT_TRUE(Playing("powerup1in"));
    EXPECT_EQ(Caption(1)->GetText(), AsciiString("GAME_TEXTURE_43"));
}

// The timed powers of the shipped list by their names: each gets its own
// meter, and a lone power's meter leaves when it ends.
TEST_F(PowerUpMeterTest, EveryTimedPowerOfTheListGetsItsMeterAndALonePowersMeterLeaves)
{
    const struct
    {
        const char* power;
        const char* caption;
    } rows[] = {{"freeze", "GAME_TEXTURE_43"}, {"frenzy", "GAME_TEXTURE_45"}, {"double", "GAME_TEXTURE_46"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.power);
        // The previous row leaves "powerup1out" behind; stopping it makes the check at the end of
        // this row its own.
        manager.FindScreen("ingameHudArcadeScreen")->StopAllAnimations(true);
        powers.ActivatePower(Hash(row.power), {}, nullptr);
        // Slot 1 is free again in each row, because the row before ended its only power and hid
        // its meter.
        ASSERT_EQ(meters->GetShownCount(), 1);
        EXPECT_EQ(Caption(1)->GetText(), AsciiString(row.caption));
        RunPowers(6.0f);
        ASSERT_EQ(powers.CountRunningPowers(), 0);
        EXPECT_EQ(meters->GetShownCount(), 0) << "a lone power's meter stayed";
        EXPECT_TRUE(Playing("powerup1out"));
    }
}

// ---- The winning indicator

class WinningIndicatorTest : public VersusHudTest
{
protected:
    void SetUp() override
    {
        VersusHudTest::SetUp();
        // The corners go from viewport pixels to virtual units.
        Pelvane::RenderDeviceGLES::GetInstance().SetSize(480, 320);
        // The projection matches the 480 x 320 device, so one UI pixel is one virtual unit and the
        // marker at 240, 160 sits in the middle of the screen.
        manager.SetProjection(480.0f, 320.0f);
        game_work.gameMode = 6;
        ASSERT_NE(LoadHud("ingameHudOnlineScreen",
                          Group("middle", Group("marker", "") + Animation("RedWinning") + Animation("BlueWinning"))),
                  nullptr);
        marker = static_cast<KestUI::ComponentVisual*>(manager.FindComponent("ingameHudOnlineScreen.middle.marker"));
        ASSERT_NE(marker, nullptr);
        marker->SetPosition(Pelvane::Vector3{240.0f, 160.0f, 0.0f});
        marker->SetSize(40.0f, 30.0f);
        marker->Update(0.0f);
        // Two endless effects: one to follow, one for the marker.
        std::string body = "<particleTemplate name=\"still\"><life>600</life></particleTemplate>";
        for (const char* effect : {"onlineStars", "multi_winning_2"})
            body += "<emitter name=\"" + std::string(effect) +
                    "\"><particleSet name=\"still\"><time start=\"0\" stop=\"0\"/>"
                    "<particleNumber init=\"1\" perSec=\"5\"/><velocity min=\"0 0 0\" max=\"0 0 0\"/>"
                    "</particleSet></emitter>";
        std::filesystem::create_directories(folder / "particles");
        std::ofstream(folder / "particles" / "particles.xml")
            << "<particle_file><body>" << body << "</body></particle_file>";
        ASSERT_TRUE(particles.Load("particles", "particles/particles.xml"));
        // Installs the handlers for the particle commands that the tests send through Run().
        InstallResultsCommands();
    }

    void TearDown() override
    {
        // Deleting an indicator also stops its effects, so the tasks have to go before the
        // particle manager is released.
        TaskList::GetInstance().DeleteAll();
        RemoveResultsCommands();
        particles.Release();
        VersusHudTest::TearDown();
    }

    // The indicator finds the effect it follows by id, and a spawned effect doesn't carry its
    // name's hash by itself, so the id is set here. The result is null if the effect can't be
    // spawned.
    ParticleEffectInstance* SpawnFollowed()
    {
        ParticleEffectInstance* stars = particles.SpawnEffect(Hash("onlineStars"), nullptr, false);
        if (stars != nullptr)
            stars->id = Hash("onlineStars");
        return stars;
    }

    // Through the game's command handler, as a script's command goes.
    static void Run(const char* command, const std::vector<AsciiString>& arguments)
    {
        GetGameCommandHandler().Execute(AsciiString(command), nullptr, arguments);
    }

    ParticleManager& particles = ParticleManager::GetInstance();
    KestUI::ComponentVisual* marker = nullptr;
};

// The followed effect stays hidden while the scores are level. A lead sets the target corner, the
// effect moves there at 60 units a second, and the marker effect appears on arrival. When the
// scores are level again the effect goes back to P0 and hides.
TEST_F(WinningIndicatorTest, TheEffectTravelsToTheLeadersCornerAt60PerSecondThenTheMarkerShows)
{
    ParticleEffectInstance* stars = SpawnFollowed();
    ASSERT_NE(stars, nullptr);
    Run("ParticleController",
                           {AsciiString("ingameHudOnlineScreen.middle.marker"), AsciiString("onlineStars")});
    ASSERT_EQ(WinningIndicatorTask::GetIndicators().size(), 1u);
    WinningIndicatorTask& indicator = *WinningIndicatorTask::GetIndicators()[0];
    ASSERT_EQ(indicator.GetFollowedEffect(), stars);
    EXPECT_EQ(stars->active, 0) << "hidden until a side leads";
    ASSERT_NE(indicator.GetMarker(), nullptr);
    EXPECT_EQ(indicator.GetMarker()->active, 0);

    // P2 lies up and left of the component's corner.
    const Pelvane::Vector3 p0 = indicator.GetPoint(0);
    const Pelvane::Vector3 p2 = indicator.GetPoint(2);
    EXPECT_LT(p2.x, p0.x);
    EXPECT_GT(p2.y, p0.y);
    // Starts the effect exactly at P0, so the distance covered in the first step can be measured
    // from there.
    stars->position[0] = p0.x;
    stars->position[1] = p0.y;
    stars->position[2] = p0.z;

    board.SetScore(10, 1);
    const float distance = std::hypot(p2.x - p0.x, p2.y - p0.y);
    // The first step covers 0.6 units, so a longer way guarantees that the effect is still
    // travelling when it is checked.
    ASSERT_GT(distance, 1.0f);
    // 60 units a second for 0.01 seconds gives the 0.6 units expected below.
    indicator.Update(0.01f);
    EXPECT_EQ(indicator.GetTarget(), 2);
    EXPECT_EQ(stars->active, 1);
    EXPECT_NEAR(std::hypot(stars->position[0] - p0.x, stars->position[1] - p0.y), 0.6f, 1e-3f);
    EXPECT_TRUE(marker->GetParent()->IsAnimationPlaying(AsciiString("RedWinning"), true));
    EXPECT_EQ(indicator.GetMarker()->active, 0) << "on the way";

    // At 60 units a second each frame covers 1 unit. The limit of 1000 frames exceeds the diagonal
    // of a 480 x 320 screen, about 577, and ends the loop if the effect never arrives.
    for (int frame = 0; frame < 1000 && indicator.GetMarker()->active == 0; ++frame)
        indicator.Update(1.0f / 60.0f);
    // The last step must stop on the corner itself and not run past it, so the position is
    // compared with P2 directly.
    EXPECT_FLOAT_EQ(stars->position[0], p2.x);
    EXPECT_FLOAT_EQ(stars->position[1], p2.y);
    EXPECT_EQ(indicator.GetMarker()->active, 1);
    EXPECT_FLOAT_EQ(indicator.GetMarker()->position[0], p2.x);

    // Level again: back to P0, hidden on arrival.
    board.SetScore(10, 2);
    for (int frame = 0; frame < 1000 && stars->active == 1; ++frame)
        indicator.Update(1.0f / 60.0f);
    EXPECT_EQ(indicator.GetTarget(), 0);
    EXPECT_FLOAT_EQ(stars->position[0], p0.x);
    EXPECT_EQ(stars->active, 0);
}

TEST_F(WinningIndicatorTest, DestroyingByNameEndsOnlyTheMatchingIndicators)
{
    SpawnFollowed();
    Run("ParticleController",
                           {AsciiString("ingameHudOnlineScreen.middle.marker"), AsciiString("onlineStars")});
    ASSERT_EQ(WinningIndicatorTask::GetIndicators().size(), 1u);
    TaskList& tasks = TaskList::GetInstance();

    Run("DestroyParticleController", {AsciiString("noSuchEffect")});
    EXPECT_EQ(WinningIndicatorTask::GetIndicators().size(), 1u);
    // A finished task is only removed by an update, so the list is run once before counting; the
    // unmatched name must not have ended this one.
    tasks.Update(1.0f / 60.0f);
    EXPECT_EQ(tasks.GetCount(), 1u);

    Run("DestroyParticleController", {AsciiString("onlineStars")});
    // The indicator leaves the list of indicators at once, while its task stays in the task list
    // until the next update.
    EXPECT_TRUE(WinningIndicatorTask::GetIndicators().empty());
    tasks.Update(1.0f / 60.0f);
    EXPECT_EQ(tasks.GetCount(), 0u);
    EXPECT_EQ(particles.FindEffectInstance(Hash("onlineStars")), nullptr) << "the followed effect stopped";
    EXPECT_EQ(particles.GetLiveInstanceCount(), 0);
}

// The command adds its task before the component is known to be missing. That task never joins the
// indicators, and the first update removes it along with the marker effect it had made.
TEST_F(WinningIndicatorTest, AMissingComponentStillMakesATaskThatGoesAtItsFirstUpdate)
{
    TaskList& tasks = TaskList::GetInstance();
    Run("ParticleController", {AsciiString("nowhere.at.all"), AsciiString("onlineStars")});
    EXPECT_EQ(tasks.GetCount(), 1u);
    EXPECT_TRUE(WinningIndicatorTask::GetIndicators().empty());
    tasks.Update(1.0f / 60.0f);
    EXPECT_EQ(tasks.GetCount(), 0u);
    EXPECT_EQ(particles.GetLiveInstanceCount(), 0) << "its marker went with it";
}

// The game's UI stops what the screens started under a name, followed or
// not, and leaves the rest running.
TEST_F(WinningIndicatorTest, TheGameUIStopsEveryEffectOfTheNameAndItsIndicators)
{
    const AsciiString at("ingameHudOnlineScreen.middle.marker");
    ASSERT_NE(SpawnFollowed(), nullptr);
    // Two effects share one id and one indicator is made, so stopping by name has to reach the
    // effect that no indicator follows as well.
    ASSERT_NE(SpawnFollowed(), nullptr);
    Run("ParticleController", {at, AsciiString("onlineStars")});
    // The third argument is the name under which this effect can be found, so it doesn't share an
    // id with the effects being stopped.
    Run("ParticleEffect", {at, AsciiString("multi_winning_2"), AsciiString("keptEffect")});
    ASSERT_NE(particles.FindEffectInstance(Hash("keptEffect")), nullptr);
    ASSERT_EQ(WinningIndicatorTask::GetIndicators().size(), 1u);

    ASSERT_TRUE(InstallGameUI());
    GetGameUI().StopUIParticleEffects("onlineStars");
    RemoveGameUI();

    EXPECT_EQ(particles.FindEffectInstance(Hash("onlineStars")), nullptr);
    // No task update runs in between, so the indicators must be gone as soon as the stop returns.
    EXPECT_TRUE(WinningIndicatorTask::GetIndicators().empty());
    EXPECT_NE(particles.FindEffectInstance(Hash("keptEffect")), nullptr);
}

} // namespace

namespace
{

// ---- The slider texture

void ExpectPosition(const ComponentSliderTexture* slider, float x, float y, float z)
{
    const Pelvane::Vector3 at = slider->GetPosition();
    EXPECT_FLOAT_EQ(at.x, x);
    EXPECT_FLOAT_EQ(at.y, y);
    EXPECT_FLOAT_EQ(at.z, z);
}

// The position is start + (end - start) * factor on each axis. Setting the factor or the end
// places the slider at once, while a new start is only stored until one of those is set.
TEST_F(VersusHudTest, TheSliderSitsBetweenItsEndsByItsFactorAndWaitsOnAStartChange)
{
    ASSERT_NE(LoadHud("sliderScreen", Component("ComponentSliderTexture", "slider")), nullptr);
    auto* slider = static_cast<ComponentSliderTexture*>(manager.FindComponent("sliderScreen.slider"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetGameScale(), 1);
    slider->SetPositionStart(Pelvane::Vector3{0.0f, 0.0f, 0.0f});
    slider->SetPositionEnd(Pelvane::Vector3{100.0f, 50.0f, 0.0f});
    slider->SetScalePos(0.25f);
    ExpectPosition(slider, 25.0f, 12.5f, 0.0f);

    slider->SetPositionStart(Pelvane::Vector3{20.0f, 10.0f, 4.0f});
    // A new start alone moves nothing.
    ExpectPosition(slider, 25.0f, 12.5f, 0.0f);
    slider->SetScalePos(0.5f);
    // Uses the stored start: halfway from 20, 10, 4 to 100, 50, 0 is 60, 30, 2.
    ExpectPosition(slider, 60.0f, 30.0f, 2.0f);
    // Start and end now coincide, so the factor of 0.5 no longer matters and the slider must move
    // here without another SetScalePos.
    slider->SetPositionEnd(Pelvane::Vector3{20.0f, 10.0f, 4.0f});
    ExpectPosition(slider, 20.0f, 10.0f, 4.0f);
}

TEST(ComponentSliderTextureTest, IsMadeByItsTypeNameAndMatchesItsDefinitionFile)
{
    // This test has no fixture to register the type, so it does so on the UI manager itself before
    // the definition check creates the component by name.
    RegisterSliderTextureCreator(KestUI::UIManager::GetInstance());
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentSliderTexture");
}

} // namespace
