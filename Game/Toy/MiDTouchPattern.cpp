/*
 * Stores a toy's points by value and answers lookups by index; setting the centre to report also
 * works out the centroid, which is not computed before then.
 */
#include "Game/Toy/MiDTouchPattern.h"

MiDTouchPattern::MiDTouchPattern(int32_t id_, const SGPoint* nonFeature, int32_t nonFeatureCount,
                                 const SGPoint* feature, int32_t featureCount)
    : id(id_)
{
    if (nonFeature && nonFeatureCount > 0)
        nonFeaturePoints.assign(nonFeature, nonFeature + nonFeatureCount);
    if (feature && featureCount > 0)
        featurePoints.assign(feature, feature + featureCount);
}

SGPoint MiDTouchPattern::nonFeaturePoint(int32_t index) const
{
    return index >= 0 && index < numNonFeaturePoints() ? nonFeaturePoints[static_cast<std::size_t>(index)] : SGPoint();
}

SGPoint MiDTouchPattern::featurePoint(int32_t index) const
{
    return index >= 0 && index < numFeaturePoints() ? featurePoints[static_cast<std::size_t>(index)] : SGPoint();
}

void MiDTouchPattern::MiDPatSetCenterPos(SGPoint centrePoint)
{
    centreFlag = kCentreSet;
    centre = centrePoint;
    // Cleared because the sums below start from it and the centre may be set more than once.
    centroid = SGPoint();
    // A fourth or later foot does not move the centroid: feet at (0, 0), (6, 0) and (0, 3) give
    // (2, 1) whatever follows them.
    const int32_t count = numNonFeaturePoints() < 3 ? numNonFeaturePoints() : 3;
    if (count == 0)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        centroid.x += nonFeaturePoints[static_cast<std::size_t>(i)].x;
        centroid.y += nonFeaturePoints[static_cast<std::size_t>(i)].y;
    }
    centroid.x /= static_cast<float>(count);
    centroid.y /= static_cast<float>(count);
}
