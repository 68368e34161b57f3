// One product of the merchandise catalogue: localised texts, prices by
// currency, image entries (URLs as listed, replaced by local save paths once
// downloaded), categories, range and product id.
#pragma once

#include "Services/Merch/ParvelleLocalisedText.h"
#include "Services/Merch/ParvellePriceList.h"

#include <string>
#include <vector>

namespace Pelvane
{

class ParvelleProduct
{
public:
    // "product_name", "description_short", "description_long" in the
    // product's language or a given one ("" when absent).
    const std::string& GetName() const { return texts.GetText("product_name"); }
    const std::string& GetName(const std::string& language) const { return texts.GetText("product_name", language); }
    const std::string& GetShortDescription() const { return texts.GetText("description_short"); }
    const std::string& GetShortDescription(const std::string& language) const { return texts.GetText("description_short", language); }
    const std::string& GetLongDescription() const { return texts.GetText("description_long"); }
    const std::string& GetLongDescription(const std::string& language) const { return texts.GetText("description_long", language); }
    const std::string& GetText(const std::string& field) const { return texts.GetText(field); }
    const std::string& GetText(const std::string& field, const std::string& language) const { return texts.GetText(field, language); }

    // The price text in the product's currency or a given one ("" when
    // absent); the same in hundredths through GetPrices().GetPriceCents.
    const std::string& GetPrice() const { return prices.GetPrice(); }
    const std::string& GetPrice(const std::string& currency) const { return prices.GetPrice(currency); }
    const std::string& GetCurrencySymbol() const { return prices.GetSymbol(); }
    const std::string& GetCurrencySymbol(const std::string& currency) const { return prices.GetSymbol(currency); }

    int GetImageCount() const { return static_cast<int>(images.size()); }
    // The image URL or local path; null out of range.
    const char* GetImage(int index) const;
    int GetCategoryCount() const { return static_cast<int>(categories.size()); }
    // Null out of range or for a negative index.
    const char* GetCategory(int index) const;
    const std::string& GetProductId() const { return productId; }
    const std::string& GetRange() const { return range; }
    const std::string& GetExtraText() const { return extraText; }
    const std::string& GetLanguage() const { return language; }

    void AddPrice(const std::string& currency, const std::string& price, const std::string& symbol) { prices.AddPrice(currency, price, symbol); }
    void AddImage(const std::string& url) { images.push_back(url); }
    // True when an image entry equals the text exactly.
    bool HasImage(const std::string& text) const;
    // Replaces an entry; ignored out of range.
    void SetImage(int index, const std::string& text);
    void SetProductId(const std::string& text) { productId = text; }
    void SetRange(const std::string& text) { range = text; }
    void SetExtraText(const std::string& text) { extraText = text; }
    void AddCategory(const std::string& text) { categories.push_back(text); }
    void SetText(const std::string& field, const std::string& language, const std::string& text) { texts.SetText(field, language, text); }
    // The language of the texts and the currency of the prices.
    void SetLanguageAndCurrency(const std::string& language, const std::string& currency);

    const ParvelleLocalisedText& GetTexts() const { return texts; }
    const ParvellePriceList& GetPrices() const { return prices; }

private:
    std::vector<std::string> images;
    ParvelleLocalisedText texts;
    ParvellePriceList prices;
    std::string range;
    std::string language;
    std::string productId;
    std::string extraText;
    std::vector<std::string> categories;
};

} // namespace Pelvane
