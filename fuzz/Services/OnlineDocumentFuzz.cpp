// The online documents are read from the save folder, where they may be
// damaged: the first byte chooses the data file ('d', decrypted with a fixed
// key pair) or the meta file (anything else); the rest is the file. Reading
// must stay in bounds, and what it accepts must write back to a file that
// reads the same (texts are written byte for byte, UTF-8 or not).
#include "Services/Online/Sync/TollamerDocument.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static Pelvane::TollamerDocumentKey key;
    static const bool keyMade = Pelvane::TollamerDocumentKey::FromText("TestDocumentKey0TestDocumentIv00", key);
    if (!keyMade)
        __builtin_trap();
    Json::Value value;
    if (data[0] == 'd')
    {
        if (!Pelvane::TollamerDocument::DecodeDataFile(data + 1, size - 1, key, value))
            return 0;
        if (!value.isObject())
            __builtin_trap();
        std::string file;
        if (!Pelvane::TollamerDocument::EncryptText(Pelvane::TollamerDocument::CompactText(value), key, file))
            __builtin_trap();
        Json::Value again;
        std::string fileAgain;
        if (!Pelvane::TollamerDocument::DecodeDataFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), key,
                                                       again) ||
            !Pelvane::TollamerDocument::EncryptText(Pelvane::TollamerDocument::CompactText(again), key, fileAgain) ||
            fileAgain != file || !(again == value))
            __builtin_trap();
        return 0;
    }
    if (!Pelvane::TollamerDocument::DecodeMetaFile(data + 1, size - 1, value))
        return 0;
    const std::string text = Pelvane::TollamerDocument::CompactText(value);
    Json::Value again;
    if (!Pelvane::TollamerDocument::DecodeMetaFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), again) ||
        Pelvane::TollamerDocument::CompactText(again) != text || !(again == value))
        __builtin_trap();
    return 0;
}
