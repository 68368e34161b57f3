/*
 * Looks up menu texts in the UI manager's default string table and fills their placeholders,
 * behind a host object that can be swapped at run time. GetListDataSourceHost picks the installed
 * host or the built-in default on each call, so a change takes effect at the next call. FormatText
 * builds on FindText and then ReplaceMarker, which works on plain strings and needs no table.
 */
#include "Game/Menus/ListDataSourceHost.h"

#include "IO/StringTable.h"
#include "UI/UIManager.h"

#include <cstring>

namespace
{

constexpr const char* kNotFound = "STRING NOT FOUND";

ListDataSourceHost defaultHost;
// Borrowed, not owned: nothing here deletes it, so an installed host must stay alive until another
// one or null replaces it.
ListDataSourceHost* installedHost = nullptr;

const Pelvane::StringTable* DefaultTable()
{
    return KestUI::UIManager::GetInstance().GetDefaultStringTable();
}

} // namespace

const char* ListDataSourceHost::FindText(const char* key)
{
    const Pelvane::StringTable* table = DefaultTable();
    if (table == nullptr || key == nullptr)
        return nullptr;
    // Two steps: the key leads to an entry, and the entry's textIndex leads to the text.
    const Pelvane::StringTableKey* entry = table->FindKey(key);
    return entry != nullptr ? table->GetText(entry->textIndex) : nullptr;
}

const char* ListDataSourceHost::GetTextByNumber(int32_t number)
{
    const Pelvane::StringTable* table = DefaultTable();
    // Negative numbers must be turned away before the cast below, which would make 4294967295 of
    // -1.
    if (table == nullptr || number < 0)
        return nullptr;
    const Pelvane::StringTableKey* entry = table->GetKeyEntry(static_cast<uint32_t>(number));
    return entry != nullptr ? table->GetText(entry->textIndex) : nullptr;
}

std::string ListDataSourceHost::FormatText(const char* key, const char* argument)
{
    const char* text = FindText(key);
    // A null argument removes the marker. A missing text becomes kNotFound, which holds no "{0}",
    // so the argument does not show at all.
    return ReplaceMarker(text != nullptr ? text : kNotFound, "{0}", argument != nullptr ? argument : "", false);
}

Pelvane::AsciiString ListDataSourceHost::GetLaunchParam(const char*)
{
    return Pelvane::AsciiString();
}

void ListDataSourceHost::SetLaunchParam(const char*, const char*) {}

ListDataSourceHost& GetListDataSourceHost()
{
    return installedHost != nullptr ? *installedHost : defaultHost;
}

void SetListDataSourceHost(ListDataSourceHost* host)
{
    installedHost = host;
}

// Copies the text piece by piece: with marker "{0}" and replacement "X", "a{0}b{0}" gives "aX",
// then "bX", then an empty tail. Inserted text is not searched again, so a replacement that
// contains the marker cannot make the loop run forever.
std::string ReplaceMarker(const std::string& text, const char* marker, const std::string& replacement,
                          bool firstOnly)
{
    const size_t markerLength = std::strlen(marker);
    // An empty marker is found at every position without moving from forward, so the loop would
    // not end.
    if (markerLength == 0)
        return text;
    std::string result;
    result.reserve(text.size() + replacement.size());
    size_t from = 0;
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, from))
    {
        result.append(text, from, at - from);
        result.append(replacement);
        from = at + markerLength;
        if (firstOnly)
            break;
    }
    // Copies what follows the last replaced marker, or the whole text when none was found; from
    // may equal the text's length, which appends nothing.
    result.append(text, from, std::string::npos);
    return result;
}
