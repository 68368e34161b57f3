// The drum-roll loop of the bonus screens, driven as the UI script drives it.
#include "Game/Session/Sound/DrumRollTask.h"

#include "Audio/Mixing/MixerOutput.h"
#include "Audio/Sounds/AudioSession.h"
#include "Audio/Sounds/SoundChannel.h"
#include "Audio/Sounds/SoundManager.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/Task.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

using Pelvane::SoundChannel;

namespace
{

// Another looping sound of the game.
constexpr const char* kOther = "Combo-Blitz-Backing";

// Polls every 5 ms for up to 20 seconds, because the output takes over changes in its own time.
// The steady clock keeps the limit unaffected by changes to the system time.
bool WaitFor(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done())
    {
        // Asks once more at the limit, so a condition that came true since the last check still
        // counts.
        if (std::chrono::steady_clock::now() > limit)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The drum roll in game_work over a real sound pool and the build's sounds.
class DrumRollTaskTest : public testing::Test
{
protected:
    // The final 0 of setenv keeps a driver already chosen in the environment; otherwise OpenAL's
    // null driver is used. The files are mounted and the manager started before the pool is made,
    // and the task is set up last.
    void SetUp() override
    {
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        built = new Pelvane::NativeFileSystem();
        built->SetRoot(PELVANE_BINARY_DIR "/data", true);
        Pelvane::FileSystemRegistry::GetInstance().Mount(built, 0, 0);
        Pelvane::SoundManager::GetInstance().Start();
        pool = std::make_unique<GameSoundPool>();
        game_work.soundPool = pool.get();
        drumRoll = new DrumRollTask();
        // The list owns the task from here on, and DeleteAll in TearDown deletes it.
        ASSERT_TRUE(list.Add(drumRoll));
        game_work.drumRollTask = drumRoll;
    }

    void TearDown() override
    {
        // The tasks go while the pool is still there, because deleting a drum roll stops its loop
        // in the pool.
        list.DeleteAll();
        game_work.drumRollTask = nullptr;
        game_work.soundPool = nullptr;
        pool.reset();
        Pelvane::SoundManager& sounds = Pelvane::SoundManager::GetInstance();
        sounds.Shutdown();
        Pelvane::MixerOutput::SetInstance(nullptr);
        sounds.Unload(DrumRollTask::kSoundName);
        sounds.Unload(kOther);
        Pelvane::FileSystemRegistry::GetInstance().Unmount(built);
    }

    // Voices of the pool busy with the drum roll.
    int CountLoops() const
    {
        // Voices keep only the hash of their sound's name, so the name is hashed for the
        // comparison. A voice counts only while it is not free.
        const uint32_t hash = Pelvane::HashString(DrumRollTask::kSoundName,
                                                  static_cast<unsigned>(std::strlen(DrumRollTask::kSoundName)));
        int count = 0;
        for (const GameSoundVoice& voice : pool->voices)
            count += voice.free == 0 && voice.nameHash == hash ? 1 : 0;
        return count;
    }

    // The gain the output plays the channel at, once it has taken it over.
    static bool PlaysAtGain(SoundChannel* channel, float gain)
    {
        return WaitFor([&] { return std::abs(channel->GetVoice()->GetGain() - gain) < 1e-4f; });
    }

    // Makes whole steps only. The half step of slack absorbs rounding in the float sum: for 0.5
    // seconds the limit is 0.45, so t runs from 0 to 0.4 and gives five updates, not six.
    void Run(float seconds, float step = 0.1f)
    {
        for (float t = 0.0f; t < seconds - step / 2; t += step)
            list.Update(step);
    }

    Pelvane::NativeFileSystem* built = nullptr;
    std::unique_ptr<GameSoundPool> pool;
    TaskList list;
    DrumRollTask* drumRoll = nullptr;
};

} // namespace

TEST_F(DrumRollTaskTest, StartTwicePlaysOneLoopAndStopWithoutOneDoesNothing)
{
    // The answer says that the command was known, not that a loop was stopped.
    EXPECT_TRUE(RunDrumRollCommand("Stop"));
    EXPECT_EQ(drumRoll->channel, nullptr);
    EXPECT_EQ(CountLoops(), 0);
    EXPECT_FLOAT_EQ(drumRoll->volume, 0.0f);

    EXPECT_TRUE(RunDrumRollCommand("Start"));
    SoundChannel* loop = drumRoll->channel;
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->IsPlaying());
    EXPECT_TRUE(PlaysAtGain(loop, 0.5f));
    Run(0.5f);
    // A second start keeps the channel already playing and does not take another voice.
    EXPECT_TRUE(RunDrumRollCommand("Start"));
    EXPECT_EQ(drumRoll->channel, loop);
    EXPECT_EQ(CountLoops(), 1);
    EXPECT_FLOAT_EQ(drumRoll->volume, 0.5f);

    // Command names are case-sensitive, and a null command is refused.
    EXPECT_FALSE(RunDrumRollCommand("start"));
    EXPECT_FALSE(RunDrumRollCommand(nullptr));
    EXPECT_TRUE(RunDrumRollCommand("Stop"));
    EXPECT_EQ(drumRoll->channel, nullptr);
    EXPECT_EQ(CountLoops(), 0);
    EXPECT_FALSE(loop->IsPlaying());
}

TEST_F(DrumRollTaskTest, RampUpReachesFullVolumeTwoAndAHalfSecondsAfterAStart)
{
    RunDrumRollCommand("Start");
    RunDrumRollCommand("RampUp");
    SoundChannel* loop = drumRoll->channel;
    ASSERT_NE(loop, nullptr);
    // The volume rises by 0.2 a second from 0.5, so 2.4 seconds give 0.5 + 0.48 = 0.98 and the
    // next 0.1 reaches 1.
    Run(2.4f);
    EXPECT_NEAR(drumRoll->volume, 0.98f, 1e-4f);
    Run(0.1f);
    EXPECT_NEAR(drumRoll->volume, 1.0f, 1e-4f);
    // Another second would add 0.2 more, but the volume stops at 1.
    Run(1.0f);
    EXPECT_FLOAT_EQ(drumRoll->volume, 1.0f);
    EXPECT_TRUE(PlaysAtGain(loop, 1.0f));

    // Rising stays on: a new start swells again from one half.
    RunDrumRollCommand("Start");
    EXPECT_TRUE(PlaysAtGain(loop, 0.5f));
    Run(1.0f);
    EXPECT_NEAR(drumRoll->volume, 0.7f, 1e-4f);
    EXPECT_TRUE(PlaysAtGain(loop, 0.7f));

    // Without RampUp the volume holds.
    DrumRollTask* still = new DrumRollTask();
    list.Add(still);
    // Commands go to whichever task game_work points at. The new task has never had a RampUp,
    // while the first stays in the list and is still updated.
    game_work.drumRollTask = still;
    RunDrumRollCommand("Start");
    Run(1.0f);
    EXPECT_FLOAT_EQ(still->volume, 0.5f);
}

TEST_F(DrumRollTaskTest, ALoopTakenAwayIsForgottenNotSteered)
{
    RunDrumRollCommand("Start");
    SoundChannel* loop = drumRoll->channel;
    ASSERT_NE(loop, nullptr);
    // With the ramp on, the task would change the volume at every update if it still held the
    // channel.
    RunDrumRollCommand("RampUp");

    // Somebody stops it by name and another sound takes its voice.
    pool->StopByName(DrumRollTask::kSoundName);
    // The freed voice is the first free one, so the other sound gets the same channel. The ASSERT
    // makes sure of that, as the rest of the test depends on it. Weight 0 keeps the master volume
    // out of the gain.
    SoundChannel* other = pool->Play(kOther, 0.0f, 0.3f);
    ASSERT_EQ(other, loop);
    Run(0.5f);
    EXPECT_EQ(drumRoll->channel, nullptr);
    // Half a second of ramp would have brought the roll to 0.6, so a gain still at 0.3 shows that
    // the other sound was left alone.
    EXPECT_TRUE(PlaysAtGain(other, 0.3f));

    // Stop leaves the other sound alone; a start plays a loop anew.
    RunDrumRollCommand("Stop");
    EXPECT_TRUE(pool->Holds(other, kOther));
    RunDrumRollCommand("Start");
    ASSERT_NE(drumRoll->channel, nullptr);
    EXPECT_NE(drumRoll->channel, other);
    EXPECT_EQ(CountLoops(), 1);
}

TEST_F(DrumRollTaskTest, WithEveryVoiceBusyTheRollStaysSilentAndDeletingStopsTheLoop)
{
    // (Nothing updates the pool here, so its voices stay busy.)
    for (uint32_t i = 0; i < GameSoundPool::kVoiceCount; ++i)
        ASSERT_NE(pool->Play(kOther, 1.0f, 0.0f), nullptr);
    RunDrumRollCommand("Start");
    EXPECT_EQ(drumRoll->channel, nullptr);
    // The start sets the volume even though no voice was found.
    EXPECT_FLOAT_EQ(drumRoll->volume, 0.5f);
    Run(0.2f);
    EXPECT_EQ(CountLoops(), 0);

    // Frees exactly one voice, so the next start can only land on voice 5.
    pool->Stop(pool->voices[5].channel, kOther);
    RunDrumRollCommand("Start");
    ASSERT_EQ(drumRoll->channel, pool->voices[5].channel);
    // Taken out of the list before the delete, or DeleteAll in TearDown would delete it a second
    // time. The pointer in game_work is cleared because commands go through it.
    list.Remove(drumRoll);
    delete drumRoll;
    game_work.drumRollTask = nullptr;
    EXPECT_EQ(CountLoops(), 0);
    EXPECT_EQ(pool->voices[5].free, 1);

    // Without a drum roll the command does nothing.
    EXPECT_FALSE(RunDrumRollCommand("Start"));
}
