// Start-ups over damaged saved files: `kivastorel --headless --fixed-step
// --save DIR --touch-script` on a save folder that a real earlier run made.
//
// The earlier run buys the starfruit pack twice through the local store
// (its receipt keys made for the test, every payment accepted): the wallet,
// the guest's bank and inventory hold 200 starfruit, and the receipt queue,
// the online documents, the users document and the prize device id are on
// disk. Each later run starts on a copy of that folder in which the table's
// files are damaged one way (cut short, emptied, made larger than their
// reader takes, or overwritten with bytes of no format), and buys the pack
// twice more. For every damaged file: one error line names it and where it
// is kept, the kept copy holds the damaged bytes as they were, and the game
// goes on from the last good data: the top bar starts at the 200 starfruit
// of the last save (the bank's last change is not lost), the purchases are
// paid and credited (the store's payments are on), and the top bar and the
// wallet's document end at 400.
//
// A well-formed document key that is not the one the documents were written
// with: every online document is logged and none is lost (each one's bytes
// stay where a start with the right key reads them), and the next start
// with the right key shows the 200 starfruit again.
#include "support/Fakes/ReceiptKeys.h"
#include "support/Runs/GameRun.h"
#include "support/Runs/SaveContainer.h"

#include "Services/Store/WalletDocument.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using PelvaneTest::TraceLine;

namespace
{

constexpr auto kDeadline = 280s;
constexpr const char* kSeed = "20261218";
constexpr const char* kKeyName = "store_signing_key";
// The earlier run: the top bar's starfruit at frame 60 opens the starfruit
// screen, its first pack is bought at 130 and again at 160.
constexpr int kSeedFrames = 200;
// A later run buys the pack twice as well, and its top bar has counted
// them by its end.
constexpr int kRunFrames = 195;
constexpr int kStarfruitTap = 60;
constexpr int kPackTaps[] = {130, 160};

const std::string kOnline = "online/Quendavor/Tollamer";
const std::string kGame = kOnline + "/kivastorel-hd";
const std::string kGuest = kGame + "/Guest";
const std::string kDocumentKey = "LocalKeyStore.online_document_key.txt";

// The online documents a run of the game keeps.
const std::vector<std::string> kOnlineDocuments = {
    kOnline + "/Device.json",           kOnline + "/downloadmanager.json", kOnline + "/mediamanager.json",
    kGame + "/Achievements.json",       kGame + "/Catalogue.json",         kGame + "/Currencies.json",
    kGame + "/PaymentProviders.json",   kGuest + "/Bank.json",             kGuest + "/Inventory.json",
    kGuest + "/Messages.json",          kGuest + "/MetaData.json",
};

enum class Damage
{
    CutShort,
    Empty,
    Oversized,
    Garbage,
};

const char* NameOf(Damage damage)
{
    switch (damage)
    {
    case Damage::CutShort:
        return "cut-short";
    case Damage::Empty:
        return "empty";
    case Damage::Oversized:
        return "oversized";
    case Damage::Garbage:
        return "garbage";
    }
    return "";
}

// One file of the table, and the most bytes its reader takes.
struct DamagedFile
{
    std::string path; // in the save folder
    size_t readerLimit;
};

const std::vector<DamagedFile> kFiles = {
    {"store/queue.json", 1u << 20},          // the store's receipt queue
    {kGuest + "/Bank.json", 16u << 20},      // the online documents
    {kGuest + "/Inventory.json", 16u << 20},
    {kGame + "/Currencies.json", 16u << 20},
    {"KeyStore.prize_device.txt", 1u << 20}, // key store items
    {"KeyStore.Users.txt", 1u << 20},
};

// The damaged bytes of original.
std::string Damaged(const std::string& original, Damage damage, size_t readerLimit)
{
    switch (damage)
    {
    case Damage::CutShort:
        return original.substr(0, original.size() / 2 + 1);
    case Damage::Empty:
        return std::string();
    case Damage::Oversized:
        // More than the reader takes, starting as a document would.
        return std::string("{\"entries\":[") + std::string(readerLimit + 4, ' ');
    case Damage::Garbage:
        // Four whole blocks of bytes of no format.
        return std::string(64, '\x5a');
    }
    return original;
}

struct Ran
{
    int status = -1;
    std::vector<std::string> log;
    std::vector<TraceLine> trace;

    bool RanToTheEnd() const { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
    // The top bar's starfruit at the start (its first frame; 0 when it
    // showed none) or at the end (-1: none).
    int TopBar(bool atStart) const
    {
        int shown = atStart ? 0 : -1;
        for (const TraceLine& line : trace)
            if (line.kind == "counter" && line.words.size() == 2 && line.words[0] == "starfruit" &&
                (!atStart || line.frame <= 1))
                shown = std::atoi(line.words[1].c_str());
        return shown;
    }
    std::vector<std::string> Complaints() const
    {
        std::vector<std::string> found;
        for (const std::string& line : log)
            if (line.starts_with("[pelvane error]") || line.starts_with("[pelvane warning]"))
                found.push_back(line);
        return found;
    }
    std::string Text() const { return PelvaneTest::Joined(log); }
};

class DamagedSaveRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = PelvaneTest::FreshRunFolder("damaged-save-run");
        keys = new PelvaneTest::ReceiptKeys();
        std::ofstream touches(folder / "buy.touch");
        touches << "# The damaged save run's taps (tests/Game/App/DamagedSaveRun), 480 x 320.\n";
        const auto tap = [&](int frame, double x, double y) {
            for (int f = 0; f <= 2; ++f)
                touches << frame + f << (f == 0 ? " down " : f == 2 ? " up " : " move ") << "0 " << x << " " << y
                        << "\n";
        };
        tap(kStarfruitTap, 324.0 / 480, 16.0 / 320);
        for (int frame : kPackTaps)
            tap(frame, 68.0 / 480, 163.0 / 320);
        touches.close();

        seed = Start("seed", kSeedFrames)->Finish();
    }
    static void TearDownTestSuite()
    {
        delete keys;
        keys = nullptr;
        PelvaneTest::RemoveUnlessFailed(folder, ::testing::UnitTest::GetInstance()->Failed());
    }

    // A run started on the save folder named name; Finish waits for it.
    struct Running
    {
        std::string name;
        PelvaneTest::ChildProcess program;

        Ran Finish()
        {
            Ran ran;
            ran.status = program.Wait(kDeadline);
            ran.log = PelvaneTest::ReadLines((folder / (name + ".log")).string());
            ran.trace = PelvaneTest::ParseAll(PelvaneTest::ReadLines((folder / (name + ".trace")).string()));
            return ran;
        }
    };

    // A run named name on the save folder save (none: name), with the taps
    // or without.
    static std::unique_ptr<Running> Start(const std::string& name, int frames, bool taps = true,
                                          std::string saveName = "")
    {
        if (saveName.empty())
            saveName = name;
        const std::filesystem::path save = folder / saveName;
        std::filesystem::create_directories(save);
        const std::filesystem::path key = save / (std::string("KeyStore.") + kKeyName + ".txt");
        std::ofstream(key) << keys->PrivatePem();
        ::chmod(key.c_str(), 0600);
        PelvaneTest::GameCommand command =
            PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, frames)
                .Add("--size", "480x320")
                .Add("--data", KIVASTOREL_DATA_DIR)
                .Inside(folder, saveName)
                .Traced(folder / (name + ".trace"), kSeed)
                .Set("KIVASTOREL_STORE_CONFIRM", "accept")
                .Set("KIVASTOREL_STORE_SIGNING_KEY", kKeyName)
                .Set("KIVASTOREL_STORE_RECEIPT_MODULUS", keys->ModulusHex())
                .Set("KIVASTOREL_STORE_RECEIPT_EXPONENT", keys->ExponentHex());
        if (taps)
            command.Add("--touch-script", (folder / "buy.touch").string());
        auto running = std::make_unique<Running>();
        running->name = name;
        std::filesystem::remove(folder / (name + ".trace"));
        EXPECT_TRUE(running->program.Start(command.LineTo(folder / (name + ".log")),
                                           (folder / (name + "-errors")).string()))
            << name << " did not start";
        return running;
    }

    // A copy of the earlier run's save folder as name.
    static std::filesystem::path CopyOfSeed(const std::string& name)
    {
        const std::filesystem::path copy = folder / name;
        std::filesystem::remove_all(copy);
        std::filesystem::copy(folder / "seed", copy, std::filesystem::copy_options::recursive);
        return copy;
    }

    static int SavedStarfruit(const std::filesystem::path& save)
    {
        const std::optional<std::string> text = PelvaneTest::ReadFromSave(save, "wallet.json");
        Pelvane::WalletDocument document;
        std::string why;
        if (!text || !Pelvane::ReadWalletDocument(reinterpret_cast<const uint8_t*>(text->data()), text->size(),
                                                  document, why))
            return -1;
        for (const auto& [id, amount] : document.currencies)
            if (id == "1")
                return amount;
        return 0;
    }

    static inline std::filesystem::path folder;
    static inline PelvaneTest::ReceiptKeys* keys = nullptr;
    static inline Ran seed;
};

TEST_F(DamagedSaveRun, EachDamagedFileIsLoggedKeptAsideAndTheGameGoesOnFromTheLastGoodData)
{
    ASSERT_TRUE(seed.RanToTheEnd()) << seed.Text();
    ASSERT_EQ(seed.TopBar(false), 200) << "the earlier run did not buy its two packs:\n" << seed.Text();
    for (const DamagedFile& file : kFiles)
        ASSERT_TRUE(std::filesystem::exists(folder / "seed" / file.path)) << file.path << " was not saved";

    // One run for each damage, all of the table's files damaged in it, the
    // runs side by side.
    const Damage damages[] = {Damage::CutShort, Damage::Empty, Damage::Oversized, Damage::Garbage};
    std::map<std::string, std::string> damagedBytes; // by run and file
    std::vector<std::unique_ptr<Running>> running;
    for (Damage damage : damages)
    {
        const std::filesystem::path save = CopyOfSeed(NameOf(damage));
        for (const DamagedFile& file : kFiles)
        {
            const std::string bytes =
                Damaged(PelvaneTest::ReadAll(save / file.path), damage, file.readerLimit);
            std::ofstream(save / file.path, std::ios::binary | std::ios::trunc) << bytes;
            damagedBytes[std::string(NameOf(damage)) + "/" + file.path] = bytes;
        }
        running.push_back(Start(NameOf(damage), kRunFrames));
    }

    for (size_t r = 0; r < running.size(); ++r)
    {
        const std::string name = NameOf(damages[r]);
        SCOPED_TRACE(name);
        const Ran ran = running[r]->Finish();
        ASSERT_TRUE(ran.RanToTheEnd()) << ran.Text();
        const std::filesystem::path save = folder / name;
        std::vector<std::string> complaints = ran.Complaints();
        for (const DamagedFile& file : kFiles)
        {
            SCOPED_TRACE(file.path);
            // One line names the file and where it is kept.
            const std::string kept = file.path + ".bad";
            std::vector<std::string> lines;
            for (const std::string& line : complaints)
                if (line.find(file.path) != std::string::npos)
                    lines.push_back(line);
            ASSERT_EQ(lines.size(), 1u) << ran.Text();
            EXPECT_NE(lines[0].find("kept as "), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(std::filesystem::path(kept).filename().string()), std::string::npos) << lines[0];
            complaints.erase(std::find(complaints.begin(), complaints.end(), lines[0]));
            // The kept copy holds the damaged bytes as they were.
            ASSERT_TRUE(std::filesystem::exists(save / kept)) << ran.Text();
            EXPECT_TRUE(PelvaneTest::ReadAll(save / kept) == damagedBytes[name + "/" + file.path])
                << kept << " does not hold the damaged bytes";
            // What the file holds now reads (it was saved anew, or is gone).
            const std::string now = PelvaneTest::ReadAll(save / file.path);
            EXPECT_TRUE(now.empty() || now.size() < file.readerLimit) << file.path;
        }
        // Nothing else was complained of (a file saved anew is no other
        // writer's change).
        EXPECT_TRUE(complaints.empty()) << PelvaneTest::Joined(complaints);

        // The bank's last save is the top bar's; payments are on; the
        // starfruit of the purchase reach the top bar and the wallet.
        EXPECT_EQ(ran.TopBar(true), 200) << "the top bar did not start from the last save";
        std::vector<std::string> paid;
        for (const TraceLine& line : ran.trace)
            if (line.kind == "purchase" || line.kind == "wallet")
                paid.push_back(line.text.substr(line.text.find(' ') + 1));
        EXPECT_EQ(paid, (std::vector<std::string>{"purchase 30001 ok", "wallet 1 +100 300", "purchase 30001 ok",
                                                  "wallet 1 +100 400"}))
            << ran.Text();
        EXPECT_EQ(ran.TopBar(false), 400);
        EXPECT_EQ(SavedStarfruit(save), 400);
        // The queue on disk is one the store reads again.
        EXPECT_EQ(PelvaneTest::ReadAll(save / "store/queue.json").rfind("{\"entries\":[", 0), 0u);
        // A new prize device id was made in place of the damaged one.
        const std::string id = PelvaneTest::ReadAll(save / "KeyStore.prize_device.txt");
        EXPECT_EQ(id.substr(0, id.find('\0')).size(), 32u) << id;
    }
}

// A document key that is not the documents': every document is logged, none
// is saved over empty or lost, and the right key reads them all again.
TEST_F(DamagedSaveRun, AWrongDocumentKeyLosesNoDocumentAndTheRightKeyReadsThemAgain)
{
    ASSERT_TRUE(seed.RanToTheEnd()) << seed.Text();
    const std::filesystem::path save = CopyOfSeed("wrong-key");
    const std::string rightKey = PelvaneTest::ReadAll(save / kDocumentKey);
    ASSERT_EQ(rightKey.size(), 33u);
    std::string wrongKey = rightKey;
    wrongKey[0] = wrongKey[0] == 'A' ? 'B' : 'A';
    std::ofstream(save / kDocumentKey, std::ios::binary | std::ios::trunc) << wrongKey;
    std::map<std::string, std::string> written;
    for (const std::string& document : kOnlineDocuments)
        written[document] = PelvaneTest::ReadAll(save / document);

    const Ran wrong = Start("wrong-key", kRunFrames, false)->Finish();
    ASSERT_TRUE(wrong.RanToTheEnd()) << wrong.Text();
    const std::vector<std::string> complaints = wrong.Complaints();
    for (const std::string& document : kOnlineDocuments)
    {
        SCOPED_TRACE(document);
        EXPECT_EQ(std::count_if(complaints.begin(), complaints.end(),
                                [&](const std::string& line) {
                                    return line.find(document + " ") != std::string::npos;
                                }),
                  1)
            << wrong.Text();
        // The bytes the right key wrote are still on disk: in place or kept.
        bool found = false;
        for (const char* suffix : {"", ".bad", ".bad.1"})
            found = found || PelvaneTest::ReadAll(save / (document + suffix)) == written[document];
        EXPECT_TRUE(found) << "the document written under the right key is lost";
    }

    std::ofstream(save / kDocumentKey, std::ios::binary | std::ios::trunc) << rightKey;
    const Ran back = Start("right-key", 10, false, "wrong-key")->Finish();
    ASSERT_TRUE(back.RanToTheEnd()) << back.Text();
    EXPECT_EQ(back.TopBar(true), 200) << back.Text();
}

} // namespace
