// The merchandise catalogue of 500 products and 50 promotions: applying it
// (parse within the bounds, read every product, promotion and text, build
// the promotion index) against jsoncpp's parse of the same text alone; and
// finding the promotion of every product through the index against a scan
// of every promotion's product list.
#include "Providers/Merch/ParvelleCatalogue.h"

#include <benchmark/benchmark.h>
#include <json/reader.h>

#include <memory>
#include <string>

using namespace Pelvane;

namespace
{

// Products and promotions belong together: 50 x 10 = 500, so each product is in exactly one
// promotion. With more promotions, or more products in each, some would name ids that no item has.
constexpr int kProducts = 500;
constexpr int kPromotions = 50;
constexpr int kProductsPerPromotion = 10;

// Gives P1000 to P1499 for the catalogue. Starting at 1000 keeps all ids the same length, up to
// product 8999. Items and promotions both take their ids from here, which is what makes them
// match.
std::string Id(int product)
{
    return "P" + std::to_string(1000 + product);
}

const std::string& CatalogueText()
{
    // Built on the first call and kept. The benchmarks fetch it before their loops, so putting the
    // text together is never timed.
    static const std::string text = [] {
        std::string json = "{\"items\": {\"item\": [";
        for (int i = 0; i < kProducts; ++i)
        {
            // The comma goes before each item except the first, as JSON allows none after the
            // last.
            json += i > 0 ? "," : "";
            json += "{\"range\": \"Plush\", \"productID\": \"" + Id(i) + "\",";
            json += "\"categories\": {\"category\": [\"Plush\", \"Toys\"]},";
            json += "\"productImages\": {\"imageGroup\": {\"images\": {\"image\": [\"https://shop.test/images/p" +
                    std::to_string(i) + "a.png\", \"https://shop.test/images/p" + std::to_string(i) + "b.png\"]}}},";
            json += "\"currencies\": {\"currency\": [{\"name\": \"USD\", \"price\": \"28.99\", \"symbol\": \"$\"},"
                    "{\"name\": \"EUR\", \"price\": \"24.50\", \"symbol\": \"E\"}]},";
            json += "\"strings\": {\"language\": [";
            json += "{\"@attributes\": {\"languageCode\": \"en\"}, \"fields\": {\"product_name\": \"Plush " +
                    std::to_string(i) + "\", \"description_short\": \"Soft.\", \"description_long\": \"Soft and round.\"}},";
            // The French texts have no "description_long", so the reader also meets a language
            // with a field absent.
            json += "{\"@attributes\": {\"languageCode\": \"fr\"}, \"fields\": {\"product_name\": \"Peluche " +
                    std::to_string(i) + "\", \"description_short\": \"Douce.\"}}]}}";
        }
        // Closes the item list and opens the promotions, whose global texts come ahead of the
        // promotion array.
        json += "]}, \"promotions\": {\"globals\": {\"fields\": {\"language\": {\"@attributes\": {\"languageCode\": "
                "\"en\"}, \"fields\": {\"offers_crate_title\": \"Deals\"}}}}, \"promotion\": [";
        for (int p = 0; p < kPromotions; ++p)
        {
            json += p > 0 ? "," : "";
            json += "{\"@attributes\": {\"isActive\": \"1\", \"isCurrentOffer\": \"1\"}, \"promotionID\": \"PR" +
                    std::to_string(p) + "\", \"products\": {\"product\": [";
            // Promotion p lists ten products in a row, from p x 10: p = 3 gives P1030 to P1039.
            // The std::string in the middle is needed because two plain character pointers cannot
            // be added.
            for (int k = 0; k < kProductsPerPromotion; ++k)
                json += (k > 0 ? "," : "") + std::string("\"") + Id(p * kProductsPerPromotion + k) + "\"";
            // Category and image group are plain strings here but an array and an object in the
            // items, so both forms pass through the reader.
            json += "]}, \"discount\": {\"@attributes\": {\"type\": \"%\"}, \"value\": \"20\"},"
                    "\"categories\": {\"category\": \"Plush\"}, \"images\": {\"imageGroup\": \"https://shop.test/images/pr" +
                    std::to_string(p) + ".png\"}}";
        }
        json += "]}}";
        return json;
    }();
    return text;
}

void ApplyCatalogue(benchmark::State& state)
{
    const std::string& text = CatalogueText();
    for (auto _ : state)
    {
        // Document and set are new in each iteration, so the time includes their allocations and
        // their destruction, not only the parse and the read.
        Json::Value document;
        ParvelleCatalogueSet set;
        const bool parsed = ParvelleCatalogue::Parse(text, document);
        set.Read(document);
        benchmark::DoNotOptimize(parsed);
        benchmark::DoNotOptimize(set.products.data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(ApplyCatalogue)->Unit(benchmark::kMillisecond);

void JsonParseOnly(benchmark::State& state)
{
    const std::string& text = CatalogueText();
    Json::CharReaderBuilder builder;
    // The reader is made once and reused, while the document is new each time as in
    // ApplyCatalogue. Subtracting this row from that one gives roughly what the bounds and the
    // reading add.
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    for (auto _ : state)
    {
        Json::Value document;
        const bool parsed = reader->parse(text.data(), text.data() + text.size(), &document, nullptr);
        benchmark::DoNotOptimize(parsed);
        benchmark::DoNotOptimize(document);
    }
}
BENCHMARK(JsonParseOnly)->Unit(benchmark::kMillisecond);

const ParvelleCatalogueSet& Set()
{
    // Parsed and read once, on the first call. Both lookup rows take the set before their loops,
    // so they search the same data and neither pays for building it.
    static const ParvelleCatalogueSet set = [] {
        Json::Value document;
        ParvelleCatalogue::Parse(CatalogueText(), document);
        ParvelleCatalogueSet read;
        read.Read(document);
        return read;
    }();
    return set;
}

// The promotion of every product, as the store lists build their pages.
void PromotionLookupIndexed(benchmark::State& state)
{
    const ParvelleCatalogueSet& set = Set();
    for (auto _ : state)
    {
        int found = 0;
        for (const ParvelleProduct& product : set.products)
        {
            // The index leads from a product id to positions in set.promotions. These hold only
            // for the set they were built with. A product without an entry is in no promotion and
            // is passed over.
            const auto entry = set.promotionsByProduct.find(product.GetProductId());
            if (entry == set.promotionsByProduct.end())
                continue;
            for (const int index : entry->second)
                if (set.promotions[static_cast<size_t>(index)].IsActive())
                {
                    // Stops at the first active promotion, so the count is of products with an
                    // offer, not of offers, and cannot exceed the number of products.
                    ++found;
                    break;
                }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(PromotionLookupIndexed)->Unit(benchmark::kMicrosecond);

// Answers the same question without the index. If the set keeps the text's order, product i is
// found in promotion i / 10: product 0 after one promotion, product 499 after all 50. That makes
// 10 x (1 + 2 + ... + 50) = 12750 promotions visited per iteration, against 500 index lookups.
void PromotionLookupScan(benchmark::State& state)
{
    const ParvelleCatalogueSet& set = Set();
    for (auto _ : state)
    {
        int found = 0;
        for (const ParvelleProduct& product : set.products)
        {
            // The active test comes first, so an inactive promotion costs no search through its
            // product list.
            for (const ParvellePromotion& promotion : set.promotions)
                if (promotion.IsActive() && promotion.HasProduct(product.GetProductId()))
                {
                    ++found;
                    break;
                }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(PromotionLookupScan)->Unit(benchmark::kMicrosecond);

} // namespace
