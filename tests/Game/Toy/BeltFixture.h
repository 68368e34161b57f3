// The toy versus game's belt task on the UI manager over a hidden GL window
// (a 960 x 640 viewport: the virtual screen is 480 x 320): a scratch fruit
// list with a "dragon", the real object manager with fruit and bombs, a HUD
// and an end screen that record the animations they are asked to play, a
// score board of three players, the session's trace lines and a host that
// records what the game start asks of the application.
#pragma once

#include "Game/Toy/ComponentConveyorBelt.h"
#include "Game/Toy/ConveyorBeltMode.h"
#include "Game/Toy/KobbletonToy.h"
#include "Game/Toy/ToyHost.h"

#include "Core/Math/RandomGenerator.h"
#include "Game/Session/Blades/GameTouchInput.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Core/Task.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectHeap.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Waves/WaveManager.h"
#include "UI/Animation/UIAnimation.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Manager/UIManagerFixture.h"

#include <string>
#include <vector>

namespace BeltTesting
{

inline std::vector<std::string> g_played;
// At namespace scope because the trace hook's lambda captures nothing and so cannot reach a
// fixture member.
inline std::vector<std::string> g_trace;

// A screen that notes each animation asked of it ("hud:name").
class RecordingScreen : public KestUI::Component
{
public:
    explicit RecordingScreen(const char* label) : label(label) {}
    // The note is made before the base class is asked, so a name is recorded even where the screen
    // has no such animation.
    float PlayAnimation(const Pelvane::AsciiString& name, bool recursive) override
    {
        g_played.push_back(label + ":" + name.CStr());
        return KestUI::Component::PlayAnimation(name, recursive);
    }
    // A one-second animation, so that the test can see it play.
    void AddTimed(const char* name)
    {
        if (KestUI::UIAnimation* animation = AddAnimation(Pelvane::AsciiString(name), 0, Pelvane::AsciiString()))
            animation->ExtendDuration(1000);
    }
    std::string label;
};

class RecordingHost : public ToyHost
{
public:
    KestUI::Component* GetIngameHudScreen() override { return hud; }
    // Answers with the end screen whatever name is asked for, so a test has to check the name in
    // calls: asking for "a" with keepEnabled set leaves "find a kept".
    KestUI::Component* FindOrLoadScreen(const char* name, bool keepEnabled) override
    {
        calls.push_back(std::string("find ") + name + (keepEnabled ? " kept" : ""));
        return end;
    }
    void ClearScreensForGame() override { calls.push_back("clear screens"); }
    void ClearPlayfield(int cause, int quiet) override
    {
        calls.push_back("clear playfield " + std::to_string(cause) + " " + std::to_string(quiet));
    }
    void BeginScoreGame() override { calls.push_back("begin score"); }
    // The component passed in is not recorded: the entry reads "update hud" for whichever screen
    // it was.
    void UpdateScreen(KestUI::Component*) override { calls.push_back("update hud"); }

    KestUI::Component* hud = nullptr;
    KestUI::Component* end = nullptr;
    std::vector<std::string> calls;
};

class Scores : public GameAppServices
{
public:
    // A player outside 0..2 scores 0 instead of reading past the array; tests write score
    // directly.
    int32_t GetScore(int32_t player) override { return player >= 0 && player < 3 ? score[player] : 0; }
    int32_t score[3] = {};
};

class BeltFixture : public UIManagerFixture
{
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override
    {
        // Both registrars are added before Init(), so that AttachBelt can later make the belt by
        // its type name.
        KestUI::UIManager::AddComponentRegistrar(KestUI::RegisterComponentCreators);
        KestUI::UIManager::AddComponentRegistrar(RegisterConveyorBeltCreator);
        UIManagerFixture::SetUp();
        SetViewport(960, 640);
        manager = &Init();

        WriteText("Config/fruitlist.xml", "<?xml version=\"1.0\"?>\n<fruitInfoFile>\n"
                                          "<FruitInfo name=\"apple\" score=\"1\" chance=\"10\"/>\n"
                                          "<FruitInfo name=\"banana\" score=\"1\" chance=\"10\"/>\n"
                                          "<FruitInfo name=\"dragon\" score=\"5\" chance=\"0\"/>\n"
                                          "</fruitInfoFile>\n");
        ASSERT_TRUE(Fruit::LoadInfo());

        // These globals outlive a single test, so they are reset first; the hook, save data and
        // services set below would be lost if a reset came after them.
        game_work.Reset();
        ResetGameHooks();
        Fruit::ResetSharedState();
        Bomb::ResetSharedState();
        ResetKobbletonToy();
        g_played.clear();
        g_trace.clear();
        GetGameHooks().traceLine = [](const char* line) { g_trace.emplace_back(line); };
        game_work.saveData = &save;
        SetGameAppServices(&scores);
        SetToyHost(&host);
        // A fixed seed makes the random draws repeat from run to run.
        Pelvane::RandomGenerator::Global().Seed(1234);
        WaveManager::GetInstance().waveCount[0] = 0;
        WaveManager::GetInstance().halt = 0;
        game_work.gameMode = 7;

        // The heap comes before the object manager, and TearDown goes the other way. A failed
        // ASSERT here leaves SetUp at once, but gtest still runs TearDown, which is why the
        // pointers below start as null.
        ASSERT_TRUE(ObjectHeap::Create(ObjectHeap::kDefaultSize));
        ASSERT_TRUE(objects().Setup(kObjectTypeCount, ObjectManager::kDefaultArenaSize));
        objects().SetCreator(&GameObjectFactory);
        InstallFruit();
        InstallBomb();

        // The fixture keeps plain pointers to both screens and does not delete them: once added,
        // they belong to the component tree under the root.
        hud = new RecordingScreen("hud");
        hud->SetName("hud");
        manager->GetRoot()->AddChild(hud);
        end = new RecordingScreen("end");
        end->SetName("multiLocalEnd");
        end->SetEnabled(false);
        manager->GetRoot()->AddChild(end);
        host.hud = hud;
        host.end = end;
    }

    void TearDown() override
    {
        // The task goes first, while the objects, the host and the UI it works with still exist.
        // In a test that never called MakeMode this deletes null, which does nothing.
        delete mode;
        mode = nullptr;
        objects().ClearAll();
        objects().Reset();
        ObjectHeap::Destroy();
        UnregisterGameObjectKind(-1);
        Fruit::UnloadInfo();
        Fruit::ResetSharedState();
        Bomb::ResetSharedState();
        // The host is a member of this fixture and dies with it, so the global pointer to it must
        // be dropped here.
        SetToyHost(nullptr);
        ResetSessionServices();
        ResetGameHooks();
        ResetKobbletonToy();
        // Taken by reference so that the tracker itself is cleared; a touch from HoldTouch would
        // otherwise still be down in the next test.
        for (uint32_t& state : GetTouchTracker().state)
            state = 0;
        WaveManager::GetInstance().waveCount[0] = -1;
        WaveManager::GetInstance().halt = 0;
        game_work.Reset();
        UIManagerFixture::TearDown();
    }

    static ObjectManager& objects() { return ObjectManager::GetInstance(); }

    void WriteText(const std::string& path, const std::string& text) const
    {
        WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
    }

    // A task with the records given (one speed step of 0.25 turns a second
    // by default) and a belt of radius 375 and half width 11.25 about the
    // screen centre; toy side 1, so the belt carries side 2's fruit.
    ConveyorBeltMode& MakeMode(const char* records = "<properties wave=\"0\" speed=\"0.25\" minDistance=\"10\" "
                                                     "maxDistance=\"20\" bombChance=\"0\" throwGravity=\"400\" "
                                                     "throwVelocity=\"600\"/>")
    {
        // The records are spliced in as they stand, so a caller may pass several properties
        // elements in one string.
        WriteText("belt/records.xml", std::string("<waveManagerFile><ConveyorBeltProperties>") + records +
                                          "</ConveyorBeltProperties></waveManagerFile>");
        // The fixture holds one task, and TearDown deletes just that one, so call this once per
        // test.
        mode = new ConveyorBeltMode();
        mode->LoadProperties("belt/records.xml");
        mode->SelectSide(1);
        mode->SetBeltGeometry(Pelvane::Vector3{0.0f, 0.0f, 0.0f}, 375.0f, 11.25f);
        // Drops what loading and side selection may have noted, so the lists start with the test's
        // own steps. host.calls is not cleared.
        g_played.clear();
        g_trace.clear();
        return *mode;
    }

    // A belt component on a screen of its own, placed at the pixel.
    ComponentConveyorBelt* AttachBelt(float x, float y)
    {
        KestUI::ComponentScreen* screen = manager->DisplayOrCreateScreen("beltScreen");
        belt = static_cast<ComponentConveyorBelt*>(manager->CreateByType("ComponentConveyorBelt"));
        // The belt needs its parent screen before PlaceBelt, which updates that screen to get
        // absolute positions.
        screen->AddChild(belt);
        belt->SetBeltRadius(375.0f);
        belt->SetBeltThickness(75.0f);
        PlaceBelt(x, y);
        // Needs the task from MakeMode; the belt is handed over once its size and place are set.
        mode->AttachBelt(belt);
        return belt;
    }

    // The belt's corner to that pixel of the viewport, wherever its screen
    // lies.
    void PlaceBelt(float x, float y)
    {
        // The screen may move and scale its children: two samples give both.
        auto at = [this](float p) {
            belt->SetPosition(Pelvane::Vector3{p, p, 0.0f});
            // The absolute position is worked out anew by an update; a step of 0 seconds does so
            // without moving time on.
            manager->UpdateComponent(belt->GetParentScreen(), 0.0f);
            return belt->GetAbsolutePosition();
        };
        const Pelvane::Vector3 zero = at(0.0f);
        const Pelvane::Vector3 hundred = at(100.0f);
        // Each axis has its own scale, which must not be 0. If local 0 lands at pixel 240 and
        // local 100 at 440, the scale is 2, and pixel 480 needs local (480 - 240) / 2 = 120.
        const float sx = (hundred.x - zero.x) / 100.0f;
        const float sy = (hundred.y - zero.y) / 100.0f;
        belt->SetPosition(Pelvane::Vector3{(x - zero.x) / sx, (y - zero.y) / sy, 0.0f});
        manager->UpdateComponent(belt->GetParentScreen(), 0.0f);
        // A failed ASSERT leaves only PlaceBelt; AttachBelt still goes on to attach the belt.
        ASSERT_NEAR(belt->GetAbsolutePosition().x, x, 1e-3f);
        ASSERT_NEAR(belt->GetAbsolutePosition().y, y, 1e-3f);
    }

    // A fruit at rest at the given point, owned by the side whose fruit the belt carries, so
    // MakeMode must have run. Motion is zeroed after Init, so nothing Init set there remains.
    Fruit* CarriedFruit(float x, float y)
    {
        auto* fruit = static_cast<Fruit*>(objects().CreateObject(0));
        fruit->Init(0, 0, nullptr);
        fruit->position = Pelvane::Vector3{x, y, 0.0f};
        fruit->velocity = Pelvane::Vector3{0.0f, 0.0f, 0.0f};
        fruit->gravity = Pelvane::Vector3{0.0f, 0.0f, 0.0f};
        fruit->SetOwner(mode->GetBeltSide());
        return fruit;
    }

    // The bomb counterpart of CarriedFruit: its pull is held in acceleration, it gets no owner,
    // and it is marked disarmed. It does not need the task.
    Bomb* CarriedBomb(float x, float y)
    {
        auto* bomb = static_cast<Bomb*>(objects().CreateObject(1));
        bomb->Init(0, 0, nullptr);
        bomb->position = Pelvane::Vector3{x, y, 0.0f};
        bomb->velocity = Pelvane::Vector3{0.0f, 0.0f, 0.0f};
        bomb->acceleration = Pelvane::Vector3{0.0f, 0.0f, 0.0f};
        bomb->disarmed = 1;
        return bomb;
    }

    // Both flags are set so that the touch reads as held, not as a press that began this frame. It
    // stays down until the state is changed or TearDown clears it.
    void HoldTouch(uint32_t slot, float x, float y)
    {
        TouchTracker& touches = GetTouchTracker();
        touches.position[slot] = Pelvane::Vector3{x, y, 0.0f};
        touches.state[slot] = TouchTracker::kDownNow | TouchTracker::kDownBefore;
    }

    KestUI::UIManager* manager = nullptr;
    RecordingScreen* hud = nullptr;
    RecordingScreen* end = nullptr;
    ComponentConveyorBelt* belt = nullptr;
    ConveyorBeltMode* mode = nullptr;
    // SetUp hands out the addresses of these three, so they live as long as the fixture; gtest
    // builds a new fixture for each test, so their records start empty.
    RecordingHost host;
    Scores scores;
    SaveData save;
};

} // namespace BeltTesting
