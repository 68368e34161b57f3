// Sound files are read from content archives that can be replaced: any bytes
// must open and decode, or be refused, without touching memory out of bounds.
#include "Audio/Decoding/AudioDecoderRegistry.h"
#include "Audio/Decoding/MemoryDataStream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
    {
        return 0;
    }
    Pelvane::MemoryDataStream stream(data, uint32_t(size));
    std::unique_ptr<Pelvane::IAudioDecoder> decoder(Pelvane::OpenDecoder(&stream, false));
    if (decoder == nullptr)
    {
        return 0;
    }
    const uint32_t count = decoder->GetCommentCount();
    for (uint32_t i = 0; i <= count; ++i)
    {
        volatile const char* comment = decoder->GetComment(i);
        (void)comment;
    }
    const int64_t length = decoder->GetPcmLength();
    decoder->GetTimeLength();
    decoder->GetSampleRate();
    decoder->GetChannels();

    // Decode a bounded amount, then seek into the middle and decode again.
    std::vector<uint8_t> pcm(1 << 16);
    size_t total = 0;
    while (total < (4u << 20))
    {
        const int32_t got = decoder->Read(pcm.data(), int32_t(pcm.size()));
        if (got <= 0)
        {
            break;
        }
        total += size_t(got);
    }
    if (length > 0 && decoder->SeekPcm(length / 2))
    {
        decoder->Read(pcm.data(), int32_t(pcm.size()));
        decoder->TellPcm();
        decoder->TellTime();
    }
    return 0;
}
