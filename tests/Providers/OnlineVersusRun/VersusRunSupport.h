// What the online versus runs share: the real match lobby on 127.0.0.1:0,
// two `kivastorel` programs on the versus fixtures' data (each with its own
// save, game trace and wave trace, its own random seed and touch script),
// the traces read back as they grow, and the readings the checks make of
// them: the versus messages a side sent, the wave traces as the two sides
// must agree on them, the saved "mpWins" and the games network store's
// posts.
#pragma once

#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Progress/SaveDocument.h"
#include "support/Runs/ChildProcess.h"
#include "support/Runs/DataOverlay.h"
#include "support/Runs/GameRun.h"
#include "support/Runs/SaveContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace VersusRun
{

using PelvaneTest::ChildProcess;
using PelvaneTest::GameCommand;
using PelvaneTest::TraceLine;

inline const std::string kFixtures = VERSUS_FIXTURES_DIR;
// The games network's board of "MULTIPLAYER_WINS".
inline const std::string kWinsBoard = "versus_wins";

// The lines of a trace file of one kind (all when kind is empty).
inline std::vector<TraceLine> Lines(const std::filesystem::path& trace, const std::string& kind = "")
{
    std::vector<TraceLine> found;
    for (const TraceLine& line : PelvaneTest::ParseAll(PelvaneTest::ReadLines(trace.string())))
        if (kind.empty() || line.kind == kind)
            found.push_back(line);
    return found;
}

// The first line of the kind whose first word is first (any when empty).
inline std::optional<TraceLine> First(const std::filesystem::path& trace, const std::string& kind,
                                      const std::string& first = "")
{
    for (const TraceLine& line : Lines(trace, kind))
        if (first.empty() || (!line.words.empty() && line.words[0] == first))
            return line;
    return std::nullopt;
}

// Waits until done answers true, looking every 50 ms; false at the deadline.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

inline int32_t BigEndian(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<int32_t>((uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) |
                                (uint32_t(bytes[at + 2]) << 8) | bytes[at + 3]);
}

inline std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// A combo message (id 100) of a "net-send"/"net-recv" line: the 13-byte
// header, then id, wave, value, x, y.
struct Combo
{
    int frame = 0;
    std::string hex;
    int32_t wave = 0;
    int32_t value = 0;
    int32_t x = 0;
    int32_t y = 0;

    bool HasPopup() const { return x >= -499 && y >= -499; }
};

inline std::vector<Combo> Combos(const std::filesystem::path& trace, const std::string& kind)
{
    std::vector<Combo> combos;
    for (const TraceLine& line : Lines(trace, kind))
    {
        if (line.words.size() != 4 || line.words[2] != "100")
            continue;
        const std::vector<uint8_t> bytes = FromHex(line.words[3]);
        if (bytes.size() != 33)
        {
            ADD_FAILURE() << "a combo message of " << bytes.size() << " bytes: " << line.text;
            continue;
        }
        combos.push_back(Combo{line.frame, line.words[3], BigEndian(bytes, 17), BigEndian(bytes, 21),
                               BigEndian(bytes, 25), BigEndian(bytes, 29)});
    }
    return combos;
}

// A wave trace as both sides must agree on it: every line without its
// step (the second word), and on the side of player number 2 a throw's
// owners 1 and 2 exchanged (each side sees itself as 1).
inline std::vector<std::string> SharedWaves(const std::filesystem::path& waves, bool numberTwo)
{
    std::vector<std::string> shared;
    for (const std::string& text : PelvaneTest::ReadLines(waves.string()))
    {
        std::vector<std::string> words;
        std::istringstream in(text);
        for (std::string word; in >> word;)
            words.push_back(word);
        if (words.size() < 2)
            continue;
        words.erase(words.begin() + 1);
        // throw <player> <fruit> <owner> ...
        if (numberTwo && words[0] == "throw" && words.size() > 3)
            words[3] = words[3] == "1" ? "2" : words[3] == "2" ? "1" : words[3];
        std::string joined;
        for (const std::string& word : words)
            joined += (joined.empty() ? "" : " ") + word;
        shared.push_back(joined);
    }
    return shared;
}

// The saved counter of the name in the save folder's document; nullopt
// when there is no readable document.
inline std::optional<int32_t> SavedValue(const std::filesystem::path& saveFolder, const char* name)
{
    if (!std::filesystem::exists(saveFolder / PelvaneTest::kSaveContainer))
        return std::nullopt;
    const std::optional<std::string> text = PelvaneTest::ReadFromSave(saveFolder, kSaveFileName);
    if (!text)
        return std::nullopt;
    SaveData data;
    if (ReadSaveDocument(reinterpret_cast<const uint8_t*>(text->data()), static_cast<uint32_t>(text->size()), data) != 0)
        return std::nullopt;
    return data.GetValue(name);
}

// Whether the games network store of the save folder holds a post on the
// board, by the network's own name of it ("MULTIPLAYER_WINS" posts to
// "versus_wins", Data/Config/socialnetworks.xml).
inline bool StorePosted(const std::filesystem::path& saveFolder, const std::string& board)
{
    return PelvaneTest::ReadAll(saveFolder / "gamenet.json").find("\"" + board + "\":[{") != std::string::npos;
}

// The winner seen from the other side: 1 and 2 exchange, a draw stays.
inline std::string OtherSide(const std::string& winner)
{
    return winner == "1" ? "2" : winner == "2" ? "1" : winner;
}

// The lobby, and the two players' folders under the test's own.
class OnlineVersusRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = PelvaneTest::FreshRunFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        OverlayDataFolder(KIVASTOREL_DATA_DIR, kFixtures + "/online-data", folder / "data");
        ASSERT_TRUE(lobby.Start({MATCH_LOBBY_PROGRAM, "--listen", "127.0.0.1:0"}, (folder / "lobby.err").string()));
        std::string line;
        ASSERT_TRUE(lobby.ReadLine(line, std::chrono::seconds(10)));
        ASSERT_EQ(line.rfind("listening on ", 0), 0u) << line;
        lobbyAddress = line.substr(13);
    }
    void TearDown() override
    {
        lobby.Signal(SIGTERM);
        EXPECT_EQ(lobby.Wait(std::chrono::seconds(10)), 0);
        PelvaneTest::RemoveUnlessFailed(folder, HasFailure());
    }

    // The game's command: player name ("a", "b") under the alias, seeded,
    // both traces on, the touch script of the fixtures, one size.
    GameCommand Command(const std::string& name, const std::string& alias, const std::string& seed,
                        const std::string& touchScript) const
    {
        std::filesystem::create_directories(folder / name);
        GameCommand command = GameCommand::Headless(KIVASTOREL_PROGRAM, std::nullopt);
        command.Inside(folder / name, "save")
            .Traced(Trace(name), seed)
            .Add("--data", (folder / "data").string())
            .Add("--size", "480x320")
            .Add("--touch-script", kFixtures + "/" + touchScript)
            .Set("KIVASTOREL_WAVE_TRACE", Waves(name).string())
            .Set("KIVASTOREL_MATCH_LOBBY_ADDRESS", lobbyAddress)
            .Set("KIVASTOREL_MATCH_BIND_ADDRESS", "127.0.0.1")
            // A stall of a busy machine must not end a match as a lost
            // opponent; the run that kills one side sets its own.
            .Set("KIVASTOREL_MATCH_PEER_TIMEOUT_MS", "30000")
            .Set("KIVASTOREL_GAMENET_ALIAS", alias);
        return command;
    }
    bool Start(ChildProcess& game, const std::string& name, const GameCommand& command) const
    {
        return game.Start(command.LineTo(folder / name / "log"), (folder / name / "sh-errors").string());
    }

    std::filesystem::path Trace(const std::string& name) const { return folder / name / "trace"; }
    std::filesystem::path Waves(const std::string& name) const { return folder / name / "waves"; }
    std::filesystem::path Save(const std::string& name) const { return folder / name / "save"; }
    std::string Log(const std::string& name) const
    {
        return "--- " + name + "'s log:\n" + PelvaneTest::ReadAll(folder / name / "log");
    }

    // The checks of a whole match between A (who cut) and B (who did not):
    // the steps in order on both sides, one seed drawn and taken, the same
    // waves, A's combos credited to B's player 2 with a popup, mirrored
    // results; winner becomes the winning side's name (empty: a draw).
    void ExpectWholeMatch(const std::string& nameA, const std::string& nameB)
    {
        // Both decided the match.
        ASSERT_TRUE(WaitFor(
            [&] { return !Lines(Trace(nameA), "versus-result").empty() && !Lines(Trace(nameB), "versus-result").empty(); },
            std::chrono::seconds(60)))
            << Log(nameA) << Log(nameB);

        for (const std::string& side : {nameA, nameB})
        {
            SCOPED_TRACE(side);
            const std::vector<TraceLine> lines = Lines(Trace(side));
            // title menu, mode screen, match maker, tutorial, the match's steps,
            // the end screen: in this order.
            size_t at = PelvaneTest::Find(lines, "show", {"mainscreen"});
            for (const auto& [kind, first] : std::vector<std::pair<std::string, std::string>>{
                     {"show", "modeScreen"},
                     {"show", "matchmakerView"},
                     {"show", "multiOnlineTutorial"},
                     {"versus-step", "2"},
                     {"versus-step", "3"},
                     {"versus-step", "4"},
                     {"versus-step", "5"},
                     {"wave-sync", ""},
                     {"show", "multiOnlineEnd"}})
            {
                ASSERT_LT(at, lines.size()) << "before " << kind << " " << first;
                at = PelvaneTest::Find(lines, kind, {first}, at + 1);
                EXPECT_LT(at, lines.size()) << "no " << kind << " " << first << " in order";
            }
            // Steps only go forwards.
            int last = -1;
            for (const TraceLine& step : Lines(Trace(side), "versus-step"))
            {
                ASSERT_FALSE(step.words.empty());
                EXPECT_GT(std::stoi(step.words[0]), last) << step.text;
                last = std::stoi(step.words[0]);
            }
            EXPECT_TRUE(Lines(Trace(side), "match-end").empty());
        }

        // One drew the seed, the other took the same.
        const std::optional<TraceLine> drawnA = First(Trace(nameA), "versus-seed", "drawn");
        const std::optional<TraceLine> drawnB = First(Trace(nameB), "versus-seed", "drawn");
        ASSERT_NE(drawnA.has_value(), drawnB.has_value()) << "exactly one side draws the seed";
        const std::string host = drawnA ? nameA : nameB;
        const std::string guest = drawnA ? nameB : nameA;
        const std::optional<TraceLine> taken = First(Trace(guest), "versus-seed", "taken");
        ASSERT_TRUE(taken.has_value());
        const TraceLine& drawn = drawnA ? *drawnA : *drawnB;
        ASSERT_EQ(drawn.words.size(), 2u) << drawn.text;
        EXPECT_EQ(taken->words, (std::vector<std::string>{"taken", drawn.words[1]}));
        EXPECT_EQ(Lines(Trace(host), "versus-seed").size(), 1u);
        EXPECT_EQ(Lines(Trace(guest), "versus-seed").size(), 1u);

        // The same waves, the same fruit, each owner as the other side sees it.
        const std::vector<std::string> hostWaves = SharedWaves(Waves(host), false);
        const std::vector<std::string> guestWaves = SharedWaves(Waves(guest), true);
        ASSERT_GE(hostWaves.size(), 20u);
        EXPECT_EQ(hostWaves, guestWaves);
        EXPECT_GE(Lines(Trace(host), "wave-sync").size(), 10u);

        // A's combos that show a popup reach B whole. A combo of a wave B has
        // left counts no more (the wave's own message brings the score):
        // one of a later wave than B last told of raises B's player 2 by its
        // value in the frame it arrives, with a popup; one of an earlier
        // wave changes nothing; one of the wave B last told of may go either
        // way (B may or may not have moved on when it arrives).
        const std::vector<Combo> sent = Combos(Trace(nameA), "net-send");
        std::vector<Combo> popups;
        for (const Combo& combo : sent)
            if (combo.HasPopup())
                popups.push_back(combo);
        ASSERT_FALSE(popups.empty()) << "A's strokes closed no combo";
        const std::vector<Combo> received = Combos(Trace(nameB), "net-recv");
        const std::vector<TraceLine> scoresB = Lines(Trace(nameB), "score");
        const std::vector<TraceLine> popupsB = Lines(Trace(nameB), "popup");
        const std::vector<TraceLine> wavesToldB = Lines(Trace(nameB), "net-send");
        int creditedCount = 0;
        for (const Combo& combo : popups)
        {
            SCOPED_TRACE(combo.hex);
            EXPECT_GE(combo.value, 3);
            const Combo* arrived = nullptr;
            for (const Combo& r : received)
                if (r.hex == combo.hex)
                    arrived = &r;
            // Combos go on the unreliable channel, which may lose one (ENet
            // drops such messages while a busy machine holds its throttle
            // down); what arrives is checked.
            if (arrived == nullptr)
                continue;
            int32_t toldWave = -1;
            for (const TraceLine& line : wavesToldB)
                if (line.frame <= arrived->frame && line.words.size() == 4 && line.words[2] == "102")
                    toldWave = std::max(toldWave, BigEndian(FromHex(line.words[3]), 17));
            bool credited = false;
            for (const TraceLine& score : scoresB)
                credited = credited || (score.frame == arrived->frame && score.words.size() == 3 &&
                                        score.words[0] == "2" && score.words[1] == "+" + std::to_string(combo.value));
            bool shown = false;
            for (const TraceLine& popup : popupsB)
                shown = shown || (popup.frame == arrived->frame &&
                                  popup.words == std::vector<std::string>{"combo", std::to_string(combo.value)});
            EXPECT_EQ(credited, shown) << "a combo credited without its popup, or the other way";
            if (combo.wave > toldWave)
            {
                EXPECT_TRUE(credited) << "B's player 2 did not gain " << combo.value << " in frame "
                                      << arrived->frame << " (wave " << combo.wave << ", B told of " << toldWave
                                      << ")";
            }
            else if (combo.wave < toldWave)
            {
                EXPECT_FALSE(credited) << "a combo of wave " << combo.wave << " counted on wave " << toldWave;
            }
            creditedCount += credited ? 1 : 0;
        }
        EXPECT_GT(creditedCount, 0) << "none of A's combos counted on B";

        // The results mirror each other, and name the side with the higher
        // score (cutting the other side's fruit costs points, so A may lose).
        const TraceLine resultA = Lines(Trace(nameA), "versus-result").back();
        const TraceLine resultB = Lines(Trace(nameB), "versus-result").back();
        ASSERT_EQ(resultA.words.size(), 3u) << resultA.text;
        ASSERT_EQ(resultB.words.size(), 3u) << resultB.text;
        EXPECT_EQ(resultB.words[0], OtherSide(resultA.words[0])) << resultA.text << " / " << resultB.text;
        EXPECT_EQ(resultB.words[1], resultA.words[2]);
        EXPECT_EQ(resultB.words[2], resultA.words[1]);
        const int own = std::stoi(resultA.words[1]);
        const int other = std::stoi(resultA.words[2]);
        EXPECT_EQ(resultA.words[0], own > other ? "1" : own < other ? "2" : "0") << resultA.text;
        EXPECT_EQ(Lines(Trace(nameA), "versus-result").size(), 1u);
        EXPECT_EQ(Lines(Trace(nameB), "versus-result").size(), 1u);
        winner = resultA.words[0] == "1" ? nameA : resultA.words[0] == "2" ? nameB : "";
    }

    // After a whole match: only the winner counted the win in its save and
    // posted it to its games network store.
    void ExpectOnlyTheWinnerCounted(const std::string& nameA, const std::string& nameB)
    {
        for (const std::string& side : {nameA, nameB})
        {
            SCOPED_TRACE(side);
            const std::string store = PelvaneTest::ReadAll(Save(side) / "gamenet.json");
            if (side == winner)
            {
                EXPECT_EQ(SavedValue(Save(side), "mpWins"), std::optional<int32_t>(1));
                EXPECT_TRUE(StorePosted(Save(side), kWinsBoard)) << store;
            }
            else
            {
                EXPECT_EQ(SavedValue(Save(side), "mpWins").value_or(0), 0);
                EXPECT_FALSE(StorePosted(Save(side), kWinsBoard)) << store;
            }
        }
    }

    // Ends a game that is still running with SIGTERM; its exit status must
    // be 0 and its log free of sanitizer reports.
    void Finish(ChildProcess& game, const std::string& name)
    {
        game.Signal(SIGTERM);
        EXPECT_EQ(game.Wait(std::chrono::seconds(60)), 0) << Log(name);
        EXPECT_EQ(Log(name).find("Sanitizer"), std::string::npos) << Log(name);
    }

    std::filesystem::path folder;
    ChildProcess lobby;
    std::string lobbyAddress;
    std::string winner;
};

} // namespace VersusRun
