// gamedata as the build runs it: the generated textures, sounds and music as
// the game loads them, reproducible bytes, and refusals of bad recipes.
#include "Audio/Decoding/LoadSoundData.h"
#include "Audio/Sounds/SoundBank.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Picture/Formats/TextureLoader.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// DataFolder holds what the build has already generated, so the tests that read it need the build
// to have run first. RecipeFolder is the source tree's XML that SameRecipesGiveTheSameBytes
// generates from again.
const fs::path DataFolder = fs::path(PELVANE_BINARY_DIR) / "data";
const fs::path RecipeFolder = fs::path(PELVANE_SOURCE_DIR) / "Data" / "generated";

// A file that cannot be opened gives an empty vector, not an error, so callers have to notice
// emptiness through a later check.
std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives a test its own scratch folder and a way to run the generator. The folder name joins the
// process id and the test name, so tests running side by side in separate processes do not write
// into one another's files.
class GameDataTest : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("pelvane-gamedata-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        // The overload taking an error code does not throw, so a folder that cannot be removed
        // does not fail a test that has already passed.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Runs the tool; its exit status, and what it wrote to stderr.
    int Generate(const fs::path& recipes, const fs::path& out, std::string* errors = nullptr)
    {
        // The log is truncated by the shell on each run, so the text read back belongs to this run
        // alone. The single quotes below keep a path with spaces in one argument.
        const fs::path log = folder / "stderr.txt";
        const std::string command =
            std::string(GAMEDATA_PATH) + " '" + recipes.string() + "' '" + out.string() + "' 2>'" + log.string() + "'";
        const int status = std::system(command.c_str());
        if (errors)
        {
            std::ifstream in(log);
            errors->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // A run ended by a signal, or a shell that could not be started, gives -1. That matches
        // neither the 0 nor the 1 the tests expect, so a crash cannot pass for a refusal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path folder;
};

// A texture of the build's data folder through the engine's decoders.
struct Picture
{
    // Has to stay declared before image: members are destroyed in reverse order, so the image goes
    // before the bytes it refers to.
    std::vector<uint8_t> bytes; // the image points into these
    std::unique_ptr<Pelvane::ImageData> image;
    // Null when the file did not decode or its first level is not four bytes a pixel. Tests assert
    // on it before calling At, which does not check.
    const uint8_t* pixels = nullptr;

    explicit Picture(const char* name) : bytes(ReadBytes(DataFolder / "textures" / name))
    {
        // The unique_ptr takes over the raw pointer that Decode returns; a null result leaves both
        // image and pixels null.
        image.reset(Pelvane::TextureLoader::Decode(bytes.data(), uint32_t(bytes.size())));
        if (image)
        {
            uint32_t size = 0;
            pixels = image->GetLevel(0, 0, size);
            // At steps four bytes a pixel, so a level of another size would be read wrongly or
            // past its end. A 512 by 512 picture must give 1048576 bytes here.
            if (size != uint32_t(image->width) * image->height * 4)
                pixels = nullptr;
        }
    }
    // No bounds check: x and y must lie inside the image. At a width of 512, (1, 0) is 4 bytes in
    // and (0, 1) is 2048 bytes in.
    const uint8_t* At(uint32_t x, uint32_t y) const { return pixels + (size_t(y) * image->width + x) * 4; }
    // The weights 3, 6 and 1 add up to 10, so the result stays within 0 to 255: white gives 2550 /
    // 10 = 255, pure red 765 / 10 = 76, rounded down. Alpha plays no part.
    static int Luminance(const uint8_t* p) { return (p[0] * 3 + p[1] * 6 + p[2]) / 10; }
    // The mean luminance over a square of side s whose corner is (x, y).
    double MeanLuminance(uint32_t x, uint32_t y, uint32_t s) const
    {
        // The square must lie wholly inside the image and s must be above 0, since the sum is
        // divided by s squared.
        double sum = 0.0;
        for (uint32_t j = y; j < y + s; ++j)
            for (uint32_t i = x; i < x + s; ++i)
                sum += Luminance(At(i, j));
        return sum / (double(s) * s);
    }
};

// A sound of the mounted file systems by name, decoded whole.
std::vector<int16_t> LoadSound(const char* name, uint32_t& rate, uint32_t& loopStart)
{
    // The lookup goes through the mounted file systems, so the caller must keep a MountedFolder
    // alive around this call. On failure rate and loopStart keep the values the caller gave them.
    Pelvane::SmartPtr<Pelvane::ISampleData> sound = Pelvane::SoundBank::GetInstance().GetSound(name, false);
    std::vector<int16_t> pcm;
    // With one channel a frame is a single sample, so GetLength is also the number of values Read
    // has to put into pcm.
    if (!sound || sound->GetChannels() != 1)
    {
        // ASSERT macros need a function returning void, so the failure is recorded here and an
        // empty vector handed back; the test has failed whatever the caller does next.
        ADD_FAILURE() << "sound/" << name << ".ogg does not load as a mono sound";
        return pcm;
    }
    rate = sound->GetSampleRate();
    loopStart = sound->GetLoopStart();
    pcm.resize(sound->GetLength());
    sound->Read(pcm.data(), 0, uint32_t(pcm.size()));
    // The bank is a singleton shared by the tests of one process, so the name is unloaded, after
    // the samples have been copied into pcm.
    Pelvane::SoundBank::GetInstance().Unload(name);
    return pcm;
}

// A music track of the mounted file systems ("music/NAME.ogg"), decoded
// whole at the mixer's rate.
std::vector<int16_t> LoadMusic(const std::string& name, uint32_t& loopStart)
{
    // Goes to the loader directly and not through the sound bank, so there is nothing to unload.
    // No rate is handed back: callers turn samples into seconds with kMixerSampleRate.
    Pelvane::SmartPtr<Pelvane::ISampleData> track =
        Pelvane::LoadSoundData(("music/" + name + ".ogg").c_str(), false, false);
    std::vector<int16_t> pcm;
    if (!track || track->GetChannels() != 1)
    {
        ADD_FAILURE() << "music/" << name << ".ogg does not load as a mono track";
        return pcm;
    }
    loopStart = track->GetLoopStart();
    pcm.resize(track->GetLength());
    track->Read(pcm.data(), 0, uint32_t(pcm.size()));
    return pcm;
}

// The root mean square of pcm[from, to).
double Rms(const std::vector<int16_t>& pcm, size_t from, size_t to)
{
    // Summed as double because two samples of -32768 would already overflow an int, each square
    // being 1073741824.
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += double(pcm[i]) * pcm[i];
    // An empty range counts as silence, which also avoids dividing by 0.
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// The pitch of pcm[from, to) in Hz, from its zero crossings.
double Pitch(const std::vector<int16_t>& pcm, size_t from, size_t to, uint32_t rate)
{
    // A plain wave changes sign twice a cycle, so half the crossings over the time is the pitch.
    // Over 0.08 s, 70 crossings give 35 / 0.08 = 437.5 Hz. One crossing more or less moves that by
    // 6.25 Hz, so callers need a tolerance that grows as the range shrinks. A sample of 0 counts
    // as positive.
    int crossings = 0;
    for (size_t k = from + 1; k < to; ++k)
        crossings += (pcm[k - 1] < 0) != (pcm[k] < 0);
    return crossings / 2.0 / (double(to - from) / rate);
}

// Seamless: the step from the last sample to the first is no bigger than
// three times the sound's usual step (the root mean square of them all).
void ExpectSeamless(const std::vector<int16_t>& pcm)
{
    // Stops this helper alone, not the test that called it. It also makes front and back below
    // valid.
    ASSERT_GT(pcm.size(), 2u);
    double steps = 0.0;
    for (size_t i = 1; i < pcm.size(); ++i)
        steps += double(pcm[i] - pcm[i - 1]) * (pcm[i] - pcm[i - 1]);
    // If neighbouring samples usually differ by 100, a jump of up to 300 at the wrap passes.
    // Measuring against the sound's own steps lets a bright sound jump further than a low, smooth
    // one.
    EXPECT_LE(std::abs(pcm.front() - pcm.back()), 3.0 * std::sqrt(steps / double(pcm.size() - 1)))
        << "from " << pcm.back() << " back to " << pcm.front();
}

// Keeps a folder mounted for as long as the object lives. The registry is a singleton, so without
// the unmount in the destructor a later test in the same process would still find this folder's
// files.
class MountedFolder
{
public:
    explicit MountedFolder(const fs::path& folder) : fs(new Pelvane::NativeFileSystem())
    {
        // The folder must be the parent of "sound" and "music", because the loaders ask for paths
        // such as "music/NAME.ogg". That is why tests generate into a subfolder but mount the
        // folder above it.
        fs->SetRoot(folder.string().c_str(), true);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
    }
    ~MountedFolder() { Pelvane::FileSystemRegistry::GetInstance().Unmount(fs); }

private:
    // Shares its name with the namespace alias. Before "::" the language looks up only namespaces
    // and types, so fs::path in this class still means the alias.
    Pelvane::NativeFileSystem* fs;
};

} // namespace

TEST_F(GameDataTest, BackgroundIsOpaqueWoodDarkerAtTheCorners)
{
    const Picture background("gb_game.tex");
    ASSERT_TRUE(background.pixels) << "gb_game.tex does not decode";
    ASSERT_EQ(background.image->width, 512);
    ASSERT_EQ(background.image->height, 512);
    EXPECT_TRUE(background.image->format == Pelvane::PixelFormatRGBA8);
    // The sums of l and of its square give the spread in one pass: the deviation is the root of
    // the mean square less the squared mean. Half the pixels at 40 and half at 60 give 2600 - 2500
    // = 100, so 10; a flat picture gives 0 and fails the grain check.
    double sum = 0.0, squares = 0.0;
    int transparent = 0;
    for (uint32_t y = 0; y < 512; ++y)
    {
        for (uint32_t x = 0; x < 512; ++x)
        {
            // Counted and checked once after the loop, so a wrong picture yields one message and
            // not one for each pixel.
            transparent += background.At(x, y)[3] != 255;
            const double l = Picture::Luminance(background.At(x, y));
            sum += l;
            squares += l * l;
        }
    }
    EXPECT_EQ(transparent, 0);
    const double mean = sum / (512.0 * 512.0);
    EXPECT_LT(mean, 110.0) << "the playfield should be dark";
    EXPECT_GT(std::sqrt(squares / (512.0 * 512.0) - mean * mean), 6.0) << "no grain at all";
    // 192 to 319 is the middle 128 pixels of 512 both ways. The corner squares begin at 0 or at
    // 512 - 64 = 448, and with a centre of 80 they must stay below 60.
    const double centre = background.MeanLuminance(192, 192, 128);
    for (auto [x, y] : {std::pair{0u, 0u}, {448u, 0u}, {0u, 448u}, {448u, 448u}})
        EXPECT_LT(background.MeanLuminance(x, y, 64), centre * 0.75) << x << ", " << y;
}

TEST_F(GameDataTest, FlashIsWhiteFadingToNothingAtTheEdges)
{
    const Picture flash("flash.tex");
    ASSERT_TRUE(flash.pixels) << "flash.tex does not decode";
    const uint32_t w = flash.image->width;
    const uint32_t h = flash.image->height;
    ASSERT_EQ(w, 256u);
    ASSERT_EQ(h, 256u);
    // Colour matters even at alpha 0: where a texture is filtered, neighbouring texels blend, and
    // a dark transparent one would tinge the glow.
    int coloured = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            coloured += flash.At(x, y)[0] != 255 || flash.At(x, y)[1] != 255 || flash.At(x, y)[2] != 255;
    EXPECT_EQ(coloured, 0) << "every pixel, transparent ones too, is white";
    EXPECT_GE(flash.At(w / 2, h / 2)[3], 250);
    // One index serves all four edges because width and height were both asserted to be 256.
    for (uint32_t i = 0; i < w; ++i)
    {
        EXPECT_EQ(flash.At(i, 0)[3], 0) << "top edge at " << i;
        EXPECT_EQ(flash.At(i, h - 1)[3], 0) << "bottom edge at " << i;
        EXPECT_EQ(flash.At(0, i)[3], 0) << "left edge at " << i;
        EXPECT_EQ(flash.At(w - 1, i)[3], 0) << "right edge at " << i;
    }
    // Alpha only falls on the way out, and the glow is soft: no step.
    for (uint32_t x = w / 2; x + 1 < w; ++x)
    {
        // Follows the middle row from the centre to the right edge. Alpha drops from at least 250
        // to 0 over 127 steps, about 2 a step on average, so a limit of 8 leaves room for a
        // steeper stretch but not for a hard rim.
        EXPECT_LE(flash.At(x + 1, h / 2)[3], flash.At(x, h / 2)[3]) << x;
        EXPECT_LE(flash.At(x, h / 2)[3] - flash.At(x + 1, h / 2)[3], 8) << x;
    }
}

TEST_F(GameDataTest, LogoIsAMarkOnWhite)
{
    const Picture logo("QV_logo.tex");
    ASSERT_TRUE(logo.pixels) << "QV_logo.tex does not decode";
    const uint32_t w = logo.image->width;
    const uint32_t h = logo.image->height;
    // A power of two shares no bit with the number below it: 256 & 255 is 0, while 320 & 319 is
    // 256.
    EXPECT_EQ(w & (w - 1), 0u);
    EXPECT_EQ(h & (h - 1), 0u);
    // Besides the corners this samples the left end of the shown part at half height, which has to
    // be near white as well. The fourth channel is alpha, so these points must also be nearly
    // opaque.
    for (auto [x, y] : {std::pair{0u, 0u}, {w - 1, 0u}, {0u, h - 1}, {w - 1, h - 1}, {w / 8, h / 2}})
        for (int c = 0; c < 4; ++c)
            EXPECT_GE(logo.At(x, y)[c], 235) << x << ", " << y << " channel " << c;
    // The game shows the middle three quarters: the mark lies there and
    // holds dark and strongly coloured parts.
    int dark = 0, vivid = 0, transparent = 0;
    for (uint32_t y = 0; y < h; ++y)
    {
        for (uint32_t x = 0; x < w; ++x)
        {
            const uint8_t* p = logo.At(x, y);
            transparent += p[3] != 255;
            // Cuts an eighth off each side: with a width of 512, columns 64 to 447 count as
            // inside.
            const bool inside = x >= w / 8 && x < w - w / 8 && y >= h / 8 && y < h - h / 8;
            dark += inside && Picture::Luminance(p) < 80;
            // The gap between the strongest and weakest channel measures colour without regard to
            // brightness: any grey gives 0, while (200, 60, 40) gives 160.
            vivid += inside && std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 100;
            if (!inside)
            {
                EXPECT_GE(Picture::Luminance(p), 200) << "outside the shown part at " << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(transparent, 0);
    // Pixels are counted inside the shown part, but the thresholds are shares of the whole image:
    // a fiftieth dark and a tenth vivid. For 512 by 512 that is more than 5242 and more than 26214
    // pixels.
    EXPECT_GT(dark, int(w * h / 50));
    EXPECT_GT(vivid, int(w * h / 10));
}

namespace
{

// The sound a fruit type of the shipped list plays when cut: its own
// "impact_sound" entries, else "Impact-" and its name with a capital initial.
std::vector<std::string> DefaultImpactSounds()
{
    TiXmlDocument list((fs::path(PELVANE_SOURCE_DIR) / "Data" / "Config" / "fruitlist.xml").string().c_str());
    std::vector<std::string> names;
    if (!list.LoadFile() || list.RootElement() == nullptr)
    {
        ADD_FAILURE() << "Data/Config/fruitlist.xml does not load";
        return names;
    }
    for (const TiXmlElement* fruit = list.RootElement()->FirstChildElement("FruitInfo"); fruit != nullptr;
         fruit = fruit->NextSiblingElement("FruitInfo"))
    {
        const char* name = fruit->Attribute("name");
        // A type with its own "impact_sound" is passed over, so the result holds only names built
        // from the type's name. An empty name would leave the bare prefix.
        if (name == nullptr || name[0] == '\0' || fruit->FirstChildElement("impact_sound") != nullptr)
            continue;
        std::string sound = std::string("Impact-") + name;
        // "Impact-" is seven characters long, so index 7 is the first letter of the name: "plum"
        // becomes "Impact-Plum". The cast is needed because toupper is undefined for a negative
        // char.
        sound[7] = char(std::toupper(static_cast<unsigned char>(sound[7])));
        names.push_back(sound);
    }
    return names;
}

} // namespace

// Every sound loads by the name the game plays it by, mixed case and all,
// from its lower-cased file.
TEST_F(GameDataTest, SoundsLoadByNameWithTheirLengths)
{
    const MountedFolder data(DataFolder);
    struct Sound
    {
        std::string name;
        double minSeconds;
        double maxSeconds;
        bool loops;
        bool decays; // the first 0.3 s far louder than the last
    };
    std::vector<Sound> sounds = {
        {"Game-start", 0.4, 0.8, false, false},
        {"Bomb-explode", 1.2, 1.8, false, true},
        {"menu-bomb", 0.6, 1.0, false, true},
        {"Bomb-Fuse", 0.8, 1.2, true, false},
        {"Throw-fruit", 0.1, 0.8, false, false},
        {"gank", 0.1, 0.8, false, false},
        {"Critical", 0.6, 0.8, false, true},
        {"Clean-Slice-1", 0.1, 0.8, false, false},
        {"Clean-Slice-2", 0.1, 0.8, false, false},
        {"Clean-Slice-3", 0.1, 0.8, false, false},
    };
    for (int i = 1; i <= 8; ++i)
        sounds.push_back({"combo-" + std::to_string(i), 0.1, 0.8, false, false});
    for (int i = 1; i <= 6; ++i)
        sounds.push_back({"combo-blitz-" + std::to_string(i), 0.5, 1.0, false, false});
    const std::vector<std::string> impacts = DefaultImpactSounds();
    // Without this a list that yields no names would leave the impact sounds untested and the test
    // green.
    EXPECT_GE(impacts.size(), 6u);
    for (const std::string& impact : impacts)
        sounds.push_back({impact, 0.1, 0.8, false, false});
    for (const auto& s : sounds)
    {
        SCOPED_TRACE(s.name);
        uint32_t rate = 0, loopStart = 0;
        const std::vector<int16_t> pcm = LoadSound(s.name.c_str(), rate, loopStart);
        const size_t frames = pcm.size();
        // An assertion because the windows below subtract from frames, which is unsigned. The
        // shortest minimum, 0.1 s, leaves room for the 20 ms ends, and the sounds marked as
        // decaying last at least 0.6 s, so their two windows of 0.3 s neither underflow nor
        // overlap. Keep both true when adding a row.
        ASSERT_GE(frames, size_t(s.minSeconds * rate));
        EXPECT_LE(frames, size_t(s.maxSeconds * rate));
        EXPECT_EQ(loopStart, s.loops ? 0u : Pelvane::kNoLoop);

        // Unlike Rms above it has no guard for an empty range, so from must be below to.
        auto rms = [&pcm](size_t from, size_t to) {
            double sum = 0.0;
            for (size_t i = from; i < to; ++i)
                sum += double(pcm[i]) * pcm[i];
            return std::sqrt(sum / double(to - from));
        };
        // Full scale is 32767, so the peak must lie between roughly 49 and 98 percent of it.
        // Widening to int first lets -32768 be negated without overflow.
        int peak = 0;
        for (int16_t v : pcm)
            peak = std::max(peak, std::abs(int(v)));
        EXPECT_GT(peak, 16000) << "too quiet";
        EXPECT_LT(peak, 32000) << "clips";
        EXPECT_GT(rms(0, frames), 1500.0) << "too quiet";
        // At 44100 samples a second this is 882 samples.
        const size_t ends = rate / 50; // 20 ms
        if (s.loops)
        {
            // Full level at both ends, no fade.
            EXPECT_GT(rms(0, ends), 0.5 * rms(0, frames));
            EXPECT_GT(rms(frames - ends, frames), 0.5 * rms(0, frames));
            ExpectSeamless(pcm);
        }
        else
        {
            // With a peak of 20000 the last 20 ms must stay below a level of 400, so the sound has
            // died away before it stops.
            EXPECT_LT(rms(frames - ends, frames), 0.02 * peak) << "ends with a click";
        }
        if (s.decays)
        {
            // Multiplying before dividing matters in integers: 44100 * 3 / 10 is 13230, whereas 3
            // / 10 alone would be 0.
            EXPECT_GT(rms(0, rate * 3 / 10), 4.0 * rms(frames - rate * 3 / 10, frames));
        }
    }
}

// The combo chimes climb: each one's pitch, read from its zero crossings,
// lies above the one before.
TEST_F(GameDataTest, ComboChimesRiseStepByStep)
{
    const MountedFolder data(DataFolder);
    // Starting at 0 lets the first chime pass with any pitch above 0.
    double previous = 0.0;
    for (int i = 1; i <= 8; ++i)
    {
        const std::string name = "combo-" + std::to_string(i);
        SCOPED_TRACE(name);
        uint32_t rate = 0, loopStart = 0;
        const std::vector<int16_t> pcm = LoadSound(name.c_str(), rate, loopStart);
        // The first 0.1 s, where the chime is loudest.
        const size_t frames = std::min(pcm.size(), size_t(rate / 10));
        ASSERT_GT(frames, 100u);
        int crossings = 0;
        for (size_t k = 1; k < frames; ++k)
            crossings += (pcm[k - 1] < 0) != (pcm[k] < 0);
        const double hz = crossings / 2.0 / (double(frames) / rate);
        // A semitone is a rise of about 5.9 percent, so even that smallest step passes: after 440
        // Hz the next chime must exceed 462 Hz, and a semitone up is 466 Hz.
        EXPECT_GT(hz, previous * 1.05) << "not a step above combo-" << i - 1;
        previous = hz;
    }
}

// A low tone whose cycles do not fit the length: only the cross-fade of
// the tail into the start makes the loop run on without a jump.
TEST_F(GameDataTest, LoopRunsOnIntoItsStart)
{
    const fs::path recipes = folder / "loop.xml";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the generator reads it. The numbers are chosen not to fit: 110 Hz for 0.1013 s
    // is 11.14 cycles, so a plain cut would end about a seventh of the way into a cycle.
    std::ofstream(recipes) << "<sounds><sound name=\"looped-tone\" seconds=\"0.1013\" loop=\"yes\">"
                              "<tone pitch=\"110\"/></sound></sounds>";
    ASSERT_EQ(Generate(recipes, folder / "sound"), 0);
    const MountedFolder mounted(folder);
    // Starts at 1 so that the 0 expected below must have come from the loaded sound.
    uint32_t rate = 0, loopStart = 1;
    const std::vector<int16_t> pcm = LoadSound("looped-tone", rate, loopStart);
    EXPECT_EQ(loopStart, 0u);
    EXPECT_NEAR(double(pcm.size()), 0.1013 * rate, 2.0);
    ExpectSeamless(pcm);
}

// The two loops the game plays: whole bars at the length asked for, never
// silent for a quarter of a second (the music does not drop out), seamless
// where they wrap, and small.
TEST_F(GameDataTest, MusicLoopsPlayThroughAndWrapWithoutASeam)
{
    const MountedFolder data(DataFolder);
    // The first element spells out std::pair and so fixes the type of the list; the braces after
    // it are converted to match.
    for (const auto& [name, seconds] : {std::pair{"menu", 8.0}, {"background", 6.0}})
    {
        SCOPED_TRACE(name);
        uint32_t loopStart = 1;
        const std::vector<int16_t> pcm = LoadMusic(name, loopStart);
        ASSERT_FALSE(pcm.empty());
        EXPECT_EQ(loopStart, 0u);
        const uint32_t rate = Pelvane::kMixerSampleRate;
        // Two samples of slack allow for rounding a length in seconds to whole samples.
        EXPECT_NEAR(double(pcm.size()), seconds * rate, 2.0);
        const double whole = Rms(pcm, 0, pcm.size());
        EXPECT_GT(whole, 1500.0);
        // Windows of a quarter second laid end to end, each needing a tenth of the whole track's
        // level. A remainder shorter than a window is left out, so a track one sample short does
        // not read past its end.
        for (size_t at = 0; at + rate / 4 <= pcm.size(); at += rate / 4)
            EXPECT_GT(Rms(pcm, at, at + rate / 4), 0.1 * whole) << "quiet at " << double(at) / rate << " s";
        ExpectSeamless(pcm);
        // For the 8 s loop this is at most 15000 bytes a second, for the 6 s loop 20000.
        EXPECT_LT(fs::file_size(DataFolder / "music" / (std::string(name) + ".ogg")), 120000u);
    }
}

// A notes pattern on its grid: a note sounds its own pitch for its step
// (two for a held one), a rest is silent, and the pattern repeats to the end.
TEST_F(GameDataTest, NotesPlayTheirPitchesOnTheirSteps)
{
    const fs::path recipes = folder / "notes.xml";
    // Four steps of 0.1 s make a pattern of 0.4 s, so 0.8 s holds it exactly twice. The attack and
    // release of 0.005 s fall within the margin of 0.01 s that the checks leave at both ends of a
    // step.
    std::ofstream(recipes) << "<sounds><sound name=\"tune\" seconds=\"0.8\">"
                              "<notes wave=\"sine\" step=\"0.1\" attack=\"0.005\" release=\"0.005\""
                              " notes=\"A4 . C5 - \"/></sound></sounds>";
    ASSERT_EQ(Generate(recipes, folder / "music"), 0);
    const MountedFolder mounted(folder);
    uint32_t loopStart = 0;
    const std::vector<int16_t> pcm = LoadMusic("tune", loopStart);
    const uint32_t rate = Pelvane::kMixerSampleRate;
    ASSERT_NEAR(double(pcm.size()), 0.8 * rate, 2.0);
    const size_t step = rate / 10;
    // Steps with a margin of a hundredth of a second at either end.
    auto inside = [&](size_t k) { return std::pair{k * step + rate / 100, (k + 1) * step - rate / 100}; };
    for (size_t cycle = 0; cycle < 2; ++cycle)
    {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        const size_t k = cycle * 4;
        auto [a0, a1] = inside(k);
        // The window is 0.08 s long, where one crossing is worth 6.25 Hz. A tolerance of 15 Hz
        // allows for two of them and still tells A4 from its neighbours at about 415 and 466 Hz.
        EXPECT_NEAR(Pitch(pcm, a0, a1, rate), 440.0, 15.0);
        auto [r0, r1] = inside(k + 1);
        EXPECT_LT(Rms(pcm, r0, r1), 0.01 * Rms(pcm, a0, a1)) << "the rest sounds";
        // The step written "-" is held to the same pitch and level as the one where C5 starts, so
        // a note that stopped or faded away after its first step would fail.
        for (size_t held : {k + 2, k + 3})
        {
            auto [c0, c1] = inside(held);
            EXPECT_NEAR(Pitch(pcm, c0, c1, rate), 523.25, 15.0) << "step " << held;
            EXPECT_GT(Rms(pcm, c0, c1), 0.5 * Rms(pcm, a0, a1)) << "step " << held;
        }
    }
}

TEST_F(GameDataTest, SameRecipesGiveTheSameBytes)
{
    // The subfolders carry the same names as those in the build's data folder, which lets the loop
    // below pair files by kind and file name.
    ASSERT_EQ(Generate(RecipeFolder / "textures.xml", folder / "textures"), 0);
    ASSERT_EQ(Generate(RecipeFolder / "sounds.xml", folder / "sound"), 0);
    ASSERT_EQ(Generate(RecipeFolder / "music.xml", folder / "music"), 0);
    int compared = 0;
    for (const char* kind : {"textures", "sound", "music"})
    {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder / kind))
        {
            const fs::path built = DataFolder / kind / entry.path().filename();
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole files. A file
            // absent from the build reads as empty and so differs from a generated one with
            // content.
            EXPECT_TRUE(ReadBytes(entry.path()) == ReadBytes(built)) << entry.path().filename() << " differs";
            ++compared;
        }
    }
    // Every recipe made its file: one for each texture and sound element.
    int recipes = 0;
    for (const char* file : {"textures.xml", "sounds.xml", "music.xml"})
    {
        TiXmlDocument document;
        ASSERT_TRUE(document.LoadFile((RecipeFolder / file).string().c_str()));
        // Steps through elements only, so XML comments between the recipes do not raise the count.
        for (const TiXmlElement* e = document.RootElement()->FirstChildElement(); e != nullptr;
             e = e->NextSiblingElement())
            ++recipes;
    }
    // Guards the equality below, which would also hold if nothing had been generated and nothing
    // counted.
    EXPECT_GT(recipes, 0);
    EXPECT_EQ(compared, recipes);
}

TEST_F(GameDataTest, BadRecipesAreRefusedAndWriteNothing)
{
    const std::string tex = "<textures>\n<texture name=\"a.tex\" size=\"4\">\n";
    const std::string texEnd = "\n</texture>\n</textures>\n";
    const std::string snd = "<sounds>\n<sound name=\"a\" seconds=\"0.1\">\n";
    const std::string sndEnd = "\n</sound>\n</sounds>\n";
    const struct
    {
        std::string text;
        // A piece of the message that must appear in stderr, so a recipe refused for some other
        // reason still fails its case.
        std::string mentions;
    } cases[] = {
        {"<textures><texture name=\"a.tex\" size=\"4\"><fill/></textures>", "malformed XML"},
        {"<pictures/>", "not <textures> or <sounds>"},
        {"<textures/>", "no <texture> recipes"},
        {tex + "<sparkle/>" + texEnd, ":3: <sparkle>: unknown layer \"sparkle\""},
        {tex + "<fill colur=\"1 2 3\"/>" + texEnd, ":3: <fill>: unknown attribute \"colur\""},
        {tex + "<fill colour=\"1 2\"/>" + texEnd, "\"r g b\""},
        {tex + "<fill colour=\"1 2 300\"/>" + texEnd, "out of range"},
        {tex + "<circle radius=\"0,5\"/>" + texEnd, "must be a number"},
        {"<textures><texture name=\"a.tex\" size=\"0\"><fill/></texture></textures>", "power of two"},
        {"<textures><texture name=\"a.tex\" size=\"100000\"><fill/></texture></textures>", "power of two"},
        {"<textures><texture name=\"a.tex\" size=\"64 48\"><fill/></texture></textures>", "power of two"},
        {"<textures><texture name=\"a.tex\" size=\"-4\"><fill/></texture></textures>", "out of range"},
        {"<textures><texture name=\"a.tex\"><fill/></texture></textures>", "size is missing"},
        {"<textures><texture name=\"../a.tex\" size=\"4\"><fill/></texture></textures>", "plain file name"},
        {"<textures><texture name=\"a.png\" size=\"4\"><fill/></texture></textures>", "ending in .tex"},
        {"<textures><texture name=\"a.tex\" size=\"4\"/></textures>", "at least one layer"},
        {"<textures><texture name=\"a.tex\" size=\"4\"><fill/></texture><texture name=\"a.tex\" size=\"4\"><fill/>"
         "</texture></textures>",
         "used twice"},
        // Both would be written as "ab.ogg".
        {"<sounds><sound name=\"Ab\" seconds=\"0.1\"><tone pitch=\"440\"/></sound>"
         "<sound name=\"aB\" seconds=\"0.1\"><tone pitch=\"440\"/></sound></sounds>",
         "the name \"aB\" is used twice"},
        {"<textures><texture name=\"b.tex\" size=\"4\"><fill/></texture><sound/></textures>",
         "unknown element (expected <texture>)"},
        {"<sounds><sound name=\"a\" seconds=\"-1\"><tone pitch=\"440\"/></sound></sounds>", "out of range"},
        {"<sounds><sound name=\"a\" seconds=\"0\"><tone pitch=\"440\"/></sound></sounds>", "at least one sample"},
        {"<sounds><sound name=\"a\" seconds=\"31\"><tone pitch=\"440\"/></sound></sounds>", "out of range"},
        {"<sounds><sound name=\"a\"><tone pitch=\"440\"/></sound></sounds>", "seconds is missing"},
        {snd + "<tone pitch=\"440\" length=\"-0.5\"/>" + sndEnd, ":3: <tone>: length=\"-0.5\" is out of range"},
        {snd + "<tone pitch=\"440\" start=\"0.2\"/>" + sndEnd, "start must lie inside"},
        {snd + "<tone pitch=\"30000\"/>" + sndEnd, "out of range"},
        {snd + "<tone/>" + sndEnd, "needs a pitch"},
        {snd + "<drum/>" + sndEnd, "unknown voice \"drum\""},
        {snd + "<noise colour=\"pink\"/>" + sndEnd, "not one of white, brown"},
        {snd + "<tone pitch=\"440\" gain=\"0\"/>" + sndEnd, "make no sound"},
        {"<sounds><sound name=\"a\" seconds=\"0.1\" rate=\"8000\"><tone pitch=\"440\"/></sound></sounds>",
         "not one of 44100, 22050"},
        {snd + "<notes notes=\"A4\"/>" + sndEnd, ":3: <notes>: a notes voice needs its step"},
        {snd + "<notes step=\"0.1\"/>" + sndEnd, "needs notes"},
        {snd + "<notes step=\"0.1\" notes=\"A4 H4\"/>" + sndEnd, "step 2: \"H4\" is not a note"},
        {snd + "<notes step=\"0.1\" notes=\"C4+E\"/>" + sndEnd, "step 1: \"E\" is not a note"},
        {snd + "<notes step=\"0.1\" notes=\". - A4\"/>" + sndEnd, "step 2: \"-\" holds no note"},
        {snd + "<notes wave=\"noise\" step=\"0.1\" notes=\"x A4\"/>" + sndEnd, "\"A4\" is not x"},
        {snd + "<notes step=\"0\" notes=\"A4\"/>" + sndEnd, "out of range"},
    };
    const fs::path out = folder / "out";
    fs::create_directories(out);
    // Put there before the runs, so the checks at the end can show that a refused recipe neither
    // adds files nor removes or rewrites those already in the folder.
    std::ofstream(out / "kept.tex") << "saved before";
    int index = 0;
    for (const auto& c : cases)
    {
        // A fresh file name for each case lets the check on the message prove that it names the
        // very recipe that was refused.
        const fs::path recipes = folder / ("recipe" + std::to_string(index++) + ".xml");
        std::ofstream(recipes) << c.text;
        std::string errors;
        EXPECT_EQ(Generate(recipes, out, &errors), 1) << c.text;
        EXPECT_NE(errors.find(recipes.filename().string()), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.mentions), std::string::npos) << c.text << "\n" << errors;
    }
    std::string errors;
    // A recipe file that does not exist must end like a bad one: status 1 and a message naming it.
    EXPECT_EQ(Generate(folder / "missing.xml", out, &errors), 1);
    EXPECT_NE(errors.find("missing.xml: cannot open"), std::string::npos) << errors;

    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(out))
        left.push_back(entry.path().filename().string());
    // Comparing the whole listing catches partial output under whatever name it was written, not
    // just the names used in the recipes.
    EXPECT_EQ(left, std::vector<std::string>{"kept.tex"});
    std::ifstream kept(out / "kept.tex");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "saved before");
}
