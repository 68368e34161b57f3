/*
 * Finds a sound by name, loads it on first use and shares the result with later callers. GetSound
 * asks the map first, then works through decoded, Ogg and raw PCM files until one loads, and
 * stores what it got. The map is keyed by a hash that ignores case, while paths are built from the
 * lower-cased name, so "Door" and "door" reach the same entry and the same files.
 */
#include "Audio/Sounds/SoundBank.h"

#include "Audio/Decoding/DecodedSound.h"
#include "Audio/Decoding/LoadSoundData.h"
#include "Audio/Samples/MemorySample.h"
#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "IO/Files/File.h"
#include "IO/Files/FileSystemRegistry.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Pelvane
{

namespace
{

uint32_t NameHash(const char* name)
{
    return name != nullptr ? HashString(name, static_cast<unsigned>(std::strlen(name))) : 0;
}

// Names compare without regard to case (so does their hash), file names
// do not: the sound files are stored under the lower-cased name.
std::string LowerName(const char* name)
{
    std::string lower(name);
    for (char& c : lower)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// Greater than any real index, so a decoded file also wins the comparison in GetSound when no Ogg
// file exists.
constexpr size_t kNoHolder = SIZE_MAX;

// The place in the search order of the first file system that holds path.
size_t FirstHolder(const char* path)
{
    const std::vector<IFileSystem*>& mounted = FileSystemRegistry::GetInstance().GetMounted();
    for (size_t i = 0; i < mounted.size(); ++i)
    {
        if (mounted[i]->Exists(path))
        {
            return i;
        }
    }
    return kNoHolder;
}

} // namespace

SoundBank& SoundBank::GetInstance()
{
    static SoundBank bank;
    return bank;
}

SmartPtr<ISampleData> SoundBank::GetSound(const char* name, bool streamed)
{
    if (name == nullptr || name[0] == '\0')
    {
        return nullptr;
    }
    const uint32_t hash = NameHash(name);
    {
        ScopedLock lock(mutex);
        auto found = sounds.find(hash);
        // A null entry, left by a failed load, counts as a miss. The key leaves out streamed, so a
        // cached sound is returned in the form it was first loaded in.
        if (found != sounds.end() && found->second)
        {
            return found->second;
        }
    }

    SmartPtr<ISampleData> loaded;
    const std::string file = LowerName(name);
    const std::string oggPath = "sound/" + file + ".ogg";
    // A sound kept whole in memory comes decoded when the file system that
    // serves its Ogg file (or one asked before it) holds it decoded.
    if (!streamed)
    {
        const std::string decodedPath = "sound/" + file + DecodedSoundSuffix;
        const size_t decodedAt = FirstHolder(decodedPath.c_str());
        // With the decoded file in file system 1 and the Ogg file in 0, the Ogg file wins; with
        // both in 1, the decoded one does. The first test is needed because two absent files would
        // compare equal.
        if (decodedAt != kNoHolder && decodedAt <= FirstHolder(oggPath.c_str()))
        {
            loaded = LoadDecodedSound(decodedPath.c_str());
        }
    }
    // Also reached when a decoded file was chosen but failed to load.
    if (!loaded && FileSystemRegistry::GetInstance().Exists(oggPath.c_str()))
    {
        loaded = LoadSoundData(oggPath.c_str(), streamed, false);
    }
    if (!loaded)
    {
        const std::string pcmPath = "sfx/" + file + ".wav.pcm";
        if (FileSystemRegistry::GetInstance().Exists(pcmPath.c_str()))
        {
            loaded = LoadRawPcm(pcmPath.c_str());
        }
    }

    ScopedLock lock(mutex);
    SmartPtr<ISampleData>& entry = sounds[hash];
    if (!entry)
    {
        entry = loaded;
    }
    return entry;
}

void SoundBank::Unload(const char* name)
{
    ScopedLock lock(mutex);
    sounds.erase(NameHash(name));
}

bool SoundBank::IsCached(const char* name)
{
    ScopedLock lock(mutex);
    auto found = sounds.find(NameHash(name));
    return found != sounds.end() && found->second;
}

SmartPtr<ISampleData> SoundBank::LoadRawPcm(const char* path)
{
    File file(path);
    if (!file.Load())
    {
        PELVANE_LOG_ERROR("SoundBank: cannot read \"%s\"", path);
        return nullptr;
    }
    // An odd last byte is dropped: 5 bytes give 2 frames.
    const uint32_t frames = file.GetSize() / 2;
    if (frames == 0)
    {
        PELVANE_LOG_ERROR("SoundBank: \"%s\" holds no PCM frames", path);
        return nullptr;
    }
    const uint8_t* bytes = file.GetData();
    std::vector<int16_t> samples(frames);
    for (uint32_t i = 0; i < frames; ++i)
    {
        // Low byte first whatever the host's byte order: 0x34, 0x12 becomes 0x1234, and 0xFF, 0xFF
        // becomes -1.
        samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return SmartPtr<ISampleData>(new MemorySample(kMixerSampleRate, 1, kNoLoop, std::move(samples)));
}

} // namespace Pelvane
