/*
 * Pairs sample data with a name and a loop start, and hands out cursors that play it. Create and
 * SetData both pass their data through Accepts before touching anything, so the other methods can
 * use data without a null check. Cursors hold a plain pointer back to the source and read its data
 * and loop start as they play.
 */
#include "Audio/Samples/SampleAudioSource.h"

#include "Audio/Samples/SampleCursor.h"
#include "Core/Log.h"
#include "Core/Threads/Atomic.h"

namespace Pelvane
{

bool SampleAudioSource::Accepts(const ISampleData* data, const AsciiString& name)
{
    if (data == nullptr)
    {
        PELVANE_LOG_ERROR("SampleAudioSource \"%s\": no sample data", name.CStr());
        return false;
    }
    const uint32_t channels = data->GetChannels();
    if (channels != 1 && channels != 2)
    {
        PELVANE_LOG_ERROR("SampleAudioSource \"%s\": %u channels, expected 1 or 2", name.CStr(), channels);
        return false;
    }
    return true;
}

SmartPtr<SampleAudioSource> SampleAudioSource::Create(const SmartPtr<ISampleData>& data, const AsciiString& name)
{
    if (!Accepts(data.Get(), name))
    {
        return nullptr;
    }
    return SmartPtr<SampleAudioSource>(new SampleAudioSource(data, name));
}

bool SampleAudioSource::SetData(const SmartPtr<ISampleData>& newData, const AsciiString& newName)
{
    if (!Accepts(newData.Get(), newName))
    {
        return false;
    }
    data = newData;
    // Replaces a loop start set earlier through SetLoopStart with the one of the new data.
    AtomicStore(&loopStart, data->GetLoopStart());
    name = newName;
    return true;
}

SampleAudioSource::SampleAudioSource(const SmartPtr<ISampleData>& data_, const AsciiString& name_)
    : data(data_), loopStart(data_->GetLoopStart()), name(name_)
{
}

IAudioCursor* SampleAudioSource::CreateCursor()
{
    return new SampleCursor(this);
}

void SampleAudioSource::DestroyCursor(IAudioCursor* cursor)
{
    // IAudioCursor has a protected, non-virtual destructor, so the cursor must be deleted as its
    // real type. Passing a cursor of another class here would be undefined behaviour.
    delete static_cast<SampleCursor*>(cursor);
}

bool SampleAudioSource::NeedsMonoBuffer() const
{
    return data->GetChannels() == 1;
}

bool SampleAudioSource::NeedsMultiBuffer() const
{
    return data->GetChannels() != 1;
}

void SampleAudioSource::SetLoopStart(uint32_t frame)
{
    // Stored atomically because cursors load it on the audio thread; they do so afresh in each
    // Advance and render, so a change counts from the next one.
    AtomicStore(&loopStart, frame);
}

uint32_t SampleAudioSource::GetLoopStart() const
{
    return AtomicLoad(&loopStart);
}

} // namespace Pelvane
