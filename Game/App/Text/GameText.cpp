// The game's three string tables: loading, the UI manager's registration,
// lookups and the {N} formats.
#include "Game/App/Text/GameText.h"

#include "Core/Log.h"
#include "Game/App/Text/GameLanguage.h"
#include "IO/Documents/StringTable.h"
#include "UI/Manager/UIManager.h"

#include <cstring>
#include <string>

namespace
{

// Only slot 0 has a null uiName. Load and Unload start their registration loops at slot 1, so they
// never pass that null on as a name.
struct TableSlot
{
    const char* tableName;
    const char* uiName; // null: the UI's default table
};

constexpr TableSlot kSlots[GameText::TableCount] = {
    {"KivastorelMobile", nullptr},
    {"translations_tollamer", "Tollamer"},
    {"KivastorelMobileTollamerGame", "Tollamer_Game"},
};

// The loaded mark belongs to all three tables together: Load sets it and Unload clears it, while a
// single LoadTable only reads it.
struct Texts
{
    Pelvane::StringTable tables[GameText::TableCount];
    bool loaded = false;
};

// Built on first use and never moved, so the table addresses handed to the UI manager stay good
// between Load and Unload.
Texts& GetTexts()
{
    static Texts texts;
    return texts;
}

// Guards the slot numbers callers pass in, because a slot indexes kSlots and the tables directly.
bool IsSlot(int32_t slot)
{
    return slot >= 0 && slot < GameText::TableCount;
}

// Covers both ways a lookup can miss, no key entry or an entry without a text, so callers get
// NotFound and never null.
const char* TextOf(const Pelvane::StringTable& table, const Pelvane::StringTableKey* entry)
{
    const char* text = entry != nullptr ? table.GetText(entry->textIndex) : nullptr;
    return text != nullptr ? text : GameText::NotFound;
}

void AppendNumber(std::string& out, int64_t value)
{
    out += std::to_string(value);
}

} // namespace

const char* GameText::GetTableName(int32_t slot)
{
    return IsSlot(slot) ? kSlots[slot].tableName : nullptr;
}

const char* GameText::GetUIName(int32_t slot)
{
    return IsSlot(slot) ? kSlots[slot].uiName : nullptr;
}

Pelvane::StringTable* GameText::GetTable(int32_t slot)
{
    return IsSlot(slot) ? &GetTexts().tables[slot] : nullptr;
}

bool GameText::IsLoaded()
{
    return GetTexts().loaded;
}

bool GameText::LoadTable(int32_t slot, uint8_t language)
{
    if (!IsSlot(slot))
        return false;
    Texts& texts = GetTexts();
    Pelvane::StringTable& table = texts.tables[slot];
    // During the first Load the mark is still false and nothing is emptied; on a later language
    // change each table is emptied before it is read again.
    if (texts.loaded)
        table.Reset();

    const char* languageName = GameLanguage::GetLanguageName(language);
    // For slot 0 in French this gives "stringtables/KivastorelMobile_header.str" for the keys and
    // "stringtables/KivastorelMobile_french.str" for the texts.
    const std::string base = std::string("stringtables/") + kSlots[slot].tableName + "_";
    const bool keysRead = table.LoadKeys((base + "header.str").c_str());

    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    ui.SetDefaultLanguageSuffix(FallbackLanguage);
    // The suffix stays at the requested language even when this table falls back to English below.
    ui.SetLanguageSuffix(languageName);

    // Has to come before LoadTexts, since texts are shaped while they load.
    table.SetShapeTexts(GameLanguage::IsRightToLeft(language));
    bool textsRead = table.LoadTexts((base + languageName + ".str").c_str());
    if (!textsRead)
    {
        PELVANE_LOG_WARNING("Game texts: %s has no texts in %s; reading %s", kSlots[slot].tableName, languageName,
                            FallbackLanguage);
        textsRead = table.LoadTexts((base + FallbackLanguage + ".str").c_str());
    }
    return keysRead && textsRead;
}

void GameText::Load(uint8_t language)
{
    Texts& texts = GetTexts();
    // The results are not checked: a slot that failed to load is still registered, and its lookups
    // answer NotFound.
    for (int32_t slot = 0; slot < TableCount; ++slot)
        LoadTable(slot, language);

    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    ui.SetDefaultStringTable(&texts.tables[0]);
    for (int32_t slot = 1; slot < TableCount; ++slot)
        ui.AddStringTable(kSlots[slot].uiName, KestUI::StringTableHolder{&texts.tables[slot], false});
    // Set last, because LoadTable reads the mark to decide whether to empty a slot first.
    texts.loaded = true;
}

void GameText::Unload()
{
    Texts& texts = GetTexts();
    if (!texts.loaded)
        return;
    // The UI manager lets go of the tables before they are emptied, so it holds no pointer to a
    // table that has lost its texts.
    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    for (int32_t slot = 1; slot < TableCount; ++slot)
    {
        // Only when the entry is still ours: someone may have replaced it.
        if (ui.GetStringTable(kSlots[slot].uiName) == &texts.tables[slot])
            ui.RemoveStringTable(kSlots[slot].uiName);
    }
    if (ui.GetDefaultStringTable() == &texts.tables[0])
        ui.SetDefaultStringTable(nullptr);
    for (Pelvane::StringTable& table : texts.tables)
    {
        table.Reset();
        table.SetShapeTexts(false);
    }
    texts.loaded = false;
}

const char* GameText::Get(const char* key, int32_t slot)
{
    if (!IsSlot(slot) || key == nullptr)
        return NotFound;
    const Pelvane::StringTable& table = GetTexts().tables[slot];
    return TextOf(table, table.FindKey(key));
}

const char* GameText::GetByIndex(int32_t number, int32_t slot)
{
    if (!IsSlot(slot) || number < 0)
        return NotFound;
    const Pelvane::StringTable& table = GetTexts().tables[slot];
    // Negative numbers are refused above, so the cast can't turn one into a huge index. A number
    // past the last key finds no entry and ends as NotFound in TextOf.
    return TextOf(table, table.GetKeyEntry(static_cast<uint32_t>(number)));
}

int32_t GameText::FindTable(const char* key)
{
    if (key == nullptr)
        return -1;
    // The lowest slot wins when several tables hold the key: one in slots 0 and 2 gives 0.
    for (int32_t slot = 0; slot < TableCount; ++slot)
    {
        if (GetTexts().tables[slot].FindKey(key) != nullptr)
            return slot;
    }
    return -1;
}

// Works in one pass from left to right. Inserted argument text is not scanned again, so a "{1}"
// inside a player's text stays as it is.
std::string GameText::ReplacePlaceholders(const char* pattern, const Argument* arguments, size_t count)
{
    if (pattern == nullptr)
        pattern = NotFound;
    std::string out;
    out.reserve(std::strlen(pattern) + 16);
    const char* cursor = pattern;
    while (*cursor != '\0')
    {
        if (*cursor != '{')
        {
            out += *cursor++;
            continue;
        }
        // "{" digits "}": a placeholder; anything else is copied as it stands.
        const char* digits = cursor + 1;
        const char* end = digits;
        // Stops at the terminator too, since it is not a digit, so an unclosed "{12" does not run
        // past the end.
        while (*end >= '0' && *end <= '9')
            ++end;
        if (end == digits || *end != '}')
        {
            // Copies just the brace and scans on from the next character, so "{{0}" keeps its
            // first brace and still has "{0}" replaced.
            out += *cursor++;
            continue;
        }
        // Saturates: a number of many digits is simply out of range, and
        // is written back in full below.
        uint64_t number = 0;
        bool huge = false;
        for (const char* d = digits; d != end; ++d)
        {
            number = number * 10 + static_cast<uint64_t>(*d - '0');
            // The mark stays set once raised, because the number itself may wrap.
            // "{18446744073709551616}" wraps to 0 and would otherwise pick argument 0.
            if (number > 0xFFFFFFFFull)
                huge = true;
        }
        // With two arguments "{1}" is replaced, while "{2}" goes to the branch that writes it
        // back.
        if (!huge && number < count)
        {
            const Argument& argument = arguments[number];
            if (!argument.isText)
                AppendNumber(out, argument.number);
            else
                out += argument.text != nullptr ? argument.text : "<NULL>";
        }
        else
        {
            // Written back without leading zeros: "{07}" gives "{7}".
            const char* first = digits;
            // Stops before the last digit so that one is left: an unmatched "{000}" becomes "{0}",
            // not "{}".
            while (first + 1 < end && *first == '0')
                ++first;
            out += '{';
            out.append(first, end);
            out += '}';
        }
        cursor = end + 1;
    }
    return out;
}

// A missing key gives the NotFound text, which has no braces and so comes back unchanged.
std::string GameText::Format(const char* key, int32_t slot, const char* text)
{
    const Argument arguments[] = {text};
    return ReplacePlaceholders(Get(key, slot), arguments, 1);
}

// The values convert to Argument implicitly, and the count passed must equal the array's length,
// as it is the only bound on the index.
std::string GameText::FormatByNumber(int32_t number, int32_t a0, const char* a1)
{
    const Argument arguments[] = {a0, a1};
    return ReplacePlaceholders(GetByIndex(number, 0), arguments, 2);
}

std::string GameText::FormatByNumber(int32_t number, int32_t a0, const char* a1, const char* a2)
{
    const Argument arguments[] = {a0, a1, a2};
    return ReplacePlaceholders(GetByIndex(number, 0), arguments, 3);
}

std::string GameText::FormatByNumber(int32_t number, const char* a0, int32_t a1, int32_t a2)
{
    const Argument arguments[] = {a0, a1, a2};
    return ReplacePlaceholders(GetByIndex(number, 0), arguments, 3);
}

std::string GameText::FormatByNumber(int32_t number, int32_t a0, const char* a1, int32_t a2, const char* a3)
{
    const Argument arguments[] = {a0, a1, a2, a3};
    return ReplacePlaceholders(GetByIndex(number, 0), arguments, 4);
}

std::string GameText::FormatByNumber(int32_t number, const char* a0, const char* a1, int32_t a2, int32_t a3)
{
    const Argument arguments[] = {a0, a1, a2, a3};
    return ReplacePlaceholders(GetByIndex(number, 0), arguments, 4);
}

// Parameter types choose the overload, and the pattern chooses the order: "{3}: {1}/{2}" with "A",
// 3, 5, "B" gives "B: 3/5". The unused argument 0 is dropped silently.
std::string GameText::FormatByNumber(int32_t number, const char* a0, int32_t a1, int32_t a2, const char* a3)
{
    const Argument arguments[] = {a0, a1, a2, a3};
    return ReplacePlaceholders(GetByIndex(number, 0), arguments, 4);
}
