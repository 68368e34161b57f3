// The sync: sending it, reading its reply and the reaction to the service's
// result codes.
//
// Sections: the pending list and sending, the reply, result codes, retries,
// offline.
//
// One sync is in flight at a time. Asks that come while one is in flight
// wait in one follow-up per account, which is sent when the reply is in, so
// that their differences travel in a request of their own. An account with
// an entry still parked (a reply that was lost, refused by the network or
// unreadable, in this run or an earlier one) first sends that entry again,
// alone, under its own key: the server counts a key once, so the amounts
// are never counted twice nor dropped. A follow-up waits until the parked
// entry is through; when it fails again, the follow-up's callbacks hear
// that failure and a retry is planned (30 s, doubling up to 10 min).
//
// While the services are offline (the update check found a build too old
// for the online features) nothing goes out: an ask hears (2, 0) and parks
// nothing, so its differences stay open; follow-ups and the planned retry
// wait. Back online, what waited, or a sync for what was asked meanwhile,
// goes out at once.
#include "Services/Online/TollamerProvider.h"

#include "Core/Log.h"
#include "Core/Time/Clock.h"
#include "IO/Documents/Settings.h"
#include "IO/Saving/SaveCommit.h"
#include "Network/HttpClient.h"
#include "Network/Reachability.h"
#include "Services/Online/Sync/TollamerAmounts.h"
#include "Services/Online/Sync/TollamerJsonAccess.h"
#include "Services/Online/Sync/TollamerSyncCodec.h"
#include "Services/Online/TollamerAccount.h"
#include "Services/Social/IPurchaseStore.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Store/ProductCatalogue.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace Pelvane
{

using namespace TollamerKeys;

struct TollamerProvider::PendingSync
{
    TollamerAccount* account = nullptr;
    std::vector<SocialResultCallback> callbacks;
    std::string key;
    // Sent and waiting for its reply; otherwise a follow-up not sent yet.
    bool inFlight = false;
    // Sends a parked entry again rather than the open differences.
    bool resend = false;
    // The outcome handed to the callbacks.
    int result = kResultNotSent;
    int code = 0;
    // The reply left the entry parked (it was lost or unreadable).
    bool leftParked = false;
    // The account's save values when the request went out: what differs
    // from them when the reply comes was written meanwhile and stays.
    Json::Value sentSaveValues;
};

namespace
{

constexpr const char* kContentType = "Content-type:application/x-www-form-urlencoded";

// The reply sections that must be objects (or null) to be applied.
constexpr const char* kReplySections[] = {
    "catalogue", "categories",         "inventory",        "currencies",   "bank",
    "messages",  "metaData",           "media",            "paymentProviders", "productSettings",
    "realMoneyPurchases", "virtualPurchases", "leaderboards", "userLeaderboards", "achievements",
    "achievementProgress",
};

// "error": an integer, or a text holding one; absent or null is 0. False for
// any other value.
bool ReadErrorCode(const Json::Value& error, int& out)
{
    out = 0;
    if (error.isNull())
        return true;
    int64_t number = 0;
    if (ReadJsonInteger(error, number))
    {
        out = ClampToInt(number);
        return true;
    }
    if (!error.isString())
        return false;
    const std::string text = error.asString();
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (failure != std::errc() || end != text.data() + text.size() || text.empty())
        return false;
    out = ClampToInt(number);
    return true;
}

// Whether the reply's members have the types they are read as.
bool HasReplyTypes(const Json::Value& reply)
{
    int code = 0;
    if (!ReadErrorCode(reply["error"], code))
        return false;
    const Json::Value& user = reply["user"];
    if (!user.isNull())
    {
        if (!user.isObject())
            return false;
        int64_t time = 0;
        const Json::Value& serverTime = user[TollamerDocument::kServerTime];
        if ((!user["isMember"].isNull() && !user["isMember"].isBool()) ||
            (!user["username"].isNull() && !user["username"].isString()) ||
            (!serverTime.isNull() && !ReadJsonInteger(serverTime, time)))
            return false;
    }
    for (const char* section : kReplySections)
        if (!reply[section].isNull() && !reply[section].isObject())
            return false;
    return true;
}

bool IsSuccess(const Json::Value& reply, int code)
{
    int64_t time = 0;
    return code == 0 && ReadJsonInteger(reply["user"][TollamerDocument::kServerTime], time);
}

} // namespace

// --- Sending

void TollamerProvider::Sync(const SocialResultCallback& callback)
{
    // Nothing leaves the device before the change that asks for the sync is
    // on disk: inside an open commit, or after one still in flight, the sync
    // waits for its outcome.
    if (SaveCommit::IsOpen() || SaveCommit::IsInFlight())
    {
        deferredSyncs.push_back(callback);
        const auto join = SaveCommit::IsOpen() ? &SaveCommit::Join : &SaveCommit::JoinInFlight;
        join(&deferredSyncs, [this](bool committed) {
            const std::vector<SocialResultCallback> callbacks = std::move(deferredSyncs);
            deferredSyncs.clear();
            for (const SocialResultCallback& waiting : callbacks)
            {
                if (committed)
                    SendSync(waiting, GetCurrentAccount());
                else
                    waiting.Call(kResultNotSent, 0);
            }
        });
        return;
    }
    SendSync(callback, GetCurrentAccount());
}

bool TollamerProvider::CanReachEndpoint() const
{
    if (endpoint.empty())
        return false;
    // A peer on this machine is always there; any other needs the network.
    return endpointIsLoopback || GetNetworkStatus() != NotReachable;
}

void TollamerProvider::SendSync(const SocialResultCallback& callback, TollamerAccount* account)
{
    if (account == nullptr)
        account = GetCurrentAccount();
    if (account == nullptr || endpoint.empty() || !httpClient)
    {
        callback.Call(kResultNotSent, 0);
        return;
    }
    if (!servicesOnline)
    {
        syncAskedOffline = true;
        callback.Call(kResultNotSent, 0);
        return;
    }
    if (!CanReachEndpoint())
    {
        callback.Call(kResultNotSent, 0);
        ScheduleSyncRetry();
        return;
    }
    for (const std::shared_ptr<PendingSync>& pending : pendingSyncs)
    {
        if (!pending->inFlight && pending->account == account)
        {
            pending->callbacks.push_back(callback);
            return;
        }
    }
    auto pending = std::make_shared<PendingSync>();
    pending->account = account;
    pending->callbacks.push_back(callback);
    pendingSyncs.push_back(std::move(pending));
    StartNextSync();
}

void TollamerProvider::StartNextSync()
{
    // A request goes out only once the changes before it are on disk.
    if (SaveCommit::IsOpen())
    {
        SaveCommit::Join(&pendingSyncs, [this](bool) { StartNextSync(); });
        return;
    }
    if (SaveCommit::IsInFlight())
    {
        SaveCommit::JoinInFlight(&pendingSyncs, [this](bool) { StartNextSync(); });
        return;
    }
    while (servicesOnline)
    {
        const auto isInFlight = [](const std::shared_ptr<PendingSync>& pending) { return pending->inFlight; };
        if (std::any_of(pendingSyncs.begin(), pendingSyncs.end(), isInFlight) || pendingSyncs.empty())
            return;
        const std::shared_ptr<PendingSync> next = pendingSyncs.front();
        TollamerAccount& account = *next->account;

        std::shared_ptr<PendingSync> sending = next;
        const std::vector<std::string> parkedKeys = ParkedSyncKeys(account);
        if (!parkedKeys.empty())
        {
            sending = std::make_shared<PendingSync>();
            sending->account = &account;
            sending->key = parkedKeys.front();
            sending->resend = true;
        }
        else
        {
            // The open differences are parked under a new key (one commit)
            // before anything goes out: a request never carries an amount
            // that the documents still hold open.
            SaveCommit commit;
            next->key = NextSyncKey(account);
            if (!ParkDifferences(account, next->key) || !commit.Commit())
            {
                pendingSyncs.erase(pendingSyncs.begin());
                next->result = kResultNotSent;
                next->code = 0;
                CallSyncCallbacks(*next);
                ScheduleSyncRetry();
                continue;
            }
        }
        Json::Value parked = std::as_const(account.Sync().GetData())[kSyncs][sending->key];
        // Events parked just now travel as they stood; none parked adds no
        // member to a first request.
        if (!sending->resend && parked[kStatistics].empty())
            parked.removeMember(kStatistics);

        Json::Value request;
        BuildRequest(account, sending->key, &parked, request);
        std::string body;
        if (!EncodeSyncRequest(request, body))
        {
            // Nothing goes out in the clear: without the key pair there is no
            // sync at all, and what was parked goes back.
            if (sending == next)
                RestoreParkedSync(next->key, account);
            pendingSyncs.erase(pendingSyncs.begin());
            next->result = kResultNotSent;
            next->code = 0;
            CallSyncCallbacks(*next);
            continue;
        }

        HttpRequest http(endpoint.c_str(), HttpRequest::MethodPost);
        http.AddHeader(kContentType);
        http.AppendBody(body.data(), static_cast<uint32_t>(body.size()));
        http.SetCompletion(HttpCompletion(this, &TollamerProvider::HandleSyncReply));
        httpClient->Send(http);
        sending->inFlight = true;
        sending->sentSaveValues = TollamerJson::Member(account.MetaData().GetData(), "value");
        if (sending != next)
            pendingSyncs.insert(pendingSyncs.begin(), sending);

        if (!productCatalogue.IsProductInfoReady() && manager.GetCurrentStore() != nullptr)
            manager.GetCurrentStore()->RefreshProducts();
        return;
    }
}

void TollamerProvider::CallSyncCallbacks(PendingSync& pending)
{
    // A callback may ask for another sync: the list is handed out first.
    const std::vector<SocialResultCallback> callbacks = std::move(pending.callbacks);
    pending.callbacks.clear();
    for (const SocialResultCallback& callback : callbacks)
        callback.Call(pending.result, pending.code);
}

// --- The reply

void TollamerProvider::HandleSyncReply(HttpRequest*, HttpResponse* response)
{
    const auto found = std::find_if(pendingSyncs.begin(), pendingSyncs.end(),
                                    [](const std::shared_ptr<PendingSync>& pending) { return pending->inFlight; });
    if (found == pendingSyncs.end())
        return;
    const std::shared_ptr<PendingSync> pending = *found;
    pendingSyncs.erase(found);

    const bool ok = ProcessSyncReply(*pending, response);
    ++syncRepliesSeen;
    if (ok)
    {
        syncRetryDelay = 0;
        syncRetryAt = 0;
    }
    else if (pending->leftParked)
        ScheduleSyncRetry();

    if (pending->leftParked && pending->resend)
    {
        // The entry is still parked: what waits behind it would only send it
        // again. Those asks hear this outcome; the retry sends it later.
        std::vector<std::shared_ptr<PendingSync>> failed;
        for (auto it = pendingSyncs.begin(); it != pendingSyncs.end();)
        {
            if (!(*it)->inFlight && (*it)->account == pending->account)
            {
                failed.push_back(*it);
                it = pendingSyncs.erase(it);
            }
            else
                ++it;
        }
        for (const std::shared_ptr<PendingSync>& waiting : failed)
        {
            waiting->result = pending->result;
            waiting->code = pending->code;
            CallSyncCallbacks(*waiting);
        }
    }
    StartNextSync();
}

bool TollamerProvider::ReadReply(const HttpResponse& response, Json::Value& out) const
{
    if (response.GetBodySize() == 0)
        return false;
    // The body is copied, not consumed: the response stays as it came.
    HttpResponse& body = const_cast<HttpResponse&>(response);
    std::string text(body.GetBodySize(), '\0');
    text.resize(body.ReadBody(text.data(), static_cast<uint32_t>(text.size()), false));
    TollamerSyncCodec codec;
    if (!TollamerSyncCodec::FromSettings(Settings::GetInstance(), codec))
        return false;
    Json::Value reply;
    if (!codec.DecodeReply(text, reply) || !reply.isObject() || !HasReplyTypes(reply))
        return false;
    out = std::move(reply);
    return true;
}

bool TollamerProvider::ProcessSyncReply(PendingSync& pending, HttpResponse* response)
{
    TollamerAccount* account = pending.account;
    const int status = response != nullptr ? response->GetStatusCode() : 0;
    Json::Value reply;
    if (status != 200 || !ReadReply(*response, reply))
    {
        // Whether or not the server counted the entry, it stays parked and
        // goes again under the same key.
        SetSignedIn(false);
        pending.leftParked = !pending.key.empty();
        pending.result = status != 200 ? kResultNotSent : kResultRefused;
        pending.code = status != 200 ? status : 0;
        PELVANE_LOG_WARNING("Online sync: %s; the changes stay parked", status != 200 ? "no answer" : "unreadable answer");
        resultListener.Call("sync", pending.result, pending.code);
        CallSyncCallbacks(pending);
        return false;
    }

    int code = 0;
    ReadErrorCode(reply["error"], code);
    // The reply's user names the account it speaks of; a reply without one
    // (a bare refusal) speaks of the account synced, never of another.
    const Json::Value& user = reply["user"];
    TollamerAccount* replyAccount = account;
    if (user.isObject())
    {
        std::string name = TollamerAccount::kGuestName;
        if (user["isMember"].isBool() && user["isMember"].asBool() && user["username"].isString())
            name = user["username"].asString();
        if (TollamerAccount* named = TollamerAccount::GetAccount(name.c_str(), true))
            replyAccount = named;
    }

    if (IsSuccess(reply, code))
    {
        // Counted by the server: the entry goes as the new counts come in,
        // in one commit, so nothing is ever read twice. A commit that fails
        // leaves the entry parked; it goes again under the same key.
        SaveCommit commit;
        if (account != nullptr && !pending.key.empty())
            DropParkedSync(pending.key, *account);
        ApplyServerData(replyAccount, reply, replyAccount == account ? &pending.sentSaveValues : nullptr);
        commit.Commit();
        if (syncRepliesSeen == 0)
            ApplyEquipped(replyAccount);
        manager.ProviderChanged.Fire(SocialNetworkErrorNone, kProviderId, replyAccount);
        SetSignedIn(true);
        pending.result = kResultOk;
        pending.code = 0;
        resultListener.Call("sync", pending.result, pending.code);
        CallSyncCallbacks(pending);
        return true;
    }

    // A refusal the server put in words: it counted nothing, so the amounts
    // go back into the documents, in the same commit as any clear the code
    // asks for.
    SaveCommit commit;
    if (account != nullptr && !pending.key.empty())
        RestoreParkedSync(pending.key, *account);
    HandleResultCode(replyAccount, code);
    commit.Commit();
    SetSignedIn(false);
    pending.result = kResultRefused;
    pending.code = code;
    resultListener.Call("sync", pending.result, pending.code);
    CallSyncCallbacks(pending);
    return false;
}

// --- Result codes

bool TollamerProvider::HandleResultCode(TollamerAccount* account, int code)
{
    if (code == 0)
        return true;
    const bool dropsToGuest = code == kCodeBadPassword || code == kCodeUnknownUser || code == kCodeNotFound ||
                              code == kCodeNotAllowed || code == kCodeReset || code == kCodeSuspended;
    if (dropsToGuest && account != nullptr)
    {
        if (pendingAccount != account)
        {
            TollamerAccount* current = GetCurrentAccount();
            if (current == nullptr || current->IsMember())
                FallBackToGuest();
        }
        switch (code)
        {
        case kCodeBadPassword:
        case kCodeNotFound:
        case kCodeNotAllowed:
        case kCodeSuspended:
            if (account->IsMember())
                account->SetUserText(TollamerAccount::kPassword, TollamerAccount::kRejectedPassword, true);
            else
            {
                ClearKeepingDifferences(*account, *account);
                SetCurrentAccount(account);
            }
            break;
        case kCodeUnknownUser:
            ClearKeepingDifferences(*account, *account);
            SetCurrentAccount(account);
            break;
        case kCodeReset:
        {
            TollamerAccount* current = GetCurrentAccount();
            ClearKeepingDifferences(*account, current != nullptr ? *current : *account);
            break;
        }
        default:
            break;
        }
    }
    SetSignedIn(false);
    return false;
}

void TollamerProvider::ClearKeepingDifferences(TollamerAccount& account, TollamerAccount& heir)
{
    // Cleared and given back in one commit: the amounts are never off the
    // disk in between.
    SaveCommit commit;
    const int64_t lastKey = JsonIntegerOr0(std::as_const(account.Sync().GetData())[kLastSyncKey]);
    const Json::Value taken = TakeDifferences(account);
    if (&heir != &account)
        AddDifferences(heir, taken);
    account.ClearDocuments();
    // Keys already used stay used: the counter outlives the clear.
    if (lastKey > 0)
        account.Sync().SetInteger(kLastSyncKey, lastKey, true);
    if (&heir == &account)
        AddDifferences(account, taken);
}

void TollamerProvider::FallBackToGuest()
{
    TollamerAccount* guest = TollamerAccount::GetAccount(TollamerAccount::kGuestName, true);
    if (guest == nullptr)
        return;
    SetCurrentAccount(guest);
    SendSync(SocialResultCallback(), guest);
}

// --- Retries

void TollamerProvider::ScheduleSyncRetry()
{
    if (syncRetryAt != 0)
        return;
    syncRetryDelay = syncRetryDelay == 0 ? kFirstSyncRetrySeconds : std::min(syncRetryDelay * 2, kLastSyncRetrySeconds);
    syncRetryAt = MicrosecondsSinceStart() + static_cast<uint64_t>(syncRetryDelay) * 1000000u;
}

void TollamerProvider::UpdateSync()
{
    if (!servicesOnline || syncRetryAt == 0 || MicrosecondsSinceStart() < syncRetryAt || !pendingSyncs.empty())
        return;
    syncRetryAt = 0;
    SendSync(SocialResultCallback(), GetCurrentAccount());
}

// --- Offline

void TollamerProvider::ForwardServicesOnline(bool online)
{
    if (TollamerProvider* provider = GetInstance(); provider != nullptr)
        provider->SetServicesOnline(online);
}

void TollamerProvider::ResumeSyncs()
{
    // A follow-up that waited goes out (or once the sync in flight is
    // answered). A planned retry, or an ask heard while offline, is a sync of
    // the current account now: it joins a follow-up of that account rather
    // than sending twice.
    StartNextSync();
    const bool wanted = syncAskedOffline || syncRetryAt != 0;
    syncAskedOffline = false;
    if (!wanted)
        return;
    syncRetryAt = 0;
    SendSync(SocialResultCallback(), GetCurrentAccount());
}

} // namespace Pelvane
