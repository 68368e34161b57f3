// An audio source that plays sample data of one or two channels, looping
// from its loop start when that lies inside the data.
//
// Rules: data of any other channel count is refused when the source is made
// or given new data. New data is given only while no mixer holds a voice of
// the source (its cursors read the data on the audio thread).
#pragma once

#include "Audio/Samples/IAudioSource.h"
#include "Audio/Samples/ISampleData.h"
#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"

namespace Pelvane
{

class SampleAudioSource : public IAudioSource
{
public:
    // Null (and logged) for missing data or data that is not mono or stereo.
    static SmartPtr<SampleAudioSource> Create(const SmartPtr<ISampleData>& data, const AsciiString& name);

    // Plays data under name from now on, its own loop start included. False
    // (and logged, nothing changed) for data Create would refuse.
    bool SetData(const SmartPtr<ISampleData>& data, const AsciiString& name);

    IAudioCursor* CreateCursor() override;
    void DestroyCursor(IAudioCursor* cursor) override;
    bool NeedsMonoBuffer() const override;
    bool NeedsMultiBuffer() const override;
    AsciiString ToString() const override { return name; }

    // Frames from the loop start play again once the end is reached;
    // kNoLoop (or any frame past the end) plays the data once.
    void SetLoopStart(uint32_t frame);
    uint32_t GetLoopStart() const;
    ISampleData* GetData() const { return data.Get(); }

private:
    SampleAudioSource(const SmartPtr<ISampleData>& data, const AsciiString& name);
    static bool Accepts(const ISampleData* data, const AsciiString& name);

    SmartPtr<ISampleData> data;
    uint32_t loopStart;
    AsciiString name;
};

} // namespace Pelvane
