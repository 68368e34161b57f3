// Loading a 2 MB XML document: through the file layer as text and as binary
// XML, against TinyXML and pugixml parsing the same text from memory.
#include "IO/Documents/BinaryXmlWriter.h"
#include "IO/Documents/XmlFile.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

// A wave-list-like document of about 2 MB, the same on every run.
std::string MakeDocument()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<waves>\n";
    // The size is tested before each wave, so the text ends on a whole wave and runs past 2 097
    // 152 bytes by less than one wave plus the closing tag.
    for (int wave = 0; text.size() < 2 * 1024 * 1024; ++wave)
    {
        text += "    <wave id=\"" + std::to_string(wave) + "\" mode=\"classic\" delay=\"" + std::to_string(wave % 7) + ".5\">\n";
        for (int fruit = 0; fruit < 8; ++fruit)
        {
            // Values repeat in cycles, with no random source. In wave 9, whose delay is 2.5, fruit
            // 7 has type fruit3 (16 % 13), x 280 and speed 309. The &amp; gives each text parser
            // an entity to decode in every fruit.
            text += "        <fruit type=\"fruit" + std::to_string((wave + fruit) % 13) + "\" x=\"" + std::to_string(fruit * 40)
                + "\" speed=\"" + std::to_string(300 + wave % 50) + "\">Slice &amp; score " + std::to_string(fruit) + "</fruit>\n";
        }
        text += "        <!-- end of wave " + std::to_string(wave) + " -->\n    </wave>\n";
    }
    return text + "</waves>\n";
}

// The document on disk, as text and as binary XML, in a folder mounted as
// the only file system for the benchmarks' lifetime.
struct Fixture
{
    Fixture()
    {
        text = MakeDocument();
        std::string pattern = (std::filesystem::temp_directory_path() / "pelvane-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before it is loaded below.
        std::ofstream(std::filesystem::path(folder) / "waves.xml", std::ios::binary) << text;
        // Earlier mounts go first, so that a name such as waves.xml can be found in this folder
        // alone.
        FileSystemRegistry::GetInstance().UnmountAll();
        auto* fs = new NativeFileSystem();
        fs->SetRoot(folder.c_str(), false);
        FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
        TiXmlDocument document;
        // Needs the mount above, since the name is relative to the mounted root. Both binary forms
        // are then written from this parsed document, so they hold the same tree as the text.
        XmlFile::Load(document, "waves.xml");
        BinaryXmlWriter::Write(document, binary);
        BinaryXmlWriter::Save(document, "waves.bxml");
    }

    ~Fixture()
    {
        // The file system is unmounted before its folder is deleted, so the registry is not left
        // with a root that no longer exists.
        FileSystemRegistry::GetInstance().UnmountAll();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string text;
    std::vector<uint8_t> binary;
    std::string folder;
};

Fixture& GetFixture()
{
    // Built on the first call. Each benchmark fetches it before its loop, so making the document
    // and its files is not timed.
    static Fixture fixture;
    return fixture;
}

// The callers all pass the text's size, the binary ones too. The rates are therefore per byte of
// the same document, and a higher one means a faster load whichever form was read.
void Report(benchmark::State& state, size_t bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_XmlTextLoadThroughFileLayer(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        TiXmlDocument document;
        if (!XmlFile::Load(document, "waves.xml"))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(document.RootElement());
    }
    Report(state, fixture.text.size());
}
BENCHMARK(BM_XmlTextLoadThroughFileLayer)->Unit(benchmark::kMillisecond);

void BM_XmlBinaryLoadThroughFileLayer(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        TiXmlDocument document;
        if (!XmlFile::Load(document, "waves.bxml"))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(document.RootElement());
    }
    Report(state, fixture.text.size());
}
BENCHMARK(BM_XmlBinaryLoadThroughFileLayer)->Unit(benchmark::kMillisecond);

// Decodes the same tree as the load of waves.bxml but without opening or reading a file, so the
// gap between the two is the file layer's share.
void BM_XmlBinaryFromMemory(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        TiXmlDocument document;
        XmlFile::LoadFromMemory(document, fixture.binary.data(), uint32_t(fixture.binary.size()));
        benchmark::DoNotOptimize(document.RootElement());
    }
    Report(state, fixture.text.size());
}
BENCHMARK(BM_XmlBinaryFromMemory)->Unit(benchmark::kMillisecond);

void BM_TinyXmlParseFromMemory(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        TiXmlDocument document;
        // Parse takes no length and stops at the terminating zero, which c_str() provides.
        document.Parse(fixture.text.c_str());
        benchmark::DoNotOptimize(document.RootElement());
    }
    Report(state, fixture.text.size());
}
BENCHMARK(BM_TinyXmlParseFromMemory)->Unit(benchmark::kMillisecond);

void BM_PugixmlParseFromMemory(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        pugi::xml_document document;
        // load_buffer parses a copy of its own, so the fixture's text stays intact for the next
        // iteration.
        document.load_buffer(fixture.text.data(), fixture.text.size());
        // With pugixml's default options the XML declaration is not kept as a node, so the first
        // child is the waves element, matching RootElement in the TinyXML benchmarks.
        benchmark::DoNotOptimize(document.first_child());
    }
    Report(state, fixture.text.size());
}
BENCHMARK(BM_PugixmlParseFromMemory)->Unit(benchmark::kMillisecond);

} // namespace
