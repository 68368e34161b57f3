/*
 * Carries one lookup from connecting to its completion. Start builds the outgoing bytes and begins
 * the connection; each Step then calls Advance, which checks the socket, does the work of the
 * current state and sets a new deadline when it enters the next one. Receive gathers bytes in
 * incoming, first for the length and then for the reply, which CompleteWithReply parses and
 * matches against the request. Success and failure both end in Finish, so the query must stay
 * alive until the completion returns.
 */
#include "Network/DnsQuery.h"

#include "Core/Log.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>

namespace Pelvane
{

namespace
{

// Compares names ignoring ASCII case and a trailing dot.
bool SameName(const std::string& a, const std::string& b)
{
    // The trailing dot is left out of both lengths because parsed names carry one and a name to be
    // asked may not: "example.com" matches "Example.COM.".
    size_t la = a.size();
    size_t lb = b.size();
    if (la > 0 && a[la - 1] == '.')
    {
        --la;
    }
    if (lb > 0 && b[lb - 1] == '.')
    {
        --lb;
    }
    return la == lb && strncasecmp(a.data(), b.data(), la) == 0;
}

} // namespace

DnsQuery::DnsQuery(const DnsMessage& message, const DnsCompletion& onDone)
    : request(message),
      completion(onDone),
      socket(-1),
      state(StateConnecting),
      replyLength(0),
      selectErrors(0),
      deadline(0),
      timeout(0),
      connectError(0),
      sent(0)
{
}

// A query dropped before it is done closes its socket here without calling the completion.
DnsQuery::~DnsQuery()
{
    if (socket >= 0)
    {
        close(socket);
    }
}

bool DnsQuery::Start(const sockaddr_in& resolver, uint64_t now, uint64_t timeoutMs)
{
    timeout = timeoutMs;
    std::string wire;
    if (!request.Serialise(wire) || wire.size() > 0xFFFF)
    {
        Fail("the question cannot be written");
        return false;
    }
    // Over TCP a message follows its own length in two bytes, high byte first: 29 bytes are
    // announced as 00 1D.
    outgoing.push_back(static_cast<char>(wire.size() >> 8));
    outgoing.push_back(static_cast<char>(wire.size() & 0xFF));
    outgoing += wire;

    // The member named socket hides the system function, hence the leading colons.
    socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (socket < 0)
    {
        Fail(std::strerror(errno));
        return false;
    }
    // On a non-blocking socket EINPROGRESS is the normal answer: the connection is still being
    // made, and Advance learns the outcome.
    if (connect(socket, reinterpret_cast<const sockaddr*>(&resolver), sizeof(resolver)) != 0 &&
        errno != EINPROGRESS)
    {
        // Reported from the next Step, so that the completion runs there.
        connectError = errno;
    }
    deadline = now + timeout;
    return true;
}

void DnsQuery::Step(uint64_t now)
{
    // Advance returns true only on entering a later state, so this loop ends, and a reply that has
    // already arrived is taken in the same Step as its length.
    while (state != StateDone && Advance(now))
    {
    }
}

bool DnsQuery::Advance(uint64_t now)
{
    if (connectError != 0)
    {
        Fail(std::strerror(connectError));
        return false;
    }
    int pendingError = 0;
    socklen_t length = sizeof(pendingError);
    // Reads the outcome of the background connect. It comes before the poll, whose POLLERR would
    // say only that something failed and not what.
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &pendingError, &length) != 0)
    {
        Fail(std::strerror(errno));
        return false;
    }
    if (pendingError != 0)
    {
        Fail(std::strerror(pendingError));
        return false;
    }

    // The socket turns writable once it is connected, so one wait covers both connecting and
    // sending. The zero time-out below makes poll return at once.
    pollfd entry = {socket, static_cast<short>(state == StateConnecting ? POLLOUT : POLLIN), 0};
    const int ready = poll(&entry, 1, 0);
    if (ready < 0)
    {
        if (++selectErrors >= kMaxPollErrors)
        {
            Fail("the socket cannot be polled");
        }
        return false;
    }
    // POLLHUP is left out on purpose of the failing set: bytes sent before the resolver closed can
    // still be read, and Receive reports the close itself.
    if ((entry.revents & (POLLERR | POLLNVAL)) != 0)
    {
        Fail("socket error");
        return false;
    }

    bool phaseDone = false;
    if (ready > 0 && state == StateConnecting)
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the process. The send may take only part of the bytes; sent marks where
        // the next one resumes.
        const ssize_t n = send(socket, outgoing.data() + sent, outgoing.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        {
            Fail(std::strerror(errno));
            return false;
        }
        sent += n > 0 ? static_cast<size_t>(n) : 0;
        if (sent == outgoing.size())
        {
            state = StateWaitingForLength;
            deadline = now + timeout;
            phaseDone = true;
        }
    }
    else if (ready > 0 && state == StateWaitingForLength)
    {
        // Asks for the two length bytes alone, so the reply stays in the socket; a single byte
        // that has arrived waits in incoming for the next Step.
        if (Receive(2))
        {
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(incoming.data());
            replyLength = (static_cast<uint32_t>(bytes[0]) << 8) | bytes[1];
            incoming.clear();
            if (replyLength < DnsMessage::kHeaderSize)
            {
                Fail("the reply is too short");
                return false;
            }
            state = StateWaitingForReply;
            deadline = now + timeout;
            phaseDone = true;
        }
    }
    else if (ready > 0 && state == StateWaitingForReply)
    {
        if (Receive(replyLength))
        {
            CompleteWithReply();
            return false;
        }
    }
    // Receive may already have failed the query, and the StateDone check keeps the completion from
    // running twice. The deadline itself still counts as in time: started at 1000 with a time-out
    // of 4000, a phase fails from 5001 on.
    if (state != StateDone && !phaseDone && now > deadline)
    {
        Fail("no answer in time");
    }
    return phaseDone;
}

// Reads what has arrived, up to wanted bytes in all; true once they are in.
bool DnsQuery::Receive(uint32_t wanted)
{
    char buffer[4096];
    while (incoming.size() < wanted)
    {
        // Never asks for more than is missing, so incoming cannot outgrow wanted; room is above
        // zero, so a result of 0 can only mean a closed connection.
        const size_t room = std::min<size_t>(sizeof(buffer), wanted - incoming.size());
        const ssize_t n = recv(socket, buffer, room, 0);
        if (n == 0)
        {
            Fail("the resolver closed the connection");
            return false;
        }
        if (n < 0)
        {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            {
                Fail(std::strerror(errno));
            }
            return false;
        }
        incoming.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

bool DnsQuery::AnswersRequest(const DnsMessage& reply) const
{
    // The response bit must be set and the code 0: flags 8180 pass, 8183 fail with code 3.
    if (reply.id != request.id || (reply.flags & DnsMessage::kFlagResponse) == 0 ||
        (reply.flags & DnsMessage::kResponseCodeMask) != 0 || reply.questions.size() != request.questions.size())
    {
        return false;
    }
    for (size_t i = 0; i < reply.questions.size(); ++i)
    {
        const DnsQuestion& asked = request.questions[i];
        const DnsQuestion& answered = reply.questions[i];
        if (!SameName(asked.name, answered.name) || asked.type != answered.type || asked.dnsClass != answered.dnsClass)
        {
            return false;
        }
    }
    return true;
}

void DnsQuery::CompleteWithReply()
{
    DnsMessage reply;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(incoming.data());
    // The message must fill the announced length exactly, so left-over bytes fail as well. Parse's
    // 0 cannot match, as replyLength is at least 12.
    if (reply.Parse(bytes, replyLength, 0) != replyLength)
    {
        Fail("the reply is malformed");
        return;
    }
    if (!AnswersRequest(reply))
    {
        Fail("the reply does not answer the question (id, flags, code or question differ)");
        return;
    }
    response = std::move(reply);
    Finish();
}

void DnsQuery::Fail(const char* why)
{
    PELVANE_LOG_WARNING("DNS: query %u failed: %s", static_cast<unsigned>(request.id), why);
    response.Clear();
    Finish();
}

void DnsQuery::Finish()
{
    // The state is set and the socket closed before the completion runs, so it finds the query
    // already done.
    state = StateDone;
    if (socket >= 0)
    {
        close(socket);
        socket = -1;
    }
    completion.Call(&response);
}

} // namespace Pelvane
