// The list of decoder factories that sound files are offered to.
//
// The Ogg Vorbis factory is always first; others are tried after it, in the
// order they were registered. Used from the main thread only.
#pragma once

#include "Audio/Decoding/IAudioDecoder.h"
#include "Audio/Decoding/IDataStream.h"

namespace Pelvane
{

// Returns a decoder that has opened stream, or null. On failure the factory
// must leave the stream untouched (OpenDecoder decides what happens to it).
using AudioDecoderFactory = IAudioDecoder* (*)(IDataStream* stream, bool ownsStream);

void RegisterAudioDecoderFactory(AudioDecoderFactory factory);

// The first decoder that opens the stream. When none does, returns null and
// destroys the stream if ownsStream.
IAudioDecoder* OpenDecoder(IDataStream* stream, bool ownsStream);

} // namespace Pelvane
