// The Ogg Vorbis decoder: the integer Vorbis decoder over an IDataStream.
//
// Every query is about the whole file (all its links). Rule: the stream must
// stay alive for as long as the decoder; when the decoder owns it, it is
// destroyed with the decoder.
#pragma once

#include "Audio/Decoding/IAudioDecoder.h"
#include "Audio/Decoding/IDataStream.h"

#include <tremor/ivorbisfile.h>

namespace Pelvane
{

class OggVorbisDecoder : public IAudioDecoder
{
public:
    OggVorbisDecoder();
    ~OggVorbisDecoder() override;

    OggVorbisDecoder(const OggVorbisDecoder&) = delete;
    OggVorbisDecoder& operator=(const OggVorbisDecoder&) = delete;

    // False when the stream does not hold Ogg Vorbis; the stream is then
    // neither kept nor destroyed.
    bool Open(IDataStream* stream, bool ownsStream);

    int64_t GetPcmLength() override;
    int64_t GetTimeLength() override;
    bool SeekPcm(int64_t frame) override;
    bool SeekPcmPage(int64_t frame) override;
    bool SeekTime(int64_t ms) override;
    bool SeekTimePage(int64_t ms) override;
    int64_t TellPcm() override;
    int64_t TellTime() override;
    uint32_t GetSampleRate() override;
    uint32_t GetChannels() override;
    uint32_t GetCommentCount() override;
    const char* GetComment(uint32_t i) override;
    int32_t Read(void* buffer, int32_t bytes) override;

private:
    OggVorbis_File state;
    IDataStream* stream = nullptr;
    bool ownsStream = false;
    bool opened = false; // state holds something that ov_clear must free
};

// The registered factory: a decoder that has opened stream, or null.
IAudioDecoder* CreateOggVorbisDecoder(IDataStream* stream, bool ownsStream);

} // namespace Pelvane
