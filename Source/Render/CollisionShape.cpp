/*
 * Records a pair test's hit on both shapes; a miss changes nothing.
 */
#include "Render/CollisionShape.h"

namespace Pelvane
{

bool CollisionShape::Settle(CollisionShape* other, bool hitNow)
{
    if (hitNow)
    {
        hit = 1;
        other->hit = 1;
    }
    return hitNow;
}

} // namespace Pelvane
