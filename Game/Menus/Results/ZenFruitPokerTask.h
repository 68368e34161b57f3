// The zen results' fruit poker: the game's best combo laid out as a hand of
// fruit icons on "resultsScreen.infoBox.zenFruitPoker", shown one icon every
// 0.25 s with a rising pop, then the sticker naming the hand's combination.
//
// A combo of two fruit or fewer is no hand: the no-combo texts show and the
// task ends on its first update. The hand (fruit types, count and
// combination code) is kept in GetZenHand for the share text.
//
// Made by the results board's "ZenPokerSequence" in zen mode and added to
// the task list, which deletes it when the sequence ends or when the zen
// mode is broadcast. Main thread only.
#pragma once

#include "Game/Session/Core/Task.h"

#include <cstdint>

// The last zen hand shown: count fruit types in slicing order and their
// combination code (-1 without a hand).
struct ZenHand
{
    static constexpr int32_t kMaxFruit = 10;
    int32_t types[kMaxFruit] = {};
    int32_t count = 0;
    int32_t code = -1;
};
ZenHand& GetZenHand();

class ZenFruitPokerTask : public Task
{
public:
    static constexpr int32_t kIcons = 10;
    static constexpr float kIconSeconds = 0.25f;
    static constexpr float kSpacing = 40.0f;
    static constexpr float kMaxSpan = 220.0f;
    // The hand's icons sit this far left of centre.
    static constexpr float kLeftShift = 8.0f;
    // The pop's pitch climbs a semitone an icon up to this many.
    static constexpr int32_t kMaxSemitones = 8;

    // Lays out the hand, or shows that there is none.
    void OnStart() override;
    // One icon every 0.25 s while the panel is enabled, then the sticker;
    // false once done (or at once without a hand).
    bool Update(float dt) override;
    // Leaves on the zen mode.
    bool HandleEvent(int32_t mode) override;

    bool IsActive() const { return active; }
    int32_t GetFruitCount() const { return count; }
    int32_t GetNextIcon() const { return next; }

private:
    bool active = false;
    int32_t count = 0;
    float timer = 0.0f;
    int32_t next = 0;
};

// The results board's "ZenPokerSequence": a new sequence in zen mode;
// nothing in any other mode.
void StartZenPokerSequence();
