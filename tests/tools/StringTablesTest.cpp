// stringtables --tables as the build runs it: one source becomes the key file
// and a text file per language of each table, empty cells take the reference
// text, numbered keys land at their numbers, a generated language keeps its
// placeholders, the coverage of each language is printed, and a source the
// tool refuses names its fault and leaves the files already written alone.
#include "IO/Documents/StringTable.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

const char kHeader[] = "# a comment\n"
                       "table\tkey\ten\tfrench\tportuguese (pt)\n";

const char kSource[] = "A\tHELLO\tHello\tBonjour\n"
                       "A\tBYE\tBye\t\tAdeus\n"
                       "\n"
                       "A\t0002_TWO\tTwo {0}\tDeux {0}\n"
                       "B\tONLY_B\tLine\\none <b>%d</b>\r\n";

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class StringTablesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("pelvane-stringtables-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Runs the tool on a source of that text, writing into folder/out; its
    // exit status, what it printed and what it wrote to stderr.
    int Run(const std::string& source, std::string& output, std::string& errors)
    {
        std::ofstream(folder / "source.tsv", std::ios::binary) << source;
        const std::string command = std::string(STRINGTABLES_PATH) + " --tables '" +
                                    (folder / "source.tsv").string() + "' '" + (folder / "out").string() +
                                    "' --pseudo 'fake lang' >'" + (folder / "stdout.txt").string() + "' 2>'" +
                                    (folder / "stderr.txt").string() + "'";
        const int status = std::system(command.c_str());
        output = ReadText(folder / "stdout.txt");
        errors = ReadText(folder / "stderr.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Table name in language, read back as the game reads it.
    bool Load(Pelvane::StringTable& table, const char* name, const char* language)
    {
        auto* out = new Pelvane::NativeFileSystem();
        out->SetRoot((folder / "out").string().c_str(), true);
        Pelvane::FileSystemRegistry::GetInstance().Mount(out, 0, 0);
        const bool loaded = table.Load(name, language);
        Pelvane::FileSystemRegistry::GetInstance().Unmount(out);
        return loaded;
    }

    static const char* Text(const Pelvane::StringTable& table, const char* key)
    {
        const Pelvane::StringTableKey* entry = table.FindKey(key);
        return entry != nullptr ? table.GetText(entry->textIndex) : "(missing)";
    }

    fs::path folder;
};

} // namespace

TEST_F(StringTablesTest, WritesEveryTableInEveryLanguageAndPrintsTheCoverage)
{
    std::string output, errors;
    ASSERT_EQ(Run(std::string(kHeader) + kSource, output, errors), 0) << errors;
    EXPECT_NE(output.find("french: 2/4 texts translated\n"), std::string::npos) << output;
    EXPECT_NE(output.find("portuguese (pt): 1/4 texts translated\n"), std::string::npos) << output;

    for (const char* table : {"A", "B"})
    {
        EXPECT_TRUE(fs::exists(folder / "out" / "stringtables" / (std::string(table) + "_header.str")));
        for (const char* language : {"en", "french", "portuguese (pt)", "fake lang"})
            EXPECT_TRUE(fs::exists(folder / "out" / "stringtables" / (std::string(table) + "_" + language + ".str")))
                << table << " " << language;
    }

    Pelvane::StringTable french, portuguese, fake, onlyB;
    ASSERT_TRUE(Load(french, "A", "french"));
    ASSERT_TRUE(Load(portuguese, "A", "portuguese (pt)"));
    ASSERT_TRUE(Load(fake, "A", "fake lang"));
    ASSERT_TRUE(Load(onlyB, "B", "french"));
    EXPECT_STREQ(Text(french, "HELLO"), "Bonjour");
    EXPECT_STREQ(Text(french, "BYE"), "Bye") << "an empty cell takes the reference text";
    EXPECT_STREQ(Text(portuguese, "HELLO"), "Hello") << "a cell left off takes the reference text";
    EXPECT_STREQ(Text(portuguese, "BYE"), "Adeus");
    EXPECT_STREQ(Text(onlyB, "ONLY_B"), "Line\none <b>%d</b>");
    EXPECT_STREQ(Text(onlyB, "HELLO"), "(missing)");

    // Entry 2 is the numbered key; the numbers before it are reserved.
    ASSERT_EQ(french.GetKeyCount(), 5u);
    EXPECT_STREQ(french.GetKey(*french.GetKeyEntry(0)), "0000_RESERVED");
    EXPECT_STREQ(french.GetText(french.GetKeyEntry(0)->textIndex), "");
    EXPECT_STREQ(french.GetKey(*french.GetKeyEntry(1)), "0001_RESERVED");
    EXPECT_STREQ(french.GetKey(*french.GetKeyEntry(2)), "0002_TWO");
    EXPECT_STREQ(french.GetText(french.GetKeyEntry(2)->textIndex), "Deux {0}");

    // The generated language: accented, longer, placeholders and markup kept.
    EXPECT_STREQ(Text(fake, "HELLO"), "[Héllö ~]");
    EXPECT_STREQ(Text(fake, "0002_TWO"), "[Twö {0} ~]");
    Pelvane::StringTable fakeB;
    ASSERT_TRUE(Load(fakeB, "B", "fake lang"));
    EXPECT_STREQ(Text(fakeB, "ONLY_B"), "[Lîñé\nöñé <b>%d</b> ~~]");
}

TEST_F(StringTablesTest, ARefusedSourceNamesItsFaultAndLeavesTheWrittenFiles)
{
    std::string output, errors;
    ASSERT_EQ(Run(std::string(kHeader) + kSource, output, errors), 0) << errors;
    const std::string keys = ReadText(folder / "out" / "stringtables" / "A_header.str");
    const std::string texts = ReadText(folder / "out" / "stringtables" / "A_french.str");

    struct Case
    {
        const char* rows;     // after kHeader, unless it has a header of its own
        const char* message;  // what stderr names
    };
    const Case cases[] = {
        // A key that is not numbered sorts among the numbered ones.
        {"A\t0001_ONE\tOne\nA\t0001\tStray\nA\t0003_THREE\tThree\n", "key 0001_ONE would be entry 2, not 1: key 0001 "},
        {"A\t!BANG\tBang\nA\t0002_TWO\tTwo\n", "key !BANG sorts among the numbered keys"},
        {"A\t0005_A\tA\nA\t0005_B\tB\n", "keys 0005_A and 0005_B both claim entry 5"},
        {"A\tK\tk\tk\tk\tk\n", "source.tsv:3: 6 fields"},
        {"A\tK\t\tBonjour\n", "key K has no en text"},
        {"A\tK\n", "a row needs a table, a key and a en text"},
        {"\tK\tk\n", "a row needs a table"},
        {"A\tK\tbad \\q\n", "bad escape in the en text of K"},
        {"A\tK\tk\nA\tK\tagain\n", "key K appears twice in table A"},
        {"#TABLE#table\tkey\ten\ten\nA\tK\tk\n", "repeated language name \"en\""},
        {"#TABLE#table\tkey\n", "the header needs"},
        {"#TABLE#table\tkey\ten\tfake lang\nA\tK\tk\n", "\"fake lang\" has a column of its own"},
        {"#TABLE## only comments\n", "no header line"},
    };
    for (const Case& c : cases)
    {
        std::string rows = c.rows;
        const bool ownHeader = rows.rfind("#TABLE#", 0) == 0;
        const std::string source = ownHeader ? rows.substr(7) : std::string(kHeader) + rows;
        EXPECT_EQ(Run(source, output, errors), 1) << c.rows;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.rows << "\n" << errors;
        EXPECT_EQ(ReadText(folder / "out" / "stringtables" / "A_header.str"), keys) << c.rows;
        EXPECT_EQ(ReadText(folder / "out" / "stringtables" / "A_french.str"), texts) << c.rows;
    }
}

namespace
{

// --page: a page a language, the template's keys filled with the table's
// texts (the reference's for an empty cell), escaped; a key the table does
// not have writes nothing.
TEST_F(StringTablesTest, WritesThePageInEveryLanguage)
{
    std::ofstream(folder / "source.tsv", std::ios::binary)
        << kHeader << kSource << "A\tQUOTE\tFish & <chips> \"now\"\tPoisson\n";
    std::ofstream(folder / "page.html.in") << "<html dir=\"@DIR@\"><h1>@HELLO@</h1>"
                                           << "<p>@BYE@</p><p>@QUOTE@</p>@nope@ user@example.org @ @@</html>";
    const auto run = [&](const char* table, const fs::path& page) {
        const std::string command = std::string(STRINGTABLES_PATH) + " --page '" + (folder / "source.tsv").string() +
                                    "' " + table + " '" + page.string() + "' '" + (folder / "news").string() +
                                    "' 2>'" + (folder / "stderr.txt").string() + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    ASSERT_EQ(run("A", folder / "page.html.in"), 0) << ReadText(folder / "stderr.txt");
    EXPECT_EQ(ReadText(folder / "news" / "index_en.html"),
              "<html dir=\"ltr\"><h1>Hello</h1><p>Bye</p><p>Fish &amp; &lt;chips&gt; &quot;now&quot;</p>"
              "@nope@ user@example.org @ @@</html>");
    EXPECT_EQ(ReadText(folder / "news" / "index_french.html"),
              "<html dir=\"ltr\"><h1>Bonjour</h1><p>Bye</p><p>Poisson</p>"
              "@nope@ user@example.org @ @@</html>");
    EXPECT_NE(ReadText(folder / "news" / "index_portuguese__pt_.html").find("<p>Adeus</p>"), std::string::npos);

    // A key of another table: refused, named, nothing written.
    fs::remove_all(folder / "news");
    EXPECT_EQ(run("B", folder / "page.html.in"), 1);
    EXPECT_NE(ReadText(folder / "stderr.txt").find("HELLO"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "news"));
}

} // namespace
