// The video player component on the UI manager, with a scripted video view
// in place of the platform's: the id it asks for, its states and the one
// event each outcome raises, the view following the rectangle, and what it
// draws (the red outline, then the view's picture over the rectangle).
#include "Game/App/Components/ComponentVideoPlayer.h"

#include "Core/Vars/RegisteredVarHandle.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Device/ShaderManager.h"
#include "UI/Components/DefinitionCheck.h"
#include "UI/Components/Text/TextTestSupport.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Scripts/UIScriptCommands.h"
#include "tools/clipwrite/ClipCode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Pelvane::AsciiString;
using Pelvane::Video::EmbeddedPlayer;

namespace
{

// What the scripted views did and what they are told to report.
struct ViewScript
{
    // Reported by each view when it is polled; a test changes it to play out a load, a failure or
    // a success.
    int status = EmbeddedPlayer::kStatusLoading;
    uint32_t texture = 0;
    std::vector<std::string> opened;
    int updates = 0;
    int frames = 0;
    int hides = 0;
    int alive = 0;
    int lastX = 0, lastY = 0;
    uint32_t lastWidth = 0, lastHeight = 0;
};

// The factory makes views without arguments, so they reach their script through this pointer. Both
// the constructor and the destructor of ScriptedView dereference it, so it has to be set before
// the first view is made and stay set until the last one is gone.
ViewScript* g_script = nullptr;

// Keeps no state of its own: calls are recorded in the shared script and answers are read from it.
// A test can therefore still check what a view did after the player has destroyed it.
class ScriptedView final : public EmbeddedPlayer
{
public:
    ScriptedView() { ++g_script->alive; }
    ~ScriptedView() override { --g_script->alive; }
    void Update() override { ++g_script->updates; }
    // The completion callback is ignored, so the player can learn the outcome only by polling
    // GetStatus().
    void Open(const AsciiString& id, const Completion&) override { g_script->opened.push_back(id.CStr()); }
    Pelvane::Video::VideoEntry* GetVideoEntry() override { return nullptr; }
    void SetFrame(int x, int y, uint32_t w, uint32_t h) override
    {
        ++g_script->frames;
        g_script->lastX = x;
        g_script->lastY = y;
        g_script->lastWidth = w;
        g_script->lastHeight = h;
    }
    void Hide() override { ++g_script->hides; }
    int GetStatus() const override { return g_script->status; }
    // The size is the clip's even while the texture is 0, which it stays unless the pixel fixture
    // supplies a picture.
    uint32_t GetFrameTexture(uint32_t& w, uint32_t& h) override
    {
        w = ClipCode::kWidth;
        h = ClipCode::kHeight;
        return g_script->texture;
    }
};

// Counts rather than flags, so that an event raised twice shows up as an error.
struct EventCounts
{
    int error = 0;
    int ready = 0;
    int timeOut = 0;
    void OnError(KestUI::Component*) { ++error; }
    void OnReady(KestUI::Component*) { ++ready; }
    void OnTimeOut(KestUI::Component*) { ++timeOut; }
};

class ComponentVideoPlayerTest : public TextUITest
{
protected:
    void SetUp() override
    {
        // The script comes first because every view the factory makes counts itself in it.
        g_script = &script;
        Pelvane::Video::SetEmbeddedPlayerFactory([] { return std::unique_ptr<EmbeddedPlayer>(new ScriptedView); });
        KestUI::UIManager::AddComponentRegistrar(RegisterVideoPlayerCreator);
        TextUITest::SetUp();
    }

    void TearDown() override
    {
        // The base goes first, since some tests leave their player to it. Destroying that player
        // destroys its view, which lowers the count through g_script, so the check for zero comes
        // after it and the pointer is cleared last.
        TextUITest::TearDown();
        Pelvane::Video::SetEmbeddedPlayerFactory({});
        EXPECT_EQ(script.alive, 0) << "a video view outlived its player";
        g_script = nullptr;
    }

    // Returns a loaded player that has not been launched, so a test can still change properties
    // such as the time-out before it sends the launch message.
    ComponentVideoPlayer* Player(const char* id, const char* variable = "")
    {
        auto* player = Make<ComponentVideoPlayer>("ComponentVideoPlayer");
        player->SetPosition(Pelvane::Vector3{100, 200, 0});
        player->SetSize(320, 180);
        player->SetVideoId(AsciiString(id));
        player->SetRegisteredVar(AsciiString(variable));
        // The events hold the address of the fixture's member. Tests may reset the counts by
        // assigning to it, because the object stays in place.
        player->onVideoErrorEvent.Register({&events, &EventCounts::OnError});
        player->onVideoFinishedLoadingEvent.Register({&events, &EventCounts::OnReady});
        player->onVideoTimeOutEvent.Register({&events, &EventCounts::OnTimeOut});
        Load();
        return player;
    }

    // A command message as the script command SendMessage sends it.
    void Send(const char* text, int32_t type = KestUI::UIMessageType_Command)
    {
        // The message only points to the payload, so both stay alive on this stack frame until
        // DispatchMessage returns.
        KestUI::UIMessageDataText payload{AsciiString(text)};
        KestUI::UIMessageData message;
        message.type = type;
        message.payload = &payload;
        manager->DispatchMessage(message);
    }

    ViewScript script;
    EventCounts events;
};

TEST_F(ComponentVideoPlayerTest, IsMadeByItsTypeNameAndMatchesItsDefinitionFile)
{
    KestUI::Component* made = manager->CreateByType("ComponentVideoPlayer");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetComponentType(), &KestUI::ComponentTypes::ComponentVideoPlayer);
    // Spelled out as a number so that renumbering the type fails here.
    EXPECT_EQ(KestUI::ComponentTypes::ComponentVideoPlayer.GetId(), 1056u);
    auto* player = static_cast<ComponentVideoPlayer*>(made);
    EXPECT_FLOAT_EQ(player->GetTimeOutLength(), 3.0f);
    for (const char* name : {"OnVideoError", "OnVideoFinishedLoading", "OnVideoTimeOut"})
        EXPECT_NE(made->FindEvent(AsciiString(name)), nullptr) << name;
    delete made;
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentVideoPlayer");
}

TEST_F(ComponentVideoPlayerTest, TheLaunchTakesTheRegisteredVariableElseTheIdElseFails)
{
    // An int of 0 is still a value: it opens the id "0". Only a variable that is unregistered or
    // holds an empty text falls back to the component's own id.
    Pelvane::RegisteredVarHandle<int> zero(AsciiString("vpZero"), 0);
    Pelvane::RegisteredVarHandle<AsciiString> text(AsciiString("vpText"), AsciiString("fromVariable"));
    Pelvane::RegisteredVarHandle<AsciiString> empty(AsciiString("vpEmpty"), AsciiString());
    const struct
    {
        const char* id;
        const char* variable;
        const char* opened; // null: no view, "OnVideoError"
    } cases[] = {
        {"intro", "", "intro"},
        {"intro", "vpZero", "0"},
        {"intro", "vpText", "fromVariable"},
        {"intro", "vpNobodyRegistersThis", "intro"},
        {"intro", "vpEmpty", "intro"},
        {"", "vpNobodyRegistersThis", nullptr},
        {"", "", nullptr},
    };
    for (const auto& c : cases)
    {
        // Assigned in place, so g_script and the registered handlers keep pointing at live
        // objects. No view may be alive at this point: its destructor would later take the fresh
        // count from 0 to -1.
        script = ViewScript();
        events = EventCounts();
        ComponentVideoPlayer* player = Player(c.id, c.variable);
        Send(ComponentVideoPlayer::kLaunchMessage);
        const std::string what = std::string(c.id) + "/" + c.variable;
        if (c.opened != nullptr)
        {
            ASSERT_EQ(script.opened.size(), 1u) << what;
            EXPECT_EQ(script.opened[0], c.opened) << what;
            EXPECT_EQ(player->GetState(), ComponentVideoPlayer::StateLoading) << what;
            EXPECT_EQ(events.error, 0) << what;
        }
        else
        {
            // With nothing to play, the launch must fail before any view is made, and it raises
            // the error event itself without waiting for a frame.
            EXPECT_TRUE(script.opened.empty()) << what;
            EXPECT_EQ(player->GetVideoView(), nullptr) << what;
            EXPECT_EQ(player->GetState(), ComponentVideoPlayer::StateError) << what;
            EXPECT_EQ(events.error, 1) << what;
        }
        // Deleted in each round, as a player left over would also receive the next launch message
        // and open a second view.
        delete player;
    }
}

TEST_F(ComponentVideoPlayerTest, OnlyTheTwoCommandMessagesCount)
{
    ComponentVideoPlayer* player = Player("intro");
    Send("UIMT_SomethingElse");
    // The right text under another message type must not launch; both type and text have to match.
    Send(ComponentVideoPlayer::kLaunchMessage, KestUI::UIMessageType_Update);
    EXPECT_TRUE(script.opened.empty());
    Send(ComponentVideoPlayer::kLaunchMessage);
    Send(ComponentVideoPlayer::kLaunchMessage);
    // A second launch replaces the view.
    EXPECT_EQ(script.opened.size(), 2u);
    // Two views were opened and one is alive, so the first was destroyed and not merely forgotten.
    EXPECT_EQ(script.alive, 1);
    Send(ComponentVideoPlayer::kDismissMessage);
    EXPECT_EQ(player->GetState(), ComponentVideoPlayer::StateIdle);
    EXPECT_EQ(script.alive, 0);
}

TEST_F(ComponentVideoPlayerTest, EachOutcomeRaisesItsEventOnceAndTheViewKeepsUpdating)
{
    // The third case adds another bit to the failed status, which must still count as failed. A
    // time-out of zero or less means none: those players are still loading after all 132 frames,
    // 13.2 seconds.
    const struct
    {
        int status;
        float timeOut;
        ComponentVideoPlayer::State state;
        int ready, error, timeOutEvents;
    } cases[] = {
        {EmbeddedPlayer::kStatusReady, 3.0f, ComponentVideoPlayer::StateReady, 1, 0, 0},
        {EmbeddedPlayer::kStatusFailed, 3.0f, ComponentVideoPlayer::StateError, 0, 1, 0},
        {EmbeddedPlayer::kStatusFailed | 1, 3.0f, ComponentVideoPlayer::StateError, 0, 1, 0},
        {EmbeddedPlayer::kStatusLoading, 3.0f, ComponentVideoPlayer::StateTimedOut, 0, 0, 1},
        {EmbeddedPlayer::kStatusLoading, 0.0f, ComponentVideoPlayer::StateLoading, 0, 0, 0},
        {EmbeddedPlayer::kStatusLoading, -1.0f, ComponentVideoPlayer::StateLoading, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        script = ViewScript();
        events = EventCounts();
        ComponentVideoPlayer* player = Player("intro");
        player->SetTimeOutLength(c.timeOut);
        Send(ComponentVideoPlayer::kLaunchMessage);
        // 2.9 s of frames: nothing has happened yet.
        for (int i = 0; i < 29; ++i)
            Frame(0.1f);
        EXPECT_EQ(player->GetState(), ComponentVideoPlayer::StateLoading);
        EXPECT_EQ(events.ready + events.error + events.timeOut, 0);
        // Changed only now, so the 29 frames above ran with a loading view, just short of the 3
        // second limit.
        script.status = c.status;
        // 3.2 s: the view's status, or the time-out, decides.
        for (int i = 0; i < 3; ++i)
            Frame(0.1f);
        // Ten more seconds in the final state: an event raised again on each frame, or a time-out
        // after the outcome, would show in the counts.
        for (int i = 0; i < 100; ++i)
            Frame(0.1f);
        const std::string what = std::to_string(c.status) + " after " + std::to_string(c.timeOut);
        EXPECT_EQ(player->GetState(), c.state) << what;
        EXPECT_EQ(events.ready, c.ready) << what;
        EXPECT_EQ(events.error, c.error) << what;
        EXPECT_EQ(events.timeOut, c.timeOutEvents) << what;
        // 29 + 3 + 100 frames, one update each: the view goes on being updated after a success, a
        // failure or a time-out.
        EXPECT_EQ(script.updates, 132) << what;
        EXPECT_EQ(script.alive, 1) << what;
        delete player;
    }
}

TEST_F(ComponentVideoPlayerTest, TheViewFollowsTheRectangleOnceReadyAndHidesAboveTheScreen)
{
    ComponentVideoPlayer* player = Player("intro");
    Send(ComponentVideoPlayer::kLaunchMessage);
    Frame();
    player->Draw(0);
    // While the video loads, drawing must not place the view yet.
    EXPECT_EQ(script.frames, 0);
    script.status = EmbeddedPlayer::kStatusReady;
    Frame();
    player->Draw(0);
    player->Draw(0);
    // Two draws with an unchanged rectangle give one SetFrame call; the view is told only of
    // changes.
    EXPECT_EQ(script.frames, 1);
    EXPECT_EQ(script.lastX, 100);
    EXPECT_EQ(script.lastY, 200);
    EXPECT_EQ(script.lastWidth, 320u);
    EXPECT_EQ(script.lastHeight, 180u);

    // The counts run on from the single SetFrame above. The rectangle is 180 high, so at -179 its
    // bottom is at 1 and it is placed, while at -180 the bottom is at 0 and it is hidden. Coming
    // back to 10 takes just another SetFrame, with no separate call to show the view.
    const struct
    {
        float y;
        int frames;
        int hides;
    } cases[] = {
        {-179.0f, 2, 0}, // one row still on screen
        {-180.0f, 2, 1}, // wholly above the top
        {-500.0f, 2, 2},
        {10.0f, 3, 2},
    };
    for (const auto& c : cases)
    {
        player->SetPosition(Pelvane::Vector3{100, c.y, 0});
        Frame();
        player->Draw(0);
        EXPECT_EQ(script.frames, c.frames) << c.y;
        EXPECT_EQ(script.hides, c.hides) << c.y;
    }
}

// Pixels: the UI drawn into a framebuffer of the viewport's size.
class ComponentVideoPlayerPixelTest : public ComponentVideoPlayerTest
{
protected:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    void SetUp() override
    {
        ComponentVideoPlayerTest::SetUp();
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        // No pixels are passed: this only allocates the storage that the UI is drawn into.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, kWidth, kHeight);
        Pelvane::RenderDeviceGLES& device = Pelvane::RenderDeviceGLES::GetInstance();
        // With depth test and culling off, what shows depends on drawing order alone, not on depth
        // or on which way a triangle winds.
        device.SetDepthTest(false);
        device.SetCullMode(Pelvane::CullNone);

        // The clip's frame 77 as the view's picture, top row first.
        std::vector<uint8_t> rgb(ClipCode::kWidth * ClipCode::kHeight * 3);
        ClipCode::DrawFrame(77, rgb.data());
        std::vector<uint8_t> rgba;
        // The clip code writes three bytes per pixel and the texture takes four, so an opaque
        // alpha is added to each.
        for (size_t i = 0; i < rgb.size(); i += 3)
            rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
        glGenTextures(1, &picture);
        glBindTexture(GL_TEXTURE_2D, picture);
        // The default minifying filter needs mipmaps, and without them the texture would be
        // incomplete and sample as black. Clamping is what GLES2 demands of textures whose sides
        // are not powers of two.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, ClipCode::kWidth, ClipCode::kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        // Set once here, so a pixel test must not reset the script as the other tests do, or the
        // view would have no picture.
        script.texture = picture;
    }

    void TearDown() override
    {
        // The framebuffer is unbound before it is deleted, and the GL objects go before the base
        // is torn down, in the reverse order of SetUp().
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &colour);
        glDeleteTextures(1, &picture);
        ComponentVideoPlayerTest::TearDown();
        Pelvane::ShaderManager::GetInstance().UnbindProgram();
    }

    // Updates before it draws, so a status the test has just changed is already in effect in the
    // pixels read back. The new pixels replace the old buffer, so a pointer from At() must not be
    // used after the next call.
    void DrawFrame()
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        Frame();
        manager->DrawLayer(layer, 0, false, false);
        pixels = gl->ReadPixels(0, 0, kWidth, kHeight);
    }

    // RGBA of the pixel at a UI point (y down).
    const uint8_t* At(int x, int y) const { return &pixels[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4]; }

    // The code the rectangle (left, top, width, height in UI units) shows.
    int CodeIn(int left, int top, int width, int height) const
    {
        // For the rectangle at 100, 200 of 320 x 180, the top row is row 767 - 200 = 567 in
        // memory. Going back 179 rows gives 388, the rectangle's bottom row, which is the lowest
        // address and so where reading starts.
        const uint8_t* topLeft = At(left, top);
        // Rows go up in memory: from the top-left pixel, a row down is a
        // row back.
        return ClipCode::Read(topLeft - static_cast<size_t>(height - 1) * kWidth * 4, width, height, kWidth, false);
    }

    // Each test takes this from its player before drawing, as DrawFrame() draws this one layer
    // only.
    int32_t layer = 0;
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint picture = 0;
    std::vector<uint8_t> pixels;
};

TEST_F(ComponentVideoPlayerPixelTest, TheOutlineShowsWhileLoadingAndThePictureCoversTheRectangleWhenReady)
{
    layer = Player("intro")->GetLayer();
    Send(ComponentVideoPlayer::kLaunchMessage);
    DrawFrame();
    // Loading: the red outline on the rectangle's edge, nothing inside.
    const uint8_t* edge = At(200, 200);
    // The bounds are loose, asking for clearly red rather than an exact shade. The point lies on
    // the top edge, y = 200, between x = 100 and 420.
    EXPECT_GT(edge[0], 200);
    EXPECT_LT(edge[1], 60);
    // The middle of the rectangle: 100 + 320 / 2 and 200 + 180 / 2.
    EXPECT_LT(At(260, 290)[0], 30);
    EXPECT_EQ(CodeIn(100, 200, 320, 180), -1);

    script.status = EmbeddedPlayer::kStatusReady;
    DrawFrame();
    // Ready: the picture the right way up over the whole rectangle.
    EXPECT_EQ(CodeIn(100, 200, 320, 180), 77);
    // Four pixels outside the left edge at 100 and the right edge at 420, so a picture drawn too
    // wide is caught.
    EXPECT_LT(At(96, 290)[0], 30);
    EXPECT_LT(At(424, 290)[0], 30);

    // Dismissed: nothing but the outline again.
    Send(ComponentVideoPlayer::kDismissMessage);
    DrawFrame();
    // The script still reports ready and still has its texture, so the picture is gone because the
    // player dropped the view.
    EXPECT_EQ(CodeIn(100, 200, 320, 180), -1);
}

// A video that failed leaves the screen's message alone: no red frame.
TEST_F(ComponentVideoPlayerPixelTest, AFailedVideoDrawsNoOutline)
{
    layer = Player("intro")->GetLayer();
    Send(ComponentVideoPlayer::kLaunchMessage);
    script.status = EmbeddedPlayer::kStatusFailed;
    // Drawn twice, so the pixels checked come from a frame that began after the failure had been
    // reported.
    DrawFrame();
    DrawFrame();
    const uint8_t* edge = At(200, 200);
    // The same point that is red while a video loads.
    EXPECT_LT(edge[0], 30);
    // The view has a texture to offer here too, but a failed player must not draw it.
    EXPECT_EQ(CodeIn(100, 200, 320, 180), -1);
}

} // namespace
