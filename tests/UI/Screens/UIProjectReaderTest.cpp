// The UI project file: every section with its defaults, required children,
// result codes and numbers, read from files the tests write; then the
// game's own file from the build's data folder, handed to the UI manager.
#include "UI/Manager/UIManagerFixture.h"

#include "support/LogCapture.h"

#include "IO/Files/File.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIProjectConfig.h"
#include "UI/Screens/UIProjectReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

using namespace KestUI;
using Pelvane::AsciiString;

namespace
{

// Gives each test a new folder on disk, mounted in the file system registry, so a bare name such
// as "project.xml" passed to the reader finds what Write put there.
class UIProjectReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counter keeps apart the tests of one process, and the process id keeps apart test
        // programs running at the same time.
        static int counter = 0;
        folder = std::filesystem::temp_directory_path() /
                 ("pelvane-uiproject-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(folder);
        files = new Pelvane::NativeFileSystem;
        // The root is set before mounting, so the registry never holds a file system without its
        // folder.
        files->SetRoot(folder.c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(files, 0, 0);
    }

    void TearDown() override
    {
        // Unmounted before the folder goes, so the registry is not left with a mount on a deleted
        // folder.
        Pelvane::FileSystemRegistry::GetInstance().Unmount(files);
        // The overload with an error code does not throw for a file system error, so a failed
        // clean-up does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void Write(const char* name, const std::string& text) const
    {
        // Binary mode keeps the bytes as given, and an older file of that name is truncated. The
        // stream closes on return, so the text is on disk before the reader opens it.
        std::ofstream out(folder / name, std::ios::binary);
        out << text;
    }

    std::filesystem::path folder;
    Pelvane::NativeFileSystem* files = nullptr;
};

// A "projectinfo" that satisfies the reader.
const std::string kInfo = "<projectinfo><name>Game</name><rootPath>ui</rootPath></projectinfo>";

// A missing name gives the lowest int32_t and not -1, because -1 is what a layer without a number
// element holds.
int32_t LayerOf(const UIProjectConfig& config, const char* name)
{
    auto it = config.layerTable.find(AsciiString(name));
    return it != config.layerTable.end() ? it->second : std::numeric_limits<int32_t>::min();
}

// Returns null for a missing name. Otherwise the pointer goes into the config's own table and is
// good only while that config lives unchanged.
const SkuRecord* SkuOf(const UIProjectConfig& config, const char* name)
{
    auto it = config.skuTable.find(AsciiString(name));
    return it != config.skuTable.end() ? &it->second : nullptr;
}

// One row of the table test: a label for failure messages, the XML inside the root element, the
// code Read must return and a look at the config afterwards.
struct ReadCase
{
    const char* label;
    // The root element's children.
    std::string body;
    int32_t result;
    // Null where the result code is all there is to check.
    std::function<void(const UIProjectConfig&)> check;
};

// Runs each row through a real file and a new config. The rows differ only in the root's children,
// and the checks also run after failed reads, to show which values are kept.
TEST_F(UIProjectReaderTest, SectionsResultsAndDefaults)
{
    const ReadCase cases[] = {
        {"only projectinfo: every other field keeps its default", kInfo, 0,
         [](const UIProjectConfig& c) {
             EXPECT_STREQ(c.projectName.CStr(), "Game");
             EXPECT_STREQ(c.rootPath.CStr(), "ui");
             EXPECT_STREQ(c.primarySkuName.CStr(), "~base");
             // -1 means that no layer was made the default.
             EXPECT_EQ(c.defaultLayer, -1);
             EXPECT_STREQ(c.defaultLanguageSuffix.CStr(), "English");
             EXPECT_STREQ(c.defaultDeviceLanguage.CStr(), "en");
             EXPECT_STREQ(c.stringTableRootPath.CStr(), "stringtables");
             EXPECT_TRUE(c.createsSimple2D);
             EXPECT_EQ(c.workspaceWidth, 480);
             EXPECT_EQ(c.workspaceHeight, 320);
             EXPECT_TRUE(c.skuTable.empty());
             EXPECT_TRUE(c.fonts.empty());
         }},
        {"workspace below 1 is not stored; a repeated section is read again",
         "<projectinfo><name>A</name><rootPath>r</rootPath><workspaceWidth>0</workspaceWidth>"
         "<workspaceHeight>-5</workspaceHeight></projectinfo>"
         "<projectinfo><name>B</name><rootPath>s</rootPath><workspaceWidth>1024</workspaceWidth></projectinfo>",
         0,
         [](const UIProjectConfig& c) {
             // Comes from the second section. The 0 of the first is below 1 and was dropped.
             EXPECT_EQ(c.workspaceWidth, 1024);
             // The -5 was dropped and the second section has no height, so the default remains.
             EXPECT_EQ(c.workspaceHeight, 320);
             EXPECT_STREQ(c.projectName.CStr(), "B");
         }},
        {"a number beyond 32 bits (2^32 + 1024) reads as 0 and leaves the workspace alone",
         "<projectinfo><name>A</name><rootPath>r</rootPath><workspaceWidth>4294968320</workspaceWidth>"
         "</projectinfo>",
         0, [](const UIProjectConfig& c) { EXPECT_EQ(c.workspaceWidth, 480); }},
        {"projectinfo without rootPath", "<projectinfo><name>A</name></projectinfo>", -1, nullptr},
        {"projectinfo whose name has no text", "<projectinfo><name/><rootPath>r</rootPath></projectinfo>", -1,
         nullptr},
        {"projectinfo without any child", "<projectinfo>text only</projectinfo>", -1, nullptr},
        {"SKUs: fallback defaults to the root's name; a second of one name replaces the first",
         kInfo + "<skulayout>"
                 "<skuDefinition><name>~base</name><viewportWidth>480</viewportWidth>"
                 "<viewportHeight>320</viewportHeight></skuDefinition>"
                 "<skuDefinition><name>~iPad</name><fallback>~base</fallback><viewportWidth>1</viewportWidth>"
                 "<viewportHeight>2</viewportHeight></skuDefinition>"
                 "<skuDefinition><name>~iPad</name><fallback>~base</fallback><viewportWidth>1024</viewportWidth>"
                 "<viewportHeight>768</viewportHeight></skuDefinition>"
                 "<skuDefinition><name>~tv</name><fallback/><viewportWidth>x</viewportWidth>"
                 "<viewportHeight>9999999999</viewportHeight></skuDefinition>"
                 "</skulayout>",
         0,
         [](const UIProjectConfig& c) {
             // Four definitions but three names, since "~iPad" comes twice.
             ASSERT_EQ(c.skuTable.size(), 3u);
             const SkuRecord* base = SkuOf(c, "~base");
             ASSERT_NE(base, nullptr);
             // No fallback element was given, so the name of the root SKU is filled in.
             EXPECT_STREQ(base->fallbackName.CStr(), "~default");
             EXPECT_EQ(base->viewportWidth, 480);
             EXPECT_EQ(base->orderIndex, -1);
             // The reader stores fallbacks by name only. The pointer stays null until the manager
             // is initialised with the config, as the test of the game's file shows.
             EXPECT_EQ(base->fallback, nullptr);
             const SkuRecord* pad = SkuOf(c, "~iPad");
             ASSERT_NE(pad, nullptr);
             EXPECT_STREQ(pad->fallbackName.CStr(), "~base");
             // From the second "~iPad"; the first one's 1 by 2 is gone.
             EXPECT_EQ(pad->viewportWidth, 1024);
             EXPECT_EQ(pad->viewportHeight, 768);
             const SkuRecord* tv = SkuOf(c, "~tv");
             ASSERT_NE(tv, nullptr);
             // An empty fallback element counts as none given.
             EXPECT_STREQ(tv->fallbackName.CStr(), "~default");
             // "x" has no digits and reads as 0. It still counts as text, so the SKU is accepted,
             // whereas an element with no text at all makes the SKU fail.
             EXPECT_EQ(tv->viewportWidth, 0);
             // 9999999999 does not fit in 32 bits, so it reads as 0 and is neither wrapped nor
             // clamped.
             EXPECT_EQ(tv->viewportHeight, 0);
             EXPECT_STREQ(c.primarySkuName.CStr(), "~base");
         }},
        {"a SKU whose viewportHeight has no text fails; SKUs read before it stay",
         kInfo + "<skulayout><skuDefinition><name>~a</name><viewportWidth>1</viewportWidth>"
                 "<viewportHeight>1</viewportHeight></skuDefinition>"
                 "<skuDefinition><name>~b</name><viewportWidth>1</viewportWidth><viewportHeight/>"
                 "</skuDefinition></skulayout>",
         -1,
         [](const UIProjectConfig& c) {
             // A SKU goes into the table as soon as it is complete, so the failure of the next one
             // does not take it back.
             EXPECT_NE(SkuOf(c, "~a"), nullptr);
             // Its height element is empty, so the definition is refused before it is stored.
             EXPECT_EQ(SkuOf(c, "~b"), nullptr);
         }},
        {"a SKU without a name fails",
         kInfo + "<skulayout><skuDefinition><viewportWidth>1</viewportWidth><viewportHeight>1</viewportHeight>"
                 "</skuDefinition></skulayout>",
         -1, nullptr},
        {"an empty primarySku gives 2 at once",
         kInfo + "<skulayout><primarySku/><skuDefinition><name>~a</name><viewportWidth>1</viewportWidth>"
                 "<viewportHeight>1</viewportHeight></skuDefinition></skulayout>",
         2, [](const UIProjectConfig& c) { EXPECT_TRUE(c.skuTable.empty()); }},
        {"primarySku and section names in any letter case",
         "<PROJECTINFO><Name>Game</Name><ROOTPATH>ui</ROOTPATH></PROJECTINFO>"
         "<SkuLayout><PrimarySku>~iPad</PrimarySku></SkuLayout><unknown><layer/></unknown>",
         0,
         [](const UIProjectConfig& c) {
             // Element names match without regard to case, while the text inside them keeps its
             // own. The unknown section is passed over, along with the layer in it that has no
             // name and would fail inside "layers".
             EXPECT_STREQ(c.rootPath.CStr(), "ui");
             EXPECT_STREQ(c.primarySkuName.CStr(), "~iPad");
         }},
        {"layers: numbers read as atoi reads them, without overflow",
         kInfo + "<layers>"
                 "<layer><name>signed</name><number> +12abc</number></layer>"
                 "<layer><name>lowest</name><number>-2147483648</number></layer>"
                 "<layer><name>over</name><number>2147483648</number></layer>"
                 "<layer><name>wraps</name><number>4294967299</number></layer>"
                 "<layer><name>letters</name><number>x1</number></layer>"
                 "<layer><name>empty</name><number/></layer>"
                 "<layer><name>none</name></layer>"
                 "</layers>",
         0,
         [](const UIProjectConfig& c) {
             // The leading space is skipped, the plus sign is accepted and reading stops at the
             // "a".
             EXPECT_EQ(LayerOf(c, "signed"), 12);
             // The lowest value that still fits is kept as it is.
             EXPECT_EQ(LayerOf(c, "lowest"), std::numeric_limits<int32_t>::min());
             // One more than the highest int32_t gives 0, not the highest value.
             EXPECT_EQ(LayerOf(c, "over"), 0);
             // 4294967299 is 2^32 + 3, so a reader that let it wrap would give 3 here.
             EXPECT_EQ(LayerOf(c, "wraps"), 0);
             EXPECT_EQ(LayerOf(c, "letters"), 0);
             // A number element without text reads as 0, while a layer with no number element at
             // all keeps -1.
             EXPECT_EQ(LayerOf(c, "empty"), 0);
             EXPECT_EQ(LayerOf(c, "none"), -1);
             EXPECT_EQ(c.defaultLayer, -1);
         }},
        {"layers: 'default' counts by presence; without a number it changes nothing; a name again replaces",
         kInfo + "<layers>"
                 "<layer><name>game</name><number>1</number><default>false</default></layer>"
                 "<layer><name>top</name><default/></layer>"
                 "<layer><name>below</name><number>-3</number><default/></layer>"
                 "<layer><name>menus</name><number>2</number></layer>"
                 "<layer><name>menus</name><number>3</number></layer>"
                 "</layers>",
         0,
         [](const UIProjectConfig& c) {
             // Set by "game", although its default element says "false". Neither "top", which has
             // no number, nor "below" with -3 takes its place.
             EXPECT_EQ(c.defaultLayer, 1);
             EXPECT_EQ(LayerOf(c, "top"), -1);
             // The later "menus" with 3 replaces the earlier one with 2.
             EXPECT_EQ(LayerOf(c, "menus"), 3);
             // Five elements give four entries: game, top, below and menus.
             EXPECT_EQ(c.layerTable.size(), 4u);
         }},
        {"a layer without a name fails and ends the read",
         kInfo + "<layers><layer><number>1</number></layer></layers>"
                 "<settings><createsSimple2D>False</createsSimple2D></settings>",
         -1,
         [](const UIProjectConfig& c) {
             EXPECT_STREQ(c.projectName.CStr(), "Game") << "what was read before the failure stays";
             // The settings section says "False", so the value would have changed from its default
             // of true had that section been read.
             EXPECT_TRUE(c.createsSimple2D) << "sections after the failure are not read";
         }},
        {"fonts: default in capitals, attribute names in any case, no path adds nothing",
         kInfo + "<fonts><font path=\"a.ttf\"/><font PATH=\"b.ttf\" Default=\"TRUE\"/>"
                 "<font default=\"true\"/><font path=\"a.ttf\"/></fonts>",
         0,
         [](const UIProjectConfig& c) {
             // Four elements give three fonts. The one without a path is skipped, while the second
             // "a.ttf" is kept: the list holds file order and does not remove duplicates.
             ASSERT_EQ(c.fonts.size(), 3u);
             EXPECT_STREQ(c.fonts[0].CStr(), "a.ttf");
             EXPECT_STREQ(c.fonts[1].CStr(), "b.ttf");
             EXPECT_STREQ(c.fonts[2].CStr(), "a.ttf");
             // "PATH", "Default" and "TRUE" are all accepted in this spelling. The later font
             // marked as default has no path, so it does not displace this one.
             EXPECT_STREQ(c.defaultFont.CStr(), "b.ttf");
         }},
        {"string tables: default needs text and the exact attribute name; empty texts replace nothing",
         kInfo + "<stringtables><stringtable default=\"true\"/><stringtable>Menus</stringtable>"
                 "<stringtable Default=\"true\">Game</stringtable><defaultsuffix>French</defaultsuffix>"
                 "<defaultsuffix/><rootpath/></stringtables>",
         0,
         [](const UIProjectConfig& c) {
             // The first element has no text and adds nothing.
             ASSERT_EQ(c.stringTables.size(), 2u);
             EXPECT_STREQ(c.stringTables[0].CStr(), "Menus");
             EXPECT_STREQ(c.stringTables[1].CStr(), "Game");
             // Neither table qualifies: the one with the exact attribute "default" has no text,
             // and the one with text spells it "Default". Font attributes, by contrast, match in
             // any case.
             EXPECT_TRUE(c.defaultStringTable.IsEmpty());
             // The empty element after "French" leaves it in place.
             EXPECT_STREQ(c.defaultLanguageSuffix.CStr(), "French");
             EXPECT_STREQ(c.stringTableRootPath.CStr(), "stringtables");
         }},
        {"string tables: the last default with text wins",
         kInfo + "<stringtables><stringtable default=\"true\">A</stringtable>"
                 "<stringtable default=\"True\">B</stringtable><rootpath>tables</rootpath></stringtables>",
         0,
         [](const UIProjectConfig& c) {
             // Both tables are marked and the later one replaces the earlier. The attribute's
             // value may be "True" in any case, although its name may not.
             EXPECT_STREQ(c.defaultStringTable.CStr(), "B");
             EXPECT_STREQ(c.stringTableRootPath.CStr(), "tables");
         }},
        {"language mappings: one without a suffix is ignored, default included",
         kInfo + "<languagemappings>"
                 "<mapping><deviceLanguage>fr</deviceLanguage><default>true</default></mapping>"
                 "<mapping><deviceLanguage>de</deviceLanguage><languageSuffix>German</languageSuffix>"
                 "<default>TRUE</default></mapping>"
                 "<mapping><deviceLanguage>es</deviceLanguage><languageSuffix>x</languageSuffix>"
                 "<languageSuffix>Spanish</languageSuffix></mapping>"
                 "</languagemappings>",
         0,
         [](const UIProjectConfig& c) {
             // Three mappings but two entries, as the French one has no suffix.
             EXPECT_EQ(c.languageTable.size(), 2u);
             EXPECT_EQ(c.languageTable.count(AsciiString("fr")), 0u);
             // Within one mapping the last languageSuffix wins over the "x" before it.
             EXPECT_STREQ(c.languageTable.at(AsciiString("es")).CStr(), "Spanish");
             // The French mapping was marked as default too, but was dropped whole, so its mark
             // had no effect.
             EXPECT_STREQ(c.defaultDeviceLanguage.CStr(), "de");
         }},
        {"colour mappings: red stored; a mapping without value ignored",
         kInfo + "<colourmappings><mapping name=\"red\" value=\"255,0,0,255\"/><mapping name=\"none\"/>"
                 "</colourmappings>",
         0,
         [](const UIProjectConfig& c) {
             ASSERT_EQ(c.colourTable.size(), 1u);
             // The four numbers of "255,0,0,255" must equal the library's own red, which ties the
             // order of the channels to the Colour type.
             EXPECT_EQ(c.colourTable.at(AsciiString("red")), Pelvane::Colour::Red);
         }},
        {"settings: 'true' turns the batcher on, the index is read",
         kInfo + "<settings><createsSimple2D>true</createsSimple2D>"
                 "<simple2DglobalTransformIndex>3</simple2DglobalTransformIndex></settings>",
         0,
         [](const UIProjectConfig& c) {
             EXPECT_TRUE(c.createsSimple2D);
             EXPECT_EQ(c.simple2DGlobalTransformIndex, 3u);
         }},
        {"settings: '1' turns the batcher off", kInfo + "<settings><createsSimple2D>1</createsSimple2D></settings>",
         0, [](const UIProjectConfig& c) { EXPECT_FALSE(c.createsSimple2D); }},
        {"settings: no text turns the batcher off",
         kInfo + "<settings><createsSimple2D/><simple2DglobalTransformIndex/></settings>", 0,
         [](const UIProjectConfig& c) {
             // An element without text is not the same as a missing one: missing keeps the default
             // of true, but empty is text other than "true" and so gives false.
             EXPECT_FALSE(c.createsSimple2D);
             // An empty index reads as 0.
             EXPECT_EQ(c.simple2DGlobalTransformIndex, 0u);
         }},
    };

    PelvaneTest::LogCapture log;
    for (const ReadCase& c : cases)
    {
        // Adds the row's label to a failure message, including one raised inside the check.
        SCOPED_TRACE(c.label);
        Write("project.xml", "<?xml version=\"1.0\"?>\n<project>" + c.body + "</project>\n");
        // A new config for each row, since the reader leaves untouched what the file does not
        // mention and values would carry over from the row before.
        UIProjectConfig config;
        // An EXPECT, so that the check still runs when the code is wrong and shows what was read.
        EXPECT_EQ(UIProjectReader::Read("project.xml", config), c.result);
        if (c.check)
            c.check(config);
    }
}

// One config goes through all three failed reads, so a single look at the end shows whether any of
// them wrote to it.
TEST_F(UIProjectReaderTest, MissingAndUnreadableFiles)
{
    PelvaneTest::LogCapture log;
    UIProjectConfig config;
    EXPECT_EQ(UIProjectReader::Read("absent.xml", config), UIProjectReader::kNoFile);
    EXPECT_TRUE(log.Contains("absent.xml", Pelvane::LogLevel::Error));

    // The projectinfo element is never closed, so the text is not well-formed XML.
    Write("broken.xml", "<project><projectinfo><name>A</name></project>");
    EXPECT_EQ(UIProjectReader::Read("broken.xml", config), UIProjectReader::kMalformed);
    // A file that exists but has no root element counts as malformed, not as missing.
    Write("empty.xml", "");
    EXPECT_EQ(UIProjectReader::Read("empty.xml", config), UIProjectReader::kMalformed);

    // Nothing of a failed read reaches the record.
    EXPECT_TRUE(config.projectName.IsEmpty());
    // "UI" in capitals is the record's own default. A file that cannot be parsed changes nothing,
    // unlike a failing section, which keeps what was read before it.
    EXPECT_STREQ(config.rootPath.CStr(), "UI");
}

TEST_F(UIProjectReaderTest, AFailingSectionIsLoggedWithFileAndLine)
{
    PelvaneTest::LogCapture log;
    Write("layers.xml", "<project>\n" + kInfo + "\n<layers>\n<layer><number>1</number></layer>\n</layers>\n</project>");
    UIProjectConfig config;
    EXPECT_EQ(UIProjectReader::Read("layers.xml", config), -1);
    // The message gives the line of the failing layer and not that of its section.
    EXPECT_TRUE(log.Contains("layers.xml, line 4", Pelvane::LogLevel::Error)) << log.Last();
}

// The game's own project file, from the build's data folder.
using ShippedProjectTest = UIManagerFixture;

// Checks the file's values first and then what the manager makes of them. A change to the game's
// data file can therefore call for a change here.
TEST_F(ShippedProjectTest, TheGamesProjectFileReadsAndSetsUpTheSkus)
{
    UIProjectConfig config;
    // An ASSERT, because the rest has no meaning if the file did not read.
    ASSERT_EQ(UIProjectReader::Read("UserInterface/Kivastorel_SkuLayout.xml", config), 0);
    EXPECT_STREQ(config.rootPath.CStr(), "ui");
    EXPECT_EQ(config.workspaceWidth, 480);
    EXPECT_EQ(config.workspaceHeight, 320);
    EXPECT_STREQ(config.primarySkuName.CStr(), "~base");
    EXPECT_TRUE(config.createsSimple2D);
    EXPECT_STREQ(config.stringTableRootPath.CStr(), "stringtables");
    EXPECT_STREQ(config.defaultLanguageSuffix.CStr(), "english_us");
    EXPECT_STREQ(config.defaultDeviceLanguage.CStr(), "en");
    // Checked before at() below, which throws for a missing key.
    ASSERT_EQ(config.languageTable.count(AsciiString("en")), 1u);
    EXPECT_STREQ(config.languageTable.at(AsciiString("en")).CStr(), "english_us");
    ASSERT_EQ(config.languageTable.count(AsciiString("zh-Hant")), 1u);
    EXPECT_STREQ(config.languageTable.at(AsciiString("zh-Hant")).CStr(), "traditional chinese");
    // Arabic devices read English, as the game chooses.
    EXPECT_EQ(config.languageTable.count(AsciiString("ar")), 0u);
    std::vector<int32_t> layers;
    for (const auto& entry : config.layerTable)
        layers.push_back(entry.second);
    // The table's order need not follow the numbers, so they are sorted before they are compared.
    std::sort(layers.begin(), layers.end());
    EXPECT_EQ(layers, (std::vector<int32_t>{0, 1, 3, 4, 5}));
    EXPECT_EQ(config.defaultLayer, 1);
    // The default font is one the build installs.
    ASSERT_FALSE(config.defaultFont.IsEmpty());
    EXPECT_TRUE(Pelvane::File::Exists(config.defaultFont.CStr())) << config.defaultFont.CStr();

    // Hands the config over with "~iPad" as the current SKU; from here on the manager's own
    // records are looked at.
    UIManager& manager = Init(config, "~iPad");
    SkuRecord* pad = manager.GetCurrentSku();
    SkuRecord* base = manager.GetPrimarySku();
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(base, nullptr);
    EXPECT_STREQ(pad->name.CStr(), "~iPad");
    EXPECT_STREQ(base->name.CStr(), "~base");
    // Initialisation has turned the fallback names into pointers, giving the chain "~iPad",
    // "~base", root.
    EXPECT_EQ(pad->fallback, base);
    EXPECT_EQ(base->fallback, manager.GetRootSku());
    EXPECT_EQ(manager.GetLayerNumber("game"), 1);
    EXPECT_EQ(manager.GetLayerNumber("top"), 5);
}


// Start-up reads the project file and initialises the UI only for result 0.
TEST_F(ShippedProjectTest, StartUpInitialisesOnlyFromAFileThatReads)
{
    // One manager goes through two failed starts and then a good one, so this also shows that a
    // failure does not block a later start.
    UIManager& manager = UIManager::GetInstance();
    // Its projectinfo is sound and the fault lies in a later section: the SKU's viewportHeight has
    // no text, so the read gives -1.
    const std::string bad = "<project>" + kInfo +
                            "<skulayout><skuDefinition><name>~iPad</name><viewportWidth>1</viewportWidth>"
                            "<viewportHeight/></skuDefinition></skulayout></project>";
    WriteFile("bad.xml", std::vector<uint8_t>(bad.begin(), bad.end()));
    PelvaneTest::LogCapture log;
    const int32_t badResult = manager.StartUp("bad.xml", "~iPad");
    EXPECT_EQ(badResult, -1);
    EXPECT_FALSE(manager.IsInitialised());
    // A missing file gives 1, which StartUp passes on as its result, distinct from the -1 of a
    // failing section.
    EXPECT_EQ(manager.StartUp("absent.xml", "~iPad"), 1);
    EXPECT_FALSE(manager.IsInitialised());

    // An ASSERT, since the SKU pointers below are used only after a good start.
    ASSERT_EQ(manager.StartUp("UserInterface/Kivastorel_SkuLayout.xml", "~iPad"), 0);
    ASSERT_TRUE(manager.IsInitialised());
    ASSERT_NE(manager.GetCurrentSku(), nullptr);
    ASSERT_NE(manager.GetPrimarySku(), nullptr);
    EXPECT_STREQ(manager.GetCurrentSkuName(), "~iPad");
    EXPECT_STREQ(manager.GetPrimarySku()->name.CStr(), "~base");
    // Built from the file's rootPath "ui" with "/components/" after it.
    EXPECT_STREQ(manager.GetComponentsFolder().CStr(), "ui/components/");
    float width = 0, height = 0;
    // Fills both arguments by reference; the whole numbers 480 and 320 of the file convert to
    // float exactly.
    manager.GetWorkspaceSize(width, height);
    EXPECT_EQ(width, 480.0f);
    EXPECT_EQ(height, 320.0f);
}

} // namespace
