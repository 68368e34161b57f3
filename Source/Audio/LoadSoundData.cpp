/*
 * Opens a sound file, puts a resampler to the mixer's rate behind it and wraps that as streamed or
 * in-memory sample data.
 */
#include "Audio/LoadSoundData.h"

#include "Audio/MemorySample.h"
#include "Audio/OggFileSource.h"
#include "Audio/ResamplingSource.h"
#include "Audio/StreamSample.h"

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
    // Checked before the branch because either kind of sample data is built on this resampler.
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
