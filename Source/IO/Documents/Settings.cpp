/*
 * Looks up a setting by key and turns its text into a string, a whole number or a yes or no. The
 * typed getters go through Find, which asks the environment first and then scans the parsed file
 * entries in order. Find puts the value into a string the getter owns and returns a pointer into
 * it, so the pointer lasts only as long as that string. A value that is absent or cannot be read
 * as asked yields the caller's fallback.
 */
#include "IO/Documents/Settings.h"

#include "Core/Log.h"
#include "Core/Shell/ProgramName.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace Pelvane
{

namespace
{

Settings* installed = nullptr;

bool EqualsNoCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
    {
        const char x = (*a >= 'A' && *a <= 'Z') ? char(*a + 32) : *a;
        const char y = (*b >= 'A' && *b <= 'Z') ? char(*b + 32) : *b;
        if (x != y)
            return false;
    }
    // The loop stops at the first NUL in either string; both must end together, so "on" does not
    // match "one".
    return *a == *b;
}

} // namespace

Settings& Settings::GetInstance()
{
    if (installed != nullptr)
        return *installed;
    static Settings own;
    if (!own.loaded)
        own.Load();
    return own;
}

void Settings::SetInstance(Settings* settings)
{
    installed = settings;
}

bool Settings::Load(const char* path, uint32_t fileSystemId)
{
    if (!file.Load(path, fileSystemId))
        return false;
    loaded = true;
    return true;
}

void Settings::Parse(const char* text)
{
    file.Parse(text != nullptr ? text : "", text != nullptr ? uint32_t(std::strlen(text)) : 0);
    // Null or empty text counts as loaded too, so GetInstance does not go on to read the file over
    // it.
    loaded = true;
}

AsciiString Settings::EnvironmentName(const char* key)
{
    AsciiString name(ProgramEnvironmentPrefix());
    for (const char* c = key != nullptr ? key : ""; *c != '\0'; ++c)
    {
        const bool digit = *c >= '0' && *c <= '9';
        const bool upper = *c >= 'A' && *c <= 'Z';
        const bool lower = *c >= 'a' && *c <= 'z';
        // Different keys can share one variable: after the prefix, dns.port and dns_port both end
        // in DNS_PORT.
        name.AppendChar(lower ? char(*c - 32) : (digit || upper) ? *c : '_');
    }
    return name;
}

const char* Settings::Find(const char* key, AsciiString& storage) const
{
    if (key == nullptr || key[0] == '\0')
        return nullptr;
    if (const char* value = std::getenv(EnvironmentName(key).CStr()))
    {
        storage = value;
        return storage.CStr();
    }
    for (const KeyValueFile::Entry& entry : file.GetEntries())
    {
        if (std::strcmp(entry.key.CStr(), key) == 0)
        {
            storage = entry.value;
            return storage.CStr();
        }
    }
    return nullptr;
}

AsciiString Settings::GetString(const char* key, const char* fallback) const
{
    AsciiString value;
    if (Find(key, value) == nullptr)
        return AsciiString(fallback != nullptr ? fallback : "");
    return value;
}

int64_t Settings::GetInt(const char* key, int64_t fallback) const
{
    AsciiString storage;
    const char* text = Find(key, storage);
    if (text == nullptr)
        return fallback;
    const char* end = text + std::strlen(text);
    int64_t value = 0;
    const auto [stop, error] = std::from_chars(text, end, value);
    // from_chars skips no spaces and takes no plus sign, and stop must reach end, so "53" gives 53
    // while "+53" and "5x" give the fallback, as does a number beyond 64 bits.
    if (error != std::errc() || stop != end || stop == text)
    {
        PELVANE_LOG_ERROR("The setting %s is not a whole number; using its default", key);
        return fallback;
    }
    return value;
}

bool Settings::GetBool(const char* key, bool fallback) const
{
    AsciiString storage;
    const char* text = Find(key, storage);
    if (text == nullptr)
        return fallback;
    for (const char* yes : {"1", "true", "yes", "on"})
        if (EqualsNoCase(text, yes))
            return true;
    for (const char* no : {"0", "false", "no", "off"})
        if (EqualsNoCase(text, no))
            return false;
    PELVANE_LOG_ERROR("The setting %s is not a yes or no; using its default", key);
    return fallback;
}

} // namespace Pelvane
