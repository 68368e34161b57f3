// The game's texts: three string tables of one language, loaded at system
// initialisation, with the lookups and the {N} formatting the game uses.
//
//   slot 0  "KivastorelMobile"              the game's own texts; the UI's
//                                           default string table
//   slot 1  "translations_tollamer"         the online service's translations;
//                                           registered with the UI as "Tollamer"
//   slot 2  "KivastorelMobileTollamerGame"  the online service's game texts;
//                                           registered as "Tollamer_Game"
//
// Each slot reads the key file "stringtables/<table>_header.str" and the text
// file "stringtables/<table>_<language name>.str" (GameLanguage.h); a missing
// text file falls back to "english_us" for that table, a missing key file
// leaves the slot empty. Right-to-left languages are shaped as they load.
//
// Every lookup that finds nothing answers "STRING NOT FOUND": a missing key, a
// number not below the key count, a negative number, a slot outside 0 to 2.
// Numbered entries count key entries in key order (byte order of the keys),
// so the numbers the code uses (GameTextEntries.h) are fixed by the source of
// the tables: keys with a four-digit prefix, "0147_...", sort first.
//
// Formats replace placeholders: "{" digits "}" is argument N when N is within
// the argument list (an integer in decimal, a text as it stands, "<NULL>" for
// a null text), else it is written back as "{N}" without leading zeros; any
// other "{" ("{}", "{x}") is copied as it stands. Placeholders may repeat and
// come in any order.
//
// Texts returned as pointers stay valid until the tables are unloaded or
// loaded again. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Pelvane
{
class StringTable;
}

class GameText
{
public:
    static constexpr int32_t TableCount = 3;
    static constexpr const char* NotFound = "STRING NOT FOUND";
    // The UI manager's fallback language.
    static constexpr const char* FallbackLanguage = "english_us";

    // One argument of a format: an integer or a text.
    struct Argument
    {
        Argument(int32_t value) : number(value) {}
        Argument(const char* value) : isText(true), text(value) {}

        bool isText = false;
        int32_t number = 0;
        const char* text = nullptr;
    };

    // The table name of a slot ("KivastorelMobile" ...); null outside 0 to 2.
    static const char* GetTableName(int32_t slot);
    // The name a slot is registered under with the UI manager: null for slot
    // 0 (the default table) and outside 0 to 2.
    static const char* GetUIName(int32_t slot);

    // Loads the three tables for a language number (game_work.language),
    // makes slot 0 the UI manager's default string table and registers slots
    // 1 and 2 with it, and marks the texts loaded.
    static void Load(uint8_t language);
    // When loaded: takes slots 1 and 2 out of the UI manager (and slot 0 when
    // it is still the default table), empties the three slots and clears the
    // loaded mark.
    static void Unload();
    static bool IsLoaded();
    // Loads one slot (emptied first when the texts are loaded already); sets
    // the UI manager's fallback language ("english_us") and language name.
    // False when the key file or both text files could not be read.
    static bool LoadTable(int32_t slot, uint8_t language);

    // The slot's table; null outside 0 to 2.
    static Pelvane::StringTable* GetTable(int32_t slot);

    // The text of a key.
    static const char* Get(const char* key, int32_t slot);
    // The text of the number-th key entry of a slot.
    static const char* GetByIndex(int32_t number, int32_t slot);
    // The first slot (0, 1, 2) that holds the key; -1 when none does.
    static int32_t FindTable(const char* key);

    // The text of a key with argument 0 a text.
    static std::string Format(const char* key, int32_t slot, const char* text);

    // The numbered formats of slot 0: the text of an entry number (as
    // GetByIndex) with its arguments, in placeholder order {0}, {1} ...
    static std::string FormatByNumber(int32_t number, int32_t a0, const char* a1);
    static std::string FormatByNumber(int32_t number, int32_t a0, const char* a1, const char* a2);
    static std::string FormatByNumber(int32_t number, const char* a0, int32_t a1, int32_t a2);
    static std::string FormatByNumber(int32_t number, int32_t a0, const char* a1, int32_t a2, const char* a3);
    static std::string FormatByNumber(int32_t number, const char* a0, const char* a1, int32_t a2, int32_t a3);
    static std::string FormatByNumber(int32_t number, const char* a0, int32_t a1, int32_t a2, const char* a3);

    // The placeholder replacement every format uses. A null pattern reads
    // "STRING NOT FOUND".
    static std::string ReplacePlaceholders(const char* pattern, const Argument* arguments, size_t count);
};
