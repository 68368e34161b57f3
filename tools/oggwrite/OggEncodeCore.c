/*
 * Encodes interleaved 16-bit PCM as an Ogg Vorbis stream and hands the bytes to a callback as
 * pages fill. After three header packets the samples go in by chunks, the analysis yields blocks,
 * blocks become packets and packets are gathered into pages. A write that returns 0 ends the
 * loops, but the codec state is still cleared.
 */
#include "OggEncodeCore.h"

#include <vorbis/vorbisenc.h>

/* With flush set a partly filled page is forced out; otherwise only finished pages are written. A
   page points into the stream's own buffers, so write must use or copy the bytes before it
   returns. */
static int WritePages(ogg_stream_state* os, int flush, OggEncodeWriteFn write, void* context)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(os, &page) : ogg_stream_pageout(os, &page))
    {
        if (!write(context, page.header, (size_t)page.header_len) || !write(context, page.body, (size_t)page.body_len))
        {
            return 0;
        }
    }
    return 1;
}

/* Returns 0 on success, -1 when the arguments or encoder settings are refused and -2 when write
   fails. */
int OggEncodeToCallback(const int16_t* pcm, size_t frames, uint32_t rate, uint32_t channels, float quality,
                        const char* const* comments, size_t commentCount, int serial,
                        OggEncodeWriteFn write, void* context)
{
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state os;
    ogg_packet header, headerComment, headerCode, packet;
    const size_t chunk = 1024;
    size_t done = 0;
    int ok = 1;

    if (channels == 0 || channels > 255 || rate == 0 || write == NULL || (pcm == NULL && frames != 0))
    {
        return -1;
    }
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, (long)channels, (long)rate, quality) != 0)
    {
        vorbis_info_clear(&info);
        return -1;
    }
    vorbis_comment_init(&comment);
    for (size_t i = 0; i < commentCount; ++i)
    {
        vorbis_comment_add(&comment, comments[i]);
    }
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_init(&os, serial);

    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &headerComment);
    ogg_stream_packetin(&os, &headerCode);
    /* The audio starts on a page of its own, as decoders expect. */
    ok = WritePages(&os, 1, write, context);

    while (ok)
    {
        /* For 2500 frames n is 1024, 1024, 452 and then 0, which marks the end of the input. */
        size_t n = frames - done < chunk ? frames - done : chunk;
        if (n == 0)
        {
            vorbis_analysis_wrote(&dsp, 0);
        }
        else
        {
            float** buffer = vorbis_analysis_buffer(&dsp, (int)n);
            for (size_t f = 0; f < n; ++f)
            {
                for (uint32_t c = 0; c < channels; ++c)
                {
                    buffer[c][f] = (float)pcm[(done + f) * channels + c] / 32768.0f;
                }
            }
            vorbis_analysis_wrote(&dsp, (int)n);
            done += n;
        }
        while (ok && vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, NULL);
            vorbis_bitrate_addblock(&block);
            while (ok && vorbis_bitrate_flushpacket(&dsp, &packet))
            {
                ogg_stream_packetin(&os, &packet);
                ok = WritePages(&os, 0, write, context);
            }
        }
        /* Leaves only after the loop above has drained the blocks released by the end mark. */
        if (n == 0)
        {
            break;
        }
    }
    if (ok)
    {
        ok = WritePages(&os, 1, write, context);
    }

    /* info is cleared last because the encoder state refers to it. */
    ogg_stream_clear(&os);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return ok ? 0 : -2;
}
