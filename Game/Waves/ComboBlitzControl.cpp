// The combo blitz control: its inputs become a brightness, a pulse, the
// backing loop's volume and the pool's volume factor; the chevrons are four
// draws of one strip.
#include "Game/Waves/ComboBlitzControl.h"

#include "Core/Math/Matrix4.h"
#include "Game/Session/Core/GameTexture.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Game/Waves/WaveManager.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/RenderTransforms.h"

#include <algorithm>
#include <cmath>

using Pelvane::MeshVertex;
using Pelvane::RenderTransforms;
using Pelvane::SoundChannel;

namespace
{

constexpr int32_t kArcadeMode = 2;
// The pass the chevrons draw in: behind the objects.
constexpr uint32_t kChevronPass = 64;
// Past this blitz count every restart of the backing plays the full track.
constexpr int32_t kFullBackingCount = 5;

// Both due once a program run (RearmProgramStart makes them due again).
bool startupUpdateDue = true;
bool backingJumpDue = true;

float Brightness(float level)
{
    return std::clamp(level * 1.333f, 0.0f, 1.0f);
}

// value moved towards target by at most step; the target itself once within
// reach (so a fading loop ends at exactly 0).
float MoveTowards(float value, float target, float step)
{
    const float change = target - value;
    if (std::fabs(change) <= step)
        return target;
    return value + (change > 0.0f ? step : -step);
}

} // namespace

ComboBlitzControl::ComboBlitzControl()
{
    LoadGameTexture(texture, kTextureName);
    float w = 0.0f;
    float h = 0.0f;
    GetHudTextureSize(texture, w, h);
    const float scale = GetTextureScale();
    size[0] = w * scale;
    size[1] = h * 0.125f * scale;
    size[2] = 0.0f;
    std::copy(size, size + 3, baseSize);
    useSharedTint = 0;
    drawMask = kChevronPass;
    colour = Pelvane::Colour{kBlue, kGreen, kRed, 0};
}

ComboBlitzControl::~ComboBlitzControl()
{
    ComboBlitzControl::Release();
}

void ComboBlitzControl::Release()
{
    StopBacking();
    if (game_work.soundPool != nullptr)
        game_work.soundPool->masterVolume = 1.0f;
    texture = nullptr;
}

void ComboBlitzControl::RearmProgramStart()
{
    startupUpdateDue = true;
    backingJumpDue = true;
}

const char* ComboBlitzControl::BackingName(int32_t track)
{
    return track == 1 ? kFullBacking : kLightBacking;
}

// --- Update

void ComboBlitzControl::Update(float dt)
{
    const bool startup = startupUpdateDue;
    startupUpdateDue = false;
    if (game_work.paused != 0)
    {
        // A game restored paused shows its chevrons at once.
        if (startup && heat > 0.0f)
        {
            intensity = Brightness(level);
            colour.a = static_cast<uint8_t>(std::clamp(static_cast<int>(intensity * 16.0f), 0, 255));
        }
        return;
    }

    const bool arcade = game_work.gameMode == kArcadeMode;
    float backingTarget = 0.0f;
    float poolTarget = 1.0f;
    float brightnessTarget = 0.0f;
    if (heat != 0.0f)
    {
        float rate = 3.0f;
        if (arcade && game_work.introTimer == 0.0f)
        {
            // The blitz's strength: how far through its levels it is.
            const float strength = WaveManager::GetInstance().GetBlitzProgress(0);
            const float m = std::clamp((strength - 0.25f) / 0.75f, 0.0f, 1.0f);
            backingTarget = m * std::clamp(2.0f * intensity, 0.0f, 1.0f);
            poolTarget = 1.0f - 0.2f * m;
            rate = std::clamp(heat, 3.0f, 20.0f);
        }
        else
        {
            heat = 0.0f;
        }
        pulsePhase = static_cast<uint16_t>(pulsePhase + static_cast<int>(dt * 32760.0f * rate * 0.25f));
        // Only the arcade blitz lights the chevrons.
        brightnessTarget = arcade ? Brightness(level) : 0.0f;
    }
    intensity += (brightnessTarget - intensity) * 0.1f;

    GameSoundPool* pool = game_work.soundPool;
    if (!arcade)
    {
        backingVolume = 0.0f;
        if (pool != nullptr)
            pool->masterVolume = 1.0f;
    }
    else
    {
        if (pool != nullptr)
            pool->masterVolume = MoveTowards(pool->masterVolume, poolTarget, dt);
        backingVolume = backingJumpDue ? backingTarget : MoveTowards(backingVolume, backingTarget, 0.5f * dt);
        backingJumpDue = false;
    }

    if (backingVolume <= 0.0f)
    {
        StopBacking();
    }
    else if (!BackingHeld())
    {
        backingTrack = 0;
        backingChannel = PlayBacking(backingVolume);
    }
    else
    {
        backingChannel->SetVolume(backingVolume);
    }

    colour.a = static_cast<uint8_t>(std::clamp(static_cast<int>(intensity * 16.0f), 0, 255));
}

// --- The backing loop

SoundChannel* ComboBlitzControl::PlayBacking(float volume)
{
    GameSoundPool* pool = game_work.soundPool;
    if (pool == nullptr)
        return nullptr;
    // Weight 0: the loop's volume is this control's alone.
    return pool->Play(BackingName(backingTrack), 0.0f, volume,
                      SoundFinishedDelegate(this, &ComboBlitzControl::OnBackingFinished));
}

bool ComboBlitzControl::BackingHeld() const
{
    const GameSoundPool* pool = game_work.soundPool;
    return backingChannel != nullptr && pool != nullptr && pool->Holds(backingChannel, BackingName(backingTrack));
}

void ComboBlitzControl::StopBacking()
{
    // An ended loop still holds its voice until the pool's next update calls
    // this control back; stopping frees the voice either way.
    if (backingChannel != nullptr && game_work.soundPool != nullptr)
        game_work.soundPool->Stop(backingChannel, BackingName(backingTrack));
    backingChannel = nullptr;
}

bool ComboBlitzControl::OnBackingFinished(SoundChannel* channel)
{
    if (channel == nullptr || channel != backingChannel)
        return false;
    if (WaveManager::GetInstance().blitzLevel[0] > kFullBackingCount)
        backingTrack = 1;
    // Silent until the next update raises it. The ended voice is freed when
    // this answers false; the new one is another voice.
    backingChannel = PlayBacking(0.0f);
    if (backingChannel != nullptr)
        backingChannel->SetVolume(0.0f);
    return false;
}

// --- Drawing

void ComboBlitzControl::BuildChevron(MeshVertex out[kChevronVertices], const Pelvane::Colour& colour, float width)
{
    const float half = width / 2.0f;
    const float thick = width / 6.0f;
    const float corners[kChevronVertices][2] = {{-half, -half}, {-half, -half - thick}, {0.0f, 0.0f},
                                                {0.0f, -thick}, {half, -half},          {half, -half - thick}};
    for (int i = 0; i < kChevronVertices; ++i)
    {
        out[i] = MeshVertex{{corners[i][0], corners[i][1], 0.0f},
                            {0.0f, 0.0f, 0.0f},
                            {static_cast<float>(colour.r), static_cast<float>(colour.g), static_cast<float>(colour.b),
                             static_cast<float>(colour.a)},
                            {0.5f, 0.5f}};
    }
}

float ComboBlitzControl::ChevronY(uint16_t phase, int k, float width, float height)
{
    const float step = width / 3.0f;
    return static_cast<float>(phase) / 65536.0f * step - height / 2.0f + static_cast<float>(k) * step;
}

void ComboBlitzControl::RenderFront(const float[3], uint32_t)
{
    if (!(intensity > 0.001f) || !texture)
        return;
    const float width = GetVirtualScreenWidth();
    const float height = GetVirtualScreenHeight();
    MeshVertex strip[kChevronVertices];
    BuildChevron(strip, colour, width);

    RenderTransforms& transforms = RenderTransforms::GetInstance();
    texture->Bind();
    transforms.LoadIdentity(RenderTransforms::TextureSlot);
    for (int k = 0; k < kChevronCount; ++k)
    {
        Pelvane::Matrix4 world = Pelvane::Matrix4::Identity();
        world.m[13] = ChevronY(pulsePhase, k, width, height);
        world.m[14] = kChevronDepth;
        transforms.SetMatrix(RenderTransforms::WorldSlot, world);
        transforms.Apply(true);
        Pelvane::DrawHelpers::DrawTriangleStrip(strip, kChevronVertices, 0, nullptr,
                                                Pelvane::SmartPtr<Pelvane::Texture>());
    }
    Pelvane::Texture::Unbind(1);
}
