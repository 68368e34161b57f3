/*
 * Turns the statistics of a game into coins. Load fills one weight table per mode, Calculate picks
 * the table of the current mode, and Sum reads each named statistic from the save data, multiplies
 * it by its weight and adds up the products. The tables are the only state kept, and empty ones
 * sum to 0. The statistics are read at the moment of the call, so Calculate has to run before the
 * game's counters are cleared.
 */
#include "Game/Session/Progress/CoinCalculator.h"

#include "Core/Strings/StringFormatHelper.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/TextHelpers.h"
#include "Game/Session/Progress/SaveData.h"
#include "IO/Documents/XmlFile.h"

#include <cstdio>
#include <cstring>

namespace
{

// A mode element that is absent leaves its table empty, so that mode earns 0 while the others
// still load.
void ReadWeights(const TiXmlElement* root, const char* modeName, CoinCalculator::Weights& out)
{
    const TiXmlElement* mode = root->FirstChildElement(modeName);
    if (mode == nullptr)
        return;
    for (const TiXmlElement* value = mode->FirstChildElement("Value"); value != nullptr;
         value = value->NextSiblingElement("Value"))
    {
        const char* name = value->Attribute("name");
        if (name == nullptr)
            continue;
        // Stays 0 when the parse writes nothing, so such an entry adds nothing to the sum.
        float weight = 0.0f;
        ParseFloatList(value->Attribute("percent"), &weight, 1);
        // A name given twice keeps its last weight.
        out[Pelvane::AsciiString(name)] = weight;
    }
}

// The sum stays a float until the end, so fractions of several statistics add up: 2.6 and 2.6 give
// 5, where truncating each would give 4. The limits are tested before the cast because casting a
// float outside the integer range is undefined; 2147483520 is the largest float below 2^31.
int32_t Sum(const CoinCalculator::Weights& weights)
{
    char line[256];
    Pelvane::LogOutput("---CALCULATING GENERIC CURRENCY---");
    const SaveData* save = game_work.saveData;
    float sum = 0.0f;
    for (const auto& [name, weight] : weights)
    {
        const uint32_t hash = Pelvane::HashString(name.CStr(), name.Length());
        // Without save data every statistic counts as 0.
        const int32_t value = save != nullptr ? save->GetValueByHash(hash) : 0;
        const float earned = static_cast<float>(value) * weight;
        // The weight is logged as a percentage, 0.05 as 5.00; a name too long for the buffer is
        // cut in the log only.
        std::snprintf(line, sizeof line, "%s: %i at %4.2f percent   (%4.1f)", name.CStr(), value,
                      static_cast<double>(weight * 100.0f), static_cast<double>(earned));
        Pelvane::LogOutput(line);
        sum += earned;
    }
    // Truncated towards 0; a sum beyond the integers saturates.
    const int32_t result = sum >= 2147483520.0f ? INT32_MAX : sum <= -2147483648.0f ? INT32_MIN : static_cast<int32_t>(sum);
    std::snprintf(line, sizeof line, "Final value: %i", result);
    Pelvane::LogOutput(line);
    return result;
}

} // namespace

bool CoinCalculator::Load(const char* path)
{
    // Cleared before the file is opened, so a repeated Load never mixes old weights with new ones.
    arcadeValues.clear();
    classicValues.clear();
    zenValues.clear();
    TiXmlDocument document;
    if (!Pelvane::XmlFile::Load(document, path))
        return false;
    const TiXmlElement* root = document.FirstChildElement("CoinValues");
    if (root == nullptr)
        return false;
    ReadWeights(root, "ArcadeValues", arcadeValues);
    ReadWeights(root, "ClassicValues", classicValues);
    ReadWeights(root, "ZenValues", zenValues);
    return true;
}

int32_t CoinCalculator::Calculate() const
{
    switch (game_work.gameMode)
    {
    case 0:
        return Sum(classicValues);
    case 2:
        return Sum(arcadeValues);
    case 3:
        return Sum(zenValues);
    default:
        Pelvane::LogOutput("Balls!");
        return 0;
    }
}
