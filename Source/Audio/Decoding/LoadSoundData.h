// Builds the whole chain from a sound file to sample data at the mixer's rate.
#pragma once

#include "Audio/Samples/ISampleData.h"
#include "Core/Memory/SmartPtr.h"

namespace Pelvane
{

// The rate that every loaded sound is converted to.
inline constexpr uint32_t kMixerSampleRate = 44100;

// Decodes path (through the mounted file systems) and resamples it to
// kMixerSampleRate, folded to mono when toMono. Streamed sounds decode as
// they are played; others are decoded whole now. Null when the file is
// missing, unreadable or not a sound.
SmartPtr<ISampleData> LoadSoundData(const char* path, bool streamed, bool toMono);

} // namespace Pelvane
