/*
 * Shows the basket's lines as list pages and keeps the list in step with the basket. OnStart hooks
 * the refresh request into the basket and the destructor unhooks it; in between, the count and the
 * page texts are read straight from the basket.
 */
#include "Game/Menus/Merch/ToyStoreBasketDataSource.h"

#include "Game/Menus/Merch/MerchBasket.h"
#include "Game/Menus/Merch/ParvelleListItem.h"
#include "Game/Menus/Merch/ParvelleShop.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Values/UIValue.h"

using Pelvane::AsciiString;
using KestUI::Component;

namespace
{

void SetChildText(Component* page, const char* child, const std::string& value)
{
    Component* component = page != nullptr ? page->FindChild(AsciiString(child)) : nullptr;
    if (component == nullptr)
        return;
    // The text property is created when the child has none yet, so a bare component can show the
    // value as well.
    if (auto* property = component->GetPropertyList(KestUI::UIValueTraits<AsciiString>::kTypeId)
                             .GetOrAdd<AsciiString>("text", AsciiString()))
        property->SetValue(AsciiString(value.c_str()));
}

} // namespace

ToyStoreBasketDataSource::~ToyStoreBasketDataSource()
{
    // The basket can outlive this list, and a callback left in place would then call a destroyed
    // object.
    if (MerchBasket* basket = MerchBasket::Get())
        basket->SetChangeCallback(Pelvane::Delegate0<void>());
}

void ToyStoreBasketDataSource::OnStart()
{
    // The hook is set before the base class starts, so a change during the first fill is not
    // missed.
    if (MerchBasket* basket = MerchBasket::Get())
        basket->SetChangeCallback(Pelvane::Delegate0<void>(static_cast<ListDataSource*>(this),
                                                           &ListDataSource::RequestRefresh));
    ListDataSource::OnStart();
}

int32_t ToyStoreBasketDataSource::GetCount()
{
    const MerchBasket* basket = MerchBasket::Get();
    return basket != nullptr ? basket->GetLineCount() : 0;
}

void ToyStoreBasketDataSource::FillPage(Component* page, int32_t index)
{
    const MerchBasket* basket = MerchBasket::Get();
    const MerchBasket::Line* line = basket != nullptr ? basket->GetLine(index) : nullptr;
    if (line == nullptr || line->product == nullptr)
        return;
    std::string cost;
    // This is the unit price with the promotion stored in the line; three pieces at 12.50 show
    // 12.50 and "3", not 37.50.
    FormatMerchPrice(cost, *line->product, true, line->promotion);
    SetChildText(page, "itemCost", cost);
    SetChildText(page, "itemNumber", std::to_string(line->quantity));
    // A short-lived entry is built just to get the list's own title rules, English and fixed text
    // included.
    const ParvelleProductItem item(GetMerchService(), line->product);
    SetChildText(page, "itemName", item.GetTitle());
}
