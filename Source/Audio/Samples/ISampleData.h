// Sample data as the mixer's voices consume it: a sample source that can also
// hand out its frames in place.
//
// Rule: the pointer from GetFrames stays valid until ReleaseFrames or the next
// GetFrames; a caller reads at most the frames [start, end) it asked for,
// clipped to the length.
#pragma once

#include "Audio/Samples/ISampleSource.h"

namespace Pelvane
{

class ISampleData : public ISampleSource
{
public:
    // Makes room for reads of this many frames at once.
    virtual void Reserve(uint32_t frames) = 0;
    // The frames from min(start, length) on.
    virtual const int16_t* GetFrames(uint32_t start, uint32_t end) = 0;
    virtual void ReleaseFrames(const int16_t* frames) = 0;
};

} // namespace Pelvane
