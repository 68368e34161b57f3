// The observer of changes made to the cloud key-value store from outside:
// one instance for the process.
//
// Here the store is a file of the save folder, and "outside" is another
// running copy of the program rewriting it. The observer looks at the file
// when the application becomes active and once a second of frame time; a
// file that differs from what the store last read or wrote is a change from
// the server (reason 0). The store is read again first, and only a good read
// passes the change on: it then enables a backup that was disabled and tells
// the game (PelvaneGame::NotifyICloudChanged).
#pragma once

#include <cstdint>

namespace Pelvane
{

class CloudKeyValueStoreFile;

class SyncCallback
{
public:
    // The reasons a change notification carries.
    enum : int32_t
    {
        ServerChange = 0,
        InitialSyncChange = 1,
        QuotaViolationChange = 2,
        AccountChange = 3,
    };

    struct Notification
    {
        bool hasReason = false;
        int32_t reason = ServerChange;
    };

    // Made on first use (thread-safe).
    static SyncCallback& SharedSingleton();

    // Watches store (null: stops watching); registers for the application's
    // become-active and post-update events while it watches.
    void Observe(CloudKeyValueStoreFile* store);
    bool IsObserving() const { return store != nullptr; }

    // Looks at the file now; a change is passed to UpdateKVStoreItems.
    void LookForChanges();

    // The change handler: logs the notice, reads the store again and, when
    // that read is good, enables the backup and tells the game.
    void UpdateKVStoreItems(const Notification& notification);

    SyncCallback(const SyncCallback&) = delete;
    SyncCallback& operator=(const SyncCallback&) = delete;

private:
    SyncCallback() = default;

    void OnBecomeActive();
    void OnPostUpdate(float dt);

    CloudKeyValueStoreFile* store = nullptr;
    float sinceLook = 0.0f; // frame time since the last look, in seconds
};

} // namespace Pelvane
