/*
 * Keeps one login record in the cloud store, signs the player in from it, and handles the social
 * callbacks, the news and support buttons and the network opt-out. A restore reads the record,
 * notes the wallet and starts a sign-in. Its result arrives in OnTollamerLoginStatus, which makes
 * a backup, merges the noted wallet and refreshes the menus, or drops the note on failure. The
 * password stays in the device's key store; the record holds a reference to it. State() and
 * game_work carry what the steps share, and InstallOnlineLogin connects it all to the start-up.
 */
#include "Game/App/Online/OnlineLogin.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "Core/Vars/NamedValueStore.h"
#include "Game/App/Online/OnlineAccount.h"
#include "Game/App/Startup/StartupServices.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Progress/CoinValue.h"
#include "Game/Session/Progress/SaveData.h"
#include "IO/Documents/Settings.h"
#include "IO/Saving/CloudBackup.h"
#include "IO/Saving/LocalKeyStore.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/StoreProduct.h"
#include "Services/Store/Wallet.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Manager/UIManager.h"

#include <json/reader.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

using Pelvane::AsciiString;

namespace
{

// iCloudStatusCode's values.
constexpr int kStatusSignedInAlready = 2;
constexpr int kStatusRestored = 3;
constexpr int kStatusRefused = 4;
constexpr int kStatusCode914 = 5;
constexpr int kStatusBackedUp = 6;

constexpr const char* kSupportProduct = "60011";
constexpr const char* kNewsButtonPath = "mainscreen.newsButton";

// A restore's sign-in under way: what the device held before it, merged
// into the account once the sign-in has completed.
struct PendingMerge
{
    // Set just before the sign-in starts and cleared by whatever status comes back. While it is
    // set, another restore does not start a second sign-in.
    bool active = false;
    // The name from the backup record. The merge is dropped when the account that signed in has
    // another name.
    std::string userName;
    // The whole balance before the sign-in, used as a floor for the account's balance and not
    // added to it.
    int32_t starfruit = 0;
    // Ids with their counts, which are added to the account's own counts.
    std::vector<std::pair<std::string, int32_t>> items;
};

struct LoginState
{
    // Set between ShowNewsButton and HideNewsButton, even while no item has arrived, so that
    // OnNewsChanged knows whether to bring the button in later.
    bool newsAvailable = false;
    // True once the button has been animated in and until it is animated out, which keeps either
    // animation from playing twice in a row.
    bool newsButtonShown = false;
    // Set by CheckNetworkPreference, and cleared by a chosen preference or by a change of the Game
    // Center provider.
    bool preferencePending = false;
    // The opt-out while there is no save data to keep it.
    bool networkOptOut = false;
    PendingMerge merge;
};

LoginState& State()
{
    static LoginState state;
    return state;
}

// The network opt-out lives in the save data, which keeps it between runs.
bool OptedOut()
{
    return game_work.saveData != nullptr ? game_work.saveData->GetNetworkOptOut() : State().networkOptOut;
}

// The choice is written to both places, so the copy in State() still holds it when there is no
// save data to ask.
void StoreOptOut(bool optOut)
{
    State().networkOptOut = optOut;
    if (game_work.saveData != nullptr)
        game_work.saveData->SetNetworkOptOut(optOut);
}

uint32_t Hash(const char* name)
{
    return Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
}

// --- The password's key-store entry

// The entry's text replaced, whatever it held before (the entry is this
// file's own).
bool StoreSecret(const char* text)
{
    AsciiString current;
    // Write is given the text the entry holds now, or null when there is no entry, so an absent
    // entry has to be told apart from an empty one.
    const bool present = Pelvane::LocalKeyStore::Read(kLoginKeyStoreName, current);
    return Pelvane::LocalKeyStore::Write(kLoginKeyStoreName, text, present ? current.CStr() : nullptr);
}

// The password a record refers to. Only this program's own reference is
// followed: a record from elsewhere must not make the game read another
// key-store entry and send it to a sign-in.
bool ResolvePassword(const TollamerUserInfo& record, std::string& out)
{
    if (record.password != kPasswordReference)
    {
        PELVANE_LOG_WARNING("Login backup: the record's password field is not this program's key-store reference");
        return false;
    }
    AsciiString text;
    // An empty entry counts as missing because ClearLoginBackup blanks the entry and does not
    // remove it.
    if (!Pelvane::LocalKeyStore::Read(kLoginKeyStoreName, text) || text.IsEmpty())
    {
        PELVANE_LOG_WARNING("Login backup: the backed-up password is not in this device's key store");
        return false;
    }
    out = text.CStr();
    return true;
}

// The user's password, or the placeholder word for a user without one
// (empty when the setting is absent).
std::string SecretOf(const OnlineUser& user)
{
    // Both the backup and the restore's comparison use this text, so a user without a password
    // still matches a backup made with the placeholder.
    if (!user.password.IsEmpty())
        return user.password.CStr();
    return Pelvane::Settings::GetInstance().GetString(kLoginPlaceholderSetting).CStr();
}

// --- The merge of a restore

// The items the device holds, but for the ids beginning with '5' or '3'
// (packs and the gift cart), with a count other than 0.
std::vector<std::pair<std::string, int32_t>> NoteItems()
{
    std::vector<std::pair<std::string, int32_t>> noted;
    for (const Pelvane::NamedValueStore::NamedValue& value : Pelvane::NamedValueStore::GetInstance().GetValues())
    {
        if (value.name.empty() || value.name[0] == '5' || value.name[0] == '3' || value.value == 0)
            continue;
        // Negative counts are noted as well, but MergeNotedWallet passes over counts below 1.
        noted.emplace_back(value.name, value.value);
    }
    return noted;
}

CoinValue& Coins()
{
    static CoinValue fallback;
    // The fallback is static, so the returned reference stays valid when game_work has no coin
    // value.
    return game_work.coinValue != nullptr ? *game_work.coinValue : fallback;
}

// Once, after the restore's sign-in completed: every noted catalogue item
// added back to the account's count, the starfruit raised to the noted
// amount (never lowered below the account's).
void MergeNotedWallet()
{
    // Taken out of State() before anything else happens, so a further call finds nothing active
    // and cannot add the items twice. When the names do not match, the note is gone for good.
    PendingMerge merge = std::move(State().merge);
    State().merge = PendingMerge();
    if (!merge.active)
        return;
    OnlineUser user;
    if (!GetOnlineAccount().GetLocalUser(user) || merge.userName != user.name.CStr())
    {
        PELVANE_LOG_WARNING("Login backup: another account signed in than the backed-up one; nothing carried over");
        return;
    }
    Pelvane::ProductCatalogue& catalogue = Pelvane::ProductCatalogue::GetInstance();
    Pelvane::Wallet& wallet = Pelvane::Wallet::GetInstance();
    for (const auto& [id, count] : merge.items)
    {
        Pelvane::StoreProduct* product = catalogue.FindProduct(Pelvane::AsciiString(id.c_str()));
        // An id the catalogue does not know is skipped, since there is no product to notify.
        if (count < 1 || product == nullptr)
            continue;
        // An account count of 2 and a noted count of 3 give 5. The sum is made in 64 bits and
        // capped at INT32_MAX, as a 32-bit sum could overflow.
        const int64_t sum = static_cast<int64_t>(wallet.GetItemCount(id.c_str())) + count;
        wallet.SetItemCount(id.c_str(), static_cast<int>(std::min<int64_t>(sum, INT32_MAX)));
        product->OnPurchaseSucceeded();
    }
    CoinValue& coins = Coins();
    const int32_t current = coins.GetStarfruitCurrency();
    // With 500 noted and 200 in the account, 300 are added to reach 500; with 800 in the account
    // nothing changes.
    if (merge.starfruit > current)
        coins.AddStarfruitCurrency(merge.starfruit - current);
    game_work.iCloudStatusCode.Set(kStatusRestored);
}

// --- The news button

NewsItem* PendingNews()
{
    // The cast relies on OnNewsChanged storing nothing but a NewsItem pointer or null in this
    // field.
    return static_cast<NewsItem*>(game_work.pendingNewsItem);
}

KestUI::Component* NewsButton()
{
    // Looked up by path at each use and not kept, so callers test for null every time.
    return KestUI::UIManager::GetInstance().FindComponent(kNewsButtonPath);
}

// --- The support button's settings

// The member of that name when it is a string.
bool StringMember(const Json::Value& root, const char* name, std::string& out)
{
    // Unlike operator[], find adds no member when the name is absent. It expects an object, which
    // ConfigureSupportButton checks first. A bare true or 12 is passed over, as only strings are
    // accepted.
    const Json::Value* member = root.find(name, name + std::strlen(name));
    if (member == nullptr || !member->isString())
        return false;
    out = member->asString();
    return true;
}

bool ParseJson(const char* text, Json::Value& out)
{
    if (text == nullptr)
        return false;
    // The reader answers false for malformed text but can also throw, for instance on nesting
    // beyond its stack limit; both end as false.
    try
    {
        Json::CharReaderBuilder builder;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        return reader->parse(text, text + std::strlen(text), &out, &errors);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

// --- The start-up's services, with real objects behind

class LoginBackupObject : public LoginBackup
{
public:
    void Init() override
    {
        LoginBackup::Init();
        InitLoginBackup();
    }
    bool IsICloudUsable() override
    {
        LoginBackup::IsICloudUsable();
        // The leading :: selects the free function. The plain name would call this method again
        // without end.
        return ::IsICloudUsable();
    }
    void RestoreLoginFromiCloudBackup() override
    {
        LoginBackup::RestoreLoginFromiCloudBackup();
        ::RestoreLoginFromiCloudBackup();
    }
};

class SocialNetworksObject : public SocialNetworks
{
public:
    void SetCallbacks() override
    {
        SocialNetworks::SetCallbacks();
        // The struct is passed as a whole and replaces the earlier set, so each callback the game
        // wants has to be filled in here.
        SocialCallbacks callbacks;
        callbacks.newsChanged = OnNewsChanged;
        callbacks.videoId = OnTollamerVideoId;
        callbacks.providerChanged = OnSocialProviderChanged;
        callbacks.account = OnFixedAccountRequest;
        GetOnlineAccount().SetSocialCallbacks(callbacks);
    }
    void SetPostCallback() override
    {
        SocialNetworks::SetPostCallback();
        GetOnlineAccount().SetPostCallback(OnSocialPost);
    }
    void ConfigureSupportButton() override
    {
        SocialNetworks::ConfigureSupportButton();
        ::ConfigureSupportButton();
    }
};

class PlaySetupObject : public PlaySetup
{
public:
    void SetNetworkPreferenceCallback() override
    {
        PlaySetup::SetNetworkPreferenceCallback();
        GetOnlineAccount().SetPreferenceCallback(OnNetworkPreferenceSet);
    }
    void CheckNetworkPreference(bool silent) override
    {
        PlaySetup::CheckNetworkPreference(silent);
        ::CheckNetworkPreference(silent);
    }
};

// These objects live as long as the program. InstallOnlineLogin hands out their addresses, and
// RemoveOnlineLogin compares those addresses to see whether they are still installed.
LoginBackupObject loginBackupObject;
SocialNetworksObject socialObject;
PlaySetupObject playObject;

} // namespace

// --- The login record

bool WriteTollamerUserInfo(const TollamerUserInfo& info, uint8_t (&out)[TollamerUserInfo::kSize])
{
    // Texts that are too long are refused before out is touched; shortening them would store a
    // login that cannot work.
    if (info.userName.size() > TollamerUserInfo::kMaxName || info.password.size() > TollamerUserInfo::kMaxPassword)
        return false;
    // The texts are copied without a terminator, so these zeros end them. ReadTollamerUserInfo
    // rejects a field that holds no zero byte.
    std::memset(out, 0, sizeof out);
    std::memcpy(out + TollamerUserInfo::kNameOffset, info.userName.data(), info.userName.size());
    std::memcpy(out + TollamerUserInfo::kPasswordOffset, info.password.data(), info.password.size());
    return true;
}

bool ReadTollamerUserInfo(const uint8_t* bytes, size_t size, TollamerUserInfo& out)
{
    if (bytes == nullptr || size != TollamerUserInfo::kSize)
        return false;
    const char* name = reinterpret_cast<const char*>(bytes + TollamerUserInfo::kNameOffset);
    const char* password = reinterpret_cast<const char*>(bytes + TollamerUserInfo::kPasswordOffset);
    // Each search stops at the end of its field, so a name without a zero cannot run on into the
    // password. Both ends are checked before out is changed, which leaves it as it was on failure.
    const void* nameEnd = std::memchr(name, 0, TollamerUserInfo::kNameField);
    const void* passwordEnd = std::memchr(password, 0, TollamerUserInfo::kPasswordField);
    if (nameEnd == nullptr || passwordEnd == nullptr)
        return false;
    out.userName.assign(name, static_cast<const char*>(nameEnd));
    out.password.assign(password, static_cast<const char*>(passwordEnd));
    return true;
}

// --- The cloud backup

void InitLoginBackup()
{
    Pelvane::iCloudTollamerLoginBackup_Init();
    // A store that is not usable is only logged here; the restore and the backup each ask again
    // before they touch it.
    if (!Pelvane::iCloud_IsAvailable())
        PELVANE_LOG_WARNING("Login backup: the cloud store is not usable; no backup is made or restored");
}

bool IsICloudUsable()
{
    return Pelvane::iCloud_IsAvailable();
}

bool LoadLoginBackup(TollamerUserInfo& out)
{
    uint8_t* loaded = nullptr;
    int32_t size = 0;
    if (!Pelvane::iCloud_LoadData(&loaded, &size))
        return false;
    // Takes over the loaded buffer, so it is freed with delete[] on each return below.
    const std::unique_ptr<uint8_t[]> bytes(loaded);
    if (size != static_cast<int32_t>(TollamerUserInfo::kSize))
    {
        PELVANE_LOG_ERROR("ERROR - Size of data retrieved from cloud does not match expected TollamerUserInfo size");
        return false;
    }
    if (!ReadTollamerUserInfo(bytes.get(), TollamerUserInfo::kSize, out))
    {
        PELVANE_LOG_ERROR("Login backup: a field of the record has no end");
        return false;
    }
    return true;
}

bool SaveLoginBackup(const TollamerUserInfo& info)
{
    uint8_t bytes[TollamerUserInfo::kSize];
    // A record that does not fit stops here and nothing is sent to the store.
    return WriteTollamerUserInfo(info, bytes) && Pelvane::iCloud_SaveData(bytes, sizeof bytes);
}

void ClearLoginBackup()
{
    // The record and the key-store entry are cleared independently: a failure of the first is
    // logged and the second is still tried.
    if (!Pelvane::iCloud_ClearData())
        PELVANE_LOG_ERROR("Login backup: the refused backup could not be cleared");
    AsciiString current;
    if (Pelvane::LocalKeyStore::Read(kLoginKeyStoreName, current) &&
        !Pelvane::LocalKeyStore::Write(kLoginKeyStoreName, "", current.CStr()))
        PELVANE_LOG_ERROR("Login backup: the refused password could not be removed from the key store");
}

// --- The login

void RestoreLoginFromiCloudBackup()
{
    OnlineAccount& account = GetOnlineAccount();
    // Registered first, so that a sign-in that completes at once still
    // reaches the merge.
    account.SetStatusCallback(OnTollamerLoginStatus);
    if (!IsICloudUsable())
        return;

    OnlineUser user;
    const bool hasUser = account.HasProvider() && account.GetLocalUser(user);
    TollamerUserInfo record;
    const bool read = LoadLoginBackup(record);
    const bool reachable = account.IsNetworkReachable();
    // Set to true or false before the early return, so it tells whether this restore could read a
    // record. It is not updated when the cloud is not usable.
    game_work.hasIdFromICloud.Set(read);
    if (!read)
        return;

    std::string password;
    const bool resolved = ResolvePassword(record, password);
    // The device already uses the backed-up account when both name and password match, so no
    // sign-in starts. An unresolved password is ruled out first, as it would compare as an empty
    // text.
    if (hasUser && !user.name.IsEmpty() && resolved && record.userName == user.name.CStr() &&
        password == SecretOf(user))
    {
        game_work.iCloudStatusCode.Set(kStatusSignedInAlready);
        return;
    }
    // Only a guest goes on from here. An account that is already signed in is not replaced by the
    // backed-up one, and without a network or a password a sign-in could not succeed.
    if (!hasUser || user.signedInAccount || !reachable || !resolved)
        return;
    LoginState& state = State();
    if (state.merge.active)
    {
        // A game ended while the sign-in is still under way: the wallet was
        // noted once and is merged once.
        PELVANE_LOG_INFO("Login backup: a sign-in from the backup is still under way");
        return;
    }
    // The note is completed before SignIn, because the status callback may find the wallet already
    // changed by the service's reply.
    state.merge.active = true;
    state.merge.userName = record.userName;
    state.merge.starfruit = Coins().GetStarfruitCurrency();
    state.merge.items = NoteItems();
    account.SignIn(record.userName.c_str(), password.c_str());
}

void BackupLoginToiCloud()
{
    if (!IsICloudUsable())
        return;
    OnlineAccount& account = GetOnlineAccount();
    OnlineUser user;
    // A guest has an empty name and so leaves no backup.
    if (!account.HasProvider() || !account.GetLocalUser(user) || user.name.IsEmpty())
        return;
    // The texts themselves stay out of the log: only their lengths.
    if (user.name.Length() > TollamerUserInfo::kMaxName)
    {
        PELVANE_LOG_WARNING("Login backup: not made, the user name has %u characters, more than the record's %zu",
                            user.name.Length(), TollamerUserInfo::kMaxName);
        return;
    }
    const std::string secret = SecretOf(user);
    if (secret.empty())
    {
        PELVANE_LOG_WARNING("Login backup: not made, the user has no password and the setting %s is absent",
                            kLoginPlaceholderSetting);
        return;
    }
    if (secret.size() > TollamerUserInfo::kMaxPassword)
    {
        PELVANE_LOG_WARNING("Login backup: not made, the password has more than the record's %zu characters",
                            TollamerUserInfo::kMaxPassword);
        return;
    }
    TollamerUserInfo existing;
    // A record that can be read is not overwritten, so the first login backed up stays until
    // ClearLoginBackup removes it. A missing or unreadable record is written anew below.
    if (LoadLoginBackup(existing))
        return;
    // The password is stored before the record, so that no record is saved whose reference leads
    // to a password that was never kept.
    if (!StoreSecret(secret.c_str()))
    {
        PELVANE_LOG_ERROR("Login backup: not made, the password could not be kept in the key store");
        return;
    }
    TollamerUserInfo record;
    record.userName = user.name.CStr();
    // The cloud gets only the reference. On a device whose key store lacks the entry,
    // ResolvePassword fails and the restore starts no sign-in.
    record.password = kPasswordReference;
    if (!SaveLoginBackup(record))
        return;
    game_work.iCloudStatusCode.Set(kStatusBackedUp);
}

void OnTollamerLoginStatus(int32_t source, int32_t code)
{
    // Success needs both values to be 0. A source of 1 with code 0, as reported without a
    // provider, goes to the switch and ends in its default case.
    if (source == 0 && code == 0)
    {
        OnlineAccount& account = GetOnlineAccount();
        // After a sign-in from the backup the record still exists, so this call leaves it alone;
        // after a first sign-in it creates one.
        BackupLoginToiCloud();
        OnlineUser user;
        if (account.IsSignedIn() && account.GetLocalUser(user))
            game_work.tollamerId.Set(user.id);
        // The merge comes before the follow-ups so that the menus refresh with the merged counts.
        // It does nothing when the sign-in did not come from a restore.
        MergeNotedWallet();
        SignInFollowUps& followUps = GetSignInFollowUps();
        followUps.RefreshConsumableCounter();
        followUps.RefreshListDataSources();
        followUps.ReadRewardedVideoSettings();
        followUps.CreateLocationOffers();
        ConfigureSupportButton();
        return;
    }
    switch (code)
    {
    case 914:
        // The noted wallet is dropped, but the backup stays in place for a later restore, unlike
        // in the cases below.
        State().merge = PendingMerge();
        game_work.iCloudStatusCode.Set(kStatusCode914);
        break;
    case 217:
    case 219:
    case 404:
    case 405:
    case 535:
    case 669:
        // The note is cleared first, since the restore below would otherwise stop at its check for
        // a sign-in under way.
        State().merge = PendingMerge();
        ClearLoginBackup();
        // With the record cleared, this normally finds nothing to read and sets hasIdFromICloud to
        // false. If clearing the record failed, a blanked key-store entry still keeps it from
        // signing in again.
        RestoreLoginFromiCloudBackup();
        // Set last, because the restore above can set a status of its own.
        game_work.iCloudStatusCode.Set(kStatusRefused);
        break;
    default:
        // The sign-in ended without success (not sent, no answer, another
        // code): nothing waits for it any more, and the next game end's
        // restore tries again with the wallet as it is then.
        State().merge = PendingMerge();
        break;
    }
}

bool IsLoginMergePending()
{
    return State().merge.active;
}

// --- The news and support buttons

void ShowNewsButton()
{
    LoginState& state = State();
    // Remembered even when there is no item or button yet; OnNewsChanged calls this function again
    // when an item arrives.
    state.newsAvailable = true;
    NewsItem* item = PendingNews();
    KestUI::Component* button = item != nullptr ? NewsButton() : nullptr;
    if (button == nullptr || state.newsButtonShown)
        return;
    // Enabled before the animation is started on it.
    button->SetEnabled(true);
    button->PlayAnimation(AsciiString("newsButtonIn"), false);
    state.newsButtonShown = true;
    if (item->HasUnreadContent())
    {
        if (KestUI::Component* icon = button->FindChild(AsciiString("notificationIcon")))
            icon->SetEnabled(true);
    }
}

void HideNewsButton()
{
    LoginState& state = State();
    state.newsAvailable = false;
    KestUI::Component* button = PendingNews() != nullptr ? NewsButton() : nullptr;
    if (button == nullptr || !state.newsButtonShown)
        return;
    button->PlayAnimation(AsciiString("newsButtonOut"), false);
    state.newsButtonShown = false;
}

bool IsNewsAvailable()
{
    return State().newsAvailable;
}

bool IsNewsButtonShown()
{
    return State().newsButtonShown;
}

void ConfigureSupportButton()
{
    // The defaults are set before the product is read, so a missing product or unreadable settings
    // leave these values and not those of an earlier call.
    game_work.supportButtonUrl = AsciiString();
    game_work.supportButtonAppendBuildInfo = 1;
    game_work.socialButtonEnabled.Set(false);
    game_work.supportButtonPosition = Pelvane::Vector2{0.0f, 0.0f};
    game_work.supportButtonSize = Pelvane::Vector2{100.0f, 100.0f};

    const Pelvane::StoreProduct* product =
        Pelvane::ProductCatalogue::GetInstance().FindProduct(Pelvane::AsciiString(kSupportProduct));
    Json::Value root;
    if (product == nullptr || !ParseJson(product->customJSON.c_str(), root) || root.isNull())
        return;
    if (!root.isObject())
    {
        PELVANE_LOG_WARNING("Support button: the settings of product %s are not a JSON object", kSupportProduct);
        return;
    }
    std::string text;
    if (StringMember(root, "base_url", text))
        game_work.supportButtonUrl = AsciiString(text.c_str());
    // Only the exact text "true" switches this on; "True" or "1" gives 0. An absent member keeps
    // the default of 1.
    if (StringMember(root, "append_build_info", text))
        game_work.supportButtonAppendBuildInfo = text == "true" ? 1 : 0;
    if (StringMember(root, "button_enabled", text))
        game_work.socialButtonEnabled.Set(text == "true");
    // atof reads the leading number, so "120px" gives 120, and text without a number gives 0.
    // "top" goes to y and "left" to x.
    if (StringMember(root, "top", text))
        game_work.supportButtonPosition.y = static_cast<float>(std::atof(text.c_str()));
    if (StringMember(root, "left", text))
        game_work.supportButtonPosition.x = static_cast<float>(std::atof(text.c_str()));
    if (StringMember(root, "width", text))
        game_work.supportButtonSize.x = static_cast<float>(std::atof(text.c_str()));
    if (StringMember(root, "height", text))
        game_work.supportButtonSize.y = static_cast<float>(std::atof(text.c_str()));
}

// --- The social callbacks and queries

void OnNewsChanged(int32_t code, NewsItem* item)
{
    // The field in game_work owns one reference to its item. An error code releases it and clears
    // the field; a new item takes its place after the old one is released.
    NewsItem* pending = PendingNews();
    if (code != 0)
    {
        if (pending != nullptr)
            pending->Release();
        game_work.pendingNewsItem = nullptr;
        return;
    }
    // An item that is already pending must not go further: it would be released below and then
    // stored again.
    if (item == nullptr || item == pending)
        return;
    if (pending != nullptr)
        pending->Release();
    game_work.pendingNewsItem = item;
    if (State().newsAvailable)
        ShowNewsButton();
}

void OnTollamerVideoId(int32_t, const char* text)
{
    game_work.tollamerVidId.Set(AsciiString(text != nullptr ? text : ""));
}

void OnSocialProviderChanged(int32_t, int32_t providerId, int32_t state)
{
    OnlineAccount& account = GetOnlineAccount();
    // Any provider that signs in leads to a resubmission, not just the current one.
    if (state != 0 && game_work.saveData != nullptr)
        game_work.saveData->ResubmitUnlockedAchievements();
    if (providerId == account.GetCurrentProviderId())
        account.RefreshLeaderboardLists();
    if (providerId == kGameCenterProviderId)
    {
        State().preferencePending = false;
        // Game Center's answer settles the opt-out: signed in (state 1) stores false, no user
        // (state 0) stores true.
        StoreOptOut(state == 0);
    }
}

void OnFixedAccountRequest(int32_t, int32_t a, int32_t b, int32_t c)
{
    // Only the request (1, 4, 1) goes on to a sign-in.
    if (a != 1 || b != kFixedAccountProviderId || c != 1)
        return;
    const AsciiString password = Pelvane::Settings::GetInstance().GetString(kFixedAccountPasswordSetting);
    if (password.IsEmpty())
    {
        PELVANE_LOG_INFO("The fixed account is not signed in: the setting %s is absent", kFixedAccountPasswordSetting);
        return;
    }
    GetOnlineAccount().SignInProvider(kFixedAccountProviderId, kFixedAccountName, password.CStr());
}

void OnSocialPost(int32_t flag)
{
    // Only flag 1 counts as a post, and without save data the count is not kept.
    if (flag == 1 && game_work.saveData != nullptr)
        game_work.saveData->AddValue("twitterbook_posts", Hash("twitterbook_posts"), 1, true, true);
}

void OnNetworkPreferenceSet(int32_t, int32_t preference)
{
    LoginState& state = State();
    // Preference 0 means taking part and any other value means opting out. This must come before
    // StoreOptOut, as OptedOut() still gives the earlier choice here. With a network available,
    // only a player who was out and stays out is passed over; going from out to in resubmits.
    if (IsSocialNetworkAvailable() && !(OptedOut() && preference != 0) && game_work.saveData != nullptr)
        game_work.saveData->ResubmitUnlockedAchievements();
    StoreOptOut(preference != 0);
    // The argument is the opposite of the opt-out: true when the player takes part.
    GetPlaySetup().OnNetworkPreferenceChanged(preference == 0);
    state.preferencePending = false;
}

void CheckNetworkPreference(bool silent)
{
    LoginState& state = State();
    // Stays set after a silent check that finds a network and no opt-out. Otherwise it is cleared
    // by OnNetworkPreferenceSet below or, later, by the Game Center provider's change.
    state.preferencePending = true;
    // Having no social network is handled like a choice of 1, so it is stored as an opt-out too.
    if (!IsSocialNetworkAvailable() || OptedOut())
        OnNetworkPreferenceSet(0, 1);
    else if (!silent)
        GetOnlineAccount().ConnectGameCenter();
}

bool IsNetworkPreferencePending()
{
    return State().preferencePending;
}

bool GetNetworkOptOut()
{
    return OptedOut();
}

void SetNetworkOptOut(bool optOut)
{
    StoreOptOut(optOut);
}

bool IsSocialNetworkAvailable()
{
    OnlineAccount& account = GetOnlineAccount();
    return account.IsProviderAvailable(kGameCenterProviderId) || account.IsProviderAvailable(kSecondSocialProviderId);
}

bool IsSocialNetworkAuthenticated()
{
    OnlineAccount& account = GetOnlineAccount();
    return account.IsProviderSignedIn(kGameCenterProviderId) || account.IsProviderSignedIn(kSecondSocialProviderId);
}

bool IsCurrentProviderSignedIn()
{
    OnlineAccount& account = GetOnlineAccount();
    return account.IsProviderSignedIn(account.GetCurrentProviderId());
}

bool CanShowLeaderboards()
{
    OnlineAccount& account = GetOnlineAccount();
    bool canShow = true;
    // Only the Game Center user's answer can be false, which it is until the friends have loaded.
    // Another provider, or Game Center without a user, gives true.
    if (account.GetCurrentProviderId() == kGameCenterProviderId && account.GetCurrentUserLeaderboardAnswer(canShow))
        return canShow;
    return true;
}

bool CanFetchLeaderboards()
{
    // Both are needed, because CanShowLeaderboards alone also says true when nobody is signed in.
    return IsCurrentProviderSignedIn() && CanShowLeaderboards();
}

// --- Installation

void InstallOnlineLogin()
{
    SetLoginBackup(&loginBackupObject);
    SetSocialNetworks(&socialObject);
    SetPlaySetup(&playObject);
}

void RemoveOnlineLogin()
{
    // Each object is taken out only while it is still the installed one, so a replacement set by
    // other code stays in place.
    if (&GetLoginBackup() == &loginBackupObject)
        SetLoginBackup(nullptr);
    if (&GetSocialNetworks() == &socialObject)
        SetSocialNetworks(nullptr);
    if (&GetPlaySetup() == &playObject)
        SetPlaySetup(nullptr);
    // Assigning a fresh object brings back its initial state without changing its address.
    socialObject = SocialNetworksObject();
    // The reference held through game_work is given back before the pointer is cleared, as nothing
    // else here could release it later.
    if (NewsItem* pending = PendingNews())
        pending->Release();
    game_work.pendingNewsItem = nullptr;
    // This also drops a pending merge, so a sign-in that completes later carries nothing over.
    State() = LoginState();
    Pelvane::iCloud_Shutdown();
}
