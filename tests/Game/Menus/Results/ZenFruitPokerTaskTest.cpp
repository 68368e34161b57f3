// The zen fruit poker: the hand's icons laid out and shown one at a time
// with a rising pop, the sticker at the end, the no-combo panel for a
// combo of two, and the sequence started only in zen mode.
#include "Game/Menus/Results/ZenFruitPokerTask.h"
#include "Game/Session/Progress/SaveData.h"
#include "MenusTestSupport.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Components/Visual/ComponentTexture.h"

#include <cmath>
#include <string>

namespace
{

using MenusTest::Fixture;

// Components are found by their full dotted path, and Path() puts a part's name behind this
// prefix.
constexpr const char* kPanel = "resultsScreen.infoBox.zenFruitPoker";

class ZenFruitPokerTaskTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The save data belongs to the fixture and game_work only points to it, so TearDown clears
        // the pointer before the fixture goes.
        game_work.saveData = &save;
        game_work.gameMode = 3;
        panel = Add(kPanel);
        for (const char* part : {"noComboHeader", "noComboText", "noComboLeftStar", "noComboRightStar",
                                 "bestComboHeader"})
            AddAnimation(Add(Path(part).c_str()), "animateIn", 1000);
        sticker = AddAs<KestUI::ComponentText>(kPanel, "fruitSticker");
        AddAnimation(sticker, "animateIn", 1000);
        Add(Path("zenFruit").c_str());
        for (int32_t i = 1; i <= ZenFruitPokerTask::kIcons; ++i)
        {
            // The component names count from 1 and the vector from 0, so "fruitIcon1" is icons[0].
            auto* icon = AddAs<KestUI::ComponentTexture>(Path("zenFruit").c_str(),
                                                         ("fruitIcon" + std::to_string(i)).c_str());
            // The y of 12 and z of 5 show what the layout touches: the tests expect y to be kept
            // and z to become 0.
            icon->SetPosition(Pelvane::Vector3{0.0f, 12.0f, 5.0f});
            AddAnimation(icon, "animateIn", 1000);
            icons.push_back(icon);
        }
    }
    void TearDown() override
    {
        game_work.saveData = nullptr;
        Fixture::TearDown();
    }

    static std::string Path(const char* part) { return std::string(kPanel) + "." + part; }
    KestUI::Component* Part(const char* part) { return ui.FindComponent(Path(part).c_str()); }

    // The types run 0, 1, 2 and round again, so a hand of ten holds four of type 0 and three each
    // of types 1 and 2. The count has to fit bestComboTypes, since the loop does not check it.
    void SetCombo(int32_t count)
    {
        save.bestComboCount = count;
        for (int32_t i = 0; i < count; ++i)
            save.bestComboTypes[i] = i % 3;
    }

    SaveData save;
    KestUI::Component* panel = nullptr;
    KestUI::ComponentText* sticker = nullptr;
    std::vector<KestUI::ComponentTexture*> icons;
};

TEST_F(ZenFruitPokerTaskTest, AHandOfTenIsSqueezedIntoTheSpanAndShownOneIconAQuarterSecond)
{
    SetCombo(10);
    // The layout is done while the task is being added; the positions below are read before any
    // update.
    auto* task = TaskList::GetInstance().Add(new ZenFruitPokerTask());
    ASSERT_TRUE(task->IsActive());

    // 9 x 40 would span 360: the icons are 220 / 9 apart over 220.
    for (int32_t i = 0; i < 10; ++i)
    {
        const Pelvane::Vector3 at = icons[static_cast<size_t>(i)]->GetPosition();
        // The row is centred on 0 and then moved 8 to the left, so the first icon stands at -118
        // and the tenth at 102.
        EXPECT_NEAR(at.x, -110.0f - 8.0f + static_cast<float>(i) * 220.0f / 9.0f, 1e-3f) << i;
        EXPECT_EQ(at.y, 12.0f);
        EXPECT_EQ(at.z, 0.0f);
        EXPECT_FALSE(icons[static_cast<size_t>(i)]->GetEnabledValue()) << i;
    }
    EXPECT_TRUE(Part("bestComboHeader")->GetEnabledValue());
    EXPECT_FALSE(Part("noComboText")->GetEnabledValue());
    EXPECT_EQ(sticker->GetText().CStr()[0], '*');
    EXPECT_EQ(GetZenHand().count, 10);
    EXPECT_GE(GetZenHand().code, 0);

    // A disabled panel holds the sequence.
    panel->SetEnabled(false);
    // A whole second would be enough for four icons. None may appear, and the time must not be
    // saved up either, or the first half step below would show one.
    TaskList::GetInstance().Update(1.0f);
    EXPECT_EQ(task->GetNextIcon(), 0);
    panel->SetEnabled(true);

    // Each quarter second an icon and a pop a semitone higher, up to eight.
    for (int32_t i = 0; i < 10; ++i)
    {
        TaskList::GetInstance().Update(0.125f);
        EXPECT_EQ(task->GetNextIcon(), i) << "half a step shows nothing";
        TaskList::GetInstance().Update(0.125f);
        EXPECT_TRUE(icons[static_cast<size_t>(i)]->GetEnabledValue()) << i;
        EXPECT_TRUE(Playing(icons[static_cast<size_t>(i)], "animateIn")) << i;
    }
    std::vector<std::string> pops;
    // Matching only the start of the line takes in the first pop, which has no pitch value, as
    // well as the later ones, which have one.
    for (const std::string& call : GetMenuCalls())
        if (call.rfind("Sound popup-1", 0) == 0)
            pops.push_back(call);
    ASSERT_EQ(pops.size(), 10u);
    EXPECT_EQ(pops[0], "Sound popup-1");
    EXPECT_EQ(pops[1], "Sound popup-1 0.0833333");
    // The pitch is the icon's index over 12, so the ninth pop has 8 / 12 = 0.666667. The tenth
    // stays there instead of going on to 0.75.
    EXPECT_EQ(pops[8], "Sound popup-1 0.666667");
    EXPECT_EQ(pops[9], "Sound popup-1 0.666667");

    // Then the sticker and the fanfare, and the task is done.
    EXPECT_FALSE(sticker->GetEnabledValue() && Playing(sticker, "animateIn"));
    // With all ten icons out the task is still listed, since the sticker takes one more quarter
    // second. After that update it has left the list, so the task pointer is not used again.
    EXPECT_EQ(TaskList::GetInstance().GetCount(), 1u);
    TaskList::GetInstance().Update(0.25f);
    EXPECT_TRUE(sticker->GetEnabledValue());
    EXPECT_TRUE(Playing(sticker, "animateIn"));
    EXPECT_TRUE(Logged("Sound achievement"));
    EXPECT_EQ(TaskList::GetInstance().GetCount(), 0u);
}

TEST_F(ZenFruitPokerTaskTest, AShortHandIsLaidOutFortyApart)
{
    SetCombo(3);
    TaskList::GetInstance().Add(new ZenFruitPokerTask());
    // Two gaps of 40 make 80, well under the span of 220, so nothing is squeezed and the icons
    // stand at -48, -8 and 32.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(icons[static_cast<size_t>(i)]->GetPosition().x, -40.0f - 8.0f + 40.0f * static_cast<float>(i),
                    1e-4f);
    EXPECT_EQ(icons[3]->GetPosition().x, 0.0f) << "icons beyond the hand stay where they are";
}

TEST_F(ZenFruitPokerTaskTest, AComboOfTwoShowsTheNoComboTextsAndEndsAtOnce)
{
    SetCombo(2);
    // The stale count of 7 and the switches below are set to the opposite of what is expected, so
    // each check proves that the task itself made the change.
    GetZenHand().count = 7;
    Part("bestComboHeader")->SetEnabled(true);
    for (const char* part : {"noComboHeader", "noComboText", "noComboLeftStar", "noComboRightStar"})
        Part(part)->SetEnabled(false);

    auto* task = TaskList::GetInstance().Add(new ZenFruitPokerTask());
    EXPECT_FALSE(task->IsActive());
    EXPECT_EQ(GetZenHand().count, 2) << "the share text finds no hand";
    for (const char* part : {"noComboHeader", "noComboText", "noComboLeftStar", "noComboRightStar"})
        EXPECT_TRUE(Part(part)->GetEnabledValue()) << part;
    // The header is enabled like the other parts but does not play its animation, although it has
    // one.
    EXPECT_FALSE(Playing(Part("noComboHeader"), "animateIn"));
    EXPECT_TRUE(Playing(Part("noComboText"), "animateIn"));
    EXPECT_FALSE(Part("bestComboHeader")->GetEnabledValue());

    // The task is inactive as soon as it is added but leaves the list only with an update, so it
    // can still be read above.
    TaskList::GetInstance().Update(0.016f);
    EXPECT_EQ(TaskList::GetInstance().GetCount(), 0u);
}

// Mode 3 is the one that starts the sequence, and the broadcast that ends it carries the same
// number. A broadcast of 2 leaves the task in place, and one of 3 removes it without waiting for
// an update.
TEST_F(ZenFruitPokerTaskTest, TheSequenceStartsOnlyInZenAndLeavesOnTheZenBroadcast)
{
    SetCombo(5);
    game_work.gameMode = 2;
    StartZenPokerSequence();
    EXPECT_EQ(TaskList::GetInstance().GetCount(), 0u);

    game_work.gameMode = 3;
    StartZenPokerSequence();
    EXPECT_EQ(TaskList::GetInstance().GetCount(), 1u);
    TaskList::GetInstance().Broadcast(2);
    EXPECT_EQ(TaskList::GetInstance().GetCount(), 1u);
    TaskList::GetInstance().Broadcast(3);
    EXPECT_EQ(TaskList::GetInstance().GetCount(), 0u);
}

} // namespace
