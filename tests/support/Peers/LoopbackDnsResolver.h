// A DNS-over-TCP resolver on 127.0.0.1 and a free port, for tests. It
// answers each TXT question with "hello", or misbehaves as its mode says; or,
// once given a table, answers TXT questions from it: the entry of the asked
// owner name (case and a final dot aside) as one TXT record with its TTL, and
// a reply without records for a name the table lacks (a gap).
#pragma once

#include "Network/DnsMessage.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

    struct TxtEntry
    {
        std::string owner;
        std::string text; // at most 255 bytes: one character string
        uint32_t ttl = 60;
    };

    explicit LoopbackDnsResolver(Mode mode = Answer);
    ~LoopbackDnsResolver();

    // Answers from the table from now on (Answer mode).
    void SetTable(const std::vector<TxtEntry>& entries);
    // Questions read so far.
    int GetQuestionCount() const { return questionCount.load(); }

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
    std::atomic<int> questionCount{0};
    std::mutex tableMutex;
    bool hasTable = false;
    std::vector<TxtEntry> table;
    std::thread thread;
};

} // namespace Pelvane
