// A reference-counted source of 16-bit PCM frames (one sample per channel,
// channels interleaved). Positions and lengths are counted in frames.
//
// Rule: Read writes only the frames [startFrame, endFrame) that lie below the
// length; frames past the end are left as they were.
#pragma once

#include "Core/Memory/ReferenceCounterData.h"

#include <cstdint>

namespace Pelvane
{

// The loop start of a sound that does not loop.
inline constexpr uint32_t kNoLoop = 0xFFFFFFFFu;

class ISampleSource : public virtual __ReferenceCounterData
{
public:
    ~ISampleSource() override = default;

    virtual uint32_t GetSampleRate() const = 0;
    virtual uint32_t GetChannels() const = 0;
    virtual uint32_t GetLoopStart() const = 0;
    virtual uint32_t GetLength() const = 0;
    virtual void Read(int16_t* dst, uint32_t startFrame, uint32_t endFrame) = 0;
};

} // namespace Pelvane
