// The game task's render entry and the scene's own layers: the play-field
// background, the screen flash, the bomb explosion whiteout and the start-up
// logo.
//
// GameTask::Render draws the whole game screen in one fixed order of passes
// and camera modes: background and UI layer 0; the game objects; particles,
// juice splats, fruit, trail flashes, blasts, fruit rays, slice flashes and
// blade trails between the HUD list's masked passes; the flash and the
// whiteout; the last UI layers and the logo. The later parts draw through
// the hooks table, the UI and the wave indicator through the session
// services. With the collision debug drawing at level 2 the session's scene
// of debug spheres follows the game objects. Every camera switch is traced
// as ("camera", mode).
//
// Sections: helpers; GameTask::Render; DrawBackground; DrawFlash and
// DrawExplosion; DrawLogoSplash.
#include "Game/Session/Core/GameTask.h"

#include "Game/Session/Core/CollisionDebug.h"
#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTexture.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Hud/HudHooks.h"
#include "Game/Session/Objects/ObjectManager.h"

#include "Core/Math/BinaryAngle.h"
#include "Core/Math/Matrix4.h"
#include "Render/Device/RenderDevice.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Render/Models/MeshVertex.h"

#include <algorithm>
#include <cstdint>

using Pelvane::Colour;
using Pelvane::MeshVertex;
using Pelvane::RenderDevice;
using Pelvane::RenderTransforms;
using Pelvane::SmartPtr;
using Pelvane::Texture;

namespace
{

// The draw passes of the HUD control list.
constexpr uint32_t kHudBehindObjects = 0x40;
constexpr uint32_t kHudOverSplats = 0x80;
constexpr uint32_t kHudScreen = 0x01;
constexpr uint32_t kHudVersusLeft = 0x02;
constexpr uint32_t kHudVersusRight = 0x04;
constexpr uint32_t kHudIndicator = 0x08;
constexpr uint32_t kHudPlayerOne = 0x10;
constexpr uint32_t kHudPlayerTwo = 0x20;
constexpr uint32_t kHudBeforeFlash = 0x400;
constexpr uint32_t kHudBeforeExplosion = 0x100;
constexpr uint32_t kHudAfterExplosion = 0x200;
constexpr uint32_t kHudTop = 0x800;

// The parameters every UI layer is drawn with.
constexpr float kUiLayerA = 0.4f;
constexpr float kUiLayerB = 0.3f;

// The light sits above the pointer.
constexpr float kLightHeight = 100.0f;

// The flash grows until this much of its time is left, to this size.
constexpr float kFlashGrowthEnd = 0.4f;
constexpr float kFlashMaxSize = 15000.0f;
// The whiteout grows between these explosion times, to this size.
constexpr float kWhiteoutStart = GameTaskState::kStartedExplosionTime;
constexpr float kWhiteoutFull = 1.55f;
constexpr float kWhiteoutMaxSize = 20000.0f;

// The background's border beyond the screen, as a share of the screen, when
// the equipped item gives none; the outer quads reach this far times 1.5.
constexpr float kDefaultBorder = 0.5f;
constexpr float kBorderReach = 1.5f;
// The logo of the application's splash view stands upright: a quarter turn.
constexpr float kSplashViewTurnDegrees = 90.0f;
constexpr float kDegreesToAngle = 182.0f;

const char* const kFlashTextureName = "flash.tex";

// The depth range of the plain screen projection (as the camera's).
constexpr float kDepthNear = GameCamera::kDepthNear;
constexpr float kDepthFar = GameCamera::kDepthFar;

struct TexRect
{
    float uLeft;
    float uRight;
    float vTop;
    float vBottom;
};

void SetCameraMode(int32_t mode)
{
    TraceSession("camera", mode);
    if (game_work.camera != nullptr)
    {
        game_work.camera->Apply(mode, false);
    }
}

void DrawUiLayer(int32_t layer)
{
    GetGameUI().DrawLayer(layer, kUiLayerA, kUiLayerB);
}

void HudPass(uint32_t mask)
{
    GetGameHooks().drawHudPass(mask);
}

void SetDrawColour(const Colour& colour)
{
    RenderDevice::GetInstance().SetColour(colour);
}

uint8_t ClampByte(float value, uint8_t limit)
{
    const int32_t whole = static_cast<int32_t>(value);
    return static_cast<uint8_t>(std::clamp(whole, 0, static_cast<int32_t>(limit)));
}

// A quad centred on (x, y) of the given size, turned by angle (binary
// units), in the current view and projection with an identity world. A
// texture is bound for the draw and let go afterwards; without one the quad
// is plain colour. blend 1 blends by the colour's alpha whatever the texture.
void DrawQuad(const SmartPtr<Texture>& texture, float x, float y, float width, float height, uint32_t angle,
              const TexRect& uv, const Colour& colour, uint32_t blend)
{
    RenderTransforms& transforms = RenderTransforms::GetInstance();
    transforms.LoadIdentity(RenderTransforms::WorldSlot);
    transforms.Apply(true);
    if (!texture)
    {
        Texture::Unbind(0);
    }
    if (blend != 0)
    {
        RenderDevice::GetInstance().SetBlend(Pelvane::BlendSrcAlpha, Pelvane::BlendOneMinusSrcAlpha);
    }

    const float sine = Pelvane::AngleSin(angle);
    const float cosine = Pelvane::AngleCos(angle);
    // Top left, bottom left, top right, bottom right: a strip facing +z.
    const float corners[4][2] = {{-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};
    const float coords[4][2] = {
        {uv.uLeft, uv.vTop}, {uv.uLeft, uv.vBottom}, {uv.uRight, uv.vTop}, {uv.uRight, uv.vBottom}};
    MeshVertex vertices[4];
    for (int i = 0; i < 4; ++i)
    {
        const float cx = corners[i][0] * width;
        const float cy = corners[i][1] * height;
        vertices[i] = MeshVertex{{x + cx * cosine - cy * sine, y + cx * sine + cy * cosine, 0.0f},
                                 {0.0f, 0.0f, 1.0f},
                                 {static_cast<float>(colour.r), static_cast<float>(colour.g),
                                  static_cast<float>(colour.b), static_cast<float>(colour.a)},
                                 {coords[i][0], coords[i][1]}};
    }
    Pelvane::DrawHelpers::DrawTriangleStrip(vertices, 4, blend, nullptr, texture);
}

// One axis of the background: a span of screen position with the texture
// coordinates at its two ends.
struct BackgroundSpan
{
    float from;
    float to;
    float coordFrom;
    float coordTo;
};

// The spans of one axis, the screen's first: size + 1 units centred (half a
// unit past each edge hides the seams) showing coordinates lo..hi. When
// extended, two strips follow beyond the screen's edges, each reaching
// border x 1.5 x size and showing the border share of the picture, mirrored
// at the edge or continued from the picture's far side.
int32_t BackgroundSpans(float size, float lo, float hi, bool extend, float border, bool mirror,
                        BackgroundSpan out[3])
{
    const float half = size * 0.5f;
    out[0] = {-half - 0.5f, half + 0.5f, lo, hi};
    if (!extend)
    {
        return 1;
    }
    const float strip = (hi - lo) * border;
    const float outer = half + size * border * kBorderReach;
    if (mirror)
    {
        out[1] = {-outer, -half, lo + strip, lo};
        out[2] = {half, outer, hi, hi - strip};
    }
    else
    {
        out[1] = {-outer, -half, hi - strip, hi};
        out[2] = {half, outer, lo, lo + strip};
    }
    return 3;
}

} // namespace

// --- GameTask::Render

namespace
{

// Step 2 of the render: the scene under the last UI layers.
void DrawScene(float t)
{
    GameHooks& hooks = GetGameHooks();
    GameTaskState& state = GetGameTaskState();
    RenderDevice& device = RenderDevice::GetInstance();

    float savedTint[3] = {1.0f, 1.0f, 1.0f};
    GetHudTint(savedTint);
    device.SetDepthWrite(false);
    device.SetDepthTest(false);
    SetDrawColour(Pelvane::SecondDrawColour);
    // The device keeps the light of its own while a frame is drawn.
    const float light[3] = {game_work.pointerX, game_work.pointerY, kLightHeight};
    device.SetSceneVector(light);

    SetCameraMode(GameCamera::ModeBackground);
    DrawBackground();
    device.SetDepthWrite(false);
    DrawUiLayer(0);

    device.SetDepthWrite(true);
    device.SetDepthTest(true);
    SetCameraMode(GameCamera::ModePlayfield);
    SetDrawColour(Pelvane::NormalDrawColour);
    device.SetCullMode(Pelvane::CullCounterClockwiseFront);
    ObjectManager::GetInstance().DrawAll();
    DrawCollisionDebugScene();
    SetDrawColour(Pelvane::SecondDrawColour);
    device.SetCullMode(Pelvane::CullNone);
    device.SetDepthTest(true);
    device.SetDepthWrite(false);

    hooks.hudPreRender(t);
    HudPass(kHudBehindObjects);

    const float particleTime = t / state.particleTimeDivisor;
    const bool paused = game_work.paused != 0;
    hooks.drawParticles(-1, particleTime, paused);
    hooks.drawJuiceSplats();
    hooks.drawFruitBatch();
    hooks.drawTrailFlashes();
    hooks.drawBlasts();
    HudPass(kHudOverSplats);
    DrawUiLayer(1);

    SetCameraMode(GameCamera::ModePlayfield);
    SetDrawColour(Pelvane::NormalDrawColour);
    hooks.drawFruitRays();
    hooks.drawSliceFlashes(1);
    SetDrawColour(Pelvane::SecondDrawColour);
    hooks.drawParticles(0, particleTime, paused);

    // During an explosion the blades stay in the shaking play field.
    device.SetDepthTest(false);
    if (!(game_work.explosionTimer > 0.0f))
    {
        SetCameraMode(GameCamera::ModeScreen);
    }
    hooks.drawBladeTrails();

    SetCameraMode(GameCamera::ModePlayfield);
    hooks.drawParticles(1, particleTime, paused);
    SetDrawColour(Pelvane::NormalDrawColour);
    hooks.drawSliceFlashes(0);
    SetDrawColour(Pelvane::SecondDrawColour);

    SetCameraMode(GameCamera::ModeScreen);
    HudPass(kHudScreen);
    SetCameraMode(GameCamera::ModePlayfield);
    hooks.drawParticles(2, particleTime, paused);
    const float white[3] = {1.0f, 1.0f, 1.0f};
    hooks.setHudTint(white);
    SetCameraMode(GameCamera::ModeScreen);

    WaveService& waves = GetWaveService();
    if (IsLocalVersusMode())
    {
        SetCameraMode(GameCamera::ModeLeftHalf);
        HudPass(kHudVersusLeft);
        SetCameraMode(GameCamera::ModeRightHalf);
        HudPass(kHudVersusRight);
        SetCameraMode(GameCamera::ModePlayfield);
    }
    else if (IsOnlineVersusMode())
    {
        HudPass(kHudVersusLeft);
    }
    waves.DrawIndicator(0);
    HudPass(kHudIndicator);
    if (IsVersusMode())
    {
        SetCameraMode(GameCamera::ModeLeftHalf);
        HudPass(kHudPlayerOne);
        waves.DrawIndicator(1);
        SetCameraMode(GameCamera::ModeRightHalf);
        HudPass(kHudPlayerTwo);
        waves.DrawIndicator(2);
        SetCameraMode(GameCamera::ModePlayfield);
    }

    HudPass(kHudBeforeFlash);
    if (game_work.flashTimer > 0.0f)
    {
        DrawFlash();
    }
    HudPass(kHudBeforeExplosion);
    if (game_work.explosionTimer > 0.0f)
    {
        DrawExplosion();
    }
    SetCameraMode(GameCamera::ModePlayfield);
    HudPass(kHudAfterExplosion);

    hooks.setHudTint(savedTint);
}

// Whether this frame's logo splash hides the whole screen: until its last
// half second it is drawn at full alpha, a screen and more in size, and a
// picture whose every pixel is opaque hides all under it.
bool LogoCoversScreen()
{
    const GameTaskState& state = GetGameTaskState();
    return state.splashTimer > 0.5f && state.logoTexture && state.logoTexture->glName != 0 &&
           state.logoTexture->opaquePixels != 0;
}

} // namespace

// The render device is always ready to draw on this platform, so visible
// alone decides whether anything is drawn. The overlay flag changes nothing.
void GameTask::Render(float accumulated, bool visible, bool)
{
    // A deep-link action runs at the next update; until then the frame
    // shows nothing of the game.
    if (game_work.pendingAction != nullptr)
    {
        return;
    }
    // While the logo covers the screen opaquely, everything under it is
    // still drawn (drawing moves particles and screens along) but reaches no
    // pixel.
    const bool covered = visible && LogoCoversScreen();
    RenderDevice& device = RenderDevice::GetInstance();
    if (covered)
    {
        device.SetDrawsHidden(true);
    }
    if (visible)
    {
        DrawScene(accumulated);
    }

    GameTaskState& state = GetGameTaskState();
    if (state.unpauseRequested != 0 && game_work.paused != 0)
    {
        state.unpauseRequested = 0;
        game_work.paused = 0;
    }

    if (visible)
    {
        HudPass(kHudTop);
        DrawUiLayer(3);
        DrawUiLayer(4);
        if (covered)
        {
            device.SetDrawsHidden(false);
        }
        if (state.splashTimer > 0.0f)
        {
            DrawLogoSplash();
        }
        DrawUiLayer(5);
    }
}

// --- DrawBackground

// The picture is drawn under the camera's view (so it shakes and turns with
// the play field) but in a plain screen projection (so it does not zoom).
void DrawBackground()
{
    GameTaskState& state = GetGameTaskState();
    if (!state.backgroundTexture)
    {
        return;
    }
    const float width = GetVirtualScreenWidth();
    const float height = GetVirtualScreenHeight();

    RenderTransforms& transforms = RenderTransforms::GetInstance();
    Pelvane::Matrix4 projection;
    if (!RenderTransforms::BuildOrtho(height * 0.5f, -height * 0.5f, -width * 0.5f, width * 0.5f, kDepthNear,
                                      kDepthFar, projection))
    {
        return;
    }
    transforms.SetMatrix(RenderTransforms::ProjectionSlot, projection);
    if (game_work.camera == nullptr)
    {
        transforms.LoadIdentity(RenderTransforms::ViewSlot);
    }
    transforms.Apply(false);

    // Binding makes the texture resident, so its size is known. The picture
    // covers the screen at one scale whatever the window's shape: the part
    // of it that sticks out of the screen along one axis is cut away.
    state.backgroundTexture->Bind();
    float u = 1.0f;
    float v = 1.0f;
    uint32_t textureWidth = 0;
    uint32_t textureHeight = 0;
    if (state.backgroundTexture->GetPixelSize(textureWidth, textureHeight))
    {
        GetCoverSpan(width, height, static_cast<float>(textureWidth), static_cast<float>(textureHeight), u, v);
    }

    float tint[3] = {1.0f, 1.0f, 1.0f};
    GetBackgroundTint(tint);
    const Colour colour{ClampByte(tint[2] * 255.0f, 255), ClampByte(tint[1] * 255.0f, 255),
                        ClampByte(tint[0] * 255.0f, 255), 255};

    // A still camera sees exactly the screen; a shaking or blending one
    // sees past its edges, so the picture continues around it.
    const GameCamera* camera = game_work.camera;
    const bool moving =
        camera != nullptr && (camera->shakeOffset.x != 0.0f || camera->shakeOffset.y != 0.0f || camera->blend > 0.0f);
    float border = 0.0f;
    bool mirror = true;
    if (!GetMenuServices().GetBackgroundItem(border, mirror))
    {
        border = 0.0f;
        mirror = true;
    }
    if (!(border > 0.0f))
    {
        border = kDefaultBorder;
    }

    BackgroundSpan columns[3];
    BackgroundSpan rows[3];
    const int32_t columnCount = BackgroundSpans(width, 0.5f - u * 0.5f, 0.5f + u * 0.5f, moving, border, mirror, columns);
    // Rows run from the bottom up; the picture's top row is at v = 0.
    const int32_t rowCount = BackgroundSpans(height, 0.5f + v * 0.5f, 0.5f - v * 0.5f, moving, border, mirror, rows);
    // The screen's quad last, so that its overlap covers the strips' seams.
    for (int32_t i = columnCount * rowCount - 1; i >= 0; --i)
    {
        const BackgroundSpan& col = columns[i % columnCount];
        const BackgroundSpan& row = rows[i / columnCount];
        const TexRect uv{col.coordFrom, col.coordTo, row.coordTo, row.coordFrom};
        DrawQuad(state.backgroundTexture, (col.from + col.to) * 0.5f, (row.from + row.to) * 0.5f, col.to - col.from,
                 row.to - row.from, 0, uv, colour, 0);
    }
}

// --- DrawFlash and DrawExplosion

namespace
{

// "flash.tex", loaded the first time a flash or a whiteout is drawn.
const SmartPtr<Texture>& FlashTexture()
{
    GameTaskState& state = GetGameTaskState();
    if (!state.flashTexture)
    {
        LoadGameTexture(state.flashTexture, kFlashTextureName);
    }
    return state.flashTexture;
}

// The size of a quad that grows while a timer runs down from start to full:
// 0 at start, maxSize from full on, in proportion between.
float GrowingSize(float timer, float start, float full, float maxSize)
{
    const float growth = 1.0f - (timer - full) / (start - full);
    return growth <= 0.0f ? 0.0f : (growth >= 1.0f ? maxSize : growth * maxSize);
}

} // namespace

void DrawFlash()
{
    const SmartPtr<Texture>& texture = FlashTexture();
    const GameTaskState& state = GetGameTaskState();
    const float f = game_work.flashTimer;
    constexpr float duration = GameTaskState::kFlashDuration;
    if (!(f < duration))
    {
        return;
    }
    const float size = GrowingSize(f, duration, kFlashGrowthEnd, kFlashMaxSize);
    if (!(size > 0.0f))
    {
        return;
    }

    const float width = GetVirtualScreenWidth();
    const float height = GetVirtualScreenHeight();
    float x = 0.0f;
    float sizeX = std::min(size, width);
    float sizeY = std::min(size, height);
    if (IsLocalVersusMode())
    {
        // Only the half of the player it happened to.
        x = state.flashPosition.x < 0.0f ? -width * 0.25f : width * 0.25f;
        sizeX = std::min(size, width * 0.5f);
        sizeY = std::min(size, height * 0.5f);
    }
    Colour colour = state.flashColour;
    colour.a = ClampByte(f * static_cast<float>(state.flashColour.a), state.flashColour.a);
    DrawQuad(texture, x, 0.0f, sizeX, sizeY, 0, TexRect{0.0f, 1.0f, 0.0f, 1.0f}, colour, 1);
}

void DrawExplosion()
{
    const SmartPtr<Texture>& texture = FlashTexture();
    const GameTaskState& state = GetGameTaskState();
    const float t = game_work.explosionTimer;
    if (!(t < kWhiteoutStart))
    {
        return;
    }
    const float size = GrowingSize(t, kWhiteoutStart, kWhiteoutFull, kWhiteoutMaxSize);
    if (!(size > 0.0f))
    {
        return;
    }
    Colour colour = Colour::White;
    colour.a = ClampByte(t * 255.0f, 255);
    DrawQuad(texture, state.explosionCentre.x, state.explosionCentre.y, size, size, 0,
             TexRect{0.0f, 1.0f, 0.0f, 1.0f}, colour, 1);
}

// --- DrawLogoSplash

// The logo shows white, darkens to black while it grows to twice its size,
// then fades out.
void DrawLogoSplash()
{
    GameTaskState& state = GetGameTaskState();
    const float s = state.splashTimer;
    if (!(s > 0.0f))
    {
        return;
    }
    SetCameraMode(GameCamera::ModeScreen);

    uint8_t alpha = 255;
    uint8_t brightness = 0;
    float scale = 1.0f;
    if (s > 0.5f)
    {
        const float rise = 2.0f * (s - 0.5f);
        brightness = ClampByte(rise * 255.0f, 255);
        const float m = std::min(1.0f, rise);
        scale = 1.0f + (1.0f - m) * (1.0f - m);
    }
    else
    {
        alpha = ClampByte(2.0f * s * 255.0f, 255);
    }

    const float width = (GetVirtualScreenWidth() + 2.0f) * scale;
    const float height = (GetVirtualScreenHeight() + 2.0f) * scale;
    const Colour colour{brightness, brightness, brightness, alpha};
    if (state.logoFromSplashView)
    {
        // The splash view's picture stands upright: turned a quarter, its
        // sides swap so that it still covers the screen.
        const uint32_t turn = static_cast<uint32_t>(static_cast<int32_t>(kSplashViewTurnDegrees * kDegreesToAngle));
        DrawQuad(state.logoTexture, 0.0f, 0.0f, height, width, turn, TexRect{0.0f, 1.0f, 0.125f, 0.875f}, colour, 1);
    }
    else
    {
        DrawQuad(state.logoTexture, 0.0f, 0.0f, width, height, 0, TexRect{0.125f, 0.875f, 0.125f, 0.875f}, colour,
                 1);
    }
}
