// One DNS lookup over TCP: connect, send the length-prefixed message, read
// the length-prefixed reply, each phase with its own deadline.
//
// The socket is non-blocking and only polled, so Step never waits; partial
// writes and reads carry over to the next Step. A query ends in exactly one
// call of its completion: with the reply when it answers the question that
// was asked, else with an empty message.
#pragma once

#include "Core/Delegate.h"
#include "Network/DnsMessage.h"

#include <netinet/in.h>

#include <cstdint>
#include <string>

namespace Pelvane
{

using DnsCompletion = Delegate1<void, DnsMessage*>;

class DnsQuery
{
public:
    enum State
    {
        StateConnecting = 0,
        StateWaitingForLength = 1,
        StateWaitingForReply = 2,
        StateDone = 3,
    };

    // Polls that may fail in a row before the query gives up.
    static constexpr int kMaxPollErrors = 10;

    DnsQuery(const DnsMessage& message, const DnsCompletion& completion);
    ~DnsQuery();
    DnsQuery(const DnsQuery&) = delete;
    DnsQuery& operator=(const DnsQuery&) = delete;

    // Opens the socket and starts connecting; now and the phase time-out are
    // in milliseconds. False when the query failed at once (its completion
    // has then run).
    bool Start(const sockaddr_in& resolver, uint64_t now, uint64_t timeoutMs);

    // Moves the query on as far as the socket allows without waiting.
    void Step(uint64_t now);

    int GetState() const { return state; }

private:
    // Does one phase's socket work; true when the phase completed.
    bool Advance(uint64_t now);
    bool Receive(uint32_t wanted);
    void CompleteWithReply();
    void Fail(const char* why);
    void Finish();
    bool AnswersRequest(const DnsMessage& reply) const;

    DnsMessage request;
    DnsMessage response;
    DnsCompletion completion;
    int socket;
    int state;
    uint32_t replyLength;
    int selectErrors;
    uint64_t deadline;
    uint64_t timeout;
    int connectError;
    std::string outgoing;
    size_t sent;
    std::string incoming;
};

} // namespace Pelvane
