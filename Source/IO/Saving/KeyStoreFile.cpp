#include "IO/Saving/KeyStoreFile.h"

#include "Core/Log.h"
#include "IO/Files/File.h"
#include "IO/Files/FileSystemRegistry.h"

#include <cstring>
#include <vector>

namespace Pelvane
{

KeyStoreFile::KeyStoreFile(const char* prefix, const char* name, uint32_t id)
    : path(prefix != nullptr ? prefix : ""), fileSystemId(id)
{
    path.Append(name != nullptr ? name : "");
    path.Append(".txt");
}

KeyStoreFile::Content KeyStoreFile::ReadContent(AsciiString& out) const
{
    if (!File::Exists(path.CStr(), fileSystemId))
        return Content::Absent;
    File file(path.CStr(), FileModeRead, fileSystemId);
    if (!file.Open())
    {
        PELVANE_LOG_ERROR("Cannot open the key store file %s", path.CStr());
        return Content::Unreadable;
    }
    const uint32_t size = file.GetSize();
    if (size == 0)
        return Content::Absent;
    // One byte more than the file, so that content without its zero still ends.
    std::vector<char> bytes(size_t(size) + 1, '\0');
    if (!file.Read(bytes.data(), size))
    {
        PELVANE_LOG_ERROR("Cannot read the key store file %s", path.CStr());
        return Content::Unreadable;
    }
    out = bytes.data();
    return Content::Present;
}

bool KeyStoreFile::Read(AsciiString& out) const
{
    AsciiString text;
    if (ReadContent(text) != Content::Present)
        return false;
    out = text;
    return true;
}

bool KeyStoreFile::Write(const char* text, const char* expected) const
{
    if (text == nullptr)
        return false;
    // The file is read and compared before a new one is written in its place:
    // the writing stream starts from an empty temporary file and could not
    // show what the file holds now.
    AsciiString current;
    const Content content = ReadContent(current);
    if (content == Content::Unreadable)
        return false;
    if (content == Content::Present)
    {
        if (std::strcmp(current.CStr(), expected != nullptr ? expected : "") != 0)
        {
            // The values are secrets: name the file, never its text.
            PELVANE_LOG_WARNING("Not overwriting %s: it changed since it was last written", path.CStr());
            return false;
        }
        if (std::strcmp(current.CStr(), text) == 0)
            return true;
    }
    return Replace(text);
}

bool KeyStoreFile::Replace(const char* text) const
{
    if (text == nullptr)
        return false;
    File file(path.CStr(), FileModeWriteNew | FileModeOwnerOnly, fileSystemId);
    if (!file.Open())
    {
        PELVANE_LOG_ERROR("Cannot create the key store file %s", path.CStr());
        return false;
    }
    // A failed write marks the stream, and its Close then keeps the old file.
    const bool written = file.Write(text, uint32_t(std::strlen(text) + 1));
    return file.Close() && written;
}

bool KeyStoreFile::Remove() const
{
    for (IFileSystem* fs : FileSystemRegistry::GetInstance().GetMounted())
    {
        if ((fileSystemId == 0 || fs->GetId() == fileSystemId) && fs->Exists(path.CStr()))
            return fs->Delete(path.CStr());
    }
    return true;
}

} // namespace Pelvane
