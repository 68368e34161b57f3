/*
 * Builds the path of the shared, product or account folder and creates the missing levels on the
 * way. Each id or name is first encoded as one path segment, then joined to the shared relative
 * path, and the whole is made level by level from the save folder down. A failure at either stage
 * ends the work, though levels already made stay on disk.
 */
#include "Services/Online/OnlineFolders.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace Pelvane
{

namespace
{

bool IsKept(unsigned char c)
{
    // Explicit ASCII ranges give the same answer in every locale.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Makes folder (its parent exists) readable by its owner only; an existing
// folder is taken as it is.
bool MakeFolder(const std::string& folder)
{
    if (::mkdir(folder.c_str(), 0700) == 0)
        return true;
    struct stat info = {};
    // EEXIST also comes back when a plain file has the name, so stat has to confirm a directory;
    // it follows a symbolic link to one.
    if (errno == EEXIST && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return true;
    PELVANE_LOG_ERROR("Online documents: cannot make the folder %s: %s", folder.c_str(), std::strerror(errno));
    return false;
}

// Makes every folder of relative (names separated by '/') below base.
bool MakeFolders(const std::string& base, const std::string& relative, std::string& out)
{
    std::string folder = base;
    // With the trailing slashes gone, "/data/save" and "/data/save/" both lead to
    // "/data/save/online".
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    size_t start = 0;
    while (start < relative.size())
    {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        // mkdir makes a single level, so parents come first. For "online/Quendavor/Tollamer" the
        // passes cut at 0 to 6, 7 to 16 and 17 to 25; start then becomes 26 and the loop ends.
        folder += "/" + relative.substr(start, end - start);
        if (!MakeFolder(folder))
            return false;
        start = end + 1;
    }
    out = folder + "/";
    return true;
}

bool Encoded(const std::string& text, const char* what, std::string& out)
{
    if (EncodeOnlinePathSegment(text, out))
        return true;
    PELVANE_LOG_ERROR("Online documents: the %s \"%s\" cannot name a folder", what, text.c_str());
    return false;
}

std::string SharedRelative()
{
    return std::string(OnlineFolders::kRootName) + "/" + OnlineFolders::kSharedPath;
}

} // namespace

bool EncodeOnlinePathSegment(const std::string& text, std::string& out)
{
    if (text.empty() || text == "." || text == "..")
        return false;
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text)
    {
        // A plain char may be negative for bytes above 127, and the shift below would then index
        // outside kHex.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (IsKept(byte))
        {
            encoded += c;
            continue;
        }
        encoded += '%';
        // A space, 32, gives "%20": 32 >> 4 is 2 and 32 & 15 is 0. The percent sign itself becomes
        // "%25", which keeps a literal "%20" distinct from an encoded space.
        encoded += kHex[byte >> 4];
        encoded += kHex[byte & 15];
    }
    // Written last from a local string, so text and out may be the same object.
    out = encoded;
    return true;
}

bool OnlineFolders::GetSaveFolder(std::string& out)
{
    // The cast gives null both when nothing is found and when the mount is another kind of file
    // system.
    const auto* save = dynamic_cast<const NativeFileSystem*>(FileSystemRegistry::GetInstance().Find(HashString("save", 4)));
    if (save == nullptr || save->GetRoot().IsEmpty())
        return false;
    out = save->GetRoot().CStr();
    return true;
}

bool OnlineFolders::Shared(const std::string& saveFolder, std::string& out)
{
    return MakeFolders(saveFolder, SharedRelative(), out);
}

bool OnlineFolders::Product(const std::string& saveFolder, const std::string& productId, std::string& out)
{
    std::string product;
    return Encoded(productId, "product id", product) && MakeFolders(saveFolder, SharedRelative() + "/" + product, out);
}

bool OnlineFolders::Account(const std::string& saveFolder, const std::string& productId, const std::string& userName,
                            std::string& out)
{
    std::string product, user;
    // Both names are encoded before the first folder is made, so a refused user name leaves no
    // product folder behind. Product "ab" and user "x y" end in "ab/x%20y/".
    return Encoded(productId, "product id", product) && Encoded(userName, "user name", user) &&
           MakeFolders(saveFolder, SharedRelative() + "/" + product + "/" + user, out);
}

} // namespace Pelvane
