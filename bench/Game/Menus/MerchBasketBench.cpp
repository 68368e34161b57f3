// The merchandise basket's total of 20 lines of 99 each: TotalPriceText,
// which multiplies each line's unit price in cents, against the same total
// summed one unit at a time in floating point, each unit's price formatted
// to two decimals and read back as units and hundredths, as a per-unit sum
// would. Both build the text shown with the currency symbol.
#include "Game/Menus/Merch/MerchBasket.h"
#include "Services/Merch/ParvelleProduct.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int kLines = 20;
constexpr int kQuantity = 99;

std::vector<std::unique_ptr<Pelvane::ParvelleProduct>> MakeProducts()
{
    std::vector<std::unique_ptr<Pelvane::ParvelleProduct>> products;
    for (int i = 0; i < kLines; ++i)
    {
        auto product = std::make_unique<Pelvane::ParvelleProduct>();
        product->SetProductId("toy" + std::to_string(i));
        char price[16];
        std::snprintf(price, sizeof price, "%d.%02d", 3 + i, (i * 37) % 100);
        product->AddPrice("USD", price, "$");
        product->AddCategory("Plush");
        product->SetLanguageAndCurrency("en", "USD");
        products.push_back(std::move(product));
    }
    return products;
}

void BM_BasketTotalInCents(benchmark::State& state)
{
    const auto products = MakeProducts();
    MerchBasket basket;
    for (const auto& product : products)
        basket.AddProduct(product.get(), kQuantity);
    std::string text;
    for (auto _ : state)
    {
        basket.TotalPriceText(text);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_BasketTotalInCents);

void BM_BasketTotalPerUnitFloat(benchmark::State& state)
{
    const auto products = MakeProducts();
    std::string text;
    for (auto _ : state)
    {
        float whole = 0.0f;
        float hundredths = 0.0f;
        std::string symbol = "$";
        for (const auto& product : products)
        {
            symbol = product->GetCurrencySymbol();
            const float price = std::strtof(product->GetPrice().c_str(), nullptr);
            for (int unit = 0; unit < kQuantity; ++unit)
            {
                char formatted[32];
                std::snprintf(formatted, sizeof formatted, "%.2f", static_cast<double>(price));
                char* point = nullptr;
                whole += static_cast<float>(std::strtol(formatted, &point, 10));
                hundredths += static_cast<float>(std::strtol(point + 1, nullptr, 10));
            }
        }
        char total[64];
        std::snprintf(total, sizeof total, "%s %.2f", symbol.c_str(),
                      static_cast<double>(whole + hundredths / 100.0f));
        text = total;
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_BasketTotalPerUnitFloat);

} // namespace
