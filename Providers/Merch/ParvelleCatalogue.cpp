/*
 * Turns catalogue text into a ParvelleCatalogueSet in two steps: Parse bounds and parses the text,
 * then Read walks the JSON, fills the set and builds the index from product id to promotions. The
 * walk is tolerant: a lookup of something absent or of the wrong type gives null, so lookups can
 * be chained and a malformed part adds nothing. Refused image addresses are counted and the count
 * goes back to the caller. The store uses the same name and URL checks for its files.
 */
#include "Providers/Merch/ParvelleCatalogue.h"

#include <json/reader.h>

#include <cstring>
#include <memory>

namespace Pelvane
{

namespace
{

// The null is static so that the returned reference outlives the call. The object test comes first
// because JsonCpp's find accepts only objects and null.
const Json::Value& Member(const Json::Value& value, const char* key)
{
    static const Json::Value null;
    if (!value.isObject())
        return null;
    const Json::Value* found = value.find(key, key + std::strlen(key));
    return found != nullptr ? *found : null;
}

bool HasMember(const Json::Value& value, const char* key)
{
    return value.isObject() && value.find(key, key + std::strlen(key)) != nullptr;
}

// A text, or each text of an array.
template <typename F>
void ForEachText(const Json::Value& node, F&& f)
{
    if (node.isString())
        f(node.asString());
    else if (node.isArray())
        for (const Json::Value& entry : node)
            if (entry.isString())
                f(entry.asString());
}

// An object, or each object of an array.
template <typename F>
void ForEachObject(const Json::Value& node, F&& f)
{
    if (node.isObject())
        f(node);
    else if (node.isArray())
        for (const Json::Value& entry : node)
            if (entry.isObject())
                f(entry);
}

std::string TextOf(const Json::Value& value)
{
    return value.isString() ? value.asString() : std::string();
}

// Each text member of "fields" (or "values") under the node's language code,
// into anything with SetText(field, language, text).
template <typename Target>
void ReadLocalised(const Json::Value& node, Target& texts)
{
    // Several languages arrive as an array, one node each. For a node with languageCode "de" and
    // fields {"title": "Hemd"} the call is SetText("title", "de", "Hemd").
    if (node.isArray())
    {
        for (const Json::Value& entry : node)
            ReadLocalised(entry, texts);
        return;
    }
    const Json::Value& language = Member(Member(node, "@attributes"), "languageCode");
    if (!language.isString())
        return;
    // Presence decides, not type: a "fields" member that is not an object ends the read here, and
    // "values" is not tried.
    const Json::Value& fields = HasMember(node, "fields") ? Member(node, "fields") : Member(node, "values");
    if (!fields.isObject())
        return;
    const std::string code = language.asString();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        if (it->isString())
            texts.SetText(it.name(), code, it->asString());
}

// A price counts only when name, price and symbol are all texts; a price given as a JSON number is
// passed over.
template <typename Entry>
void ReadPrices(const Json::Value& currencies, Entry& entry)
{
    ForEachObject(Member(currencies, "currency"), [&](const Json::Value& currency) {
        const Json::Value& name = Member(currency, "name");
        const Json::Value& price = Member(currency, "price");
        const Json::Value& symbol = Member(currency, "symbol");
        if (name.isString() && price.isString() && symbol.isString())
            entry.AddPrice(name.asString(), price.asString(), symbol.asString());
    });
}

// The part after the last slash becomes the name of the stored file, so it must be clean too. An
// address ending in /p1.png?v=2 fails because of the '?' and '='.
bool IsUsableImage(const std::string& url)
{
    return ParvelleCatalogue::IsWebUrl(url) && ParvelleCatalogue::IsCleanName(ParvelleCatalogue::GetFileNameFromPath(url));
}

ParvelleProduct ReadProduct(const Json::Value& item, int& dropped)
{
    ParvelleProduct product;
    if (Member(item, "range").isString())
        product.SetRange(Member(item, "range").asString());
    if (Member(item, "productID").isString())
        product.SetProductId(Member(item, "productID").asString());
    if (HasMember(item, "categories"))
        ForEachText(Member(Member(item, "categories"), "category"), [&](const std::string& text) { product.AddCategory(text); });
    if (HasMember(item, "productImages"))
    {
        const Json::Value& images = Member(Member(Member(Member(item, "productImages"), "imageGroup"), "images"), "image");
        ForEachText(images, [&](const std::string& url) {
            if (IsUsableImage(url))
                product.AddImage(url);
            else
                ++dropped;
        });
    }
    ReadPrices(Member(item, "currencies"), product);
    ReadLocalised(Member(Member(item, "strings"), "language"), product);
    return product;
}

// The URL of a promotion's image entry: the entry itself when a text, else
// "images"."image" followed inward until a text is reached.
std::string PromotionImageUrl(const Json::Value& entry)
{
    const Json::Value* node = &entry;
    // Each round goes one step inward, and the bound keeps the walk finite. For {"images":
    // {"image": ["a", "b"]}} round 0 steps to the array, round 1 to its first entry, and round 2
    // returns "a". A missing member leads to null, which ends the walk with an empty text.
    for (int depth = 0; depth <= ParvelleCatalogue::kMaxDepth; ++depth)
    {
        if (node->isString())
            return node->asString();
        if (node->isArray())
        {
            if (node->empty())
                return {};
            node = &(*node)[0];
            continue;
        }
        if (!node->isObject())
            return {};
        node = &Member(Member(*node, "images"), "image");
    }
    return {};
}

ParvellePromotion ReadPromotion(const Json::Value& object, int& dropped)
{
    ParvellePromotion promotion;
    const Json::Value& attributes = Member(object, "@attributes");
    // Both flags must be the text "1". A missing attribute reads as empty, so such a promotion is
    // inactive.
    promotion.SetActive(TextOf(Member(attributes, "isActive")) == "1" && TextOf(Member(attributes, "isCurrentOffer")) == "1");
    promotion.SetPromotionId(TextOf(Member(object, "promotionID")));
    ForEachText(Member(Member(object, "products"), "product"), [&](const std::string& id) { promotion.AddProduct(id); });
    ReadLocalised(Member(Member(object, "fields"), "language"), promotion);
    const Json::Value& discount = Member(object, "discount");
    const std::string type = TextOf(Member(Member(discount, "@attributes"), "type"));
    // Percentage is the fallback for every other type, a missing discount included.
    if (type == "LESS$")
        promotion.SetDiscountKind(ParvellePromotion::DiscountAmountOff);
    else if (type == "AS$")
        promotion.SetDiscountKind(ParvellePromotion::DiscountFixedPrice);
    else
        promotion.SetDiscountKind(ParvellePromotion::DiscountPercentage);
    promotion.SetDiscountValue(TextOf(Member(discount, "value")));
    ReadPrices(Member(discount, "currencies"), promotion);
    ForEachText(Member(Member(object, "categories"), "category"), [&](const std::string& text) { promotion.AddCategory(text); });
    const Json::Value& groups = Member(Member(object, "images"), "imageGroup");
    // Yields at most one image per image group. A group without an address is not counted as
    // dropped, only an address that was refused.
    auto addImage = [&](const Json::Value& entry) {
        const std::string url = PromotionImageUrl(entry);
        if (url.empty())
            return;
        if (IsUsableImage(url))
            promotion.AddImage(url);
        else
            ++dropped;
    };
    if (groups.isArray())
        for (const Json::Value& entry : groups)
            addImage(entry);
    else
        addImage(groups);
    return promotion;
}

} // namespace

int ParvelleCatalogueSet::Read(const Json::Value& document)
{
    products.clear();
    promotions.clear();
    globals = ParvelleLocalisedText();
    int dropped = 0;
    ForEachObject(Member(Member(document, "items"), "item"),
                  [&](const Json::Value& item) { products.push_back(ReadProduct(item, dropped)); });
    const Json::Value& promotionsNode = Member(document, "promotions");
    const Json::Value& globalsNode = Member(promotionsNode, "globals");
    // Promotions hang on the globals: without a globals object that has "fields", none are read
    // and the index comes out empty.
    if (globalsNode.isObject() && HasMember(globalsNode, "fields"))
    {
        ReadLocalised(Member(Member(globalsNode, "fields"), "language"), globals);
        ForEachObject(Member(promotionsNode, "promotion"),
                      [&](const Json::Value& object) { promotions.push_back(ReadPromotion(object, dropped)); });
    }
    BuildPromotionIndex();
    return dropped;
}

// Indices are positions in promotions, so the index must be rebuilt when that list changes. They
// are entered in rising order, so a repeat can only be the last entry. If promotion 0 lists A, B,
// A and promotion 1 lists A, the result is A: 0, 1 and B: 0.
void ParvelleCatalogueSet::BuildPromotionIndex()
{
    promotionsByProduct.clear();
    for (size_t index = 0; index < promotions.size(); ++index)
    {
        const ParvellePromotion& promotion = promotions[index];
        for (int product = 0; product < promotion.GetProductCount(); ++product)
        {
            std::vector<int>& list = promotionsByProduct[promotion.GetProduct(product)];
            // A promotion that lists a product twice is entered once.
            if (list.empty() || list.back() != static_cast<int>(index))
                list.push_back(static_cast<int>(index));
        }
    }
}

namespace ParvelleCatalogue
{

bool Parse(std::string_view text, Json::Value& out)
{
    if (text.size() > kMaxBytes)
        return false;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["stackLimit"] = kMaxDepth;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // JsonCpp reports nesting beyond stackLimit by throwing rather than by returning false, so
    // both kinds of failure are brought to the same result.
    try
    {
        return reader->parse(text.data(), text.data() + text.size(), &out, nullptr);
    }
    catch (const Json::Exception&)
    {
        return false;
    }
}

bool IsCleanName(std::string_view name)
{
    if (name.empty() || name.size() > 64 || name.find("..") != std::string_view::npos)
        return false;
    for (const char c : name)
    {
        // Written out as ranges so that the locale has no influence; bytes outside ASCII match
        // none of them.
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                             c == '_' || c == '-';
        if (!allowed)
            return false;
    }
    return true;
}

// A path that ends in a slash gives an empty name, which IsCleanName then refuses.
std::string GetFileNameFromPath(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsWebUrl(const std::string& url)
{
    // The prefixes are 8 and 7 characters long, so a bare scheme fails. The comparison is
    // case-sensitive.
    return (url.rfind("https://", 0) == 0 && url.size() > 8) || (url.rfind("http://", 0) == 0 && url.size() > 7);
}

} // namespace ParvelleCatalogue

} // namespace Pelvane
