#include "Game/Session/Sound/GameSoundPool.h"

#include "Audio/Mixing/MixerOutput.h"
#include "Audio/Sounds/AudioSession.h"
#include "Audio/Sounds/SoundManager.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Files/TempFolder.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

using Pelvane::AudioSession;
using Pelvane::SoundChannel;
using Pelvane::SoundManager;

namespace
{

// Polls until done answers true, for at most 20 seconds; answers done().
bool WaitFor(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > limit)
        {
            return done();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The pool on the sound manager over the real output (OpenAL's null driver),
// with its sounds written as raw PCM into a mounted temporary folder.
class GameSoundPoolTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        TempFolderTest::SetUp();
        fs = new Pelvane::NativeFileSystem();
        fs->SetRoot(folder.string().c_str(), true);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
        WriteTone("long", 5.0);
        WriteTone("other", 5.0);
        WriteTone("short", 0.05);
        manager.Start();
        pool = std::make_unique<GameSoundPool>();
    }

    void TearDown() override
    {
        pool.reset();
        manager.Shutdown();
        Pelvane::MixerOutput::SetInstance(nullptr);
        for (const char* name : {"long", "other", "short"})
        {
            manager.Unload(name);
        }
        if (AudioSession::GetInstance().IsInterrupted())
        {
            AudioSession::GetInstance().SimulateEndInterruption();
        }
        Pelvane::FileSystemRegistry::GetInstance().Unmount(fs);
        TempFolderTest::TearDown();
    }

    // A quiet 440 Hz tone, mono 16-bit little-endian at 44.1 kHz.
    void WriteTone(const std::string& name, double seconds)
    {
        std::string bytes(size_t(seconds * 44100.0) * 2, '\0');
        for (size_t i = 0; i < bytes.size() / 2; ++i)
        {
            const auto v = uint16_t(int16_t(std::lround(1000.0 * std::sin(2.0 * M_PI * 440.0 * double(i) / 44100.0))));
            bytes[2 * i] = char(v & 0xFF);
            bytes[2 * i + 1] = char(v >> 8);
        }
        WriteText("sfx/" + name + ".wav.pcm", bytes);
    }

    // Updates the pool until the channel's sound has ended.
    bool WaitUntilEnded(SoundChannel* channel)
    {
        return WaitFor([&] { return !channel->IsPlaying() && !channel->IsPaused(); });
    }

    // The gain the output plays the channel at, once it has taken it over.
    bool PlaysAtGain(SoundChannel* channel, float gain)
    {
        return WaitFor([&] { return std::abs(channel->GetVoice()->GetGain() - gain) < 1e-6f; });
    }

    SoundManager& manager = SoundManager::GetInstance();
    Pelvane::NativeFileSystem* fs = nullptr;
    std::unique_ptr<GameSoundPool> pool;
};

int keepCalls = 0;

bool KeepVoice(SoundChannel*)
{
    ++keepCalls;
    return true;
}

} // namespace

TEST_F(GameSoundPoolTest, ThirtyThirdPlayFindsNoVoice)
{
    SoundChannel* channels[GameSoundPool::kVoiceCount] = {};
    for (uint32_t i = 0; i < GameSoundPool::kVoiceCount; ++i)
    {
        channels[i] = pool->Play("long", 1.0f, 1.0f, FreeVoiceOnFinish);
        ASSERT_NE(channels[i], nullptr) << i;
        EXPECT_EQ(channels[i], pool->voices[i].channel);
    }
    EXPECT_EQ(pool->Play("long", 1.0f, 1.0f, FreeVoiceOnFinish), nullptr);
    EXPECT_TRUE(channels[31]->IsPlaying());

    // A stopped voice takes the next sound.
    pool->Stop(channels[7], "long");
    EXPECT_EQ(pool->Play("other", 1.0f, 1.0f), channels[7]);
}

TEST_F(GameSoundPoolTest, StoppingByNameAndByChannel)
{
    SoundChannel* first = pool->Play("long", 1.0f, 1.0f);
    SoundChannel* second = pool->Play("LONG", 1.0f, 1.0f); // names compare without case
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    EXPECT_TRUE(pool->IsPlaying("long"));

    pool->StopByName("long");
    EXPECT_EQ(pool->voices[0].free, 1);
    EXPECT_EQ(pool->voices[0].nameHash, 0u);
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_EQ(pool->voices[1].free, 0);
    EXPECT_TRUE(second->IsPlaying());

    // The right channel under another name, or another channel: nothing.
    pool->Stop(second, "other");
    pool->Stop(first, "long");
    EXPECT_TRUE(second->IsPlaying());
    EXPECT_EQ(pool->voices[1].free, 0);
    pool->Stop(second, "long");
    EXPECT_FALSE(second->IsPlaying());
    EXPECT_EQ(pool->voices[1].free, 1);
    EXPECT_FALSE(pool->IsPlaying("long"));
}

TEST_F(GameSoundPoolTest, MasterVolumeAppliesByWeight)
{
    struct Case
    {
        float master;
        float weight;
        float volume;
        float gain;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f, 0.0f},  // silenced
        {0.0f, 0.0f, 0.5f, 0.5f},  // weight 0: the master volume does not apply
        {0.5f, 1.0f, 0.8f, 0.4f},
        {0.5f, 0.5f, 1.0f, 0.75f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "master " << c.master << " weight " << c.weight);
        pool->masterVolume = c.master;
        SoundChannel* channel = pool->Play("long", c.weight, c.volume);
        ASSERT_NE(channel, nullptr);
        EXPECT_TRUE(PlaysAtGain(channel, c.gain));
        pool->Stop(channel, "long");
    }

    // Update brings playing voices to a new master volume.
    pool->masterVolume = 1.0f;
    SoundChannel* channel = pool->Play("long", 1.0f, 0.8f);
    pool->masterVolume = 0.25f;
    pool->Update();
    EXPECT_TRUE(PlaysAtGain(channel, 0.2f));
}

TEST_F(GameSoundPoolTest, PitchIsAPowerOfTwoExponent)
{
    // The voice plays at 2^pitch times its rate: 0 the sound as recorded,
    // 1/12 a semitone up, 1 an octave up, -1 an octave down.
    struct Case
    {
        float pitch;
        float rate;
    };
    const Case cases[] = {
        {0.0f, 1.0f}, {1.0f / 12.0f, 1.0594631f}, {8.0f / 12.0f, 1.5874011f}, {1.0f, 2.0f}, {-1.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pitch);
        SoundChannel* channel = pool->Play("long", 1.0f, 1.0f, SoundFinishedDelegate(), c.pitch);
        ASSERT_NE(channel, nullptr);
        EXPECT_TRUE(WaitFor([&] { return std::abs(channel->GetVoice()->GetPitch() - c.rate) < 1e-4f; }))
            << "plays at " << channel->GetVoice()->GetPitch();
        pool->Stop(channel, "long");
    }
}

TEST_F(GameSoundPoolTest, EndedSoundsFreeTheirVoicesUnlessTheDelegateKeepsThem)
{
    keepCalls = 0;
    SoundChannel* kept = pool->Play("short", 1.0f, 1.0f, KeepVoice);
    SoundChannel* plain = pool->Play("short", 1.0f, 1.0f);
    SoundChannel* freed = pool->Play("short", 1.0f, 1.0f, FreeVoiceOnFinish);
    SoundChannel* playing = pool->Play("long", 1.0f, 1.0f);
    ASSERT_TRUE(WaitUntilEnded(kept));
    ASSERT_TRUE(WaitUntilEnded(plain));
    ASSERT_TRUE(WaitUntilEnded(freed));

    // The voice kept by its delegate holds only itself: the later voices
    // are freed in the same update.
    pool->Update();
    EXPECT_EQ(keepCalls, 1);
    EXPECT_EQ(pool->voices[0].free, 0);
    EXPECT_EQ(pool->voices[1].free, 1);
    EXPECT_EQ(pool->voices[2].free, 1);
    EXPECT_EQ(pool->voices[3].free, 0);
    EXPECT_TRUE(playing->IsPlaying());
    pool->Update();
    EXPECT_EQ(keepCalls, 2);
    EXPECT_EQ(pool->voices[0].free, 0);
    EXPECT_EQ(pool->Play("short", 1.0f, 1.0f), plain);
}

TEST_F(GameSoundPoolTest, ResumeAllResumesWhatThePoolPausedOnceTheInterruptionEnds)
{
    SoundChannel* byPool = pool->Play("long", 1.0f, 1.0f);
    SoundChannel* byCaller = pool->Play("other", 1.0f, 1.0f);
    byCaller->Pause();
    pool->PauseAll();
    EXPECT_TRUE(byPool->IsPaused());
    EXPECT_EQ(pool->voices[0].pausedByPool, 1);
    EXPECT_EQ(pool->voices[1].pausedByPool, 0);
    // Paused voices are not ended voices.
    pool->Update();
    EXPECT_EQ(pool->voices[0].free, 0);
    EXPECT_EQ(pool->voices[1].free, 0);

    AudioSession& session = AudioSession::GetInstance();
    session.SimulateBeginInterruption();
    pool->ResumeAll();
    EXPECT_EQ(pool->resumePending, 1u);
    pool->Update();
    EXPECT_TRUE(byPool->IsPaused());

    session.SimulateEndInterruption();
    pool->Update();
    EXPECT_EQ(pool->resumePending, 0u);
    EXPECT_TRUE(byPool->IsPlaying());
    EXPECT_TRUE(byCaller->IsPaused());
    EXPECT_EQ(pool->voices[0].pausedByPool, 0);

    // Without an interruption the resume is at once.
    pool->PauseAll();
    pool->ResumeAll();
    EXPECT_TRUE(byPool->IsPlaying());
    EXPECT_TRUE(byCaller->IsPaused());
}
