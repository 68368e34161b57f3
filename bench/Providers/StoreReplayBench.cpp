// Crediting 64 queued receipts as the store does at start-up, a slice a
// frame (counters: frames, the longest frame in microseconds), beside
// libcrypto's one-shot check of the same 64 signatures.
#include "support/Fakes/LocalStoreRig.h"
#include "support/Fakes/ReceiptKeys.h"

#include <benchmark/benchmark.h>
#include <json/writer.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <vector>

namespace
{

// Each receipt's index goes into the low 8 bits of its transaction number, so this must not go
// above 256 or two runs would share numbers.
constexpr int kReceipts = 64;

// 64 receipts signed by keys; run numbers the transactions, so that each
// run's receipts are new to the process's wallet.
struct Receipts
{
    // texts and signatures are filled in step: entry i of one belongs to entry i of the other.
    std::vector<std::string> texts;
    std::vector<std::string> signatures;

    Receipts(const PelvaneTest::ReceiptKeys& keys, int run)
    {
        static const char kDigits[] = "0123456789abcdef";
        for (int i = 0; i < kReceipts; ++i)
        {
            // The run sits above the low 8 bits: run 2, receipt 5 gives 2 << 8 | 5 = 517, which is
            // 0x205.
            const uint32_t number = static_cast<uint32_t>(run) << 8 | static_cast<uint32_t>(i);
            std::string tx(32, '0');
            // Writes the number in hex from the right-hand end, lowest digit first; 0x205 ends the
            // text in "00000205" and the first 24 characters stay '0'.
            for (int d = 0; d < 8; ++d)
                tx[31 - d] = kDigits[(number >> (4 * d)) & 15];
            // The signature covers these exact bytes, so spacing and member order are part of what
            // is signed.
            texts.push_back("{\"orig\":\"" + tx + "\",\"sku\":\"test.coins\",\"state\":\"purchased\",\"time\":1,\"tx\":\"" +
                            tx + "\"}");
            signatures.push_back(keys.SignBase64(texts.back()));
        }
    }

    // Each receipt goes in as a quoted JSON string, not as a nested object, so that parsing the
    // queue gives back the very bytes that were signed. The base64 signature has no character that
    // needs escaping.
    std::string Queue() const
    {
        std::string queue = "{\"entries\":[";
        for (int i = 0; i < kReceipts; ++i)
            queue += (i > 0 ? "," : "") + std::string("{\"receipt\":") + Json::valueToQuotedString(texts[i].c_str()) +
                     ",\"signature\":\"" + signatures[i] + "\"}";
        return queue + "]}";
    }
};

const PelvaneTest::ReceiptKeys& Keys()
{
    // Made on the first call, which both benchmarks make before their timed loop.
    static const PelvaneTest::ReceiptKeys keys;
    return keys;
}

void ReplayQueueInSlices(benchmark::State& state)
{
    const PelvaneTest::ReceiptKeys& keys = Keys();
    // Transactions are numbered across every call of the benchmark: the
    // process's wallet remembers each one it credited.
    static int transactionRun = 0;
    // frames is summed over all iterations and averaged at the end; longest is the worst single
    // update of them all.
    double frames = 0;
    double longest = 0;
    int runs = 0;
    // Stays false once any run's balance is not 100 x 64 = 6400.
    bool credited = true;
    for (auto _ : state)
    {
        // Only Start and the updates are timed; making and signing the receipts and clearing up
        // are not.
        state.PauseTiming();
        const std::string queue = Receipts(keys, transactionRun++).Queue();
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("kivastorel-replay-" + std::to_string(getpid()));
        // Saved state from the run before would change the balance, so each run starts with an
        // empty folder.
        std::filesystem::remove_all(folder);
        auto rig = std::make_unique<PelvaneTest::LocalStoreRig>(folder);
        rig->Configure(keys.SettingsText(PelvaneTest::LocalStoreRig::kKeyName), keys.PrivatePem());
        std::filesystem::create_directories(folder / "save" / "store");
        // The stream is a temporary and closes at the end of this statement, so the queue is
        // complete on disk before Start.
        std::ofstream(folder / "save" / "store" / "queue.json") << queue;
        state.ResumeTiming();
        Pelvane::LocalStore& store = rig->Start();
        while (!store.IsIdle())
        {
            const auto start = std::chrono::steady_clock::now();
            store.Update();
            const double spent =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            longest = std::max(longest, spent);
            frames += 1;
        }
        state.PauseTiming();
        // The rig starts the pack at 0 each run.
        credited = credited && Pelvane::Wallet::GetInstance().GetItemCount("30001") == 100 * kReceipts;
        // The rig goes before the folder it was built on.
        rig.reset();
        std::filesystem::remove_all(folder);
        ++runs;
        state.ResumeTiming();
    }
    if (!credited)
        state.SkipWithError("not every receipt was credited");
    // With no finished run the divisor is 1, so the counter is 0 instead of a division by zero.
    state.counters["frames"] = frames / std::max(runs, 1);
    state.counters["longest_us"] = longest;
}
BENCHMARK(ReplayQueueInSlices)->Unit(benchmark::kMillisecond);

void OneShotVerify(benchmark::State& state)
{
    const PelvaneTest::ReceiptKeys& keys = Keys();
    // Run 0's numbers can be used again here, as nothing is credited: the texts are only verified.
    const Receipts receipts(keys, 0);
    std::vector<std::vector<unsigned char>> raw;
    for (const std::string& text : receipts.signatures)
    {
        std::vector<unsigned char> bytes(text.size());
        const int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                      static_cast<int>(text.size()));
        // EVP_DecodeBlock counts the padding as decoded bytes, so one comes off for each '='. A
        // text of 344 characters ending in "==" decodes to 258; its last other character is at
        // 341, so 344 - 341 - 1 = 2 come off and 256 remain.
        bytes.resize(static_cast<size_t>(n) - (text.size() - text.find_last_not_of('=') - 1));
        raw.push_back(bytes);
    }
    for (auto _ : state)
    {
        int good = 0;
        for (int i = 0; i < kReceipts; ++i)
        {
            // A context for each signature, so making and freeing it is part of the time measured.
            EVP_MD_CTX* context = EVP_MD_CTX_new();
            EVP_DigestVerifyInit(context, nullptr, EVP_sha512(), nullptr, keys.Get());
            // Only a result of 1 means a match; 0 and negative errors both add nothing.
            good += EVP_DigestVerify(context, raw[i].data(), raw[i].size(),
                                     reinterpret_cast<const unsigned char*>(receipts.texts[i].data()),
                                     receipts.texts[i].size()) == 1;
            EVP_MD_CTX_free(context);
        }
        if (good != kReceipts)
            state.SkipWithError("a signature did not verify");
    }
}
BENCHMARK(OneShotVerify)->Unit(benchmark::kMillisecond);

} // namespace
