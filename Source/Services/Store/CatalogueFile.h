// The game's own catalogue file ("Config/catalogue.xml"), read at start-up
// until the online service brings the server's catalogue: the wallet's
// currencies and the products the game names.
//
//   <catalogue>
//     <currency id="1" description="Starfruit"/>
//     <product catalogueId="40001" name="..." cost="60" isBoughtWithCurrencyId="1"
//              qtyInPack="3" consumable="true" .../>
//   </catalogue>
//
// A product's attributes are the keys of the server catalogue's entries and
// set the same fields: "name", "description", "cost", "categoryId",
// "isBoughtWithCurrencyId", "qtyInCoinPack", "qtyInPack", "position",
// "translationKey", "customParameters", "customJSON", "iconLocation",
// "visible", "consumable", "minimumCount" and "paymentMethod"
// ("earnableOnly", "coinsOrRealMoneyOnly" or "realMoneyOnly"). A product
// the catalogue holds already is updated in place (its callbacks stay);
// a new one is added as a catalogue record. A currency keeps the amount the
// wallet has; a new one starts at 0.
#pragma once

namespace Pelvane
{

class ProductCatalogue;
class Wallet;

class CatalogueFile
{
public:
    static constexpr const char* kPath = "Config/catalogue.xml";

    // Reads the file into catalogue and the wallet's currencies. False, with
    // a log line, when it cannot be read; entries without an id are skipped
    // with one.
    static bool Load(const char* path, ProductCatalogue& catalogue, Wallet& wallet);
};

} // namespace Pelvane
