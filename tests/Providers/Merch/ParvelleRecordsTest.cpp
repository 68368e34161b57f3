// The catalogue records: money read exactly in hundredths, promotion prices,
// and the reading of a catalogue document.
#include "Providers/Merch/ParvelleCatalogue.h"
#include "Services/Merch/ParvelleMoney.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Pelvane;

namespace
{

// Checks the money, promotion and catalogue code on text alone, with no store, server or save
// folder. Fixture loads a catalogue from the source tree and Read turns its text into a
// ParvelleCatalogueSet, first through Parse and then through the set's own Read. The money and
// promotion tests work from tables of input and expected result. The catalogue tests use the
// r1.json fixture or small inline documents, each built so that one rule decides the outcome.
std::string Fixture(const std::string& name)
{
    std::ifstream in(std::string(PELVANE_SOURCE_DIR) + "/tests/fixtures/merch/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string json = text.str();
    // Each 8-character placeholder becomes an absolute http address, because images without a
    // usable address are dropped on reading. Searching again from the start ends, since the
    // replacement does not contain the placeholder.
    for (size_t at = json.find("{{BASE}}"); at != std::string::npos; at = json.find("{{BASE}}"))
        json.replace(at, 8, "http://shop.test/");
    return json;
}

ParvelleCatalogueSet Read(const std::string& json)
{
    Json::Value document;
    // A failed parse is recorded but does not stop the helper, so the caller still gets a set to
    // check.
    EXPECT_TRUE(ParvelleCatalogue::Parse(json, document));
    ParvelleCatalogueSet set;
    set.Read(document);
    return set;
}

} // namespace

TEST(ParvelleMoneyTest, DecimalTextsAreReadAsExactHundredths)
{
    // Digits past the hundredths are rounded: "0.125" is 12.5 hundredths and gives 13, while
    // "0.124" gives 12. The sixteen nines would still fit in an int64_t after multiplying by 100,
    // so the parser's own limit is tighter than the type's.
    const struct
    {
        const char* text;
        bool ok;
        int64_t cents;
    } cases[] = {
        {"12.5", true, 1250},   {"28.99", true, 2899}, {"12.05", true, 1205}, {"0.1", true, 10},
        {"-10", true, -1000},   {".5", true, 50},      {" 7 ", true, 700},    {"0.125", true, 13},
        {"0.124", true, 12},    {"100", true, 10000},  {"", false, 0},        {"abc", false, 0},
        {"1.2.3", false, 0},    {"1,50", false, 0},    {"-", false, 0},       {"9999999999999999", false, 0},
    };
    for (const auto& c : cases)
    {
        // The -7 is a marker no row expects as a result: a refused text must leave the output
        // variable as it was.
        int64_t cents = -7;
        EXPECT_EQ(ParseCents(c.text, cents), c.ok) << c.text;
        EXPECT_EQ(cents, c.ok ? c.cents : -7) << c.text;
    }
    EXPECT_EQ(FormatCents(1000), "10.00");
    EXPECT_EQ(FormatCents(5), "0.05");
    // The whole part of -50 hundredths is 0 and carries no sign, so the minus has to be written
    // separately.
    EXPECT_EQ(FormatCents(-50), "-0.50");
    EXPECT_EQ(FormatCents(289999), "2899.99");
}

TEST(ParvellePromotionTest, DiscountedPricesAreComputedInHundredths)
{
    auto percentage = [](const char* value) {
        ParvellePromotion promotion;
        promotion.SetDiscountKind(ParvellePromotion::DiscountPercentage);
        promotion.SetDiscountValue(value);
        return promotion;
    };
    // The amount off or fixed price comes from the promotion's entry for the selected currency,
    // not from SetDiscountValue.
    auto priced = [](int kind, const char* amount) {
        ParvellePromotion promotion;
        promotion.SetDiscountKind(kind);
        promotion.AddPrice("USD", amount, "$");
        promotion.SetLanguageAndCurrency("en", "USD");
        return promotion;
    };
    // A discount stays between nothing and the full price: 150 percent or 30.00 off stops at 0.00,
    // and -10 percent changes nothing. A plain case is 20 percent of 1250 hundredths, 250 off,
    // giving 10.00. An unknown kind such as 7 keeps the price, and a text that is no price comes
    // back unchanged.
    const struct
    {
        ParvellePromotion promotion;
        const char* price;
        const char* expected;
    } cases[] = {
        {percentage("150"), "20.00", "0.00"},
        {percentage("-10"), "20.00", "20.00"},
        {percentage("20"), "12.5", "10.00"},
        {percentage("12.5"), "28.99", "25.37"}, // 3.62375 off, rounded to 3.62
        {percentage("33.33"), "0.03", "0.02"},  // 0.009999 off, rounded to 0.01
        {percentage(""), "9.99", "9.99"},
        {priced(ParvellePromotion::DiscountAmountOff, "30.00"), "28.99", "0.00"},
        {priced(ParvellePromotion::DiscountAmountOff, "5"), "28.99", "23.99"},
        {priced(ParvellePromotion::DiscountFixedPrice, "9.99"), "28.99", "9.99"},
        {priced(7, "1.00"), "28.99", "28.99"},
        {percentage("20"), "not a price", "not a price"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.promotion.GetDiscountedPrice(c.price), c.expected)
            << "kind " << c.promotion.GetDiscountKind() << " price " << c.price;

    // The hundredths form reports an unknown kind by returning false, where GetDiscountedPrice
    // hands back the price it was given.
    int64_t cents = 0;
    EXPECT_TRUE(percentage("20").GetDiscountedCents(1250, cents));
    EXPECT_EQ(cents, 1000);
    EXPECT_FALSE(priced(7, "1.00").GetDiscountedCents(1250, cents));
}

TEST(ParvelleCatalogueTest, ReadsProductsPromotionsAndGlobalTexts)
{
    ParvelleCatalogueSet set = Read(Fixture("r1.json"));
    ASSERT_EQ(set.products.size(), 3u);

    ParvelleProduct& peach = set.products[0];
    // Getters called without an argument follow this choice, so the price is the euro one. An
    // explicit "en" or "USD" overrides it for that call only.
    peach.SetLanguageAndCurrency("fr", "EUR");
    EXPECT_EQ(peach.GetProductId(), "P100");
    EXPECT_EQ(peach.GetRange(), "Plush");
    EXPECT_EQ(peach.GetName(), "Pêche en peluche");
    EXPECT_EQ(peach.GetName("en"), "Peach Plush");
    EXPECT_EQ(peach.GetLongDescription(), "");
    EXPECT_EQ(peach.GetPrice(), "24.5");
    EXPECT_EQ(peach.GetCurrencySymbol(), "€");
    EXPECT_EQ(peach.GetPrice("USD"), "28.99");
    ASSERT_EQ(peach.GetCategoryCount(), 2);
    EXPECT_STREQ(peach.GetCategory(1), "Toys");
    // Indices outside 0 to count - 1 give null, below as well as above.
    EXPECT_EQ(peach.GetCategory(-1), nullptr);
    EXPECT_EQ(peach.GetCategory(2), nullptr);
    EXPECT_EQ(peach.GetImageCount(), 2);
    EXPECT_EQ(peach.GetImage(2), nullptr);

    // A single text or object is read like a one-entry array; "values"
    // stands in for "fields"; entries that are not texts are skipped, and
    // a currency entry whose price is not a text is left out.
    EXPECT_EQ(set.products[1].GetName("en"), "Bomb Plush");
    EXPECT_STREQ(set.products[1].GetCategory(0), "Plush");
    EXPECT_EQ(set.products[1].GetPrice("USD"), "12.5");
    EXPECT_EQ(set.products[2].GetImageCount(), 1);
    EXPECT_EQ(set.products[2].GetPrice("USD"), "");
    EXPECT_EQ(set.products[2].GetText("count", "en"), "");

    EXPECT_EQ(set.globals.GetText("cart_checkout_note", "en"), "Ships in a week.");
    EXPECT_EQ(set.globals.GetText("offers_crate_title", "fr"), "Promos");

    ASSERT_EQ(set.promotions.size(), 3u);
    const ParvellePromotion& first = set.promotions[0];
    EXPECT_TRUE(first.IsActive());
    EXPECT_EQ(first.GetDiscountKind(), ParvellePromotion::DiscountPercentage);
    // The percentage is held in hundredths too: 20 percent is 2000.
    EXPECT_EQ(first.GetDiscountValue(), 2000);
    EXPECT_EQ(first.GetText("item_emblem_title", "en"), "20% off");
    // A text entry, an object followed inward to its text, and an entry
    // without any text, which adds nothing.
    ASSERT_EQ(first.GetImageCount(), 2);
    EXPECT_STREQ(first.GetImage(1), "http://shop.test/images/shared.png");
    // isActive "1" with isCurrentOffer "0" is inactive.
    EXPECT_FALSE(set.promotions[1].IsActive());
    EXPECT_EQ(set.promotions[1].GetDiscountKind(), ParvellePromotion::DiscountAmountOff);
    EXPECT_EQ(set.promotions[2].GetDiscountKind(), ParvellePromotion::DiscountFixedPrice);

    // The index lists each product's promotions in index order.
    EXPECT_EQ(set.promotionsByProduct["P100"], (std::vector<int>{0, 1}));
    EXPECT_EQ(set.promotionsByProduct["P200"], (std::vector<int>{1, 2}));
    // Asked with contains, because operator[] would add an empty entry for P900. A product without
    // promotions has no entry at all.
    EXPECT_FALSE(set.promotionsByProduct.contains("P900"));
}

TEST(ParvelleCatalogueTest, PromotionsNeedGlobalFields)
{
    // One promotion is spliced into four documents that differ only in "globals". An empty
    // "fields" object is enough to keep it; without "fields", with an array around it, or with no
    // "globals", the promotion is dropped.
    const std::string promotion =
        R"("promotion": {"@attributes": {"isActive": "1", "isCurrentOffer": "1"}, "products": {"product": "P1"}})";
    EXPECT_EQ(Read(R"({"promotions": {"globals": {"fields": {}}, )" + promotion + "}}").promotions.size(), 1u);
    EXPECT_TRUE(Read(R"({"promotions": {"globals": {}, )" + promotion + "}}").promotions.empty());
    EXPECT_TRUE(Read(R"({"promotions": {"globals": [{"fields": {}}], )" + promotion + "}}").promotions.empty());
    EXPECT_TRUE(Read(R"({"promotions": {)" + promotion + "}}").promotions.empty());
    // Without "@attributes" a promotion is inactive.
    const ParvelleCatalogueSet bare = Read(R"({"promotions": {"globals": {"fields": {}}, "promotion": {"promotionID": "X"}}})");
    // The promotion is still kept in the list; only its activity depends on the attributes.
    ASSERT_EQ(bare.promotions.size(), 1u);
    EXPECT_FALSE(bare.promotions[0].IsActive());
}

TEST(ParvelleCatalogueTest, BoundsAndNames)
{
    Json::Value document;
    // Nesting is accepted up to 64 levels and refused at 65.
    EXPECT_TRUE(ParvelleCatalogue::Parse(std::string(64, '[') + std::string(64, ']'), document));
    EXPECT_FALSE(ParvelleCatalogue::Parse(std::string(65, '[') + std::string(65, ']'), document));
    // This is well-formed JSON whose wrapping adds 9 bytes to kMaxBytes, so only the size limit
    // can refuse it.
    EXPECT_FALSE(ParvelleCatalogue::Parse("{\"a\": \"" + std::string(ParvelleCatalogue::kMaxBytes, 'x') + "\"}", document));
    EXPECT_FALSE(ParvelleCatalogue::Parse("{\"items\": ", document));
    // Items of the wrong type read as nothing.
    EXPECT_TRUE(Read(R"({"items": "none", "promotions": 3})").products.empty());
    EXPECT_TRUE(Read(R"({"items": {"item": [1, "x", null]}})").products.empty());

    for (const char* clean : {"r1", "2024-06-01_a.b", "peach.png", "A"})
        EXPECT_TRUE(ParvelleCatalogue::IsCleanName(clean)) << clean;
    // Single dots are fine, but two in a row are refused anywhere in a name, as are separators,
    // spaces, '?', '%' and non-ASCII letters. The length limit is 64.
    for (const char* unclean : {"", "..", "../x", "a..b", "a/b", "a\\b", "x y", "passwd?x=1", "%2e%2e", "é"})
        EXPECT_FALSE(ParvelleCatalogue::IsCleanName(unclean)) << unclean;
    EXPECT_FALSE(ParvelleCatalogue::IsCleanName(std::string(65, 'a')));
    EXPECT_TRUE(ParvelleCatalogue::IsCleanName(std::string(64, 'a')));
    EXPECT_EQ(ParvelleCatalogue::GetFileNameFromPath("http://h/a\\b/c.png"), "c.png");
    EXPECT_EQ(ParvelleCatalogue::GetFileNameFromPath("c.png"), "c.png");

    // Images the store could not fetch or name are left out as they are read.
    const ParvelleCatalogueSet set = Read(R"({"items": {"item": {"productImages": {"imageGroup": {"images": {"image": [
        "file:///etc/passwd", "http://h/images/..", "ftp://h/a.png", "http://h/images/ok.png", "https://h/x/%2e%2e"]}}}}}})");
    // Two of the five addresses fail on their scheme, file and ftp, and two on their last part,
    // ".." and "%2e%2e". Only ok.png is left, and the product itself survives.
    ASSERT_EQ(set.products.size(), 1u);
    ASSERT_EQ(set.products[0].GetImageCount(), 1);
    EXPECT_STREQ(set.products[0].GetImage(0), "http://h/images/ok.png");
}
