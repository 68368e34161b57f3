// An online account that answers from what a test scripts into it: a
// provider that is present or not, a local user, the network's reachability,
// and a sign-in that stays pending until the test completes it with a
// status code. It keeps the callback it was given and writes the calls that
// do something into the shared start-up call log ("Account.SignIn <name>");
// the password never reaches the log. InstallScriptedOnlineAccount clears it
// and makes it the game's account; ResetOnlineAccount puts the default back.
#pragma once

#include "Core/Vars/NamedValueStore.h"
#include "Game/App/Online/OnlineAccount.h"
#include "Game/App/Startup/StartupServices.h"
#include "Game/Session/Progress/CoinValue.h"
#include "Services/Store/Wallet.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ScriptedOnlineAccount : public OnlineAccountSocialHalf
{
public:
    bool HasProvider() override { return providerPresent; }
    bool GetLocalUser(OnlineUser& out) override
    {
        if (!providerPresent || !hasUser)
            return false;
        out = user;
        return true;
    }
    bool IsSignedIn() override { return signedIn; }
    // Recorded by name; the sign-in stays pending until CompleteSignIn.
    void SignIn(const char* name, const char* password) override
    {
        RecordStartupCall("Account.SignIn " + Text(name));
        signInPending = true;
        pendingName = Text(name);
        pendingPassword = Text(password);
        ++signInCount;
    }
    void SetStatusCallback(StatusCallback callback) override
    {
        RecordStartupCall("Account.SetStatusCallback");
        statusCallback = callback;
        if (!providerPresent && callback != nullptr)
            callback(1, 0);
    }
    bool IsNetworkReachable() override { return reachable; }

    // --- Script
    // Everything back to a device with no provider, no user, no network and
    // no callbacks.
    void Clear() { *this = ScriptedOnlineAccount(); }
    void SetProviderPresent(bool present) { providerPresent = present; }
    void SetLocalUser(const OnlineUser& given)
    {
        user = given;
        hasUser = true;
    }
    void RemoveLocalUser() { hasUser = false; }
    void SetReachable(bool value) { reachable = value; }
    void SetSignedIn(bool value) { signedIn = value; }
    // The account behind a sign-in: its starfruit and item counts, which a
    // completed sign-in puts into the wallet in place of the device's.
    void SetAccountStarfruit(int32_t amount) { accountStarfruit = amount; }
    void SetAccountItem(const char* id, int32_t count) { accountItems[id] = count; }
    // Completes the pending sign-in with a status code through the status
    // callback (source 0). Code 0 signs the user in as a signed-in account
    // with the id given and puts the account's wallet in place first.
    // False when no sign-in is pending.
    bool CompleteSignIn(int32_t code, const char* accountId = "account-1")
    {
        if (!signInPending)
            return false;
        signInPending = false;
        if (code == 0)
        {
            user.name = pendingName.c_str();
            user.password = pendingPassword.c_str();
            user.id = Text(accountId).c_str();
            user.signedInAccount = true;
            hasUser = true;
            signedIn = true;
            TakeAccountWallet();
        }
        if (statusCallback != nullptr)
            statusCallback(0, code);
        return true;
    }

    bool HasPendingSignIn() const { return signInPending; }
    const std::string& GetPendingName() const { return pendingName; }
    // The password a pending or completed sign-in was given.
    const std::string& GetPendingPassword() const { return pendingPassword; }
    int32_t GetSignInCount() const { return signInCount; }
    StatusCallback GetStatusCallback() const { return statusCallback; }

private:
    static std::string Text(const char* text) { return text != nullptr ? text : ""; }

    // Puts the account's wallet in place of the device's, as the online
    // inventory does once a user is signed in: the starfruit and every item
    // count (0 for an item the account lacks), through the game's wallet so
    // that the change is saved and told like any other.
    void TakeAccountWallet() const
    {
        Pelvane::Wallet& wallet = Pelvane::Wallet::GetInstance();
        Pelvane::NamedValueStore& store = wallet.GetStore();
        if (store.FindRecord(CoinValue::kCurrency) == nullptr)
            store.SetRecord({CoinValue::kCurrency, "", 0});
        const int64_t change = static_cast<int64_t>(accountStarfruit) - wallet.GetCurrencyAmount(CoinValue::kCurrency);
        wallet.AddCurrency(CoinValue::kCurrency, static_cast<int>(std::clamp<int64_t>(change, INT32_MIN, INT32_MAX)));
        std::vector<std::string> names;
        for (size_t i = 0; const char* name = store.GetNameAt(i); ++i)
            names.emplace_back(name);
        for (const std::string& name : names)
        {
            const auto found = accountItems.find(name);
            wallet.SetItemCount(name.c_str(), found != accountItems.end() ? found->second : 0);
        }
        for (const auto& [id, count] : accountItems)
            wallet.SetItemCount(id.c_str(), count);
    }

    bool providerPresent = false;
    bool hasUser = false;
    OnlineUser user;
    bool signedIn = false;
    bool reachable = false;
    int32_t accountStarfruit = 0;
    std::map<std::string, int32_t> accountItems;
    bool signInPending = false;
    std::string pendingName;
    std::string pendingPassword;
    int32_t signInCount = 0;
    StatusCallback statusCallback = nullptr;
};

// The test program's one scripted account.
inline ScriptedOnlineAccount& GetScriptedOnlineAccount()
{
    static ScriptedOnlineAccount account;
    return account;
}

// The scripted account, cleared and installed as the game's account.
inline ScriptedOnlineAccount& InstallScriptedOnlineAccount()
{
    ScriptedOnlineAccount& account = GetScriptedOnlineAccount();
    account.Clear();
    SetOnlineAccount(&account);
    return account;
}
