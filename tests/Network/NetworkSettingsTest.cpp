/*
 * Checks that the DNS and HTTP clients take their configuration from the installed Settings
 * instance, and what they do when a value is absent or unusable. ScopedSettings parses a text and
 * installs it, the client under test is then created or configured, and the instance is removed at
 * the end of the scope. One test sends a real query to a resolver on the loopback interface, and
 * ReplyCounter records what comes back.
 */
#include "support/Peers/LoopbackDnsResolver.h"

#include "IO/Documents/Settings.h"
#include "Network/DnsClient.h"
#include "Network/HttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace Pelvane
{
namespace
{

// Installs settings parsed from text for the scope of a test.
class ScopedSettings
{
public:
    // Installs a pointer to its own member, so the object must outlive the code that reads the
    // settings. The destructor clears the instance instead of restoring an earlier one, so these
    // scopes must not be nested.
    explicit ScopedSettings(const std::string& text)
    {
        settings.Parse(text.c_str());
        Settings::SetInstance(&settings);
    }
    ~ScopedSettings() { Settings::SetInstance(nullptr); }

private:
    Settings settings;
};

struct ReplyCounter
{
    int calls = 0;
    size_t answers = 0;
    // Reads the message without a null check, so a failed query too has to deliver a message, one
    // with no answers.
    void OnReply(DnsMessage* message)
    {
        ++calls;
        answers = message->answers.size();
    }
};

DnsMessage TxtQuestion()
{
    DnsMessage message;
    message.flags = DnsMessage::kFlagRecursionDesired;
    DnsQuestion& question = message.AddQuestion();
    question.name = "config.example.org";
    question.type = DnsMessage::kTypeTxt;
    question.dnsClass = DnsMessage::kClassIn;
    return message;
}

TEST(NetworkSettings, DnsClientWithoutAResolverFailsEachQueryAtOnce)
{
    DnsClient client;
    EXPECT_FALSE(client.HasResolver());
    ReplyCounter counter;
    // With no resolver the completion runs before Query returns; no Update is needed.
    client.Query(TxtQuestion(), DnsCompletion(&counter, &ReplyCounter::OnReply));
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(counter.answers, 0u);
    EXPECT_FALSE(client.HasPending());
}

TEST(NetworkSettings, DnsClientTakesItsResolverFromTheSettings)
{
    LoopbackDnsResolver resolver(LoopbackDnsResolver::Answer);
    ScopedSettings settings("dns_resolver_address = 127.0.0.1\ndns_resolver_port = " +
                            std::to_string(resolver.GetPort()) + "\n");
    DnsClient client;
    ASSERT_TRUE(client.ConfigureFromSettings());
    ReplyCounter counter;
    client.Query(TxtQuestion(), DnsCompletion(&counter, &ReplyCounter::OnReply));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The reply is collected by Update, so the test has to keep calling it. The deadline turns a
    // lost reply into a failed expectation instead of an endless loop.
    while (client.HasPending() && std::chrono::steady_clock::now() < limit)
    {
        client.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(counter.answers, 1u);
}

TEST(NetworkSettings, DnsClientRefusesSettingsThatNameNoResolver)
{
    // Ports 0 and 65536 lie just outside the usable range of 1 to 65535.
    const char* const cases[] = {
        "",                                                     // no address
        "dns_resolver_address = resolver.example.org\n",        // not an IPv4 address
        "dns_resolver_address = 127.0.0.1\ndns_resolver_port = 0\n",
        "dns_resolver_address = 127.0.0.1\ndns_resolver_port = 65536\n",
    };
    for (const char* text : cases)
    {
        ScopedSettings settings(text);
        DnsClient client;
        EXPECT_FALSE(client.ConfigureFromSettings()) << text;
        EXPECT_FALSE(client.HasResolver()) << text;
    }
}

TEST(NetworkSettings, HttpResponseCapComesFromTheSettings)
{
    {
        // The settings must be in place before Create, and the inner scope removes them before the
        // next ones are installed.
        ScopedSettings settings("http_max_response_bytes = 4096\n");
        std::unique_ptr<HttpClient> client(HttpClient::Create());
        EXPECT_EQ(client->GetMaxResponseSize(), 4096u);
    }
    // A missing value, zero and a word that is no number lead to the default cap, not to a cap of
    // zero or to none.
    for (const char* text : {"", "http_max_response_bytes = 0\n", "http_max_response_bytes = lots\n"})
    {
        ScopedSettings settings(text);
        std::unique_ptr<HttpClient> client(HttpClient::Create());
        EXPECT_EQ(client->GetMaxResponseSize(), HttpClient::kDefaultMaxResponseSize) << text;
    }
}

} // namespace
} // namespace Pelvane
