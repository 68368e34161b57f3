/*
 * Copies a damaged file in pieces of at most 64 KiB to a free name beside it, and deletes the
 * original only after the copy has closed without error, so an early return leaves the original in
 * place.
 */
#include "IO/Saving/KeptAside.h"

#include "IO/Files/File.h"
#include "IO/Files/FileSystemRegistry.h"

#include <algorithm>
#include <vector>

namespace Pelvane
{

bool KeepFileAside(const char* path, uint32_t fileSystemId, int maxKept, std::string& keptName)
{
    std::string name;
    for (int index = 0; index < maxKept && name.empty(); ++index)
    {
        // With maxKept 3 the names tried are ".bad", ".bad.1" and ".bad.2"; when all three exist,
        // name stays empty and neither file is opened.
        const std::string candidate = std::string(path) + ".bad" + (index > 0 ? "." + std::to_string(index) : "");
        if (!File::Exists(candidate.c_str(), fileSystemId))
            name = candidate;
    }
    if (name.empty())
        return false;
    File damaged(path, FileModeRead, fileSystemId);
    File kept(name.c_str(), FileModeWriteNew | FileModeOwnerOnly, fileSystemId);
    if (!damaged.Open() || !kept.Open())
        return false;
    std::vector<uint8_t> buffer(64u << 10);
    for (uint32_t left = damaged.GetStream()->GetSize(); left > 0;)
    {
        const uint32_t count = std::min<uint32_t>(left, static_cast<uint32_t>(buffer.size()));
        if (!damaged.Read(buffer.data(), count) || !kept.Write(buffer.data(), count))
            return false;
        left -= count;
    }
    damaged.Close();
    if (!kept.Close())
        return false;
    keptName = name;
    if (IFileSystem* fs = FileSystemRegistry::GetInstance().Find(fileSystemId))
        fs->Delete(path);
    return true;
}

} // namespace Pelvane
