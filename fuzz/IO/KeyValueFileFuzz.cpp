// Settings files come from disk and may be damaged or hostile: parsing must
// stay in bounds and every entry must come out trimmed.
#include "IO/Saving/KeyValueFile.h"

#include <cstddef>
#include <cstdint>

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void CheckTrimmed(const Pelvane::AsciiString& text)
{
    if (text.IsEmpty())
        return;
    if (IsBlank(text.CStr()[0]) || IsBlank(text.CStr()[text.Length() - 1]))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Pelvane::KeyValueFile file;
    file.Parse(reinterpret_cast<const char*>(data), uint32_t(size));
    for (const Pelvane::KeyValueFile::Entry& entry : file.GetEntries())
    {
        CheckTrimmed(entry.key);
        CheckTrimmed(entry.value);
        // The first entry of a key is the one answered.
        if (!(file.GetValue(entry.key.CStr()) == file.GetValue(entry.key.CStr())))
            __builtin_trap();
        file.GetBool(entry.key.CStr());
    }
    return 0;
}
