// Sharing a result: the sentence chosen for each mode and case on a seeded
// generator (the fruit shuffle drawn before any word), its text filled in,
// and the task: one share at a time, the task leaving the list with its
// result, the counters and the button's tick of a share that went out.
#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "Core/Vars/RegisteredVarRef.h"
#include "Game/Menus/Lists/ListDataSourceHost.h"
#include "Game/Menus/Results/MenusTrace.h"
#include "Game/Menus/Results/ShareSheet.h"
#include "Game/Menus/Results/ShareTask.h"
#include "Game/Session/Progress/SaveData.h"
#include "MenusTestSupport.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

using MenusTest::Fixture;

// apple, banana (with power-ups), a scoreless fruit, and the last type.
ShareInputs Inputs(int32_t mode, std::map<int32_t, int32_t> sliced = {})
{
    // The keys of sliced are positions in the fruit list below, 0 for the apple to 3 for the last
    // type, so a test can write {{1, 3}} for three bananas. A key outside 0 to 3 would index past
    // the list.
    ShareInputs inputs;
    inputs.mode = mode;
    inputs.filler = "Beat that!";
    // The first flag marks a fruit that scores nothing and the second one with power-ups. The
    // numbers differ so that each fruit keeps a slice count of its own, and singular and plural
    // differ so that a test can tell which was used.
    inputs.fruit = {{101, false, false, "Apple", "Apples"},
                    {102, false, true, "Banana", "Bananas"},
                    {103, true, true, "Starfruit", "Starfruits"},
                    {104, false, true, "Last", "Lasts"}};
    std::map<uint32_t, int32_t> byHash;
    for (const auto& [type, count] : sliced)
        byHash[inputs.fruit[static_cast<size_t>(type)].nameHash] = count;
    // The map is captured by copy because the function object leaves with the returned inputs,
    // after the local map is gone. A fruit that was not sliced reads as 0.
    inputs.sliced = [byHash](uint32_t hash) {
        const auto found = byHash.find(hash);
        return found != byHash.end() ? found->second : 0;
    };
    return inputs;
}

// The same seed gives the same draws, which lets a test run a second generator beside the first
// and work out what the chooser must have drawn.
Pelvane::RandomGenerator Seeded(uint64_t seed)
{
    Pelvane::RandomGenerator random;
    random.Seed(seed);
    return random;
}

TEST(ShareSentenceTest, EachModeAndCaseHasItsEntryAndArguments)
{
    struct Case
    {
        const char* label;
        ShareInputs inputs;
        int32_t entry;
        std::vector<std::string> arguments;
    };
    // Takes the inputs by value and hands back the changed copy, so each row of the table can set
    // its own scores and codes in place.
    auto with = [](ShareInputs inputs, auto change) {
        change(inputs);
        return inputs;
    };
    // The rows sit on both sides of each limit. A classic score of 10 gets the short sentence even
    // with four apples sliced, while 11 goes on to look at the fruit. One slice is too few for
    // classic to name it, but arcade names a single banana in the singular. Zen codes 5 and 20
    // share one entry and 6 and 19 the other, and a count of two gets 1243 whatever the code 8
    // would say.
    const Case cases[] = {
        // Arcade names only fruit with power-ups: five apples count nothing.
        {"arcade, no power fruit", with(Inputs(2, {{0, 5}}), [](ShareInputs& i) { i.score = 40; }), 1218,
         {"40", "@Kivastorel", "Beat that!"}},
        {"arcade, one", with(Inputs(2, {{1, 1}}), [](ShareInputs& i) { i.score = 40; }), 1217,
         {"40", "@Kivastorel", "Banana"}},
        {"arcade, three", with(Inputs(2, {{1, 3}, {0, 9}}), [](ShareInputs& i) { i.score = 40; }), 1216,
         {"40", "@Kivastorel", "3", "Bananas"}},
        // Neither a scoreless fruit nor the last type is ever named.
        {"classic, 10", with(Inputs(0, {{0, 4}}), [](ShareInputs& i) { i.score = 10; }), 1221, {"10", "@Kivastorel"}},
        {"classic, 11 and one", with(Inputs(0, {{0, 1}, {2, 7}, {3, 8}}), [](ShareInputs& i) { i.score = 11; }),
         1219, {"11", "@Kivastorel", "Beat that!"}},
        {"classic, 11 and two", with(Inputs(0, {{0, 2}}), [](ShareInputs& i) { i.score = 11; }), 1220,
         {"11", "@Kivastorel", "2", "Apples"}},
        {"casino counts as general", with(Inputs(1, {{1, 6}}), [](ShareInputs& i) { i.score = 99; }), 1220,
         {"99", "@Kivastorel", "6", "Bananas"}},
        {"zen, two fruit", with(Inputs(3), [](ShareInputs& i) { i.score = 70, i.zenCount = 2, i.zenCode = 8; }), 1243,
         {"70", "@Kivastorel", "Beat that!"}},
        {"zen, code 5", with(Inputs(3), [](ShareInputs& i) { i.score = 70, i.zenCount = 3, i.zenCode = 5; }), 1241,
         {"70", "@Kivastorel", "Beat that!"}},
        {"zen, code 20", with(Inputs(3), [](ShareInputs& i) { i.score = 70, i.zenCount = 4, i.zenCode = 20; }), 1241,
         {"70", "@Kivastorel", "Beat that!"}},
        {"zen, code 6",
         with(Inputs(3), [](ShareInputs& i) { i.score = 70, i.zenCount = 3, i.zenCode = 6, i.zenFirstType = 1; }),
         1242, {"70", "@Kivastorel", "3", "Banana"}},
        {"zen, code 19",
         with(Inputs(3), [](ShareInputs& i) { i.score = 70, i.zenCount = 5, i.zenCode = 19, i.zenFirstType = 0; }),
         1242, {"70", "@Kivastorel", "5", "Apple"}},
        {"versus lost", with(Inputs(6), [](ShareInputs& i) { i.score1 = 3, i.score2 = 9, i.leader = 2, i.opponent = "Kim"; }),
         1226, {"Kim", "3", "9"}},
    };
    for (const Case& c : cases)
    {
        // Each row starts from a fresh generator, so adding or moving rows changes no other
        // result. No row has two nameable fruit with equal counts, so the expected values don't
        // hang on the seed.
        Pelvane::RandomGenerator random = Seeded(7);
        const ShareSentence sentence = ChooseShareSentence(c.inputs, random);
        EXPECT_EQ(sentence.entry, c.entry) << c.label;
        EXPECT_EQ(sentence.arguments, c.arguments) << c.label;
    }
}

// The versus words: the margin picks the group, the generator the word, and
// the word is drawn after the fruit shuffle (of the two candidates: the
// scoreless fruit and the last type are none).
TEST(ShareSentenceTest, VersusWordsFollowTheMarginAndComeAfterTheShuffle)
{
    // The words of a group are consecutive entries: first is the lowest and choices is how many
    // there are.
    struct Case
    {
        int32_t score1, score2, leader;
        int32_t entry, first, choices;
    };
    // The margins are 0, 16, 15, 5, 4 and 1, the edges of each group: a tie draws from 1222 to
    // 1224, a lead of 16 from 1228 to 1230, 15 down to 5 from 1231 and 1232, and 4 down to 1 from
    // 1233 and 1234.
    const Case cases[] = {{20, 20, 0, 1225, 1222, 3}, {36, 20, 1, 1227, 1228, 3}, {35, 20, 1, 1227, 1231, 2},
                          {25, 20, 1, 1227, 1231, 2}, {24, 20, 1, 1227, 1233, 2}, {21, 20, 1, 1227, 1233, 2}};
    for (const Case& c : cases)
    {
        std::set<int32_t> seen;
        for (uint64_t seed = 1; seed <= 64; ++seed)
        {
            ShareInputs inputs = Inputs(6);
            inputs.score1 = c.score1;
            inputs.score2 = c.score2;
            inputs.leader = c.leader;
            inputs.opponent = "Kim";
            Pelvane::RandomGenerator random = Seeded(seed);
            const ShareSentence sentence = ChooseShareSentence(inputs, random);

            // A second generator with the same seed replays the draws in the order the chooser
            // must make them. An extra or missing draw before the word would shift it for some
            // seeds.
            Pelvane::RandomGenerator expected = Seeded(seed);
            // Two candidates, the apple and the banana, cost the calls Below(2) and Below(1). They
            // are made although nothing was sliced in this game.
            for (uint32_t left = 2; left > 0; --left)
                expected.Below(left);
            // A group of three draws with Below(3), a group of two takes the top bit of a draw,
            // giving first or first + 1. The two forms can pick differently from the same draw, so
            // this has to mirror the chooser exactly.
            const int32_t word = c.choices == 3 ? c.first + static_cast<int32_t>(expected.Below(3))
                                                : c.first + static_cast<int32_t>(expected.Next() >> 31);
            EXPECT_EQ(sentence.entry, c.entry);
            EXPECT_EQ(sentence.wordEntry, word) << c.score1 << "-" << c.score2 << " seed " << seed;
            seen.insert(sentence.wordEntry);
        }
        // Over the 64 seeds each word of the group must turn up, which a chooser stuck on one word
        // would fail.
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.choices)) << c.score1 << "-" << c.score2;
    }
}

TEST(ShareSentenceTest, ATieIsDecidedByTheShuffleAndASeedDecidesAlike)
{
    std::set<std::string> named;
    for (uint64_t seed = 1; seed <= 100; ++seed)
    {
        ShareInputs inputs = Inputs(0, {{0, 4}, {1, 4}});
        inputs.score = 50;
        Pelvane::RandomGenerator first = Seeded(seed);
        Pelvane::RandomGenerator again = Seeded(seed);
        const ShareSentence sentence = ChooseShareSentence(inputs, first);
        // The second call needs its own generator, since the first one has already moved on.
        EXPECT_EQ(ChooseShareSentence(inputs, again).arguments, sentence.arguments);
        // This has to stop the test on failure: entry 1220 carries four arguments, but 1219 only
        // three, and the line below reads the fourth.
        ASSERT_EQ(sentence.entry, 1220);
        named.insert(sentence.arguments[3]);
    }
    EXPECT_EQ(named, (std::set<std::string>{"Apples", "Bananas"}));
}

TEST(ShareSentenceTest, NothingSlicedKeepsTheCallersValues)
{
    // Neither value could come from these inputs, as there is no fruit 9 and no slice at all, so a
    // write of any result, even zero, would show.
    int32_t count = 7;
    int32_t type = 9;
    Pelvane::RandomGenerator random = Seeded(3);
    FindMostSlicedFruit(Inputs(0), random, count, type);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(type, 9);
}

class Texts : public ListDataSourceHost
{
public:
    // The pointer belongs to the map's string and holds until that entry is changed or removed. A
    // missing number gives null, which the formatter turns into its "STRING NOT FOUND" text.
    const char* GetTextByNumber(int32_t number) override
    {
        const auto found = texts.find(number);
        return found != texts.end() ? found->second.c_str() : nullptr;
    }
    std::map<int32_t, std::string> texts;
};

TEST(ShareSentenceTest, TheTextFillsItsPlaceholdersAndAMissingEntryReadsNotFound)
{
    Texts texts;
    texts.texts = {{1220, "{0} {1} {2} {3}! {4} {x} {}"}, {1226, "{2} to {1}, {0}"}};
    SetListDataSourceHost(&texts);
    // Four arguments fill {0} to {3}. A number past the last argument, a name and empty braces are
    // left in the text as they stand.
    EXPECT_EQ(FormatShareSentence({1220, 0, {"11", "@K", "2", "Apples"}}), "11 @K 2 Apples! {4} {x} {}");
    // Placeholders go by number and not by position, so a translation may put the arguments in
    // another order.
    EXPECT_EQ(FormatShareSentence({1226, 0, {"Kim", "3", "9"}}), "9 to 3, Kim");
    EXPECT_EQ(FormatShareSentence({1221, 0, {"10", "@K"}}), "STRING NOT FOUND");
    // The host is a local of this test, so it has to be unset before it goes out of scope.
    SetListDataSourceHost(nullptr);
}

// A sheet that is shown until the test finishes it.
class Sheet : public ShareSheetBackend
{
public:
    bool CanPost() const override { return true; }
    bool Show(const char* text, const char* url) override
    {
        // Text and link are joined into one string for comparing; an empty link leaves the
        // separator at the end.
        shown.push_back(std::string(text) + " | " + url);
        showing = true;
        return true;
    }
    bool IsShowing() const override { return showing; }
    // The flag drops before the result is reported, so anything the result sets off already finds
    // the sheet closed.
    void Finish(int code)
    {
        showing = false;
        FinishShareSheet(code);
    }

    std::vector<std::string> shown;
    bool showing = false;
};

// Kept outside the fixture because the trace writer captures nothing and could not reach a member.
// It outlives each test, so SetUp empties it.
std::vector<std::string> traced;

class ShareTaskTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        game_work.saveData = &save;
        game_work.gameMode = 0;
        host.scores[0] = 42;
        // Entry 272 supplies the filler sentence. With a score of 42 and no fruit sliced twice, a
        // classic share uses 1219.
        texts.texts = {{272, "Beat that!"}, {1219, "I scored {0} {1}. {2}"}, {1221, "Only {0} {1}."}};
        SetListDataSourceHost(&texts);
        SetShareSheetBackend(&sheet);
        button = Add(ShareTask::kButtonPath);
        AddAnimation(button, "activateTick", 400);
        traced.clear();
        SetMenusTraceWriter([](const char* line) { traced.push_back(line); });
    }
    // The save, texts and sheet are members of the fixture, so each global pointer to them is
    // cleared before they are destroyed.
    void TearDown() override
    {
        SetMenusTraceWriter(nullptr);
        SetShareSheetBackend(nullptr);
        SetListDataSourceHost(nullptr);
        game_work.saveData = nullptr;
        Fixture::TearDown();
    }

    static uint32_t Hash(const char* name) { return Pelvane::HashString(name, static_cast<unsigned>(strlen(name))); }

    SaveData save;
    Texts texts;
    Sheet sheet;
    KestUI::Component* button = nullptr;
};

TEST_F(ShareTaskTest, ASecondPressWhileTheSheetIsUpDoesNothingAndTheTaskLeavesWithItsResult)
{
    const uint32_t before = TaskList::GetInstance().GetCount();
    ShareTask* task = ShareTask::StartShare();
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(task->IsBusy());
    EXPECT_EQ(ShareTask::StartShare(), nullptr) << "one share at a time";
    // The refused second press has not reached the sheet, which has been shown once.
    EXPECT_EQ(sheet.shown, (std::vector<std::string>{"I scored 42 @Kivastorel. Beat that! | "}));
    EXPECT_EQ(TaskList::GetInstance().GetCount(), before + 1);

    TaskList::GetInstance().Update(0.01f);
    EXPECT_EQ(TaskList::GetInstance().GetCount(), before + 1) << "waiting for its result";
    sheet.Finish(ShareResult::kSent);
    // Finishing sets the result but leaves the task in the list until the next update, so the
    // pointer can still be read here. After that update it must not be used.
    EXPECT_FALSE(task->IsBusy());
    EXPECT_EQ(task->GetResult(), ShareResult::kSent);
    EXPECT_EQ(ShareTask::GetRunning(), nullptr);
    TaskList::GetInstance().Update(0.01f);
    EXPECT_EQ(TaskList::GetInstance().GetCount(), before) << "the task left the list";
    EXPECT_EQ(traced, (std::vector<std::string>{"share 2"}));

    // The next press is a share of its own, with the callback its own.
    ShareTask* next = ShareTask::StartShare();
    ASSERT_NE(next, nullptr);
    sheet.Finish(ShareResult::kCancelled);
    EXPECT_EQ(next->GetResult(), ShareResult::kCancelled);
    EXPECT_EQ(sheet.shown.size(), 2u);
}

TEST_F(ShareTaskTest, ASentShareTicksTheButtonAndCountsTheModeOnce)
{
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_NE(ShareTask::StartShare(), nullptr);
        sheet.Finish(ShareResult::kSent);
        EXPECT_TRUE(Playing(button, "activateTick"));
        TaskList::GetInstance().Update(0.01f);
    }
    // The counter of the mode rises with each share sent, while modes_shared rises only at a
    // mode's first: two classic shares give 2 and 1, and the arcade share below then gives 1 and
    // 2.
    EXPECT_EQ(save.GetValue("share0"), 2);
    EXPECT_EQ(save.GetValue("modes_shared"), 1);

    game_work.gameMode = 2;
    ASSERT_NE(ShareTask::StartShare(), nullptr);
    sheet.Finish(ShareResult::kSent);
    EXPECT_EQ(save.GetValue("share2"), 1);
    EXPECT_EQ(save.GetValue("modes_shared"), 2);
}

TEST_F(ShareTaskTest, ACancelledOrOfflineShareCountsNothingAndPlaysNothing)
{
    for (int code : {ShareResult::kCancelled, ShareResult::kSentOffline})
    {
        ShareTask* task = ShareTask::StartShare();
        ASSERT_NE(task, nullptr);
        sheet.Finish(code);
        EXPECT_EQ(task->GetResult(), code);
        // The button starts each test idle and neither code may start its tick, so the check holds
        // in both rounds.
        EXPECT_FALSE(Playing(button, "activateTick"));
        TaskList::GetInstance().Update(0.01f);
    }
    // The keys must be absent, not merely zero: a share that did not go out writes nothing to the
    // save.
    EXPECT_FALSE(save.HasValue("share0"));
    EXPECT_FALSE(save.HasValue("modes_shared"));
    EXPECT_EQ(traced, (std::vector<std::string>{"share 1", "share 0"}));
}

TEST_F(ShareTaskTest, ATaskGoneWhileItsSheetIsUpIsNeverCalled)
{
    // The sheet outlives the task here. Its late result must find no running task, as a call
    // through the old pointer would touch deleted memory; the empty trace and the untouched
    // counter show that nothing handled it.
    ASSERT_NE(ShareTask::StartShare(), nullptr);
    TaskList::GetInstance().DeleteAll();
    EXPECT_EQ(ShareTask::GetRunning(), nullptr);
    sheet.Finish(ShareResult::kSent);
    EXPECT_TRUE(traced.empty());
    EXPECT_FALSE(save.HasValue("share0"));
}

TEST_F(ShareTaskTest, WithoutASheetTheShareEndsAtOnceCancelled)
{
    SetShareSheetBackend(nullptr);
    EXPECT_FALSE(CanPostShares());
    // A task is still returned, already finished, so the caller reads the cancelled result in the
    // usual way.
    ShareTask* task = ShareTask::StartShare();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->GetResult(), ShareResult::kCancelled);
    // The finished task has had no update to take it off the list, yet it no longer blocks a new
    // share.
    EXPECT_EQ(ShareTask::StartShare() != nullptr, true) << "nothing is left running";
}

TEST_F(ShareTaskTest, TheButtonsAndTheVariableFollowWhetherASheetCanPost)
{
    // The variable is looked up by name on each call, so both checks read what the latest refresh
    // registered.
    auto canPost = [] {
        Pelvane::RegisteredVarRef variable(Pelvane::AsciiString("shareCanPost"));
        EXPECT_TRUE(variable.Resolve());
        return variable.GetBool();
    };
    RefreshShareButtons();
    EXPECT_TRUE(button->GetEnabledValue());
    EXPECT_TRUE(canPost());
    SetShareSheetBackend(nullptr);
    RefreshShareButtons();
    EXPECT_FALSE(button->GetEnabledValue());
    EXPECT_FALSE(canPost());
}

} // namespace
