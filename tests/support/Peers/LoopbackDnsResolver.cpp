/*
 * Runs a small DNS server on a thread of its own, taking connections one after another and reading
 * a single length-prefixed question from each. The constructor has the port ready before it starts
 * the thread, so a client can connect as soon as the object exists. Serve hands each parsed
 * question to Reply, which copies it, spoils the copy as the mode asks, adds the answers and
 * frames the result. The table is shared with the test's thread and guarded by a mutex; the stop
 * flag and the counters are atomic.
 */
#include "support/Peers/LoopbackDnsResolver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace Pelvane
{

namespace
{

// recv may return fewer bytes than asked for, so this repeats until count is reached; false when
// the client closes or an error comes first.
bool ReadExactly(int fd, uint8_t* out, size_t count)
{
    size_t got = 0;
    while (got < count)
    {
        const ssize_t n = recv(fd, out + got, count - got, 0);
        if (n <= 0)
        {
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

// With a chunk of 3, 40 bytes go out in 14 writes with pauses, so the client has to reassemble
// them; a chunk of the full size is one write without a pause. chunk must not be 0.
void SendAll(int fd, const std::string& bytes, size_t chunk)
{
    for (size_t at = 0; at < bytes.size(); at += chunk)
    {
        send(fd, bytes.data() + at, std::min(chunk, bytes.size() - at), MSG_NOSIGNAL);
        if (chunk < bytes.size())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

// Makes names comparable: "Example.COM" and "example.com." both become "example.com.", and an
// empty name becomes ".".
std::string OwnerKey(std::string name)
{
    for (char& c : name)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (name.empty() || name.back() != '.')
    {
        name.push_back('.');
    }
    return name;
}

} // namespace

void LoopbackDnsResolver::SetTable(const std::vector<TxtEntry>& entries)
{
    std::lock_guard<std::mutex> lock(tableMutex);
    // Even an empty table switches the fixed "hello" answer off; every question then gets a reply
    // without records.
    hasTable = true;
    table = entries;
}

LoopbackDnsResolver::LoopbackDnsResolver(Mode serveMode)
    : mode(serveMode), listener(-1), port(0), stopping(false), questionRead(false)
{
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(listener, 8);
    // Bound with port 0, so the port the system chose is read back here.
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    thread = std::thread([this] { Serve(); });
}

LoopbackDnsResolver::~LoopbackDnsResolver()
{
    stopping = true;
    // Joined before the listener is closed, since Serve polls it until it sees the flag; the poll
    // wakes every 10 ms for that.
    thread.join();
    close(listener);
}

void LoopbackDnsResolver::Serve()
{
    std::vector<int> connections;
    while (!stopping)
    {
        pollfd entry = {listener, POLLIN, 0};
        if (poll(&entry, 1, 10) <= 0)
        {
            continue;
        }
        const int connection = accept(listener, nullptr, nullptr);
        if (connection < 0)
        {
            continue;
        }
        // Kept open until the server stops, even after a bad question, so in Silent mode the
        // client waits on a live connection instead of seeing it close.
        connections.push_back(connection);
        DnsMessage question;
        if (!ReadQuestion(connection, question))
        {
            continue;
        }
        // Recorded before the reply goes out, so a client that has its answer finds its question
        // already counted.
        questionRead = true;
        ++questionCount;
        if (mode != Silent)
        {
            Reply(connection, question);
        }
    }
    for (int connection : connections)
    {
        close(connection);
    }
}

bool LoopbackDnsResolver::ReadQuestion(int connection, DnsMessage& question)
{
    uint8_t prefix[2];
    if (!ReadExactly(connection, prefix, 2))
    {
        return false;
    }
    // The length prefix has its high byte first: 0x01 0x1C announces 284 bytes.
    std::vector<uint8_t> body((prefix[0] << 8) | prefix[1]);
    if (!ReadExactly(connection, body.data(), body.size()))
    {
        return false;
    }
    return question.Parse(body.data(), static_cast<uint32_t>(body.size()), 0) == body.size();
}

void LoopbackDnsResolver::Reply(int connection, const DnsMessage& question)
{
    DnsMessage reply = question;
    // Response, recursion desired and recursion available. 0x0180 below lacks the response bit,
    // and 0x8183 puts 3 in the low four bits, the response code.
    reply.flags = 0x8180;
    if (mode == WrongId)
    {
        reply.id = static_cast<uint16_t>(question.id + 1);
    }
    if (mode == NotAResponse)
    {
        reply.flags = 0x0180;
    }
    if (mode == ErrorCode)
    {
        reply.flags = 0x8183;
    }
    if (mode == OtherQuestion && !reply.questions.empty())
    {
        // Changes only the question the reply repeats; the answer records below still take their
        // name from the question asked.
        reply.questions[0].name = "other.example.";
    }
    std::lock_guard<std::mutex> lock(tableMutex);
    for (const DnsQuestion& asked : question.questions)
    {
        if (hasTable)
        {
            for (const TxtEntry& entry : table)
            {
                if (OwnerKey(entry.owner) == OwnerKey(asked.name) && asked.type == DnsMessage::kTypeTxt)
                {
                    DnsResourceRecord& answer = reply.AddAnswer();
                    answer.name = asked.name;
                    answer.type = asked.type;
                    answer.dnsClass = asked.dnsClass;
                    answer.ttl = entry.ttl;
                    answer.data = std::string(1, static_cast<char>(entry.text.size())) + entry.text;
                    // The first matching entry wins, so later duplicates of an owner are never
                    // sent.
                    break;
                }
            }
            continue;
        }
        DnsResourceRecord& answer = reply.AddAnswer();
        answer.name = asked.name;
        answer.type = asked.type;
        answer.dnsClass = asked.dnsClass;
        answer.ttl = 60;
        answer.data = std::string("\x05" "hello", 6);
    }
    std::string wire;
    reply.Serialise(wire);
    uint16_t announced = static_cast<uint16_t>(wire.size());
    if (mode == ShortReply)
    {
        // A 50-byte message is announced as 60, so the client is left waiting for 10 more bytes.
        announced = static_cast<uint16_t>(wire.size() + 10);
    }
    std::string framed;
    framed.push_back(static_cast<char>(announced >> 8));
    framed.push_back(static_cast<char>(announced & 0xFF));
    framed += wire;
    SendAll(connection, framed, mode == AnswerInBits ? 3 : framed.size());
    if (mode == ShortReply)
    {
        // Ends the sending direction, so the client meets the end of the stream in the middle of
        // the message although Serve still holds the socket.
        shutdown(connection, SHUT_WR);
    }
}

} // namespace Pelvane
