/*
 * Marks the handle released, then clears its job pointer.
 */
#include "Core/Threads/JobHandle.h"

namespace Pelvane
{

JobHandle::~JobHandle()
{
    released.store(true);
    job.Clear();
}

} // namespace Pelvane
