/*
 * Plays a sync service with accounts and wallets, and a few media downloads, on 127.0.0.1. Handle
 * passes a sync body to Process, which decodes and logs it, chooses the behaviour by mode, has
 * ProcessDecoded find the account, apply the differences and fill the reply, and encrypts the
 * result. One mutex guards accounts, modes and counters; held requests wait on one condition
 * variable, tests on another. Account and product changes are written to a state file, which the
 * constructor loads before it listens, so a later peer on the same folder carries on from there.
 */
#include "support/Peers/OnlineServicePeer.h"

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace PelvaneTest
{

namespace
{

// Another pair for the replies of WrongKey (never the one in use).
const char* const kOtherKeys[][2] = {{"0123456789ABCDEF", "FEDCBA9876543210"},
                                     {"00112233445566AA", "AA66554433221100"}};

// Without indentation the writer puts everything on one line, so the request log holds one request
// a line.
std::string Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value) + "\n";
}

bool ParseJson(const std::string& text, Json::Value& out)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &out, &errors);
}

// A member of value, or null when value is not an object: requests are
// outside input and may hold any type anywhere.
const Json::Value& Get(const Json::Value& value, const char* key)
{
    // Static, because callers get a reference that must outlive this call.
    static const Json::Value null;
    return value.isObject() ? value[key] : null;
}

const Json::Value& Get(const Json::Value& value, const std::string& key)
{
    return Get(value, key.c_str());
}

// Anything but a string counts as empty, which callers treat as not given; a number is not
// converted.
std::string Text(const Json::Value& value)
{
    return value.isString() ? value.asString() : std::string();
}

// a + b within the 32-bit range the client reads its counts in.
int64_t SaturatedSum(int64_t a, int64_t b)
{
    int64_t sum = 0;
    // A sum can only overflow when both numbers have the same sign, so the sign of b tells which
    // end was passed. Without overflow the clamp does the work: 2147483600 + 100 gives 2147483647.
    if (__builtin_add_overflow(a, b, &sum))
        sum = b > 0 ? INT64_MAX : INT64_MIN;
    return std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX);
}

Json::Value CountsToJson(const std::map<std::string, int64_t>& counts)
{
    Json::Value out(Json::objectValue);
    for (const auto& [id, count] : counts)
        out[id] = Json::Int64(count);
    return out;
}

// Adds to what out already holds; entries that are not 64-bit integers are skipped, and anything
// but an object changes nothing.
void CountsFromJson(const Json::Value& in, std::map<std::string, int64_t>& out)
{
    if (!in.isObject())
        return;
    for (const std::string& id : in.getMemberNames())
    {
        if (in[id].isInt64())
            out[id] = in[id].asInt64();
    }
}

// Announces a body of announced bytes, sends only part of it (nothing for an
// empty part) and closes the connection: a reply cut short or held.
void SendCutShort(httplib::Response& response, size_t announced, std::string part, const char* contentType)
{
    // At least one byte is announced, because a length of zero would make the empty reply a
    // complete one. With 100 announced and a part of 50, the first call sends the 50 and the
    // second, at offset 50, returns false, which closes the connection.
    response.set_content_provider(std::max<size_t>(announced, 1), contentType,
                                  [part = std::move(part)](size_t offset, size_t, httplib::DataSink& sink) {
                                      if (offset > 0 || part.empty())
                                          return false;
                                      sink.write(part.data(), part.size());
                                      return true;
                                  });
}

} // namespace

OnlineServicePeer::OnlineServicePeer(const std::string& stateFolder, const std::string& key, const std::string& iv)
    : folder(stateFolder)
{
    std::filesystem::create_directories(folder);
    // A bad pair is only reported; the constructor goes on to load the state and listen.
    if (!Pelvane::TollamerSyncCodec::FromTexts(key, iv, codec))
        std::fprintf(stderr, "OnlineServicePeer: the key pair is not two texts of 16 upper-case hex digits\n");
    // If the key in use is the first of the spare ones, the second pair is taken, so the two
    // codecs never share a key.
    const auto& other = key == kOtherKeys[0][0] ? kOtherKeys[1] : kOtherKeys[0];
    Pelvane::TollamerSyncCodec::FromTexts(other[0], other[1], otherCodec);
    // The state must be complete before the first request can arrive, as LoadState takes no lock.
    LoadState();
    Listen(0);
}

OnlineServicePeer::~OnlineServicePeer()
{
    Stop();
}

// Starts a fresh server on the wanted port, or on a free one for 0, and returns once it runs.
// False means that the port could not be bound or the server was not running within ten seconds.
bool OnlineServicePeer::Listen(int wantedPort)
{
    server = std::make_unique<httplib::Server>();
    // A held request occupies a worker for as long as it waits; the others keep answering
    // meanwhile.
    server->new_task_queue = [] { return new httplib::ThreadPool(8); };
    // One request a connection, so stopping never waits for an idle one.
    server->set_keep_alive_max_count(1);
    // 16 MiB; the library refuses a longer body before the handler sees it.
    server->set_payload_max_length(16u << 20);
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        Handle(request, response);
    };
    server->Post(kSyncPath, handler);
    server->Post(kShortSyncPath, handler);
    // The pattern allows no slash, so a name is a single path segment.
    server->Get(R"(/media/([A-Za-z0-9._-]+))", [this](const httplib::Request& request, httplib::Response& response) {
        HandleMedia(request, response);
    });
    // The chosen port is remembered, so that SetDown can bring the server back at the same
    // address.
    if (wantedPort == 0)
        port = server->bind_to_any_port("127.0.0.1");
    else if (!server->bind_to_port("127.0.0.1", wantedPort))
    {
        // SetDown takes an existing server as one that is up; dropping it here lets a later call
        // try again.
        server.reset();
        return false;
    }
    // The thread uses its own pointer and not the member. The server must outlive it, so Stop and
    // SetDown join the thread before the server is destroyed.
    httplib::Server* listening = server.get();
    thread = std::thread([listening] { listening->listen_after_bind(); });
    // The socket is bound already: listening starts at once.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waiting here means that a stop() following this call finds a running server to stop.
    while (!server->is_running() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    return server->is_running();
}

// Ends the held requests first, then the server: the join waits for handlers still at work, and a
// held one would otherwise keep it for up to kSlowMilliseconds. A second call finds no thread to
// join and does no harm, so the destructor can follow an explicit Stop.
void OnlineServicePeer::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex, so a handler between testing its condition and falling asleep
        // cannot miss it.
        stopping = true;
        ++releases;
    }
    released.notify_all();
    if (thread.joinable())
    {
        server->stop();
        thread.join();
    }
}

// Closes the port or opens the same one again, while accounts, modes and logs stay in memory.
// Unlike Stop it leaves stopping unset, so that Slow holds requests again after the return. Asking
// for the state the peer is already in returns true.
bool OnlineServicePeer::SetDown(bool down)
{
    if (down)
    {
        ReleaseHeld();
        if (thread.joinable())
        {
            server->stop();
            thread.join();
        }
        server.reset();
        return true;
    }
    if (server)
        return true;
    return Listen(port);
}

std::string OnlineServicePeer::HostText() const
{
    return "127.0.0.1:" + std::to_string(port);
}

std::string OnlineServicePeer::SyncUrl() const
{
    return "http://" + HostText() + kSyncPath;
}

// The mode lasts for count decoded requests, or until the next call when count is 0. With a count
// of 2, the third request is served normally again. Requests held under the former mode are let
// go.
void OnlineServicePeer::SetMode(Mode newMode, int count)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        mode = newMode;
        modeCount = count;
        ++releases;
    }
    released.notify_all();
}

void OnlineServicePeer::ReleaseHeld()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Each waiter compares this counter with the value it saw when it began, so only requests
        // already held go free; one that arrives later waits anew.
        ++releases;
    }
    released.notify_all();
}

// The count is used up by requests handled in Serve mode; the other modes leave it alone. A code
// of 0 does not refuse the request: it is carried out, and asText then only turns the 0 of the
// reply into text.
void OnlineServicePeer::SetError(int code, bool asText, int count)
{
    std::lock_guard<std::mutex> lock(mutex);
    errorCode = code;
    errorAsText = asText;
    errorCount = count;
}

// Works on top-level members of the next count replies made in Serve mode, not counting those
// taken by SetError. A null value removes the member; any other replaces it whole, without
// merging.
void OnlineServicePeer::OverrideReplyMembers(const Json::Value& members, int count)
{
    std::lock_guard<std::mutex> lock(mutex);
    overrideMembers = members;
    overrideCount = count;
}

// Replaces all the product data, leaving out sections that are not objects. A section without a
// time of its own gets the next clock value: with the clock at 7, two such sections get 8 and 9.
// FillReply compares these times with those the client reports to decide what to send.
void OnlineServicePeer::SetProductData(const Json::Value& sections)
{
    std::lock_guard<std::mutex> lock(mutex);
    product = Json::Value(Json::objectValue);
    if (sections.isObject())
    {
        for (const std::string& name : sections.getMemberNames())
        {
            Json::Value section = sections[name];
            if (!section.isObject())
                continue;
            if (!section["lastSyncedServerTime"].isInt64())
                section["lastSyncedServerTime"] = Json::Int64(++clock);
            product[name] = section;
        }
    }
    Changed();
    SaveState();
}

// Returns the new account's id, or an empty text when the name is empty or taken, in which case
// nothing changes.
std::string OnlineServicePeer::GiveMember(const std::string& name, const std::string& password,
                                          const Wallet& wallet)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (name.empty() || FindMember(name))
        return std::string();
    Account& account = NewAccount();
    account.member = true;
    account.name = name;
    account.password = password;
    account.wallet = wallet;
    Changed();
    SaveState();
    return account.id;
}

// Copies the wallet out under the lock, so the caller's copy does not follow later syncs. When the
// member is unknown, out is left as it was.
bool OnlineServicePeer::GetMemberWallet(const std::string& name, Wallet& out) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const Account* account = FindMember(name);
    if (account)
        out = account->wallet;
    return account != nullptr;
}

bool OnlineServicePeer::GetGuestWallet(const std::string& deviceId, Wallet& out) const
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& account : accounts)
    {
        // Registration turns the guest's account into a member's, so from then on this finds
        // nothing until the device gets a new guest.
        if (!account->member && account->device == deviceId)
        {
            out = account->wallet;
            return true;
        }
    }
    return false;
}

bool OnlineServicePeer::HasMember(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return FindMember(name) != nullptr;
}

// Adds up the entries whose key matches, whoever the owner part names; an empty device matches all
// devices. ApplyDifferences never raises one entry above 1, so a larger sum normally means that
// the key took effect under several devices or owners.
int OnlineServicePeer::CountApplied(const Account& account, const std::string& key, const std::string& device)
{
    int count = 0;
    for (const auto& [scope, times] : account.applied)
    {
        // A scope is device, owner and key, joined by line breaks as ApplyDifferences builds it.
        // In "dev1", "Guest", "7" the device ends at 4 and the key starts at 11.
        const size_t deviceEnd = scope.find('\n');
        const size_t keyStart = scope.rfind('\n') + 1;
        if (scope.compare(keyStart, std::string::npos, key) == 0 &&
            (device.empty() || scope.compare(0, deviceEnd, device) == 0))
            count += times;
    }
    return count;
}

// An unknown member gives 0, the same as a key never applied.
int OnlineServicePeer::TimesApplied(const std::string& memberName, const std::string& syncKey,
                                    const std::string& deviceId) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const Account* account = FindMember(memberName);
    return account ? CountApplied(*account, syncKey, deviceId) : 0;
}

int OnlineServicePeer::TimesAppliedToGuest(const std::string& deviceId, const std::string& syncKey) const
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& account : accounts)
    {
        if (!account->member && account->device == deviceId)
            return CountApplied(*account, syncKey, deviceId);
    }
    return 0;
}

int64_t OnlineServicePeer::GetServerTime() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // A counter that goes up by one for a change, not the time of day.
    return clock;
}

std::vector<Json::Value> OnlineServicePeer::GetRequests() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Holds decoded requests only; bodies that failed to decode are counted by
    // GetUndecodableCount.
    return requests;
}

size_t OnlineServicePeer::GetRequestCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return requests.size();
}

int OnlineServicePeer::GetUndecodableCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return undecodable;
}

// Counts all decoded requests since the peer was made, so those before the call are included.
// Process keeps the mutex from logging a request to applying it, so on return the request has
// taken effect, unless Slow holds it. Its reply may still be on the way.
bool OnlineServicePeer::WaitForRequests(size_t count, std::chrono::milliseconds deadline)
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, deadline, [&] { return requests.size() >= count; });
}

// Tests the condition again after each change of the peer, and once more at the deadline. A
// condition that depends on something else is noticed only at one of those moments.
bool OnlineServicePeer::WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;)
    {
        // The counter is read before the condition is tested. A change that falls between the test
        // and the wait makes the numbers differ, so the wait ends at once and no change is missed.
        uint64_t seen = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            seen = changes;
        }
        // Called without the lock, because the condition may use the peer's own getters, which
        // take it.
        if (condition())
            return true;
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_until(lock, end, [&] { return changes != seen; }))
        {
            lock.unlock();
            return condition();
        }
    }
}

// Process decides everything about the reply, and its lock is free again by the time the reply is
// handed to the library here.
void OnlineServicePeer::Handle(const httplib::Request& request, httplib::Response& response)
{
    const Answer answer = Process(request.body);
    response.status = answer.status;
    if (answer.hold || answer.truncate)
    {
        // The length of the whole body is announced; only its first half (or,
        // for a held request, nothing) follows before the connection closes.
        const std::string part = answer.hold ? std::string() : answer.body.substr(0, answer.body.size() / 2);
        SendCutShort(response, answer.body.size(), part, "text/plain");
        return;
    }
    response.set_content(answer.body, "text/plain");
}

// A later payload of the same name replaces the earlier, for requests that arrive from then on.
void OnlineServicePeer::SetPayload(const std::string& name, const std::string& bytes, Payload kind)
{
    std::lock_guard<std::mutex> lock(mutex);
    payloads[name] = MediaPayload{bytes, kind};
}

std::string OnlineServicePeer::PngHeaderOverGarbage(size_t size)
{
    // The length is given because the text contains zero bytes, at the first of which it would
    // otherwise end: 8 bytes of PNG signature, 4 of chunk length and 4 of chunk type.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (size_t i = 0; i < size; ++i)
        bytes += static_cast<char>((i * 131 + 17) & 0xff);
    return bytes;
}

std::string OnlineServicePeer::MediaUrl(const std::string& name) const
{
    return "http://127.0.0.1:" + std::to_string(port) + "/media/" + name;
}

int OnlineServicePeer::GetMediaCount(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = mediaGets.find(name);
    return found == mediaGets.end() ? 0 : found->second;
}

int OnlineServicePeer::GetMediaCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    int total = 0;
    for (const auto& [name, count] : mediaGets)
        total += count;
    return total;
}

// Counts the request before looking up the payload, so names without one are counted as well. A
// payload of kind NotFound is answered just like an unknown name.
void OnlineServicePeer::HandleMedia(const httplib::Request& request, httplib::Response& response)
{
    const std::string name = request.matches.size() > 1 ? std::string(request.matches[1]) : std::string();
    std::unique_lock<std::mutex> lock(mutex);
    ++mediaGets[name];
    Changed();
    const auto found = payloads.find(name);
    if (found == payloads.end() || found->second.kind == Payload::NotFound)
    {
        response.status = 404;
        response.set_content("not found", "text/plain");
        return;
    }
    // Copied, because the wait below gives up the mutex and SetPayload may replace the entry
    // meanwhile.
    const MediaPayload payload = found->second;
    switch (payload.kind)
    {
    case Payload::Http500:
        response.status = 500;
        response.set_content("internal error", "text/plain");
        return;
    case Payload::Slow:
    case Payload::Truncated:
    {
        if (payload.kind == Payload::Slow)
        {
            // Read under the lock, so that any release after this point ends the wait.
            const uint64_t seen = releases;
            released.wait_for(lock, std::chrono::milliseconds(kSlowMilliseconds),
                              [&] { return stopping || releases != seen; });
        }
        // After its wait a Slow payload sends no bytes at all, only the announced length; a
        // Truncated one sends half without waiting.
        const std::string part =
            payload.kind == Payload::Slow ? std::string() : payload.bytes.substr(0, payload.bytes.size() / 2);
        response.status = 200;
        SendCutShort(response, payload.bytes.size(), part, "application/octet-stream");
        return;
    }
    default:
        response.status = 200;
        response.set_content(payload.bytes, "application/octet-stream");
        return;
    }
}

// Turns one request body into an answer. The mutex is held from logging until the account work is
// done, so that requests take effect one after another; only a Slow request gives it up while it
// waits.
OnlineServicePeer::Answer OnlineServicePeer::Process(const std::string& formBody)
{
    Json::Value request;
    // Needs no lock, as the codec is not changed after the constructor.
    const bool decoded = codec.DecodeRequest(formBody, request) && request.isObject();

    std::unique_lock<std::mutex> lock(mutex);
    if (!decoded)
    {
        // Returns before the mode is looked at, so a body that cannot be decoded does not use up
        // the counts of SetMode, SetError or OverrideReplyMembers.
        ++undecodable;
        std::ofstream(std::filesystem::path(folder) / kLogFile, std::ios::app) << "undecodable body\n";
        Changed();
        return Answer{400, "bad request"};
    }
    requests.push_back(request);
    std::ofstream(std::filesystem::path(folder) / kLogFile, std::ios::app) << Compact(request);
    Changed();

    // Taken before counting down, so the last request of the count still gets the mode. With a
    // count of 1, this request uses it and mode is already back at Serve for the next; a count of
    // 0 never runs out.
    const Mode current = mode;
    if (mode != Mode::Serve && modeCount > 0 && --modeCount == 0)
        mode = Mode::Serve;

    Answer answer;
    Json::Value reply;
    switch (current)
    {
    case Mode::Slow:
    {
        const uint64_t seen = releases;
        released.wait_for(lock, std::chrono::milliseconds(kSlowMilliseconds),
                          [&] { return stopping || releases != seen; });
        // Nothing is applied and the body stays empty, so the client sees one announced byte that
        // never comes.
        answer.hold = true;
        return answer;
    }
    case Mode::Http500:
        return Answer{500, "internal error"};
    case Mode::NotBase64:
        // Sent without encryption, so the client's decoding fails at its first step.
        return Answer{200, "@@@@ !!!! ~~~~ ####\n"};
    case Mode::NonJson:
    {
        std::string body;
        // This one decodes and decrypts properly; only parsing the result as JSON fails.
        codec.EncryptToBase64("<html>not json</html>\n", body);
        return Answer{200, body};
    }
    case Mode::Serve:
    case Mode::AppliesThenGarbage:
        // Injected errors come before the overrides and exclude them for that request.
        // AppliesThenGarbage passes both by and applies the request as usual.
        if (current == Mode::Serve && errorCount > 0)
        {
            --errorCount;
            // A request refused with a code was logged but changes no account, so its differences
            // are still to be sent.
            if (errorCode != 0)
            {
                reply["error"] = errorAsText ? Json::Value(std::to_string(errorCode)) : Json::Value(errorCode);
                break;
            }
            ProcessDecoded(request, true, reply);
            if (reply["error"] == 0 && errorAsText)
                reply["error"] = "0";
            break;
        }
        ProcessDecoded(request, true, reply);
        if (current == Mode::Serve && overrideCount > 0)
        {
            --overrideCount;
            for (const std::string& name : overrideMembers.getMemberNames())
            {
                if (overrideMembers[name].isNull())
                    reply.removeMember(name);
                else
                    reply[name] = overrideMembers[name];
            }
        }
        break;
    default:
        // The rest answer what the account holds now, changing nothing.
        ProcessDecoded(request, false, reply);
        break;
    }
    // From here on only the local reply and the fixed codecs are used, so the costly building and
    // encrypting does not hold up other requests.
    lock.unlock();

    // 4 MiB and 4096 bytes, 4,198,400 letters, before encryption makes it longer still.
    if (current == Mode::Oversized)
        reply["padding"] = std::string((4u << 20) + 4096, 'p');
    if (current == Mode::TooDeep)
    {
        // Wrapping the empty array 100 times gives 101 arrays inside one another.
        Json::Value deep(Json::arrayValue);
        for (int level = 0; level < 100; ++level)
        {
            Json::Value outer(Json::arrayValue);
            outer.append(deep);
            deep = outer;
        }
        reply["deep"] = deep;
    }
    const Pelvane::TollamerSyncCodec& encryptWith = current == Mode::WrongKey ? otherCodec : codec;
    if (!encryptWith.EncryptToBase64(Compact(reply), answer.body))
        return Answer{500, "could not encrypt"};
    if (current == Mode::Truncated)
        answer.truncate = true;
    // The account was changed and saved before the reply was spoiled. A client that sends the same
    // syncKey again is not counted twice, because ApplyDifferences knows the key.
    if (current == Mode::AppliesThenGarbage)
        answer.body = answer.body.substr(0, answer.body.size() / 2) + "}}garbage{{\x01\xff";
    return answer;
}

// Takes one of three ways: registration, member sign-in or guest. Without commit it looks accounts
// up but neither makes nor changes any. The caller must hold the mutex.
void OnlineServicePeer::ProcessDecoded(const Json::Value& request, bool commit, Json::Value& reply)
{
    const Json::Value& user = Get(request, "user");
    const std::string device = Text(Get(Get(request, "device"), "deviceId"));
    const std::string name = Text(Get(user, "username"));
    // The two texts alone decide this; isMember is not looked at for a registration.
    const bool registration = Get(user, "newPassword").isString() && Get(user, "email").isString();
    Account* account = nullptr;
    int code = 0;
    bool changedState = false;

    if (registration)
    {
        // Registration: the guest becomes the member.
        if (name.empty() || FindMember(name))
            code = kCodeNameTaken;
        else if (commit)
        {
            // The guest to promote is looked for by the id in the request, then by device, and a
            // new account is made if neither finds one. An id that belongs to a member is dropped,
            // so one member cannot be renamed into another.
            account = FindAccountById(Text(Get(user, "tollamerId")));
            if (account && account->member)
                account = nullptr;
            if (!account)
                account = GuestFor(request, false);
            if (!account)
                account = &NewAccount();
            account->member = true;
            account->name = name;
            account->password = Get(user, "newPassword").asString();
            account->email = Get(user, "email").asString();
            // Members are found by name; the device is free to get a new guest account.
            account->device.clear();
            account->time = ++clock;
            changedState = true;
        }
    }
    else if (Get(user, "isMember").isBool() && Get(user, "isMember").asBool())
    {
        account = FindMember(name);
        // Unknown names and wrong passwords have codes of their own. In both cases no account is
        // left to apply or report anything.
        if (!account)
            code = kCodeUnknownUser;
        else if (!Get(user, "password").isString() || Get(user, "password").asString() != account->password)
        {
            code = kCodeBadPassword;
            account = nullptr;
        }
    }
    else
    {
        const size_t before = accounts.size();
        // GuestFor may add an account, which shows in the number of accounts; a new guest must be
        // saved even when the request brings no differences.
        account = GuestFor(request, commit);
        changedState = accounts.size() != before;
    }

    if (code != 0)
    {
        // A refused request gets the code alone, and nothing was changed that would need saving.
        reply["error"] = code;
        return;
    }
    // Differences sent along with a registration are not applied; the reply shows the wallet the
    // account already had.
    if (account && commit && !registration && ApplyDifferences(*account, request, device))
        changedState = true;
    if (changedState)
    {
        Changed();
        // Saved before the reply is filled and sent, so a peer restarted after the answer knows
        // the applied key.
        SaveState();
    }
    if (account)
        FillReply(*account, request, reply);
    else
    {
        // A guest not made (a reply that changes nothing).
        reply["error"] = 0;
        reply["user"]["isMember"] = false;
        reply["user"]["lastSyncedServerTime"] = Json::Int64(clock);
    }
}

OnlineServicePeer::Account* OnlineServicePeer::FindMember(const std::string& name)
{
    for (auto& account : accounts)
    {
        if (account->member && account->name == name)
            return account.get();
    }
    return nullptr;
}

const OnlineServicePeer::Account* OnlineServicePeer::FindMember(const std::string& name) const
{
    // The cast is sound because the other overload only reads the accounts; it is non-const for
    // the pointer it returns.
    return const_cast<OnlineServicePeer*>(this)->FindMember(name);
}

OnlineServicePeer::Account* OnlineServicePeer::FindAccountById(const std::string& id)
{
    for (auto& account : accounts)
    {
        if (account->id == id)
            return account.get();
    }
    return nullptr;
}

// Looks by id first, then by device, and makes a new guest only when create is set. A request with
// neither id nor device therefore gets a new guest each time.
OnlineServicePeer::Account* OnlineServicePeer::GuestFor(const Json::Value& request, bool create)
{
    const std::string id = Text(Get(Get(request, "user"), "tollamerId"));
    if (!id.empty())
    {
        // A member's id never opens its account without the password.
        Account* named = FindAccountById(id);
        if (named && !named->member)
            return named;
    }
    const std::string device = Text(Get(Get(request, "device"), "deviceId"));
    // Members have an empty device and other guests may too, so an empty one must not be matched.
    if (!device.empty())
    {
        for (auto& account : accounts)
        {
            if (!account->member && account->device == device)
                return account.get();
        }
    }
    if (!create)
        return nullptr;
    Account& guest = NewAccount();
    guest.device = device;
    return &guest;
}

// The caller must hold the mutex and save the state afterwards. The returned reference stays valid
// as more accounts are added, because the list holds pointers. nextId is saved too, so a restarted
// peer does not hand out an id again.
OnlineServicePeer::Account& OnlineServicePeer::NewAccount()
{
    auto account = std::make_unique<Account>();
    account->id = "peer-" + std::to_string(nextId++);
    account->time = ++clock;
    accounts.push_back(std::move(account));
    return *accounts.back();
}

// Adds the request's differences to the wallet once per syncKey. Returns whether the account must
// be saved, which is false for a missing key and for one seen before; that is what makes a
// repeated request harmless.
bool OnlineServicePeer::ApplyDifferences(Account& account, const Json::Value& request, const std::string& device)
{
    const Json::Value& keyValue = Get(request, "syncKey");
    std::string key;
    // The key may come as text or as a whole number; 7 and "7" are the same key.
    if (keyValue.isString())
        key = keyValue.asString();
    else if (keyValue.isIntegral())
        key = keyValue.isInt64() ? std::to_string(keyValue.asInt64()) : std::to_string(keyValue.asUInt64());
    if (key.empty())
        return false;
    // The client counts its keys per account and save folder: a guest that
    // became a member starts counting again under its name.
    int& times = account.applied[device + "\n" + (account.member ? account.name : "Guest") + "\n" + key];
    // The lookup above creates a missing entry with 0, so 0 means new. The key is marked before
    // the differences are applied, all under the caller's lock.
    if (times > 0)
        return false;
    ++times;

    bool any = false;
    // Adds each difference to its count and keeps the result between low and the top for that id,
    // where a negative top means no upper limit. With progress 8, a top of 10 and low 0, a
    // difference of 5 gives 13 and is cut to 10; one of -20 gives -12 and is raised to 0.
    const auto apply = [&any](const Json::Value& entries, std::map<std::string, int64_t>& counts, int64_t low,
                              const std::function<int64_t(const std::string&)>& high) {
        if (!entries.isObject())
            return;
        for (const std::string& id : entries.getMemberNames())
        {
            const Json::Value& difference = Get(entries[id], "differenceSinceLastSync");
            // Skipped before the count is touched, so an entry with no difference does not create
            // a zero count in the wallet.
            if (!difference.isInt64() || difference.asInt64() == 0)
                continue;
            int64_t count = SaturatedSum(counts[id], difference.asInt64());
            const int64_t top = high(id);
            count = std::max(count, low);
            if (top >= 0)
                count = std::min(count, top);
            counts[id] = count;
            any = true;
        }
    };
    const auto unbounded = [](const std::string&) { return int64_t(-1); };
    // Currencies and items may go below zero, down to the 32-bit minimum; only achievement
    // progress stops at 0.
    apply(Get(Get(request, "bank"), "currencies"), account.wallet.currencies, INT32_MIN, unbounded);
    apply(Get(Get(request, "inventory"), "items"), account.wallet.items, INT32_MIN, unbounded);
    apply(Get(Get(request, "achievementProgress"), "items"), account.wallet.achievements, 0,
          [this](const std::string& id) { return MaxProgress(id); });
    // The account's time moves only when a count was worked on, so a sync without differences
    // reports the same time as before.
    if (any)
        account.time = ++clock;
    // The key is recorded even when it carried nothing.
    return true;
}

// The limit comes from the product data set at that moment; -1 stands for none given, or for a
// negative or non-integer one. Each Get accepts a missing level, so incomplete product data is no
// problem.
int64_t OnlineServicePeer::MaxProgress(const std::string& achievementId) const
{
    const Json::Value& top = Get(Get(Get(Get(product, "achievements"), "items"), achievementId), "maxProgress");
    return top.isInt64() && top.asInt64() >= 0 ? top.asInt64() : -1;
}

// Reports the totals the account holds now, not the differences, and gives all three wallet parts
// the account's time.
void OnlineServicePeer::FillReply(const Account& account, const Json::Value& request, Json::Value& reply) const
{
    const Json::Int64 time = account.time;
    reply["error"] = 0;
    Json::Value& user = reply["user"];
    user["tollamerId"] = account.id;
    user["isMember"] = account.member;
    user["lastSyncedServerTime"] = time;
    if (account.member)
    {
        user["username"] = account.name;
        if (!account.email.empty())
            user["email"] = account.email;
    }

    Json::Value& bank = reply["bank"];
    bank["lastSyncedServerTime"] = time;
    // Set as an object first, so that an empty wallet is sent as an empty object and not left out.
    bank["currencies"] = Json::Value(Json::objectValue);
    for (const auto& [id, qty] : account.wallet.currencies)
    {
        bank["currencies"][id]["qty"] = Json::Int64(qty);
        bank["currencies"][id]["currencyId"] = id;
    }
    Json::Value& inventory = reply["inventory"];
    inventory["lastSyncedServerTime"] = time;
    inventory["items"] = Json::Value(Json::objectValue);
    for (const auto& [id, count] : account.wallet.items)
        inventory["items"][id]["count"] = Json::Int64(count);
    Json::Value& progress = reply["achievementProgress"];
    progress["lastSyncedServerTime"] = time;
    progress["items"] = Json::Value(Json::objectValue);
    for (const auto& [id, value] : account.wallet.achievements)
    {
        Json::Value& item = progress["items"][id];
        item["progress"] = Json::Int64(value);
        item["achievementId"] = id;
        const int64_t top = MaxProgress(id);
        if (top >= 0)
            item["maxProgress"] = Json::Int64(top);
    }

    for (const std::string& name : product.getMemberNames())
    {
        const Json::Value& held = Get(Get(request, name), "lastSyncedServerTime");
        const int64_t clientTime = held.isInt64() ? held.asInt64() : 0;
        // A section is sent only when it is newer than the client's copy: one with time 9 goes to
        // a client reporting 8, but not to one reporting 9. A client that reports no time counts
        // as 0.
        if (product[name]["lastSyncedServerTime"].asInt64() > clientTime)
            reply[name] = product[name];
    }
}

// Must be called with the mutex held, since WaitUntil relies on the counter and the wake-up going
// together.
void OnlineServicePeer::Changed()
{
    ++changes;
    changed.notify_all();
}

// Writes everything needed to carry on after a restart; modes, injected errors, payloads and the
// request list are not kept. The caller must hold the mutex.
void OnlineServicePeer::SaveState() const
{
    Json::Value state(Json::objectValue);
    state["clock"] = Json::Int64(clock);
    state["nextId"] = Json::Int64(nextId);
    state["product"] = product.isNull() ? Json::Value(Json::objectValue) : product;
    state["accounts"] = Json::Value(Json::arrayValue);
    for (const auto& account : accounts)
    {
        Json::Value entry;
        entry["id"] = account->id;
        entry["name"] = account->name;
        entry["password"] = account->password;
        entry["email"] = account->email;
        entry["device"] = account->device;
        entry["member"] = account->member;
        entry["time"] = Json::Int64(account->time);
        entry["currencies"] = CountsToJson(account->wallet.currencies);
        entry["items"] = CountsToJson(account->wallet.items);
        entry["achievements"] = CountsToJson(account->wallet.achievements);
        entry["applied"] = Json::Value(Json::objectValue);
        for (const auto& [scope, times] : account->applied)
            entry["applied"][scope] = times;
        state["accounts"].append(entry);
    }
    const std::filesystem::path path = std::filesystem::path(folder) / kStateFile;
    // The new state goes to a file beside the old one and then takes its place by renaming, so a
    // program ended in mid-write leaves the former state whole. The inner block closes the stream,
    // so the text is written out before the rename.
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << Compact(state);
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    // A failed rename is only reported; the peer goes on with the state in memory.
    if (error)
        std::fprintf(stderr, "OnlineServicePeer: could not keep its state: %s\n", error.message().c_str());
}

// Restores what SaveState wrote. A missing file is an ordinary first start, and one that does not
// parse gives an empty peer with a message. Members of an unexpected type mostly fall back to
// empty or zero.
void OnlineServicePeer::LoadState()
{
    std::ifstream in(std::filesystem::path(folder) / kStateFile, std::ios::binary);
    if (!in)
        return;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Json::Value state;
    if (!ParseJson(text, state) || !state.isObject())
    {
        std::fprintf(stderr, "OnlineServicePeer: its state file does not parse; starting empty\n");
        return;
    }
    clock = state["clock"].isInt64() ? state["clock"].asInt64() : 0;
    // Ids start at 1 when the file gives no usable number.
    nextId = state["nextId"].isInt64() ? state["nextId"].asInt64() : 1;
    product = state["product"].isObject() ? state["product"] : Json::Value(Json::objectValue);
    for (const Json::Value& entry : state["accounts"])
    {
        auto account = std::make_unique<Account>();
        account->id = Text(entry["id"]);
        account->name = Text(entry["name"]);
        account->password = Text(entry["password"]);
        account->email = Text(entry["email"]);
        account->device = Text(entry["device"]);
        account->member = entry["member"].asBool();
        account->time = entry["time"].isInt64() ? entry["time"].asInt64() : 0;
        CountsFromJson(entry["currencies"], account->wallet.currencies);
        CountsFromJson(entry["items"], account->wallet.items);
        CountsFromJson(entry["achievements"], account->wallet.achievements);
        const Json::Value& applied = entry["applied"];
        if (applied.isObject())
        {
            // A key whose count is not a number is taken as applied once, so it is not applied a
            // second time.
            for (const std::string& scope : applied.getMemberNames())
                account->applied[scope] = applied[scope].isInt() ? applied[scope].asInt() : 1;
        }
        accounts.push_back(std::move(account));
    }
}

} // namespace PelvaneTest
