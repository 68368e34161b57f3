// Purchases through the whole program, cut short by kills: `kivastorel
// --headless --fixed-step --touch-script` opens the starfruit screen and
// buys packs of 100 starfruit for real money (the local store's receipt keys
// made for the test, every payment accepted), then opens the bomb deflect
// screen and buys packs of 3 bomb deflects for 60 starfruit, again and
// again, with the online provider holding the amounts as the running game
// has it (the guest's bank and inventory). Runs on one save are each killed
// (SIGKILL) at a random frame of a seeded draw; a last run credits whatever
// is still queued. After every kill: each transaction is credited once, no
// credited receipt is still queued, no starfruit is lost or made (100 a
// transaction, less 60 for each 3 bomb deflects), the wallet's document,
// the bank and the inventory say the same, and the next start's top bar
// shows it. KIVASTOREL_PURCHASE_KILL_ROUNDS sets the number of runs (a few
// by default; 50 for the long check).
//
// A receipt credited at start: the start credits it once and its top bar
// shows the credit. With the long check (KIVASTOREL_PURCHASE_KILL_ROUNDS
// set; two runs a step make it long), the start is killed at every durable
// step up to the credit's commit, and after each kill the next run credits
// it exactly once.
//
// A save that fails: with a folder where a document's temporary file goes,
// a payment is queued but its credit fails, the player reads the failure,
// nothing is credited; once the folder is gone the next run credits it once.
#include "ArcadeRunSupport.h"
#include "support/Fakes/ReceiptKeys.h"
#include "support/Runs/SaveContainer.h"

#include "Services/Online/Sync/TollamerDocument.h"
#include "Services/Online/Sync/TollamerDocumentKey.h"
#include "Services/Store/WalletDocument.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace ArcadeRun;

namespace
{

// One round of the loop's touches, from frame t on the title menu: the top
// bar's starfruit opens the starfruit screen, its first pack is bought
// three times, the bomb deflect button opens that screen, its first pack is
// bought three times, and the back button returns to the title menu.
constexpr int kLoopFrom = 60;
constexpr int kLoopEvery = 220;
constexpr int kRunFrames = kLoopFrom + 2 * kLoopEvery + 20;
constexpr int kQuietFrames = 90;
constexpr int kDefaultRounds = 4;
constexpr const char* kKeyName = "store_signing_key";
constexpr const char* kStarfruit = "1";
constexpr const char* kPack = "30001";
constexpr const char* kBombs = "40001";

int Rounds()
{
    const char* rounds = std::getenv("KIVASTOREL_PURCHASE_KILL_ROUNDS");
    return rounds != nullptr && std::atoi(rounds) > 0 ? std::atoi(rounds) : kDefaultRounds;
}

int Amount(const std::vector<std::pair<std::string, int>>& amounts, const std::string& id)
{
    for (const auto& [name, amount] : amounts)
        if (name == id)
            return amount;
    return 0;
}

Json::Value ParseJson(const std::string& text)
{
    Json::Value value;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
        return Json::Value();
    return value;
}

// What the save folder holds: the wallet's document (its starfruit and
// transactions), the online guest's bank and inventory (held amount and
// open difference together), which hold the amounts since the wallet's
// handover, and the transactions of the receipts still queued.
struct Held
{
    Pelvane::WalletDocument wallet;
    int bankStarfruit = 0;
    int inventoryPacks = 0;
    int inventoryBombs = 0;
    std::vector<std::string> queued;

    int Starfruit() const { return Amount(wallet.currencies, kStarfruit); }
    int Bombs() const { return inventoryBombs; }
};

class PurchaseCrashRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = PelvaneTest::FreshRunFolder("purchase-crash-run");
        ASSERT_TRUE(keys.IsMade());
        Strokes strokes("The purchase loop's touches (tests/Game/App/ArcadeRun)");
        for (int t = kLoopFrom; t + kLoopEvery <= kRunFrames; t += kLoopEvery)
        {
            strokes.Tap(t, 324.0 / 480, 16.0 / 320);
            for (int pack : {45, 60, 75})
                strokes.Tap(t + pack, 68.0 / 480, 163.0 / 320);
            strokes.Tap(t + 90, 105.0 / 480, 261.0 / 320);
            for (int pack : {140, 155, 170})
                strokes.Tap(t + pack, 110.0 / 480, 163.0 / 320);
            strokes.Tap(t + 185, 34.0 / 480, 290.0 / 320);
        }
        strokes.Write(folder / "buy.touch");
    }
    void TearDown() override
    {
        PelvaneTest::RemoveUnlessFailed(folder, HasFailure());
    }

    PelvaneTest::GameCommand Command(const std::string& name, bool taps, int frames)
    {
        std::filesystem::create_directories(folder / "save");
        const std::filesystem::path key = folder / "save" / (std::string("KeyStore.") + kKeyName + ".txt");
        std::ofstream(key) << keys.PrivatePem();
        ::chmod(key.c_str(), 0600);
        PelvaneTest::GameCommand command =
            ArcadeCommand(KIVASTOREL_DATA_DIR, folder / (name + ".trace"), folder / (name + "-waves.trace"), frames)
                .Inside(folder, "save")
                .Set("KIVASTOREL_STORE_CONFIRM", "accept")
                .Set("KIVASTOREL_STORE_SIGNING_KEY", kKeyName)
                .Set("KIVASTOREL_STORE_RECEIPT_MODULUS", keys.ModulusHex())
                .Set("KIVASTOREL_STORE_RECEIPT_EXPONENT", keys.ExponentHex());
        if (taps)
            command.Add("--touch-script", (folder / "buy.touch").string());
        return command;
    }

    // Runs the program until its trace reaches frame killAt, then kills it;
    // the trace's lines up to then.
    std::vector<TraceLine> RunAndKill(const std::string& name, int killAt)
    {
        PelvaneTest::ChildProcess program;
        const PelvaneTest::GameCommand command = Command(name, true, kRunFrames);
        EXPECT_TRUE(program.Start(command.Line(), (folder / (name + "-errors")).string()));
        PelvaneTest::TraceFollower trace((folder / (name + ".trace")).string());
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        bool reached = false;
        std::string line;
        output.clear();
        while (!reached && std::chrono::steady_clock::now() < deadline)
        {
            // The program's output is read as it comes (a full pipe would stop it).
            if (program.ReadLine(line, std::chrono::milliseconds(20)))
                output.push_back(line);
            else if (!program.TimedOut())
                break;
            trace.ReadNew();
            for (const TraceLine& seen : trace.Lines())
                reached = reached || seen.frame >= killAt;
        }
        program.Signal(SIGKILL);
        program.Wait(kDeadline);
        trace.ReadNew();
        return trace.Lines();
    }

    // The transactions of the trace's receipt lines.
    static std::vector<std::string> Receipts(const std::vector<TraceLine>& trace)
    {
        std::vector<std::string> found;
        for (const TraceLine& line : trace)
            if (line.kind == "receipt" && !line.words.empty())
                found.push_back(line.words[0]);
        return found;
    }

    static std::vector<std::string> Words(const std::vector<TraceLine>& trace, const std::string& kind)
    {
        std::vector<std::string> found;
        for (const TraceLine& line : trace)
            if (line.kind == kind && !line.words.empty())
                found.push_back(line.text.substr(line.text.find(' ') + 1));
        return found;
    }

    // The top bar's starfruit: the last value its counter showed (-1:
    // none), or with atStart the one the start took from the save (its
    // first frame; 0 when it showed none).
    static int TopBar(const std::vector<TraceLine>& trace, bool atStart = false)
    {
        int shown = atStart ? 0 : -1;
        for (const TraceLine& line : trace)
            if (line.kind == "counter" && line.words.size() == 2 && line.words[0] == "starfruit" &&
                (!atStart || line.frame <= 1))
                shown = std::atoi(line.words[1].c_str());
        return shown;
    }

    Pelvane::WalletDocument SavedWallet()
    {
        Pelvane::WalletDocument document;
        const std::optional<std::string> text = PelvaneTest::ReadFromSave(folder / "save", "wallet.json");
        std::string why;
        if (text)
            EXPECT_TRUE(Pelvane::ReadWalletDocument(reinterpret_cast<const uint8_t*>(text->data()), text->size(),
                                                    document, why))
                << why;
        return document;
    }

    // The guest's online document name (Bank.json, Inventory.json), read
    // with the save's document key; null when there is none yet.
    Json::Value OnlineDocument(const char* name)
    {
        const std::filesystem::path save = folder / "save";
        const std::filesystem::path file =
            save / "online" / "Quendavor" / "Tollamer" / "kivastorel-hd" / "Guest" / name;
        if (!std::filesystem::exists(file))
            return Json::Value();
        const std::string keyText = PelvaneTest::ReadAll(save / "LocalKeyStore.online_document_key.txt");
        Pelvane::TollamerDocumentKey key;
        EXPECT_TRUE(Pelvane::TollamerDocumentKey::FromText(keyText.substr(0, keyText.find('\0')), key));
        const std::string bytes = PelvaneTest::ReadAll(file);
        Json::Value value;
        EXPECT_TRUE(Pelvane::TollamerDocument::DecodeDataFile(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                              bytes.size(), key, value))
            << name << " cannot be read";
        return value;
    }

    static int OnlineAmount(const Json::Value& document, const char* section, const char* id)
    {
        const Json::Value& entry = document[section][id];
        return entry["qty"].asInt() + entry["differenceSinceLastSync"].asInt();
    }

    Held ReadSave()
    {
        Held held;
        held.wallet = SavedWallet();
        held.bankStarfruit = OnlineAmount(OnlineDocument("Bank.json"), "currencies", kStarfruit);
        const Json::Value inventory = OnlineDocument("Inventory.json");
        held.inventoryPacks = OnlineAmount(inventory, "items", kPack);
        held.inventoryBombs = OnlineAmount(inventory, "items", kBombs);
        const Json::Value queue = ParseJson(PelvaneTest::ReadAll(folder / "save" / "store" / "queue.json"));
        for (const Json::Value& entry : queue["entries"])
            held.queued.push_back(ParseJson(entry["receipt"].asString())["tx"].asString());
        return held;
    }

    // Every receipt the program reported credited is credited once, none
    // that is credited is still queued, the starfruit are those of the
    // transactions less the bomb deflects' price, and the wallet, the bank
    // and the inventory say the same.
    static void ExpectCountedOnce(const Held& held, const std::set<std::string>& reported)
    {
        const std::set<std::string> credited(held.wallet.transactions.begin(), held.wallet.transactions.end());
        EXPECT_EQ(credited.size(), held.wallet.transactions.size()) << "a transaction was credited twice";
        for (const std::string& tx : reported)
            EXPECT_EQ(credited.count(tx), 1u) << tx << " was reported credited but is not in the wallet";
        for (const std::string& tx : held.queued)
            EXPECT_EQ(credited.count(tx), 0u) << tx << " is credited and still queued";
        const int transactions = static_cast<int>(held.wallet.transactions.size());
        EXPECT_EQ(held.Bombs() % 3, 0);
        EXPECT_EQ(held.Starfruit() + 20 * held.Bombs(), 100 * transactions)
            << "starfruit lost or made: " << held.Starfruit() << " starfruit, " << held.Bombs()
            << " bomb deflects, " << transactions << " transactions";
        EXPECT_EQ(held.bankStarfruit, held.Starfruit()) << "the bank and the wallet disagree";
        EXPECT_EQ(held.inventoryPacks, transactions) << "the inventory's packs and the transactions disagree";
    }

    static int Currency(const Pelvane::WalletDocument& document) { return Amount(document.currencies, kStarfruit); }

    std::filesystem::path folder;
    PelvaneTest::ReceiptKeys keys;
    // The output of the last run that was killed.
    std::vector<std::string> output;
};

TEST_F(PurchaseCrashRun, KillsAtRandomFramesCountEveryReceiptAndCoinOnce)
{
    std::mt19937 random(20261218);
    std::uniform_int_distribution<int> frames(kLoopFrom + 46, kRunFrames - 10);
    std::set<std::string> reported;
    Held held;
    int bombsBought = 0;
    const int rounds = Rounds();
    for (int round = 0; round < rounds; ++round)
    {
        const int killAt = frames(random);
        SCOPED_TRACE(testing::Message() << "round " << round << ", killed at frame " << killAt);
        const std::vector<TraceLine> trace = RunAndKill("round" + std::to_string(round), killAt);
        // The start shows what the last kill left.
        EXPECT_EQ(TopBar(trace, true), held.Starfruit()) << "the top bar and the saved wallet disagree";
        for (const std::string& tx : Receipts(trace))
            reported.insert(tx);
        for (const std::string& change : Words(trace, "wallet"))
            bombsBought += change.starts_with(std::string("wallet ") + kBombs + " +") ? 1 : 0;
        held = ReadSave();
        ExpectCountedOnce(held, reported);
        if (HasFailure())
            return;
    }
    // A last run, whole, credits what is still queued.
    const PelvaneTest::GameRun last =
        PelvaneTest::RunGame(Command("last", false, kQuietFrames), folder / "last-errors", kDeadline);
    ASSERT_TRUE(last.RanToTheEnd()) << PelvaneTest::Joined(last.output);
    const std::vector<TraceLine> lastTrace = ParseAll(ReadLines((folder / "last.trace").string()));
    EXPECT_EQ(TopBar(lastTrace, true), held.Starfruit());
    for (const std::string& tx : Receipts(lastTrace))
        reported.insert(tx);
    held = ReadSave();
    ExpectCountedOnce(held, reported);
    EXPECT_TRUE(held.queued.empty()) << "receipts are still queued";
    EXPECT_EQ(TopBar(lastTrace), held.Starfruit());
    EXPECT_GE(held.Bombs(), 3 * bombsBought) << "a coin purchase reported made was lost";
    EXPECT_GT(held.wallet.transactions.size(), 3u) << "the loop bought too little to show anything";
    EXPECT_GT(held.Bombs(), 0) << "the loop bought no bomb deflects";
    EXPECT_FALSE(std::filesystem::exists(folder / "save" / "commit.journal"));
    std::printf("%d runs killed: %zu transactions credited, %d bomb deflects, %d starfruit\n", rounds,
                held.wallet.transactions.size(), held.Bombs(), held.Starfruit());
}

TEST_F(PurchaseCrashRun, ACreditThatCannotBeSavedCreditsNothingAndTheNextRunCreditsItOnce)
{
    // One purchase that stands, to find the bank's folder.
    RunAndKill("first", kLoopFrom + 52);
    ASSERT_EQ(Currency(SavedWallet()), 100) << "the first purchase was not credited";
    std::filesystem::path bank;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "save"))
        if (entry.path().filename() == "Bank.json")
            bank = entry.path();
    ASSERT_FALSE(bank.empty()) << "the online provider keeps no bank";

    // A folder where the bank's temporary file goes: its save fails.
    const std::filesystem::path blocker = bank.string() + ".tmp";
    std::filesystem::create_directories(blocker / "in-the-way");
    const std::vector<TraceLine> blocked = RunAndKill("blocked", kLoopFrom + 52);
    EXPECT_FALSE(Words(blocked, "purchase").empty()) << "nothing was bought";
    EXPECT_TRUE(Words(blocked, "receipt").empty()) << "a credit was reported although it was not saved";
    EXPECT_EQ(Currency(SavedWallet()), 100);
    EXPECT_LE(TopBar(blocked), 100) << "the top bar counted starfruit that were never saved";
    // The player is told: the purchase fails as any failed payment does.
    const std::string said = PelvaneTest::Joined(output);
    EXPECT_NE(said.find("could not be saved, and nothing was bought"), std::string::npos) << said;
    const std::string queue = PelvaneTest::ReadAll(folder / "save" / "store" / "queue.json");
    EXPECT_NE(queue.find("receipt"), std::string::npos) << "the paid receipt was not kept";

    // The folder gone, the next run credits what was paid, once.
    std::filesystem::remove_all(blocker);
    const PelvaneTest::GameRun after =
        PelvaneTest::RunGame(Command("after", false, kQuietFrames), folder / "after-errors", kDeadline);
    ASSERT_TRUE(after.RanToTheEnd());
    const Pelvane::WalletDocument wallet = SavedWallet();
    EXPECT_EQ(Currency(wallet), 100 * static_cast<int>(wallet.transactions.size()));
    EXPECT_GT(wallet.transactions.size(), 1u);
}

TEST_F(PurchaseCrashRun, AQueuedReceiptIsCreditedOnceWhereverItsStartIsKilled)
{
    // Without the long check, one start that is not killed (step 0).
    const bool walk = std::getenv("KIVASTOREL_PURCHASE_KILL_ROUNDS") != nullptr;
    // A first run makes the save's documents; then a paid receipt waits in
    // the queue, as a run killed after the payment leaves it.
    const PelvaneTest::GameRun prepared =
        PelvaneTest::RunGame(Command("prepare", false, kQuietFrames), folder / "prepare-errors", kDeadline);
    ASSERT_TRUE(prepared.RanToTheEnd());
    const std::string tx = "00112233445566778899aabbccddeeff";
    const std::string receipt =
        "{\"orig\":\"" + tx + "\",\"sku\":\"kivastorel.30001\",\"state\":\"purchased\",\"time\":1,\"tx\":\"" + tx + "\"}";
    std::string escaped;
    for (char c : receipt)
        escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
    std::filesystem::create_directories(folder / "save" / "store");
    std::ofstream(folder / "save" / "store" / "queue.json")
        << "{\"entries\":[{\"receipt\":\"" << escaped << "\",\"signature\":\"" << keys.SignBase64(receipt) << "\"}]}";
    std::filesystem::copy(folder / "save", folder / "before", std::filesystem::copy_options::recursive);

    // Each durable step of the start up to the credit's commit (or step 0,
    // none): the walk ends with the first run whose kill came after its
    // credit stood.
    int killed = 0;
    for (int n = walk ? 1 : 0;; ++n)
    {
        SCOPED_TRACE(testing::Message() << "killed at durable step " << n);
        ASSERT_LT(n, 300) << "the start never ran to its end";
        std::filesystem::remove_all(folder / "save");
        std::filesystem::copy(folder / "before", folder / "save", std::filesystem::copy_options::recursive);
        PelvaneTest::GameCommand cutCommand = Command("cut", false, kQuietFrames);
        if (n > 0)
            cutCommand.Set("KIVASTOREL_IO_CRASH_AT_STEP", std::to_string(n));
        const PelvaneTest::GameRun cut = PelvaneTest::RunGame(cutCommand, folder / "cut-errors", kDeadline);
        const bool wasKilled = WIFSIGNALED(cut.status) && WTERMSIG(cut.status) == SIGKILL;
        ASSERT_TRUE(wasKilled || cut.RanToTheEnd()) << PelvaneTest::Joined(cut.output);
        const std::vector<TraceLine> cutTrace = ParseAll(ReadLines((folder / "cut.trace").string()));
        const bool creditStood = !Receipts(cutTrace).empty();
        if (!wasKilled)
            EXPECT_EQ(TopBar(cutTrace), 100) << "the top bar does not show the credit made at start";
        // The next start finishes or drops what the kill left, and credits
        // what is still queued; its top bar counts to the wallet's amount.
        const PelvaneTest::GameRun next =
            PelvaneTest::RunGame(Command("next", false, kQuietFrames), folder / "next-errors", kDeadline);
        ASSERT_TRUE(next.RanToTheEnd()) << PelvaneTest::Joined(next.output);
        const Held held = ReadSave();
        ExpectCountedOnce(held, {tx});
        EXPECT_EQ(held.wallet.transactions, std::vector<std::string>{tx});
        EXPECT_EQ(held.Starfruit(), 100);
        EXPECT_TRUE(held.queued.empty()) << "the credited receipt is still queued";
        const std::vector<TraceLine> trace = ParseAll(ReadLines((folder / "next.trace").string()));
        EXPECT_EQ(TopBar(trace), 100) << "the top bar does not show the credit";
        if (!wasKilled || creditStood || HasFailure())
            break;
        ++killed;
    }
    if (walk)
        EXPECT_GT(killed, 3);
    EXPECT_FALSE(std::filesystem::exists(folder / "save" / "commit.journal"));
}

} // namespace
