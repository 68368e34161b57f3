// The start control of an online versus game: the HUD control that runs the
// start handshake with the other player, step by step, and draws nothing.
//
//   step 0  0.3 s, then step 1 on both sides, no message
//   step 1  4.0 s (the tutorial screen), then "ready" 2: the tutorial
//           screen leaves, the game mode becomes 6, "isGamePlaying" true
//   step 2  0.3 s, then "ready" 3: the HUD plays "startGameReady"
//   step 3  1.0 s, then "ready" 4
//   step 4  the seed message: number 1 draws the seed from the game's
//           generator and reseeds the waves with it, number 2 sends the
//           default value; the HUD plays "startGameGo"; step 5 on both sides
//   step 5  once the other player's seed message has arrived: play starts
//           with the first wave; the control closes 2 s later
//
// A step runs only while it is not ahead of the other player's; while it is,
// a 10 s wait counts down (restarted by every "ready" sent) and, run out,
// leaves the match as timed out. Steps are 0 to 5 and never go back: a
// "ready" of the other player is taken only forward, the control's own
// steps only forward. A rematch starts at step 3 on both sides.
//
// The control advances by the frame times it is given. game_work.versusControl
// points to it while it runs; it clears that pointer when it leaves.
// Main thread only.
#pragma once

#include "Game/Session/Hud/HudControlGroup.h"

#include <cstdint>

class MultiplayerTutorialControl : public HudControlGroup
{
public:
    static constexpr int32_t kFirstStep = 0;
    static constexpr int32_t kLastStep = 5;
    // Where a rematch starts.
    static constexpr int32_t kRematchStep = 3;
    static constexpr float kWaitSeconds = 10.0f;
    // Seconds of steps 0 to 3, and the time step 5 lasts after play began.
    static constexpr float kStepSeconds[4] = {0.3f, 4.0f, 0.3f, 1.0f};
    static constexpr float kCloseSeconds = 2.0f;

    MultiplayerTutorialControl();
    ~MultiplayerTutorialControl() override;

    void Update(float dt) override;
    void RenderFront(const float[3], uint32_t) override {}
    void RenderBack(const float[3], uint32_t) override {}

    // The other player announced its step (a "ready"): taken only forward
    // and within the steps; false when refused.
    bool SetPeerStep(int32_t value);
    // Moves to the step and tells the other player ("ready", reliably);
    // false, and nothing changes, for a step outside 0 to 5 or behind the
    // current one.
    bool SendStep(int32_t value);
    // Starts the control at the rematch step on both sides.
    void StartAsRematch();
    // The other player's seed message arrived.
    void OnSeedReceived() { goReceived = 1; }
    // Lets go of the running start control, if any: it closes on its own
    // at its next update.
    static void CloseRunning();

    uint32_t nameHash;
    int32_t step = 0;
    float stepTime = 0.0f;
    int32_t peerStep = 0;
    float waitTimeout = kWaitSeconds;
    uint8_t goReceived = 0;
    uint8_t started = 0;

private:
    // Step 4: the seed message; then step 5 on both sides.
    void SendSeed();
    void SetStep(int32_t value);
};
