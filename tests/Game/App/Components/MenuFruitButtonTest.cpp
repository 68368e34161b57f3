// The menu fruit button on the running UI manager with the session's real
// fruit, bombs and object manager: where the object stands for known UI
// coordinates at 480 x 320 and at 16:9, the object kept or renewed by the
// animate-in animations, the cut with and without a bomb explosion running,
// the menu bomb, the back button, the tutorial hand, the ring, and the
// definition file against the constructor. Strokes of a real blade across
// what is drawn, at 480 x 320, 960 x 640 and 1920 x 1080 and at several
// speeds, cut the menu fruit and bombs and the fruit and bombs in play.
#include "Game/App/Components/ComponentKVMenuButton.h"

#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Blades/BladeStyle.h"
#include "Game/Session/Objects/Blast.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/FruitThrower.h"
#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Objects/ObjectHeap.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Blades/Slash.h"
#include "Game/Session/Core/Task.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Image/TextureManager.h"
#include "Platform/Input/InputEvent.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Animation/UIAnimation.h"
#include "UI/Manager/UIManager.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Components/DefinitionCheck.h"
#include "support/Graphics/GLTestContext.h"
#include "support/Fakes/SessionStandIns.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using Pelvane::AsciiString;
using Pelvane::Vector3;

namespace
{

constexpr float kFrame = 1.0f / 60.0f;

// The waves as the fruit sees them: nothing thrown beside it.
class QuietWaves : public FruitThrower
{
public:
    float GetFruitCountFactor() override { return 1.0f; }
};

using SessionStandIns::Blade;
using SessionStandIns::ScoreBoard;

// A marker animation of a second: playing or not is all the tests read.
void AddMarker(KestUI::Component* component, const char* name)
{
    component->GetPropertyList(KestUI::UIPT_float).GetOrAdd<float>("marker", 0.0f);
    KestUI::UIAnimation* animation = component->AddAnimation(AsciiString(name), 0, AsciiString());
    auto& track = KestUI::UITypedAnimationTrack<float>::GetOrAdd(*animation, AsciiString("marker"));
    track.AddKeyframe(0, 0, 0.0f);
    track.AddKeyframe(1000, 0, 1.0f);
    animation->ExtendDuration(1000);
}

// How far each authored model reaches from its centre, in model units, as
// Data/models/models.xml describes it (the largest radius times the
// folder's unit): what a fruit or bomb drawn at scale s covers is s times
// this, turned any way.
const std::map<std::string, float>& AuthoredReach()
{
    static const std::map<std::string, float> reach = [] {
        std::map<std::string, float> out;
        TiXmlDocument document(PELVANE_SOURCE_DIR "/Data/models/models.xml");
        if (!document.LoadFile())
            return out;
        for (const TiXmlElement* folder = document.RootElement()->FirstChildElement("folder"); folder != nullptr;
             folder = folder->NextSiblingElement("folder"))
        {
            double unit = 1.0;
            folder->QueryDoubleAttribute("unit", &unit);
            for (const TiXmlElement* item = folder->FirstChildElement(); item != nullptr;
                 item = item->NextSiblingElement())
            {
                const char* name = item->Attribute("name");
                const char* radius = item->Attribute("radius");
                if (name == nullptr || radius == nullptr)
                    continue;
                float r[3] = {0.0f, 0.0f, 0.0f};
                const int read = std::sscanf(radius, "%f %f %f", &r[0], &r[1], &r[2]);
                float largest = r[0];
                for (int i = 1; i < read; ++i)
                    largest = std::max(largest, r[i]);
                out[name] = largest * static_cast<float>(unit);
            }
        }
        return out;
    }();
    return reach;
}

float DrawnReach(const GameObject& object)
{
    std::string name = "bomb";
    if (object.type == kObjectFruit)
        name = static_cast<const Fruit&>(object).GetInfo()->modelName.CStr();
    const auto found = AuthoredReach().find(name);
    return found != AuthoredReach().end() ? found->second : 0.0f;
}

bool IsCut(const GameObject& object)
{
    if (object.type == kObjectBomb)
        return static_cast<const Bomb&>(object).hit != 0;
    const auto& fruit = static_cast<const Fruit&>(object);
    return fruit.sliced != 0 || fruit.splitTimer > -1.0f;
}

bool Playing(const KestUI::Component* component, const char* name)
{
    return component->IsAnimationPlaying(AsciiString(name), false);
}

Vector3 PositionOf(KestUI::Component* component)
{
    return static_cast<KestUI::Vector3Property*>(component->FindProperty(AsciiString("position")))->GetValue();
}

class MenuFruitButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gl = GLTestContext::Get();
        ASSERT_NE(gl, nullptr) << GLTestContext::LastError();
        Pelvane::FileSystemRegistry& registry = Pelvane::FileSystemRegistry::GetInstance();
        for (const char* root : {PELVANE_SOURCE_DIR "/Data", PELVANE_BINARY_DIR "/data"})
        {
            auto* fs = new Pelvane::NativeFileSystem;
            fs->SetRoot(root, false);
            registry.Mount(fs, 0, static_cast<int32_t>(10 + mounts.size()));
            mounts.push_back(fs);
        }
        if (!deviceReady)
        {
            deviceReady = true;
            Pelvane::RenderDeviceGLES& device = Pelvane::RenderDeviceGLES::GetInstance();
            device.SetGLView(gl);
            device.Initialise(0, 0, 0);
        }
        Pelvane::TextureManager::GetInstance().Init();

        game_work.Reset();
        ResetGameTaskState();
        ResetGameHooks();
        Fruit::ResetSharedState();
        Bomb::ResetSharedState();
        SetWaveService(&waves);
        SetGameAppServices(&board);
        game_work.saveData = &save;
        game_work.camera = &camera;
        game_work.frameTime = kFrame;
        Pelvane::RandomGenerator::Global().Seed(77);
        ASSERT_TRUE(Fruit::LoadInfo());
        ASSERT_GT(Fruit::GetInfoCount(), 3);

        ASSERT_TRUE(ObjectHeap::Create(ObjectHeap::kDefaultSize));
        ASSERT_TRUE(objects.Setup(kObjectTypeCount, ObjectManager::kDefaultArenaSize));
        objects.SetCreator(&GameObjectFactory);
        InstallFruit();
        InstallBomb();
        InstallBlast();

        SetViewport(480, 320);
        KestUI::UIManager::AddComponentRegistrar(RegisterMenuButtonCreator);
        KestUI::UIProjectConfig config;
        config.createsSimple2D = false;
        manager.Init(config, "~iPad");
        ASSERT_NE(manager.GetRoot(), nullptr);
    }

    // The render device's GL objects are this suite's context's: they are
    // let go of, so that a shell run later in the process starts afresh.
    static void TearDownTestSuite()
    {
        if (deviceReady)
            Pelvane::RenderDeviceGLES::GetInstance().Shutdown();
        deviceReady = false;
    }

    void TearDown() override
    {
        manager.Shutdown();
        objects.ClearAll();
        objects.Reset();
        ObjectHeap::Destroy();
        UnregisterGameObjectKind(-1);
        ParticleManager::GetInstance().Release();
        Bomb::ReleaseAssets();
        Bomb::ResetSharedState();
        Fruit::UnloadInfo();
        Fruit::ResetSharedState();
        TaskList::GetInstance().DeleteAll();
        ResetSessionServices();
        ResetGameHooks();
        game_work.Reset();
        Pelvane::TextureManager::GetInstance().Shutdown();
        for (Pelvane::IFileSystem* fs : mounts)
            Pelvane::FileSystemRegistry::GetInstance().Unmount(fs);
    }

    void SetViewport(int32_t width, int32_t height)
    {
        Pelvane::RenderDeviceGLES::GetInstance().SetSize(width, height);
        manager.SetProjection(static_cast<float>(width), static_cast<float>(height));
    }

    // A menu screen: a panel holding the ring and the button, both with
    // the animations the button plays on them.
    ComponentKVMenuButton* AddButton(const Vector3& position, float width, float height, const Vector3& origin,
                                     int32_t fruitType = 0)
    {
        KestUI::ComponentScreen* screen = manager.DisplayOrCreateScreen("menuTest");
        EXPECT_NE(screen, nullptr);
        if (screen == nullptr)
            return nullptr;
        screen->SetInputEnabled(true);
        auto* visual = new KestUI::PlainVisual();
        visual->SetSize(480.0f, 320.0f);
        panel = visual;
        panel->SetInputEnabled(true);
        panel->SetName(AsciiString("panel"));
        AddMarker(panel, "animateOut");
        screen->AddChild(panel);
        ring = new KestUI::PlainVisual();
        ring->SetName(AsciiString("ringBacking"));
        panel->AddChild(ring);

        auto* button = static_cast<ComponentKVMenuButton*>(manager.CreateByType("ComponentKVMenuButton"));
        EXPECT_NE(button, nullptr);
        if (button == nullptr)
            return nullptr;
        button->SetName(AsciiString("classicButton"));
        button->SetPosition(position);
        button->SetSize(width, height);
        button->SetOrigin(origin);
        button->SetFruitType(fruitType);
        for (const char* name : {"animateIn", "animateInQuick", "FruitButtonSliced", "BombButtonSliced"})
            AddMarker(button, name);
        button->onSlicedEvent.Register({this, &MenuFruitButtonTest::CountSliced});
        panel->AddChild(button);
        Frame();
        // The button starts drawn at nothing; as a screen's animate-in
        // would, show it at full size and switch its input on.
        button->SetScale(Vector3{1.0f, 1.0f, 1.0f});
        button->SetInputEnabled(true);
        Frame();
        return button;
    }

    // The effects screen with its hand.
    KestUI::Component* AddHand()
    {
        KestUI::ComponentScreen* effects = manager.DisplayOrCreateScreen("effectsScreen");
        EXPECT_NE(effects, nullptr);
        if (effects == nullptr)
            return nullptr;
        auto* hand = new KestUI::PlainVisual();
        hand->SetName(AsciiString("tuteHand"));
        hand->SetPosition(kHandParked);
        AddMarker(hand, "moveHand");
        effects->AddChild(hand);
        Frame();
        return hand;
    }

    // One frame as the game runs it: the objects, then the UI.
    void Frame(float dt = kFrame)
    {
        game_work.frameTime = dt;
        objects.UpdateAll(dt);
        manager.Update(dt);
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }

    // A blade cut through the button's fruit (or bomb), then time for the
    // halves to part.
    void CutWithBlade(ComponentKVMenuButton* button)
    {
        GameObject* object = button->GetMenuObject();
        ASSERT_NE(object, nullptr);
        const Vector3 bladeVelocity{40.0f, 5.0f, 0.0f};
        object->OnSlice(&blade, 0, 0, &bladeVelocity);
        Frames(4);
    }

    // The fruit and bombs with the models they are drawn with: the build's
    // data as the game's content, the lists read again.
    void LoadModels()
    {
        auto* fs = new Pelvane::NativeFileSystem;
        fs->SetRoot(PELVANE_BINARY_DIR "/data", false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, Pelvane::HashString("content", 7), 1);
        mounts.push_back(fs);
        Fruit::UnloadInfo();
        ASSERT_TRUE(Fruit::LoadInfo());
        Bomb::LoadAssets();
    }

    // Takes every fruit and bomb off the field (a cut menu bomb throws the
    // others off, and they would fly on into the next strokes).
    void ClearField()
    {
        ObjectManager::Cursor at;
        for (GameObject* o = objects.GetFirstObject(kObjectFruit, at); o != nullptr;
             o = objects.GetNextObject(kObjectFruit, at))
            static_cast<Fruit*>(o)->Remove(false);
        for (GameObject* o = objects.GetFirstObject(kObjectBomb, at); o != nullptr;
             o = objects.GetNextObject(kObjectBomb, at))
            static_cast<Bomb*>(o)->Defuse();
        Frame();
    }

    // A real blade, driven as a finger drives it.
    Slash* MakeSlash()
    {
        InstallSlash();
        BladeStyle::ResetToDefaults();
        Slash::ResetShared();
        Slash::GetShared().samplingEnabled = 1;
        auto* slash = static_cast<Slash*>(objects.CreateObject(kObjectSlash));
        EXPECT_NE(slash, nullptr);
        const Vector3 unit{1.0f, 1.0f, 1.0f};
        if (slash != nullptr)
            slash->Init(0, 0, &unit);
        return slash;
    }

    // One frame in the game's order with the finger at touch (or lifted):
    // the blades' shared update, the touch, the objects and the UI, then the
    // trail's drawing, which ends a stroke once the finger is gone.
    void BladeFrame(Slash& slash, const Vector3* touch)
    {
        Slash::UpdateShared(kFrame);
        if (touch != nullptr)
        {
            slash.position = *touch;
            slash.OnTouchButton(Pelvane::InputEvent{});
        }
        Frame();
        slash.DrawTrail();
    }

    // A straight stroke past centre at offset beside it, across (or, when
    // vertical, down) from well outside reach to well outside on the other
    // side, step virtual units a frame; then the finger is lifted for long
    // enough that the block after a menu cut has ended.
    void StrokeAcross(Slash& slash, const Vector3& centre, float reach, float offset, float step, bool vertical)
    {
        const float half = 1.8f * reach + 10.0f;
        // The samples do not line up with the centre.
        for (float along = -half - 0.37f * step; along <= half + step; along += step)
        {
            const Vector3 at = vertical ? Vector3{centre.x + offset, centre.y - along, 0.0f}
                                        : Vector3{centre.x + along, centre.y + offset, 0.0f};
            BladeFrame(slash, &at);
        }
        for (int i = 0; i < kIdleFrames; ++i)
            BladeFrame(slash, nullptr);
    }

    // Offsets beside the centre, as shares of the drawn reach, and whether a
    // stroke there cuts: through the drawn object it does, well beside it
    // it does not. Speeds in virtual units a frame (the virtual screen is
    // 320 high), from a slow drag to a flick that crosses the object
    // between two samples.
    struct Offset
    {
        float share;
        bool cuts;
    };
    static constexpr Offset kOffsets[] = {{0.0f, true}, {0.5f, true}, {-0.5f, true}, {0.9f, true},
                                          {-0.9f, true}, {1.6f, false}};
    static constexpr float kSpeeds[] = {5.0f, 40.0f, 200.0f};
    static constexpr int kIdleFrames = 8;
    struct Viewport
    {
        int32_t width;
        int32_t height;
    };
    static constexpr Viewport kViewports[] = {{480, 320}, {960, 640}, {1920, 1080}};

    void CountSliced(ComponentKVMenuButton*) { ++slicedCount; }

    static bool Removed(const GameObject* object) { return (object->flags & GameObject::kFlagRemove) != 0; }

    static inline const Vector3 kHandParked{-999.0f, -999.0f, 0.0f};
    static inline bool deviceReady = false;

    GLTestContext* gl = nullptr;
    std::vector<Pelvane::IFileSystem*> mounts;
    KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
    ObjectManager& objects = ObjectManager::GetInstance();
    QuietWaves waves;
    ScoreBoard board;
    SaveData save;
    GameCamera camera;
    Blade blade;
    KestUI::Component* panel = nullptr;
    KestUI::Component* ring = nullptr;
    int slicedCount = 0;
};

TEST_F(MenuFruitButtonTest, ObjectStandsOnTheButtonInVirtualUnits)
{
    struct Case
    {
        int32_t viewportWidth;
        int32_t viewportHeight;
        Vector3 position; // UI units of the 480 x 320 workspace, y down
        float width;
        float height;
        Vector3 origin;
        float buttonScale;
        Vector3 expected; // virtual units, y up
        float expectedScale;
    };
    // 16:9 at 1280 x 720: the UI spreads its 480 x 320 workspace over the
    // viewport (8/3 pixels a unit across, 9/4 down) but a button keeps its
    // shape at the smaller of the two, 9/4; the virtual screen is
    // 568.9 x 320, 4/9 of a unit a pixel both ways, so the fruit stands at
    // the button's own scale.
    const float k = 320.0f / 720.0f;
    const float down = 720.0f / 320.0f;
    const Case cases[] = {
        {480, 320, {240.0f, 160.0f, 0.0f}, 100.0f, 100.0f, {50.0f, 50.0f, 0.0f}, 1.0f, {0.0f, 0.0f, 0.0f}, 1.0f},
        {480, 320, {60.0f, 40.0f, 0.0f}, 80.0f, 40.0f, {0.0f, 0.0f, 0.0f}, 1.0f, {-140.0f, 100.0f, 0.0f}, 1.0f},
        // Centre at (960, 180) pixels.
        {1280, 720, {360.0f, 80.0f, 0.0f}, 60.0f, 60.0f, {30.0f, 30.0f, 0.0f}, 1.0f, {320.0f * k, 180.0f * k, 0.0f},
         k * down},
        // Scaled about its centre, at (320, 540) pixels: the place stays,
        // the object doubles.
        {1280, 720, {120.0f, 240.0f, 0.0f}, 60.0f, 60.0f, {30.0f, 30.0f, 0.0f}, 2.0f,
         {-320.0f * k, -180.0f * k, 0.0f}, 2.0f * k * down},
        // The origin in a corner: the centre lies half the size from it, at
        // (225, 112.5) pixels.
        {1280, 720, {0.0f, 0.0f, 0.0f}, 200.0f, 100.0f, {0.0f, 0.0f, 0.0f}, 1.0f,
         {(100.0f * down - 640.0f) * k, 247.5f * k, 0.0f}, k * down},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.viewportWidth << "x" << c.viewportHeight << " at " << c.position.x << ","
                                        << c.position.y);
        SetViewport(c.viewportWidth, c.viewportHeight);
        ComponentKVMenuButton* button = AddButton(c.position, c.width, c.height, c.origin);
        ASSERT_NE(button, nullptr);
        float stretchX = 0.0f;
        float stretchY = 0.0f;
        manager.GetViewportScale(stretchX, stretchY);
        ASSERT_FLOAT_EQ(stretchX, static_cast<float>(c.viewportWidth) / 480.0f);
        ASSERT_FLOAT_EQ(stretchY, static_cast<float>(c.viewportHeight) / 320.0f);
        button->SetScale(Vector3{c.buttonScale, c.buttonScale, 1.0f});
        Frame();
        GameObject* fruit = button->GetMenuObject();
        ASSERT_NE(fruit, nullptr);
        EXPECT_EQ(fruit->type, kObjectFruit);
        EXPECT_NEAR(fruit->position.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(fruit->position.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(fruit->scale.x, c.expectedScale, 1e-5f);
        EXPECT_NEAR(fruit->scale.z, c.expectedScale, 1e-5f);
        // The fruit stays put, frame after frame, and the halves with it.
        Frames(30);
        EXPECT_NEAR(fruit->position.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(static_cast<Fruit*>(fruit)->half1Position.x, c.expected.x, 1e-3f);
        manager.RemoveScreen("menuTest");
    }
}

TEST_F(MenuFruitButtonTest, AnimateInKeepsAWholeFruitAndRenewsACutOne)
{
    ComponentKVMenuButton* button = AddButton({240.0f, 160.0f, 0.0f}, 100.0f, 100.0f, {50.0f, 50.0f, 0.0f}, 3);
    ASSERT_NE(button, nullptr);
    GameObject* first = button->GetMenuObject();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<Fruit*>(first)->typeIndex, 3);
    EXPECT_EQ(static_cast<Fruit*>(first)->depth, ComponentKVMenuButton::kMenuDepth);

    button->PlayAnimation(AsciiString("animateIn"), true);
    Frame();
    button->PlayAnimation(AsciiString("ANIMATEIN"), true);
    Frame();
    EXPECT_EQ(button->GetMenuObject(), first);
    EXPECT_FALSE(Removed(first));
    EXPECT_TRUE(Playing(button, "animateIn"));

    CutWithBlade(button);
    ASSERT_TRUE(button->IsSliced());
    EXPECT_EQ(slicedCount, 1);
    EXPECT_TRUE(Playing(button, "FruitButtonSliced"));
    EXPECT_TRUE(Playing(panel, "animateOut"));

    button->PlayAnimation(AsciiString("animateInQuick"), true);
    GameObject* second = button->GetMenuObject();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(Removed(first)) << "the cut fruit is taken away";
    EXPECT_FALSE(button->IsSliced());
    EXPECT_EQ(static_cast<Fruit*>(second)->sliced, 0);
    EXPECT_TRUE(Playing(button, "animateInQuick"));
    Frames(3);
    EXPECT_EQ(slicedCount, 1);
    EXPECT_EQ(button->GetMenuObject(), second);
}

TEST_F(MenuFruitButtonTest, NewFruitTurnsSlowlyAndWaitsForInputToBeCuttable)
{
    for (const bool upwards : {false, true})
    {
        SCOPED_TRACE(upwards);
        ComponentKVMenuButton* button = AddButton({240.0f, 160.0f, 0.0f}, 100.0f, 100.0f, {50.0f, 50.0f, 0.0f});
        ASSERT_NE(button, nullptr);
        button->SetFacingUpwards(upwards);
        button->SetFruitType(2); // made anew
        auto* fruit = static_cast<Fruit*>(button->GetMenuObject());
        ASSERT_NE(fruit, nullptr);
        EXPECT_EQ(fruit->typeIndex, 2);
        EXPECT_EQ(fruit->collider, nullptr) << "uncuttable until input is switched on again";
        EXPECT_EQ(fruit->inFlight, 0);
        for (const Vector3& spin : fruit->spin)
        {
            if (upwards)
            {
                EXPECT_EQ(spin.x, 0.0f);
                EXPECT_EQ(spin.z, 0.0f);
                EXPECT_NE(spin.y, 0.0f);
            }
            EXPECT_LE(std::fabs(spin.x), 0.75f);
            EXPECT_LE(std::fabs(spin.y), 0.5f);
        }
        button->SetInputEnabled(false);
        button->SetInputEnabled(true);
        EXPECT_NE(fruit->collider, nullptr);
        manager.RemoveScreen("menuTest");
    }
}

TEST_F(MenuFruitButtonTest, CutDuringAnExplosionRaisesNothing)
{
    ComponentKVMenuButton* button = AddButton({240.0f, 160.0f, 0.0f}, 100.0f, 100.0f, {50.0f, 50.0f, 0.0f});
    ASSERT_NE(button, nullptr);
    game_work.explosionTimer = 2.0f;
    CutWithBlade(button);
    EXPECT_TRUE(button->IsSliced());
    EXPECT_TRUE(Playing(button, "FruitButtonSliced"));
    EXPECT_TRUE(Playing(panel, "animateOut"));
    EXPECT_EQ(slicedCount, 0);
    // Once the explosion is over the button does not try again.
    game_work.explosionTimer = 0.0f;
    Frames(10);
    EXPECT_EQ(slicedCount, 0);
}

TEST_F(MenuFruitButtonTest, FruitTypeThreeToBombMakesAMenuBombThatRaisesOnSliced)
{
    ComponentKVMenuButton* button = AddButton({240.0f, 160.0f, 0.0f}, 100.0f, 100.0f, {50.0f, 50.0f, 0.0f}, 3);
    ASSERT_NE(button, nullptr);
    GameObject* fruit = button->GetMenuObject();
    ASSERT_NE(fruit, nullptr);
    ASSERT_EQ(fruit->type, kObjectFruit);

    button->SetFruitType(ComponentKVMenuButton::kBombFruitType);
    GameObject* object = button->GetMenuObject();
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->type, kObjectBomb);
    EXPECT_TRUE(Removed(fruit));
    auto* bomb = static_cast<Bomb*>(object);
    EXPECT_EQ(bomb->isMenuBomb, 1);
    EXPECT_EQ(bomb->collidable, 0) << "not cuttable before the screen switches input on";
    button->SetScale(Vector3{1.0f, 1.0f, 1.0f});
    Frames(5);
    EXPECT_NEAR(bomb->position.x, 0.0f, 1e-3f);
    EXPECT_NEAR(bomb->scale.x, 1.0f, 1e-5f);
    EXPECT_FALSE(Removed(bomb));

    button->SetInputEnabled(false);
    button->SetInputEnabled(true);
    EXPECT_EQ(bomb->collidable, 1);

    bomb->OnSlice(&blade, 0, 0, nullptr);
    EXPECT_EQ(slicedCount, 1);
    EXPECT_TRUE(button->IsSliced());
    EXPECT_TRUE(Playing(button, "BombButtonSliced"));
    Frames(5);
    EXPECT_EQ(slicedCount, 1);
    // Nothing ends: no game over, no explosion.
    EXPECT_EQ(game_work.gameOver, 0);
    EXPECT_LE(game_work.explosionTimer, 0.0f);
}

TEST_F(MenuFruitButtonTest, BackButtonCutsOnlyWhenEnabled)
{
    Pelvane::InputEvent press;
    press.eventType = Pelvane::InputEvent::BUTTON | Pelvane::InputEvent::PRESSED;
    press.body.button.code = Pelvane::InputControl::KeyEscape;
    Pelvane::InputEvent release = press;
    release.eventType = Pelvane::InputEvent::BUTTON | Pelvane::InputEvent::RELEASED;

    for (const bool enabled : {false, true})
    {
        SCOPED_TRACE(enabled);
        slicedCount = 0;
        ComponentKVMenuButton* button = AddButton({240.0f, 160.0f, 0.0f}, 100.0f, 100.0f, {50.0f, 50.0f, 0.0f});
        ASSERT_NE(button, nullptr);
        button->SetBackButtonEnabled(enabled);
        auto* fruit = static_cast<Fruit*>(button->GetMenuObject());
        ASSERT_NE(fruit, nullptr);

        EXPECT_FALSE(button->WantsInputEvent(release));
        bool handled = false;
        button->OnInputEvent(release, handled);
        EXPECT_FALSE(handled);

        EXPECT_EQ(button->WantsInputEvent(press), enabled);
        handled = false;
        button->OnInputEvent(press, handled);
        EXPECT_EQ(handled, enabled);
        Frames(4);
        EXPECT_EQ(fruit->sliced != 0, enabled);
        EXPECT_EQ(button->IsSliced(), enabled);
        EXPECT_EQ(slicedCount, enabled ? 1 : 0);
        manager.RemoveScreen("menuTest");
    }
}

TEST_F(MenuFruitButtonTest, TouchMovesTheHandOnlyOntoAWholeFruit)
{
    KestUI::Component* hand = AddHand();
    ComponentKVMenuButton* button = AddButton({200.0f, 120.0f, 0.0f}, 100.0f, 100.0f, {50.0f, 50.0f, 0.0f});
    ASSERT_NE(button, nullptr);

    bool handled = false;
    button->OnTouchDown(Pelvane::Vector2{10.0f, 10.0f}, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(button->GetHand(), hand);
    // 480 x 320 is the reference space itself: the hand goes to the
    // button's origin point.
    const Vector3 moved = PositionOf(hand);
    EXPECT_NEAR(moved.x, 200.0f, 1e-3f);
    EXPECT_NEAR(moved.y, 120.0f, 1e-3f);
    EXPECT_TRUE(Playing(hand, "moveHand"));

    CutWithBlade(button);
    ASSERT_TRUE(button->IsSliced());
    EXPECT_EQ(button->GetHand(), nullptr) << "the cut lets the hand go";

    static_cast<KestUI::Vector3Property*>(hand->FindProperty(AsciiString("position")))->SetValue(kHandParked);
    hand->StopAllAnimations(true);
    handled = false;
    button->OnTouchDown(Pelvane::Vector2{10.0f, 10.0f}, handled);
    EXPECT_TRUE(handled) << "a touch on the cut fruit still never reaches the game";
    const Vector3 still = PositionOf(hand);
    EXPECT_EQ(still.x, kHandParked.x);
    EXPECT_EQ(still.y, kHandParked.y);
    EXPECT_FALSE(Playing(hand, "moveHand"));
}

// The hand's swipe loops and its wait ends in a swipe: left running, either
// would bring it back over the game that the cut starts.
TEST_F(MenuFruitButtonTest, TheHandGoesWithTheMenuWhicheverFruitIsCut)
{
    KestUI::Component* hand = AddHand();
    ASSERT_NE(hand, nullptr);
    for (const char* name : {"wait10Seconds", "Stop"})
        AddMarker(hand, name);
    auto* colour = static_cast<KestUI::TypedComponentProperty<Pelvane::Colour>*>(
        hand->GetPropertyList(KestUI::UIPT_colour).Find("colour"));
    ASSERT_NE(colour, nullptr);
    ComponentKVMenuButton* touched = AddButton({120.0f, 120.0f, 0.0f}, 80.0f, 80.0f, {40.0f, 40.0f, 0.0f});
    ComponentKVMenuButton* cut = AddButton({360.0f, 120.0f, 0.0f}, 80.0f, 80.0f, {40.0f, 40.0f, 0.0f});
    ASSERT_TRUE(touched != nullptr && cut != nullptr);

    // Swiping over one fruit, then cutting the other: the hand fades.
    bool handled = false;
    touched->OnTouchDown(Pelvane::Vector2{5.0f, 5.0f}, handled);
    ASSERT_TRUE(Playing(hand, "moveHand"));
    colour->SetValue(Pelvane::Colour{255, 255, 255, 255});
    CutWithBlade(cut);
    ASSERT_TRUE(cut->IsSliced());
    EXPECT_FALSE(Playing(hand, "moveHand"));
    EXPECT_TRUE(Playing(hand, "Stop"));

    // Waiting unseen to swipe again: it stops and stays unseen.
    touched->ShowHand();
    ASSERT_TRUE(Playing(hand, "wait10Seconds"));
    colour->SetValue(Pelvane::Colour{255, 255, 255, 0});
    hand->StopAnimation(AsciiString("Stop"), false);
    CutWithBlade(touched);
    ASSERT_TRUE(touched->IsSliced());
    EXPECT_FALSE(Playing(hand, "wait10Seconds"));
    EXPECT_FALSE(Playing(hand, "Stop")) << "an unseen hand does not flash up to fade";
    EXPECT_EQ(touched->GetHand(), nullptr);
}

TEST_F(MenuFruitButtonTest, HandAtSixteenByNineMapsIntoTheReferenceSpace)
{
    SetViewport(1280, 720);
    KestUI::Component* hand = AddHand();
    // The origin point lands on (960, 540) pixels.
    ComponentKVMenuButton* button = AddButton({360.0f, 240.0f, 0.0f}, 60.0f, 60.0f, {30.0f, 30.0f, 0.0f});
    ASSERT_NE(button, nullptr);
    button->ShowHand();
    // The pixels into the virtual screen (568.9 x 320), centred on the
    // 480 x 320 reference: x 960 / 1280 x 568.9 - 284.4 + 240,
    // y 540 / 720 x 320 - 160 + 160.
    const float vw = 320.0f * 1280.0f / 720.0f;
    const Vector3 moved = PositionOf(hand);
    EXPECT_NEAR(moved.x, 0.75f * vw - 0.5f * vw + 240.0f, 1e-3f);
    EXPECT_NEAR(moved.y, 240.0f, 1e-3f);
    EXPECT_EQ(button->GetHand(), hand);

    // Without an effects screen the touch is still taken; no hand.
    manager.RemoveScreen("effectsScreen");
    bool handled = false;
    button->OnTouchDown(Pelvane::Vector2{1.0f, 1.0f}, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(button->GetHand(), nullptr);
}

TEST_F(MenuFruitButtonTest, RingTurnsTenDegreesASecond)
{
    ComponentKVMenuButton* button = AddButton({240.0f, 160.0f, 0.0f}, 100.0f, 100.0f, {50.0f, 50.0f, 0.0f});
    ASSERT_NE(button, nullptr);
    const float direction = button->GetRingDirection();
    EXPECT_TRUE(direction == 1.0f || direction == -1.0f);
    const float start = button->GetRingAngle();
    Frames(120);
    EXPECT_NEAR(button->GetRingAngle() - start, 20.0f, 1e-3f);
    const auto* rotation = static_cast<KestUI::RotationProperty*>(ring->FindProperty(AsciiString("rotation")));
    ASSERT_NE(rotation, nullptr);
    EXPECT_NEAR(rotation->GetValue().z, button->GetRingAngle() * direction, 1e-3f);
}

TEST_F(MenuFruitButtonTest, RingStartsAtRandomAnglesBothWays)
{
    // Many buttons: the start angles spread over the turn and both
    // directions come up.
    int forwards = 0;
    float lowest = 360.0f;
    float highest = 0.0f;
    for (int i = 0; i < 200; ++i)
    {
        ComponentKVMenuButton button;
        EXPECT_GE(button.GetRingAngle(), 0.0f);
        EXPECT_LT(button.GetRingAngle(), 360.0f);
        lowest = std::min(lowest, button.GetRingAngle());
        highest = std::max(highest, button.GetRingAngle());
        forwards += button.GetRingDirection() > 0.0f ? 1 : 0;
    }
    EXPECT_LT(lowest, 36.0f);
    EXPECT_GT(highest, 324.0f);
    EXPECT_GT(forwards, 60);
    EXPECT_LT(forwards, 140);
}

TEST_F(MenuFruitButtonTest, DefinitionFileMatchesTheConstructor)
{
    const KestUI::ComponentType* type = KestUI::ComponentType::FindByName("ComponentKVMenuButton");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetId(), 1054u);
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentKVMenuButton");
    ComponentKVMenuButton button;
    EXPECT_EQ(button.GetFruitType(), 0);
    EXPECT_FALSE(button.GetFacingUpwards());
    EXPECT_FALSE(button.GetBackButtonEnabled());
    EXPECT_NE(button.FindEvent(AsciiString("OnSliced")), nullptr);
}

TEST_F(MenuFruitButtonTest, StrokesAcrossWhatIsDrawnCutMenuObjectsAtEverySizeAndSpeed)
{
    LoadModels();
    Slash* slash = MakeSlash();
    ASSERT_NE(slash, nullptr);
    // The title's fruit (watermelon, banana, peach), the results' (the
    // watermelon again and the orange) and a menu bomb; at the title's and
    // the results' button sizes.
    const int32_t types[] = {3, 1, 4, 6, ComponentKVMenuButton::kBombFruitType};
    const float buttonScales[] = {0.5f, 0.28f};
    int strokes = 0;
    for (const Viewport& viewport : kViewports)
    {
        SetViewport(viewport.width, viewport.height);
        for (const float buttonScale : buttonScales)
        {
            for (const int32_t type : types)
            {
                ComponentKVMenuButton* button =
                    AddButton({240.0f, 160.0f, 0.0f}, 60.0f, 60.0f, {30.0f, 30.0f, 0.0f}, type);
                ASSERT_NE(button, nullptr);
                button->SetScale(Vector3{buttonScale, buttonScale, 1.0f});
                button->SetInputEnabled(false);
                button->SetInputEnabled(true);
                Frame();
                for (const Offset& offset : kOffsets)
                {
                    for (const float speed : kSpeeds)
                    {
                        GameObject* object = button->GetMenuObject();
                        ASSERT_NE(object, nullptr);
                        const float reach = object->scale.x * DrawnReach(*object);
                        ASSERT_GT(reach, 1.0f);
                        const bool vertical = (strokes++ % 2) == 1;
                        SCOPED_TRACE(testing::Message()
                                     << viewport.width << "x" << viewport.height << ", button scale " << buttonScale
                                     << ", type " << type << ", drawn reach " << reach << ", offset "
                                     << offset.share << ", " << speed << " a frame"
                                     << (vertical ? ", downwards" : ", across"));
                        StrokeAcross(*slash, object->position, reach, offset.share * reach, speed, vertical);
                        EXPECT_EQ(IsCut(*object), offset.cuts);
                        EXPECT_EQ(button->IsSliced(), offset.cuts);
                        if (!button->IsSliced())
                            continue;
                        // A fresh object, shown at the button's size (its
                        // animate-in would grow the button from nothing),
                        // cuttable once the input is on again.
                        button->PlayAnimation(AsciiString("animateInQuick"), true);
                        button->SetScale(Vector3{buttonScale, buttonScale, 1.0f});
                        button->SetInputEnabled(false);
                        button->SetInputEnabled(true);
                        Frame();
                    }
                }
                manager.RemoveScreen("menuTest");
                ClearField();
            }
        }
    }
}

TEST_F(MenuFruitButtonTest, StrokesAcrossWhatIsDrawnCutFruitAndBombsInPlayAtEverySizeAndSpeed)
{
    LoadModels();
    Slash* slash = MakeSlash();
    ASSERT_NE(slash, nullptr);
    // Arcade: a cut bomb costs points and the game goes on.
    game_work.gameMode = 2;
    const char* const types[] = {"watermelon", "orange", "banana", "pineapple", "strawberry", "bomb"};
    int strokes = 0;
    for (const Viewport& viewport : kViewports)
    {
        SetViewport(viewport.width, viewport.height);
        for (const char* type : types)
        {
            for (const Offset& offset : kOffsets)
            {
                for (const float speed : kSpeeds)
                {
                    // Standing still in the playfield, away from the centre.
                    const Vector3 at{30.0f, -20.0f, 0.0f};
                    GameObject* object = nullptr;
                    if (std::string(type) == "bomb")
                    {
                        auto* bomb = static_cast<Bomb*>(objects.CreateObject(kObjectBomb));
                        ASSERT_NE(bomb, nullptr);
                        bomb->position = at;
                        bomb->Init(0, 0, nullptr);
                        bomb->accelerating = 0;
                        object = bomb;
                    }
                    else
                    {
                        auto* fruit = static_cast<Fruit*>(objects.CreateObject(kObjectFruit));
                        ASSERT_NE(fruit, nullptr);
                        fruit->position = at;
                        fruit->Init(0, Fruit::FindInfoIndex(type, 0), nullptr);
                        fruit->gravity = Vector3{0.0f, 0.0f, 0.0f};
                        object = fruit;
                    }
                    object->velocity = Vector3{0.0f, 0.0f, 0.0f};
                    Frame();
                    const float reach = object->scale.x * DrawnReach(*object);
                    ASSERT_GT(reach, 1.0f);
                    const bool vertical = (strokes++ % 2) == 1;
                    SCOPED_TRACE(testing::Message() << viewport.width << "x" << viewport.height << ", " << type
                                                    << ", drawn reach " << reach << ", offset " << offset.share
                                                    << ", " << speed << " a frame"
                                                    << (vertical ? ", downwards" : ", across"));
                    StrokeAcross(*slash, object->position, reach, offset.share * reach, speed, vertical);
                    EXPECT_EQ(IsCut(*object), offset.cuts);
                    // The next object starts on a quiet field.
                    game_work.explosionTimer = 0.0f;
                    objects.ClearAll();
                    slash = MakeSlash();
                    ASSERT_NE(slash, nullptr);
                }
            }
        }
    }
}

} // namespace
