// A DNS-over-TCP resolver on 127.0.0.1 and a free port, for tests. It
// answers each TXT question with "hello", or misbehaves as its mode says.
#pragma once

#include "Network/DnsMessage.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace Pelvane
{

class LoopbackDnsResolver
{
public:
    enum Mode
    {
        Answer,        // a correct reply
        AnswerInBits,  // a correct reply written a few bytes at a time
        WrongId,       // the reply carries another id
        NotAResponse,  // the response bit is clear
        ErrorCode,     // RCODE 3 (no such name)
        OtherQuestion, // the reply answers a different name
        ShortReply,    // announces more bytes than it sends, then closes
        Silent,        // reads the question and never answers
    };

    explicit LoopbackDnsResolver(Mode mode);
    ~LoopbackDnsResolver();

    uint16_t GetPort() const { return port; }
    // True once a whole question has been read.
    bool HasQuestion() const { return questionRead.load(); }

private:
    void Serve();
    bool ReadQuestion(int connection, DnsMessage& question);
    void Reply(int connection, const DnsMessage& question);

    Mode mode;
    int listener;
    uint16_t port;
    std::atomic<bool> stopping;
    std::atomic<bool> questionRead;
    std::thread thread;
};

} // namespace Pelvane
