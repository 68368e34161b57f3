// A byte buffer kept in the cloud key-value store: the online service's
// login record is backed up with it.
//
// The store is the CloudKeyValueStoreFile of the save folder. The buffer is
// cut into packets of at most 3968 bytes, each kept as base64 text under
// "saveData_0", "saveData_1", ... in order; "NumBytes" holds the whole
// length. Only one buffer exists at a time: a save removes the packets a
// longer earlier buffer left behind, and a clear removes the buffer.
//
// The backup is usable (iCloud_IsAvailable) once iCloudTollamerLoginBackup_Init
// found the save folder mounted and writable and read the store. The setting
// "cloud_backup" = 0 switches it off: every save and load then fails with
// its "not supported" line. Changes that another process makes to the file
// reach this one through the SyncCallback observer.
//
// The operations print their steps (keys and sizes, never a byte of the
// buffer) to the standard output; set-up and synchronisation go to the log.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

namespace Pelvane
{

class CloudKeyValueStoreFile;

// The store's layout and bounds.
constexpr const char* kCloudPacketKeyFormat = "saveData_%i";
constexpr const char* kCloudByteCountKey = "NumBytes";
constexpr int32_t kCloudPacketBytes = 3968;
constexpr int32_t kCloudLargestPacket = 4096;
constexpr int32_t kCloudLargestBuffer = 65536;
// The setting that switches the backup off when 0.
constexpr const char* kCloudBackupSetting = "cloud_backup";

// Sets the backup up anew: the store of the mounted save folder, read from
// its file, with the change observer watching it.
void iCloudTollamerLoginBackup_Init();
bool iCloud_IsAvailable();

// Saves length bytes as the buffer. False when the backup is not usable,
// length is not positive or the store cannot be written (its values are
// then as they were).
bool iCloud_SaveData(const uint8_t* bytes, int32_t length);
// Loads the buffer into a new array the caller frees with delete[]. False,
// with *buffer null and *length 0, when there is none or it is damaged.
bool iCloud_LoadData(uint8_t** buffer, int32_t* length);
// The buffer that store holds, read as iCloud_LoadData reads it (with its
// prints) whether or not the backup is usable. False, with out null and
// length 0, when there is none or it is damaged.
bool ReadCloudBuffer(const CloudKeyValueStoreFile& store, std::unique_ptr<uint8_t[]>& out, int32_t& length);
// Removes the buffer: "NumBytes" and every packet. False when the backup is
// not usable or the store cannot be written.
bool iCloud_ClearData();

// The store, or null before the set-up found one.
CloudKeyValueStoreFile* iCloud_GetDefaultStore();
// The usable flag; the change observer sets it once it read the store.
void iCloud_SetEnabled(bool enabled);
// Forgets the store and stops the observer (the program's exit, tests).
void iCloud_Shutdown();

} // namespace Pelvane
