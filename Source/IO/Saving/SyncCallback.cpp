/*
 * Two events lead to one look at the store's file: becoming active looks at once, the frame update
 * when enough time has added up. LookForChanges turns a changed file into a notification, and
 * UpdateKVStoreItems loads the store before it touches the backup or the game. The watched store
 * and the time since the last look are the only state.
 */
#include "IO/Saving/SyncCallback.h"

#include "Core/Log.h"
#include "Core/Shell/ApplicationEvents.h"
#include "Core/Shell/PelvaneGame.h"
#include "IO/Saving/CloudBackup.h"
#include "IO/Saving/CloudKeyValueStoreFile.h"

namespace Pelvane
{

namespace
{

// Seconds of frame time between two looks at the file.
constexpr float kLookInterval = 1.0f;

} // namespace

SyncCallback& SyncCallback::SharedSingleton()
{
    static SyncCallback instance;
    return instance;
}

// Registers only on the step from no store to a store, and unregisters only on the way back, so
// replacing one store by another never doubles the handlers. The store is kept as a plain pointer:
// it must stay alive until Observe is called with another or with null.
void SyncCallback::Observe(CloudKeyValueStoreFile* watched)
{
    ApplicationEvents& events = ApplicationEvents::GetInstance();
    const Event0::DelegateType becomeActive(this, &SyncCallback::OnBecomeActive);
    const Event1<float>::DelegateType postUpdate(this, &SyncCallback::OnPostUpdate);
    if (watched != nullptr && store == nullptr)
    {
        events.BecomeActiveEvent.Register(becomeActive);
        events.PostUpdateEvent.Register(postUpdate);
    }
    else if (watched == nullptr && store != nullptr)
    {
        events.BecomeActiveEvent.UnRegister(becomeActive);
        events.PostUpdateEvent.UnRegister(postUpdate);
    }
    store = watched;
    sinceLook = 0.0f;
}

void SyncCallback::LookForChanges()
{
    // Reset before the early return: otherwise an unchanged file would be looked at again in every
    // later frame.
    sinceLook = 0.0f;
    if (store == nullptr || !store->HasFileChanged())
        return;
    Notification notification;
    notification.hasReason = true;
    notification.reason = ServerChange;
    UpdateKVStoreItems(notification);
}

void SyncCallback::UpdateKVStoreItems(const Notification& notification)
{
    if (!notification.hasReason || store == nullptr)
        return;
    // The values are taken in before anything relies on them: a file that
    // cannot be read leaves the store and the backup's state as they were.
    if (!store->Load())
    {
        PELVANE_LOG_ERROR("Cloud store: its file changed but could not be read; its values are left as they were");
        return;
    }
    if (!iCloud_IsAvailable())
    {
        PELVANE_LOG_INFO("Cloud store: switched on again, since its file changed and was read");
        iCloud_SetEnabled(true);
    }
    switch (notification.reason)
    {
    case ServerChange:
        PELVANE_LOG_INFO("Cloud store: its file changed (another copy of the game saved); its values are read in");
        PelvaneGame::NotifyICloudChanged();
        break;
    case InitialSyncChange:
        PELVANE_LOG_INFO("Cloud store: the values read at the first look replace this copy's");
        PelvaneGame::NotifyICloudChanged();
        break;
    // The other reasons still load the store and switch the backup on, but the game is not told.
    default:
        break;
    }
}

void SyncCallback::OnBecomeActive()
{
    LookForChanges();
}

void SyncCallback::OnPostUpdate(float dt)
{
    // A zero or negative step adds nothing. A 5-second frame gives one look, not five, since the
    // sum restarts at zero.
    if (dt > 0.0f)
        sinceLook += dt;
    if (sinceLook >= kLookInterval)
        LookForChanges();
}

} // namespace Pelvane
