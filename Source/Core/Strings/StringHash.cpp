/*
 * Hashes byte strings by folding each byte through a lookup table and mixing twelve bytes at a
 * time into three 32-bit words. The name and path entry points share one loop and differ in their
 * table and in how they treat empty input. Both tables are built at compile time, so hashing needs
 * no set-up call.
 */
#include "Core/Strings/StringHash.h"

#include <array>
#include <cstring>

namespace Pelvane
{

namespace
{

// Each folded byte as the signed, sign-extended word that the hash adds.
using FoldTable = std::array<uint32_t, 256>;

constexpr FoldTable MakeFoldTable(bool pathSeparators)
{
    FoldTable table{};
    for (unsigned i = 0; i < 256; ++i)
    {
        unsigned folded = i;
        if (folded >= 'A' && folded <= 'Z')
        {
            folded += 0x20;
        }
        else if (pathSeparators && folded == '\\')
        {
            folded = '/';
        }
        // A byte of 0x80 or more fills the upper bits too: 0xE9 becomes 0xFFFFFFE9. The hash must
        // therefore add the shifted words; an OR would give other values.
        table[i] = uint32_t(int32_t(int8_t(uint8_t(folded))));
    }
    return table;
}

constexpr FoldTable kNameFold = MakeFoldTable(false);
constexpr FoldTable kPathFold = MakeFoldTable(true);

inline void Mix(uint32_t& a, uint32_t& b, uint32_t& c)
{
    // Each step uses the values changed just before it, and unsigned wrap-around is part of the
    // result, so the order must stay.
    a -= b; a -= c; a ^= (c >> 13);
    b -= c; b -= a; b ^= (a << 8);
    c -= a; c -= b; c ^= (b >> 13);
    a -= b; a -= c; a ^= (c >> 12);
    b -= c; b -= a; b ^= (a << 16);
    c -= a; c -= b; c ^= (b >> 5);
    a -= b; a -= c; a ^= (c >> 3);
    b -= c; b -= a; b ^= (a << 10);
    c -= a; c -= b; c ^= (b >> 15);
}

uint32_t Hash(const FoldTable& fold, const unsigned char* k, uint32_t length)
{
    uint32_t a = 0x9E3779B9u;
    uint32_t b = 0x9E3779B9u;
    uint32_t c = 2053u;
    uint32_t remaining = length;
    while (remaining >= 12)
    {
        a += fold[k[0]] + (fold[k[1]] << 8) + (fold[k[2]] << 16) + (fold[k[3]] << 24);
        b += fold[k[4]] + (fold[k[5]] << 8) + (fold[k[6]] << 16) + (fold[k[7]] << 24);
        c += fold[k[8]] + (fold[k[9]] << 8) + (fold[k[10]] << 16) + (fold[k[11]] << 24);
        Mix(a, b, c);
        k += 12;
        remaining -= 12;
    }
    // The tail leaves the low byte of c to the length. For 14 bytes, one block is mixed, 14 is
    // added here and the last two bytes go into a.
    c += length;
    switch (remaining)
    {
    case 11: c += fold[k[10]] << 24; [[fallthrough]];
    case 10: c += fold[k[9]] << 16; [[fallthrough]];
    case 9: c += fold[k[8]] << 8; [[fallthrough]];
    case 8: b += fold[k[7]] << 24; [[fallthrough]];
    case 7: b += fold[k[6]] << 16; [[fallthrough]];
    case 6: b += fold[k[5]] << 8; [[fallthrough]];
    case 5: b += fold[k[4]]; [[fallthrough]];
    case 4: a += fold[k[3]] << 24; [[fallthrough]];
    case 3: a += fold[k[2]] << 16; [[fallthrough]];
    case 2: a += fold[k[1]] << 8; [[fallthrough]];
    case 1: a += fold[k[0]]; break;
    default: break;
    }
    Mix(a, b, c);
    return c;
}

} // namespace

uint32_t HashString(const char* p, unsigned len)
{
    // The first byte is read before len is considered, so p must be readable even when len is 0.
    if (p == nullptr || p[0] == '\0')
    {
        return 0;
    }
    return Hash(kNameFold, reinterpret_cast<const unsigned char*>(p), len);
}

uint32_t HashPath(const char* path)
{
    const char* text = path != nullptr ? path : "";
    return Hash(kPathFold, reinterpret_cast<const unsigned char*>(text), uint32_t(std::strlen(text)));
}

} // namespace Pelvane
