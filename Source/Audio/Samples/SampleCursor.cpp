/*
 * Plays sample data by turning a stretch of mixer output into one or more runs of source frames,
 * wrapping at the loop start where needed. Rendering leaves the position alone; only Advance and
 * Rewind move it, so segments of one pass are all placed relative to the same position.
 */
#include "Audio/Samples/SampleCursor.h"

#include "Audio/Mixing/AudioMixer.h"
#include "Audio/Samples/SampleAudioSource.h"

#include <algorithm>

namespace Pelvane
{

bool SampleCursor::Advance(uint32_t sourceFrames)
{
    const ISampleData* data = source->GetData();
    const uint64_t length = data->GetLength();
    const uint64_t loop = source->GetLoopStart();
    uint64_t next = static_cast<uint64_t>(position) + sourceFrames;
    // With length 1000, loop start 200 and position 990, advancing by 30 gives 1020, which wraps
    // to 220. The modulo also covers a step longer than the loop, and the test before it rules out
    // a zero divisor.
    if (loop < length && next >= length)
    {
        next = loop + (next - loop) % (length - loop);
    }
    // Without a loop the position stops at the length, which makes the result false.
    position = static_cast<uint32_t>(std::min(next, length));
    return position < length;
}

void SampleCursor::Render(AudioMixer* mixer, uint32_t start, uint32_t count, float gain, float gainRate, float pitch,
                          float pitchRate)
{
    RenderImpl(mixer, start, count, gain, gainRate, pitch, pitchRate, kNoDirection);
}

void SampleCursor::RenderImpl(AudioMixer* mixer, uint32_t start, uint32_t count, float gain, float gainRate,
                              float pitch, float pitchRate, float angle)
{
    ISampleData* data = source->GetData();
    const uint64_t length = data->GetLength();
    const uint64_t loop = source->GetLoopStart();
    const bool loops = loop < length;
    const uint32_t channels = data->GetChannels();
    const bool directed = angle < kNoDirectionThreshold;

    uint64_t need = FramesNeeded(count, pitch, pitchRate);
    // The segment's offset in the pass counts as that many source frames.
    uint64_t pos = static_cast<uint64_t>(position) + start;
    if (pos >= length && !loops)
    {
        return;
    }
    while (count > 0)
    {
        if (loops && pos >= length)
        {
            pos = loop + (pos - loop) % (length - loop);
        }
        uint64_t end = pos + need;
        uint32_t n = count;
        // The request runs past the end, so this run covers just the output frames that the
        // remaining source frames can fill.
        if (end > length)
        {
            n = std::min(count, OutputFramesFor(static_cast<uint32_t>(length - pos), pitch, pitchRate));
            end = length;
        }
        const int16_t* frames = data->GetFrames(static_cast<uint32_t>(pos), static_cast<uint32_t>(end));
        const uint32_t available = static_cast<uint32_t>(end - pos);
        if (channels == 1)
        {
            if (directed)
            {
                mixer->MixPanned(start, n, 1, frames, available, angle, gain, gainRate, pitch, pitchRate);
            }
            else
            {
                mixer->MixMono(start, n, 1, frames, available, gain, gainRate, pitch, pitchRate);
            }
        }
        else
        {
            // Each stereo channel is mixed as its own panned sound, kStereoAngle to either side of
            // the direction. The stride of 2 steps over the other channel's samples.
            const float offset = directed ? angle : 0.0f;
            mixer->MixPanned(start, n, 2, frames, available, offset - kStereoAngle, gain, gainRate, pitch,
                             pitchRate);
            mixer->MixPanned(start, n, 2, frames + 1, available, offset + kStereoAngle, gain, gainRate, pitch,
                             pitchRate);
        }
        data->ReleaseFrames(frames);

        if (pos + need <= length || !loops)
        {
            break;
        }
        // Gain and pitch are carried to where this run ended, so that their ramps continue without
        // a jump.
        gain += n * gainRate / kMixRate;
        pitch += n * pitchRate / kMixRate;
        start += n;
        count -= n;
        // What the run could not supply is taken from the loop start. With length 1000, position
        // 990 and a need of 30, 10 frames are used and 20 remain. A short loop can go round
        // several times.
        need = pos + need - length;
        pos = loop;
    }
}

} // namespace Pelvane
