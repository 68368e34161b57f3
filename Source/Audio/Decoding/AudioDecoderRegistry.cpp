#include "Audio/Decoding/AudioDecoderRegistry.h"

#include "Audio/Decoding/OggVorbisDecoder.h"

#include <vector>

namespace Pelvane
{

namespace
{

// Built on first use so that registration never depends on the order in which
// files are initialised, and so that naming the Ogg factory here keeps it in
// every program that opens sounds.
std::vector<AudioDecoderFactory>& Factories()
{
    static std::vector<AudioDecoderFactory> factories{&CreateOggVorbisDecoder};
    return factories;
}

} // namespace

void RegisterAudioDecoderFactory(AudioDecoderFactory factory)
{
    if (factory == nullptr)
    {
        return;
    }
    for (AudioDecoderFactory known : Factories())
    {
        if (known == factory)
        {
            return;
        }
    }
    Factories().push_back(factory);
}

IAudioDecoder* OpenDecoder(IDataStream* stream, bool ownsStream)
{
    if (stream == nullptr)
    {
        return nullptr;
    }
    for (AudioDecoderFactory factory : Factories())
    {
        if (IAudioDecoder* decoder = factory(stream, ownsStream))
        {
            return decoder;
        }
        // A factory may have read from the stream before refusing it.
        stream->Seek(0, 0);
    }
    if (ownsStream)
    {
        delete stream;
    }
    return nullptr;
}

} // namespace Pelvane
