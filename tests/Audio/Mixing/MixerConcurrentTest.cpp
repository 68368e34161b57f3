/*
 * Runs the mixer on one thread while another adds, alters and removes voices, to bring out races
 * and lost changes. A group is mixed as a source of the main mixer and also takes voices of its
 * own, so both levels change during passes. At the end the last change must arrive and both mixers
 * must empty.
 */
#include "Audio/AudioTestUtil.h"
#include "Audio/Sounds/SoundTestSupport.h"

#include "Audio/Mixing/MixerVoice.h"
#include "Audio/Mixing/PositionalVoice.h"
#include "Audio/Mixing/VoiceGroup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Pelvane;
using AudioTest::kPass;
using AudioTest::RunPass;

// The audio thread runs passes while the game thread adds, changes and
// removes voices, here and inside a group; no parameter change may be lost.
TEST(AudioMixerConcurrent, GameThreadChangesVoicesWhileTheAudioThreadMixes)
{
    SmartPtr<AudioMixer> mixer = AudioTest::StereoMixer();
    SmartPtr<VoiceGroup> group(new VoiceGroup);
    SmartPtr<MixerVoice> groupVoice = mixer->AddSource(SmartPtr<IAudioSource>(group.Get()));
    SmartPtr<MixerVoice> steady = mixer->AddSource(AudioTest::CountingSource(4000, 100));

    std::atomic<bool> done{false};
    std::thread audio([&] {
        while (!done.load())
        {
            RunPass(*mixer, 256);
        }
    });

    const SmartPtr<SampleAudioSource> sources[] = {
        AudioTest::ConstantSource(3000, 5000, 1),
        AudioTest::ConstantSource(3000, 5000, 2),
        AudioTest::CountingSource(4000, 100),
    };
    std::vector<SmartPtr<MixerVoice>> voices;
    for (int round = 0; round < 400; ++round)
    {
        // Every third round goes to the group, the others to the main mixer.
        AudioMixer& target = (round % 3 == 0) ? static_cast<AudioMixer&>(*group) : *mixer;
        SmartPtr<MixerVoice> voice;
        if (round % 2 == 0)
        {
            SmartPtr<PositionalVoice> positional(new PositionalVoice(sources[round % 3]));
            positional->SetPan(0.1f * round, 0.5f);
            voice = positional;
            target.AddVoice(voice);
        }
        else
        {
            voice = target.AddSource(sources[round % 3]);
        }
        voice->SetPitchOctaves((round % 5) * 0.25f - 0.5f);
        voice->FadeGain(0.2f, 0.01f);
        voice->StartAt(round * 7, voices.empty() ? nullptr : voices.back());
        steady->SetGain(static_cast<float>(round % 10) / 10.0f);
        groupVoice->SetPaused(round % 7 == 0);
        voices.push_back(voice);
        if (voices.size() > 12)
        {
            // The list does not record which mixer a voice went to, so both are asked; removing a
            // voice that is not there must do no harm.
            mixer->RemoveVoice(voices.front());
            group->RemoveVoice(voices.front());
            voices.erase(voices.begin());
        }
        if (round % 50 == 49)
        {
            group->RemoveAll();
            (void)mixer->Dump();
        }
        (void)mixer->GetVoiceCount();
        std::this_thread::yield();
    }
    steady->SetGain(0.25f);
    groupVoice->SetPaused(false);

    // Let the audio thread take the last change over, then stop it.
    const bool taken = SoundTest::WaitFor([&] { return steady->GetGain() == 0.25f; });
    done.store(true);
    audio.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(steady->GetGain(), 0.25f);

    mixer->RemoveAll();
    group->RemoveAll();
    // The audio thread has ended, so this thread may run the pass that carries out the removals.
    RunPass(*mixer);
    EXPECT_EQ(mixer->GetVoiceCount(), 0u);
    EXPECT_EQ(group->GetVoiceCount(), 0u);
}
