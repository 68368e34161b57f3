/*
 * Runs a DnsClient against a resolver on the loopback address and checks that a query ends in one
 * completion, carrying the answer or, on failure, an empty message. A test sets the client's
 * resolver, hands Query a question and a ReplyRecorder's OnReply, then calls Update until
 * HasPending turns false, since sending and receiving advance there. The timeout test replaces the
 * client's clock with a fake one that it moves by hand.
 */
#include "support/Peers/LoopbackDnsResolver.h"

#include "Network/DnsClient.h"
#include "Network/DnsTxtRecord.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace Pelvane
{
namespace
{

// Counts completions, so that a second one would show, and keeps a copy of the message for checks
// made after the callback has returned.
struct ReplyRecorder
{
    int calls = 0;
    DnsMessage reply;

    void OnReply(DnsMessage* message)
    {
        ++calls;
        reply = *message;
    }
};

DnsMessage TxtQuestion(const char* name)
{
    // The id stays as the new message has it; the lookup test expects the same id in the reply.
    DnsMessage message;
    message.flags = DnsMessage::kFlagRecursionDesired;
    DnsQuestion& question = message.AddQuestion();
    question.name = name;
    question.type = DnsMessage::kTypeTxt;
    question.dnsClass = DnsMessage::kClassIn;
    return message;
}

// Updates the client until it has nothing pending (or a generous wall-clock
// limit passes, which fails the test).
void RunUntilIdle(DnsClient& client)
{
    // Well above the client's own four-second timeout, so a lost reply ends as a failed completion
    // before this limit is reached.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (client.HasPending() && std::chrono::steady_clock::now() < limit)
    {
        client.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(client.HasPending());
}

// Milliseconds that FakeClock reports. The value outlives a test, so a test sets it before its
// first Query.
uint64_t fakeNow = 0;
uint64_t FakeClock()
{
    return fakeNow;
}

TEST(DnsClient, TxtLookupAgainstLoopbackResolver)
{
    for (LoopbackDnsResolver::Mode mode : {LoopbackDnsResolver::Answer, LoopbackDnsResolver::AnswerInBits})
    {
        LoopbackDnsResolver resolver(mode);
        DnsClient client;
        ASSERT_TRUE(client.SetResolver("127.0.0.1", resolver.GetPort()));
        ReplyRecorder recorder;
        const DnsMessage question = TxtQuestion("config.example.org");
        client.Query(question, DnsCompletion(&recorder, &ReplyRecorder::OnReply));
        EXPECT_EQ(recorder.calls, 0); // completions run only from Update
        RunUntilIdle(client);

        ASSERT_EQ(recorder.calls, 1) << mode;
        EXPECT_EQ(recorder.reply.id, question.id);
        ASSERT_EQ(recorder.reply.answers.size(), 1u) << mode;
        DnsTxtRecord txt;
        txt.SetRecord(&recorder.reply.answers[0]);
        std::string text;
        ASSERT_TRUE(txt.GetText(text));
        EXPECT_EQ(text, "hello");
    }
}

// Replies that do not answer the question asked are failures: one
// completion, no records.
TEST(DnsClient, RepliesNotMatchingTheQuestionFail)
{
    for (LoopbackDnsResolver::Mode mode : {LoopbackDnsResolver::WrongId, LoopbackDnsResolver::NotAResponse,
                                           LoopbackDnsResolver::ErrorCode, LoopbackDnsResolver::OtherQuestion,
                                           LoopbackDnsResolver::ShortReply})
    {
        LoopbackDnsResolver resolver(mode);
        DnsClient client;
        ASSERT_TRUE(client.SetResolver("127.0.0.1", resolver.GetPort()));
        ReplyRecorder recorder;
        client.Query(TxtQuestion("config.example.org"), DnsCompletion(&recorder, &ReplyRecorder::OnReply));
        RunUntilIdle(client);
        // The recorder's reply starts out empty, so only this count shows that the completion ran.
        EXPECT_EQ(recorder.calls, 1) << mode;
        EXPECT_TRUE(recorder.reply.answers.empty()) << mode;
        EXPECT_TRUE(recorder.reply.questions.empty()) << mode;
    }
}

TEST(DnsClient, NoResolverListeningFailsOnce)
{
    uint16_t port = 0;
    {
        LoopbackDnsResolver closed(LoopbackDnsResolver::Answer);
        // Read while the resolver still exists; the closing brace destroys it before the client
        // sends anything to that port.
        port = closed.GetPort();
    }
    DnsClient client;
    ASSERT_TRUE(client.SetResolver("127.0.0.1", port));
    ReplyRecorder recorder;
    client.Query(TxtQuestion("a.b"), DnsCompletion(&recorder, &ReplyRecorder::OnReply));
    RunUntilIdle(client);
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_TRUE(recorder.reply.answers.empty());
}

TEST(DnsClient, SilentResolverFailsFourSecondsAfterTheSend)
{
    LoopbackDnsResolver resolver(LoopbackDnsResolver::Silent);
    DnsClient client;
    ASSERT_TRUE(client.SetResolver("127.0.0.1", resolver.GetPort()));
    client.SetClock(&FakeClock);
    ReplyRecorder recorder;

    // A timeout counted from this Query would end at 5000, and the updates at 7000 below would
    // already report the failure.
    fakeNow = 1000;
    client.Query(TxtQuestion("a.b"), DnsCompletion(&recorder, &ReplyRecorder::OnReply));
    // The send happens two (fake) seconds later, so its deadline is 7000.
    fakeNow = 3000;
    // Wall-clock time, because the fake clock stands at 3000 for the whole loop.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!resolver.HasQuestion() && std::chrono::steady_clock::now() < limit)
    {
        client.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(resolver.HasQuestion());

    // 3000 + 4000: a query exactly at its deadline is still pending, however often Update runs.
    fakeNow = 7000;
    for (int i = 0; i < 5; ++i)
    {
        client.Update();
    }
    EXPECT_EQ(recorder.calls, 0);
    EXPECT_TRUE(client.HasPending());

    fakeNow = 7001;
    client.Update();
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_FALSE(client.HasPending());
    // A finished query is forgotten; another Update must not complete it again.
    client.Update();
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_TRUE(recorder.reply.answers.empty());
}

TEST(DnsClient, SettingsRefuseBadResolverAndUnwritableQuestionsFailAtOnce)
{
    DnsClient client;
    EXPECT_FALSE(client.SetResolver("not an address", 53));
    EXPECT_FALSE(client.SetResolver(nullptr, 53));
    // A valid resolver, so that the failure below comes from the name alone.
    ASSERT_TRUE(client.SetResolver("127.0.0.1", 53));

    ReplyRecorder recorder;
    // A label holds at most 63 bytes, so 70 cannot be written. The completion runs inside Query
    // itself, without any Update.
    client.Query(TxtQuestion((std::string(70, 'x') + ".org").c_str()), DnsCompletion(&recorder, &ReplyRecorder::OnReply));
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_FALSE(client.HasPending());
}

} // namespace
} // namespace Pelvane
