// The save document of a full record (200 counters, achievements, a game
// snapshot with fruit, a bomb and a blast, waves and wave counts): written
// (tree built and printed into memory) and read (parsed and taken into a
// record), against pugixml building, printing and parsing the same tree
// from the same record. The save container's commit (the whole image
// written, fsync'd and renamed) is measured apart: it is the disk's time.
#include "Core/Strings/StringHash.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Progress/SaveDocument.h"
#include "IO/Files/ContainerFileSystem.h"
#include "IO/Files/FileSystemRegistry.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <tinyxml.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

// The hash runs over the name's characters without the terminator. The record's maps are keyed by
// this value, so a counter or achievement must go in with the hash of its own name.
uint32_t Hash(const char* name)
{
    return Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
}

// Holds no random values and reads no files, so each call gives the same record and the benchmarks
// here can be compared with one another. A field added to it must also go into BuildPugi, or the
// two trees drift apart.
SaveData FullRecord()
{
    SaveData data;
    char name[32];
    for (int32_t i = 0; i < 200; ++i)
    {
        std::snprintf(name, sizeof(name), "stat_%03d", i);
        // Names run from stat_000 to stat_199 and values from 1 to 1 + 199 * 37 = 7364, so the
        // printed numbers are one to four digits long. The fourth argument alternates, giving even
        // and odd counters different treatment; the last is false because no achievements are
        // loaded here to be told of a change.
        data.AddValue(name, Hash(name), 1 + i * 37, i % 2 == 0, false);
    }
    for (int32_t m = 0; m < kGameModeCount; ++m)
        data.modeHighScores[m] = 100 * m + 12;
    for (const char* id : {"12345", "BLADE_GOLD"})
        data.QueueAchievement(id, Hash(id));
    for (const char* id : {"100200", "100201", "BACKGROUND_DOJO", "9"})
        data.MarkAchievementUnlocked(id, Hash(id));
    data.savedGamePresent = 1;
    data.savedMode = 2;
    data.typesToPickFromCount = 5;
    data.bestComboCount = 3;
    data.desiredSpeed = 2.0f;
    SavedWave wave;
    wave.inc = 0.25f;
    wave.index = 4;
    // Each pair is toSpawn, then delay: three to spawn at 0.5, none at 1.75.
    wave.spawners = {{3, 0.5f}, {0, 1.75f}};
    data.savedWaves = {wave, wave};
    // The four entities start from SavedEntity's defaults, and the loop sets one component of each
    // vector. Positions along x are 0, 12.5, 25 and 37.5; types are 0, 1 and 2, with -1 for the
    // blast.
    data.savedEntities.resize(4);
    const SavedEntity::Kind kinds[] = {SavedEntity::Kind::Fruit, SavedEntity::Kind::Fruit, SavedEntity::Kind::Bomb,
                                       SavedEntity::Kind::Blast};
    for (size_t i = 0; i < 4; ++i)
    {
        data.savedEntities[i].kind = kinds[i];
        data.savedEntities[i].position[0] = 12.5f * float(i);
        data.savedEntities[i].velocity[1] = 9.0f;
        data.savedEntities[i].gravity[1] = -12.0f;
        data.savedEntities[i].type = kinds[i] == SavedEntity::Kind::Blast ? -1 : int32_t(i);
    }
    // Pairs of wave index and games, with a negative and a zero count among them. Only modes 0 and
    // 2 get entries; the other modes keep empty maps.
    data.waveCounts[0] = {{0, 3}, {5, -1}, {12, 0}};
    data.waveCounts[2] = {{1, 2}};
    return data;
}

// --- pugixml: the same tree from the same record, numbers as we format them

class Attrs
{
public:
    // An xml_node is a light handle to an element held by the document, so this copy still writes
    // into the tree. The document must outlive the Attrs.
    explicit Attrs(pugi::xml_node n) : node(n) {}
    void Int(const char* name, int32_t v)
    {
        // The longest value, -2147483648, has 11 characters. to_chars writes no terminator but
        // returns the position after the last digit, where the zero goes; the limit of t + 15
        // keeps a place for it.
        char t[16];
        *std::to_chars(t, t + 15, v).ptr = '\0';
        node.append_attribute(name).set_value(t);
    }
    void Float(const char* name, float v)
    {
        // Fixed format with six decimals, so 1.0f becomes 1.000000. The largest float has 39
        // digits before the point; with sign, point and decimals that makes 47 characters, well
        // within the buffer.
        char t[80];
        *std::to_chars(t, t + 79, double(v), std::chars_format::fixed, 6).ptr = '\0';
        node.append_attribute(name).set_value(t);
    }
    void Vector(const char* name, const float v[3])
    {
        // Three numbers of at most 47 characters and two commas need 143 characters, so the limit
        // of t + 250 is not reached.
        char t[256];
        char* at = t;
        for (int i = 0; i < 3; ++i)
        {
            if (i > 0)
                *at++ = ',';
            // Each number starts where the last one ended, and the terminator is set once, after
            // the loop. {12.5, 0, 0} becomes 12.500000,0.000000,0.000000.
            at = std::to_chars(at, t + 250, double(v[i]), std::chars_format::fixed, 6).ptr;
        }
        *at = '\0';
        node.append_attribute(name).set_value(t);
    }
    void Text(const char* name, const char* v) { node.append_attribute(name).set_value(v); }

private:
    pugi::xml_node node;
};

// Expects an empty document: append_child would put a second save_file beside an existing one.
// Elements and attributes appear in the text in the order they are appended here.
void BuildPugi(pugi::xml_document& doc, const SaveData& data)
{
    pugi::xml_node root = doc.append_child("save_file");
    Attrs r(root);
    r.Text("version", "1.0.0");
    r.Int("highscore", data.highScore);
    for (int32_t m = 0; m < kGameModeCount; ++m)
    {
        r.Int(FormatModeKey("%shighscore", m).CStr(), data.modeHighScores[m]);
        r.Int(FormatModeKey("%s_dolg", m).CStr(), data.lastGameDay[m]);
    }
    r.Int("critical_chance", data.criticalChance);
    r.Text("rated", data.rated ? "true" : "false");
    r.Text("p2pCancelled", data.p2pCancelled ? "true" : "false");
    r.Float("time_since_starfruit_spawn", data.timeSinceStarfruitSpawn);
    r.Int("games_since_starfruit_spawn", data.gamesSinceStarfruitSpawn);
    // The loop goes over the addresses of the two maps, so comparing the pointer tells which one
    // is being written. Game counters come first; only lifetime counters carry the u attribute,
    // ahead of type and score.
    for (const auto* counters : {&data.gameCounters, &data.lifetimeCounters})
    {
        for (const auto& [hash, c] : *counters)
        {
            Attrs t(root.append_child("total"));
            if (counters == &data.lifetimeCounters)
                t.Text("u", "true");
            t.Text("type", c.name.CStr());
            t.Int("score", c.value);
        }
    }
    pugi::xml_node que = root.append_child("que");
    for (const auto& [hash, a] : data.queuedAchievements)
    {
        Attrs t(que.append_child("ach"));
        t.Text("name", a.id);
        t.Float("time", a.time);
    }
    pugi::xml_node unlocked = root.append_child("unlocked");
    for (const auto& [hash, a] : data.unlockedAchievements)
        Attrs(unlocked.append_child("ach")).Text("name", a.id);
    pugi::xml_node state = root.append_child("state");
    Attrs s(state);
    for (const char* n : {"score", "misses", "score_p1", "misses_p1", "score_p2", "misses_p2", "consecutiveCount",
                          "consecutiveType", "go_state", "go_body", "go_head", "go_fruit", "go_fact"})
        s.Int(n, 0);
    for (const char* n : {"timer", "gameTime", "globalWaveDt", "go_time", "go_bombHitTime", "go_transition",
                          "speedLossTime", "desiredSpeed", "nextComboBonus", "shake_time", "shake_max_time"})
        s.Float(n, 1.0f);
    s.Text("mode", GetGameModeName(data.savedMode));
    pugi::xml_node info = state.append_child("wave_info");
    Attrs i(info);
    i.Int("waveCount", data.waveCount);
    i.Float("waveDelay", data.waveDelay);
    for (const SavedWave& w : data.savedWaves)
    {
        pugi::xml_node wave = info.append_child("wave");
        // Both temporaries hold handles to the same element, so inc and index land on one wave,
        // with its spawners as children.
        Attrs(wave).Float("inc", w.inc);
        Attrs(wave).Int("index", w.index);
        for (const SavedSpawner& sp : w.spawners)
        {
            Attrs a(wave.append_child("spawner"));
            a.Float("delay", sp.delay);
            a.Int("toSpawn", sp.toSpawn);
        }
    }
    for (const SavedEntity& e : data.savedEntities)
    {
        Attrs a(state.append_child("ent"));
        a.Vector("pos", e.position);
        a.Vector("vel", e.velocity);
        a.Vector("grav", e.gravity);
        a.Int("type", e.type);
        a.Float("wait", e.wait);
    }
    for (int32_t m = 0; m < kGameModeCount; ++m)
    {
        // The element is made before its entries are looked at, so a mode without wave counts
        // still gets an empty one. With FullRecord that is every mode but 0 and 2.
        pugi::xml_node counts = root.append_child(FormatModeKey("wave_counts_%s", m).CStr());
        for (const auto& [wave, games] : data.waveCounts[m])
        {
            Attrs a(counts.append_child("game_count"));
            a.Int("waveIdx", wave);
            a.Int("games", games);
        }
    }
}

// pugixml hands over the text in pieces as its output buffer fills, so write must append;
// assigning would keep only the last piece.
struct StringWriter : pugi::xml_writer
{
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

void BM_SaveDocumentWrite(benchmark::State& state)
{
    SaveData data = FullRecord();
    size_t bytes = 0;
    for (auto _ : state)
    {
        // Building the tree, printing it and freeing the resulting string all fall inside the
        // timed loop.
        const std::string text = PrintSaveDocument(data);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}
BENCHMARK(BM_SaveDocumentWrite);

void BM_PugixmlBuildAndPrint(benchmark::State& state)
{
    const SaveData data = FullRecord();
    size_t bytes = 0;
    for (auto _ : state)
    {
        pugi::xml_document doc;
        // The document and the writer are made anew in each pass, so their allocation and release
        // are timed too, and BuildPugi gets its empty document.
        BuildPugi(doc, data);
        StringWriter out;
        // Four spaces of indent per level, and no XML declaration line ahead of the root.
        doc.save(out, "    ", pugi::format_indent | pugi::format_no_declaration);
        bytes = out.text.size();
        benchmark::DoNotOptimize(out.text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}
BENCHMARK(BM_PugixmlBuildAndPrint);

void BM_SaveDocumentRead(benchmark::State& state)
{
    SaveData data = FullRecord();
    const std::string text = PrintSaveDocument(data);
    for (auto _ : state)
    {
        // A fresh record for each pass, so nothing read earlier is still in its maps. Making and
        // destroying it counts towards the time; printing the text does not, as that happens once
        // before the loop.
        SaveData read;
        ReadSaveDocument(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()), read);
        benchmark::DoNotOptimize(read.highScore);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}
BENCHMARK(BM_SaveDocumentRead);

// The XML library's parse alone, the bulk of reading the document.
void BM_SaveDocumentParseOnly(benchmark::State& state)
{
    SaveData data = FullRecord();
    const std::string text = PrintSaveDocument(data);
    for (auto _ : state)
    {
        TiXmlDocument document;
        // Parse takes no length and stops at the terminator, hence c_str(). It adds to the
        // document it is called on, so each pass needs a new one.
        document.Parse(text.c_str());
        benchmark::DoNotOptimize(document.RootElement());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}
BENCHMARK(BM_SaveDocumentParseOnly);

// Parsing, and every attribute taken as a number the way the reader takes
// them (its value text, then an integer or a float).
void BM_PugixmlParse(benchmark::State& state)
{
    SaveData data = FullRecord();
    const std::string text = PrintSaveDocument(data);
    for (auto _ : state)
    {
        pugi::xml_document doc;
        // load_buffer parses a private copy and leaves the text as it was, so the same string
        // serves every pass. The copying is part of the measured time.
        doc.load_buffer(text.data(), text.size());
        double sum = 0.0;
        struct Walker : pugi::xml_tree_walker
        {
            // Must point at the sum before traverse runs, as for_each writes through it without a
            // check.
            double* total;
            bool for_each(pugi::xml_node& node) override
            {
                // as_double reads the leading number and gives 0 where there is none: stat_001
                // adds nothing, and the vector 12.500000,0.000000,0.000000 adds 12.5. The sum has
                // no meaning; it only keeps the conversions from being optimized away.
                for (pugi::xml_attribute a : node.attributes())
                    *total += a.as_double();
                // Returning false would end the walk at this node.
                return true;
            }
        } walker;
        walker.total = &sum;
        doc.traverse(walker);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}
BENCHMARK(BM_PugixmlParse);

// WriteSaveFile into a save container on disk: print, write into the
// image, and the container's commit with its fsyncs.
void BM_SaveDocumentWriteAndCommit(benchmark::State& state)
{
    // The process id in the name keeps two runs at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kivastorel-save-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto* container = new Pelvane::ContainerFileSystem();
    container->OpenImage(folder.c_str(), "save2.bin", 102400);
    // WriteSaveFile is given only the record, so it has to find this container through the
    // registry by the hash of the file system's name. The mount must therefore come before the
    // loop.
    Pelvane::FileSystemRegistry::GetInstance().Mount(container, Hash(kSaveFileSystemName), 0);
    SaveData data = FullRecord();
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteSaveFile(data));
    // Unmounted while the image file is still there; the folder goes only afterwards.
    Pelvane::FileSystemRegistry::GetInstance().Unmount(container);
    std::filesystem::remove_all(folder);
}
// Waiting for the disk uses almost no processor time, so the wall clock has to decide the result
// and the number of passes.
BENCHMARK(BM_SaveDocumentWriteAndCommit)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
