/*
 * Finds the data folder on disk and derives from it the news folder, the video folder and the news
 * page's address. The folder is looked up among the mounted file systems at each call, so the
 * answer can change once the game has made its own mount. A missing folder is passed on as an
 * empty string, which callers have to test for.
 */
#include "Game/App/Online/LocalMedia.h"

#include "Core/Strings/StringHash.h"
#include "Game/App/Text/GameLanguage.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Media/MediaAddress.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace LocalMedia
{

std::string DataFolder()
{
    // The game's own mount of it ("base"), else the shell's ("data") before
    // the game has made its file systems.
    const Pelvane::NativeFileSystem* data = nullptr;
    for (const char* name : {"base", "data"})
    {
        const uint32_t id = Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
        // A file system of another kind under this name gives null here, and the next name is
        // tried.
        data = dynamic_cast<const Pelvane::NativeFileSystem*>(Pelvane::FileSystemRegistry::GetInstance().Find(id));
        if (data != nullptr && !data->GetRoot().IsEmpty())
            break;
        // Cleared so that a mount with an empty root is not taken for a find once the names run
        // out.
        data = nullptr;
    }
    if (data == nullptr)
        return std::string();
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(data->GetRoot().CStr(), error);
    return error ? std::string() : absolute.lexically_normal().string();
}

namespace
{

std::string Inside(const char* name)
{
    const std::string data = DataFolder();
    // Joining a name to an empty folder would give the relative path "news", which points into the
    // working directory.
    return data.empty() ? data : (std::filesystem::path(data) / name).string();
}

} // namespace

std::string NewsFolder()
{
    return Inside("news");
}

std::string VideoFolder()
{
    return Inside("video");
}

std::string NewsPageName(const char* languageName)
{
    std::string name = "index_";
    for (const char* c = languageName; c != nullptr && *c != '\0'; ++c)
    {
        // The unsigned cast matters because isalnum is undefined for negative values other than
        // EOF. "English US" gives "index_english_us.html", and a null or empty name gives
        // "index_.html".
        const auto byte = static_cast<unsigned char>(*c);
        name += std::isalnum(byte) != 0 ? static_cast<char>(std::tolower(byte)) : '_';
    }
    return name + ".html";
}

std::string NewsPageAddress(int32_t languageNumber)
{
    const std::string folder = NewsFolder();
    if (folder.empty())
        return folder;
    std::error_code error;
    for (const char* language :
         {GameLanguage::GetLanguageName(languageNumber), GameLanguage::GetLanguageName(GameLanguage::EnglishUS)})
    {
        const std::filesystem::path page = std::filesystem::path(folder) / NewsPageName(language);
        if (std::filesystem::is_regular_file(page, error))
            return Pelvane::Media::FileAddressOf(page.string());
    }
    return std::string();
}

} // namespace LocalMedia
