// The small shared block through which WeakPtrs observe an object.
//
// The object holds one reference on its handle and every WeakPtr another, so
// the handle outlives the object for as long as anyone observes it. `live` is
// 1 while the object lives and 0 from the start of its destruction on; a
// locker raises it above 1 for the few instructions it needs to take a strong
// reference, and the object is not destroyed while it is raised.
#pragma once

#include "Core/Memory/ReferenceCounterData.h"

namespace Pelvane
{

class WeakHandle final : public __ReferenceCounterData
{
public:
    // Pins the observed object: while pinned it is not destroyed. Fails once
    // the object is being destroyed or is gone.
    bool Pin();
    void Unpin();

    bool IsLive() const;

private:
    friend class __ReferenceCounterData;

    int live = 0;
};

} // namespace Pelvane
