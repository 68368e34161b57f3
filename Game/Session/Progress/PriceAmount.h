// A price as whole units and hundredths, summed from the store's price texts
// and written back out with a currency.
//
// The store items and their price conversion belong to the store; the game
// session sees them only through the two small interfaces below.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstdint>

struct PriceAmount
{
    int32_t units = 0;
    int32_t hundredths = 0;

    // Adds a price text such as "1.99", "0,79" or "$4.99": the digits after
    // the last separator between digits are hundredths, the other digits
    // whole units; hundredths of 100 or more carry into the units. Text
    // around the number (a currency sign, blanks) is ignored, and a text
    // without digits adds nothing. The sum holds at the 32-bit maximum.
    void AddText(const char* text);

    // The currency text and one blank when a currency is given, then the
    // amount with exactly two decimals ("USD 12.50"), written without the
    // locale.
    void Format(Pelvane::AsciiString& out, const char* currency) const;
};

// An item of the store as a price text sees it.
class IPricedItem
{
public:
    virtual ~IPricedItem() = default;
    // The item's price text, or null.
    virtual const char* GetPriceText() const = 0;
    // The item's currency text, or null.
    virtual const char* GetCurrencyText() const = 0;
};

// A conversion of price texts, such as into the player's own currency.
class IPriceSource
{
public:
    virtual ~IPriceSource() = default;
    // The converted text, or null when there is none.
    virtual const char* ConvertPrice(const char* priceText) = 0;
};
