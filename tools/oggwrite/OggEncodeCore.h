/* The encoder proper, in C so that it can be linked apart from the engine's
   decoder (see IsolatedVorbis.cmake). */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Receives each finished page; returns 0 to stop the encoding. */
typedef int (*OggEncodeWriteFn)(void* context, const unsigned char* bytes, size_t size);

/* Encodes frames of interleaved 16-bit PCM. comments are "TAG=value" texts.
   Returns 0 on success, -1 for settings the encoder refuses, -2 when write
   stopped it. */
int OggEncodeToCallback(const int16_t* pcm, size_t frames, uint32_t rate, uint32_t channels, float quality,
                        const char* const* comments, size_t commentCount, int serial,
                        OggEncodeWriteFn write, void* context);

#ifdef __cplusplus
}
#endif
