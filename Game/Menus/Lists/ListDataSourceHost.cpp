/*
 * Answers the list sources' text lookups from the UI manager's default string table, and lets
 * another host object take over. Every lookup fetches the table afresh and yields null when it or
 * the entry is missing; only FormatText turns that null into a visible text.
 */
#include "Game/Menus/Lists/ListDataSourceHost.h"

#include "Game/Session/Core/TextHelpers.h"

#include "IO/Documents/StringTable.h"
#include "UI/Manager/UIManager.h"


namespace
{

constexpr const char* kNotFound = "STRING NOT FOUND";

ListDataSourceHost defaultHost;
// Null means the default host answers. The pointer is not owned, so whoever installs a host must
// put null back before destroying it.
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
    // The entry holds only an index; the text itself is fetched from the table in a second step.
    const Pelvane::StringTableKey* entry = table->FindKey(key);
    return entry != nullptr ? table->GetText(entry->textIndex) : nullptr;
}

const char* ListDataSourceHost::GetTextByNumber(int32_t number)
{
    const Pelvane::StringTable* table = DefaultTable();
    if (table == nullptr || number < 0)
        return nullptr;
    // The number selects a key entry, not a text: the entry's textIndex may differ from it.
    const Pelvane::StringTableKey* entry = table->GetKeyEntry(static_cast<uint32_t>(number));
    return entry != nullptr ? table->GetText(entry->textIndex) : nullptr;
}

std::string ListDataSourceHost::FormatText(const char* key, const char* argument)
{
    const char* text = FindText(key);
    // Every "{0}" is replaced, as firstOnly is false: "{0} of {0}" with "3" reads "3 of 3".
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
