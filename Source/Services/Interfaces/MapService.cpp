/*
 * Forwards the map calls to the enabled members, so one call on the aggregate can drive several
 * networks' maps. The rectangle reaches each member unchanged. ShowMapWithMemo is not forwarded
 * here; it is called on a member directly.
 */
#include "Services/Interfaces/MapService.h"

namespace Pelvane
{

const AsciiString& IMapServiceAggregate::GetServiceName()
{
    static const AsciiString name("IMapService");
    return name;
}

void MapServiceAggregate::ShowMap()
{
    ForEachEnabled([](IMapService& member) { member.ShowMap(); });
}

void MapServiceAggregate::HideMap()
{
    ForEachEnabled([](IMapService& member) { member.HideMap(); });
}

void MapServiceAggregate::InitMapDimensions(int left, int top, int right, int bottom)
{
    ForEachEnabled([&](IMapService& member) { member.InitMapDimensions(left, top, right, bottom); });
}

void MapServiceAggregate::ShowNearbyDealOnMap()
{
    ForEachEnabled([](IMapService& member) { member.ShowNearbyDealOnMap(); });
}

} // namespace Pelvane
