// One small named text kept as a file "<prefix><name>.txt" on a mounted file
// system (the save folder), holding the text and one zero byte after it: the
// device-local key store ("LocalKeyStore.") and the save-folder copies of the
// shared key store ("KeyStore.").
//
// Files are created readable and writable by their owner only, and replaced
// as a whole (a temporary file renamed over the old one), so a reader sees
// the old text or the new one, never a mixture.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstdint>

namespace Pelvane
{

class KeyStoreFile
{
public:
    // fileSystemId: the mount the file lives on (HashString of its name).
    KeyStoreFile(const char* prefix, const char* name, uint32_t fileSystemId);

    // The stored text, up to its terminating zero. False, and out unchanged,
    // when the file is missing, empty or cannot be read.
    bool Read(AsciiString& out) const;

    // Replaces the stored text with text, but only when the file is missing,
    // empty, or holds exactly expected (null reads as ""): a text changed by
    // someone else since the caller last wrote it is never overwritten. When
    // the file already holds text nothing is rewritten. False when nothing
    // could be stored.
    bool Write(const char* text, const char* expected) const;

    // Replaces the stored text with text, whatever the file holds. False when
    // it could not be stored (the old file is then kept).
    bool Replace(const char* text) const;

    // Deletes the file; true when it is gone (also when there was none).
    bool Remove() const;

    const AsciiString& GetPath() const { return path; }

private:
    enum class Content
    {
        Absent,     // missing or empty: free to write
        Present,    // read into the buffer
        Unreadable, // exists but could not be read
    };

    Content ReadContent(AsciiString& out) const;

    AsciiString path;
    uint32_t fileSystemId;
};

} // namespace Pelvane
