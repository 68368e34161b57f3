// The map service interface and its aggregate: a location network's map of
// the deals around the player, shown over a rectangle of the game's screen.
// The aggregate forwards every call to its enabled members in member order.
#pragma once

#include "Services/Framework/ServiceAggregate.h"

namespace Pelvane
{

class MapServiceAggregate;

class IMapService : public IService
{
public:
    using BaseAggregateType = MapServiceAggregate;

    // Shows the map (no memo for the network's report).
    virtual void ShowMap() = 0;
    virtual void HideMap() = 0;
    // The map's rectangle in render-device pixels.
    virtual void InitMapDimensions(int left, int top, int right, int bottom) = 0;
    // Centres the map on the deal nearest the player.
    virtual void ShowNearbyDealOnMap() = 0;

    // Members only: shows the map and hands the memo to the network's
    // report that the player viewed it.
    virtual void ShowMapWithMemo(const AsciiString&) {}
};

class IMapServiceAggregate : public IMapService
{
public:
    // "IMapService".
    static const AsciiString& GetServiceName();
};

class MapServiceAggregate : public ServiceAggregate<IMapService, IMapServiceAggregate>
{
public:
    void ShowMap() override;
    void HideMap() override;
    void InitMapDimensions(int left, int top, int right, int bottom) override;
    void ShowNearbyDealOnMap() override;
};

} // namespace Pelvane
