// A recorder for the game task's tests: every hook and neighbour service
// the frame step and the game task call writes a named event (with the
// value it was given), so a test can compare the order of a frame with the
// order the game must keep. The fixture puts the session back to program
// start around each test.
#pragma once

#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/Task.h"
#include "Game/Session/Objects/GameObject.h"
#include "Render/Device/Texture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace SessionTest
{

struct Event
{
    std::string name;
    float value;
};

// The events since the last Clear, in order.
std::vector<Event>& Events();
void Record(const char* name, float value = 0.0f);
void ClearEvents();
// The names of every event, or only of those named in `only`.
std::vector<std::string> Names();
std::vector<std::string> Names(std::initializer_list<const char*> only);
int Count(const char* name);
std::vector<float> Values(const char* name);

// What the recording hooks and services answer; tests change it.
struct Script
{
    bool createTasks = true;
    bool setupInput = true;
    bool createSplats = true;
    bool newTap = false;
    float fuseLoudness = 0.0f;
    float speedScale = 1.0f;
    int32_t scores[3] = {};
    bool makeResultsTask = true;
    // What the application's logo holder hands out.
    Pelvane::SmartPtr<Pelvane::Texture> logo;
};
Script& GetScript();

// A camera that records the time of each update.
class RecordingCamera : public GameCamera
{
public:
    void Update(float dt) override;
};

// A small object kind: moves by its velocity and records its update time.
class TestFruit : public GameObject
{
public:
    void Update(float dt) override;
    void Draw() override {}
    void PostUpdate(float) override {}
};

// A deep-link action that records that it ran.
class RecordingAction : public PendingAction
{
public:
    void Run() override;
};

// Resets game_work, the dispatcher, the game task's state, the hooks, the
// services, the task list, the objects and the heap, then installs the
// recorders (hooks, services, an input consumer and a task in the list).
class SessionFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the game task once, past the splash, and clears the events.
    void StartPastSplash();

    RecordingCamera camera;
};

} // namespace SessionTest
