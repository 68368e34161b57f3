// The key pair of the online documents: a 16-character key and a
// 16-character initial vector of ASCII letters and digits, used as their
// bytes. Each device draws its own pair at first start and keeps it in the
// local key store under "online_document_key" (the key followed by the
// vector); it is never logged.
#pragma once

#include <cstdint>
#include <string>

namespace Pelvane
{

struct TollamerDocumentKey
{
    static constexpr const char* kStoreName = "online_document_key";
    static constexpr size_t kTextLength = 32;

    uint8_t key[16] = {};
    uint8_t iv[16] = {};

    // The pair from its stored text (32 letters or digits); false otherwise.
    static bool FromText(const std::string& text, TollamerDocumentKey& out);

    // The device's pair: the stored one, or a new one drawn and stored now.
    // False (logged without the text) when none is stored and a new one
    // cannot be drawn or stored: the documents must then not be written, as
    // the next start could not read them.
    static bool LoadOrCreate(TollamerDocumentKey& out);
};

} // namespace Pelvane
