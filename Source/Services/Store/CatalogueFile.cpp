/*
 * Reads the catalogue XML into the product catalogue and the wallet. Load walks the root's
 * children in file order and hands each entry with an id to ReadProduct or ReadCurrency, which
 * apply it at once, so a later entry with the same id updates what an earlier one set. The small
 * Read helpers leave their target alone when an attribute is absent, which lets an update keep
 * values such as the position or the category.
 */
#include "Services/Store/CatalogueFile.h"

#include "Core/Log.h"
#include "Core/Vars/NamedValueStore.h"
#include "IO/Documents/XmlFile.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/Wallet.h"

#include <charconv>
#include <cstring>
#include <string>

namespace Pelvane
{

namespace
{

// Takes the whole attribute as a decimal int. An absent text, an overflow or any extra character
// returns false and leaves out alone: "12" gives 12, while "12 " and "+12" are refused with a
// warning.
bool ReadInt(const TiXmlElement& element, const char* key, int& out)
{
    const char* text = element.Attribute(key);
    if (text == nullptr)
    {
        return false;
    }
    const char* end = text + std::strlen(text);
    int value = 0;
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc() || stop != end)
    {
        PELVANE_LOG_WARNING("Catalogue: \"%s\" of a product is not a number: %s", key, text);
        return false;
    }
    out = value;
    return true;
}

bool ReadFlag(const TiXmlElement& element, const char* key, bool& out)
{
    const char* text = element.Attribute(key);
    if (text == nullptr)
    {
        return false;
    }
    // Only the exact texts "true" and "1" switch the flag on; any other text that is present, such
    // as "TRUE", switches it off.
    out = std::strcmp(text, "true") == 0 || std::strcmp(text, "1") == 0;
    return true;
}

void ReadText(const TiXmlElement& element, const char* key, std::string& out)
{
    if (const char* text = element.Attribute(key))
    {
        out = text;
    }
}

// The leading decimal number of text, as the price of a currency product.
int LeadingNumber(const std::string& text)
{
    // Stays 0 when the text does not begin with a number: "60 coins" gives 60, "coins 60" gives 0.
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

void ReadProduct(const TiXmlElement& element, const char* id, ProductCatalogue& catalogue, Wallet& wallet)
{
    StoreProduct record;
    StoreProduct* product = catalogue.FindProduct(AsciiString(id));
    const bool isNew = product == nullptr;
    if (isNew)
    {
        record.SetCatalogueId(id);
        record.fromCatalogue = true;
        product = &record;
    }
    // Unlike the texts read through ReadText, the name and description become empty when the entry
    // leaves them out, even on an update.
    product->name = element.Attribute("name") != nullptr ? element.Attribute("name") : "";
    product->description = element.Attribute("description") != nullptr ? element.Attribute("description") : "";
    std::string cost;
    ReadText(element, "cost", cost);
    // A price that the purchase store has reported is kept; the file's cost is shown only until
    // then.
    if (element.Attribute("cost") != nullptr && !product->hasStorePrice)
    {
        product->priceText = cost;
    }
    ReadText(element, "categoryId", product->categoryId);
    ReadText(element, "isBoughtWithCurrencyId", product->isBoughtWithCurrencyId);
    int pack = 0;
    // qtyInCoinPack wins when it is at least 1; otherwise qtyInPack is tried, and without a usable
    // number the quantity stays as it was. A qtyInCoinPack of 0 with a qtyInPack of 3 gives 3.
    if (ReadInt(element, "qtyInCoinPack", pack) && pack >= 1)
    {
        product->qtyInPack = pack;
    }
    else
    {
        ReadInt(element, "qtyInPack", product->qtyInPack);
    }
    ReadInt(element, "position", product->position);
    if (const char* key = element.Attribute("translationKey"))
    {
        product->translationKey = AsciiString(key);
    }
    ReadText(element, "customParameters", product->customParameters);
    ReadText(element, "customJSON", product->customJSON);
    ReadText(element, "iconLocation", product->iconLocation);
    ReadFlag(element, "visible", product->visible);
    ReadFlag(element, "consumable", product->consumable);
    const std::string method = element.Attribute("paymentMethod") != nullptr ? element.Attribute("paymentMethod") : "";
    product->earnableOnly = method == "earnableOnly";
    // For these two methods customParameters doubles as the store's product id, so it has to be
    // read before this step.
    if (method == "realMoneyOnly" || method == "coinsOrRealMoneyOnly")
    {
        product->storeProductId = product->customParameters;
    }
    // The numeric cost is set only for a product that can be paid for with a currency; a missing
    // cost attribute makes it 0.
    if (method != "realMoneyOnly" && !product->isBoughtWithCurrencyId.empty())
    {
        product->cost = LeadingNumber(cost);
    }
    if (isNew)
    {
        // Added only once every field is filled, because the catalogue stores a copy and later
        // changes to record would not reach it.
        catalogue.AddProduct(&record);
    }
    int minimum = 0;
    if (ReadInt(element, "minimumCount", minimum))
    {
        const int count = wallet.GetItemCount(id);
        // Tops the wallet up and never takes anything away: with a minimum of 5, a count of 2 asks
        // for 3 more and a count of 7 for nothing.
        if (count < minimum)
        {
            wallet.AddQuantity(id, minimum - count);
        }
    }
}

void ReadCurrency(const TiXmlElement& element, const char* id, Wallet& wallet)
{
    const char* description = element.Attribute("description");
    NamedValueStore& store = wallet.GetStore();
    // Only the text of a known currency is rewritten, and an absent description empties it.
    if (NamedValueStore::NamedRecord* record = store.FindRecord(id))
    {
        record->text = description != nullptr ? description : "";
        return;
    }
    store.SetRecord(NamedValueStore::NamedRecord{id, description != nullptr ? description : "", 0});
}

} // namespace

bool CatalogueFile::Load(const char* path, ProductCatalogue& catalogue, Wallet& wallet)
{
    TiXmlDocument document;
    if (path == nullptr || !XmlFile::Load(document, path))
    {
        PELVANE_LOG_ERROR("Catalogue: %s cannot be read", path != nullptr ? path : "(no path)");
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    // Both failure checks come before the first entry is applied, so a false result leaves the
    // catalogue and the wallet unchanged.
    if (root == nullptr || std::strcmp(root->Value(), "catalogue") != 0)
    {
        PELVANE_LOG_ERROR("Catalogue: %s has no \"catalogue\" root", path);
        return false;
    }
    for (const TiXmlElement* element = root->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement())
    {
        const bool isProduct = std::strcmp(element->Value(), "product") == 0;
        const bool isCurrency = std::strcmp(element->Value(), "currency") == 0;
        // Elements of other names are passed over without a log line and do not make the load
        // fail.
        if (!isProduct && !isCurrency)
        {
            continue;
        }
        const char* id = element->Attribute(isProduct ? "catalogueId" : "id");
        if (id == nullptr || id[0] == '\0')
        {
            PELVANE_LOG_WARNING("Catalogue: %s line %d: an entry without an id is skipped", path, element->Row());
            continue;
        }
        if (isProduct)
        {
            ReadProduct(*element, id, catalogue, wallet);
        }
        else
        {
            ReadCurrency(*element, id, wallet);
        }
    }
    return true;
}

} // namespace Pelvane
