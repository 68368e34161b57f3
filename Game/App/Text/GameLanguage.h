// The game's languages: the language number the game keeps in game_work
// (one byte) for a device language code, and the language name behind each
// number, which names the text files of the string tables
// ("stringtables/<table>_<language name>.str").
//
// Numbers 0 to 21; a number outside 1 to 21 reads as US English. Arabic (20)
// is the only right-to-left language: its texts are shaped as they load. The
// device code never selects Arabic; the code "zz" selects the generated
// debug language (21), whose texts are English made longer and accented.
#pragma once

#include <cstdint>

namespace GameLanguage
{

constexpr uint8_t EnglishUS = 0;
constexpr uint8_t EnglishUK = 1;
constexpr uint8_t French = 2;
constexpr uint8_t Spanish = 3;
constexpr uint8_t German = 4;
constexpr uint8_t Italian = 5;
constexpr uint8_t Dutch = 6;
constexpr uint8_t Swedish = 7;
constexpr uint8_t Danish = 8;
constexpr uint8_t Norwegian = 9;
constexpr uint8_t Finnish = 10;
constexpr uint8_t Korean = 11;
constexpr uint8_t Japanese = 12;
constexpr uint8_t Chinese = 13;
constexpr uint8_t TraditionalChinese = 14;
constexpr uint8_t LatinSpanish = 15;
constexpr uint8_t Polish = 16;
constexpr uint8_t PortuguesePT = 17;
constexpr uint8_t PortugueseBR = 18;
constexpr uint8_t Russian = 19;
constexpr uint8_t Arabic = 20;
constexpr uint8_t FakeDebug = 21;

// How many language names there are (numbers 0 to Count - 1).
constexpr uint8_t Count = 22;

// The flag of game_work.languageFlags for a right-to-left language.
constexpr uint32_t FlagRightToLeft = 0x1;

// The language number of a device language code, compared whole and exactly
// ("fr" 2, "zh-Hant" 14, "pt-PT" 17, "zz" 21 ...); every other code, "ar",
// the empty code and null give 0.
uint8_t GetLanguageNumber(const char* code);

// The language name of a number ("french", "traditional chinese",
// "portuguese (pt)" ...); "english_us" for any number outside 1 to 21.
const char* GetLanguageName(int32_t number);

// True for Arabic (20) only.
bool IsRightToLeft(int32_t number);

// The flags game_work.languageFlags holds for a number: FlagRightToLeft for a
// right-to-left language, else 0.
uint32_t GetLanguageFlags(int32_t number);

} // namespace GameLanguage
