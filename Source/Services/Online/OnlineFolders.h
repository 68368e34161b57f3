// Where the online-service client keeps its documents: "online/" in the
// save folder, then "Quendavor/Tollamer/" for the documents every product
// shares, a folder per product below it and a folder per account below that.
// Product ids and user names come from settings and from the server, so each
// becomes exactly one folder name through EncodeOnlinePathSegment and can
// never climb out of its parent or reach another account's folder.
//
// Folders are created on demand, readable by their owner only.
#pragma once

#include <string>

namespace Pelvane
{

// Encodes text as one folder or file name: ASCII letters, digits, '-' and
// '_' stand as they are, every other byte becomes "%XX" (upper-case hex), so
// different texts never share a name. False (out unchanged) for "", "." and
// "..".
bool EncodeOnlinePathSegment(const std::string& text, std::string& out);

class OnlineFolders
{
public:
    static constexpr const char* kRootName = "online";
    static constexpr const char* kSharedPath = "Quendavor/Tollamer";

    // The host folder of the file system mounted as "save"; false when none
    // is mounted or it has no folder of the device.
    static bool GetSaveFolder(std::string& out);

    // Each makes (when missing) and gives the folder below saveFolder, ending
    // in '/', so that a document's path is the folder followed by its file
    // name. False, out unchanged and one log line, when a name cannot be
    // encoded or a folder cannot be made.
    static bool Shared(const std::string& saveFolder, std::string& out);
    static bool Product(const std::string& saveFolder, const std::string& productId, std::string& out);
    static bool Account(const std::string& saveFolder, const std::string& productId, const std::string& userName,
                        std::string& out);
};

} // namespace Pelvane
