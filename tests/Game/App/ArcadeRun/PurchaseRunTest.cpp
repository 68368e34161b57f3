// A purchase for real money through the whole program: `kivastorel
// --headless --fixed-step --save DIR --touch-script` at 480 x 320 with the
// local store's receipt keys made for the test (the private half in the
// save folder's key store, the public half as settings) and its answer set
// by "store_confirm".
//
// Run 1 (accept) taps the top bar's starfruit, which opens the starfruit
// screen, and then its first pack, 100 starfruit: the store asks, queues
// the signed receipt and credits one pack, and the top bar counts to 100.
// Run 2 on the same save starts at 100. Run 3 finds a receipt signed by
// another key in the queue: it is rejected with one log line and credits
// nothing. A run that cancels shows the failure's text and credits nothing.
//
// With nobody answering through the setting, the store's question is a
// dialog on screen: Escape on it cancels the purchase (never presses "Buy"),
// and a question left unanswered past "store_answer_timeout" (1 s here) is
// withdrawn with the failure, so that a tap where "Buy" was pays nothing: it
// reaches the pack under it, whose own question Escape cancels.
#include "ArcadeRunSupport.h"
#include "support/Fakes/ReceiptKeys.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace ArcadeRun;

namespace
{

constexpr int kStarfruitTap = 60;
constexpr int kPackTap = 130;
constexpr int kShot = 190;
constexpr int kFrames = 200;
constexpr int kQuietFrames = 80;
// The question's runs: Escape on it; or a tap where its "Buy" was (the
// first of two buttons, left of the middle under the message, over the
// second pack) once the 1 s timeout has withdrawn it, then Escape.
constexpr int kEscapeFrame = 170;
constexpr int kLateTap = 240;
constexpr int kLateEscape = 250;
constexpr int kDialogFrames = 300;
constexpr int kLateShot = 290;
constexpr const char* kKeyName = "store_signing_key";
constexpr const char* kForgedTx = "0123456789abcdef0123456789abcdef";

// Left of the screen's title, inside its cream panel.
constexpr Rect kPanel{25, 62, 150, 95};

bool Cream(int r, int g, int b)
{
    return r > 225 && g > 215 && b > 170 && b < 235;
}

class PurchaseRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = PelvaneTest::FreshRunFolder("purchase-run");
        keys = new PelvaneTest::ReceiptKeys();
        ASSERT_TRUE(keys->IsMade());
        Strokes("The purchase run's touches (tests/Game/App/ArcadeRun)")
            .Tap(kStarfruitTap, 324.0 / 480, 16.0 / 320)
            .Tap(kPackTap, 68.0 / 480, 163.0 / 320)
            .Write(folder / "buy.touch");
        Strokes("The purchase run's Escape on the store's question (tests/Game/App/ArcadeRun)")
            .Tap(kStarfruitTap, 324.0 / 480, 16.0 / 320)
            .Tap(kPackTap, 68.0 / 480, 163.0 / 320)
            .Line(kEscapeFrame, "key Escape down")
            .Line(kEscapeFrame + 1, "key Escape up")
            .Write(folder / "escape.touch");
        Strokes("The purchase run's late answer to a withdrawn question (tests/Game/App/ArcadeRun)")
            .Tap(kStarfruitTap, 324.0 / 480, 16.0 / 320)
            .Tap(kPackTap, 68.0 / 480, 163.0 / 320)
            .Tap(kLateTap, 190.0 / 480, 210.0 / 320)
            .Line(kLateEscape, "key Escape down")
            .Line(kLateEscape + 1, "key Escape up")
            .Write(folder / "late.touch");

        accepted = Run("run1", "save", "accept", true, kFrames);
        quiet = Run("run2", "save", "accept", false, kQuietFrames);

        // Another key's receipt for a new transaction, queued as the store
        // would queue it.
        PelvaneTest::ReceiptKeys other;
        const std::string receipt = std::string("{\"orig\":\"") + kForgedTx +
                                    "\",\"sku\":\"kivastorel.30001\",\"state\":\"purchased\",\"time\":1,\"tx\":\"" +
                                    kForgedTx + "\"}";
        std::string escaped;
        for (char c : receipt)
            escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
        std::ofstream(folder / "save" / "store" / "queue.json")
            << "{\"entries\":[{\"receipt\":\"" << escaped << "\",\"signature\":\"" << other.SignBase64(receipt)
            << "\"}]}";
        forged = Run("run3", "save", "accept", false, kQuietFrames);

        cancelled = Run("cancel", "cancel-save", "cancel", true, kFrames);
        escapeRun = Run("escape", "escape-save", "", true, kFrames, "escape.touch");
        lateRun = Run("late", "late-save", "", true, kDialogFrames, "late.touch", "1", kLateShot);
    }
    static void TearDownTestSuite()
    {
        delete keys;
        keys = nullptr;
        PelvaneTest::RemoveUnlessFailed(folder, ::testing::UnitTest::GetInstance()->Failed());
    }

    struct Ran
    {
        PelvaneTest::GameRun run;
        std::vector<TraceLine> trace;
    };

    // One run on the save folder save, the store answering confirm; with
    // taps, the touches above and a screenshot.
    static Ran Run(const std::string& name, const std::string& save, const char* confirm, bool taps, int frames,
                   const std::string& script = "buy.touch", const std::string& timeout = "", int shot = kShot)
    {
        std::filesystem::create_directories(folder / save);
        const std::filesystem::path key = folder / save / (std::string("KeyStore.") + kKeyName + ".txt");
        std::ofstream(key) << keys->PrivatePem();
        ::chmod(key.c_str(), 0600);
        PelvaneTest::GameCommand command =
            ArcadeCommand(KIVASTOREL_DATA_DIR, folder / (name + ".trace"), folder / (name + "-waves.trace"), frames)
                .Inside(folder, save)
                .Set("KIVASTOREL_STORE_CONFIRM", confirm)
                .Set("KIVASTOREL_STORE_SIGNING_KEY", kKeyName)
                .Set("KIVASTOREL_STORE_RECEIPT_MODULUS", keys->ModulusHex())
                .Set("KIVASTOREL_STORE_RECEIPT_EXPONENT", keys->ExponentHex());
        if (!timeout.empty())
            command.Set("KIVASTOREL_STORE_ANSWER_TIMEOUT", timeout);
        if (taps)
            command.Add("--touch-script", (folder / script).string()).Screenshot(shot, Shot(name));
        Ran ran;
        ran.run = PelvaneTest::RunGame(command, folder / (name + "-errors"), kDeadline);
        ran.trace = ParseAll(ReadLines((folder / (name + ".trace")).string()));
        return ran;
    }

    static std::filesystem::path Shot(const std::string& name) { return folder / (name + ".png"); }

    // The trace's lines of these kinds, as text.
    static std::vector<std::string> Lines(const Ran& ran, const std::vector<std::string>& kinds)
    {
        std::vector<std::string> lines;
        for (const TraceLine& line : ran.trace)
            if (std::find(kinds.begin(), kinds.end(), line.kind) != kinds.end())
                lines.push_back(line.text.substr(line.text.find(' ') + 1));
        return lines;
    }

    // The top bar's starfruit: the last value its counter showed (-1: none).
    static int TopBar(const Ran& ran)
    {
        int shown = -1;
        for (const TraceLine& line : ran.trace)
            if (line.kind == "counter" && line.words.size() == 2 && line.words[0] == "starfruit")
                shown = std::atoi(line.words[1].c_str());
        return shown;
    }

    static inline std::filesystem::path folder;
    static inline PelvaneTest::ReceiptKeys* keys = nullptr;
    static inline Ran accepted;
    static inline Ran quiet;
    static inline Ran forged;
    static inline Ran cancelled;
    static inline Ran escapeRun;
    static inline Ran lateRun;
};

TEST_F(PurchaseRun, TheTopBarOpensThePacksAndAPackOf100IsPaidAndCreditedOnce)
{
    ExpectRanToTheEnd(accepted.run, ReadLines((folder / "run1.trace").string()));
    const size_t screen = PelvaneTest::Find(accepted.trace, "show", {"iapScreen"});
    ASSERT_LT(screen, accepted.trace.size()) << "the starfruit button opened nothing";
    EXPECT_GE(accepted.trace[screen].frame, kStarfruitTap);
    EXPECT_LT(accepted.trace[screen].frame, kPackTap);

    // Asked, paid, credited: one pack of 100, not 100 packs.
    EXPECT_EQ(Lines(accepted, {"dialog", "purchase", "wallet"}),
              (std::vector<std::string>{"dialog purchase", "purchase 30001 ok", "wallet 1 +100 100"}));
    const std::vector<std::string> receipts = Lines(accepted, {"receipt"});
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_TRUE(receipts[0].ends_with(" purchased")) << receipts[0];
    EXPECT_EQ(TopBar(accepted), 100);

    // The screen is drawn over the title menu.
    const Picture shot = LoadPicture(Shot("run1"), kShot);
    ASSERT_FALSE(shot.Empty());
    EXPECT_GT(Share(shot, kPanel, Cream), 0.5f) << "the starfruit screen is not on screen";
}

TEST_F(PurchaseRun, TheNextRunStartsWithTheStarfruitAndAForgedReceiptCreditsNothing)
{
    ASSERT_TRUE(accepted.run.RanToTheEnd());
    ExpectRanToTheEnd(quiet.run, ReadLines((folder / "run2.trace").string()));
    EXPECT_EQ(TopBar(quiet), 100);
    EXPECT_EQ(Lines(quiet, {"wallet", "receipt"}), std::vector<std::string>{});

    ExpectRanToTheEnd(forged.run, ReadLines((folder / "run3.trace").string()));
    EXPECT_EQ(Lines(forged, {"receipt", "wallet"}),
              std::vector<std::string>{std::string("receipt ") + kForgedTx + " rejected"});
    EXPECT_EQ(TopBar(forged), 100);
    // One complaint, the store's, and nothing of the receipt's text. The
    // other key is made afresh each run: when its signature is not below our
    // modulus, the signature check says so as well.
    std::vector<std::string> complaints;
    for (const std::string& line : forged.run.output)
        if ((line.starts_with("[pelvane error]") || line.starts_with("[pelvane warning]")) &&
            line != "[pelvane error] SignatureCheck: the signature is not below the modulus")
            complaints.push_back(line);
    ASSERT_EQ(complaints.size(), 1u) << PelvaneTest::Joined(complaints);
    EXPECT_TRUE(complaints[0].find("Store:") != std::string::npos) << complaints[0];
    EXPECT_EQ(PelvaneTest::Joined(forged.run.output).find("kivastorel.30001"), std::string::npos);
    const std::string queue = PelvaneTest::ReadAll(folder / "save" / "store" / "queue.json");
    EXPECT_NE(queue.find("entries"), std::string::npos) << queue;
    EXPECT_EQ(queue.find(kForgedTx), std::string::npos) << "the rejected receipt stays queued";
}

TEST_F(PurchaseRun, ACancelledPaymentShowsTheFailureTextAndCreditsNothing)
{
    ExpectRanToTheEnd(cancelled.run, ReadLines((folder / "cancel.trace").string()));
    EXPECT_EQ(Lines(cancelled, {"dialog", "purchase", "wallet", "receipt"}),
              (std::vector<std::string>{"dialog purchase", "purchase 30001 cancelled"}));
    EXPECT_LE(TopBar(cancelled), 0) << "the top bar counted starfruit that were never paid";
    // The failure's text (entry 1191) in the reason's red under the packs.
    const Picture shot = LoadPicture(Shot("cancel"), kShot);
    ASSERT_FALSE(shot.Empty());
    EXPECT_GT(Share(shot, Rect{60, 228, 420, 244}, [](int r, int g, int b) { return r > 200 && g < 150 && b < 130; }),
              0.03f)
        << "no failure text";
}

TEST_F(PurchaseRun, EscapeOnTheStoresQuestionCancelsThePurchaseAndPaysNothing)
{
    ExpectRanToTheEnd(escapeRun.run, ReadLines((folder / "escape.trace").string()));
    EXPECT_EQ(Lines(escapeRun, {"dialog", "dialog-shown", "dialog-choice", "purchase", "wallet", "receipt"}),
              (std::vector<std::string>{"dialog purchase", "dialog-shown 2", "dialog-choice 1",
                                        "purchase 30001 cancelled"}));
    const size_t choice = PelvaneTest::Find(escapeRun.trace, "dialog-choice");
    ASSERT_LT(choice, escapeRun.trace.size());
    EXPECT_GE(escapeRun.trace[choice].frame, kEscapeFrame);
    EXPECT_LE(TopBar(escapeRun), 0);
}

TEST_F(PurchaseRun, AQuestionLeftUnansweredIsWithdrawnWithTheFailureAndCannotBePaidLater)
{
    ExpectRanToTheEnd(lateRun.run, ReadLines((folder / "late.trace").string()));
    // Asked, withdrawn before the late tap; the tap where "Buy" was paid
    // nothing: it reached the pack under it, whose own question Escape
    // cancelled.
    EXPECT_EQ(Lines(lateRun, {"dialog", "dialog-shown", "dialog-choice", "purchase", "wallet", "receipt"}),
              (std::vector<std::string>{"dialog purchase", "dialog-shown 2", "purchase 30001 withdrawn",
                                        "dialog purchase", "dialog-shown 2", "dialog-choice 1",
                                        "purchase 30002 cancelled"}));
    const size_t withdrawn = PelvaneTest::Find(lateRun.trace, "purchase", {"30001", "withdrawn"});
    ASSERT_LT(withdrawn, lateRun.trace.size());
    EXPECT_LT(lateRun.trace[withdrawn].frame, kLateTap);
    EXPECT_LE(TopBar(lateRun), 0) << "a withdrawn question was paid";
    // The failure's text shows, and no dialog covers it.
    const Picture shot = LoadPicture(Shot("late"), kLateShot);
    ASSERT_FALSE(shot.Empty());
    EXPECT_GT(Share(shot, Rect{60, 228, 420, 244}, [](int r, int g, int b) { return r > 200 && g < 150 && b < 130; }),
              0.03f)
        << "no failure text";
}

} // namespace
