/*
 * Supplies one of four live game values to the analytics as text. Load turns the configured name
 * into a position in kValueNames, and GetValue switches on that position when it is called, so the
 * text shows the game's state at that moment. RegisterLookupVar gives the factory a creator that
 * makes nodes of this kind.
 */
#include "Game/App/Online/LookupVar.h"

#include "Game/Menus/Merch/MerchBasket.h"
#include "Game/Menus/Shop/ItemManager.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Progress/CoinValue.h"
#include "Services/Analytics/AnalyticParameterFactory.h"
#include "Services/Store/Wallet.h"

#include <tinyxml.h>

#include <cstring>
#include <memory>
#include <string>

using Pelvane::AsciiString;

namespace
{

// The position of a name here is the case number in GetValue, so the two must be changed together,
// along with kValueCount.
constexpr const char* kValueNames[LookupVar::kValueCount] = {"STARFRUIT_BALANCE", "TOTAL_ITEMS", "PARVELLE_ITEMS",
                                                             "DEEPLINKING_PARAMS"};

class LookupVarCreator final : public Pelvane::AnalyticParameterCreator
{
public:
    const char* GetName() const override { return LookupVar::kName; }
    Pelvane::IAnalyticParameter* Create() const override { return new LookupVar; }
};

} // namespace

int32_t LookupVar::FindValue(const char* name)
{
    if (name == nullptr)
        return kNoValue;
    for (int32_t i = 0; i < kValueCount; ++i)
    {
        if (std::strcmp(kValueNames[i], name) == 0)
            return i;
    }
    return kNoValue;
}

void LookupVar::Load(const TiXmlElement& element)
{
    LoadKey(element);
    // A missing attribute arrives as null, which FindValue answers with kNoValue.
    const int32_t found = FindValue(element.Attribute("value"));
    if (found != kNoValue)
        index = found;
}

void LookupVar::Override(const Pelvane::IAnalyticParameter& other)
{
    // The static_cast checks nothing itself and relies on Accepts. The other node's index is taken
    // even when it is kNoValue, which makes this node invalid.
    if (Accepts(other))
        index = static_cast<const LookupVar&>(other).index;
}

AsciiString LookupVar::GetValue(const Pelvane::Event&) const
{
    std::string text;
    switch (index)
    {
    case 0:
        text = std::to_string(Pelvane::Wallet::GetInstance().GetCurrencyAmount(CoinValue::kCurrency));
        break;
    case 1:
        text = std::to_string(ItemManager::GetInstance().GetUnlockedCount());
        break;
    case 2:
        if (game_work.toyStoreBasket != nullptr)
            static_cast<const MerchBasket*>(game_work.toyStoreBasket)->ToJson(text);
        else
            text = "{}\n";
        break;
    case 3:
        game_work.launchParams.ToJson(text);
        break;
    // A node without a known name ends here and gives an empty string.
    default:
        break;
    }
    return AsciiString(text.c_str());
}

void RegisterLookupVar()
{
    Pelvane::AnalyticParameterFactory::RegisterCreator(std::make_unique<LookupVarCreator>());
}
