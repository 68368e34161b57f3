/*
 * Maps a name to a file "LocalKeyStore.<name>.txt" on the save mount and passes the call to a
 * short-lived KeyStoreFile, so no text stays in memory between calls.
 */
#include "IO/Saving/LocalKeyStore.h"

#include "Core/Strings/StringHash.h"
#include "IO/Saving/KeyStoreFile.h"

namespace Pelvane
{

namespace
{

uint32_t SaveFileSystemId()
{
    static const uint32_t id = HashString("save", 4);
    return id;
}

} // namespace

bool LocalKeyStore::Read(const char* name, AsciiString& out)
{
    return KeyStoreFile("LocalKeyStore.", name, SaveFileSystemId()).Read(out);
}

bool LocalKeyStore::Write(const char* name, const char* text, const char* expected)
{
    return KeyStoreFile("LocalKeyStore.", name, SaveFileSystemId()).Write(text, expected);
}

} // namespace Pelvane
