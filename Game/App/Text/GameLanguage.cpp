// The language numbers of device codes and the language names of numbers.
#include "Game/App/Text/GameLanguage.h"

#include <cstring>

namespace GameLanguage
{
namespace
{

// By language number.
const char* const kNames[Count] = {
    "english_us", "english_uk", "french", "spanish",
    "german", "italian", "dutch", "swedish",
    "danish", "norwegian", "finnish", "korean",
    "japanese", "chinese", "traditional chinese", "latin spanish",
    "polish", "portuguese (pt)", "portuguese (br)", "russian",
    "arabic", "fake debug language",
};

struct CodeNumber
{
    const char* code;
    uint8_t number;
};

// Arabic ("ar") is left out on purpose: it reads as English.
const CodeNumber kCodes[] = {
    {"fr", French}, {"es", Spanish}, {"de", German}, {"it", Italian},
    {"ko", Korean}, {"ja", Japanese}, {"zh", Chinese}, {"zh-Hans", Chinese},
    {"zh-Hant", TraditionalChinese}, {"spa", LatinSpanish}, {"pl", Polish}, {"pt-PT", PortuguesePT},
    {"pt", PortugueseBR}, {"ru", Russian}, {"zz", FakeDebug},
};

} // namespace

uint8_t GetLanguageNumber(const char* code)
{
    if (code == nullptr)
        return EnglishUS;
    for (const CodeNumber& entry : kCodes)
    {
        if (std::strcmp(code, entry.code) == 0)
            return entry.number;
    }
    return EnglishUS;
}

const char* GetLanguageName(int32_t number)
{
    if (number < 1 || number >= Count)
        return kNames[EnglishUS];
    return kNames[number];
}

bool IsRightToLeft(int32_t number)
{
    return number == Arabic;
}

uint32_t GetLanguageFlags(int32_t number)
{
    return IsRightToLeft(number) ? FlagRightToLeft : 0;
}

} // namespace GameLanguage
