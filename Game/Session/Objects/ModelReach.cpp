/*
 * Turns the bounds boxes of a model's parts into one reach, which is then scaled into the radius
 * of a drawn object. Both model functions pass each part to PartBox, which measures its box or
 * rejects it. One keeps the largest reach, the other the reach of the part with the largest
 * volume.
 */
#include "Game/Session/Objects/ModelReach.h"

#include "Render/Models/Mesh.h"
#include "Render/Models/Model.h"

#include <algorithm>
#include <cmath>

namespace
{

// The reach of one part's box, and its volume; false when the part has no
// bounds (the box stays inverted).
bool PartBox(const Pelvane::Mesh& part, float& reach, float& volume)
{
    float box[6];
    part.GetBounds(box);
    reach = 0.0f;
    volume = 1.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float low = box[axis];
        const float high = box[3 + axis];
        // The negated test rejects a NaN bound as well as an inverted box.
        if (!(low <= high))
            return false;
        // A box from (-1, -2, 0) to (3, 2, 0.5) gives reach 3 and volume 4 * 4 * 0.5 = 8.
        reach = std::max({reach, std::fabs(low), std::fabs(high)});
        volume *= high - low;
    }
    return std::isfinite(reach);
}

} // namespace

float ModelReach(const Pelvane::Model* model)
{
    if (model == nullptr)
        return 0.0f;
    float reach = 0.0f;
    for (uint32_t i = 0; i < model->GetPartCount(); ++i)
    {
        float partReach = 0.0f;
        float volume = 0.0f;
        const Pelvane::SmartPtr<Pelvane::Mesh> part = model->GetPart(i);
        if (part && PartBox(*part, partReach, volume))
            reach = std::max(reach, partReach);
    }
    return reach;
}

float ModelBodyReach(const Pelvane::Model* model)
{
    if (model == nullptr)
        return 0.0f;
    float reach = 0.0f;
    // Starting below 0 lets a flat part of volume 0 count; of equal volumes the earlier part
    // stays.
    float largest = -1.0f;
    for (uint32_t i = 0; i < model->GetPartCount(); ++i)
    {
        float partReach = 0.0f;
        float volume = 0.0f;
        const Pelvane::SmartPtr<Pelvane::Mesh> part = model->GetPart(i);
        if (part && PartBox(*part, partReach, volume) && volume > largest)
        {
            largest = volume;
            reach = partReach;
        }
    }
    return reach;
}

float DrawnRadius(float reach, float scaleX, float scaleY, float scaleZ)
{
    // The sign of a mirrored axis must not matter: reach 2 at scale (1, -3, 2) gives 6.
    return reach * std::max({std::fabs(scaleX), std::fabs(scaleY), std::fabs(scaleZ)});
}
