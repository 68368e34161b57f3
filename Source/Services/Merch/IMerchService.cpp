/*
 * Passes the two merch store callbacks from the aggregate to its enabled member services and
 * answers the product-to-promotions query with an empty list.
 */
#include "Services/Merch/IMerchService.h"

namespace Pelvane
{

const AsciiString& IMerchServiceAggregate::GetServiceName()
{
    static const AsciiString name("IMerchService");
    return name;
}

void MerchServiceAggregate::SetCatalogueCallback(const Delegate0<void>& callback)
{
    ForEachEnabled([&](IMerchService& member) {
        const Delegate0<void> copy = callback;
        member.SetCatalogueCallback(copy);
    });
}

void MerchServiceAggregate::SetOrderCallback(const Delegate1<void, bool>& callback)
{
    ForEachEnabled([&](IMerchService& member) {
        const Delegate1<void, bool> copy = callback;
        member.SetOrderCallback(copy);
    });
}

const std::vector<int>& MerchServiceAggregate::GetPromotionIndicesForProduct(const std::string&) const
{
    // Static, because the method returns a reference that must stay valid after the call.
    static const std::vector<int> none;
    return none;
}

} // namespace Pelvane
