// A sample source that decodes a sound file loaded whole into memory.
//
// The loop start comes from the file's first "LOOPSAMPLES=" comment. Rule: a
// source decodes on whichever thread reads it; only one thread may read it.
#pragma once

#include "Audio/Decoding/IAudioDecoder.h"
#include "Audio/Samples/ISampleSource.h"
#include "IO/Files/File.h"

#include <memory>

namespace Pelvane
{

class OggFileSource : public ISampleSource
{
public:
    // The most channels a sound may have; the mixer has nothing to do with more.
    static constexpr uint32_t kMaxChannels = 8;

    OggFileSource() = default;
    ~OggFileSource() override { Close(); }

    // False (and closed) when the file cannot be loaded, no decoder accepts
    // it, or its header gives no usable rate, channel count or length.
    bool Open(const char* path);
    void Close();

    uint32_t GetSampleRate() const override { return rate; }
    uint32_t GetChannels() const override { return channels; }
    uint32_t GetLoopStart() const override { return loopStart; }
    uint32_t GetLength() const override { return length; }
    // Frames that cannot be decoded (a damaged file, or one shorter than its
    // header claims) are written as silence.
    void Read(int16_t* dst, uint32_t startFrame, uint32_t endFrame) override;

private:
    std::unique_ptr<File> file;
    std::unique_ptr<IAudioDecoder> decoder;
    uint32_t loopStart = kNoLoop;
    // Read from the decoder once at Open, so that the audio thread's reads
    // need not ask the decoder.
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint32_t length = 0;
};

} // namespace Pelvane
