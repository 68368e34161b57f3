/*
 * Checks the OpenGL ES 2 render device by drawing and reading pixels back, by querying GL's state
 * directly and by asking the device's own getters. Many cases share the singleton device held by
 * the fixture, while those that change its view, filters or wrap modes build a local device
 * instead. State set on the shared device outlives the frame, so several cases put the alpha test
 * or the blend state back before they end. Each frame opens with BeginFrame and closes with
 * EndScene and then EndFrame, and much of what is checked is how state set before, inside or after
 * that bracket behaves. The last cases cover the list of resources told of a lost context, and the
 * display traits taken from the platform.
 */
#include "Render/RenderTestSupport.h"
#include "support/Graphics/TestTexture.h"

#include "Core/Memory/SmartPtr.h"
#include "Core/Shell/Device.h"
#include "Platform/Shell/DeviceLinux.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDeviceFrameRenderer.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Device/RenderResource.h"
#include "Render/Device/ShaderManager.h"

#include <cmath>

using namespace Pelvane;

namespace
{

using Pixel = std::array<uint8_t, 4>;

// A GL view of a fixed size that records what it was asked for.
class FakeView : public IGLView
{
public:
    FakeView(int32_t w, int32_t h) : width(w), height(h) {}
    int32_t GetFramebufferWidth() const override { return width; }
    int32_t GetFramebufferHeight() const override { return height; }
    void CreateCustomFrameBuffer(int32_t w, int32_t h) override
    {
        // The request is recorded but the reported size stays as it was, so a test can tell the
        // size the device asked for from the size it reads back.
        askedWidth = w;
        askedHeight = h;
    }
    // Non-zero, so a device that reports 7 must have got it from this view and not from GL's usual
    // default of 0.
    uint32_t GetDefaultFramebuffer() const override { return 7; }

    int32_t width, height;
    int32_t askedWidth = 0, askedHeight = 0;
};

// The first value of a GL state; room for the longest answer, since some
// (the viewport, the colour mask) are several values.
GLint GetInt(GLenum name)
{
    // Zero-filled because GL writes nothing for a name it rejects; the answer is then 0 instead of
    // an indeterminate value.
    GLint values[16] = {};
    glGetIntegerv(name, values);
    return values[0];
}

class RenderDeviceTest : public RenderTest
{
protected:
    void BeginFrame(const Colour& clear)
    {
        // The colour has to be in place first, because the clear happens inside BeginFrame.
        device.SetClearColour(clear);
        device.BeginFrame();
    }
    void EndFrame()
    {
        // Until EndScene has run, a further BeginFrame neither clears nor changes GL's viewport,
        // so a frame left open would spoil the next one.
        device.EndScene();
        device.EndFrame();
    }

    RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
};

} // namespace

TEST_F(RenderDeviceTest, BeginFrameClearsToTheClearColour)
{
    // The packed value has alpha in its top byte: FF, then C8 = 200, 28 = 40 and 0A = 10.
    BeginFrame(Colour::FromPacked(0xFFC8280A)); // r 200, g 40, b 10
    EXPECT_EQ(gl->ReadPixel(0, 0), (Pixel{200, 40, 10, 255}));
    EXPECT_EQ(gl->ReadPixel(63, 63), (Pixel{200, 40, 10, 255}));
    EndFrame();
}

TEST_F(RenderDeviceTest, InitialiseMakesNoCallThatGLES2Rejects)
{
    // glGetError hands back and resets one recorded error per call, so it takes a loop to be sure
    // that none from earlier work is left to be blamed on Initialise.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    device.Initialise(0, 0, 0);
    // GL holds an error until it is read, so this single check covers all the calls made by
    // Initialise.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(GetInt(GL_CULL_FACE_MODE), GL_BACK);
    // GL itself starts with ONE and ZERO as blend factors, so these two values come from the
    // device. GL_BACK above is also GL's own default.
    EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(GetInt(GL_BLEND_DST_ALPHA), GL_ONE_MINUS_SRC_ALPHA);

    ShaderManager& shaders = ShaderManager::GetInstance();
    EXPECT_NE(shaders.FindProgram(RenderDeviceGLES::ProgramUnlit), nullptr);
    // Program numbers have gaps: nothing is registered under 1, and the lookup answers null
    // instead of falling back to another program.
    EXPECT_EQ(shaders.FindProgram(1), nullptr);
    EXPECT_NE(shaders.FindProgram(RenderDeviceGLES::ProgramUnlitNoTexture), nullptr);
    EXPECT_NE(shaders.FindProgram(RenderDeviceGLES::ProgramSimple2D), nullptr);
}

// The untextured program (number 2) draws a rectangle exactly where the
// pixel projection puts it, tinted by the device colour.
TEST_F(RenderDeviceTest, QuadThroughTheUntexturedProgramCoversItsPixels)
{
    struct Case
    {
        Colour vertex;
        Colour tint;
        Pixel expected;
    };
    // The expected colour is vertex times tint, channel by channel: white by red leaves {255, 0,
    // 0}. The last case has three different channels (80 = 128, 40 = 64, FF = 255), so swapped
    // channels would show.
    const Case cases[] = {
        {Colour::Green, Colour::White, {0, 255, 0, 255}},
        {Colour::White, Colour::Red, {255, 0, 0, 255}},
        {Colour::FromPacked(0xFF8040FF), Colour::White, {128, 64, 255, 255}},
    };
    ShaderManager& shaders = ShaderManager::GetInstance();
    for (const Case& c : cases)
    {
        BeginFrame(Colour::Black);
        device.SetColour(c.tint);
        shaders.UseProgram(RenderDeviceGLES::ProgramUnlitNoTexture);
        // GetCurrentProgram is read after UseProgram, so the state goes to the program just
        // selected; the tint is already set on the device by then.
        shaders.UploadState(shaders.GetCurrentProgram(), false);
        DrawRect(16, 16, 48, 40, c.vertex);
        // The far edges are exclusive. From 16,16 to 48,40 the last covered pixel is 47,39, so
        // column 48, row 40 and column 15 must still show the black clear.
        EXPECT_EQ(gl->ReadPixel(16, 16), c.expected);
        EXPECT_EQ(gl->ReadPixel(47, 39), c.expected);
        EXPECT_EQ(gl->ReadPixel(30, 30), c.expected);
        EXPECT_EQ(gl->ReadPixel(15, 16), (Pixel{0, 0, 0, 255}));
        EXPECT_EQ(gl->ReadPixel(48, 39), (Pixel{0, 0, 0, 255}));
        EXPECT_EQ(gl->ReadPixel(47, 40), (Pixel{0, 0, 0, 255}));
        EndFrame();
        shaders.UnbindProgram();
    }
}

// Translation sits in the last row: a world matrix with 8 in element 12
// moves the rectangle 8 pixels right.
TEST_F(RenderDeviceTest, WorldTranslationMovesTheQuad)
{
    ShaderManager& shaders = ShaderManager::GetInstance();
    Matrix4 world = Matrix4::Identity();
    world.m[12] = 8.0f;
    // Set before the frame opens and expected to apply to the draw inside it, so BeginFrame must
    // leave the world matrix alone.
    shaders.SetWorldMatrix(world);
    BeginFrame(Colour::Black);
    shaders.UseProgram(RenderDeviceGLES::ProgramUnlitNoTexture);
    DrawRect(0, 0, 8, 8, Colour::Blue);
    // Columns 0 to 7 become 8 to 15: 7 is now background, 8 and 15 are the edges of the moved
    // rectangle, and 16 is background again.
    EXPECT_EQ(gl->ReadPixel(7, 4), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(gl->ReadPixel(8, 4), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(gl->ReadPixel(15, 4), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(gl->ReadPixel(16, 4), (Pixel{0, 0, 0, 255}));
    EndFrame();
}

// The alpha test is drawn by the programs: fragments that fail it leave the
// clear colour behind, whether drawn through the untextured program itself
// or through the unlit program the device picks for its alpha test now
// (without the test while every fragment passes).
TEST_F(RenderDeviceTest, AlphaTestDiscardsInTheShader)
{
    struct Case
    {
        bool test;
        uint32_t func;
        uint32_t ref;
        bool drawn;
    };
    // Each fragment has alpha 100. Greater fails against 200 and passes against 50; equal passes
    // at 100 and fails at 101, so the comparison must be exact to one step of 255. In the first
    // case the test is off, so a comparison that would fail does not matter.
    const Case cases[] = {
        {false, CompareGreater, 200, true},
        {true, CompareGreater, 200, false},
        {true, CompareGreater, 50, true},
        {true, CompareLess, 200, true},
        {true, CompareNever, 0, false},
        {true, CompareEqual, 100, true},
        {true, CompareEqual, 101, false},
        {true, 9, 50, true},   // out of range: greater
        {true, 9, 200, false},
    };
    ShaderManager& shaders = ShaderManager::GetInstance();
    for (const Case& c : cases)
    {
        // Both calls come before the program is chosen, because GetUnlitProgram decides from the
        // alpha state at the time it is asked.
        device.SetAlphaTest(c.test);
        device.SetAlphaFunc(c.func, c.ref);
        for (const bool picked : {false, true})
        {
            BeginFrame(Colour::Black);
            shaders.UseProgram(picked ? device.GetUnlitProgram(false) : RenderDeviceGLES::ProgramUnlitNoTexture);
            DrawRect(0, 0, 64, 64, Colour::FromPacked(0x64FFFFFF)); // alpha 100
            const Pixel pixel = gl->ReadPixel(32, 32);
            // Red alone tells the outcome, as the quad is white on black: 255 when drawn, 0 when
            // discarded. This relies on blending being off; with source-alpha blending a drawn
            // pixel would come out near 100 and fail.
            EXPECT_EQ(pixel[0] == 255, c.drawn) << "func " << c.func << " ref " << c.ref << " picked " << picked;
            EndFrame();
            shaders.UnbindProgram();
        }
    }
    // The device is shared, so a test left on could discard fragments in later cases.
    device.SetAlphaTest(false);
}

TEST_F(RenderDeviceTest, UnlitProgramWithoutTheAlphaTestWhileEveryFragmentPasses)
{
    // Two separate conditions make the test needless: it is switched off, or its comparison is
    // "always". "Never" still needs the testing program, since something has to discard the
    // fragments.
    const struct
    {
        bool test;
        uint32_t func;
        bool withoutTest;
    } cases[] = {
        {false, CompareGreater, true},
        {true, CompareAlways, true},
        {true, CompareGreater, false},
        {true, CompareNever, false},
    };
    for (const auto& c : cases)
    {
        device.SetAlphaTest(c.test);
        device.SetAlphaFunc(c.func, 128);
        for (const bool textured : {false, true})
        {
            const int32_t fixed = textured ? RenderDeviceGLES::ProgramUnlit : RenderDeviceGLES::ProgramUnlitNoTexture;
            const int32_t picked = device.GetUnlitProgram(textured);
            // The constants name the programs that contain the test, so a different number means
            // that the device chose the variant without it.
            EXPECT_EQ(picked != fixed, c.withoutTest) << "func " << c.func << " textured " << textured;
            const ShaderProgram* program = ShaderManager::GetInstance().FindProgram(picked);
            ASSERT_NE(program, nullptr);
            // GL reports location -1 for a uniform the linked program does not use, so -1 shows
            // that this program makes no alpha comparison at all.
            EXPECT_EQ(program->locations[LocationAlphaFunc] == -1, c.withoutTest);
        }
    }
    device.SetAlphaTest(false);
}

TEST_F(RenderDeviceTest, AlphaReferenceAboveRangeIsHeld)
{
    // 255 is the highest alpha an 8-bit channel holds. With 1000 kept as it is, "greater or equal"
    // could not pass for any fragment, opaque ones included.
    device.SetAlphaFunc(CompareGreaterEqual, 1000);
    EXPECT_EQ(device.GetAlphaRef(), 255u);
    EXPECT_EQ(device.GetAlphaFunc(), static_cast<uint32_t>(CompareGreaterEqual));
    device.SetAlphaTest(true);
    EXPECT_TRUE(device.GetAlphaTest());
    // OpenGL ES 2 has no fixed alpha test, so passing this state on to glEnable would raise an
    // error here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // An opaque fragment still passes "greater or equal 255".
    ShaderManager& shaders = ShaderManager::GetInstance();
    BeginFrame(Colour::Black);
    shaders.UseProgram(RenderDeviceGLES::ProgramUnlitNoTexture);
    DrawRect(0, 0, 64, 64, Colour::White);
    EXPECT_EQ(gl->ReadPixel(5, 5), (Pixel{255, 255, 255, 255}));
    EndFrame();
}

TEST_F(RenderDeviceTest, MirrorsAgreeWithGL)
{
    // glClear obeys the depth mask, so with writes left off the frame would start with the old
    // depth values.
    device.SetDepthWrite(false);
    EXPECT_EQ(GetInt(GL_DEPTH_WRITEMASK), GL_FALSE);
    BeginFrame(Colour::Black); // turns depth writes on to clear
    EXPECT_TRUE(device.GetDepthWrite());
    EXPECT_EQ(GetInt(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_EQ(device.GetDepthFunc(), static_cast<uint32_t>(CompareLessEqual));
    EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_LEQUAL);
    EndFrame();

    // An unknown comparison is stored as given while GL receives GL_LESS, so here the getter and
    // GL deliberately hold different things.
    device.SetDepthFunc(9);
    EXPECT_EQ(device.GetDepthFunc(), 9u);
    EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_LESS);
    device.SetDepthFunc(CompareGreaterEqual);
    EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_GEQUAL);

    device.SetCullMode(CullClockwiseFront);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(GetInt(GL_FRONT_FACE), GL_CW);
    // An unknown cull mode is dropped altogether: the getter and GL both keep the previous mode,
    // unlike the depth comparison above.
    device.SetCullMode(3);
    EXPECT_EQ(device.GetCullMode(), static_cast<uint32_t>(CullClockwiseFront));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    device.SetCullMode(CullCounterClockwiseFront);
    EXPECT_EQ(GetInt(GL_FRONT_FACE), GL_CCW);
    device.SetCullMode(CullNone);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));

    // Uncached: every call reaches GL even when the mirror already agrees.
    device.SetDepthTest(true);
    glDisable(GL_DEPTH_TEST);
    device.SetDepthTest(true);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    device.SetDepthTest(false);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

// Blend factors and the blend switch are cached: an unchanged value does not
// reach GL (shown by changing GL behind the device's back).
TEST_F(RenderDeviceTest, BlendStateSkipsUnchangedCalls)
{
    device.SetBlend(BlendOne, BlendZero);
    EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(GetInt(GL_BLEND_DST_ALPHA), GL_ZERO);
    glBlendFunc(GL_DST_COLOR, GL_DST_COLOR);
    device.SetBlend(BlendOne, BlendZero);
    EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_DST_COLOR);

    // These factors differ from the cached ones, so the call does reach GL and also ends the
    // mismatch made above. Factor 12 lies past the table: GL gets GL_ZERO while the getter still
    // answers 12.
    device.SetBlendSeparate(BlendSrcAlpha, BlendOneMinusSrcAlpha, BlendOne, 12);
    EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(GetInt(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(GetInt(GL_BLEND_SRC_ALPHA), GL_ONE);
    EXPECT_EQ(GetInt(GL_BLEND_DST_ALPHA), GL_ZERO);
    EXPECT_EQ(device.GetBlendDstAlpha(), 12u);

    device.SetBlendEnabled(true);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    glDisable(GL_BLEND);
    device.SetBlendEnabled(true);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // The cache still says "on" although GL is off; switching off through the device brings the
    // two together again.
    device.SetBlendEnabled(false);
    device.SetBlend(BlendSrcAlpha, BlendOneMinusSrcAlpha);
}

TEST_F(RenderDeviceTest, TranslationTables)
{
    EXPECT_EQ(device.TranslateBlendFactor(0), static_cast<uint32_t>(GL_ZERO));
    EXPECT_EQ(device.TranslateBlendFactor(1), static_cast<uint32_t>(GL_ZERO));
    EXPECT_EQ(device.TranslateBlendFactor(6), static_cast<uint32_t>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(device.TranslateBlendFactor(11), static_cast<uint32_t>(GL_SRC_ALPHA_SATURATE));
    // Index 11 is the last blend factor; past it the answer is GL_ZERO, which 0 and 1 give as
    // well. The alpha comparison has a different fallback: 8 is one past "always" and gives
    // GL_GREATER.
    EXPECT_EQ(device.TranslateBlendFactor(12), static_cast<uint32_t>(GL_ZERO));
    EXPECT_EQ(RenderDeviceGLES::TranslateDepthFunc(0), static_cast<uint32_t>(GL_NEVER));
    EXPECT_EQ(RenderDeviceGLES::TranslateDepthFunc(7), static_cast<uint32_t>(GL_ALWAYS));
    EXPECT_EQ(RenderDeviceGLES::TranslateAlphaFunc(8), static_cast<uint32_t>(GL_GREATER));
    EXPECT_EQ(device.TranslateValueA(13), 13u);
    EXPECT_EQ(device.TranslateValueB(14), 1u);

    RenderDeviceGLES local;
    EXPECT_EQ(local.GetMinFilterGL(), static_cast<uint32_t>(GL_LINEAR_MIPMAP_NEAREST));
    // The getters translate the fields at the time of the call, so writing the fields is enough. A
    // local device keeps these values away from the shared one.
    local.minFilter = 6;
    EXPECT_EQ(local.GetMinFilterGL(), static_cast<uint32_t>(GL_LINEAR));
    local.magFilter = 0;
    EXPECT_EQ(local.GetMagFilterGL(), static_cast<uint32_t>(GL_NEAREST));
}

TEST_F(RenderDeviceTest, WrapModesReachOnlyTheBoundTexture)
{
    auto wrapOf = [](Pelvane::Texture& texture, GLenum axis) {
        // Binds through GL and not through the texture's own Bind, so the query also works after
        // Unbind has made the engine forget the texture.
        glBindTexture(GL_TEXTURE_2D, texture.glName);
        GLint wrap = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, axis, &wrap);
        return wrap;
    };
    Pelvane::SmartPtr<TestTexture> texture(new TestTexture());
    RenderDeviceGLES local;
    texture->Bind();
    // The second argument is the mode, and 0 means repeat. The T call passes a different first
    // argument and still reaches the same bound texture.
    local.SetWrapS(0, 0);
    local.SetWrapT(1, 0);
    EXPECT_EQ(wrapOf(*texture, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(wrapOf(*texture, GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_EQ(texture->wrapS, 0u);

    // Modes outside the table are recorded only.
    local.SetWrapS(0, 2);
    EXPECT_EQ(wrapOf(*texture, GL_TEXTURE_WRAP_S), GL_REPEAT);
    // The recorded mode and the texture now differ: the field holds 2, which translates to clamp,
    // while the texture still repeats.
    EXPECT_EQ(local.wrapS, 2u);
    EXPECT_EQ(local.GetWrapSGL(), static_cast<uint32_t>(GL_CLAMP_TO_EDGE));

    // Once unbound, GL still has the texture bound, but a new mode is only
    // recorded for later uploads: the texture keeps its repeat.
    Pelvane::Texture::Unbind(0);
    local.SetWrapS(0, 1);
    local.SetWrapT(0, 1);
    EXPECT_EQ(wrapOf(*texture, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(wrapOf(*texture, GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_EQ(local.GetWrapTGL(), static_cast<uint32_t>(GL_CLAMP_TO_EDGE));
}

TEST_F(RenderDeviceTest, ViewportFollowsTheViewAndTheOrientation)
{
    FakeView view(100, 50);
    RenderDeviceGLES local;
    local.SetGLView(&view);
    EXPECT_EQ(local.GetDefaultFramebuffer(), 7u);

    // The first pair spans the height and the second the width: 480 - 0 high and 320 - 0 wide, so
    // the view is asked for 320 by 480 and the aspect is 320 / 480.
    local.SetViewport(0, 480, 0, 320);
    EXPECT_EQ(view.askedWidth, 320);
    EXPECT_EQ(view.askedHeight, 480);
    EXPECT_FLOAT_EQ(local.GetAspect(), 320.0f / 480.0f);

    local.BeginFrame(); // replaces the rectangle with the framebuffer's size
    EXPECT_EQ(local.GetViewWidth(), 100);
    EXPECT_EQ(local.GetViewHeight(), 50);
    EXPECT_EQ(GetInt(GL_VIEWPORT), 0);
    GLint rect[4] = {};
    glGetIntegerv(GL_VIEWPORT, rect);
    EXPECT_EQ(rect[2], 100);
    EXPECT_EQ(rect[3], 50);

    // A second BeginFrame before EndScene recomputes the rectangle only.
    local.orientation.m[1] = -1.0f;
    local.BeginFrame();
    EXPECT_EQ(local.GetViewWidth(), 50);
    EXPECT_EQ(local.GetViewHeight(), 100);
    glGetIntegerv(GL_VIEWPORT, rect);
    EXPECT_EQ(rect[2], 100);
    local.EndScene();
    // Two BeginFrame calls are matched by two EndFrame calls but a single EndScene. The next
    // BeginFrame then starts a fresh frame and hands the swapped size to GL.
    local.EndFrame();
    local.EndFrame();

    local.BeginFrame();
    glGetIntegerv(GL_VIEWPORT, rect);
    EXPECT_EQ(rect[2], 50);
    EXPECT_EQ(rect[3], 100);
    local.EndScene();
    local.EndFrame();
    // The viewport belongs to the GL context and not to the local device, so it would stay at the
    // fake view's size for later cases.
    glViewport(0, 0, gl->GetFramebufferWidth(), gl->GetFramebufferHeight());
}

TEST_F(RenderDeviceTest, SecondBeginFrameDoesNotClearAgain)
{
    BeginFrame(Colour::Red);
    // Blue becomes the clear colour but no clear follows, so what was drawn since the first call
    // survives; the pixel stays red.
    BeginFrame(Colour::Blue);
    EXPECT_EQ(gl->ReadPixel(3, 3), (Pixel{255, 0, 0, 255}));
    device.EndScene();
    device.EndFrame();
    device.EndFrame();
}

TEST_F(RenderDeviceTest, EmptyViewportHasTheDefaultAspect)
{
    FakeView view(0, 0);
    RenderDeviceGLES local;
    local.SetGLView(&view);
    EXPECT_FLOAT_EQ(local.GetAspect(), 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(local.GetInverseAspect(), 3.0f / 4.0f);
    // Here 200 / 0 would give infinity, which would spread into any projection built from it; the
    // default aspect is used instead.
    local.SetViewport(0, 0, 0, 200); // zero height
    EXPECT_TRUE(std::isfinite(local.GetAspect()));
    EXPECT_FLOAT_EQ(local.GetAspect(), local.GetDefaultAspect());
    local.SetSize(200, 100);
    EXPECT_FLOAT_EQ(local.GetAspect(), 2.0f);
    EXPECT_FLOAT_EQ(local.GetInverseAspect(), 0.5f);
    EXPECT_EQ(local.GetScreenWidth(), 200);
}

TEST_F(RenderDeviceTest, SceneVectorIsFrozenDuringAFrame)
{
    RenderDeviceGLES local;
    const float inFrame[3] = {1, 2, 100};
    const float outside[3] = {4, 5, 6};
    local.BeginFrame();
    local.SetSceneVector(inFrame);
    // The third component is not the 100 just passed in: a call inside the frame is dropped, not
    // kept for later. After EndFrame the setter works again.
    EXPECT_EQ(local.GetSceneVector()[2], -5.0f);
    local.EndScene();
    local.EndFrame();
    local.SetSceneVector(outside);
    EXPECT_EQ(local.GetSceneVector()[0], 4.0f);
}

TEST(RenderResource, DestroyingUnlinksFromAnywhereInTheList)
{
    struct Resource : RenderResource
    {
        void OnResourceLost() override {}
        void OnResourceRestored() override {}
    };
    // Other resources may already be registered, so the list is expected to return to this head
    // and not to null.
    RenderResource* before = RenderResource::GetHead();
    auto* a = new Resource;
    auto* b = new Resource;
    auto* c = new Resource;
    // Construction links at the front, giving c, b, a and then the earlier head. Deleting b tests
    // the middle, c the head, and a the link back to what was there before.
    EXPECT_EQ(RenderResource::GetHead(), c);
    EXPECT_EQ(c->GetNext(), b);
    delete b;
    EXPECT_EQ(c->GetNext(), a);
    delete c;
    EXPECT_EQ(RenderResource::GetHead(), a);
    delete a;
    EXPECT_EQ(RenderResource::GetHead(), before);
}

// With a context current, as when a shell closes one and opens the next.
TEST_F(RenderDeviceTest, ContextLossReachesEachLiveResourceOnceAndNoneDestroyedOnTheWay)
{
    struct Resource : RenderResource
    {
        int lost = 0;
        int restored = 0;
        Resource* victim = nullptr; // destroyed by this one's loss
        bool makeOne = false;       // makes a resource during its loss
        Resource* made = nullptr;
        void OnResourceLost() override
        {
            ++lost;
            if (victim != nullptr)
            {
                // The victim is the next entry in the list, because it was made just before its
                // killer. A walk that saved its next pointer before calling this handler would go
                // on into freed memory.
                delete victim;
                victim = nullptr;
            }
            if (makeOne && made == nullptr)
                made = new Resource;
        }
        void OnResourceRestored() override { ++restored; }
    };
    // The list runs from the newest, so the later ones are reached first.
    auto* first = new Resource;
    auto* doomed = new Resource;
    auto* killer = new Resource;
    // The order is killer, doomed, first: doomed must vanish before its turn, and first must still
    // be reached, exactly once.
    killer->victim = doomed;
    killer->makeOne = true;

    RenderResource::LoseAll();
    EXPECT_EQ(killer->lost, 1);
    EXPECT_EQ(first->lost, 1);
    ASSERT_NE(killer->made, nullptr);
    // The new resource is linked at the front, behind the point the walk has reached, so it hears
    // of no loss.
    EXPECT_EQ(killer->made->lost, 0); // made for the new state
    RenderResource::RestoreAll();
    EXPECT_EQ(killer->restored, 1);
    EXPECT_EQ(first->restored, 1);
    // RestoreAll does reach it, so a handler has to cope with a restore that had no loss before
    // it.
    EXPECT_EQ(killer->made->restored, 1);

    // Goes first because the only pointer to it is inside the killer. The doomed one was already
    // deleted during the loss.
    delete killer->made;
    delete killer;
    delete first;
}

TEST_F(RenderDeviceTest, DisplayTraitsComeFromTheDeviceInformation)
{
    struct Case
    {
        const char* model;
        const char* deviceClass;
        bool dense, retina;
        uint32_t deviceClassCode;
    };
    // A dense display alone does not make a tablet retina: iPad2,5 is dense and still answers
    // false. For the same phone model the answer follows the density flag. The class code is 4 for
    // a tablet and 2 for a phone.
    const Case cases[] = {
        {"iPad3,1", "tablet", true, true, 4},
        {"iPad2,5", "tablet", true, false, 4},
        {"iPhone4,1", "phone", false, false, 2},
        {"iPhone4,1", "phone", true, true, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.model);
        DeviceLinux platform("", c.model, c.deviceClass);
        platform.SetHighDensityDisplay(c.dense);
        // Registered before the device is built, so that its traits can come from this platform.
        Device::SetPlatform(&platform);
        {
            // The inner scope destroys the renderer and then the device while the platform is
            // still registered.
            RenderDeviceGLES local;
            RenderDeviceFrameRenderer renderer(local);
            EXPECT_EQ(local.IsRetina(), c.retina);
            EXPECT_EQ(local.GetDeviceClass(), c.deviceClassCode);
        }
        // The platform lives on the stack of this loop pass, so the global pointer must be cleared
        // before it goes out of scope.
        Device::SetPlatform(nullptr);
    }
}
