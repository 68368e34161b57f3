// A decoder of a compressed sound stream into 16-bit interleaved PCM.
//
// Positions are in frames (one sample per channel) or milliseconds.
#pragma once

#include <cstdint>

namespace Pelvane
{

class IAudioDecoder
{
public:
    virtual ~IAudioDecoder() = default;

    virtual int64_t GetPcmLength() = 0;
    virtual int64_t GetTimeLength() = 0;
    virtual bool SeekPcm(int64_t frame) = 0;
    virtual bool SeekPcmPage(int64_t frame) = 0;
    virtual bool SeekTime(int64_t ms) = 0;
    virtual bool SeekTimePage(int64_t ms) = 0;
    virtual int64_t TellPcm() = 0;
    virtual int64_t TellTime() = 0;
    virtual uint32_t GetSampleRate() = 0;
    virtual uint32_t GetChannels() = 0;
    virtual uint32_t GetCommentCount() = 0;
    // Null when i is not below the count.
    virtual const char* GetComment(uint32_t i) = 0;
    // Bytes decoded into buffer, 0 at the end of the stream, negative on an error.
    virtual int32_t Read(void* buffer, int32_t bytes) = 0;
};

} // namespace Pelvane
