/*
 * Looks a key up in the environment first and then in the parsed file; GetInteger builds on the
 * same lookup, so the override holds for numbers too.
 */
#include "IO/Settings.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Pelvane
{

Settings& Settings::GetInstance()
{
    static Settings settings;
    return settings;
}

bool Settings::Load(const char* path, uint32_t fileSystemId)
{
    return file.Load(path, fileSystemId);
}

void Settings::Parse(const char* text)
{
    file.Parse(text, text != nullptr ? static_cast<uint32_t>(strlen(text)) : 0);
}

AsciiString Settings::Get(const char* key, const char* fallback) const
{
    if (key == nullptr || key[0] == '\0')
        return AsciiString(fallback);
    std::string name = "KIVASTOREL_";
    // Only a to z change: "shop_url2" is looked up as KIVASTOREL_SHOP_URL2. File keys are compared
    // as written, case included.
    for (const char* c = key; *c != '\0'; ++c)
        name += (*c >= 'a' && *c <= 'z') ? static_cast<char>(*c - 32) : *c;
    if (const char* value = getenv(name.c_str()))
        return AsciiString(value);
    for (const KeyValueFile::Entry& entry : file.GetEntries())
    {
        if (strcmp(entry.key.CStr(), key) == 0)
            return entry.value;
    }
    return AsciiString(fallback);
}

int64_t Settings::GetInteger(const char* key, int64_t fallback) const
{
    const AsciiString text = Get(key);
    int64_t value = 0;
    const char* begin = text.CStr();
    const char* end = begin + strlen(begin);
    auto [ptr, error] = std::from_chars(begin, end, value);
    // The whole text must be the number: "-7" gives -7, while "12x", " 12", "+5", an empty text or
    // a value beyond 64 bits gives the fallback.
    return (error == std::errc() && ptr == end && ptr != begin) ? value : fallback;
}

} // namespace Pelvane
