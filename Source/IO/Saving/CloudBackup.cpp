#include "IO/Saving/CloudBackup.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "Crypto/Base64.h"
#include "IO/Documents/Settings.h"
#include "IO/Files/FileSystem.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Saving/CloudKeyValueStoreFile.h"
#include "IO/Saving/SyncCallback.h"

#include <json/value.h>

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace Pelvane
{

namespace
{

// The file written (and dropped unclosed) to learn whether the save folder
// takes new files; the store's own file is never used for this, since
// another process may be writing it.
constexpr const char* kProbeFile = "CloudKeyValueStore.probe";

struct BackupState
{
    std::unique_ptr<CloudKeyValueStoreFile> store;
    bool enabled = false;
};

BackupState& State()
{
    static BackupState state;
    return state;
}

uint32_t SaveFileSystemId()
{
    static const uint32_t id = HashString("save", 4);
    return id;
}

// One line of the operations' steps on the standard output.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

void Print(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stdout, format, arguments);
    va_end(arguments);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string PacketKey(int32_t index)
{
    char key[32];
    std::snprintf(key, sizeof key, kCloudPacketKeyFormat, index);
    return key;
}

// The packet number a key names, or -1 for any other key (a key must be
// exactly what PacketKey makes of its number).
int32_t PacketIndexOf(const std::string& key)
{
    const size_t prefix = std::strlen("saveData_");
    if (key.size() <= prefix || key.compare(0, prefix, "saveData_") != 0)
        return -1;
    int32_t index = -1;
    const char* first = key.data() + prefix;
    const char* last = key.data() + key.size();
    const std::from_chars_result parsed = std::from_chars(first, last, index);
    if (parsed.ec != std::errc() || parsed.ptr != last || index < 0 || PacketKey(index) != key)
        return -1;
    return index;
}

// Removes every packet numbered first or higher; answers how many.
int32_t RemovePacketsFrom(CloudKeyValueStoreFile& store, int32_t first)
{
    int32_t removed = 0;
    for (const std::string& key : store.GetValues().getMemberNames())
    {
        if (PacketIndexOf(key) >= first)
        {
            store.RemoveValue(key.c_str());
            ++removed;
        }
    }
    return removed;
}

// Whether the folder of the file system takes new files: a probe file is
// opened for writing and dropped unclosed, which leaves nothing behind.
bool IsContainerWritable(IFileSystem& folder)
{
    IFileStream* probe = folder.Open(kProbeFile, FileModeWriteNew | FileModeOwnerOnly);
    delete probe;
    return probe != nullptr;
}

// Writes the store's values to its file; on failure the values are put
// back as they were before the operation (before).
bool Synchronize(CloudKeyValueStoreFile& store, const Json::Value& before, const char* operation)
{
    if (!store.Save())
    {
        PELVANE_LOG_ERROR("Cloud store: %s could not write the file; its values are as they were", operation);
        store.SetValues(before);
        return false;
    }
    PELVANE_LOG_INFO("Cloud store: %s wrote the file", operation);
    return true;
}

// A packet's bytes: base64 text of 1 to kCloudLargestPacket bytes. Prints
// why, and answers false, when it is not.
bool DecodePacket(const Json::Value& value, const std::string& key, std::vector<uint8_t>& out)
{
    if (!value.isString())
    {
        Print(" error getting bytes for packet %s", key.c_str());
        return false;
    }
    const char* text = value.asCString();
    out.assign((std::strlen(text) / 4 + 1) * 3, 0);
    const int decoded = Base64Decode(text, out.data(), out.size());
    if (decoded <= 0)
    {
        Print(" error getting bytes for packet %s", key.c_str());
        return false;
    }
    if (decoded > kCloudLargestPacket)
    {
        Print(" packet_length is invalid: %i", decoded);
        return false;
    }
    out.resize(static_cast<size_t>(decoded));
    return true;
}

} // namespace

void iCloudTollamerLoginBackup_Init()
{
    iCloud_Shutdown();
    BackupState& state = State();
    state.enabled = true;

    if (!Settings::GetInstance().GetBool(kCloudBackupSetting, true))
    {
        PELVANE_LOG_INFO("Cloud store: the login backup is switched off by the setting %s", kCloudBackupSetting);
        state.enabled = false;
        return;
    }
    IFileSystem* folder = FileSystemRegistry::GetInstance().Find(SaveFileSystemId());
    if (folder == nullptr)
    {
        PELVANE_LOG_WARNING("Cloud store: no save folder to keep its file in; the login backup is off");
        state.enabled = false;
        return;
    }
    state.store = std::make_unique<CloudKeyValueStoreFile>(SaveFileSystemId());
    SyncCallback::SharedSingleton().Observe(state.store.get());

    if (!IsContainerWritable(*folder))
    {
        PELVANE_LOG_WARNING("Cloud store: the save folder cannot be written; the login backup is off");
        state.enabled = false;
        return;
    }
    PELVANE_LOG_INFO("Cloud store: the save folder's %s", CloudKeyValueStoreFile::FileName);

    if (state.store->Load())
    {
        PELVANE_LOG_INFO("Cloud store: its file was read");
    }
    else
    {
        PELVANE_LOG_ERROR("Cloud store: its file could not be read; the login backup is off");
        state.enabled = false;
    }
}

bool iCloud_IsAvailable()
{
    return State().enabled;
}

namespace
{

// The store a save or a clear writes to; null, with the line that says
// why, while the backup is switched off or has no store.
CloudKeyValueStoreFile* WritableStore()
{
    BackupState& state = State();
    if (!state.enabled)
    {
        Print(" cloud not supported.");
        return nullptr;
    }
    if (state.store == nullptr)
        Print(" failed to get defaultStore");
    return state.store.get();
}

} // namespace

bool iCloud_SaveData(const uint8_t* bytes, int32_t length)
{
    Print(" iCloud_SaveData:");
    CloudKeyValueStoreFile* store = WritableStore();
    if (store == nullptr)
        return false;
    if (length <= 0)
    {
        Print(" error saving, %i reamain to be written", length);
        return false;
    }
    if (bytes == nullptr)
    {
        Print(" null values passed");
        return false;
    }
    // A longer buffer would be refused by every load.
    if (length > kCloudLargestBuffer)
    {
        Print(" error saving, %i bytes is more than the store holds (%i)", length, kCloudLargestBuffer);
        return false;
    }

    const Json::Value before = store->GetValues();
    int32_t remaining = length;
    int32_t index = 0;
    std::vector<char> text(Base64EncodedSize(kCloudPacketBytes));
    for (; remaining > 0; ++index)
    {
        const int32_t chunk = std::min(remaining, kCloudPacketBytes);
        if (Base64Encode(bytes + (length - remaining), static_cast<size_t>(chunk), text.data(), text.size()) != 1)
        {
            Print(" failed to alloc packet data");
            store->SetValues(before);
            return false;
        }
        const std::string key = PacketKey(index);
        store->SetValue(key.c_str(), Json::Value(text.data()));
        Print(" added packet %i:%s of %i bytes", index, key.c_str(), chunk);
        remaining -= chunk;
    }
    Print(" finished adding save data packets (%i bytes remaining)", remaining);
    // Packets of an earlier, longer buffer would otherwise stay behind.
    const int32_t stale = RemovePacketsFrom(*store, index);
    if (stale > 0)
        Print(" removed %i packets of an earlier buffer", stale);
    store->SetValue(kCloudByteCountKey, Json::Value(static_cast<Json::Int64>(length)));
    return Synchronize(*store, before, "Cloud_SaveData");
}

bool iCloud_LoadData(uint8_t** buffer, int32_t* length)
{
    Print(" iCloud_LoadData:");
    if (buffer == nullptr || length == nullptr)
    {
        Print(" null values passed");
        return false;
    }
    *buffer = nullptr;
    *length = 0;
    const BackupState& state = State();
    if (!state.enabled)
    {
        Print(" not loading, cloud not supported");
        return false;
    }
    const CloudKeyValueStoreFile* store = state.store.get();
    if (store == nullptr)
    {
        Print(" failed to get store");
        return false;
    }

    std::unique_ptr<uint8_t[]> bytes;
    int32_t read = 0;
    if (!ReadCloudBuffer(*store, bytes, read))
        return false;
    *buffer = bytes.release();
    *length = read;
    return true;
}

bool ReadCloudBuffer(const CloudKeyValueStoreFile& store, std::unique_ptr<uint8_t[]>& out, int32_t& length)
{
    out.reset();
    length = 0;
    // No "NumBytes" at all reads as 0: there is no buffer.
    const Json::Value& count = store.GetValue(kCloudByteCountKey);
    int64_t total = 0;
    if (!count.isNull())
    {
        if (!count.isIntegral() || !count.isInt64())
        {
            Print(" NumBytes was bad when read from store");
            return false;
        }
        total = count.asInt64();
    }
    Print("  num_bytes: %lld", static_cast<long long>(total));
    if (total > kCloudLargestBuffer || total < 0)
    {
        Print(" NumBytes was bad when read from store");
        return false;
    }
    if (total == 0)
    {
        Print(" Zero bytes in store. not loading");
        return false;
    }
    const int32_t expected = static_cast<int32_t>(total);
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[static_cast<size_t>(expected)]);
    if (bytes == nullptr)
    {
        Print(" failed to alloc %i bytes for loading", expected);
        return false;
    }

    // Every packet must fit in what "NumBytes" still expects, so the bytes
    // read never pass it (nor, with it, the largest buffer).
    int32_t read = 0;
    std::vector<uint8_t> packet;
    for (int32_t index = 0;; ++index)
    {
        const std::string key = PacketKey(index);
        Print(" reading packet %i", index);
        const Json::Value& value = store.GetValue(key.c_str());
        if (value.isNull())
        {
            Print(" data packet %s was not found", key.c_str());
            return false;
        }
        if (!DecodePacket(value, key, packet))
            return false;
        const int32_t size = static_cast<int32_t>(packet.size());
        if (size > expected - read)
        {
            Print(" packet %s holds %i bytes, more than the %i still expected", key.c_str(), size, expected - read);
            return false;
        }
        std::memcpy(bytes.get() + read, packet.data(), packet.size());
        read += size;
        Print("  %i bytes read", size);
        if (read == expected)
        {
            Print(" finished reading packets (%i bytes read)", read);
            Print("  read a total of %i bytes", read);
            out = std::move(bytes);
            length = read;
            return true;
        }
    }
}

bool iCloud_ClearData()
{
    Print(" iCloud_ClearData:");
    CloudKeyValueStoreFile* store = WritableStore();
    if (store == nullptr)
        return false;
    const Json::Value before = store->GetValues();
    const int32_t removed = RemovePacketsFrom(*store, 0);
    store->RemoveValue(kCloudByteCountKey);
    Print(" removed %s and %i packets", kCloudByteCountKey, removed);
    return Synchronize(*store, before, "Cloud_ClearData");
}

CloudKeyValueStoreFile* iCloud_GetDefaultStore()
{
    return State().store.get();
}

void iCloud_SetEnabled(bool enabled)
{
    State().enabled = enabled;
}

void iCloud_Shutdown()
{
    BackupState& state = State();
    SyncCallback::SharedSingleton().Observe(nullptr);
    state.store.reset();
    state.enabled = false;
}

} // namespace Pelvane
