#include "Audio/Decoding/OggFileSource.h"

#include "Audio/Decoding/AudioDecoderRegistry.h"
#include "Audio/Decoding/MemoryDataStream.h"
#include "Core/Log.h"
#include "Core/Strings/StringUtils.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Pelvane
{

namespace
{

} // namespace

bool OggFileSource::Open(const char* path)
{
    Close();
    file.reset(new (std::nothrow) File(path, FileModeRead, 0));
    if (file == nullptr || !file->Load())
    {
        Close();
        return false;
    }
    MemoryDataStream* stream = new (std::nothrow) MemoryDataStream(file->GetData(), file->GetSize());
    if (stream == nullptr)
    {
        Close();
        return false;
    }
    decoder.reset(OpenDecoder(stream, true));
    if (decoder == nullptr)
    {
        Close();
        return false;
    }

    // The header is untrusted: a rate of 0 would divide by zero later, and a
    // huge channel count would size buffers by it.
    rate = decoder->GetSampleRate();
    channels = decoder->GetChannels();
    if (rate == 0 || channels == 0 || channels > kMaxChannels)
    {
        PELVANE_LOG_ERROR("Sound file %s: unusable header (rate %u, %u channels)", path, rate, channels);
        Close();
        return false;
    }
    const int64_t total = decoder->GetPcmLength();
    if (total < 0)
    {
        PELVANE_LOG_ERROR("Sound file %s: no length", path);
        Close();
        return false;
    }
    length = uint32_t(std::min<int64_t>(total, kNoLoop - 1));

    const uint32_t count = decoder->GetCommentCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const char* comment = decoder->GetComment(i);
        if (comment != nullptr && std::strncmp(comment, "LOOPSAMPLES=", 12) == 0)
        {
            const int64_t value = ParseLeadingInteger(comment + 12);
            // A loop that starts outside the sound would never play a frame.
            loopStart = value >= 0 && value < int64_t(length) ? uint32_t(value) : kNoLoop;
            break;
        }
    }
    return true;
}

void OggFileSource::Close()
{
    // The decoder's stream reads the file's bytes, so the decoder goes first.
    decoder.reset();
    file.reset();
    loopStart = kNoLoop;
    rate = 0;
    channels = 0;
    length = 0;
}

void OggFileSource::Read(int16_t* dst, uint32_t startFrame, uint32_t endFrame)
{
    const uint32_t end = std::min(endFrame, length);
    const uint32_t start = std::min(startFrame, length);
    if (start >= end)
    {
        return;
    }
    const size_t total = size_t(end - start) * channels * sizeof(int16_t);
    uint8_t* out = reinterpret_cast<uint8_t*>(dst);
    size_t done = 0;
    if (decoder->TellPcm() == int64_t(start) || decoder->SeekPcm(start))
    {
        while (done < total)
        {
            const size_t want = std::min<size_t>(total - done, 0x40000000);
            const int32_t got = decoder->Read(out + done, int32_t(want));
            if (got <= 0)
            {
                break;
            }
            done += size_t(got);
        }
    }
    // Whatever could not be decoded is silence, never stale memory.
    if (done < total)
    {
        std::memset(out + done, 0, total - done);
    }
}

} // namespace Pelvane
