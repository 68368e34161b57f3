/*
 * Classifies a hand of fruit types into a combination code and looks up the name, reward and texts
 * kept for that code. Load fills a table indexed by code; the constructor already numbers the
 * entries, so lookups also work on empty entries before a load. Evaluate does not need that table:
 * it tallies the hand, then tests shapes in a fixed order where the first match decides. A hand of
 * one kind goes through OneKindCode, which turns fruit names into type indices on first use and
 * keeps them for later calls.
 */
#include "Game/Waves/ComboChecker.h"

#include "Core/Log.h"
#include "Core/Math/RandomGenerator.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Objects/Fruit.h"
#include "IO/Documents/XmlFile.h"

#include <tinyxml.h>

#include <cstring>

namespace
{

// The code names, in code order: the words of the file's "name".
constexpr const char* kCodeNames[ComboChecker::kCodeCount] = {
    "3_FRUIT", "4_FRUIT", "5_FRUIT", "6_FRUIT", "ALL_DIFFERENT",                       // 0-4
    "7_FRUIT_PLUS", "ALL_APPLES", "ALL_ORANGES", "ALL_PINEAPPLES", "ALL_WATERMELONS", // 5-9
    "ALL_KIWIS", "ALL_MANGOES", "ALL_STRAWBERRIES", "ALL_PEARS", "ALL_BANANAS",       // 10-14
    "ALL_LIMES", "ALL_LEMONS", "ALL_COCONUTS", "ALL_PEACHES", "ALL_PASSIONFRUITS",     // 15-19
    "ALPHABETICAL", "FULLHOUSE", "2_PAIR", "3_OF_A_KIND", "4_OF_A_KIND",              // 20-24
    "PATTERN",                                                                         // 25
};

// A hand all of one kind: the fruit name and its code. A kind that is none
// of these reads as a number of fruit.
struct OneKind
{
    const char* fruit;
    int32_t code;
};
// Both apple names lead to one code. A hand that mixes two different types counts as two kinds,
// though, and never reaches this table.
constexpr OneKind kOneKinds[] = {
    {"apple", ComboChecker::kAllApples},
    {"apple_red", ComboChecker::kAllApples},
    {"orange", ComboChecker::kAllOranges},
    {"pineapple", ComboChecker::kAllPineapples},
    {"watermelon", ComboChecker::kAllWatermelons},
    {"kiwi", ComboChecker::kAllKiwis},
    {"mango", ComboChecker::kAllMangoes},
    {"strawberry", ComboChecker::kAllStrawberries},
    {"pear", ComboChecker::kAllPears},
    {"banana", ComboChecker::kAllBananas},
    {"lime", ComboChecker::kAllLimes},
    {"lemon", ComboChecker::kAllLemons},
    {"coconut", ComboChecker::kAllCoconuts},
    {"peach", ComboChecker::kAllPeaches},
    {"passionfruit", ComboChecker::kAllPassionfruits},
};

const char* AttributeOrEmpty(const TiXmlElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    return value != nullptr ? value : "";
}

// The code of a hand by its size alone.
int32_t CountCode(int32_t n)
{
    if (n >= 7 || n < 0)
        return ComboChecker::k7FruitPlus;
    // Sizes 3 to 6 rely on consecutive codes: 5 fruit give 0 + (5 - 3) = 2, k5Fruit. Seven needs
    // the branch above, because the sum would give 4, which is kAllDifferent.
    if (n >= 3)
        return ComboChecker::k3Fruit + (n - 3);
    return ComboChecker::kNoCombo;
}

// Whether the hand goes first, second, first, second ... all the way.
bool Alternates(const int32_t* types, int32_t n, int32_t first, int32_t second)
{
    for (int32_t i = 0; i < n; ++i)
    {
        if (types[i] != ((i & 1) == 0 ? first : second))
            return false;
    }
    return true;
}

} // namespace

// OneKindCode walks the table up to kOneKindCount, which is private to the class and cannot be
// named here. Adding or removing a row means changing that constant and this number together.
static_assert(sizeof(kOneKinds) / sizeof(kOneKinds[0]) == 15);

ComboChecker::ComboChecker()
{
    for (int32_t code = 0; code < kCodeCount; ++code)
        table[static_cast<size_t>(code)].code = code;
}

bool ComboChecker::Load(const char* path)
{
    // Clearing comes before anything can fail, so a failed reload keeps nothing of an earlier
    // file, and the lists appended to below start empty.
    for (int32_t code = 0; code < kCodeCount; ++code)
        table[static_cast<size_t>(code)] = ComboInfo{code, {}, 0, {}, {}};

    TiXmlDocument document;
    if (path == nullptr || !Pelvane::XmlFile::Load(document, path))
    {
        PELVANE_LOG_WARNING("Combo checker %s, line %d: %s; no combination has a name or texts",
                            path != nullptr ? path : "(none)", document.ErrorRow(),
                            document.Error() ? document.ErrorDesc() : "cannot be read");
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || std::strcmp(root->Value(), "combo_checker") != 0)
    {
        PELVANE_LOG_WARNING("Combo checker %s, line %d: the root element is not \"combo_checker\"; no combination "
                            "has a name or texts",
                            path, root != nullptr ? root->Row() : 0);
        return false;
    }
    for (const TiXmlElement* combo = root->FirstChildElement("combo"); combo != nullptr;
         combo = combo->NextSiblingElement("combo"))
    {
        const char* name = combo->Attribute("name");
        const int32_t code = ParseComboName(name);
        if (code < 0)
        {
            PELVANE_LOG_WARNING("Combo checker %s, line %d: \"%s\" is no combination; skipped", path, combo->Row(),
                                name != nullptr ? name : "");
            continue;
        }
        ComboInfo& info = table[static_cast<size_t>(code)];
        info.name = Pelvane::AsciiString(name);
        // Starts at 0 for each element, so a repeated name without a readable reward sets the
        // entry's reward back to 0 while its lists keep growing.
        int reward = 0;
        info.reward = combo->QueryIntAttribute("reward", &reward) == TIXML_SUCCESS ? reward : 0;
        for (const TiXmlElement* texture = combo->FirstChildElement("texture"); texture != nullptr;
             texture = texture->NextSiblingElement("texture"))
        {
            // Both lists grow by one for each texture element, even when an attribute is missing,
            // so an index means the same element in either list.
            info.textureFiles.emplace_back(AttributeOrEmpty(*texture, "file"));
            info.textKeys.emplace_back(AttributeOrEmpty(*texture, "string"));
        }
    }
    return true;
}

int32_t ComboChecker::ParseComboName(const char* name)
{
    if (name == nullptr)
        return kNoCombo;
    for (int32_t code = 0; code < kCodeCount; ++code)
    {
        if (std::strcmp(name, kCodeNames[code]) == 0)
            return code;
    }
    return kNoCombo;
}

int32_t ComboChecker::OneKindCode(int32_t type) const
{
    if (!oneKindResolved)
    {
        // Whatever the lookup answers here is kept for the life of the checker, so the fruit list
        // has to be filled before the first hand of one kind is evaluated.
        for (int32_t i = 0; i < kOneKindCount; ++i)
            oneKindTypes[static_cast<size_t>(i)] = Fruit::FindInfoIndex(kOneKinds[i].fruit, 0);
        oneKindResolved = true;
    }
    for (int32_t i = 0; i < kOneKindCount; ++i)
    {
        const int32_t resolved = oneKindTypes[static_cast<size_t>(i)];
        // Without the sign test, a name missing from the fruit list (-1) would match a type of -1.
        if (resolved >= 0 && resolved == type)
            return kOneKinds[i].code;
    }
    return kNoCombo;
}

int32_t ComboChecker::Evaluate(const int32_t* types, int32_t n, int32_t* mostFrequent) const
{
    if (types == nullptr)
        n = 0;

    // 1. The tally: the kinds in order of first appearance with their
    // counts, the most frequent type, and whether every kind's fruit came
    // in one unbroken run.
    struct Kind
    {
        int32_t type;
        int32_t count;
    };
    Kind kinds[kMaxKinds];
    int32_t kindCount = 0;
    bool runs = true;
    int32_t best = 0;
    int32_t bestCount = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t type = types[i];
        int32_t k = 0;
        while (k < kindCount && kinds[k].type != type)
            ++k;
        if (k < kindCount)
        {
            // Strictly greater, so a later kind that only draws level does not take over: in the
            // hand A B B A, B reaches 2 first and stays the most frequent.
            if (++kinds[k].count > bestCount)
            {
                bestCount = kinds[k].count;
                best = type;
            }
            // A repeat of any kind but the newest means another kind came in between. A A B B
            // keeps runs true; in A B A the last A finds k = 0 with two kinds known and clears it.
            if (k != kindCount - 1)
                runs = false;
            continue;
        }
        // Past the limit the fruit is left out of the tally, which keeps the array in bounds;
        // kindCount then stays below n, so the hand cannot count as all different.
        if (kindCount < kMaxKinds)
            kinds[kindCount++] = Kind{type, 1};
        if (bestCount == 0)
        {
            best = type;
            bestCount = 1;
        }
    }
    // Written before the shape tests, since those return early.
    if (mostFrequent != nullptr)
        *mostFrequent = best;

    // 2. The shapes of two and three kinds, and a hand all of one kind.
    switch (kindCount)
    {
    case 3:
        // Five fruit of three kinds split either 2-2-1 or 3-1-1. In any order of 2-2-1 at least
        // one of the first two counts is 2, so the third needs no test; 3-1-1 falls through to
        // three of a kind.
        if (n == 5 && (kinds[0].count == 2 || kinds[1].count == 2))
            return kTwoPair;
        break;
    case 2:
        // Must come before the full house: A B A B A also has counts 3 and 2. The runs test keeps
        // a plain A B from counting as a pattern.
        if (!runs && Alternates(types, n, kinds[0].type, kinds[1].type))
            return kPattern;
        // With two kinds and five fruit, a count of 2 leaves 3 for the other, so one test covers
        // both orders.
        if (n == 5 && (kinds[0].count == 2 || kinds[1].count == 2))
            return kFullHouse;
        break;
    case 1:
    {
        // The size of the hand plays no part when the kind has a code of its own; only other kinds
        // go on to be read by number.
        const int32_t code = OneKindCode(kinds[0].type);
        if (code != kNoCombo)
            return code;
        return CountCode(n);
    }
    default:
        break;
    }

    // 3. Every fruit of a kind of its own (two kinds went on to step 4).
    if (kindCount != 2 && kindCount == n && n > 4)
        return kAllDifferent;

    // 4. Three or four of a kind, among two kinds or more.
    if (kindCount >= 2)
    {
        int32_t result = kNoCombo;
        for (int32_t k = 0; k < kindCount; ++k)
        {
            // Four of a kind replaces a three found earlier, but a three never replaces a four:
            // counts 3 and 4 give kFourOfAKind in either order. Five or more of a kind match
            // neither and fall to the number of fruit.
            if (kinds[k].count == 3 && result == kNoCombo)
                result = kThreeOfAKind;
            else if (kinds[k].count == 4 && result < kFourOfAKind)
                result = kFourOfAKind;
        }
        if (result != kNoCombo)
            return result;
    }

    // 5. The number of fruit.
    return CountCode(n);
}

const char* ComboChecker::GetRandomText(int32_t code) const
{
    const ComboInfo* info = GetInfo(code);
    if (info == nullptr || info->textKeys.empty())
        return nullptr;
    // Held in 64 bits so that the product below does not overflow. With 4 keys, a draw of
    // 0xC0000000 gives index 3, and the largest draw still stays below the key count.
    const uint64_t draw = Pelvane::RandomGenerator::Global().Next();
    const size_t index = static_cast<size_t>((draw * info->textKeys.size()) >> 32);
    return GetGameAppServices().GetText(info->textKeys[index].CStr(), 0);
}

uint32_t ComboChecker::GetNameHash(int32_t code) const
{
    const ComboInfo* info = GetInfo(code);
    return info != nullptr ? info->name.GetHash() : 0;
}

const ComboInfo* ComboChecker::GetInfo(int32_t code) const
{
    if (code < 0 || code >= kCodeCount)
        return nullptr;
    return &table[static_cast<size_t>(code)];
}

int32_t EvaluateGameCombo(const int32_t* types, int32_t count)
{
    // The answer without a checker is 0, which is also the value of k3Fruit; kNoCombo is -1.
    if (game_work.comboChecker == nullptr)
        return 0;
    return game_work.comboChecker->Evaluate(types, count, nullptr);
}
