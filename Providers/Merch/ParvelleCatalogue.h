// One set of the merchandise catalogue (products, promotions, catalogue-wide
// texts) and its reading from the catalogue document.
//
// The document is JSON in the shape of a converted XML file: an element with
// one child is an object, with several an array; attributes sit in an
// "@attributes" object. Wherever a text or an object may repeat, a single one
// and an array of them are both read.
//
// Image entries that the store could neither fetch nor store are dropped as
// they are read: a URL other than http or https, or a file name (the part
// after the last '/' or '\') that is not a clean file name.
#pragma once

#include "Services/Merch/ParvelleLocalisedText.h"
#include "Services/Merch/ParvelleProduct.h"
#include "Services/Merch/ParvellePromotion.h"

#include <json/value.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Pelvane
{

struct ParvelleCatalogueSet
{
    std::vector<ParvelleProduct> products;
    std::vector<ParvellePromotion> promotions;
    ParvelleLocalisedText globals;
    // Product id -> indices of the promotions that list it, in index order.
    std::map<std::string, std::vector<int>> promotionsByProduct;

    // Fills the set from a catalogue document (the set is cleared first).
    // Returns the number of image entries dropped.
    int Read(const Json::Value& document);
    void BuildPromotionIndex();
};

namespace ParvelleCatalogue
{

// The catalogue text a store accepts: at most this many bytes, nested at most
// kMaxDepth deep.
constexpr size_t kMaxBytes = 1u << 20;
constexpr int kMaxDepth = 64;

// Parses catalogue text within the bounds above; false (out unchanged or
// partly filled) for anything else.
bool Parse(std::string_view text, Json::Value& out);

// A name that may be used as a file name of the catalogue folder: 1 to 64 of
// A-Z a-z 0-9 . _ - and no "..". Revisions and image file names must be.
bool IsCleanName(std::string_view name);

// The part of a path or URL after its last '/' or '\'.
std::string GetFileNameFromPath(const std::string& path);

// http:// or https:// followed by something.
bool IsWebUrl(const std::string& url);

} // namespace ParvelleCatalogue

} // namespace Pelvane
