// The wallet document "wallet.json": the local currency amounts and item
// counts in the order the wallet keeps them, the ids of the store
// transactions already credited, and whether the local amounts have been
// handed to an inventory provider.
//
//   {"version": 1,
//    "currencies": [{"id": "1", "amount": 120}],
//    "items": [{"id": "40001", "count": 3}],
//    "transactions": ["T-100"],
//    "handedOver": false}
//
// The one reader and writer of the format. The reader trusts nothing: the
// size, the counts and every id are bounded (IsWalletId), every amount is an
// int, and a document that breaks any rule is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Pelvane
{

struct WalletDocument
{
    static constexpr int kVersion = 1;
    static constexpr size_t kMaxBytes = 4u << 20;
    static constexpr size_t kMaxEntries = 20000;
    static constexpr size_t kMaxTransactions = 100000;
    static constexpr size_t kMaxIdLength = 256;

    std::vector<std::pair<std::string, int>> currencies;
    std::vector<std::pair<std::string, int>> items;
    std::vector<std::string> transactions;
    bool handedOver = false;
};

// Whether text may stand as an id in the document: 1 to kMaxIdLength
// printable ASCII characters. The wallet keeps no other name in it.
bool IsWalletId(const std::string& text);

// Reads bytes into document; false with the cause in why (document then
// holds nothing).
bool ReadWalletDocument(const uint8_t* bytes, size_t size, WalletDocument& document, std::string& why);

// The document's text.
std::string WriteWalletDocument(const WalletDocument& document);

} // namespace Pelvane
