/*
 * Turns a sound element into a recipe and the recipe into 16-bit mono samples and an Ogg Vorbis
 * stream. ReadSoundRecipe does the range checks, and the synthesis relies on them without
 * repeating them. SynthesizeSound adds the voices into one buffer of doubles through MixVoice,
 * joins the ends of a loop and scales the result, so voices may exceed 1 while they are summed. A
 * notes voice is first rendered whole by PlayNotes and then filtered like the others. Randomness
 * comes from generators seeded by the recipe, so equal recipes give equal samples.
 */
#include "SoundSynth.h"

#include "Core/Math/RandomGenerator.h"
#include "oggwrite/OggWriter.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace GameData
{

namespace
{

constexpr double Pi = 3.14159265358979323846;

// Two one-pole stages: 12 dB an octave.
struct TwoPoleFilter
{
    // The state of the two stages, carried from frame to frame. LowPass and HighPass use it
    // differently, so one object must serve a single filter of a single voice.
    double first = 0.0;
    double second = 0.0;

    // The share of the remaining distance to the input that a stage covers in one frame. 1000 Hz
    // at 44100 gives 1 - exp(-0.1425), about 0.133; for a positive cut-off it stays between 0 and
    // 1, which keeps the filter stable.
    static double Coefficient(double hz, double rate) { return 1.0 - std::exp(-2.0 * Pi * hz / rate); }

    double LowPass(double in, double a)
    {
        first += a * (in - first);
        second += a * (first - second);
        return second;
    }
    // Each stage subtracts its own low-passed signal from its input, and the second stage works on
    // what the first let through.
    double HighPass(double in, double a)
    {
        first += a * (in - first);
        const double once = in - first;
        second += a * (once - second);
        return once - second;
    }
};

// Expects phase from 0 up to but not including 1; callers wrap it after each step. The triangle
// runs from -1 at phase 0 to 1 at 0.5 and back. NoiseHit has no waveform and gives 0, as PlayNotes
// draws its noise itself.
double WaveAt(SoundVoice::Wave wave, double phase)
{
    switch (wave)
    {
    case SoundVoice::Sine:
        return std::sin(2.0 * Pi * phase);
    case SoundVoice::Triangle:
        return 1.0 - 4.0 * std::fabs(phase - 0.5);
    case SoundVoice::Square:
        return phase < 0.5 ? 1.0 : -1.0;
    case SoundVoice::Saw:
        return 2.0 * phase - 1.0;
    case SoundVoice::NoiseHit:
        break;
    }
    return 0.0;
}

// -1 to 1.
double Uniform(Pelvane::RandomGenerator& random)
{
    // The divisor is half of 4294967295, so a draw of 0 gives -1 and a draw of 4294967295 gives 1.
    return double(random.Next()) / 2147483647.5 - 1.0;
}

// The envelope of a stretch of frames at frame i of it: attack, decay and
// release as the voice gives them.
double Envelope(const SoundVoice& voice, size_t i, size_t frames, uint32_t rate)
{
    const double t = double(i) / rate;
    double envelope = voice.attack > 0.0 ? std::min(1.0, t / voice.attack) : 1.0;
    // The decay starts where the attack ends: until then the exponent is held at 0 and the factor
    // is 1.
    if (voice.decay > 0.0)
        envelope *= std::exp(-std::max(0.0, t - voice.attack) / voice.decay);
    // Falls in a line to 0 on the last frame. With a release of 0.01 s at 44100 the ramp is 441
    // frames long, and 100 frames before the last the factor is about 0.23. i must be below
    // frames, or the unsigned subtraction wraps.
    if (voice.release > 0.0)
        envelope *= std::min(1.0, double(frames - 1 - i) / (voice.release * rate));
    return envelope;
}

// The notes of the pattern, repeated from the voice's start to its end,
// each under its own envelope; a note that would run past the end stops
// there.
std::vector<double> PlayNotes(const SoundVoice& voice, uint32_t rate, size_t frames, Pelvane::RandomGenerator& random)
{
    std::vector<double> out(frames, 0.0);
    // Must be above 0 or the loop below never ends. ReadPattern ensures it, with at least one step
    // of at least 0.01 s.
    const double cycle = voice.patternSeconds * rate;
    // The offset stays fractional and is rounded only per note, so repeats do not drift. A cycle
    // of 2756.25 frames begins at 0, 2756, 5513 and 8269.
    for (double offset = 0.0; offset < double(frames); offset += cycle)
    {
        for (const SoundVoice::Note& note : voice.notes)
        {
            const size_t begin = size_t(std::lround(offset + note.start * rate));
            const size_t length = std::max<size_t>(1, size_t(std::lround(note.seconds * rate)));
            const double bendFrames =
                voice.sweepSeconds > 0.0 ? voice.sweepSeconds * rate : double(length);
            double phase = 0.0;
            for (size_t i = 0; i < length && begin + i < frames; ++i)
            {
                double value = 0.0;
                if (voice.wave == SoundVoice::NoiseHit)
                    value = Uniform(random);
                else
                {
                    value = WaveAt(voice.wave, phase);
                    // Progress of the bend, held at 1 once bendFrames have passed, so the pitch
                    // then stays at bend times the note's own. With bend 0.5, a 440 Hz note is at
                    // about 311 Hz halfway.
                    const double x = std::min(1.0, double(i) / std::max(1.0, bendFrames));
                    phase += note.hz * std::pow(voice.bend, x) / rate;
                    phase -= std::floor(phase);
                }
                // Added rather than assigned, because the notes of a chord share frames.
                out[begin + i] += Envelope(voice, i, length, rate) * value;
            }
        }
    }
    return out;
}

// Adds one voice into mix, which runs from frame 0 of the sound.
void MixVoice(const SoundVoice& voice, uint32_t rate, uint32_t seed, std::vector<double>& mix)
{
    // In a loop mix also holds the crossfade tail, so a voice without a length plays on into it
    // and gives the fade something to blend.
    const size_t first = std::min(mix.size(), size_t(std::lround(voice.start * rate)));
    size_t frames = mix.size() - first;
    if (voice.length > 0.0)
        frames = std::min(frames, size_t(std::lround(voice.length * rate)));
    const double sweepFrames = voice.sweepSeconds > 0.0 ? voice.sweepSeconds * rate : double(frames);

    // A generator for this voice alone: how many numbers one voice draws does not change the noise
    // of another.
    Pelvane::RandomGenerator random;
    random.Seed(seed);
    TwoPoleFilter low, high;
    double phase = 0.0, brown = 0.0, click = 0.0;
    // The factor per frame that brings a click to 1/e after voice.click seconds. 0.004 s at 44100
    // is 176.4 frames, so about 0.9943.
    const double clickFall = voice.click > 0.0 ? std::exp(-1.0 / (voice.click * rate)) : 0.0;
    // The chance of a click in one frame, scaled to the range of a draw. 30 clicks a second at
    // 44100 give 1 in 1470, or 2921746. The minimum keeps the cast in range.
    const uint32_t clickChance = uint32_t(std::min(1.0, voice.density / rate) * 4294967295.0);
    std::vector<double> notes;
    if (voice.kind == SoundVoice::Notes)
        notes = PlayNotes(voice, rate, frames, random);
    for (size_t i = 0; i < frames; ++i)
    {
        // The sweep of a notes voice bends each note; its filters stay put.
        const double x = voice.kind == SoundVoice::Notes ? 0.0 : std::min(1.0, double(i) / std::max(1.0, sweepFrames));
        double value = 0.0;
        switch (voice.kind)
        {
        case SoundVoice::Notes:
            value = notes[i];
            break;
        case SoundVoice::Tone:
            value = WaveAt(voice.wave, phase);
            phase += voice.pitch.At(x) / rate;
            phase -= std::floor(phase);
            break;
        case SoundVoice::Noise:
            value = Uniform(random);
            // Keeping 0.995 and adding 0.1 of the input settles at a variance of 0.01 / (1 - 0.995
            // squared), about 1.0025 times that of the input.
            if (voice.brown)
            {
                // Leaky integration: the level stays near that of white noise.
                brown = 0.995 * brown + 0.1 * value;
                value = brown;
            }
            break;
        case SoundVoice::Crackle:
            // A new click adds 0.3 to 1.0 to whatever is left of earlier ones, so close clicks
            // pile up. The level then shapes fresh noise on each frame.
            if (clickChance != 0 && random.Next() < clickChance)
                click += 0.3 + 0.35 * (Uniform(random) + 1.0);
            value = click * Uniform(random);
            click *= clickFall;
            break;
        }
        // A cut-off of 0 means the filter is off. The coefficient is worked out anew on each frame
        // because the cut-off may sweep.
        if (voice.lowpass.from > 0.0)
            value = low.LowPass(value, TwoPoleFilter::Coefficient(voice.lowpass.At(x), rate));
        if (voice.highpass.from > 0.0)
            value = high.HighPass(value, TwoPoleFilter::Coefficient(voice.highpass.At(x), rate));

        // PlayNotes has already shaped each note, so a notes voice gets no second envelope here.
        // For the other kinds it comes after the filters.
        const double envelope = voice.kind == SoundVoice::Notes ? 1.0 : Envelope(voice, i, frames, rate);
        mix[first + i] += voice.gain * envelope * value;
    }
}

// "from [to]": a sweep of values from min to max; off when absent.
Sweep ReadSweep(RecipeReader& reader, const char* name, double min, double max)
{
    double values[2] = {0.0, 0.0};
    const int count = reader.Numbers(name, values, 2, min, max);
    // A single number is a steady value: "800" becomes 800 to 800. An absent attribute gives 0 to
    // 0, which MixVoice takes as off.
    return Sweep{values[0], count == 2 ? values[1] : values[0]};
}

// The notes attribute: one token a step. "." is a rest, "-" holds what
// sounded in the step before, and anything else is a note name, or several
// joined by "+" ("C4+E4+G4"); a noise voice takes "x" for a hit.
bool ReadPattern(RecipeReader& reader, SoundVoice& voice, double step, double nyquist)
{
    const std::string text = reader.Text("notes", "");
    std::vector<std::string> tokens;
    size_t at = 0;
    while (at < text.size())
    {
        const size_t begin = text.find_first_not_of(" \t\r\n", at);
        if (begin == std::string::npos)
            break;
        // The last token has no blank after it; the minimum turns npos into the end of the text.
        const size_t end = std::min(text.size(), text.find_first_of(" \t\r\n", begin));
        tokens.push_back(text.substr(begin, end - begin));
        at = end;
    }
    if (tokens.empty())
    {
        reader.Fail("a notes voice needs notes");
        return false;
    }
    // The notes that sounded in the step before: a hold lengthens them.
    std::vector<size_t> sounding;
    for (size_t k = 0; k < tokens.size(); ++k)
    {
        const std::string& token = tokens[k];
        if (token == ".")
        {
            // A rest ends what sounded, so a "-" right after a "." is refused.
            sounding.clear();
            continue;
        }
        if (token == "-")
        {
            if (sounding.empty())
            {
                reader.Fail("step " + std::to_string(k + 1) + ": \"-\" holds no note");
                return false;
            }
            // Lengthens the whole chord: "C4+E4 - -" with a step of 0.25 holds both notes for 0.75
            // s. sounding keeps indices because voice.notes may move its elements as it grows.
            for (size_t n : sounding)
                voice.notes[n].seconds += step;
            continue;
        }
        sounding.clear();
        size_t from = 0;
        // The bound includes token.size() so that a trailing "+" yields an empty name, which is
        // then refused: "C4+" gives "C4" and "".
        while (from <= token.size())
        {
            const size_t plus = std::min(token.size(), token.find('+', from));
            const std::string name = token.substr(from, plus - from);
            const bool noise = voice.wave == SoundVoice::NoiseHit;
            const SoundVoice::Note note{double(k) * step, step, noise ? 0.0 : NoteFrequency(name)};
            if (noise ? name != "x" : note.hz == 0.0)
            {
                reader.Fail("step " + std::to_string(k + 1) + ": \"" + name + "\" is not " +
                            (noise ? "x" : "a note"));
                return false;
            }
            // The pitch moves steadily from hz to hz x bend, so checking both ends covers all
            // between. A noise hit has 0 Hz and passes.
            if (note.hz * voice.bend >= nyquist || note.hz >= nyquist)
            {
                reader.Fail("step " + std::to_string(k + 1) + ": \"" + name + "\" is above half the rate");
                return false;
            }
            sounding.push_back(voice.notes.size());
            voice.notes.push_back(note);
            from = plus + 1;
        }
    }
    // Rests and holds count as steps too: 8 tokens of 0.25 s repeat every 2 s, even if the last
    // are rests.
    voice.patternSeconds = double(tokens.size()) * step;
    return true;
}

} // namespace

double NoteFrequency(const std::string& name)
{
    static const int semitones[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    if (name.size() < 2 || name.size() > 3 || name[0] < 'A' || name[0] > 'G')
        return 0.0;
    int semitone = semitones[name[0] - 'A'];
    size_t at = 1;
    // The flat sign is a small b, so it cannot be confused with the note B.
    if (name[at] == '#' || name[at] == 'b')
    {
        semitone += name[at] == '#' ? 1 : -1;
        ++at;
    }
    if (at + 1 != name.size() || name[at] < '0' || name[at] > '8')
        return 0.0;
    // Semitones numbered as in MIDI, where A4 is 69 and 440 Hz. C4 gives 12 x 5 + 0 = 60, about
    // 261.6 Hz; Cb4 gives 59, the same as B3.
    const int midi = 12 * (name[at] - '0' + 1) + semitone;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

double Sweep::At(double x) const
{
    // Moves by equal ratios: 200 to 800 is at 400 when x is 0.5. Equal ends return early, which
    // also keeps 0 to 0 from dividing by zero.
    return from == to ? from : from * std::pow(to / from, x);
}

bool ReadSoundRecipe(const TiXmlElement& element, RecipeLog& log, SoundRecipe& out)
{
    // The log may already hold errors of other elements, so success is judged by whether the count
    // has grown. Reading goes on after an error to report further causes in one run.
    const int errorsBefore = log.errors;
    RecipeReader reader(element, log);
    out.name = reader.FileName("name", "");
    out.rate = reader.Choice("rate", {"44100", "22050"}, 0) == 0 ? 44100 : 22050;
    if (!reader.Has("seconds"))
        reader.Fail("seconds is missing");
    out.seconds = reader.Number("seconds", 1.0, 0.0, MaxSoundSeconds);
    if (!(out.seconds * out.rate >= 1.0))
        reader.Fail("seconds must give at least one sample");
    out.peak = reader.Number("peak", 0.9, 0.01, 1.0);
    out.quality = float(reader.Number("quality", 0.5, -0.1, 1.0));
    out.loop = reader.Choice("loop", {"no", "yes"}, 0) == 1;
    // Needs seconds first, for both the default and the limit. A 0.1 s sound gets 0.025 s by
    // default. Half the sound at most keeps the fade within the frames that remain.
    out.crossfade = reader.Number("crossfade", std::min(0.05, out.seconds / 4.0), 0.0, out.seconds / 2.0);
    out.seed = uint32_t(reader.Number("seed", 1.0, 0.0, 4294967295.0));
    reader.Finish();

    const double nyquist = out.rate / 2.0;
    for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
    {
        RecipeReader voiceReader(*child, log);
        SoundVoice voice;
        const std::string kind = child->Value();
        if (kind == "tone")
        {
            voice.kind = SoundVoice::Tone;
            // The index is cast straight to Wave, so the options must keep the order of the enum.
            voice.wave = SoundVoice::Wave(voiceReader.Choice("wave", {"sine", "triangle", "square", "saw"}, 0));
            voice.pitch = ReadSweep(voiceReader, "pitch", 1.0, nyquist);
            if (voice.pitch.from == 0.0)
                voiceReader.Fail("a tone needs a pitch");
        }
        else if (kind == "noise")
        {
            voice.kind = SoundVoice::Noise;
            voice.brown = voiceReader.Choice("colour", {"white", "brown"}, 0) == 1;
        }
        else if (kind == "crackle")
        {
            voice.kind = SoundVoice::Crackle;
            voice.density = voiceReader.Number("density", 30.0, 0.0, out.rate);
            voice.click = voiceReader.Number("click", 0.004, 0.0001, 1.0);
        }
        else if (kind == "notes")
        {
            voice.kind = SoundVoice::Notes;
            voice.wave =
                SoundVoice::Wave(voiceReader.Choice("wave", {"sine", "triangle", "square", "saw", "noise"}, 0));
            if (!voiceReader.Has("step"))
                voiceReader.Fail("a notes voice needs its step");
            const double step = voiceReader.Number("step", 0.25, 0.01, 4.0);
            voice.bend = voiceReader.Number("bend", 1.0, 0.01, 100.0);
            // Step and bend must be read before this call, which uses both. Its result can be
            // dropped because each failure is logged, and Finish then rejects the voice.
            ReadPattern(voiceReader, voice, step, nyquist);
        }
        else
        {
            voiceReader.Fail("unknown voice \"" + kind + "\" (known: tone, noise, crackle, notes)");
            // Skips Finish, which would also report every attribute of the unknown voice.
            continue;
        }
        voice.lowpass = ReadSweep(voiceReader, "lowpass", 1.0, nyquist);
        voice.highpass = ReadSweep(voiceReader, "highpass", 1.0, nyquist);
        voice.sweepSeconds = voiceReader.Number("sweep", 0.0, 0.0, MaxSoundSeconds);
        voice.start = voiceReader.Number("start", 0.0, 0.0, MaxSoundSeconds);
        if (voice.start >= out.seconds)
            voiceReader.Fail("start must lie inside the sound");
        voice.length = voiceReader.Number("length", 0.0, 0.0, MaxSoundSeconds);
        // 0 stands for "to the end" only when the attribute is absent; a written length that gives
        // less than one frame is an error.
        if (voiceReader.Has("length") && voice.length * out.rate < 1.0)
            voiceReader.Fail("length must give at least one sample");
        voice.gain = voiceReader.Number("gain", 1.0, 0.0, 16.0);
        voice.attack = voiceReader.Number("attack", 0.0, 0.0, MaxSoundSeconds);
        voice.decay = voiceReader.Number("decay", 0.0, 0.0, MaxSoundSeconds);
        voice.release = voiceReader.Number("release", 0.0, 0.0, MaxSoundSeconds);
        if (voiceReader.Finish())
            out.voices.push_back(voice);
    }
    // Only said when nothing else went wrong; otherwise a sound whose voices were all rejected
    // would get a misleading second error.
    if (out.voices.empty() && log.errors == errorsBefore)
        reader.Fail("a sound needs at least one voice");
    return log.errors == errorsBefore;
}

std::vector<int16_t> SynthesizeSound(const SoundRecipe& recipe)
{
    const size_t frames = size_t(std::lround(recipe.seconds * recipe.rate));
    const size_t fade = recipe.loop ? size_t(std::lround(recipe.crossfade * recipe.rate)) : 0;
    std::vector<double> mix(frames + fade, 0.0);
    // The step of 7919 gives each voice a different seed; the unsigned sum may wrap.
    for (size_t v = 0; v < recipe.voices.size(); ++v)
        MixVoice(recipe.voices[v], recipe.rate, recipe.seed + 7919u * uint32_t(v), mix);

    // The loop: what was made past the end fades out over the start while
    // the start fades in, at equal power. The last frame is then followed by
    // the frame that was made after it.
    for (size_t i = 0; i < fade; ++i)
    {
        const double in = double(i) / double(fade);
        mix[i] = mix[i] * std::sqrt(in) + mix[frames + i] * std::sqrt(1.0 - in);
    }
    mix.resize(frames);

    double loudest = 0.0;
    for (double s : mix)
        loudest = std::max(loudest, std::fabs(s));
    // Dividing by a level this low would blow up rounding noise or divide by zero. MakeSound takes
    // the empty result as a failure.
    if (!(loudest > 1e-6) || !std::isfinite(loudest))
        return {};
    // Measured after the crossfade, so the peak holds for the finished sound: 0.9 puts the loudest
    // sample at 29490.
    const double scale = recipe.peak * 32767.0 / loudest;
    std::vector<int16_t> pcm(frames);
    for (size_t i = 0; i < frames; ++i)
        pcm[i] = int16_t(std::lround(std::clamp(mix[i] * scale, -32767.0, 32767.0)));
    return pcm;
}

bool MakeSound(const SoundRecipe& recipe, std::vector<uint8_t>& ogg, std::string& error)
{
    const std::vector<int16_t> pcm = SynthesizeSound(recipe);
    if (pcm.empty())
    {
        error = "its voices make no sound";
        return false;
    }
    Pelvane::OggWriterSettings settings;
    settings.rate = recipe.rate;
    settings.channels = 1;
    settings.quality = recipe.quality;
    // The loop starts at frame 0 because SynthesizeSound blends the tail into the very start.
    if (recipe.loop)
        settings.comments.push_back(Pelvane::LoopSamplesComment(0));
    if (!Pelvane::EncodeOggVorbis(pcm.data(), pcm.size(), settings, ogg))
    {
        error = "the encoder refuses it";
        return false;
    }
    return true;
}

} // namespace GameData
