// Merchandise money and the store's choices: price texts read into cents,
// amounts shown with the locale's separator, the currency and language the
// store is asked for, and the categories the game shows.
#include "Game/Menus/Merch/MerchMoney.h"
#include "Game/Menus/Merch/ParvelleShop.h"
#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// The last comma or point acts as the decimal mark: "12,50" is 1250 cents, while in "1,234.56" the
// comma only groups thousands. Empty, non-numeric, negative and oversized texts are refused.
TEST(MerchMoney, PriceTextsAreReadIntoCents)
{
    const struct
    {
        const char* text;
        bool ok;
        int64_t cents;
    } cases[] = {
        {"12.50", true, 1250},
        {"12.5", true, 1250}, // tenths, not hundredths
        {"12", true, 1200},
        {"0.99", true, 99},
        {"12,50", true, 1250}, // a comma locale's own text reads back
        {"1,234.56", true, 123456},
        {" 3.99 ", true, 399},
        {"12.999", true, 1300}, // rounded to the cent
        {"12.994", true, 1299},
        {"", false, 0},
        {"abc", false, 0},
        {"-1.00", false, 0},
        {"99999999999999999", false, 0},
    };
    for (const auto& c : cases)
    {
        // Starts at a value no row expects, which proves that a refused text leaves the caller's
        // number untouched.
        int64_t cents = -7;
        EXPECT_EQ(MerchMoney::ParseCents(c.text, cents), c.ok) << c.text;
        EXPECT_EQ(cents, c.ok ? c.cents : -7) << c.text;
    }
}

TEST(MerchMoney, HundredsOfCentsCarryAndSumsStayExact)
{
    MerchMoney money;
    EXPECT_TRUE(money.Add("0.50"));
    EXPECT_TRUE(money.Add("0.50"));
    // 50 + 50 must carry into a whole unit, giving 100 cents and "1.00".
    EXPECT_EQ(money.GetCents(), 100);
    std::string text;
    money.Format(text);
    EXPECT_EQ(text, "1.00");

    // A hundred additions of ten cents, where a float sum drifts.
    MerchMoney dimes;
    for (int i = 0; i < 100; ++i)
        dimes.Add("0.10");
    dimes.Format(text, "$");
    EXPECT_EQ(text, "$ 10.00");
    // A text that is no price is refused and adds nothing, so the sum stays at 1000.
    EXPECT_FALSE(dimes.Add("free"));
    EXPECT_EQ(dimes.GetCents(), 1000);
}

TEST(MerchMoney, AmountsUseTheLocaleSeparator)
{
    EXPECT_EQ(MerchMoney::FormatCents(2899, "€"), "€ 28.99");
    // Without a symbol there is no leading space, and 5 cents are padded to two digits.
    EXPECT_EQ(MerchMoney::FormatCents(5), "0.05");
    // Switches the locale from here on; the checks above ran before it and so expect a point.
    PelvaneTest::CommaLocale comma;
    if (!comma.active)
        GTEST_SKIP() << "no decimal-comma locale on this machine";
    EXPECT_EQ(MerchMoney::FormatCents(2899, "€"), "€ 28,99");
    int64_t cents = 0;
    // A round trip: 1250 is written as "12,50" here and must read back as 1250.
    ASSERT_TRUE(MerchMoney::ParseCents(MerchMoney::FormatCents(1250), cents));
    EXPECT_EQ(cents, 1250);
}

TEST(MerchMoney, TheStoreShopsInItsOwnCurrenciesElseDollars)
{
    // The locale texts are three-letter codes, mostly followed by a space as the C library gives
    // them. The match is case-sensitive, so "eur " falls to dollars, as does a currency the store
    // lacks, such as JPY.
    const struct
    {
        const char* locale;
        const char* currency;
    } cases[] = {{"EUR ", "EUR"}, {"GBP ", "GBP"}, {"AUD", "AUD"}, {"HKD ", "HKD"}, {"CNY ", "CNY"},
                 {"USD ", "USD"}, {"JPY ", "USD"}, {"", "USD"},     {"eur ", "USD"}};
    for (const auto& c : cases)
        EXPECT_STREQ(PickMerchCurrency(c.locale), c.currency) << c.locale;
    // The "C" locale names no currency.
    EXPECT_STREQ(GetMerchCurrency(), "USD");
}

TEST(ParvelleShop, DeviceLanguagesMapToTheStoreLanguages)
{
    // The region can change the answer: "pt-PT" is "pt" but bare "pt" is "br", and "zh-Hant" is
    // "hk". Unlisted, empty and null languages become "en".
    const struct
    {
        const char* device;
        const char* store;
    } cases[] = {{"zh-Hans", "zh"}, {"zh-Hant", "hk"}, {"pt-PT", "pt"}, {"pt", "br"}, {"fr", "fr"},
                 {"ja", "ja"},      {"hk", "hk"},      {"de-AT", "en"}, {"nl", "en"}, {"", "en"},
                 {nullptr, "en"}};
    for (const auto& c : cases)
        EXPECT_STREQ(MapStoreLanguage(c.device), c.store) << (c.device != nullptr ? c.device : "null");
}

TEST(ParvelleShop, OnlyToyAndDeviceCategoriesAreShown)
{
    // A category counts when it contains one of the shown words anywhere, as "Big Plush Toys"
    // does.
    for (const char* shown : {"Plush", "Big Plush Toys", "iOS", "iPhone cases", "iPad"})
        EXPECT_TRUE(HasStoreCategory(shown)) << shown;
    // The match is case-sensitive, so "plush" and "IPHONE" are hidden. The list's type is spelled
    // out because it cannot be deduced from string literals mixed with nullptr.
    for (const char* hidden : std::initializer_list<const char*>{"plush", "T-Shirts", "IPHONE", "", nullptr})
        EXPECT_FALSE(HasStoreCategory(hidden)) << (hidden != nullptr ? hidden : "null");
}
