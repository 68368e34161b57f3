// Registration, sign-in and login with an id. Registration and sign-in send
// the sync request of a pending account and wait for its reply; only an
// accepted reply makes that account current and persistent. The account
// made current receives the open and parked differences of the one whose
// documents are cleared, so that no change the player made is lost.
#include "Services/Online/TollamerProvider.h"

#include "Core/Log.h"
#include "IO/Saving/SaveCommit.h"
#include "Network/HttpClient.h"
#include "Services/Online/TollamerAccount.h"
#include "Services/Social/SocialNetworkManager.h"

#include <cstdlib>
#include <limits>
#include <string>

namespace Pelvane
{

namespace
{

constexpr const char* kFormHeader = "Content-type:application/x-www-form-urlencoded";

// The reply's "error": an integer, or a text read as one; else 0.
int ErrorCode(const Json::Value& reply)
{
    const Json::Value& error = reply.isObject() ? reply["error"] : Json::Value::nullSingleton();
    if (error.isIntegral() && error.isInt())
        return error.asInt();
    if (error.isIntegral())
        return error.isUInt64() ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    if (error.isString())
        return std::atoi(error.asCString());
    return 0;
}

bool IsEmpty(const char* text)
{
    return text == nullptr || *text == '\0';
}

} // namespace

// --- Requests

bool TollamerProvider::SendAccountRequest(TollamerAccount& account, const HttpCompletion& completion)
{
    // While the services are offline a registration or sign-in is not sent,
    // like a sync.
    if (!servicesOnline || endpoint.empty() || httpClient == nullptr)
        return false;
    std::string body;
    if (!BuildAccountBody(account, body))
        return false;
    HttpRequest request(endpoint.c_str(), HttpRequest::MethodPost);
    request.AddHeader(kFormHeader);
    request.AppendBody(body.data(), static_cast<uint32_t>(body.size()));
    request.SetCompletion(completion);
    httpClient->Send(request);
    return true;
}

// The pending account goes, unless it is the current one (a sign-in again
// as the current member), which stays the local user.
static void DropPending(TollamerAccount*& pending, const TollamerAccount* current)
{
    if (pending != nullptr && pending != current)
        pending->Release();
    pending = nullptr;
}

// The reaction to a registration's or sign-in's code. The account of a
// refused request is never left current: the player stays where they were.
void TollamerProvider::HandleRefusal(TollamerAccount* account, int code)
{
    TollamerAccount* before = GetCurrentAccount();
    HandleResultCode(account, code);
    if (code != 0 && before != nullptr && before != account && GetCurrentAccount() == account)
        SetCurrentAccount(before);
}

// --- Registration

void TollamerProvider::Register(const char* userName, const char* email, const char* password)
{
    Register(userName, email, password, password, SocialResultCallback());
}

void TollamerProvider::Register(const char* userName, const char* email, const char* password,
                                const char* confirmation, const SocialResultCallback& callback)
{
    if (IsEmpty(userName) || IsEmpty(email) || IsEmpty(password) || confirmation == nullptr ||
        std::string(password) != confirmation)
        return;
    TollamerAccount* current = GetCurrentAccount();
    if (pendingAccount != nullptr || current == nullptr)
    {
        // One registration or sign-in at a time: its reply names no account.
        PELVANE_LOG_WARNING("Online service: a registration waits for another request; it is not sent");
        callback.Call(kResultNotSent, 0);
        return;
    }
    pendingCallback = callback;
    const char* currentId = current->GetId();
    const std::string id = currentId != nullptr ? currentId : "";
    const char* currentPassword = current->GetPassword();
    const std::string oldPassword = currentPassword != nullptr ? currentPassword : "";
    const bool hasId = currentId != nullptr;
    const bool hasPassword = currentPassword != nullptr;

    TollamerAccount* account = TollamerAccount::GetAccount(userName, false);
    if (account == current)
    {
        PELVANE_LOG_WARNING("Online service: a registration names the current account; it is not sent");
        pendingCallback = SocialResultCallback();
        callback.Call(kResultNotSent, 0);
        return;
    }
    account->Rename(userName);
    account->SetUserText(TollamerAccount::kNewPassword, password, false);
    if (hasPassword)
        account->SetUserText(TollamerAccount::kPassword, oldPassword.c_str(), false);
    account->SetUserText(TollamerAccount::kEmail, email, false);
    account->User().SetBool(TollamerAccount::kIsMember, false, false);
    if (hasId)
        account->SetUserText(TollamerAccount::kTollamerId, id.c_str(), false);
    account->SaveUser();
    pendingAccount = account;
    if (!SendAccountRequest(*account, HttpCompletion(this, &TollamerProvider::HandleRegisterReply)))
    {
        DropPending(pendingAccount, current);
        SocialResultCallback pending = pendingCallback;
        pendingCallback = SocialResultCallback();
        pending.Call(kResultNotSent, 0);
    }
}

void TollamerProvider::HandleRegisterReply(HttpRequest*, HttpResponse* response)
{
    if (pendingAccount == nullptr)
        return;
    SocialResultCallback callback = pendingCallback;
    pendingCallback = SocialResultCallback();
    int code = -1;
    Json::Value reply;
    if (response != nullptr && response->GetStatusCode() == 200)
    {
        if (!ReadReply(*response, reply))
        {
            // An unreadable reply: the account it would have named goes.
            DropPending(pendingAccount, GetCurrentAccount());
            resultListener.Call("register", kResultNotSent, 0);
            callback.Call(kResultNotSent, 0);
            return;
        }
        code = ErrorCode(reply);
    }
    TollamerAccount* account = pendingAccount;
    HandleRefusal(account, code);
    TollamerAccount* current = GetCurrentAccount();
    const Json::Value& user = reply.isObject() ? reply["user"] : Json::Value::nullSingleton();
    const bool accepted = code == 0 && current != nullptr && !current->IsMember() && user.isObject() &&
                          user["username"].isString() && user["username"].asString() == account->GetDisplayName();
    if (!accepted)
    {
        DropPending(pendingAccount, current);
        resultListener.Call("register", kResultRefused, code);
        callback.Call(kResultRefused, code);
        return;
    }
    // The member account is kept on disk before it takes the guest's
    // changes, and both happen in one commit: a crash leaves the changes
    // with the guest or with the member, never with neither.
    SaveCommit commit;
    account->User().SetBool(TollamerAccount::kIsMember, true, false);
    if (const char* newPassword = account->GetNewPassword())
    {
        const std::string text = newPassword;
        account->SetUserText(TollamerAccount::kPassword, text.c_str(), false);
        account->SetUserText(TollamerAccount::kNewPassword, nullptr, false);
    }
    account->SetPersistent(true);
    if (current != account)
        ClearKeepingDifferences(*current, *account);
    account->SaveUser();
    ApplyServerData(account, reply);
    // The member becomes the current account in the same commit: a crash
    // never starts the next run as the guest whose amounts went to it.
    SetCurrentAccount(account);
    commit.Commit();
    ApplyEquipped(account);
    manager.ProviderChanged.Fire(SocialNetworkErrorNone, kProviderId, account);
    pendingAccount = nullptr;
    resultListener.Call("register", kResultOk, 0);
    callback.Call(kResultOk, 0);
}

// --- Sign-in

void TollamerProvider::SignIn(const char* userName, const char* password, const SocialResultCallback& callback)
{
    if (IsEmpty(userName) || password == nullptr)
    {
        callback.Call(kResultNotSent, 0);
        return;
    }
    if (pendingAccount != nullptr)
    {
        PELVANE_LOG_WARNING("Online service: a sign-in waits for another request; it is not sent");
        callback.Call(kResultNotSent, 0);
        return;
    }
    TollamerAccount* account = TollamerAccount::GetAccount(userName, false);
    account->User().SetBool(TollamerAccount::kIsMember, true, false);
    // A known member with its password and id signs in without a request.
    if (account->CheckPassword(password) && account->GetId() != nullptr && !IsSignedIn())
    {
        // A member that signs in is kept on disk, offline as online: what
        // this session changes must outlive it.
        account->SetPersistent(true);
        SetCurrentAccount(account);
        Sync(callback);
        return;
    }
    TollamerAccount* current = GetCurrentAccount();
    pendingCallback = callback;
    account->SetUserText(TollamerAccount::kPassword, password, false);
    account->Rename(userName);
    pendingAccount = account;
    if (!SendAccountRequest(*account, HttpCompletion(this, &TollamerProvider::HandleSignInReply)))
    {
        DropPending(pendingAccount, current);
        SocialResultCallback pending = pendingCallback;
        pendingCallback = SocialResultCallback();
        pending.Call(kResultNotSent, 0);
    }
}

void TollamerProvider::HandleSignInReply(HttpRequest*, HttpResponse* response)
{
    if (pendingAccount == nullptr)
        return;
    SocialResultCallback callback = pendingCallback;
    pendingCallback = SocialResultCallback();
    TollamerAccount* account = pendingAccount;
    int code = -1;
    if (response != nullptr && response->GetStatusCode() == 200)
    {
        Json::Value reply;
        if (!ReadReply(*response, reply))
            code = -2;
        else
        {
            code = ErrorCode(reply);
            if (code == 0)
                ApplyServerData(account, reply);
        }
    }
    HandleRefusal(account, code);
    if (code != 0)
    {
        DropPending(pendingAccount, GetCurrentAccount());
        resultListener.Call("signin", kResultRefused, code);
        callback.Call(kResultRefused, code);
        return;
    }
    SetCurrentAccount(account);
    ApplyEquipped(account);
    manager.ProviderChanged.Fire(SocialNetworkErrorNone, kProviderId, account);
    account->SetPersistent(true);
    pendingAccount = nullptr;
    resultListener.Call("signin", kResultOk, 0);
    callback.Call(kResultOk, 0);
}

// --- Login with an id

void TollamerProvider::LoginWithId(const char* id, const char* password)
{
    TollamerAccount* account = GetCurrentAccount();
    if (account == nullptr || account->IsMember())
        return;
    // The documents are emptied for the id's data; the changes not yet
    // synced are held aside meanwhile and stay with the account (one
    // commit: they are never off the disk).
    ClearKeepingDifferences(*account, *account);
    if (password != nullptr)
        account->SetUserText(TollamerAccount::kPassword, password, false);
    if (id != nullptr)
        account->SetUserText(TollamerAccount::kTollamerId, id, false);
    account->SaveUser();
    SendSync(SocialResultCallback(), account);
}

} // namespace Pelvane
