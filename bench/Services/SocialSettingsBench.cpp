// Reading a large social network settings file (500 achievements, 100
// leaderboards, the per-provider blocks of 3 providers) through the social
// network manager, against pugixml parsing the same text once and walking
// every element and attribute the manager and the providers read. The
// manager parses the file once (through TinyXML, lending the document to the
// providers) and creates every provider's objects and its own handles; the
// ratio shows what that costs over a bare parse and walk.
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Services/Social/ISocialNetworkProvider.h"
#include "Services/Social/SocialAchievement.h"
#include "Services/Social/SocialLeaderboard.h"
#include "Services/Social/SocialNetworkManager.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

using namespace Pelvane;

namespace
{

// MakeDocument puts achievements with i % 50 == 0 in the block for another product, while the
// handle check in BM_SocialLoadSettings subtracts AchievementCount / 50. The two agree only while
// this count is a multiple of 50: 500 gives 10 both ways, but 520 would give 11 entries against 10
// subtracted.
constexpr int AchievementCount = 500;
constexpr int LeaderboardCount = 100;
// BenchProvider keeps these pointers without copying the text. They are string literals, so they
// outlast any manager. MakeDocument writes the same strings as the provider ids in the file.
constexpr const char* ProviderNames[] = {"GameCenter", "Tollamer", "PlayerDashboard"};

// Every fifth achievement and leaderboard sits in a block for HD on ios, one
// in ten of those in a block for another product; each provider names every
// id and has a settings block.
std::string MakeDocument()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    text += "<socialNetworkProviderSettings>\n  <achievements>\n";
    // The restricted groups grow in strings of their own, each begun with its opening tag, because
    // the loop switches between three destinations. They join the text with their closing tags
    // after the loop, so the file is not in index order: achievement 5 comes after 499.
    std::string specific = "    <specificAchievements product=\"HD,SD\" platform=\"ios\">\n";
    std::string other = "    <specificAchievements product=\"SD\">\n";
    for (int i = 0; i < AchievementCount; ++i)
    {
        // The secret comparison is a bool that std::to_string promotes to int, so the attribute
        // reads 1 or 0. For i = 54 the range is 1 + 4 = 5 and secret is 1; for i = 49 they are 50
        // and 0.
        const std::string line = "      <achievement id=\"bench.achievement_" + std::to_string(i) +
                                 "\" name=\"ACHIEVEMENT_" + std::to_string(i) + "\" description=\"ACHIEVEMENT_DESC_" +
                                 std::to_string(i) + "\" range=\"" + std::to_string(1 + i % 50) + "\" secret=\"" +
                                 std::to_string(i % 9 == 0) + "\"/>\n";
        (i % 50 == 0 ? other : i % 5 == 0 ? specific : text) += line;
    }
    // Of 500 achievements, 400 now stand directly under the element, 90 go into the first block
    // and 10 into the second.
    text += specific + "    </specificAchievements>\n" + other + "    </specificAchievements>\n  </achievements>\n";
    text += "  <leaderboards>\n";
    std::string boards = "    <specificLeaderboards product=\"HD\">\n";
    for (int i = 0; i < LeaderboardCount; ++i)
    {
        const std::string line = "      <leaderboard id=\"bench.board_" + std::to_string(i) +
                                 "\" displayText=\"Board " + std::to_string(i) + "\" visible=\"" +
                                 std::to_string(i % 7 != 0) + "\"/>\n";
        (i % 5 == 0 ? boards : text) += line;
    }
    text += boards + "    </specificLeaderboards>\n  </leaderboards>\n  <providers>\n";
    for (const char* provider : ProviderNames)
    {
        text += "    <provider id=\"" + std::string(provider) + "\">\n";
        text += "      <providerSettings product=\"HD\" platform=\"ios\">\n";
        for (int s = 0; s < 10; ++s)
        {
            text += "        <providerSetting id=\"KEY_" + std::to_string(s) + "\" value=\"value " + std::to_string(s) +
                    "\"/>\n";
        }
        text += "      </providerSettings>\n      <providerAchievements product=\"HD\" platform=\"ios\">\n";
        // This runs over the full id range whatever the product, so the ten ids defined only for
        // SD get a network id here too.
        for (int i = 0; i < AchievementCount; ++i)
        {
            text += "        <providerAchievement id=\"bench.achievement_" + std::to_string(i) + "\" providerID=\"" +
                    provider + ".a" + std::to_string(i) + "\"/>\n";
        }
        text += "      </providerAchievements>\n      <providerLeaderboards product=\"HD\" platform=\"ios\">\n";
        for (int i = 0; i < LeaderboardCount; ++i)
        {
            text += "        <providerLeaderboard id=\"bench.board_" + std::to_string(i) + "\" providerID=\"" +
                    provider + ".b" + std::to_string(i) + "\"/>\n";
        }
        text += "      </providerLeaderboards>\n    </provider>\n";
    }
    return text + "  </providers>\n</socialNetworkProviderSettings>\n";
}

// Release deletes the object, so it has to come from new, as CreateAchievement makes it.
class BenchAchievement : public SocialAchievement
{
public:
    void Submit() override {}
    void Release() override { delete this; }
};

// RequestScores returns 1 without calling its callback and SubmitScore returns 0, so no score work
// enters the timing. Ownership is as for BenchAchievement.
class BenchLeaderboard : public SocialLeaderboard
{
public:
    int RequestScores(const LeaderboardFilter&, int, int, const LeaderboardCallback&) override { return 1; }
    int SubmitScore(int64_t) override { return 0; }
    void Release() override { delete this; }
};

// Each Create call ignores the id it is given and returns a new object, which the receiver gives
// back through Release.
class BenchProvider : public ISocialNetworkProvider
{
public:
    BenchProvider(int id, const char* name) : id(id), name(name) {}
    void Initialise() override {}
    int GetProviderId() const override { return id; }
    const char* GetName() const override { return name; }
    void Connect() override {}
    int ShowView(int, const char*) override { return 0; }
    SocialAchievement* CreateAchievement(const char*) override { return new BenchAchievement; }
    SocialLeaderboard* CreateLeaderboard(const char*) override { return new BenchLeaderboard; }

private:
    int id;
    const char* name;
};

// The document in a temporary folder mounted as the only file system.
struct Fixture
{
    Fixture()
    {
        text = MakeDocument();
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer. The
        // folder member copies the result before pattern goes out of scope.
        std::string pattern = (std::filesystem::temp_directory_path() / "pelvane-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        // The stream is a temporary that dies at the end of this statement, which flushes and
        // closes the file before the folder is mounted.
        std::ofstream(std::filesystem::path(folder) / "socialnetworks.xml", std::ios::binary) << text;
        FileSystemRegistry::GetInstance().UnmountAll();
        auto* fs = new NativeFileSystem();
        fs->SetRoot(folder.c_str(), false);
        FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
    }

    ~Fixture()
    {
        // The folder is unmounted before it is deleted. The error_code overload of remove_all is
        // used because an exception leaving a destructor would end the program.
        FileSystemRegistry::GetInstance().UnmountAll();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string text;
    std::string folder;
};

// Built on the first call and shared by both benchmarks, so they work on the same text; the folder
// is removed at program exit.
Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

// Both benchmarks count the same work per iteration, 500 + 100 = 600 items and the size of the
// whole text, so their rates compare directly.
void Report(benchmark::State& state)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * (AchievementCount + LeaderboardCount));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(GetFixture().text.size()));
}

void BM_SocialLoadSettings(benchmark::State& state)
{
    // Called for its side effect: the file must be written and mounted before LoadSettings, and
    // doing it ahead of the loop keeps that out of the timing.
    GetFixture();
    size_t handles = 0;
    for (auto _ : state)
    {
        // Each round has its own manager, so construction, adding the providers, Shutdown and
        // destruction are timed along with the load.
        SocialNetworkManager manager;
        manager.AddProvider(new BenchProvider(2, ProviderNames[0]));
        manager.AddProvider(new BenchProvider(4096, ProviderNames[1]));
        manager.AddProvider(new BenchProvider(8192, ProviderNames[2]));
        manager.LoadSettings("socialnetworks.xml", nullptr, "HD", "ios");
        // Counted before Shutdown. The check after the loop sees the last round's value, expected
        // to be 500 - 10 + 100 + 2 = 592.
        handles = manager.GetAchievementHandles().size() + manager.GetLeaderboardHandles().size();
        benchmark::DoNotOptimize(handles);
        manager.Shutdown();
    }
    // 10 achievements are for another product; two empty-name handles.
    if (handles != AchievementCount - AchievementCount / 50 + LeaderboardCount + 2)
    {
        state.SkipWithError("unexpected handle count");
    }
    Report(state);
}
BENCHMARK(BM_SocialLoadSettings)->Unit(benchmark::kMillisecond);

// What one pass over the document reads: every definition's attributes into
// a record, every provider block's values and network ids.
struct Record
{
    std::string name, description, providerId;
    int range = 1;
    bool flag = false;
};

// Reads the entries directly under the group, then those in the blocks that apply to HD. Records
// are keyed by id, so a repeated id would overwrite the earlier values.
void WalkDefinitions(pugi::xml_node group, const char* item, const char* specific,
                     std::map<std::string, Record>& records)
{
    const auto read = [&](pugi::xml_node parent) {
        for (pugi::xml_node node : parent.children(item))
        {
            Record& record = records[node.attribute("id").as_string()];
            // Achievements carry name and leaderboards displayText, so the second serves as the
            // default for the first. Absent attributes yield the given default or an empty string.
            record.name = node.attribute("name").as_string(node.attribute("displayText").as_string());
            record.description = node.attribute("description").as_string();
            record.range = node.attribute("range").as_int(1);
            record.flag = node.attribute("secret").as_int(0) == 1 || node.attribute("visible").as_int(1) == 1;
        }
    };
    read(group);
    for (pugi::xml_node block : group.children(specific))
    {
        const char* product = block.attribute("product").as_string();
        // A block without a product applies to any. Otherwise this is a plain substring test:
        // "HD,SD" passes and "SD" does not. The platform is not compared.
        if (product[0] == '\0' || std::strstr(product, "HD") != nullptr)
        {
            read(block);
        }
    }
}

void BM_PugixmlParseAndWalk(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    size_t records = 0;
    for (auto _ : state)
    {
        pugi::xml_document document;
        // load_buffer parses a copy, which leaves the shared text intact for the next round. The
        // text comes from memory, so no file read is timed here.
        document.load_buffer(fixture.text.data(), fixture.text.size());
        pugi::xml_node root = document.child("socialNetworkProviderSettings");
        std::map<std::string, Record> achievements;
        std::map<std::string, Record> leaderboards;
        std::map<std::string, std::string> settings;
        WalkDefinitions(root.child("achievements"), "achievement", "specificAchievements", achievements);
        WalkDefinitions(root.child("leaderboards"), "leaderboard", "specificLeaderboards", leaderboards);
        for (pugi::xml_node provider : root.child("providers").children("provider"))
        {
            for (pugi::xml_node setting : provider.child("providerSettings").children("providerSetting"))
            {
                // The three providers use the same ten keys, so later ones overwrite earlier ones
                // and the map ends with 10 entries.
                settings[setting.attribute("id").as_string()] = setting.attribute("value").as_string();
            }
            for (pugi::xml_node a : provider.child("providerAchievements").children("providerAchievement"))
            {
                // Indexing adds a record when the id has none, which brings back the ten
                // achievements skipped as SD only. The last provider's network id is the one that
                // stays.
                achievements[a.attribute("id").as_string()].providerId = a.attribute("providerID").as_string();
            }
            for (pugi::xml_node l : provider.child("providerLeaderboards").children("providerLeaderboard"))
            {
                leaderboards[l.attribute("id").as_string()].providerId = l.attribute("providerID").as_string();
            }
        }
        // For the generated document this is 500 + 100 + 10 = 610.
        records = achievements.size() + leaderboards.size() + settings.size();
        benchmark::DoNotOptimize(records);
    }
    // A missing pugixml node has no children, so a document without the expected root walks
    // through without error and shows up only as zero records.
    if (records == 0)
    {
        state.SkipWithError("nothing read");
    }
    Report(state);
}
BENCHMARK(BM_PugixmlParseAndWalk)->Unit(benchmark::kMillisecond);

} // namespace
