/*
 * Decodes a whole Ogg Vorbis file held in memory through vorbisfile, whose stdio-style callbacks
 * share one cursor over the caller's bytes. The library pulls compressed data through them as
 * decoding proceeds, and each decoded block adds to a frame count and to a checksum that gives the
 * caller a value depending on the output. The data must stay valid for the whole call, but nothing
 * refers to it afterwards.
 */
#include "ReferenceVorbisDecode.h"

#include <string.h>
#include <vorbis/vorbisfile.h>

typedef struct
{
    const unsigned char* data;
    size_t size;
    /* Stays within 0 to size; ReadMemory relies on this, since its subtraction is unsigned and
       would wrap. */
    size_t position;
} MemoryFile;

static size_t ReadMemory(void* ptr, size_t size, size_t count, void* source)
{
    MemoryFile* file = (MemoryFile*)source;
    /* Counts whole items only, as fread does, and a zero size must not reach the division. With 10
       bytes left and a size of 4, at most 2 items are copied. */
    size_t items = size == 0 ? 0 : (file->size - file->position) / size;
    if (items > count)
    {
        items = count;
    }
    memcpy(ptr, file->data + file->position, items * size);
    file->position += items * size;
    return items;
}

static int SeekMemory(void* source, ogg_int64_t offset, int whence)
{
    MemoryFile* file = (MemoryFile*)source;
    /* whence follows fseek: 0 from the start, 1 from the cursor, 2 from the end. A target equal to
       size is accepted; one outside the data leaves the cursor where it was. */
    ogg_int64_t base = whence == 0 ? 0 : whence == 1 ? (ogg_int64_t)file->position : (ogg_int64_t)file->size;
    if (base + offset < 0 || base + offset > (ogg_int64_t)file->size)
    {
        return -1;
    }
    file->position = (size_t)(base + offset);
    return 0;
}

static long TellMemory(void* source)
{
    return (long)((MemoryFile*)source)->position;
}

int64_t ReferenceVorbisDecode(const unsigned char* data, size_t size, int useFloat, int64_t* checksum)
{
    MemoryFile file = {data, size, 0};
    /* The NULL is the close callback: ov_clear then leaves the source alone, as the caller owns
       the bytes. */
    ov_callbacks callbacks = {ReadMemory, SeekMemory, NULL, TellMemory};
    OggVorbis_File vf;
    if (ov_open_callbacks(&file, &vf, NULL, 0, callbacks) != 0)
    {
        return -1;
    }
    const int channels = ov_info(&vf, -1)->channels;
    int64_t frames = 0;
    int64_t sum = 0;
    int link = 0;
    for (;;)
    {
        if (useFloat)
        {
            float** pcm = NULL;
            long got = ov_read_float(&vf, &pcm, 4096, &link);
            /* Zero is the end of the stream and a negative value an error; either ends the loop
               with the frames counted so far. */
            if (got <= 0)
            {
                break;
            }
            sum += (int64_t)(pcm[0][0] * 32767.0f);
            frames += got;
        }
        else
        {
            char buffer[16384];
            /* The arguments ask for little-endian, 2-byte, signed samples. The result is in bytes,
               so 4096 bytes of stereo are 1024 frames. */
            long got = ov_read(&vf, buffer, sizeof(buffer), 0, 2, 1, &link);
            if (got <= 0)
            {
                break;
            }
            sum += buffer[0];
            frames += got / (2 * channels);
        }
    }
    ov_clear(&vf);
    *checksum = sum;
    return frames;
}
