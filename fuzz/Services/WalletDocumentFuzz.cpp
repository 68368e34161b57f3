// The wallet document is read from the save folder and may be damaged or
// hostile: reading must stay in bounds, and what it accepts must write back
// to a document that reads the same.
#include "Services/Store/WalletDocument.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Pelvane::WalletDocument document;
    std::string why;
    if (!Pelvane::ReadWalletDocument(data, size, document, why))
    {
        if (why.empty() || !document.items.empty() || !document.currencies.empty())
            __builtin_trap();
        return 0;
    }
    const std::string text = Pelvane::WriteWalletDocument(document);
    Pelvane::WalletDocument again;
    if (!Pelvane::ReadWalletDocument(reinterpret_cast<const uint8_t*>(text.data()), text.size(), again, why))
        __builtin_trap();
    if (again.currencies != document.currencies || again.items != document.items ||
        again.transactions != document.transactions || again.handedOver != document.handedOver)
        __builtin_trap();
    return 0;
}
