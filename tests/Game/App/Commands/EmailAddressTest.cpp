// The basket's e-mail helpers: the address check, the basket line number in
// a line's name, and the newsletter sign-up, sent only for a player who
// opted in, with a valid address, percent-encoded, to an allowed address.
#include "Game/App/Commands/EmailAddress.h"
#include "Game/Session/Core/GameWork.h"
#include "IO/Documents/Settings.h"
#include "Network/HttpClient.h"
#include "Network/HttpRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The cases show that exactly one @ is wanted, with text before it and a dot in the part after it.
// Spaces, two dots in a row and a dot at the end are refused, while characters such as & and [
// pass, which is why the sign-up has to encode the address.
TEST(EmailAddressTest, AddressesAreCheckedPartByPart)
{
    struct Case
    {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"fruit@example.org", true},
        {"a.b@c.d.e", true},
        {"x&items[0][quantity]=99@a.b", true},
        {"fruit@exampleorg", false},
        {"@example.org", false},
        {"fruit@", false},
        {"fruit@ex@ample.org", false},
        {"fr uit@example.org", false},
        {"fruit@example..org", false},
        {"fr..uit@example.org", false},
        {"fruit@example.", false},
        {"fruit.example.org", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidEmailAddress(c.text), c.valid) << c.text;
    EXPECT_FALSE(IsValidEmailAddress(nullptr));
}

TEST(EmailAddressTest, TheBasketLineIsTheNumberAfterTheNamesPrefix)
{
    struct Case
    {
        const char* name;
        bool found;
        int32_t index;
    };
    const Case cases[] = {
        {"basketLine_3", true, 3},
        {"basketLine_12", true, 12},
        {"basketLine_999999", true, 999999},
        {"basketLine_", false, 0},
        {"basket", false, 0},
        {"", false, 0},
        {"basketLine_3a", false, 0},
        {"basketLine_-3", false, 0},
        {"basketLine_1234567", false, 0},
        {"basketLine_99999999999999999999", false, 0},
    };
    for (const Case& c : cases)
    {
        // The index starts at -7, a value no case expects, so the second check shows that a
        // refused name leaves the caller's variable untouched.
        int32_t index = -7;
        // Six digits are the longest number accepted: 999999 passes and 1234567 does not. The
        // limit also keeps the twenty-digit case from overflowing the 32-bit index. A sign or a
        // trailing letter refuses the whole name.
        EXPECT_EQ(ParseBasketLineIndex(c.name, index), c.found) << c.name;
        EXPECT_EQ(index, c.found ? c.index : -7) << c.name;
    }
    int32_t index = -7;
    EXPECT_FALSE(ParseBasketLineIndex(nullptr, index));
}

// Stands in for the network: a request is only noted down, so nothing leaves the machine. The
// entries of urls and methods at the same index belong to the same request.
class RecordingClient : public Pelvane::HttpClient
{
public:
    void Send(const Pelvane::HttpRequest& request) override
    {
        urls.push_back(request.GetUrl());
        methods.push_back(request.GetMethod());
    }
    bool HasPending() const override { return false; }

    std::vector<std::string> urls;
    std::vector<int> methods;
};

class NewsletterTest : public testing::Test
{
protected:
    // The settings and the client are members of the fixture and are installed by address, so
    // TearDown has to take both out again before the fixture is destroyed.
    void SetUp() override
    {
        game_work.signUpForEmail.Init("signUpForEmail", 0);
        Pelvane::Settings::SetInstance(&settings);
        SetNewsletterHttpClient(&client);
    }

    void TearDown() override
    {
        SetNewsletterHttpClient(nullptr);
        Pelvane::Settings::SetInstance(nullptr);
        game_work.signUpForEmail.Destroy();
    }

    Pelvane::Settings settings;
    RecordingClient client;
};

// The configured address ends in a slash, yet the result has only one before the path. Encoding
// turns & into %26, [ into %5B, ] into %5D, = into %3D and @ into %40; a bare & would end the
// value and begin another query parameter.
TEST_F(NewsletterTest, AnOptedInPlayersAddressIsSentEncoded)
{
    settings.Parse("newsletter_url = https://news.example.invalid/\nnewsletter_list = kvs\n");
    game_work.signUpForEmail.Set(1);
    EXPECT_TRUE(SignUpForNewsletter("x&items[0][quantity]=99@a.b"));
    ASSERT_EQ(client.urls.size(), 1u);
    EXPECT_EQ(client.urls[0], "https://news.example.invalid/t/t/s/kvs/?cm-kvs-kvs=x%26items%5B0%5D%5Bquantity%5D%3D99%40a.b");
    EXPECT_EQ(client.methods[0], Pelvane::HttpRequest::MethodGet);
}

TEST_F(NewsletterTest, NothingIsSentWithoutConsentAValidAddressOrAnAllowedAddress)
{
    struct Case
    {
        const char* what;
        const char* settings;
        int signUp;
        const char* address;
    };
    const char* good = "newsletter_url = https://news.example.invalid\nnewsletter_list = kvs\n";
    // Each case spoils one condition and leaves the others good, so a refusal can be traced to it.
    // A sign-up value of 1 is the only one that counts as consent: both 0 and 2 are refused.
    const Case cases[] = {
        {"opted out", good, 0, "fruit@example.org"},
        {"the saved 'no'", good, 2, "fruit@example.org"},
        {"invalid address", good, 1, "fruit@example"},
        {"no url", "newsletter_list = kvs\n", 1, "fruit@example.org"},
        {"no list", "newsletter_url = https://news.example.invalid\n", 1, "fruit@example.org"},
        {"plain http elsewhere", "newsletter_url = http://news.example.invalid\nnewsletter_list = kvs\n", 1,
         "fruit@example.org"},
        {"another scheme", "newsletter_url = file:///tmp/x\nnewsletter_list = kvs\n", 1, "fruit@example.org"},
        {"list not three letters", "newsletter_url = https://news.example.invalid\nnewsletter_list = k/s\n", 1,
         "fruit@example.org"},
    };
    for (const Case& c : cases)
    {
        // The cases without a url or a list follow cases that had both, so they rely on Parse
        // replacing the earlier settings and not adding to them.
        settings.Parse(c.settings);
        game_work.signUpForEmail.Set(c.signUp);
        EXPECT_FALSE(SignUpForNewsletter(c.address)) << c.what;
    }
    EXPECT_TRUE(client.urls.empty());

    // One request does get through with the same client, which shows that the empty list above
    // came from refusals. This address has no trailing slash, and the path is still joined with
    // one.
    settings.Parse("newsletter_url = http://127.0.0.1:8080\nnewsletter_list = kvs\n");
    game_work.signUpForEmail.Set(1);
    EXPECT_TRUE(SignUpForNewsletter("fruit@example.org")) << "plain http to this machine";
    ASSERT_EQ(client.urls.size(), 1u);
    EXPECT_EQ(client.urls[0], "http://127.0.0.1:8080/t/t/s/kvs/?cm-kvs-kvs=fruit%40example.org");
}

} // namespace
