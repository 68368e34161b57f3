/*
 * Checks how Settings turns key and value text into typed values, and how environment variables,
 * the program's name, the mounted file system and the process-wide instance affect the result.
 * Text enters through Parse or Load, and the getters then answer with the variable, the parsed
 * value or the caller's fallback. Much of the state touched here belongs to the whole process, so
 * the tests undo their changes before they end.
 */
#include "IO/Documents/Settings.h"

#include "Core/Shell/ProgramName.h"
#include "IO/Saving/SaveFolderTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace Pelvane;

namespace
{

// Sets an environment variable for the scope of a test.
class ScopedEnvironment
{
public:
    // Keeps the pointer and not a copy, so the name must outlive the object, as the string
    // literals below do. The last argument of setenv makes it overwrite a variable that is already
    // set.
    ScopedEnvironment(const char* name, const char* value) : name(name) { ::setenv(name, value, 1); }
    ~ScopedEnvironment() { ::unsetenv(name); }

private:
    const char* name;
};

} // namespace

TEST(Settings, ReadsTypedValuesWithFallbacks)
{
    Settings settings;
    // "big" has 20 digits and fits no 64-bit integer, and "half" starts like a number but has a
    // letter behind it. Both must count as unreadable rather than be clamped or cut to 4.
    settings.Parse("name = value // comment\n"
                   "count = 42\n"
                   "negative = -7\n"
                   "big = 99999999999999999999\n"
                   "half = 4x\n"
                   "on = TRUE\n"
                   "off = no\n"
                   "maybe = perhaps\n");
    EXPECT_STREQ(settings.GetString("name").CStr(), "value");
    EXPECT_STREQ(settings.GetString("missing", "fallback").CStr(), "fallback");
    EXPECT_STREQ(settings.GetString("Name", "exact keys").CStr(), "exact keys");

    struct IntCase
    {
        const char* key;
        int64_t expected;
    };
    // The fallback 5 is none of the numbers in the text, so a result of 5 can only mean that the
    // value was refused or absent.
    const IntCase ints[] = {{"count", 42}, {"negative", -7}, {"big", 5}, {"half", 5}, {"name", 5}, {"missing", 5}};
    for (const IntCase& c : ints)
        EXPECT_EQ(settings.GetInt(c.key, 5), c.expected) << c.key;

    // For "on" and "off" the fallback is the opposite of the expected answer, so these pass only
    // if the word itself was understood.
    EXPECT_TRUE(settings.GetBool("on", false));
    EXPECT_FALSE(settings.GetBool("off", true));
    EXPECT_TRUE(settings.GetBool("maybe", true));
    EXPECT_FALSE(settings.GetBool("missing", false));
}

TEST(Settings, EnvironmentOverridesTheFile)
{
    EXPECT_STREQ(Settings::EnvironmentName("dns.resolver-port").CStr(), "PELVANE_DNS_RESOLVER_PORT");
    EXPECT_STREQ(Settings::EnvironmentName("Key2").CStr(), "PELVANE_KEY2");

    Settings settings;
    settings.Parse("dns.resolver-port = 53\n");
    // Set after Parse and still preferred, 5353 over 53, so the variable is consulted when a value
    // is asked for.
    ScopedEnvironment port("PELVANE_DNS_RESOLVER_PORT", "5353");
    ScopedEnvironment only("PELVANE_ONLY_IN_ENVIRONMENT", "yes");
    EXPECT_EQ(settings.GetInt("dns.resolver-port", 0), 5353);
    EXPECT_TRUE(settings.GetBool("only_in_environment", false));
}

// The variables carry the name the program gave itself, and only a name fit
// for a variable and a folder is taken.
TEST(Settings, TheProgramsNameStartsItsVariables)
{
    ASSERT_TRUE(SetProgramName("Fruit-Bowl2"));
    EXPECT_STREQ(Settings::EnvironmentName("dns_resolver_port").CStr(), "FRUIT_BOWL2_DNS_RESOLVER_PORT");
    EXPECT_STREQ(ProgramId(), "fruit-bowl2");
    EXPECT_STREQ(ProgramTitle(), "Fruit-Bowl2");
    // The list below holds a pointer into this string, so it has to live as long as the loop.
    const std::string tooLong(64, 'a');
    for (const char* refused : {"", "a/b", "two words", "..", "x$(id)", tooLong.c_str()})
    {
        EXPECT_FALSE(SetProgramName(refused)) << refused;
        EXPECT_STREQ(ProgramEnvironmentPrefix(), "FRUIT_BOWL2_") << refused;
    }
    // The name is shared by the process, and other tests expect variables that start with
    // PELVANE_.
    ASSERT_TRUE(SetProgramName("Pelvane"));
}

using SettingsFileTest = SaveFolderTest;

TEST_F(SettingsFileTest, ValuesAreNeverLogged)
{
    Settings settings;
    settings.Parse("secret_key = hunter2-not-a-number\n");
    EXPECT_EQ(settings.GetInt("secret_key", 1), 1);
    EXPECT_TRUE(settings.GetBool("secret_key", true));
    // Finding the key proves that a message was logged at all; without it the missing value would
    // prove nothing.
    EXPECT_NE(AllLines().find("secret_key"), std::string::npos);
    EXPECT_EQ(AllLines().find("hunter2"), std::string::npos);
}

TEST_F(SettingsFileTest, LoadsThroughTheFileLayerAndKeepsValuesWhenMissing)
{
    WriteText("Config/settings.cfg", "answer = 42\n");
    Settings settings;
    EXPECT_FALSE(settings.IsLoaded());
    ASSERT_TRUE(settings.Load());
    EXPECT_TRUE(settings.IsLoaded());
    EXPECT_EQ(settings.GetInt("answer", 0), 42);
    EXPECT_FALSE(settings.Load("Config/missing.cfg"));
    EXPECT_EQ(settings.GetInt("answer", 0), 42);
}

TEST_F(SettingsFileTest, TheProcessInstanceCanBeReplaced)
{
    Settings replacement;
    replacement.Parse("answer = 7\n");
    Settings::SetInstance(&replacement);
    EXPECT_EQ(&Settings::GetInstance(), &replacement);
    EXPECT_EQ(Settings::GetInstance().GetInt("answer", 0), 7);
    // The replacement is a local object, so it must be taken out before it goes out of scope.
    Settings::SetInstance(nullptr);
    EXPECT_NE(&Settings::GetInstance(), &replacement);
}

TEST(SettingsDataFile, HoldsTheValuesTheEngineWasBuiltWith)
{
    FileSystemRegistry::GetInstance().UnmountAll();
    auto* data = new NativeFileSystem();
    data->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
    FileSystemRegistry::GetInstance().Mount(data, 0, 0);
    Settings settings;
    ASSERT_TRUE(settings.Load());
    FileSystemRegistry::GetInstance().UnmountAll();

    EXPECT_STREQ(settings.GetString("dns_resolver_address").CStr(), "8.8.8.8");
    EXPECT_EQ(settings.GetInt("dns_resolver_port", 0), 53);
    // This is 67108864; the fallback 0 makes an absent key fail.
    EXPECT_EQ(settings.GetInt("http_max_response_bytes", 0), 64 * 1024 * 1024);
}
