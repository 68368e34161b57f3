/*
 * Keeps the process's one output in a mutex-guarded slot, made on demand, and runs the mixer steps
 * of a pass in order.
 */
#include "Audio/Mixing/MixerOutput.h"

#include "Audio/Mixing/OpenALMixerOut.h"

#include <mutex>

namespace Pelvane
{

namespace
{

struct InstanceSlot
{
    std::mutex mutex;
    SmartPtr<MixerOutput> output;
};

InstanceSlot& Slot()
{
    static InstanceSlot slot;
    return slot;
}

} // namespace

MixerOutput::MixerOutput()
{
    // The bus comes first, because its voice asks it for a cursor on construction.
    musicBus = SmartPtr<VoiceGroup>(new VoiceGroup);
    musicBusVoice = SmartPtr<MixerVoice>(new MixerVoice(SmartPtr<IAudioSource>(musicBus.Get())));
    AddVoice(musicBusVoice);
}

MixerOutput::~MixerOutput() = default;

SmartPtr<MixerOutput> MixerOutput::GetInstance()
{
    InstanceSlot& slot = Slot();
    // Held across Create, so two first callers cannot make two outputs; Create must not re-enter
    // GetInstance.
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (!slot.output)
    {
        slot.output = OpenALMixerOut::Create();
    }
    return slot.output;
}

void MixerOutput::SetInstance(const SmartPtr<MixerOutput>& output)
{
    InstanceSlot& slot = Slot();
    SmartPtr<MixerOutput> old;
    {
        std::lock_guard<std::mutex> lock(slot.mutex);
        old = slot.output;
        slot.output = output;
    }
    // The old output (and its thread) goes here, outside the slot's lock.
}

void MixerOutput::RunPass(uint32_t frames)
{
    // Advance precedes Update, so a voice restarted in Update is mixed from its start position
    // before it moves on.
    Advance(frames);
    Update();
    PrepareAndMix(frames, true);
    FoldMono();
}

} // namespace Pelvane
