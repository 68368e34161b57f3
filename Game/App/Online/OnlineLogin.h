// The online service's login kept safe across devices, the game's answers
// to the social-network manager, the main screen's news button and the
// online-support button.
//
// The login backup is a 136-byte record (TollamerUserInfo) in the cloud
// key-value store of the save folder. The record never holds the password
// itself: its password field holds a reference to an entry of the device's
// key store (owner-only files of the save folder), where the password, or
// the placeholder word of a user without one, is kept. The placeholder word
// and the fixed account's password are settings, never compiled in and
// never logged.
//
// A restore signs the backed-up account in; the items and starfruit the
// device held before are merged into the account once, when the sign-in
// has completed (its status callback), never leaving the wallet below the
// account's own amount.
//
// Sections: the login record, the cloud backup, the login, the news and
// support buttons, the social callbacks and queries, installation.
// Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstddef>
#include <cstdint>
#include <string>

class NewsItem;

// --- The login record

// The 136-byte login record: bytes 0 to 3 zero, 4 to 71 the user name,
// 72 to 135 the password field, each a NUL-terminated text. Here the
// password field holds the key-store reference (kPasswordReference).
struct TollamerUserInfo
{
    static constexpr size_t kSize = 136;
    static constexpr size_t kNameOffset = 4;
    static constexpr size_t kNameField = 68;
    static constexpr size_t kPasswordOffset = 72;
    static constexpr size_t kPasswordField = 64;
    // The longest texts the fields hold, each with its terminating NUL.
    static constexpr size_t kMaxName = kNameField - 1;
    static constexpr size_t kMaxPassword = kPasswordField - 1;

    std::string userName;
    std::string password;
};

// The record's bytes. False, with out untouched, when a text does not fit
// its field.
bool WriteTollamerUserInfo(const TollamerUserInfo& info, uint8_t (&out)[TollamerUserInfo::kSize]);
// The record from size bytes. False when size is not 136 or a field has no
// terminating NUL.
bool ReadTollamerUserInfo(const uint8_t* bytes, size_t size, TollamerUserInfo& out);

// The key-store entry that holds the backed-up password, and the reference
// to it that the record's password field holds.
constexpr const char* kLoginKeyStoreName = "TollamerLoginBackup";
constexpr const char* kPasswordReference = "keystore:TollamerLoginBackup";

// The settings: the word kept for a user without a password, and the fixed
// account's password (the account sign-in does nothing without it).
constexpr const char* kLoginPlaceholderSetting = "login_backup_placeholder";
constexpr const char* kFixedAccountPasswordSetting = "fixed_account_password";
constexpr const char* kFixedAccountName = "Quendavoruser";

// --- The cloud backup

// Sets up the cloud backup of the save folder (IO/Saving/CloudBackup.h); iCloud
// counts as usable when its store could be read.
void InitLoginBackup();
bool IsICloudUsable();
// The stored record: the cloud backup's byte buffer. False when there is
// none or it is not 136 bytes.
bool LoadLoginBackup(TollamerUserInfo& out);
bool SaveLoginBackup(const TollamerUserInfo& info);
// Removes the record from the cloud store (a later load finds none) and
// empties the password's key-store entry.
void ClearLoginBackup();

// --- The login

// iCloudStatusCode: 1 waiting, 2 already signed in with the backed-up
// account, 3 signed in from the backup, 4 refused and cleared, 5 code 914,
// 6 a new backup written.
void RestoreLoginFromiCloudBackup();
void BackupLoginToiCloud();
// The online-service provider's status callback.
void OnTollamerLoginStatus(int32_t source, int32_t code);
// Whether a restore's merge waits for its sign-in to complete.
bool IsLoginMergePending();

// --- The news and support buttons

void ShowNewsButton();
void HideNewsButton();
bool IsNewsAvailable();
bool IsNewsButtonShown();
// The support-button settings from the catalogue product "60011".
void ConfigureSupportButton();

// --- The social callbacks and queries

void OnNewsChanged(int32_t code, NewsItem* item);
void OnTollamerVideoId(int32_t unused, const char* text);
void OnSocialProviderChanged(int32_t unused, int32_t providerId, int32_t state);
void OnFixedAccountRequest(int32_t unused, int32_t a, int32_t b, int32_t c);
void OnSocialPost(int32_t flag);
void OnNetworkPreferenceSet(int32_t unused, int32_t preference);
// Sets the pending mark; applies preference 1 at once when no social
// network is available or the player opted out; otherwise, unless silent,
// asks Game Center to connect.
void CheckNetworkPreference(bool silent);
bool IsNetworkPreferencePending();
// The network opt-out flag.
bool GetNetworkOptOut();
void SetNetworkOptOut(bool optOut);

bool IsSocialNetworkAvailable();
bool IsSocialNetworkAuthenticated();
bool IsCurrentProviderSignedIn();
bool CanShowLeaderboards();
// Both of the above: the leaderboard score lists' fetch gate.
bool CanFetchLeaderboards();

// --- Installation

// Puts real objects behind the start-up's login backup, social-network and
// network-preference calls (Init, IsICloudUsable, the restore, the
// callbacks, the post callback, the support button, the preference
// callback and check); they still write their calls into the start-up call
// log. RemoveOnlineLogin puts the defaults back and forgets the state.
void InstallOnlineLogin();
void RemoveOnlineLogin();
