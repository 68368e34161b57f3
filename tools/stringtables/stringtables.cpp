// stringtables: builds string table files from a text source.
//
//   stringtables SOURCE.tsv OUTPUT_FOLDER TABLE_NAME
//   stringtables --tables SOURCE.tsv OUTPUT_FOLDER [--pseudo LANGUAGE]
//   stringtables --page SOURCE.tsv TABLE TEMPLATE.html OUTPUT_FOLDER
//
// Both write OUTPUT_FOLDER/stringtables/TABLE_header.str (the keys) and
// OUTPUT_FOLDER/stringtables/TABLE_<language>.str for every language.
//
// One table (the first form): the source format of StringTableWriter.h, a
// header "key<TAB>language..." and one row a key with one text a language.
//
// Several tables (--tables): UTF-8 text, fields separated by tabs, lines
// that are empty or start with '#' skipped, CR LF accepted:
//
//   table<TAB>key<TAB>english_us<TAB>french<TAB>portuguese (pt)
//   MyTable<TAB>UPDATE<TAB>Update<TAB>Mettre à jour<TAB>
//
// The header names the languages after the table and key columns; a language
// or table name is any text but "header" without '/', '\' or control
// characters, so names may hold spaces and brackets. The first language is the
// reference: every row needs its text there. Any other cell may be empty (or
// left off at the end of the row) and then takes the reference text. In
// texts "\n" is a line break, "\t" a tab and "\\" a backslash. Keys are
// unique within their table.
//
// Numbered keys: a key that starts with four digits and '_' ("0147_TITLE")
// must be the entry of that number when the table's keys are sorted by their
// bytes. Numbers nobody gives are filled with the keys "NNNN_RESERVED"
// (empty texts), so that only a key that sorts among the numbered ones
// without being one ("0147", "01470_X", "!KEY") or a repeated number can
// move them; the tool then fails, naming the key.
//
// --pseudo LANGUAGE adds a language generated from the reference texts:
// letters accented, each text about a third longer and in brackets, with
// placeholders ("{0}"), printf directives ("%d") and markup ("<b>") kept
// as they are.
//
// A page (--page): for every language of the source (in the --tables
// format), OUTPUT_FOLDER/index_<language>.html, the language's name in
// lower case with every character but a letter or digit made '_'
// ("index_portuguese__pt_.html"). It is the template with each "@KEY@"
// replaced by that key's text of TABLE in the language (the reference text
// when the cell is empty), its markup characters escaped and its line
// breaks made "<br>"; "@DIR@" is the language's writing direction ("rtl"
// for arabic, else "ltr"). A key the table does
// not have stops the tool.
//
// The tool prints, for each language but the reference and the generated
// one, how many of the source's texts it translates. Exits with 1 and a
// message naming the line or the key on malformed input, having written
// nothing.
#include "IO/Documents/StringTableWriter.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

constexpr const char* kReservedSuffix = "_RESERVED";

bool ReadWhole(const char* path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "%s: cannot read\n", path);
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Mounts the output folder, runs save, unmounts.
template <typename Save>
bool WriteInto(const char* folder, Save save)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder) / "stringtables", error);
    if (error)
    {
        std::fprintf(stderr, "%s: %s\n", folder, error.message().c_str());
        return false;
    }
    NativeFileSystem* output = new NativeFileSystem();
    output->SetRoot(folder, false);
    FileSystemRegistry::GetInstance().Mount(output, 0, 0);
    const bool saved = save();
    FileSystemRegistry::GetInstance().UnmountAll();
    return saved;
}

int SingleTable(const char* sourcePath, const char* folder, const char* tableName)
{
    std::string source;
    if (!ReadWhole(sourcePath, source))
        return 1;
    StringTableWriter writer;
    if (!writer.ParseSource(source.data(), source.size(), sourcePath))
        return 1;
    return WriteInto(folder, [&] { return writer.Save(tableName); }) ? 0 : 1;
}

// ---- Several tables ---------------------------------------------------------

struct Row
{
    std::string key;
    std::vector<std::string> texts; // one a language of the source; "" when not given
    bool reserved = false;
};

struct Table
{
    std::string name;
    std::vector<Row> rows;
};

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;)
    {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

bool Unescape(const std::string& in, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < in.size(); ++i)
    {
        if (in[i] != '\\')
        {
            out += in[i];
            continue;
        }
        if (++i == in.size())
            return false;
        switch (in[i])
        {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        default: return false;
        }
    }
    return true;
}

bool IsLanguageName(const std::string& name)
{
    if (name.empty() || name == "header")
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F || c == '/' || c == '\\';
    });
}

// The number of a key "NNNN_...", or -1.
int NumberOf(const std::string& key)
{
    if (key.size() < 5 || key[4] != '_')
        return -1;
    int number = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (key[i] < '0' || key[i] > '9')
            return -1;
        number = number * 10 + (key[i] - '0');
    }
    return number;
}

bool ParseTables(const std::string& source, const char* sourceName, std::vector<std::string>& languages,
                 std::vector<Table>& tables)
{
    size_t position = 0;
    if (source.compare(0, 3, "\xEF\xBB\xBF") == 0)
        position = 3;
    size_t lineNumber = 0;
    bool haveHeader = false;
    std::map<std::string, size_t> tableIndex;
    std::vector<std::set<std::string>> keysSeen;
    while (position < source.size())
    {
        size_t end = source.find('\n', position);
        if (end == std::string::npos)
            end = source.size();
        std::string line = source.substr(position, end - position);
        position = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;

        std::vector<std::string> fields = SplitTabs(line);
        if (!haveHeader)
        {
            if (fields.size() < 3)
            {
                std::fprintf(stderr, "%s:%zu: the header needs a table column, a key column and a language\n",
                             sourceName, lineNumber);
                return false;
            }
            std::set<std::string> names;
            for (size_t i = 2; i < fields.size(); ++i)
            {
                if (!IsLanguageName(fields[i]) || !names.insert(fields[i]).second)
                {
                    std::fprintf(stderr, "%s:%zu: bad or repeated language name \"%s\"\n", sourceName, lineNumber,
                                 fields[i].c_str());
                    return false;
                }
                languages.push_back(fields[i]);
            }
            haveHeader = true;
            continue;
        }

        if (fields.size() > languages.size() + 2)
        {
            std::fprintf(stderr, "%s:%zu: %zu fields, at most a table, a key and %zu texts\n", sourceName,
                         lineNumber, fields.size(), languages.size());
            return false;
        }
        if (fields.size() < 3 || fields[0].empty() || fields[1].empty())
        {
            std::fprintf(stderr, "%s:%zu: a row needs a table, a key and a %s text\n", sourceName, lineNumber,
                         languages[0].c_str());
            return false;
        }
        const std::string& tableName = fields[0];
        if (!IsLanguageName(tableName))
        {
            std::fprintf(stderr, "%s:%zu: bad table name \"%s\"\n", sourceName, lineNumber, tableName.c_str());
            return false;
        }
        Row row;
        row.key = fields[1];
        row.texts.resize(languages.size());
        for (size_t i = 0; i < languages.size(); ++i)
        {
            if (i + 2 < fields.size() && !Unescape(fields[i + 2], row.texts[i]))
            {
                std::fprintf(stderr, "%s:%zu: bad escape in the %s text of %s\n", sourceName, lineNumber,
                             languages[i].c_str(), row.key.c_str());
                return false;
            }
        }
        if (row.texts[0].empty())
        {
            std::fprintf(stderr, "%s:%zu: key %s has no %s text\n", sourceName, lineNumber, row.key.c_str(),
                         languages[0].c_str());
            return false;
        }
        auto [found, added] = tableIndex.try_emplace(tableName, tables.size());
        if (added)
        {
            tables.push_back(Table{tableName, {}});
            keysSeen.emplace_back();
        }
        if (!keysSeen[found->second].insert(row.key).second)
        {
            std::fprintf(stderr, "%s:%zu: key %s appears twice in table %s\n", sourceName, lineNumber,
                         row.key.c_str(), tableName.c_str());
            return false;
        }
        tables[found->second].rows.push_back(std::move(row));
    }
    if (!haveHeader)
    {
        std::fprintf(stderr, "%s: no header line\n", sourceName);
        return false;
    }
    return true;
}

// Fills the numbers nobody gives with reserved keys and sorts the rows by
// key; false, naming the key, when a numbered key is not at its number.
bool PlaceNumberedKeys(Table& table, size_t languageCount)
{
    std::map<int, const Row*> numbered;
    for (const Row& row : table.rows)
    {
        const int number = NumberOf(row.key);
        if (number < 0)
            continue;
        auto [found, added] = numbered.try_emplace(number, &row);
        if (!added)
        {
            std::fprintf(stderr, "table %s: keys %s and %s both claim entry %d\n", table.name.c_str(),
                         found->second->key.c_str(), row.key.c_str(), number);
            return false;
        }
    }
    if (!numbered.empty())
    {
        const int last = numbered.rbegin()->first;
        for (int number = 0; number < last; ++number)
        {
            if (numbered.count(number) != 0)
                continue;
            char key[32];
            std::snprintf(key, sizeof key, "%04d%s", number, kReservedSuffix);
            table.rows.push_back(Row{key, std::vector<std::string>(languageCount), true});
        }
    }
    std::sort(table.rows.begin(), table.rows.end(), [](const Row& a, const Row& b) { return a.key < b.key; });
    for (size_t i = 0; i < table.rows.size(); ++i)
    {
        const int number = NumberOf(table.rows[i].key);
        if (number >= 0 && static_cast<size_t>(number) != i)
        {
            // Only a key that is not numbered can have moved it.
            size_t intruder = i;
            while (intruder > 0 && NumberOf(table.rows[intruder].key) >= 0)
                --intruder;
            std::fprintf(stderr, "table %s: key %s would be entry %zu, not %d: key %s sorts among the numbered keys\n",
                         table.name.c_str(), table.rows[i].key.c_str(), i, number,
                         table.rows[intruder].key.c_str());
            return false;
        }
    }
    return true;
}

void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The accented form of an ASCII letter (Latin-1, which every game font
// carries), or the letter itself.
uint32_t Accented(char c)
{
    static const char* const kPlain = "aceinouyACEINOUYdDpP";
    static const uint32_t kAccented[] = {0xE1, 0xE7, 0xE9, 0xEE, 0xF1, 0xF6, 0xFC, 0xFD, 0xC5, 0xC7,
                                         0xC9, 0xCE, 0xD1, 0xD8, 0xDB, 0xDD, 0xF0, 0xD0, 0xFE, 0xDE};
    const char* at = std::strchr(kPlain, c);
    return (c != '\0' && at != nullptr) ? kAccented[at - kPlain] : static_cast<uint32_t>(static_cast<unsigned char>(c));
}

// The length of a span at text[i] that must stay as it is: a brace group
// "{...}", a printf directive ("%d", "%5.2f", "%%") or a markup tag
// "<...>"; 0 when none starts there.
size_t ProtectedSpan(const std::string& text, size_t i)
{
    const char c = text[i];
    if (c == '{' || c == '<')
    {
        const size_t close = text.find(c == '{' ? '}' : '>', i + 1);
        return close == std::string::npos ? 0 : close + 1 - i;
    }
    if (c == '%')
    {
        size_t j = i + 1;
        while (j < text.size() && std::strchr("-+ #0123456789.lhz", text[j]) != nullptr)
            ++j;
        if (j < text.size() && std::strchr("%diouxXeEfgGcsp", text[j]) != nullptr)
            return j + 1 - i;
    }
    return 0;
}

std::string Pseudo(const std::string& text)
{
    if (text.empty())
        return text;
    std::string out = "[";
    size_t characters = 0;
    for (size_t i = 0; i < text.size();)
    {
        const size_t span = ProtectedSpan(text, i);
        if (span > 0)
        {
            out.append(text, i, span);
            i += span;
            ++characters;
            continue;
        }
        const unsigned char u = static_cast<unsigned char>(text[i]);
        if (u < 0x80)
            AppendUtf8(out, Accented(text[i]));
        else
            out += text[i];
        if ((u & 0xC0) != 0x80)
            ++characters;
        ++i;
    }
    // About a third longer, brackets included.
    const size_t padding = characters / 3 > 2 ? characters / 3 - 2 : 1;
    out += ' ';
    out.append(padding, '~');
    out += ']';
    return out;
}

int SeveralTables(const char* sourcePath, const char* folder, const char* pseudoLanguage)
{
    std::string source;
    if (!ReadWhole(sourcePath, source))
        return 1;
    std::vector<std::string> languages;
    std::vector<Table> tables;
    if (!ParseTables(source, sourcePath, languages, tables))
        return 1;
    if (pseudoLanguage != nullptr &&
        std::find(languages.begin(), languages.end(), pseudoLanguage) != languages.end())
    {
        std::fprintf(stderr, "%s: the generated language \"%s\" has a column of its own\n", sourcePath,
                     pseudoLanguage);
        return 1;
    }
    if (pseudoLanguage != nullptr && !IsLanguageName(pseudoLanguage))
    {
        std::fprintf(stderr, "bad language name \"%s\"\n", pseudoLanguage);
        return 1;
    }

    // Coverage counts the source's rows, before any reserved key is added.
    size_t total = 0;
    std::vector<size_t> translated(languages.size(), 0);
    for (const Table& table : tables)
    {
        for (const Row& row : table.rows)
        {
            ++total;
            for (size_t i = 0; i < languages.size(); ++i)
                translated[i] += row.texts[i].empty() ? 0 : 1;
        }
    }

    std::vector<StringTableWriter> writers(tables.size());
    std::vector<std::string> outputLanguages = languages;
    if (pseudoLanguage != nullptr)
        outputLanguages.push_back(pseudoLanguage);
    for (size_t t = 0; t < tables.size(); ++t)
    {
        Table& table = tables[t];
        if (!PlaceNumberedKeys(table, languages.size()))
            return 1;
        StringTableWriter& writer = writers[t];
        writer.SetLanguages(outputLanguages);
        for (const Row& row : table.rows)
        {
            std::vector<std::string> texts(outputLanguages.size());
            for (size_t i = 0; i < languages.size(); ++i)
                texts[i] = row.texts[i].empty() ? row.texts[0] : row.texts[i];
            if (pseudoLanguage != nullptr)
                texts.back() = Pseudo(row.texts[0]);
            if (!writer.AddKey(row.key, std::move(texts)))
            {
                std::fprintf(stderr, "table %s: key %s refused\n", table.name.c_str(), row.key.c_str());
                return 1;
            }
        }
    }

    const bool saved = WriteInto(folder, [&] {
        for (size_t t = 0; t < tables.size(); ++t)
        {
            if (!writers[t].Save(tables[t].name.c_str()))
                return false;
        }
        return true;
    });
    if (!saved)
        return 1;

    for (size_t i = 1; i < languages.size(); ++i)
        std::printf("%s: %zu/%zu texts translated\n", languages[i].c_str(), translated[i], total);
    if (pseudoLanguage != nullptr)
        std::printf("%s: generated from %s\n", pseudoLanguage, languages[0].c_str());
    return 0;
}

// ---- A page a language ----------------------------------------------------

std::string EscapeMarkup(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        case '\n': out += "<br>"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string PageName(const std::string& language)
{
    std::string name = "index_";
    for (const char c : language)
    {
        const auto byte = static_cast<unsigned char>(c);
        name += std::isalnum(byte) != 0 && byte < 0x80 ? static_cast<char>(std::tolower(byte)) : '_';
    }
    return name + ".html";
}

bool IsKeyCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The template for one language; false, naming the key, for a key the table
// does not have.
bool FillPage(const std::string& page, const std::map<std::string, const Row*>& keys, size_t language,
              const std::string& languageName, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < page.size(); ++i)
    {
        size_t end = i + 1;
        while (page[i] == '@' && end < page.size() && IsKeyCharacter(page[end]))
            ++end;
        if (page[i] != '@' || end == i + 1 || end >= page.size() || page[end] != '@')
        {
            out += page[i];
            continue;
        }
        const std::string key = page.substr(i + 1, end - i - 1);
        if (key == "DIR")
            out += languageName == "arabic" ? "rtl" : "ltr";
        else
        {
            const auto row = keys.find(key);
            if (row == keys.end())
            {
                std::fprintf(stderr, "the page names the key %s, which the table does not have\n", key.c_str());
                return false;
            }
            const std::vector<std::string>& texts = row->second->texts;
            out += EscapeMarkup(texts[language].empty() ? texts[0] : texts[language]);
        }
        i = end;
    }
    return true;
}

int Pages(const char* sourcePath, const char* tableName, const char* templatePath, const char* folder)
{
    std::string source;
    std::string page;
    if (!ReadWhole(sourcePath, source) || !ReadWhole(templatePath, page))
        return 1;
    std::vector<std::string> languages;
    std::vector<Table> tables;
    if (!ParseTables(source, sourcePath, languages, tables))
        return 1;
    std::map<std::string, const Row*> keys;
    for (const Table& table : tables)
    {
        if (table.name == tableName)
        {
            for (const Row& row : table.rows)
                keys[row.key] = &row;
        }
    }
    std::vector<std::pair<std::string, std::string>> written;
    for (size_t i = 0; i < languages.size(); ++i)
    {
        std::string filled;
        if (!FillPage(page, keys, i, languages[i], filled))
            return 1;
        written.emplace_back(PageName(languages[i]), std::move(filled));
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (const auto& [name, text] : written)
    {
        const std::filesystem::path path = std::filesystem::path(folder) / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush())
        {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--page") == 0)
    {
        if (argc != 6)
        {
            std::fprintf(stderr, "usage: %s --page SOURCE.tsv TABLE TEMPLATE.html OUTPUT_FOLDER\n", argv[0]);
            return 2;
        }
        return Pages(argv[2], argv[3], argv[4], argv[5]);
    }
    if (argc >= 2 && std::strcmp(argv[1], "--tables") == 0)
    {
        const char* pseudo = nullptr;
        if (argc == 6 && std::strcmp(argv[4], "--pseudo") == 0)
            pseudo = argv[5];
        else if (argc != 4)
        {
            std::fprintf(stderr, "usage: %s --tables SOURCE.tsv OUTPUT_FOLDER [--pseudo LANGUAGE]\n", argv[0]);
            return 2;
        }
        return SeveralTables(argv[2], argv[3], pseudo);
    }
    if (argc != 4)
    {
        std::fprintf(stderr,
                     "usage: %s SOURCE.tsv OUTPUT_FOLDER TABLE_NAME\n"
                     "       %s --tables SOURCE.tsv OUTPUT_FOLDER [--pseudo LANGUAGE]\n",
                     argv[0], argv[0]);
        return 2;
    }
    return SingleTable(argv[1], argv[2], argv[3]);
}
