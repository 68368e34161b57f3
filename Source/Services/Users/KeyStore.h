// Named texts shared by every application of the maker on this device (the
// shared users document "Users", the configuration override
// "configOverride"), each mirrored into a file "KeyStore.<key>.txt" of the
// application's own save folder, which also answers when the shared store
// has nothing.
//
// On this platform the shared store is a folder (the setting
// "keystore_folder", created readable by its owner only) holding one folder
// per access group and in it one file per item, readable by its owner only.
// An item is replaced as a whole: the new text goes to a temporary file that
// is renamed over the item while the group's lock file is held with flock,
// so readers see the old text or the new one, and two writers never mix.
// Every application using the same folder and group shares the items; two
// KeyStore objects on one folder behave as two applications.
//
// Main thread only; the settings are never logged (the texts are secrets).
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <string>

namespace Pelvane
{

class KeyStore
{
public:
    // The largest item read from the shared folder; a longer one reads as a
    // failure (logged), never as a cut text.
    static constexpr uint32_t MaxItemSize = 1u << 20;

    // The store of this process: the folder and group come from the
    // settings "keystore_folder" and "keystore_group" at each use, the
    // mirrors go to the "save" file system. Without a folder the shared
    // store is unavailable and only the mirrors are used.
    static KeyStore& GetInstance();
    // Installs a store for the process (tests); null restores its own. The
    // caller keeps ownership.
    static void SetInstance(KeyStore* store);

    // A store on folder with the bundle seed id group, its mirrors on the
    // file system mounted under mirrorFileSystemId.
    KeyStore(const char* folder, const char* group, uint32_t mirrorFileSystemId);

    KeyStore(const KeyStore&) = delete;
    KeyStore& operator=(const KeyStore&) = delete;

    // The bundle seed id (the group setting); empty when there is none.
    AsciiString GetBundleSeedId() const;

    // The shared item's text when it is present and not empty, else the
    // mirror's. False, and out unchanged, when neither has one.
    bool Read(const char* key, AsciiString& out) const;

    // Whether Read would answer exactly text (not empty) now. The stored
    // files are compared a piece at a time on the stack, and the answer costs
    // no heap while there is no shared store: the user store asks it on its
    // timer during play. False also when this cannot tell (a file that cannot
    // be read, a mirror on another kind of file system than a folder): the
    // caller then reads.
    bool Holds(const char* key, const AsciiString& text) const;

    // Writes the mirror and the shared item; true when either was stored.
    bool Write(const char* key, const char* value) const;

    // Stores value only while the stored text (as Read sees it) is still
    // expected, or there is none. The comparison and the replacement happen
    // under the group's lock, so a text another application wrote in
    // between is never overwritten: the answer is then false and nothing,
    // neither the item nor the mirror, changes.
    bool WriteIfUnchanged(const char* key, const char* value, const char* expected) const;

    // Deletes the item and its mirror; true when both are gone.
    bool Remove(const char* key) const;

    // Keeps the item and its mirror aside, as their owner found them
    // damaged: the item as "<key>.bad" (or the first free ".bad.N") of its
    // group folder, the mirror as "KeyStore.<key>.txt.bad" (or ".bad.N").
    // True, with the kept names, when either was kept aside.
    bool KeepAside(const char* key, std::string& keptName) const;

    // The mirror-file halves. A mirror that is no stored text (empty, or
    // larger than MaxItemSize) reads as none: it is logged and kept aside.
    bool ReadFile(const char* key, AsciiString& out) const;
    bool WriteFile(const char* key, const char* value) const;
    bool WriteFileIfUnchanged(const char* key, const char* value, const char* expected) const;

    // The host folder of this store's access group, empty when the shared
    // store is unavailable (no folder or no group).
    AsciiString GetGroupFolder() const;

private:
    struct SettingsSource
    {
    };
    explicit KeyStore(SettingsSource);

    AsciiString GetFolderSetting() const;

    AsciiString folder;
    AsciiString group;
    uint32_t mirrorFileSystemId;
    bool fromSettings = false;
};

} // namespace Pelvane
