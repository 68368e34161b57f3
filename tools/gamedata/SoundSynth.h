// Synthesized sound effects. A recipe names a sound, gives its length and
// rate, and lists voices that are mixed together; the mix is then scaled
// so that its loudest sample reaches the peak asked for. The voices (their
// attributes are documented in Data/generated/sounds.xml):
//   tone     an oscillator (sine, triangle, square, saw) whose pitch sweeps;
//   noise    white or brown noise;
//   crackle  short random clicks of noise;
//   notes    a pattern of notes (or noise hits) on a grid of steps,
//            repeated to the voice's end: the bars of a musical loop.
// Each voice has its own start, length, gain, envelope (attack, exponential
// decay, release; a notes voice gives every note this envelope) and
// low-pass and high-pass filters whose cut-offs sweep.
// A looping sound is made a little longer and its tail is cross-faded into
// its head, so that its end runs on into its start without a seam.
#pragma once

#include "RecipeReader.h"

#include <cstdint>
#include <string>
#include <vector>

class TiXmlElement;

namespace GameData
{

constexpr double MaxSoundSeconds = 30.0;

// A value that moves exponentially from one end to the other (0 is off).
struct Sweep
{
    double from = 0.0;
    double to = 0.0;

    double At(double x) const;
};

struct SoundVoice
{
    enum Kind
    {
        Tone,
        Noise,
        Crackle,
        Notes,
    };
    enum Wave
    {
        Sine,
        Triangle,
        Square,
        Saw,
        NoiseHit, // notes only: each note a burst of white noise
    };
    // One note of a notes voice's pattern, in seconds from the pattern's
    // start; several notes may sound at once.
    struct Note
    {
        double start = 0.0;
        double seconds = 0.0;
        double hz = 0.0; // 0 for a noise hit
    };
    Kind kind = Tone;
    Wave wave = Sine;
    bool brown = false;
    Sweep pitch;
    Sweep lowpass;
    Sweep highpass;
    double sweepSeconds = 0.0; // 0: over the whole voice
    double start = 0.0;
    double length = 0.0; // 0: to the end of the sound
    double gain = 1.0;
    double attack = 0.0;
    double decay = 0.0; // 0: none
    double release = 0.0;
    double density = 0.0; // clicks a second
    double click = 0.0;   // seconds for a click to fall to 1/e
    std::vector<Note> notes;
    double patternSeconds = 0.0; // steps x step: the pattern repeats after it
    double bend = 1.0;           // a note's pitch ends at bend x its own
};

// A note name ("A4", "C#3", "Bb2"; octaves 0 to 8) in Hz; 0 when it is not
// one.
double NoteFrequency(const std::string& name);

struct SoundRecipe
{
    std::string name; // written as name.ogg, lower-cased
    uint32_t rate = 44100;
    double seconds = 0.0;
    double peak = 0.9;
    float quality = 0.5f;
    bool loop = false;
    double crossfade = 0.0;
    uint32_t seed = 1;
    std::vector<SoundVoice> voices;
};

// Reads a <sound> element; false (with the causes in the log) when
// anything in it is wrong.
bool ReadSoundRecipe(const TiXmlElement& element, RecipeLog& log, SoundRecipe& out);

// The mixed mono PCM, seconds x rate frames; empty when the voices are
// silent.
std::vector<int16_t> SynthesizeSound(const SoundRecipe& recipe);

// Synthesizes and encodes to Ogg Vorbis (a loop carries its loop start 0);
// false with the cause in error.
bool MakeSound(const SoundRecipe& recipe, std::vector<uint8_t>& ogg, std::string& error);

} // namespace GameData
