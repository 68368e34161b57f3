// bxmlwrite: turns an XML text file into the engine's binary XML.
//
//   bxmlwrite INPUT.xml OUTPUT
//
// The input is read as the engine reads XML (line ends normalised, the text
// ending at a NUL byte); the output holds the same nodes and loads into the
// same document. Exits with 1 and a message on any failure, leaving OUTPUT as
// it was.
#include "IO/Documents/BinaryXmlWriter.h"
#include "IO/Documents/XmlFile.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"

#include <cstdio>
#include <filesystem>

using namespace Pelvane;

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s INPUT.xml OUTPUT\n", argv[0]);
        return 2;
    }
    // Paths are taken as the shell gives them: mount the working folder and
    // anchor each path at its own folder.
    const std::filesystem::path input = std::filesystem::absolute(argv[1]);
    const std::filesystem::path output = std::filesystem::absolute(argv[2]);

    NativeFileSystem* inputFolder = new NativeFileSystem();
    inputFolder->SetRoot(input.parent_path().c_str(), true);
    FileSystemRegistry::GetInstance().Mount(inputFolder, 0, 0);
    TiXmlDocument document;
    const bool loaded = XmlFile::Load(document, input.filename().c_str());
    FileSystemRegistry::GetInstance().UnmountAll();
    if (!loaded)
    {
        std::fprintf(stderr, "%s: %s\n", argv[1], document.ErrorDesc());
        return 1;
    }

    NativeFileSystem* outputFolder = new NativeFileSystem();
    outputFolder->SetRoot(output.parent_path().c_str(), false);
    FileSystemRegistry::GetInstance().Mount(outputFolder, 0, 0);
    const bool saved = BinaryXmlWriter::Save(document, output.filename().c_str());
    FileSystemRegistry::GetInstance().UnmountAll();
    if (!saved)
    {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
