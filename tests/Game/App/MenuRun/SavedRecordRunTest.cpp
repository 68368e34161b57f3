// A returning player's record carried through a run of the real program:
// `kivastorel --headless --fixed-step --touch-script
// tests/fixtures/app/saved-record.touch` on the build's data with the wave
// list of tests/fixtures/app/saved-record-data laid over it (two
// watermelons at a time, side by side), on a save folder whose document
// the test writes first: ten games played, critical-hit odds of 40, a
// network opt-out and a yes to the e-mail newsletter.
//
// The script taps the title menu's classic fruit (the tutorial hand comes
// onto it), swipes through it (the game starts), and cuts the first two
// watermelons with one swipe (a combo of two, which lowers the odds by 2).
// The program then ends, saving. Checked:
// - the tutorial hand left with the title: no pixel of its skin colour on
//   the playfield while the game runs (its swipe would still be looping);
// - the document afterwards: the odds went on from the saved 40 (38, not
//   the 2 of odds that started afresh); the games played went on from the
//   saved ten, so the first wave's check earned the "ten games" achievement
//   (a count of this run's games alone stands at 0 there); the games
//   network signing the player in ended the saved opt-out, and the save
//   kept that; the newsletter's yes was read at the start and kept.
#include "MenuRunSupport.h"
#include "support/Runs/GameRun.h"

#include "Core/Strings/StringHash.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Progress/SaveDocument.h"
#include "IO/Files/ContainerFileSystem.h"
#include "IO/Files/FileSystem.h"
#include "Picture/Formats/PngFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace MenuRun;

namespace
{

const std::string kScript = kFixtures + "/saved-record.touch";
// The run ends a second after the combo; the exit saves.
constexpr int kFrames = 260;
// With the game under way and the title gone, while the hand, had it
// stayed, would be a second into its swipe (started by the tap at frame 60)
// and fully shown.
constexpr int kHandFrame = 120;
constexpr auto kDeadline = 200s;
constexpr int32_t kSavedOdds = 40;
constexpr int32_t kSavedGames = 10;
// The achievement of ten games played (Data/Config/achievementList.xml).
constexpr const char* kTenGames = "1001";

// The save container as the program keeps it, holding a document written
// from the record.
bool WriteSavedRecord(const std::filesystem::path& folder, SaveData& record)
{
    std::filesystem::create_directories(folder);
    Pelvane::ContainerFileSystem container;
    container.OpenImage(folder.c_str(), "save2.bin", 102400);
    Pelvane::IFileStream* stream = container.Open(kSaveFileName, Pelvane::FileModeWriteNew);
    if (stream == nullptr)
        return false;
    const std::string text = PrintSaveDocument(record);
    const bool written = stream->Write(text.data(), static_cast<uint32_t>(text.size()));
    const bool closed = stream->Close();
    delete stream;
    return written && closed && container.Save();
}

// The document the run left; false when it cannot be read.
bool ReadSavedRecord(const std::filesystem::path& folder, SaveData& record)
{
    Pelvane::ContainerFileSystem container;
    if (!container.OpenImage(folder.c_str(), "save2.bin", 102400))
        return false;
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    bool owns = false;
    if (!container.LoadFile(kSaveFileName, bytes, size, owns))
        return false;
    const int32_t read = ReadSaveDocument(bytes, size, record);
    if (owns)
        delete[] bytes;
    return read == 0;
}

// The hand's skin (Data/art/tute_hand.svg fills it with #f7d7b5): nothing
// else on the playfield, the watermelons or their juice comes near it.
bool IsHandSkin(const uint8_t* px)
{
    return std::abs(px[0] - 0xf7) < 14 && std::abs(px[1] - 0xd7) < 14 && std::abs(px[2] - 0xb5) < 14;
}

class SavedRecordRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = PelvaneTest::FreshRunFolder("saved-record");
        OverlayDataFolder(KIVASTOREL_DATA_DIR, kFixtures + "/saved-record-data", folder / "data");
        SaveData record;
        record.criticalChance = kSavedOdds;
        record.SetValue("analytic_games_played", kSavedGames, true, false);
        record.SetNetworkOptOut(true);
        record.SetValue("signUpForEmail", 1, true, false);
        ASSERT_TRUE(WriteSavedRecord(folder / "save", record));

        const PelvaneTest::GameCommand command =
            PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, kFrames)
                .Add("--touch-script", kScript)
                .Screenshot(kHandFrame, folder / "hand.png")
                .Add("--data", (folder / "data").string())
                .Inside(folder)
                .Traced(folder / "run.trace", kSeed);
        run = PelvaneTest::RunGame(command, folder / "sh-errors", kDeadline);
        trace = ParseAll(ReadLines((folder / "run.trace").string()));
    }

    static void TearDownTestSuite()
    {
        if (!::testing::Test::HasFailure())
            std::filesystem::remove_all(folder);
    }

    void SetUp() override
    {
        ASSERT_EQ(run.status, 0) << "the program failed; its output:\n" << PelvaneTest::Joined(run.output);
        // The story the checks rely on: the game started and the combo cut.
        const size_t start = Find(trace, "start", {"CLASSIC"});
        ASSERT_LT(start, trace.size()) << "no game started";
        const size_t first = Find(trace, "cut", {"watermelon"}, start + 1);
        const size_t second = Find(trace, "cut", {}, first + 1);
        ASSERT_LT(second, trace.size()) << "the combo's watermelons were not cut";
        // Only the score of the first cut may come between them.
        for (size_t i = first + 1; i < second; ++i)
            ASSERT_EQ(trace[i].kind, "score") << trace[i].text;
        ASSERT_LE(trace[second].frame - trace[first].frame, 4) << "the two cuts are no combo";
        ASSERT_LT(trace[first].frame, kFrames);
    }

    static inline std::filesystem::path folder;
    static inline PelvaneTest::GameRun run;
    static inline std::vector<TraceLine> trace;
};

TEST_F(SavedRecordRun, TheTutorialHandLeavesWithTheTitle)
{
    ASSERT_LT(Find(trace, "remove", {"mainscreen"}), trace.size());
    ASSERT_LT(trace[Find(trace, "remove", {"mainscreen"})].frame, kHandFrame);
    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_TRUE(Pelvane::PngFile::ReadRGBA8((folder / "hand.png").c_str(), pixels, width, height));
    ASSERT_EQ(width, 480u);
    ASSERT_EQ(height, 320u);
    // Where the hand sweeps over the classic fruit (centre 240,186): the
    // banner of the achievement the run earns shows elsewhere.
    int skin = 0;
    for (uint32_t y = 120; y < 280; ++y)
        for (uint32_t x = 150; x < 330; ++x)
            skin += IsHandSkin(&pixels[(static_cast<size_t>(y) * width + x) * 4]) ? 1 : 0;
    EXPECT_LT(skin, 20) << "the tutorial hand is still over the playfield at frame " << kHandFrame << " (" << skin
                        << " pixels of its skin)";
}

TEST_F(SavedRecordRun, TheSavedRecordGoesOnFromWhereItWas)
{
    SaveData saved;
    ASSERT_TRUE(ReadSavedRecord(folder / "save", saved));
    EXPECT_EQ(saved.criticalChance, kSavedOdds - 2) << "the combo of two lowered the saved odds";
    EXPECT_EQ(saved.GetValue("analytic_games_played"), kSavedGames + 1);
    const uint32_t tenGames = Pelvane::HashString(kTenGames, 4);
    EXPECT_NE(saved.GetAchievementState(tenGames), 0) << "ten games over the player's runs earn their achievement";
    // The games network signs the player in, which ends the opt-out the
    // start-up read; the save keeps that.
    EXPECT_FALSE(saved.GetNetworkOptOut());
    // A yes (1) read at the start is written back as a yes, not as a no (2).
    EXPECT_EQ(saved.GetValue("signUpForEmail"), 1);
}

} // namespace
