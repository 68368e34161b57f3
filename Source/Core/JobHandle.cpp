/*
 * Marks the handle released before clearing its job on destruction.
 */
#include "Core/JobHandle.h"

namespace Pelvane
{

JobHandle::~JobHandle()
{
    released.store(true);
    job.Clear();
}

} // namespace Pelvane
