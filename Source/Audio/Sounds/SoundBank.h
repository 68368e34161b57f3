// The cache of decoded sounds, by the hash of their name.
//
// The lock is held only around the map, never while a sound is loaded, so
// two loads of one name may run side by side: the first stored result wins.
// A name that failed to load is tried again on the next request.
#pragma once

#include "Audio/Samples/ISampleData.h"
#include "Core/Memory/SmartPtr.h"
#include "Core/Threads/Mutex.h"

#include <cstdint>
#include <map>

namespace Pelvane
{

class SoundBank
{
public:
    static SoundBank& GetInstance();

    // The cached sound, else (kept in memory, not streamed) the decoded
    // "sound/<name>.samples" when it is served from where the Ogg file is or
    // before it, else "sound/<name>.ogg" or, failing that, the raw PCM
    // "sfx/<name>.wav.pcm", the name lower-cased (A-Z only) in every path:
    // names match whatever their case. Null when none loads.
    SmartPtr<ISampleData> GetSound(const char* name, bool streamed);
    // Drops the cached sound; voices still playing it keep it alive.
    void Unload(const char* name);
    bool IsCached(const char* name);

    // Raw PCM: 16-bit little-endian mono frames at the mixer's rate, no
    // header. Null (logged) for a missing or empty file.
    static SmartPtr<ISampleData> LoadRawPcm(const char* path);

private:
    SoundBank() = default;

    Mutex mutex;
    std::map<uint32_t, SmartPtr<ISampleData>> sounds;
};

} // namespace Pelvane
