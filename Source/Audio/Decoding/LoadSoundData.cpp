/*
 * Chains a file decoder, a resampler and a sample holder, and returns null as soon as the file
 * fails to open or the resampler is not valid.
 */
#include "Audio/Decoding/LoadSoundData.h"

#include "Audio/Decoding/OggFileSource.h"
#include "Audio/Mixing/ResamplingSource.h"
#include "Audio/Samples/MemorySample.h"
#include "Audio/Samples/StreamSample.h"

namespace Pelvane
{

SmartPtr<ISampleData> LoadSoundData(const char* path, bool streamed, bool toMono)
{
    SmartPtr<OggFileSource> file(new OggFileSource());
    if (!file->Open(path))
    {
        return nullptr;
    }
    SmartPtr<ResamplingSource> resampler(new ResamplingSource(file.Get(), toMono, kMixerSampleRate));
    // Tested here because both kinds of sample data below are built on the resampler.
    if (!resampler->IsValid())
    {
        return nullptr;
    }
    if (streamed)
    {
        return SmartPtr<ISampleData>(new StreamSample(resampler.Get()));
    }
    return SmartPtr<ISampleData>(new MemorySample(resampler.Get()));
}

} // namespace Pelvane
