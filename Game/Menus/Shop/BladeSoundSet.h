// One set of a blade's sounds (its swipes, its impacts or its combos) and
// the rules by which the next one is chosen: in turn, or at random while
// avoiding the last few played. A swipe or impact request that comes while
// the set's last sound still runs (its time per sound) is queued, and the
// queued ones play one per interval.
//
// Sounds go to the game's sound pool (game_work.soundPool; nothing is heard
// without one). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TiXmlElement;

class BladeSoundSet
{
public:
    // Reads the set's element ("swipeSounds", "impactSounds",
    // "comboSounds"); null leaves an empty set.
    void Load(const TiXmlElement* element);

    // An index to play next: -1 without sounds, 0 with one, else in turn or
    // at random avoiding the history.
    int32_t PickIndex();
    // index 0 or more plays that sound (the last one for a larger index);
    // a negative index queues one request. Returns whether the set replaces
    // the game's own sound (false for an empty set).
    bool Play(int32_t index, float a, float b);
    // Plays a queued sound each time the queue passes a whole interval.
    void Update(float dt);
    // Queue empty, factors 1.0, history forgotten (on equip).
    void Reset();

    int32_t GetCount() const { return static_cast<int32_t>(names.size()); }
    const std::string& GetName(int32_t index) const { return names[static_cast<size_t>(index)]; }
    float GetVolume(int32_t index) const { return volumes[static_cast<size_t>(index)]; }
    float GetTimePerSound() const { return timePerSound; }
    bool IsSequential() const { return nextIndex >= 0; }
    bool ReplacesDefault() const { return replacesDefault; }
    float GetQueueTimer() const { return queueTimer; }
    const std::vector<int32_t>& GetHistory() const { return history; }
    float GetFactor(int32_t which) const { return factors[which != 0 ? 1 : 0]; }

private:
    void PlayIndex(int32_t index);

    std::vector<std::string> names;
    std::vector<float> volumes;
    float timePerSound = 0.0f;
    // -1 for a random choice, else the index that plays next.
    int32_t nextIndex = -1;
    float queueTimer = 0.0f;
    // The second is the weight the sound pool plays at.
    float factors[2] = {1.0f, 1.0f};
    bool replacesDefault = true;
    // The last indices played, newest first.
    std::vector<int32_t> history;
};
