/*
 * Checks Ogg Vorbis playback at three levels: the decoder, the file source, and the sample data
 * that LoadSoundData gives either whole or streamed. The fixture encodes generated tones into a
 * mounted temporary folder, so the tests open files by bare name and know the rate, length and
 * loop start to expect. Since the coding is lossy, the encoded tone is compared only roughly. The
 * sound loaded whole then serves as the exact reference for streamed windows and reads.
 */
#include "Audio/Decoding/LoadSoundData.h"
#include "Audio/Decoding/OggFileSource.h"
#include "Audio/Decoding/OggVorbisDecoder.h"
#include "Audio/Decoding/MemoryDataStream.h"
#include "Audio/Mixing/ResamplingSource.h"

#include "OggTestFiles.h"

using Pelvane::kNoLoop;
using Pelvane::OggFileSource;
using Pelvane::SmartPtr;

namespace
{

// Marks output samples that were not written. The test tones peak at 8000, far below 0x7777
// (30583), so ordinary decoded sound does not produce it by chance.
constexpr int16_t kUntouched = 0x7777;

// Takes the count in samples, not frames: 20000 stereo frames are 40000 samples. The count must
// not be 0, since the sum is divided by it.
double RmsDifference(const int16_t* a, const int16_t* b, size_t count)
{
    double sum = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // The first factor is a double, so the product is too. In int, the largest difference of
        // 65535 would overflow when squared.
        sum += double(a[i] - b[i]) * (a[i] - b[i]);
    }
    return std::sqrt(sum / double(count));
}

} // namespace

using OggFileSourceTest = OggFileTest;

// Positions count frames, so they scale with the rate: from 22050 to 44100 Hz, loop start 88200
// becomes 176400 and length 100000 becomes 200000. The file source reports the file's own numbers,
// and the conversion shows from the resampler on.
TEST_F(OggFileSourceTest, LoopStartAtHalfTheRateDoublesThroughTheChain)
{
    // The loop start has to stay below the 100000 frames of the tone, because a start at or past
    // the length counts as no loop.
    WriteBytes("loop.ogg", Encode(Tone(100000, 1, 22050), 22050, 1, {"TITLE=x", Pelvane::LoopSamplesComment(88200)}));
    SmartPtr<OggFileSource> file(new OggFileSource());
    ASSERT_TRUE(file->Open("loop.ogg"));
    EXPECT_EQ(file->GetSampleRate(), 22050u);
    EXPECT_EQ(file->GetChannels(), 1u);
    EXPECT_EQ(file->GetLength(), 100000u);
    EXPECT_EQ(file->GetLoopStart(), 88200u);
    SmartPtr<Pelvane::ResamplingSource> resampler(new Pelvane::ResamplingSource(file.Get(), false, 44100));
    EXPECT_EQ(resampler->GetLoopStart(), 176400u);
    EXPECT_EQ(resampler->GetLength(), 200000u);

    // Whole and streamed loading must agree on the converted numbers, or a loop would jump to a
    // different place depending on how the sound was loaded.
    for (bool streamed : {false, true})
    {
        SmartPtr<Pelvane::ISampleData> data = Pelvane::LoadSoundData("loop.ogg", streamed, false);
        ASSERT_TRUE(data) << streamed;
        EXPECT_EQ(data->GetLoopStart(), 176400u);
        EXPECT_EQ(data->GetSampleRate(), 44100u);
        EXPECT_EQ(data->GetLength(), 200000u);
    }
}

// Leading blanks and a plus sign are accepted and reading stops at the first character that is not
// a digit, so "  12abc" gives 12. Text without a number gives 0, which is a real loop to the start
// and not kNoLoop. Negative and overflowing values give kNoLoop.
TEST_F(OggFileSourceTest, LoopCommentIsReadLikeAtoiFromTheFirstMatchOnly)
{
    struct Case
    {
        std::vector<std::string> comments;
        uint32_t loop;
    } cases[] = {
        {{}, kNoLoop},
        {{"LOOPSAMPLES=  12abc"}, 12},
        {{"LOOPSAMPLES=+7"}, 7},
        {{"loopsamples=5"}, kNoLoop},          // compared case-sensitively
        {{"LOOPSAMPLES=30", "LOOPSAMPLES=40"}, 30},
        {{"LOOPSAMPLES=x", "LOOPSAMPLES=40"}, 0}, // the first match counts even when it says 0
        {{"LOOPSAMPLES=-5"}, kNoLoop},
        {{"LOOPSAMPLES=4000"}, kNoLoop},        // at the length: nothing to loop
        {{"LOOPSAMPLES=99999999999999999999"}, kNoLoop},
    };
    // The length of 4000 frames is the bound for the table: a loop start of 4000 is already
    // outside.
    const std::vector<int16_t> pcm = Tone(4000, 1, 44100);
    for (const Case& c : cases)
    {
        WriteBytes("c.ogg", Encode(pcm, 44100, 1, c.comments));
        SmartPtr<OggFileSource> file(new OggFileSource());
        ASSERT_TRUE(file->Open("c.ogg"));
        EXPECT_EQ(file->GetLoopStart(), c.loop) << (c.comments.empty() ? "none" : c.comments[0]);
        // The tone is at 44100 Hz, the rate the loaded data had in the test above, so the loop
        // start comes through unscaled and both levels can be held against the same number.
        SmartPtr<Pelvane::ISampleData> data = Pelvane::LoadSoundData("c.ogg", false, true);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->GetLoopStart(), c.loop);
    }
}

TEST_F(OggFileSourceTest, DecodesCloseToTheEncodedSoundAndStreamsTheSameFrames)
{
    const std::vector<int16_t> pcm = Tone(20000, 2, 44100);
    WriteBytes("tone.ogg", Encode(pcm, 44100, 2));
    SmartPtr<Pelvane::ISampleData> memory = Pelvane::LoadSoundData("tone.ogg", false, false);
    SmartPtr<Pelvane::ISampleData> stream = Pelvane::LoadSoundData("tone.ogg", true, false);
    ASSERT_TRUE(memory);
    ASSERT_TRUE(stream);
    ASSERT_EQ(memory->GetLength(), 20000u);
    ASSERT_EQ(memory->GetChannels(), 2u);
    // Lossy, but a plain tone comes back within a few percent.
    EXPECT_LT(RmsDifference(memory->GetFrames(0, 20000), pcm.data(), pcm.size()), 300.0);

    // Forward, overlapping, backward and disjoint windows, as a voice asks.
    const std::pair<uint32_t, uint32_t> windows[] = {
        {0, 1764}, {1000, 3000}, {2500, 2600}, {500, 2600}, {15000, 16000}, {19500, 25000}, {0, 10}};
    // The order matters: going from 1000..3000 to 2500..2600 and 500..2600 makes the stream serve
    // frames it has already passed, and 19500..25000 asks beyond the end before the last window
    // returns to frame 0.
    for (auto [start, end] : windows)
    {
        const int16_t* frames = stream->GetFrames(start, end);
        ASSERT_NE(frames, nullptr);
        // Only frames that exist are compared: for 19500..25000 that is 500 frames, at 4 bytes for
        // two 16-bit channels.
        const uint32_t clipped = std::min(end, 20000u);
        EXPECT_EQ(0, std::memcmp(frames, memory->GetFrames(start, end), size_t(clipped - start) * 4))
            << start << ".." << end;
    }
}

// Music streams through windows of the resampler's output: the windows must
// join up into the sound that loading it whole gives, at every rate.
TEST_F(OggFileSourceTest, StreamedWindowsOfResampledFilesMatchTheWholeSound)
{
    for (uint32_t rate : {8000u, 22050u, 48000u, 96000u})
    {
        for (uint32_t channels : {1u, 2u})
        {
            const std::string name = "r" + std::to_string(rate) + "c" + std::to_string(channels) + ".ogg";
            WriteBytes(name, Encode(Tone(rate / 3, channels, rate, 1234.5), rate, channels));
            SmartPtr<Pelvane::ISampleData> memory = Pelvane::LoadSoundData(name.c_str(), false, false);
            SmartPtr<Pelvane::ISampleData> stream = Pelvane::LoadSoundData(name.c_str(), true, false);
            ASSERT_TRUE(memory && stream) << name;
            const uint32_t length = memory->GetLength();
            // The converted length rounds down. At 8000 Hz, 2666 frames times 44100 / 8000 is
            // 14696.3, so 14696 frames; the other three rates give 14700.
            ASSERT_EQ(length, uint32_t(uint64_t(rate / 3) * 44100 / rate)) << name;
            const int16_t* whole = memory->GetFrames(0, length);

            // Windows follow each other without a gap, so any resampler state lost between two of
            // them shows as a difference at the seam. The last one is cut to the length.
            for (uint32_t start = 0; start < length; start += 1024)
            {
                const uint32_t end = std::min(start + 1024, length);
                const int16_t* frames = stream->GetFrames(start, end);
                ASSERT_NE(frames, nullptr);
                ASSERT_EQ(0, std::memcmp(frames, whole + size_t(start) * channels, size_t(end - start) * channels * 2))
                    << name << ", window at " << start;
            }
            std::vector<int16_t> pieces(size_t(length) * channels);
            // Starts again at frame 0 on a stream that has just reached its end. At 8000 Hz the
            // last read asks for 14693 to 14700 while only 14696 frames exist, and pieces has no
            // room for more, so Read must stop at the length.
            for (uint32_t start = 0; start < length; start += 7)
            {
                stream->Read(pieces.data() + size_t(start) * channels, start, start + 7);
            }
            ASSERT_EQ(0, std::memcmp(pieces.data(), whole, pieces.size() * 2)) << name << ", reads of 7";
        }
    }
}

// Reading across damaged pages must still write every sample of the range asked for. The test
// looks only at whether samples were written, not at their values.
TEST_F(OggFileSourceTest, DamagedAudioIsSilenceNotStaleMemory)
{
    std::vector<uint8_t> ogg = Encode(Tone(3 * 44100, 2, 44100), 44100, 2);
    // Garble the middle of the audio (well past the headers): pages there
    // fail their checksums.
    for (size_t i = ogg.size() / 2; i < ogg.size() / 2 + 3000; ++i)
    {
        // XOR with a nonzero value changes every byte it touches, whatever the encoder put there.
        ogg[i] ^= 0x5A;
    }
    WriteBytes("damaged.ogg", ogg);
    SmartPtr<OggFileSource> file(new OggFileSource());
    // Opening must succeed, because the headers at the front are intact and the damage is met only
    // while reading.
    ASSERT_TRUE(file->Open("damaged.ogg"));
    const uint32_t length = file->GetLength();
    ASSERT_GT(length, 0u);
    // Two samples per frame, all set to the marker beforehand so that a gap left by the read can
    // be counted.
    std::vector<int16_t> out(size_t(length) * 2, kUntouched);
    file->Read(out.data(), 0, length);
    size_t untouched = 0;
    for (int16_t s : out)
    {
        untouched += s == kUntouched;
    }
    EXPECT_EQ(untouched, 0u);
}

TEST_F(OggFileSourceTest, ReadsFromAnyPositionAndClipsToTheLength)
{
    WriteBytes("t.ogg", Encode(Tone(10000, 1, 44100), 44100, 1));
    SmartPtr<OggFileSource> file(new OggFileSource());
    ASSERT_TRUE(file->Open("t.ogg"));
    std::vector<int16_t> whole(10000);
    // Leaves the source at its end, so the next read has to go back to frame 9900.
    file->Read(whole.data(), 0, 10000);
    std::vector<int16_t> part(200, kUntouched);
    file->Read(part.data(), 9900, 12000); // seeks back, then stops at the end
    EXPECT_TRUE(std::equal(part.begin(), part.begin() + 100, whole.begin() + 9900));
    // Frames 9900 to 9999 fill the first 100 entries, so entry 100 is the first one past the end
    // of the sound and must keep its marker.
    EXPECT_EQ(part[100], kUntouched);
    file->Read(part.data(), 100, 100);
    EXPECT_EQ(part[100], kUntouched);
}

TEST_F(OggFileSourceTest, RefusesMissingFilesOtherDataAndImpossibleHeaders)
{
    WriteText("text.ogg", std::string(5000, 'x'));
    WriteText("empty.ogg", "");
    std::vector<uint8_t> wide = Encode(Tone(1000, 1, 44100), 44100, 1);
    // The patch also renews the page checksum, so the file is refused for its nine channels and
    // not for a damaged page.
    PatchChannels(wide, 9);
    WriteBytes("wide.ogg", wide);
    std::vector<uint8_t> cut = Encode(Tone(1000, 1, 44100), 44100, 1);
    cut.resize(cut.size() / 4);
    WriteBytes("cut.ogg", cut);
    for (const char* name : {"missing.ogg", "text.ogg", "empty.ogg", "wide.ogg", "cut.ogg"})
    {
        SmartPtr<OggFileSource> file(new OggFileSource());
        EXPECT_FALSE(file->Open(name)) << name;
        // A failed Open must leave the source empty, with no length kept from a header that was
        // read before the refusal.
        EXPECT_EQ(file->GetLength(), 0u);
        EXPECT_FALSE(Pelvane::LoadSoundData(name, false, false)) << name;
        EXPECT_FALSE(Pelvane::LoadSoundData(name, true, false)) << name;
    }
}

// One second of sound makes the sums easy: 22050 frames at 22050 Hz are 1000 ms, and seeking to
// 500 ms lands on frame 11025.
TEST_F(OggFileSourceTest, DecoderAnswersTimeAndCommentQueriesForTheWholeFile)
{
    std::vector<uint8_t> ogg = Encode(Tone(22050, 1, 22050), 22050, 1, {"A=1", "B=2"});
    Pelvane::OggVorbisDecoder decoder;
    // The stream is built on a pointer into ogg, which is declared before the decoder and
    // therefore destroyed after it.
    ASSERT_TRUE(decoder.Open(new Pelvane::MemoryDataStream(ogg.data(), uint32_t(ogg.size())), true));
    EXPECT_EQ(decoder.GetTimeLength(), 1000);
    EXPECT_EQ(decoder.GetCommentCount(), 2u);
    EXPECT_STREQ(decoder.GetComment(1), "B=2");
    // Two comments have the indices 0 and 1; the index just past them gives a null pointer.
    EXPECT_EQ(decoder.GetComment(2), nullptr);
    EXPECT_TRUE(decoder.SeekTime(500));
    EXPECT_EQ(decoder.TellPcm(), 11025);
    // A target far beyond the 22050 frames is refused.
    EXPECT_FALSE(decoder.SeekPcm(1 << 30));
}
