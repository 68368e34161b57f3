/*
 * Gives each test a temporary data folder of its own, with the system fonts linked into it, and
 * starts the shared font manager on it. The folder must be mounted before the manager loads a
 * face. The manager and the file system registry outlive a test, so TearDown resets what a test
 * may have changed.
 */
#include "TextFixture.h"

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"

#include <fstream>
#include <unistd.h>

using namespace Pelvane;

namespace
{

void Link(const std::filesystem::path& folder, const char* name, const char* system)
{
    const std::filesystem::path target = folder / name;
    std::filesystem::create_directories(target.parent_path());
    // A link can be made even if its target does not exist; a missing Latin font shows up only at
    // the IsLoaded check in SetUp.
    std::filesystem::create_symlink(system, target);
}

} // namespace

void TextTest::SetUp()
{
    static int counter = 0;
    // The process id keeps parallel runs apart and the counter separates the tests of one run.
    folder = std::filesystem::temp_directory_path() /
             ("pelvane-text-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(folder);
    Link(folder, TextTestFonts::Latin, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    Link(folder, TextTestFonts::Arabic, "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf");
    Link(folder, TextTestFonts::Fallback, "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf");
    FileSystemRegistry& registry = FileSystemRegistry::GetInstance();
    registry.UnmountAll();
    auto* data = new NativeFileSystem;
    data->SetRoot(folder.c_str(), false);
    registry.Mount(data, 0, 0);
    ASSERT_TRUE(manager.Init(2.0f, 1.0f, 1));
    latin = manager.GetFont(TextTestFonts::Latin);
    ASSERT_TRUE(latin->IsLoaded());
}

void TextTest::TearDown()
{
    manager.Shutdown();
    manager.rightToLeft = false;
    manager.yDirection = 1.0f;
    manager.SetLanguageLetterSpacing(0);
    FileSystemRegistry::GetInstance().UnmountAll();
    std::error_code ignored;
    // The error_code overload does not throw, and removing a link leaves the font itself in place.
    std::filesystem::remove_all(folder, ignored);
}

void TextTest::WriteFile(const std::string& path, const std::string& bytes) const
{
    const std::filesystem::path full = folder / path;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out << bytes;
}
