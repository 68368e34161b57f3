/*
 * Exercises GameNetStore by itself, without provider or screens, on a scratch folder mounted as
 * the save file system. The file tests write through one store, or put a fixture in its place, and
 * then look at both what a store loads and what lies on disk. The tests of bounds and of ids and
 * aliases work in memory and never save. The order within a test counts: a store loads before it
 * is changed, and its changes reach a second store only through Save.
 */
#include "GameNetRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace GameNetTest;

namespace
{

// MountSaveFolder numbers its folders, so each test has an empty one of its own. It also replaces
// all mounts in the shared registry, which is why TearDown clears them before the folder is
// deleted.
class GameNetStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { folder = MountSaveFolder(); }
    void TearDown() override
    {
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
        std::filesystem::remove_all(folder);
    }

    // The real path behind the mount, for placing and reading the file without going through the
    // store.
    std::filesystem::path File() const { return folder / GameNetStore::kFileName; }

    std::filesystem::path folder;
};

TEST_F(GameNetStoreTest, EverythingSavedComesBackAfterARestart)
{
    {
        // This store is gone before the next one is made, so whatever the second finds must have
        // come from the file.
        GameNetStore store(SaveId(), GameNetStore::kFileName);
        // No file exists yet, and that counts as a successful load of an empty store.
        ASSERT_TRUE(store.Load());
        ASSERT_TRUE(store.SetLocalId(kLocalId));
        ASSERT_TRUE(store.SetAlias(kLocalId, "Me"));
        // Two players share an alias on purpose: names are kept by id and need not be unique.
        ASSERT_TRUE(store.SetAlias("aaaa", "Twin"));
        ASSERT_TRUE(store.SetAlias("bbbb", "Twin"));
        // 3000000000 is above 2147483647, the largest signed 32-bit value, so a score cut to 32
        // bits on its way to the file or back would show.
        ASSERT_TRUE(store.RecordScore("versus_wins", kLocalId, 3000000000LL, kNow));
        ASSERT_TRUE(store.RecordScore("versus_wins", "aaaa", 5, kNow - 10));
        ASSERT_TRUE(store.RecordScore("versus_wins", "bbbb", 7, kNow - 20));
        ASSERT_TRUE(store.AddFriend("aaaa"));
        ASSERT_TRUE(store.AddFriend("bbbb"));
        // 66.666... has no short decimal form, so a percent written with too few digits would fail
        // the comparison after loading.
        ASSERT_TRUE(store.SetPercent("rainbow_3", 200.0 / 3.0));
        ASSERT_TRUE(store.Save());
    }
    struct stat info{};
    ASSERT_EQ(::stat(File().c_str(), &info), 0);
    // Only the owner may read or write the file. The mask drops the file type bits that st_mode
    // also carries.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    GameNetStore again(SaveId(), GameNetStore::kFileName);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetLocalId(), kLocalId);
    ASSERT_NE(again.FindAlias("aaaa"), nullptr);
    ASSERT_NE(again.FindAlias("bbbb"), nullptr);
    EXPECT_EQ(*again.FindAlias("aaaa"), "Twin");
    EXPECT_EQ(*again.FindAlias("bbbb"), "Twin");
    const std::vector<GameNetStore::Score> scores = again.GetScores("versus_wins");
    ASSERT_EQ(scores.size(), 3u);
    // Highest score first, not the order of recording: 3000000000, then 7 for "bbbb", then 5 for
    // "aaaa".
    EXPECT_EQ(scores[0].playerId, kLocalId);
    EXPECT_EQ(scores[0].score, 3000000000LL);
    EXPECT_EQ(scores[0].date, kNow);
    EXPECT_EQ(scores[1].playerId, "bbbb");
    EXPECT_EQ(scores[2].playerId, "aaaa");
    EXPECT_EQ(again.GetFriends(), (std::vector<std::string>{"aaaa", "bbbb"}));
    double percent = 0;
    ASSERT_TRUE(again.GetPercent("rainbow_3", percent));
    EXPECT_DOUBLE_EQ(percent, 200.0 / 3.0);
}

TEST_F(GameNetStoreTest, ADamagedFileIsKeptAsideWholeAndTheStoreStartsEmpty)
{
    for (const char* fixture :
         {"truncated.json", "wrong-types.json", "hostile-sizes.json", "deep-nesting.json", "score-overflow.json"})
    {
        SCOPED_TRACE(fixture);
        // A kept file is not overwritten, so one left by the previous fixture would send this one
        // to another name and the comparison below would read the wrong file.
        std::filesystem::remove(folder / "gamenet.json.bad");
        CopyFixture(fixture, File());
        // Read before Load, which sets the damaged file aside.
        const std::string before = ReadText(File());
        PelvaneTest::LogCapture log;
        GameNetStore store(SaveId(), GameNetStore::kFileName);
        EXPECT_FALSE(store.Load());
        EXPECT_TRUE(store.GetLocalId().empty());
        EXPECT_TRUE(store.GetScores("versus_wins").empty());
        EXPECT_TRUE(store.GetFriends().empty());
        EXPECT_EQ(ReadText(folder / "gamenet.json.bad"), before);
        EXPECT_TRUE(log.Contains("gamenet.json.bad"));
        // The store goes on: a fresh file replaces the damaged one.
        ASSERT_TRUE(store.SetLocalId(kLocalId));
        ASSERT_TRUE(store.Save());
        GameNetStore again(SaveId(), GameNetStore::kFileName);
        EXPECT_TRUE(again.Load());
        EXPECT_EQ(again.GetLocalId(), kLocalId);
        // Neither saving the fresh file nor loading it may touch the kept one.
        EXPECT_EQ(ReadText(folder / "gamenet.json.bad"), before);
    }
}

TEST_F(GameNetStoreTest, ASecondDamagedFileDoesNotReplaceTheFirstKeptOne)
{
    CopyFixture("truncated.json", File());
    GameNetStore store(SaveId(), GameNetStore::kFileName);
    EXPECT_FALSE(store.Load());
    CopyFixture("wrong-types.json", File());
    // The same store loads again. The name ending in .bad is taken by now, so this file goes to
    // .bad.1.
    EXPECT_FALSE(store.Load());
    EXPECT_EQ(ReadText(folder / "gamenet.json.bad"), ReadText(PELVANE_SOURCE_DIR "/tests/fixtures/gamenet/truncated.json"));
    EXPECT_EQ(ReadText(folder / "gamenet.json.bad.1"),
              ReadText(PELVANE_SOURCE_DIR "/tests/fixtures/gamenet/wrong-types.json"));
}

TEST_F(GameNetStoreTest, AFileTooLargeIsRefusedAndKept)
{
    // Well-formed JSON that is 20 bytes over the limit: 13 before the run of letters and 7 after
    // it. The temporary stream closes at the end of the statement, so the whole file is on disk
    // before Load.
    std::ofstream(File()) << "{\"players\":{\"" << std::string(GameNetStore::kMaxFileBytes, 'a') << "\":\"x\"}}";
    GameNetStore store(SaveId(), GameNetStore::kFileName);
    EXPECT_FALSE(store.Load());
    EXPECT_TRUE(std::filesystem::exists(folder / "gamenet.json.bad"));
}

TEST_F(GameNetStoreTest, TheFixtureOfFriendsReadsWhole)
{
    CopyFixture("weekly.json", File());
    GameNetStore store(SaveId(), GameNetStore::kFileName);
    ASSERT_TRUE(store.Load());
    EXPECT_EQ(store.GetFriends().size(), 6u);
    // Eight scores beside six friends: a board also holds players who are not friends.
    EXPECT_EQ(store.GetScores("versus_wins").size(), 8u);
    ASSERT_NE(store.FindAlias("d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4"), nullptr);
    EXPECT_EQ(*store.FindAlias("d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4"), "Ünïcødé 名前");
}

TEST_F(GameNetStoreTest, BoundsKeepTheBestAndTheNewest)
{
    GameNetStore store(SaveId(), GameNetStore::kFileName);
    // A full board keeps the best 200: a lower newcomer is refused, a higher
    // one pushes the lowest out.
    for (int n = 0; n < 200; ++n)
        ASSERT_TRUE(store.RecordScore("b", "p" + std::to_string(n), 100 + n, kNow));
    // The board holds 100 to 299 here, so this score equals the lowest. A tie does not get a
    // newcomer onto a full board.
    EXPECT_FALSE(store.RecordScore("b", "low", 100, kNow));
    EXPECT_TRUE(store.RecordScore("b", "high", 1000, kNow));
    std::vector<GameNetStore::Score> scores = store.GetScores("b");
    ASSERT_EQ(scores.size(), GameNetStore::kMaxScoresPerBoard);
    EXPECT_EQ(scores.front().playerId, "high");
    // p0 with its 100 made room for "high", which leaves p1's 101 as the lowest.
    EXPECT_EQ(scores.back().score, 101);
    // A player's lower score changes nothing; a higher one replaces it.
    EXPECT_FALSE(store.RecordScore("b", "high", 999, kNow + 5));
    // p0 was pushed out above, so it returns as a newcomer with a score beyond 32 bits.
    EXPECT_TRUE(store.RecordScore("b", "p0", 5000000000LL, kNow + 5));
    scores = store.GetScores("b");
    EXPECT_EQ(scores.front().playerId, "p0");
    EXPECT_EQ(scores.front().date, kNow + 5);

    // 100 friends: the oldest goes; meeting one again makes it the newest.
    for (int n = 0; n < 101; ++n)
        ASSERT_TRUE(store.AddFriend("f" + std::to_string(n)));
    EXPECT_EQ(store.GetFriends().size(), GameNetStore::kMaxFriends);
    EXPECT_FALSE(store.IsFriend("f0"));
    // f1 is the oldest of f1 to f100 at this point. It moves to the end without being listed
    // twice, so the count stays at the limit.
    EXPECT_TRUE(store.AddFriend("f1"));
    EXPECT_EQ(store.GetFriends().back(), "f1");
    EXPECT_EQ(store.GetFriends().size(), GameNetStore::kMaxFriends);

    // 500 percents: a new one beyond is refused, a kept one still changes.
    for (int n = 0; n < 500; ++n)
        ASSERT_TRUE(store.SetPercent("a" + std::to_string(n), 50));
    // Unlike scores and friends, percents are not dropped to make room.
    EXPECT_FALSE(store.SetPercent("new", 10));
    EXPECT_TRUE(store.SetPercent("a0", 100));
}

TEST_F(GameNetStoreTest, IdsAndAliasesFromOutsideAreBounded)
{
    struct Case
    {
        std::string id;
        bool valid;
    };
    // An id has 1 to 64 bytes. Spaces, quotes, backslashes, line breaks and bytes outside ASCII
    // make it invalid.
    for (const Case& c : {Case{kLocalId, true}, Case{"", false}, Case{std::string(64, 'a'), true},
                          Case{std::string(65, 'a'), false}, Case{"a b", false}, Case{"a\"b", false},
                          Case{"a\\b", false}, Case{"a\nb", false}, Case{"\xc3\xa9", false}})
        EXPECT_EQ(GameNetStore::IsValidId(c.id), c.valid) << c.id;

    struct AliasCase
    {
        std::string given;
        std::string kept;
    };
    const std::string e = "\xc3\xa9"; // two bytes
    // An alias is repaired, not refused: it is cut to 64 bytes at a character boundary, and each
    // control or malformed byte becomes "?". 62 letters and the two-byte character fill the 64, so
    // the "y" goes. The last case encodes a surrogate, which UTF-8 forbids, hence three marks for
    // three bytes. The literal before "b" is split because "b" would otherwise be read as another
    // hex digit.
    for (const AliasCase& c : {AliasCase{"Thirteenchars", "Thirteenchars"},
                               // 63 bytes and a two-byte character: the character does not fit whole.
                               AliasCase{std::string(63, 'x') + e, std::string(63, 'x')},
                               AliasCase{std::string(62, 'x') + e + "y", std::string(62, 'x') + e},
                               AliasCase{"a\xff" "b", "a?b"}, AliasCase{"a\xc3", "a?"}, AliasCase{"tab\there", "tab?here"},
                               AliasCase{"\xe5\x90\x8d\xe5\x89\x8d", "\xe5\x90\x8d\xe5\x89\x8d"},
                               AliasCase{"\xed\xa0\x80", "???"}})
        EXPECT_EQ(GameNetStore::CleanAlias(c.given), c.kept) << c.given;
}

} // namespace
