// oggwrite: encodes PCM to an Ogg Vorbis file.
//
//   oggwrite [--rate HZ] [--channels N] [--quality Q] [--loop FRAME]
//            [--comment TAG=VALUE]... INPUT OUTPUT.ogg
//
// INPUT is a WAV file (its own rate and channels are used) or raw signed
// 16-bit little-endian PCM; "-" reads standard input.
#include "oggwrite/OggWriter.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace
{

// True only when the whole text is a number that fits: "48k" stops at the k, and an empty text,
// "-1" or 4294967296 gives an error code. value may have changed even on false, as "48k" stores
// 48.
bool ParseNumber(const char* text, uint32_t& value)
{
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && ptr == end;
}

// Checks the syntax as ParseNumber does; the range of the quality is left to the encoder.
bool ParseFloat(const char* text, float& value)
{
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && ptr == end;
}

int Usage()
{
    std::cerr << "usage: oggwrite [--rate HZ] [--channels N] [--quality Q] [--loop FRAME]\n"
                 "                [--comment TAG=VALUE]... INPUT OUTPUT.ogg\n";
    // 2 marks a bad command line, apart from the 1 that main returns for failed reading, encoding
    // or writing.
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Pelvane::OggWriterSettings settings;
    std::string input;
    std::string output;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // An option given last has no value, so it matches no option branch and, starting with
        // '-', ends in Usage.
        const bool hasValue = i + 1 < argc;
        if (arg == "--rate" && hasValue)
        {
            if (!ParseNumber(argv[++i], settings.rate)) return Usage();
        }
        else if (arg == "--channels" && hasValue)
        {
            if (!ParseNumber(argv[++i], settings.channels)) return Usage();
        }
        else if (arg == "--quality" && hasValue)
        {
            if (!ParseFloat(argv[++i], settings.quality)) return Usage();
        }
        else if (arg == "--loop" && hasValue)
        {
            uint32_t frame = 0;
            if (!ParseNumber(argv[++i], frame)) return Usage();
            // Shares one list with --comment, so the comments keep their command line order.
            settings.comments.push_back(Pelvane::LoopSamplesComment(frame));
        }
        else if (arg == "--comment" && hasValue)
        {
            settings.comments.push_back(argv[++i]);
        }
        else if (input.empty() && (arg == "-" || arg[0] != '-'))
        {
            // Only the input may be "-"; an output name starting with '-' is refused as an unknown
            // option.
            input = arg;
        }
        else if (output.empty() && arg[0] != '-')
        {
            output = arg;
        }
        else
        {
            return Usage();
        }
    }
    if (input.empty() || output.empty())
    {
        return Usage();
    }

    std::vector<uint8_t> bytes;
    if (input == "-")
    {
        // Stream buffer iterators take every byte, where formatted reading would skip whitespace.
        bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }
    else
    {
        std::ifstream in(input, std::ios::binary);
        if (!in)
        {
            std::cerr << "oggwrite: cannot read " << input << "\n";
            return 1;
        }
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::vector<int16_t> samples;
    // The content decides, not the file name. Once the first four bytes match, a parse failure is
    // an error and the bytes are never retried as raw PCM.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0)
    {
        Pelvane::WavData wav;
        std::string error;
        if (!Pelvane::ParseWav(bytes.data(), bytes.size(), wav, error))
        {
            std::cerr << "oggwrite: " << input << ": " << error << "\n";
            return 1;
        }
        // The file's own values replace any --rate and --channels.
        settings.rate = wav.rate;
        settings.channels = wav.channels;
        samples = std::move(wav.samples);
    }
    else
    {
        // --channels 0 parses as a number, so it is stopped here before the divisions below.
        // ParseWav has already refused it for WAV input.
        if (settings.channels == 0)
        {
            return Usage();
        }
        // Keeps whole frames only: 11 bytes of stereo hold 5 samples, which round down to 2
        // frames, so 4 samples.
        samples.resize(bytes.size() / 2 / settings.channels * settings.channels);
        for (size_t i = 0; i < samples.size(); ++i)
        {
            samples[i] = int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
        }
    }

    std::vector<uint8_t> ogg;
    if (!Pelvane::EncodeOggVorbis(samples.data(), samples.size() / settings.channels, settings, ogg))
    {
        std::cerr << "oggwrite: the encoder refuses " << settings.channels << " channels at " << settings.rate << " Hz\n";
        return 1;
    }
    // Opened only after encoding succeeded, so refused settings leave an existing output file
    // untouched.
    std::ofstream out(output, std::ios::binary);
    out.write(reinterpret_cast<const char*>(ogg.data()), std::streamsize(ogg.size()));
    // A failed open or write leaves the stream in a failed state, and flushing brings out errors
    // still held back by buffering, so this one test covers all three.
    if (!out.flush())
    {
        std::cerr << "oggwrite: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
