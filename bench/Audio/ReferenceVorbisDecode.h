/* The float Vorbis decoder, decoding a whole file in memory, for comparison
   with the engine's integer decoder. Linked apart from the engine (see
   tools/oggwrite/IsolatedVorbis.cmake). */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Decodes every frame; useFloat selects float output instead of 16-bit PCM.
   Returns the frames decoded, or -1 when the data does not open. */
int64_t ReferenceVorbisDecode(const unsigned char* data, size_t size, int useFloat, int64_t* checksum);

#ifdef __cplusplus
}
#endif
