/*
 * Adapts the integer Vorbis library to the decoder interface. Four callbacks let the library read,
 * seek and tell on an IDataStream, while the methods pass their calls to the library's state and
 * turn its results into plain values. Open must succeed before the queries mean anything; the
 * destructor frees the state first and then the stream, if owned.
 */
#include "Audio/Decoding/OggVorbisDecoder.h"

#include <cstring>
#include <limits>
#include <new>

namespace Pelvane
{

namespace
{

size_t ReadCallback(void* ptr, size_t size, size_t count, void* source)
{
    // The stream counts in 32 bits; a larger request is simply read in part.
    constexpr size_t limit = std::numeric_limits<uint32_t>::max();
    if (size == 0 || size > limit)
    {
        return 0;
    }
    if (count > limit / size)
    {
        count = limit / size;
    }
    return static_cast<IDataStream*>(source)->Read(ptr, uint32_t(size), uint32_t(count));
}

int SeekCallback(void* source, ogg_int64_t offset, int whence)
{
    IDataStream* stream = static_cast<IDataStream*>(source);
    if (!stream->IsSeekable())
    {
        // -1 is the answer by which the library knows a source that cannot seek.
        return -1;
    }
    // The stream addresses 32 bits; offsets that do not fit are refused
    // rather than cut to their low bits, which would land somewhere else.
    if (offset < std::numeric_limits<int32_t>::min() || offset > std::numeric_limits<int32_t>::max())
    {
        return -2;
    }
    return stream->Seek(int32_t(offset), whence) ? 0 : -2;
}

// Does nothing because ov_clear calls it, while the destructor decides by ownsStream whether the
// stream is deleted.
int CloseCallback(void*)
{
    return 0;
}

long TellCallback(void* source)
{
    return long(static_cast<IDataStream*>(source)->Tell());
}

} // namespace

OggVorbisDecoder::OggVorbisDecoder()
{
    std::memset(&state, 0, sizeof(state));
}

OggVorbisDecoder::~OggVorbisDecoder()
{
    if (opened)
    {
        ov_clear(&state);
    }
    if (ownsStream)
    {
        delete stream;
    }
}

bool OggVorbisDecoder::Open(IDataStream* source, bool owns)
{
    if (source == nullptr || opened)
    {
        return false;
    }
    const ov_callbacks callbacks{&ReadCallback, &SeekCallback, &CloseCallback, &TellCallback};
    if (ov_test_callbacks(source, &state, nullptr, 0, callbacks) != 0)
    {
        // The library has already freed what it set up.
        return false;
    }
    // From here the state holds memory, so the destructor must clear it even if the second step
    // fails; such a decoder also refuses another Open.
    opened = true;
    if (ov_test_open(&state) != 0)
    {
        return false;
    }
    // Kept only after full success, so a failed Open leaves the stream with the caller.
    stream = source;
    ownsStream = owns;
    return true;
}

int64_t OggVorbisDecoder::GetPcmLength()
{
    return ov_pcm_total(&state, -1);
}

int64_t OggVorbisDecoder::GetTimeLength()
{
    return ov_time_total(&state, -1);
}

bool OggVorbisDecoder::SeekPcm(int64_t frame)
{
    return ov_pcm_seek(&state, frame) == 0;
}

bool OggVorbisDecoder::SeekPcmPage(int64_t frame)
{
    return ov_pcm_seek_page(&state, frame) == 0;
}

bool OggVorbisDecoder::SeekTime(int64_t ms)
{
    return ov_time_seek(&state, ms) == 0;
}

bool OggVorbisDecoder::SeekTimePage(int64_t ms)
{
    return ov_time_seek_page(&state, ms) == 0;
}

int64_t OggVorbisDecoder::TellPcm()
{
    return ov_pcm_tell(&state);
}

int64_t OggVorbisDecoder::TellTime()
{
    return ov_time_tell(&state);
}

uint32_t OggVorbisDecoder::GetSampleRate()
{
    const vorbis_info* info = ov_info(&state, -1);
    // A negative rate would turn into a huge unsigned one; 0 lets OggFileSource::Open reject the
    // file.
    return info == nullptr || info->rate < 0 ? 0 : uint32_t(info->rate);
}

uint32_t OggVorbisDecoder::GetChannels()
{
    const vorbis_info* info = ov_info(&state, -1);
    return info == nullptr || info->channels < 0 ? 0 : uint32_t(info->channels);
}

uint32_t OggVorbisDecoder::GetCommentCount()
{
    const vorbis_comment* comment = ov_comment(&state, -1);
    return comment == nullptr || comment->comments < 0 ? 0 : uint32_t(comment->comments);
}

const char* OggVorbisDecoder::GetComment(uint32_t i)
{
    // Also covers a missing comment block, for which the count is 0, so the pointer below is not
    // null.
    if (i >= GetCommentCount())
    {
        return nullptr;
    }
    return ov_comment(&state, -1)->user_comments[i];
}

int32_t OggVorbisDecoder::Read(void* buffer, int32_t bytes)
{
    if (bytes <= 0)
    {
        return 0;
    }
    int link = 0;
    // One call may fill less than was asked, so callers loop, as OggFileSource::Read does; the
    // link number is not used.
    return int32_t(ov_read(&state, static_cast<char*>(buffer), bytes, &link));
}

IAudioDecoder* CreateOggVorbisDecoder(IDataStream* stream, bool ownsStream)
{
    OggVorbisDecoder* decoder = new (std::nothrow) OggVorbisDecoder();
    if (decoder != nullptr && !decoder->Open(stream, ownsStream))
    {
        // The failed Open stored no stream, so this delete does not touch it.
        delete decoder;
        decoder = nullptr;
    }
    return decoder;
}

} // namespace Pelvane
