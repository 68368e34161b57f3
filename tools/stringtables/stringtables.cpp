// stringtables: builds the string table files of one table from a text source.
//
//   stringtables SOURCE.tsv OUTPUT_FOLDER TABLE_NAME
//
// writes OUTPUT_FOLDER/stringtables/TABLE_NAME_header.str (the keys) and
// OUTPUT_FOLDER/stringtables/TABLE_NAME_<language>.str for every language.
//
// The source is UTF-8 text, one row a line, fields separated by tabs:
//
//   # comment lines and empty lines are skipped
//   key<TAB>english_us<TAB>french
//   UPDATE<TAB>Update<TAB>Mettre à jour
//   TWO_LINES<TAB>First\nsecond<TAB>Premier\ndeuxième
//
// The first row names the languages (letters, digits, '_' and '-'); each
// further row holds a key and exactly one text a language. In texts "\n" is a
// line break, "\t" a tab and "\\" a backslash. Keys are unique. Exits with 1
// and a message naming the line on malformed input.
#include "IO/FileSystemRegistry.h"
#include "IO/NativeFileSystem.h"
#include "IO/StringTableWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace Pelvane;

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s SOURCE.tsv OUTPUT_FOLDER TABLE_NAME\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    StringTableWriter writer;
    if (!writer.ParseSource(source.data(), source.size(), argv[1]))
        return 1;

    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(argv[2]) / "stringtables", error);
    if (error)
    {
        std::fprintf(stderr, "%s: %s\n", argv[2], error.message().c_str());
        return 1;
    }
    NativeFileSystem* output = new NativeFileSystem();
    output->SetRoot(argv[2], false);
    FileSystemRegistry::GetInstance().Mount(output, 0, 0);
    const bool saved = writer.Save(argv[3]);
    FileSystemRegistry::GetInstance().UnmountAll();
    return saved ? 0 : 1;
}
