// A toy's contact layout: the three (or more) feet that define the toy, the
// optional feature points that appear when a part of it is pressed, and the
// point to report as its centre, all in the pattern's own coordinates.
#pragma once

#include "Game/Toy/SGPoint.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class MiDTouchPattern
{
public:
    static constexpr int32_t kCentreSet = 51;

    MiDTouchPattern() = default;
    MiDTouchPattern(int32_t id, const SGPoint* nonFeature, int32_t nonFeatureCount, const SGPoint* feature,
                    int32_t featureCount);

    MiDTouchPattern copy() const { return *this; }

    int32_t numNonFeaturePoints() const { return static_cast<int32_t>(nonFeaturePoints.size()); }
    int32_t numFeaturePoints() const { return static_cast<int32_t>(featurePoints.size()); }
    // (0, 0) when the index is out of range.
    SGPoint nonFeaturePoint(int32_t index) const;
    SGPoint featurePoint(int32_t index) const;

    // Sets the centre to report and computes the centroid of the first three
    // (or fewer) non-feature points.
    void MiDPatSetCenterPos(SGPoint centrePoint);

    int32_t Id() const { return id; }
    bool HasCentre() const { return centreFlag == kCentreSet; }
    SGPoint Centre() const { return centre; }
    SGPoint Centroid() const { return centroid; }

private:
    int32_t id = 0;
    int32_t centreFlag = 0;
    SGPoint centre;
    SGPoint centroid;
    std::vector<SGPoint> nonFeaturePoints;
    std::vector<SGPoint> featurePoints;
};
