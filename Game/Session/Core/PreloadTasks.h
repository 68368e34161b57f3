// Two tasks of the first game start that load ahead of play and then leave
// the task list after their first update: the game sounds, and the HUD
// textures, which stay pinned in the texture cache for the rest of the run.
//
// Rules: main thread only; the texture preload needs the GL context and the
// render device. The pinned textures are let go by ReleasePinnedTextures,
// which the game calls at shutdown while the GL context still lives.
#pragma once

#include "Game/Session/Core/Task.h"

#include <cstdint>

class SoundPreloadTask : public Task
{
public:
    // The sound manager loads the game sounds of play.
    void OnStart() override;
    bool Update(float) override { return false; }
};

class TexturePreloadTask : public Task
{
public:
    static constexpr uint32_t kPreloadCount = 35;
    // The textures pinned for the run, in order; a name listed twice is
    // pinned twice.
    static const char* const kPreloadList[kPreloadCount];
    // The paper texture that tiles: its wrap modes become repeat.
    static constexpr const char* kTiledTexture = "textures/bg-paper.tex";

    // Loads and pins the list (a missing texture is skipped), then makes the
    // paper texture repeat in both directions.
    void OnStart() override;
    bool Update(float) override { return false; }

    // How many references the pins hold.
    static uint32_t GetPinnedCount();
    // Lets go of every pin.
    static void ReleasePinnedTextures();
};
