#include "Audio/Sounds/SoundBank.h"
#include "Audio/Sounds/SoundChannel.h"
#include "Audio/Samples/IAudioCursor.h"
#include "Audio/Mixing/PositionalVoice.h"
#include "support/LogCapture.h"

#include "SoundTestSupport.h"

#include <atomic>
#include <chrono>
#include <thread>

using Pelvane::SmartPtr;
using Pelvane::SoundBank;
using Pelvane::SoundChannel;
using SoundTest::Peak;
using SoundTest::ToneStrength;

namespace
{

class SoundManagerTest : public SoundTest::SoundManagerFixture
{
protected:
    std::vector<int16_t> Passes(int count)
    {
        std::vector<int16_t> last;
        for (int i = 0; i < count; ++i)
        {
            last = output->Pass();
        }
        return last;
    }

    static uint32_t Position(const SmartPtr<Pelvane::MixerVoice>& voice)
    {
        return voice->GetCursor()->GetPosition();
    }
};

} // namespace

TEST_F(SoundManagerTest, InfoListPreloadsEveryNameFollowedByAComma)
{
    for (const char* name : {"a", "b", "c"})
    {
        WriteEffect(name, 440, 0.1, 1000);
    }
    WriteText("sfx/info.txt", "a,b,c");
    manager.Start();
    EXPECT_TRUE(SoundBank::GetInstance().IsCached("a"));
    EXPECT_TRUE(SoundBank::GetInstance().IsCached("b"));
    EXPECT_FALSE(SoundBank::GetInstance().IsCached("c"));
}

TEST_F(SoundManagerTest, SoundsComeFromOggFirstThenRawPcm)
{
    WriteBytes("sound/both.ogg", Encode(SoundTest::PcmTone(440, 0.5, 8000), 44100, 1));
    WriteBytes("sfx/both.wav.pcm", std::vector<uint8_t>(200, 0));
    WriteBytes("sfx/raw.wav.pcm", std::vector<uint8_t>(301, 0)); // a trailing odd byte
    WriteBytes("sfx/empty.wav.pcm", {});
    loaded = {"both", "raw", "empty", "missing"};
    manager.Start();

    SmartPtr<Pelvane::ISampleData> both = manager.GetSound("both", false);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->GetLength(), 22050u);
    SmartPtr<Pelvane::ISampleData> raw = manager.GetSound("raw", false);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->GetLength(), 150u);
    EXPECT_EQ(raw->GetSampleRate(), 44100u);

    PelvaneTest::LogCapture capture;
    EXPECT_FALSE(manager.GetSound("empty", false));
    EXPECT_TRUE(capture.Contains("sfx/empty.wav.pcm"));
    EXPECT_FALSE(manager.GetSound("missing", false));
    // A failed name is tried again once the file exists.
    WriteEffect("missing", 440, 0.1, 1000);
    EXPECT_TRUE(manager.GetSound("missing", false));
}

// Names match whatever their case; the files are stored lower-cased, so one
// stored under capitals is never found.
TEST_F(SoundManagerTest, NamesOpenTheirLowerCasedFiles)
{
    WriteBytes("sound/game-start.ogg", Encode(SoundTest::PcmTone(440, 0.5, 8000), 44100, 1));
    WriteEffect("bomb-fuse", 440, 0.1, 1000);
    WriteEffect("Upper", 440, 0.1, 1000);
    loaded.push_back("game-start");
    manager.Start();

    const struct
    {
        const char* name;
        uint32_t length; // 0: not found
    } cases[] = {
        {"Game-start", 22050},
        {"GAME-START", 22050},
        {"Bomb-Fuse", 4410},
        {"Upper", 0},
        {"upper", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SmartPtr<Pelvane::ISampleData> sound = manager.GetSound(c.name, false);
        ASSERT_EQ(bool(sound), c.length != 0);
        if (sound)
        {
            EXPECT_EQ(sound->GetLength(), c.length);
        }
    }
    // One sound whatever the case it is asked for by.
    EXPECT_EQ(manager.GetSound("game-start", false).Get(), manager.GetSound("Game-Start", false).Get());
}

TEST_F(SoundManagerTest, MissingSoundLeavesTheChannelInert)
{
    manager.Start();
    SoundChannel* channel = manager.CreateChannel();
    channel->Load("nothing");
    channel->Play();
    channel->SetVolume(0.5f);
    channel->Stop(0.5f);
    EXPECT_FALSE(channel->IsPlaying());
    EXPECT_FALSE(channel->IsPaused());
    EXPECT_EQ(manager.GetEffectsGroup()->GetVoiceCount(), 0u);
}

TEST_F(SoundManagerTest, PlayingTwiceRestartsWithoutASecondVoice)
{
    WriteEffect("tone", 440, 2.0, 8000);
    manager.Start();
    SoundChannel* channel = manager.CreateChannel();
    manager.PlaySound("tone", channel, 0.0f);
    Passes(4);
    ASSERT_GT(Position(channel->GetVoice()), 0u);
    channel->Play();
    EXPECT_EQ(manager.GetEffectsGroup()->GetVoiceCount(), 1u);
    Passes(1);
    EXPECT_EQ(manager.GetEffectsGroup()->GetVoiceCount(), 1u);
    EXPECT_EQ(Position(channel->GetVoice()), 0u);
    EXPECT_TRUE(channel->IsPlaying());
}

TEST_F(SoundManagerTest, EffectsGroupHoldsAtMost32Voices)
{
    WriteEffect("tone", 440, 2.0, 1000);
    manager.Start();
    std::vector<SoundChannel*> channels;
    for (int i = 0; i < 40; ++i)
    {
        channels.push_back(manager.CreateChannel());
        manager.PlaySound("tone", channels.back(), 0.0f);
    }
    EXPECT_EQ(manager.GetEffectsGroup()->GetVoiceCount(), 32u);
    EXPECT_TRUE(channels[31]->IsPlaying());
    EXPECT_FALSE(channels[32]->IsPlaying());
    Passes(1);
    EXPECT_EQ(manager.GetEffectsGroup()->GetVoiceCount(), 32u);

    // A stopped voice leaves room once the next pass has taken it out.
    channels[0]->Stop(0.0f);
    channels[32]->Play();
    EXPECT_FALSE(channels[32]->IsPlaying());
    Passes(1);
    channels[32]->Play();
    EXPECT_TRUE(channels[32]->IsPlaying());
    EXPECT_FALSE(channels[0]->IsPlaying());
    Passes(1);
    EXPECT_EQ(manager.GetEffectsGroup()->GetVoiceCount(), 32u);
}

TEST_F(SoundManagerTest, SoundWithoutAChannelPlaysToItsEnd)
{
    WriteEffect("short", 440, 0.1, 8000); // 4410 frames: three passes
    manager.Start();
    manager.PlaySound("short", nullptr, 0.0f);
    EXPECT_EQ(manager.GetChannelCount(), 0u);
    EXPECT_EQ(manager.GetEffectsGroup()->GetVoiceCount(), 1u);
    Passes(3);
    EXPECT_EQ(manager.GetEffectsGroup()->GetVoiceCount(), 1u);
    Passes(2);
    EXPECT_EQ(manager.GetEffectsGroup()->GetVoiceCount(), 0u);
}

TEST_F(SoundManagerTest, VolumesScaleTheGroupsAndPausingEffectsLeavesMusic)
{
    WriteConstantEffect("hum", 10000, 2.0);
    WriteMusic("a", 440, 2.0, 16000);
    manager.Start();
    manager.SetSoundVolume(0.5f);
    SoundChannel* channel = manager.CreateChannel();
    manager.PlaySound("hum", channel, 0.0f);
    std::vector<int16_t> mix = Passes(1);
    for (int16_t v : mix)
    {
        ASSERT_NEAR(v, 4000, 2); // 10000 × 0.5 × 0.8, in both channels
    }

    // Music at volume 0 is silent at once, and so is a track started then.
    manager.SetMusicVolume(0.0f);
    manager.PlayMusic("music/a", 0.0f);
    mix = Passes(2);
    for (int16_t v : mix)
    {
        ASSERT_NEAR(v, 4000, 2);
    }

    manager.PauseSounds();
    manager.SetMusicVolume(1.0f);
    mix = Passes(2);
    EXPECT_TRUE(channel->IsPlaying()); // the channel itself is not paused
    EXPECT_NEAR(Peak(mix.data(), 1764, 2), 16000 * 0.8, 16000 * 0.08);
    EXPECT_GT(ToneStrength(mix.data(), 1764, 2, 440), 10000.0);
    EXPECT_LT(ToneStrength(mix.data(), 1764, 2, 1000), 500.0); // the effect's constant is gone

    manager.ResumeSounds();
    manager.SetMusicVolume(0.0f);
    mix = Passes(1);
    EXPECT_NEAR(mix[0], 4000, 2);
}

TEST_F(SoundManagerTest, CrossFadeStartsTheNewTrackWhereTheOldStandsAndEndsTheOld)
{
    WriteMusic("a", 440, 4.0, 16000);
    WriteMusic("b", 660, 4.0, 16000);
    manager.Start();
    manager.PlayMusic("music/a", 1.5f);
    Passes(10);
    SmartPtr<Pelvane::MixerVoice> oldTrack = manager.GetCurrentTrack();
    SmartPtr<Pelvane::MixerVoice> oldGroupVoice = manager.GetMusicVoice();
    ASSERT_TRUE(oldTrack);

    manager.PlayMusic("music/b", 1.5f);
    SmartPtr<Pelvane::MixerVoice> newTrack = manager.GetCurrentTrack();
    ASSERT_NE(newTrack.Get(), oldTrack.Get());
    Passes(1);
    EXPECT_EQ(Position(newTrack), Position(oldTrack));
    EXPECT_EQ(Position(newTrack), 10u * 1764u);
    EXPECT_LT(newTrack->GetGain(), 0.05f);
    EXPECT_TRUE(oldGroupVoice->IsAttached());

    // Half-way both are heard; after the 1.5 s fade only the new one is.
    std::vector<int16_t> mix = Passes(18);
    EXPECT_GT(ToneStrength(mix.data(), 1764, 2, 440), 3000.0);
    EXPECT_GT(ToneStrength(mix.data(), 1764, 2, 660), 3000.0);
    mix = Passes(22);
    EXPECT_FLOAT_EQ(newTrack->GetGain(), 1.0f);
    EXPECT_FALSE(oldGroupVoice->IsAttached());
    EXPECT_EQ(manager.GetMusicGroup()->GetVoiceCount(), 1u);
    EXPECT_LT(ToneStrength(mix.data(), 1764, 2, 440), 300.0);
    EXPECT_NEAR(ToneStrength(mix.data(), 1764, 2, 660), 16000 * 0.8, 16000 * 0.08);
}

TEST_F(SoundManagerTest, FailedMusicLoadStopsTheMusicAndForgetsTheTrack)
{
    WriteMusic("a", 440, 4.0, 16000);
    WriteMusic("b", 660, 4.0, 16000);
    manager.Start();
    manager.PlayMusic("music/a", 0.0f);
    Passes(10);
    {
        PelvaneTest::LogCapture capture;
        manager.SwitchMusic("music/missing");
        EXPECT_TRUE(capture.Contains("music/missing.ogg"));
    }
    EXPECT_FALSE(manager.GetCurrentTrack());
    std::vector<int16_t> mix = Passes(1);
    EXPECT_EQ(Peak(mix.data(), 1764, 2), 0);

    // A synchronised start has nothing to follow: the track starts at 0.
    manager.PlayMusic("music/b", 0.0f);
    Passes(1);
    EXPECT_EQ(Position(manager.GetCurrentTrack()), 0u);
}

TEST_F(SoundManagerTest, ShutdownTakesTheGroupsOutOfTheOutput)
{
    WriteEffect("tone", 440, 2.0, 8000);
    WriteMusic("a", 440, 2.0, 8000);
    manager.Start();
    manager.PlaySound("tone", manager.CreateChannel(), 0.0f);
    manager.PlayMusic("music/a", 0.0f);
    Passes(1);
    EXPECT_EQ(output->GetVoiceCount(), 2u);
    manager.Shutdown();
    EXPECT_EQ(manager.GetChannelCount(), 0u);
    std::vector<int16_t> mix = Passes(1);
    EXPECT_EQ(output->GetVoiceCount(), 1u); // the music bus alone
    EXPECT_EQ(output->GetMusicBus()->GetVoiceCount(), 0u);
    EXPECT_EQ(Peak(mix.data(), 1764, 2), 0);
}

TEST_F(SoundManagerTest, StartingTwiceKeepsOneSetOfGroups)
{
    manager.Start();
    manager.Start();
    Passes(1);
    EXPECT_EQ(output->GetVoiceCount(), 2u); // the effects group and the music bus
    EXPECT_EQ(output->GetMusicBus()->GetVoiceCount(), 1u);
    manager.Shutdown();
    manager.Start(); // a start after a shutdown makes the groups again
    Passes(1);
    EXPECT_EQ(output->GetVoiceCount(), 2u);
}

TEST_F(SoundManagerTest, ChannelPausesResumesAndFadesOut)
{
    WriteEffect("tone", 440, 2.0, 8000);
    manager.Start();
    SoundChannel* channel = manager.CreateChannel();
    manager.PlaySound("tone", channel, 0.0f);
    channel->Pause();
    EXPECT_TRUE(channel->IsPaused());
    EXPECT_FALSE(channel->IsPlaying());
    std::vector<int16_t> mix = Passes(2);
    EXPECT_EQ(Peak(mix.data(), 1764, 2), 0);
    channel->Resume();
    EXPECT_TRUE(channel->IsPlaying());
    mix = Passes(1);
    EXPECT_GT(Peak(mix.data(), 1764, 2), 6000);

    channel->Stop(0.2f);
    Passes(8);
    EXPECT_FALSE(channel->IsPlaying());
    EXPECT_EQ(manager.GetEffectsGroup()->GetVoiceCount(), 0u);
}

namespace
{

class FixedEmitter : public Pelvane::ISoundEmitter
{
public:
    void GetPan(const float*, float& outAngle, float& outVolume) override
    {
        outAngle = angle;
        outVolume = 1.0f;
    }
    float angle = 0.0f;
};

} // namespace

TEST_F(SoundManagerTest, EmitterSetsTheDirectionAndFollowsItsMoves)
{
    WriteConstantEffect("hum", 10000, 2.0);
    manager.Start();
    SmartPtr<FixedEmitter> emitter(new FixedEmitter);
    emitter->angle = -Pelvane::kStereoAngle;
    SoundChannel* channel = manager.CreateChannel();
    channel->Load("hum");
    const float offset[3] = {0.0f, 0.0f, 0.0f};
    channel->SetEmitter(SmartPtr<Pelvane::ISoundEmitter>(emitter.Get()), offset);
    channel->Play();
    std::vector<int16_t> mix = Passes(1);
    EXPECT_NEAR(mix[0], 8000, 2);       // left: full
    EXPECT_NEAR(mix[1], 8000 * 0.3250790, 3); // right: two radians away

    emitter->angle = Pelvane::kStereoAngle;
    emitter->moved.Fire(emitter.Get());
    mix = Passes(1);
    EXPECT_NEAR(mix[0], 8000 * 0.3250790, 3);
    EXPECT_NEAR(mix[1], 8000, 2);

    channel->ClearEmitter();
    channel->Play();
    mix = Passes(1);
    EXPECT_NEAR(mix[0], 8000, 2);
    EXPECT_NEAR(mix[1], 8000, 2);
    EXPECT_EQ(manager.GetEffectsGroup()->GetVoiceCount(), 1u);
}

// A channel whose last sound the mixer has let go of plays the next one
// through the same voice, source and cursor, as a new voice would: from the
// first frame, at full gain and normal pitch, to the new sound's end.
TEST_F(SoundManagerTest, ReloadingReusesTheChannelsVoiceOnceTheMixerHasLetGo)
{
    WriteConstantEffect("loud", 10000, 2.0);
    WriteConstantEffect("soft", 5000, 0.5); // 22050 frames
    manager.Start();
    SoundChannel* channel = manager.CreateChannel();
    manager.PlaySound("loud", channel, 1.0f);
    Passes(2);
    channel->Stop(0.02f);
    Passes(3);
    ASSERT_FALSE(channel->IsPlaying());
    const Pelvane::MixerVoice* voice = channel->GetVoice().Get();
    const Pelvane::IAudioSource* source = voice->GetSource().Get();
    const Pelvane::IAudioCursor* cursor = voice->GetCursor();
    channel->Unload();

    manager.PlaySound("soft", channel, 0.0f);
    ASSERT_EQ(channel->GetVoice().Get(), voice);
    EXPECT_EQ(voice->GetSource().Get(), source);
    EXPECT_EQ(voice->GetGain(), 1.0f);
    std::vector<int16_t> mix = Passes(1);
    EXPECT_EQ(voice->GetCursor(), cursor);
    EXPECT_NEAR(mix[0], 4000, 2);
    EXPECT_NEAR(mix[2 * 1763 + 1], 4000, 2);
    EXPECT_EQ(Position(channel->GetVoice()), 0u);
    Passes(11);
    EXPECT_TRUE(channel->IsPlaying());
    Passes(2);
    EXPECT_FALSE(channel->IsPlaying());
    EXPECT_EQ(manager.GetEffectsGroup()->GetVoiceCount(), 0u);
}

// A sound stopped and replaced at once leaves its voice in the mixer's hands
// until the next pass: the new sound takes a fresh voice, and the one after
// it, replaced just as fast, goes back to the first voice, which the mixer
// has let go of by then. A channel so used settles on two voices.
TEST_F(SoundManagerTest, ReplacingASoundAtOnceAlternatesBetweenTwoVoices)
{
    WriteConstantEffect("loud", 10000, 2.0);
    manager.Start();
    SoundChannel* channel = manager.CreateChannel();
    manager.PlaySound("loud", channel, 0.0f);
    Passes(1);
    const Pelvane::MixerVoice* first = channel->GetVoice().Get();
    const Pelvane::MixerVoice* second = nullptr;
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE(round);
        channel->Stop(0.0f);
        channel->Unload();
        manager.PlaySound("loud", channel, 0.0f);
        const Pelvane::MixerVoice* now = channel->GetVoice().Get();
        if (round == 0)
        {
            second = now;
            EXPECT_NE(second, first);
        }
        EXPECT_EQ(now, round % 2 == 0 ? second : first);
        const std::vector<int16_t> mix = Passes(1);
        EXPECT_NEAR(mix[0], 8000, 2);
        EXPECT_EQ(manager.GetEffectsGroup()->GetVoiceCount(), 1u);
    }
}

// While anything else may still use the last voice, or it is of the wrong
// kind, a load makes a fresh one and the old one does not sound on.
TEST_F(SoundManagerTest, ReloadingTakesAFreshVoiceWhileTheOldOneMayStillBeUsed)
{
    WriteConstantEffect("loud", 10000, 2.0);
    WriteConstantEffect("soft", 5000, 2.0);
    manager.Start();
    const float offset[3] = {0.0f, 0.0f, 0.0f};
    SmartPtr<FixedEmitter> emitter(new FixedEmitter);
    emitter->angle = -Pelvane::kStereoAngle;
    enum class Case { StillPlaying, HeldElsewhere, NowFollowsAnEmitter };
    for (Case c : {Case::StillPlaying, Case::HeldElsewhere, Case::NowFollowsAnEmitter})
    {
        SCOPED_TRACE(static_cast<int>(c));
        SoundChannel* channel = manager.CreateChannel();
        manager.PlaySound("loud", channel, 0.0f);
        Passes(1);
        SmartPtr<Pelvane::MixerVoice> old = channel->GetVoice();
        if (c != Case::StillPlaying)
        {
            channel->Stop(0.0f);
            Passes(1);
            channel->Unload();
        }
        if (c != Case::HeldElsewhere)
        {
            old = nullptr;
        }
        if (c == Case::NowFollowsAnEmitter)
        {
            channel->SetEmitter(SmartPtr<Pelvane::ISoundEmitter>(emitter.Get()), offset);
        }
        const Pelvane::MixerVoice* oldVoice = old ? old.Get() : channel->GetVoice().Get();
        manager.PlaySound("soft", channel, 0.0f);
        EXPECT_NE(channel->GetVoice().Get(), oldVoice);
        EXPECT_EQ(c == Case::NowFollowsAnEmitter,
                  dynamic_cast<Pelvane::PositionalVoice*>(channel->GetVoice().Get()) != nullptr);
        // The emitter sits on the left: full there, two radians from the right.
        const float right = c == Case::NowFollowsAnEmitter ? 0.3250790f : 1.0f;
        const std::vector<int16_t> mix = Passes(1);
        EXPECT_NEAR(mix[0], 4000, 2);
        EXPECT_NEAR(mix[1], 4000 * right, 3);
        EXPECT_EQ(manager.GetEffectsGroup()->GetVoiceCount(), 1u);
        manager.DestroyChannel(channel);
        Passes(1);
    }
}

// The audio thread mixes while the game starts, fades, stops and unloads
// sounds on a few channels, so that voices are reused as soon as the mixer
// lets go of them.
TEST_F(SoundManagerTest, ConcurrentReloadsReuseVoicesSafely)
{
    WriteConstantEffect("loud", 10000, 0.05);
    WriteConstantEffect("soft", 5000, 0.02);
    manager.Start();
    std::atomic<bool> done{false};
    std::thread audio([&] {
        while (!done.load())
        {
            output->Pass(256);
        }
    });
    SoundChannel* channels[4];
    for (SoundChannel*& channel : channels)
    {
        channel = manager.CreateChannel();
    }
    // A channel keeps the voices it let go of as spares: a reload reuses
    // one of its last two voices once the mixer has let go of it.
    const Pelvane::MixerVoice* recent[4][2] = {};
    int reused = 0;
    // Reuse waits on the audio thread letting go of voices: on a busy
    // machine that may take a while, so the rounds go on until it happens.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int round = 0; round < 400 || (reused == 0 && std::chrono::steady_clock::now() < deadline); ++round)
    {
        SoundChannel* channel = channels[round % 4];
        const Pelvane::MixerVoice** last = recent[round % 4];
        const Pelvane::MixerVoice* before = channel->GetVoice().Get();
        if (round % 3 == 0 || !channel->IsPlaying())
        {
            channel->Unload();
            manager.PlaySound(round % 2 == 0 ? "loud" : "soft", channel, (round % 5) * 0.25f - 0.5f);
            const Pelvane::MixerVoice* now = channel->GetVoice().Get();
            reused += now != nullptr && (now == before || now == last[0] || now == last[1]) ? 1 : 0;
            if (now != before)
            {
                last[1] = last[0];
                last[0] = before;
            }
        }
        if (round % 7 == 0)
        {
            channel->Stop(round % 14 == 0 ? 0.0f : 0.005f);
        }
        channel->SetVolume(static_cast<float>(round % 10) / 10.0f);
        std::this_thread::yield();
    }
    for (SoundChannel* channel : channels)
    {
        channel->Unload();
    }
    const bool drained = SoundTest::WaitFor([&] { return manager.GetEffectsGroup()->GetVoiceCount() == 0; });
    done.store(true);
    audio.join();
    EXPECT_TRUE(drained);
    EXPECT_GT(reused, 0);
}
