// Stand-ins for the session's services that the fruit, bomb and menu button
// tests share: a score board that records every AddScore call and answers
// the scores the test sets, and a blade (any object of the slash type).
#pragma once

#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Objects/GameObject.h"
#include "Game/Session/Objects/GameObjectFactory.h"

#include <cstdint>
#include <vector>

namespace SessionStandIns
{

struct ScoreEntry
{
    int32_t points;
    int32_t player;
};

// The score task: the players' scores as the test sets them, and every
// AddScore call.
class ScoreBoard : public GameAppServices
{
public:
    int32_t GetScore(int32_t player) override { return player >= 0 && player < 3 ? scores[player] : 0; }
    void AddScore(int32_t points, int32_t player, int32_t, int32_t, bool) override
    {
        added.push_back(ScoreEntry{points, player});
    }

    int32_t scores[3] = {};
    std::vector<ScoreEntry> added;
};

// A blade stand-in: any object of the slash type.
class Blade : public GameObject
{
public:
    Blade() { type = kObjectSlash; }
    void Update(float) override {}
    void Draw() override {}
    void PostUpdate(float) override {}
};

} // namespace SessionStandIns
