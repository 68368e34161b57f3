// The blade style: the palette cycle of each colour mode, the effects it
// takes from the particle file, and palettes that are too long or empty.
#include "Game/Session/Blades/BladeStyle.h"

#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Files/TempFolder.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using Pelvane::Colour;

namespace
{

// Checks how the shared blade style turns a colour phase into a colour in each mode, how it
// repairs a palette that is too long or empty, and how it resolves effect names to hashes. Equip
// replaces the style through SetColours; Advance moves the phase and returns the colour now shown,
// so successive calls in a test build on each other. The style is static state, which is why the
// fixtures reset it before and after each test. The second fixture also loads a particle file,
// because an effect name is taken only if that file defines it.
uint32_t Hash(const char* name)
{
    return Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
}

class BladeStyleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BladeStyle::ResetToDefaults();
        // Equipping has to work with no refresh callback set, as it does in most of these tests.
        BladeStyle::SetRefreshBlades(nullptr);
        // Per-slash mode picks its starting colour at random, so a fixed seed keeps that test
        // repeatable.
        Pelvane::RandomGenerator::Global().Seed(11);
    }
    void TearDown() override
    {
        BladeStyle::ResetToDefaults();
        BladeStyle::SetRefreshBlades(nullptr);
    }

    // The vector is gone when this returns, so the style must keep its own copy of the colours.
    static void Equip(std::vector<Colour> colours, int32_t mode, float speed)
    {
        BladeStyle::SetColours(colours.data(), static_cast<int32_t>(colours.size()), mode, speed, nullptr, nullptr,
                               false, nullptr, nullptr);
    }

    // Steps are multiplied by the equipped speed. 0 reads the current colour without moving, and a
    // negative value moves backwards.
    static Colour Advance(float steps)
    {
        Colour out{};
        BladeStyle::AdvanceColour(&out, steps);
        return out;
    }
};

const Colour kRed = Colour::Red;
const Colour kGreen = Colour::Green;
const Colour kBlue = Colour::Blue;

TEST_F(BladeStyleTest, ColourModeNamesIgnoreCaseAndUnknownNamesAreNone)
{
    const struct
    {
        const char* name;
        int32_t mode;
    } cases[] = {{"NONE", 0},       {"lerp", 1},   {"Per_Slash", 2}, {"CONTINUOUS", 3},
                 {"continuous", 3}, {"", 0},       {nullptr, 0},     {"RAINBOW", 0}};
    // A null name is replaced in the message because streaming a null char pointer is undefined.
    for (const auto& c : cases)
        EXPECT_EQ(BladeStyle::ParseColourMode(c.name), c.mode) << (c.name ? c.name : "(null)");
}

// With one entry, both ends of a blend and every wrap land on the same colour. The steps include a
// backward one and ones that run past the end.
TEST_F(BladeStyleTest, OneColourNeverChangesWhateverTheMode)
{
    for (int32_t mode = 0; mode <= 3; ++mode)
    {
        Equip({kGreen}, mode, 3.0f);
        for (float steps : {0.25f, 1.0f, -0.7f, 2.5f})
            EXPECT_EQ(Advance(steps), kGreen) << "mode " << mode << " steps " << steps;
    }
}

TEST_F(BladeStyleTest, LerpBlendsHalfwayAtHalfASecondAndReachesTheNextColourInOne)
{
    Equip({kRed, kGreen, kBlue}, BladeStyle::kColourLerp, 1.0f);
    EXPECT_EQ(Advance(0.0f), kRed);
    // Phase 0.5 lies midway between red and green: 255 / 2 = 127.5, cut down to 127.
    const Colour half = Advance(0.5f);
    EXPECT_EQ(half.r, 127);
    EXPECT_EQ(half.g, 127);
    EXPECT_EQ(half.b, 0);
    EXPECT_EQ(half.a, 255);
    EXPECT_EQ(Advance(0.5f), kGreen);
    // Speed scales the step.
    Equip({kRed, kGreen, kBlue}, BladeStyle::kColourLerp, 2.0f);
    // One step at speed 2 moves the phase by 2, straight past green to blue.
    EXPECT_EQ(Advance(1.0f), kBlue);
}

TEST_F(BladeStyleTest, PhaseEqualToTheCountAfterTheWrapShowsTheFirstColour)
{
    Equip({kRed, kGreen, kBlue}, BladeStyle::kColourLerp, 1.0f);
    EXPECT_EQ(Advance(2.0f), kBlue);
    // The phase goes from 2 to 3, equal to the count. It wraps only when above the count, so it
    // stays 3, and the lookup has to treat that as entry 0 and not read past the colours.
    EXPECT_EQ(Advance(1.0f), kRed);
    EXPECT_FLOAT_EQ(BladeStyle::Get().colourPhase, 3.0f);
    // Past the end it wraps round: 3 + 4 = 7 -> 4 -> 1.
    EXPECT_EQ(Advance(4.0f), kGreen);
    EXPECT_FLOAT_EQ(BladeStyle::Get().colourPhase, 1.0f);
}

TEST_F(BladeStyleTest, BelowZeroNoneWrapsBackwardsAndOtherModesStopAtZero)
{
    Equip({kRed, kGreen}, BladeStyle::kColourNone, 1.0f);
    // 0 - 0.5 = -0.5, plus the count of 2, gives 1.5.
    Advance(-0.5f);
    EXPECT_FLOAT_EQ(BladeStyle::Get().colourPhase, 1.5f);
    Equip({kRed, kGreen}, BladeStyle::kColourLerp, 1.0f);
    // The same step in lerp mode is held at 0, so the first colour stays.
    EXPECT_EQ(Advance(-0.5f), kRed);
    EXPECT_FLOAT_EQ(BladeStyle::Get().colourPhase, 0.0f);
}

TEST_F(BladeStyleTest, PerSlashStartsAtARandomWholeColourAndStepsOneAStroke)
{
    std::vector<float> starts;
    for (int i = 0; i < 8; ++i)
    {
        // Each equip draws a new start; with four colours it is 0, 1, 2 or 3.
        Equip({kRed, kGreen, kBlue, Colour::White}, BladeStyle::kColourPerSlash, 1.0f);
        const float phase = BladeStyle::Get().colourPhase;
        EXPECT_EQ(phase, std::floor(phase));
        EXPECT_GE(phase, 0.0f);
        EXPECT_LT(phase, 4.0f);
        starts.push_back(phase);
    }
    // A count of 8 would mean that all the starts equal the first one, so nothing was drawn at
    // random.
    EXPECT_NE(std::count(starts.begin(), starts.end(), starts[0]), 8) << "every equip started at one colour";

    Equip({kRed, kGreen, kBlue}, BladeStyle::kColourPerSlash, 1.0f);
    // Overrides the random start so that the colours that follow are known.
    BladeStyle::Get().colourPhase = 0.0f;
    EXPECT_EQ(Advance(1.0f), kGreen);
    EXPECT_EQ(Advance(1.0f), kBlue);
}

TEST_F(BladeStyleTest, MoreThanSixteenColoursAreClippedWithAWarning)
{
    PelvaneTest::LogCapture log;
    std::vector<Colour> colours(20, kBlue);
    // Red marks the last entry that fits and green the first that does not, so a cut one place off
    // would show up as the wrong colour.
    colours[15] = kRed;
    colours[16] = kGreen; // past the palette
    Equip(colours, BladeStyle::kColourLerp, 1.0f);
    EXPECT_EQ(BladeStyle::Get().colourCount, 16);
    EXPECT_TRUE(log.Contains("16", Pelvane::LogLevel::Warning));
    // The cycle wraps after the sixteenth colour, never reaching the
    // seventeenth.
    BladeStyle::Get().colourPhase = 14.0f;
    // Phase 15 is the sixteenth and last entry.
    EXPECT_EQ(Advance(1.0f), kRed);
    // Phase 16 equals the count and shows entry 0, which is blue; green here would mean that the
    // seventeenth colour had been kept.
    EXPECT_EQ(Advance(1.0f), kBlue);
}

TEST_F(BladeStyleTest, EmptyPaletteBecomesOneWhiteColour)
{
    for (int32_t mode : {BladeStyle::kColourPerSlash, BladeStyle::kColourLerp})
    {
        // A null pointer with a count of 0 must not be read.
        BladeStyle::SetColours(nullptr, 0, mode, 1.0f, nullptr, nullptr, false, nullptr, nullptr);
        EXPECT_EQ(BladeStyle::Get().colourCount, 1);
        // Holds for per-slash as well, since a random start among one colour can only be 0.
        EXPECT_FLOAT_EQ(BladeStyle::Get().colourPhase, 0.0f);
        EXPECT_EQ(Advance(1.0f), Colour::White);
        EXPECT_EQ(Advance(0.3f), Colour::White);
    }
}

TEST_F(BladeStyleTest, EquippingColoursRefreshesEveryBlade)
{
    // Static so that the lambda can reach it without a capture. It is zeroed separately because
    // the initialiser runs only once even if the test is repeated in the same process.
    static int refreshed = 0;
    refreshed = 0;
    BladeStyle::SetRefreshBlades([] { ++refreshed; });
    Equip({kRed}, BladeStyle::kColourNone, 1.0f);
    EXPECT_EQ(refreshed, 1);
}

TEST_F(BladeStyleTest, ResetGivesTheLookWithoutABladeButKeepsTheSpeed)
{
    Equip({kRed, kGreen}, BladeStyle::kColourLerp, 2.5f);
    BladeStyle::Get().particleMode = BladeStyle::kParticlesOn;
    BladeStyle::Get().releaseEffect = 7;
    // Unlike ResetToDefaults, used by the fixtures, this is expected to leave the speed alone.
    BladeStyle::Reset();
    const BladeStyle::Values& style = BladeStyle::Get();
    EXPECT_EQ(style.colourCount, 1);
    EXPECT_EQ(style.colourMode, BladeStyle::kColourNone);
    EXPECT_EQ(style.particleMode, BladeStyle::kParticlesOff);
    EXPECT_EQ(style.releaseEffect, 0u);
    // Entry 1 held green, so the reset has to clear the palette beyond the one colour still in
    // use.
    EXPECT_EQ(style.palette[1], Colour::White);
    EXPECT_FLOAT_EQ(style.colourSpeed, 2.5f);
}

// The effects are looked up in the particle system's file.
class BladeStyleEffectsTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        BladeStyle::ResetToDefaults();
        fs = new Pelvane::NativeFileSystem();
        fs->SetRoot(folder.string().c_str(), true);
        // The mount has to come before Load, which finds the particle file by its path inside this
        // folder.
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
        WriteText("particles/blades.xml", R"(<particle_file><body>
            <particleTemplate name="spark"><life>100</life></particleTemplate>
            <emitter name="sparks"><particleSet name="spark"><particleNumber init="1"/></particleSet></emitter>
            <emitter name="burst"><particleSet name="spark"><particleNumber init="1"/></particleSet></emitter>
            </body></particle_file>)");
        ASSERT_TRUE(ParticleManager::GetInstance().Load("particles", "particles/blades.xml"));
    }
    void TearDown() override
    {
        // The effects are released first, then the mount, and the folder goes last.
        ParticleManager::GetInstance().Release();
        BladeStyle::ResetToDefaults();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(fs);
        TempFolderTest::TearDown();
    }
    Pelvane::NativeFileSystem* fs = nullptr;
};

TEST_F(BladeStyleEffectsTest, KnownEffectsAreTakenAndUnknownOnesDropped)
{
    const Colour white = Colour::White;
    BladeStyle::SetColours(&white, 1, 0, 1.0f, "sparks", nullptr, true, "burst", "fizzle");
    // A reference to the live style, so the checks after the second SetColours see the new values.
    const BladeStyle::Values& style = BladeStyle::Get();
    EXPECT_EQ(style.particleMode, BladeStyle::kParticlesDirectional);
    EXPECT_EQ(style.particleEffect, Hash("sparks"));
    EXPECT_EQ(style.contactEffect, Hash("burst"));
    // "fizzle" is not in the file, so the release effect is 0, meaning none, while the other two
    // names are still taken.
    EXPECT_EQ(style.releaseEffect, 0u);

    // A particles name the file does not define leaves the blade without
    // particles.
    BladeStyle::SetColours(&white, 1, 0, 1.0f, "fizzle", nullptr, false, nullptr, "sparks");
    EXPECT_EQ(style.particleMode, BladeStyle::kParticlesOff);
    // No contact name was given this time, so "burst" from the previous blade must not linger.
    EXPECT_EQ(style.contactEffect, 0u);
    EXPECT_EQ(style.releaseEffect, Hash("sparks"));
}

} // namespace
