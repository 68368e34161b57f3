// The online services through the whole program: `kivastorel --headless
// --fixed-step` on one save folder, four times, its settings (given through
// the environment) pointing at a content server and a DNS resolver of the
// test's on 127.0.0.1, with a publisher's key made for the test. Each run
// goes on until the game trace tells what the run is for; then the program
// is asked to end with SIGTERM, as a person closing it would.
//
//   1. The server holds "update": 0. The game fetches it ("remote-config
//      updated"), saves the signed copy in the save folder, and the title
//      menu brings no prompt.
//   2. The server now holds "update": 3, which the game fetches in its turn.
//   3. The server is gone. The saved copy applies at start-up, so the title
//      menu's "OnMainMenu" brings the mandatory prompt, and the services go
//      offline.
//   4. One byte of the saved copy flipped: one log line says it is ignored,
//      and the title menu comes up without a prompt.
//
// No run may show the document key, its IV or the user store's
// authentication text in its output or its trace.
#include "support/ContentServerPeer.h"
#include "support/GameRun.h"
#include "support/LoopbackDnsResolver.h"
#include "support/RemoteConfigSigner.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using PelvaneTest::TraceLine;

namespace
{

// The name ServiceManager.xml gives the remote configuration: the document
// the server is asked for and the saved copy's file names.
const std::string kRemoteName = "conf.kivastorel.invalid";
// A program built with the sanitizers, on a busy machine, is slow: the
// deadline is for a run that hangs.
constexpr auto kDeadline = 240s;

struct Outcome
{
    std::vector<TraceLine> trace;
    std::string traceText;
    std::string output;
    // The trace told what the run waited for before the deadline.
    bool sawEnd = false;
    bool endedCleanly = false;

    size_t Find(const std::string& kind, const std::vector<std::string>& words = {}) const
    {
        return PelvaneTest::Find(trace, kind, words);
    }
    bool Has(const std::string& kind, const std::vector<std::string>& words = {}) const
    {
        return Find(kind, words) < trace.size();
    }
    // The output's lines that hold part.
    std::vector<std::string> OutputLinesWith(const std::string& part) const
    {
        std::vector<std::string> found;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);)
            if (line.find(part) != std::string::npos)
                found.push_back(line);
        return found;
    }
};

class ServicesRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The game fetches only while the internet counts as reachable: a
        // default route through an interface that is up.
        if (!HasDefaultRoute())
            GTEST_SKIP() << "this machine has no default route: the game would never fetch";
        folder = PelvaneTest::FreshRunFolder("services-run");
        dns.SetTable({});
    }
    void TearDown() override
    {
        if (!folder.empty())
            PelvaneTest::RemoveUnlessFailed(folder, HasFailure());
    }

    static bool HasDefaultRoute()
    {
        std::ifstream routes("/proc/net/route");
        std::string line;
        std::getline(routes, line);
        while (std::getline(routes, line))
        {
            std::istringstream fields(line);
            std::string name, destination;
            fields >> name >> destination;
            if (destination == "00000000")
                return true;
        }
        return false;
    }

    std::filesystem::path SaveFolder() const { return folder / "save"; }
    std::filesystem::path SavedFile(const char* extension) const
    {
        return SaveFolder() / (kRemoteName + extension);
    }

    // Runs the game on the test's save folder until the trace satisfies
    // done (or the program ends, or the deadline passes), then ends it with
    // SIGTERM and reads what it left.
    Outcome RunGame(const std::string& name, const std::function<bool(const Outcome&)>& done)
    {
        const std::filesystem::path trace = folder / (name + ".trace");
        const std::filesystem::path log = folder / (name + ".log");
        PelvaneTest::GameCommand command =
            PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, std::nullopt).Inside(folder).Traced(trace, "1");
        command.Add("--data", KIVASTOREL_DATA_DIR);
        for (const auto& [key, value] : SettingsOf(signer.SettingsText(urls, dns.GetPort())))
            command.Set(key, value);

        Outcome run;
        PelvaneTest::ChildProcess program;
        if (!program.Start(command.LineTo(log), (folder / (name + ".sh-errors")).string()))
        {
            ADD_FAILURE() << "the program could not be started";
            return run;
        }
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        bool running = true;
        while (std::chrono::steady_clock::now() < deadline)
        {
            Read(trace, run);
            run.sawEnd = done(run);
            if (run.sawEnd || program.Wait(0ms) != -1)
            {
                running = run.sawEnd;
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
        if (running)
            program.Signal(SIGTERM);
        const int status = program.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(kDeadline));
        run.endedCleanly = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        Read(trace, run);
        run.output = PelvaneTest::ReadAll(log);
        CheckNoSecrets(name, run);
        return run;
    }

    // "key = value" lines as KIVASTOREL_<KEY> variables.
    static std::vector<std::pair<std::string, std::string>> SettingsOf(const std::string& text)
    {
        std::vector<std::pair<std::string, std::string>> variables;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
        {
            const size_t equals = line.find(" = ");
            if (equals == std::string::npos)
                continue;
            std::string key = "KIVASTOREL_" + line.substr(0, equals);
            std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::toupper(c); });
            variables.emplace_back(key, line.substr(equals + 3));
        }
        return variables;
    }

    static void Read(const std::filesystem::path& trace, Outcome& run)
    {
        run.traceText = PelvaneTest::ReadAll(trace);
        std::vector<std::string> lines;
        std::istringstream in(run.traceText);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        run.trace = PelvaneTest::ParseAll(lines);
    }

    void CheckNoSecrets(const std::string& name, const Outcome& run) const
    {
        for (const std::string& secret : {signer.GetKeyText(), signer.GetIvText(), std::string("tlauth")})
        {
            EXPECT_EQ(run.output.find(secret), std::string::npos) << name << "'s output shows a secret";
            EXPECT_EQ(run.traceText.find(secret), std::string::npos) << name << "'s trace shows a secret";
        }
    }

    static bool SawRemoteConfig(const Outcome& run) { return run.Has("remote-config"); }

    std::filesystem::path folder;
    PelvaneTest::RemoteConfigSigner signer;
    PelvaneTest::ContentServerPeer server{signer};
    Pelvane::LoopbackDnsResolver dns;
    std::string urls = server.BaseUrl() + " " + server.BaseUrl() + " " + server.BaseUrl();
};

TEST_F(ServicesRun, FetchesSavesAndAppliesTheUpdateLevelAcrossRuns)
{
    server.SetDocument(kRemoteName, R"({"update": 0})", 3600);
    const Outcome first = RunGame("run1", SawRemoteConfig);
    ASSERT_TRUE(first.sawEnd) << first.traceText << first.output;
    EXPECT_TRUE(first.Has("remote-config", {"updated"})) << first.traceText;
    EXPECT_TRUE(first.Has("command", {"EventTrigger", "OnMainMenu"})) << first.traceText;
    EXPECT_FALSE(first.Has("dialog")) << first.traceText;
    EXPECT_TRUE(first.endedCleanly) << first.output;
    ASSERT_TRUE(std::filesystem::exists(SavedFile(".dat")));
    ASSERT_EQ(std::filesystem::file_size(SavedFile(".sig")), 128u);
    EXPECT_GE(server.GetRequestCount(), 1);
    const std::string firstCopy = PelvaneTest::ReadAll(SavedFile(".dat"));

    server.SetDocument(kRemoteName, R"({"update": 3})", 3600);
    const Outcome second = RunGame("run2", SawRemoteConfig);
    ASSERT_TRUE(second.sawEnd) << second.traceText << second.output;
    EXPECT_TRUE(second.Has("remote-config", {"updated"})) << second.traceText;
    EXPECT_NE(PelvaneTest::ReadAll(SavedFile(".dat")), firstCopy) << "the second document was not saved";

    server.Stop();
    const Outcome third = RunGame("run3", [](const Outcome& run) { return run.Has("dialog") && run.Has("services"); });
    ASSERT_TRUE(third.sawEnd) << third.traceText << third.output;
    const size_t mainMenu = third.Find("command", {"EventTrigger", "OnMainMenu"});
    const size_t dialog = third.Find("dialog");
    ASSERT_LT(mainMenu, third.trace.size()) << third.traceText;
    EXPECT_EQ(third.trace[dialog].words, std::vector<std::string>{"mandatory"}) << third.traceText;
    EXPECT_GT(dialog, mainMenu) << "the prompt came before the title menu asked for it";
    EXPECT_TRUE(third.Has("services", {"offline"})) << third.traceText;
    EXPECT_FALSE(third.Has("remote-config", {"updated"})) << third.traceText;
}

TEST_F(ServicesRun, DamagedSavedCopyIsIgnoredWithOneLogLine)
{
    server.SetDocument(kRemoteName, R"({"update": 3})", 3600);
    const Outcome first = RunGame("run1", SawRemoteConfig);
    ASSERT_TRUE(first.Has("remote-config", {"updated"})) << first.traceText << first.output;

    server.Stop();
    std::string copy = PelvaneTest::ReadAll(SavedFile(".dat"));
    ASSERT_FALSE(copy.empty());
    copy[copy.size() / 2] = static_cast<char>(copy[copy.size() / 2] ^ 0x20);
    std::ofstream(SavedFile(".dat"), std::ios::binary | std::ios::trunc) << copy;

    // The title menu at rest: any prompt of its "OnMainMenu" came before.
    const Outcome damaged = RunGame("damaged", [](const Outcome& run) { return run.Has("show", {"mainscreen"}); });
    ASSERT_TRUE(damaged.sawEnd) << damaged.traceText << damaged.output;
    EXPECT_FALSE(damaged.Has("dialog")) << damaged.traceText;
    EXPECT_EQ(damaged.OutputLinesWith("saved copy").size(), 1u) << damaged.output;
    EXPECT_TRUE(damaged.OutputLinesWith("Signature").empty()) << damaged.output;
    EXPECT_TRUE(damaged.endedCleanly) << damaged.output;
}

} // namespace
