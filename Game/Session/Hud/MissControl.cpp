// The popups: shared textures, the Show operations, the per-style updates
// and draws.
#include "Game/Session/Hud/MissControl.h"

#include "Core/Log.h"
#include "Core/Math/BinaryAngle.h"
#include "Core/Math/RandomGenerator.h"
#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTexture.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Hud/HudPopups.h"
#include "Game/Session/Sound/GameSoundPool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using Pelvane::SmartPtr;
using Pelvane::Texture;

namespace
{

// A badge's life: hidden for the first 0.15 s, visible for the rest.
constexpr float kBadgeTime = 1.81f;
// Both times run on the badge's own clock. With one moving popup the pool's factor is 1.5, so at
// normal speed the hidden 0.15 passes in about 0.1 s.
constexpr float kBadgeVisible = 1.66f;
constexpr float kCrossSize = 62.0f;
// The shockwave's and the edge explosion's life.
constexpr float kBurstTime = 0.4f;

// One reference to each picture on behalf of all entries. combo[0] and combo[1] stay empty, as no
// picture is loaded for them.
struct PopupTextures
{
    SmartPtr<Texture> cross;
    SmartPtr<Texture> critical;
    SmartPtr<Texture> ultraRare;
    SmartPtr<Texture> berryBlast;
    SmartPtr<Texture> berryShockwave;
    SmartPtr<Texture> peachTime;
    SmartPtr<Texture> deflectExplosion;
    SmartPtr<Texture> deflect[MissControl::kDeflectIcons];
    SmartPtr<Texture> combo[MissControl::kComboTextures];
    SmartPtr<Texture> starfruit[MissControl::kStarfruitTextures];
};

PopupTextures& Shared()
{
    static PopupTextures textures;
    return textures;
}

// Counts entries across pools: the first one constructed loads the pictures and the last one
// destroyed drops them. A new pool built before the old one is freed therefore loads nothing
// again.
int liveEntries = 0;

void LoadShared()
{
    PopupTextures& t = Shared();
    LoadGameTexture(t.cross, "hud_cross.tex");
    LoadGameTexture(t.critical, "critical.tex");
    LoadGameTexture(t.ultraRare, "ultra_rare_plus_50.tex");
    LoadGameTexture(t.berryBlast, "berryBlast.tex");
    LoadGameTexture(t.berryShockwave, "berry_shockwave.tex");
    LoadGameTexture(t.peachTime, "peachTime.tex");
    LoadGameTexture(t.deflectExplosion, "bomb_deflect_explosion.tex");
    static const char* const deflectNames[MissControl::kDeflectIcons] = {
        "bomb_deflect_none_left.tex", "bomb_deflect_1_left.tex", "bomb_deflect_2_left.tex",
        "bomb_deflect_3_left.tex", "bomb_deflect_4_left.tex"};
    for (int i = 0; i < MissControl::kDeflectIcons; ++i)
    {
        LoadGameTexture(t.deflect[i], deflectNames[i]);
    }
    char name[64];
    // Badge i shows a combo of i + 1 fruit; there is none below three.
    for (int i = 2; i < MissControl::kComboTextures; ++i)
    {
        std::snprintf(name, sizeof name, "combo_%d.tex", i + 1);
        LoadGameTexture(t.combo[i], name);
    }
    for (int i = 0; i < MissControl::kStarfruitTextures; ++i)
    {
        // Index i stands for i + 1 steps; ShowStarfruitBonus turns an amount back into the index
        // with the inverse sum, so the two must change together.
        std::snprintf(name, sizeof name, "starfruit_bonus_%d.tex", (i + 1) * MissControl::kStarfruitStep);
        LoadGameTexture(t.starfruit[i], name);
    }
}

float CameraZoom()
{
    return game_work.camera != nullptr ? game_work.camera->zoom : 1.0f;
}

} // namespace

// --- Shared textures

const SmartPtr<Texture>& MissControl::GetCrossTexture()
{
    return Shared().cross;
}

// --- Life cycle

MissControl::MissControl()
{
    if (liveEntries++ == 0)
    {
        LoadShared();
    }
    // The base Close answers 0 for a persistent control, which keeps CloseControls from taking
    // pooled entries out of the list.
    persistent = 1;
    MissControl::Start();
    // Start has just set active, and a fresh entry has to be idle for AcquireSlot to hand it out.
    active = 0;
}

MissControl::~MissControl()
{
    MissControl::Release();
    if (--liveEntries == 0)
    {
        Shared() = PopupTextures();
    }
}

// Run at the head of the Show operations, directly or through ShowCritical, to clear a reused
// slot. It leaves offset, fadeTime, delay and onClosed from the slot's last use, so a new Show
// operation has to set those it relies on.
void MissControl::Start()
{
    active = 1;
    drawMask = 1;
    player = 0;
    moving = 0;
    comboSound = 0;
    comboCount = 0;
    speed = 1.0f;
    // Must be zero before the Reset call below, which takes a positive time for a running popup
    // and would switch this one off.
    timeLeft = 0.0f;
    rotation = 0.0f;
    style = StyleBadge;
    texture = Shared().cross;
    float w = 0.0f;
    float h = 0.0f;
    GetHudTextureSize(texture, w, h);
    size[0] = 1.0f + w / 2.0f;
    size[1] = 1.0f + w / 2.0f;
    size[2] = 0.0f;
    Reset();
}

void MissControl::Release()
{
    texture = nullptr;
}

// On a new game this idles a running popup at once, without calling its onClosed. An entry with no
// time left just gets its colour and shake restored.
void MissControl::Reset()
{
    colour = Pelvane::Colour::White;
    shakeFrames = 0;
    if (timeLeft > 0.0f)
    {
        colour.a = 0;
        active = 0;
    }
}

// --- Show operations

void MissControl::SetTextureSize(const SmartPtr<Texture>& picture, float scale)
{
    float w = 0.0f;
    float h = 0.0f;
    GetHudTextureSize(picture, w, h);
    size[0] = (w + 1.0f) * scale;
    size[1] = (h + 1.0f) * scale;
    size[2] = 0.0f;
}

// Works on offset alone, as if the anchor were zero. On a screen 480 wide, a control 62 wide is
// held between -209 and 209. For one wider than the screen the second test wins, which lines up
// its left edge; the vertical pair works alike.
void MissControl::ClampOnScreen()
{
    const float halfW = GetVirtualScreenWidth() / 2.0f;
    const float halfH = GetVirtualScreenHeight() / 2.0f;
    const float hx = size[0] / 2.0f;
    const float hy = size[1] / 2.0f;
    if (offset[0] > halfW - hx)
        offset[0] = halfW - hx;
    if (offset[0] < hx - halfW)
        offset[0] = hx - halfW;
    if (offset[1] > halfH - hy)
        offset[1] = halfH - hy;
    if (offset[1] < hy - halfH)
        offset[1] = hy - halfH;
}

void MissControl::ShowTexture(const float pos[3], int owner, const SmartPtr<Texture>* picture)
{
    Start();
    std::copy(pos, pos + 3, offset);
    colour.a = 255;
    // A null pointer and an empty picture both lead to the miss cross. With a picture the popup
    // becomes a moving badge, and its position is not clamped.
    if (picture != nullptr && *picture)
    {
        texture = *picture;
        moving = 1;
        timeLeft = kBadgeTime;
        fadeTime = kBadgeVisible;
        SetTextureSize(texture, 1.0f);
        ApplyPlayerOrientation(owner);
        return;
    }
    // The miss cross: only the orientation's turn applies, not its scale.
    texture = Shared().cross;
    // Equal to fadeTime, so the cross shows at once, without the hidden start of the other badges.
    timeLeft = kBadgeVisible;
    fadeTime = kBadgeVisible;
    shakeFrames = owner > 0 ? 30 : 0;
    std::fill(size, size + 3, kCrossSize);
    ApplyPlayerOrientation(owner);
    std::fill(size, size + 3, kCrossSize);
    ClampOnScreen();
}

void MissControl::FillBadge(const float pos[3], const SmartPtr<Texture>& picture)
{
    texture = picture;
    moving = 1;
    std::copy(pos, pos + 3, offset);
    timeLeft = kBadgeTime;
    fadeTime = kBadgeVisible;
    colour.a = 255;
    // Kept on screen by half its size, then drawn at full size.
    SetTextureSize(picture, 0.5f);
    // For a picture 199 wide the size is 100 here, so the centre stays 50 from the edge. Drawn 200
    // wide it can reach 50 past the edge at its peak, and 15 while held at 0.65.
    ClampOnScreen();
    size[0] *= 2.0f;
    size[1] *= 2.0f;
}

void MissControl::ShowCritical(const float pos[3], int owner)
{
    Start();
    FillBadge(pos, Shared().critical);
    ApplyPlayerOrientation(owner);
}

void MissControl::ShowUltraRare(const float pos[3])
{
    Start();
    FillBadge(pos, Shared().ultraRare);
    // Halves the badge's clock, so it stays up twice as long as a badge at normal speed.
    speed = 0.5f;
}

void MissControl::ShowCombo(const float pos[3], int count, int owner)
{
    Start();
    // A combo of 3 takes index 2, and counts beyond the last picture share it. Counts below 3 land
    // on the empty slots, for which DrawBadge draws nothing.
    const int index = std::clamp(count - 1, 0, kComboTextures - 1);
    comboSound = 1;
    comboCount = count;
    if (IsArcadeMode())
    {
        // Changes the sound but not the picture, which follows count. Adding 0.65 before
        // truncating rounds up from about .35: 4.3 gives 4 and 4.4 gives 5.
        comboCount = static_cast<int32_t>(GetWaveService().GetDisplayedBlitzHeat(0) + 0.65f);
    }
    FillBadge(pos, Shared().combo[index]);
    ApplyPlayerOrientation(owner);
    TraceSession("popup-combo", count);
}

void MissControl::ShowBerryShockwave(const float pos[3], int owner)
{
    Start();
    style = StyleShockwave;
    texture = Shared().berryShockwave;
    colour.a = 178;
    timeLeft = kBurstTime;
    // Runs out before timeLeft starts to fall. Meanwhile DrawShockwave shows the picture at a
    // tenth of its size and with its alpha unfaded.
    delay = 0.1f;
    SetTextureSize(texture, 2.5f);
    // DrawShockwave takes offset as the picture's corner and adds half the size back, so with size
    // unchanged the centre lands on pos.
    offset[0] = pos[0] - size[0] / 2.0f;
    offset[1] = pos[1] - size[1] / 2.0f;
    offset[2] = pos[2];
    ApplyPlayerOrientation(owner);
}

void MissControl::ShowDeflectExplosion(const float position[2])
{
    Start();
    style = StyleEdgeExplosion;
    texture = Shared().deflectExplosion;
    timeLeft = kBurstTime;
    const Pelvane::BinaryAngle a = Pelvane::VectorToAngle(position[0], -position[1]);
    // There are 182 units to a degree, and adding 4095 (22.5 degrees) rounds to the nearest of
    // eight directions. An angle of 4000 gives 8095 / 182 = 44, sector 0; 8000 gives 66, sector 1;
    // 65000 gives sector 8, which the remainder below folds back to 0.
    const int sector = static_cast<int>((a + 4095) / 182) / 45;
    const int o = sector % 8;
    // Kept in 182nds of a degree, unlike the degrees used by the other styles. For o = 2 it is
    // 16380 + 16380 = 32760, which DrawEdgeExplosion divides into 180 degrees.
    rotation = static_cast<float>(((o * 8190) & 0xFFFF) + 16380);
    const float screenW = GetVirtualScreenWidth();
    const float screenH = GetVirtualScreenHeight();
    float w = 0.0f;
    float h = 0.0f;
    GetHudTextureSize(texture, w, h);
    size[0] = (o % 2 == 1) ? w * 2.5f : w;
    size[1] = screenW;
    size[2] = 0.0f;
    // Odd values of o are corners and even ones edge middles: o = 1 gives (W/2, -H/2) and o = 2
    // gives (W/2, 0).
    offset[0] = (o >= 1 && o <= 3) ? screenW / 2.0f : (o >= 5 ? -screenW / 2.0f : 0.0f);
    offset[1] = (o >= 3 && o <= 5) ? screenH / 2.0f : (o == 0 || o == 1 || o == 7 ? -screenH / 2.0f : 0.0f);
    offset[2] = 0.0f;
}

void MissControl::ShowBerryBlastIcon(const float pos[3], int owner)
{
    // ShowCritical supplies the timing, the position and the turn; picture and size are then
    // replaced. The position was clamped with the critical picture's size, not this one's.
    ShowCritical(pos, owner);
    texture = Shared().berryBlast;
    SetTextureSize(texture, 1.0f);
}

void MissControl::ShowPeachTimeIcon(const float pos[3], int owner)
{
    ShowCritical(pos, owner);
    texture = Shared().peachTime;
    SetTextureSize(texture, 1.0f);
}

void MissControl::ShowDeflectIcon(const float pos[3], int left)
{
    ShowCritical(pos, 0);
    // A negative count shows the "none left" picture, and one above the range shows the last.
    texture = Shared().deflect[std::clamp(left, 0, kDeflectIcons - 1)];
    SetTextureSize(texture, 1.5f);
}

bool MissControl::ShowStarfruitBonus(const float pos[3], int amount)
{
    // Refused before the slot is touched, so a popup already running in it goes on unchanged.
    if (amount < kStarfruitStep || amount > kStarfruitMost)
    {
        PELVANE_LOG_WARNING("Starfruit bonus of %d: only %d to %d have a picture; nothing shown", amount,
                            kStarfruitStep, kStarfruitMost);
        return false;
    }
    ShowCritical(pos, 0);
    // An amount between two steps falls to the lower picture: two and a half steps show the one
    // for two.
    texture = Shared().starfruit[(amount - kStarfruitStep) / kStarfruitStep];
    SetTextureSize(texture, 1.0f);
    // Leaves the same 0.15 hidden start as the other badges, with a longer visible part.
    timeLeft = 3.15f;
    fadeTime = 3.0f;
    return true;
}

void MissControl::ApplyPlayerOrientation(int owner)
{
    // Outside this mode player keeps the 0 from Start, and neither turn nor size changes.
    if (!IsLocalVersusMode())
    {
        return;
    }
    player = owner;
    float scale = 0.8f;
    if (owner == 1 || owner == 2)
    {
        rotation += owner == 1 ? -90.0f : 90.0f;
        // Half the width over the height: a 480 by 320 screen gives 0.75. Owners other than 1 and
        // 2 get 0.8 and no turn.
        scale = (GetVirtualScreenWidth() / 2.0f) / GetVirtualScreenHeight();
    }
    for (float& side : size)
    {
        side *= scale;
    }
}

// --- Update

void MissControl::Update(float dt)
{
    switch (style)
    {
    case StyleBadge:
        UpdateBadge(dt);
        break;
    case StyleShockwave:
        if (delay > 0.0f)
        {
            // The update that uses up the delay does not also shorten timeLeft; the countdown
            // below starts with the next one.
            delay -= dt;
            break;
        }
        [[fallthrough]];
    default:
        timeLeft -= dt;
        if (timeLeft <= 0.0f)
            Finish();
        break;
    }
}

void MissControl::UpdateBadge(float dt)
{
    float step = dt;
    if (moving != 0)
    {
        // Counting and pushing come before the pause test, so moving badges still part while the
        // game is paused, though their clocks stand.
        HudPopups::CountMoving();
        PushApart(dt);
        // The more badges move, the sooner they go: three counted in the last update make the
        // clock run 3.5 times as fast.
        step = dt * HudPopups::GetSpeedFactor() * speed;
    }
    if (game_work.paused != 0)
    {
        return;
    }
    const float before = timeLeft;
    timeLeft = before - step;
    offset[2] = 0.0f;
    // True just in the step that crosses fadeTime, so the sound plays once, as the badge becomes
    // visible.
    if (before >= fadeTime && fadeTime > timeLeft && comboSound != 0)
    {
        PlayComboSound();
    }
    if (timeLeft <= 0.0f)
    {
        Finish();
    }
}

void MissControl::PushApart(float dt)
{
    const float zoom = CameraZoom();
    // The zoom counts twice: 70 units at zoom 1, about 101 at 1.2.
    const float reach = 70.0f * zoom * zoom;
    for (int i = 0; i < HudPopups::GetCount(); ++i)
    {
        const MissControl* other = HudPopups::GetEntry(i);
        if (other == this || other->active == 0)
        {
            continue;
        }
        float ux = other->offset[0] - offset[0];
        float uy = other->offset[1] - offset[1];
        float d = std::sqrt(ux * ux + uy * uy);
        if (d >= reach)
        {
            continue;
        }
        if (d == 0.0f)
        {
            // On top of each other: part in a random direction.
            const uint64_t next = Pelvane::RandomGenerator::Global().Next();
            // Scales a 32-bit random number to 0 to 65337. The 64-bit operand keeps the product
            // from overflowing before the shift.
            const auto a = static_cast<Pelvane::BinaryAngle>((next * 65338u) >> 32);
            ux = Pelvane::AngleSin(a);
            uy = Pelvane::AngleCos(a);
            // A nominal distance of one unit, since the chosen direction already has unit length.
            d = 1.0f;
        }
        else
        {
            ux /= d;
            uy /= d;
        }
        // The closer the two are, the harder the push: at distance 30, reach 70 and dt 0.02 it is
        // 40 x 0.02 x 15 = 12 units. This popup alone moves; the other does its share in its own
        // update if it is a moving badge.
        const float push = (reach - d) * dt * 15.0f;
        offset[0] -= ux * push;
        offset[1] -= uy * push;
    }
}

void MissControl::PlayComboSound()
{
    if (GetMenuServices().PlayBladeComboSound(comboCount - 3))
    {
        return;
    }
    // Used when the blade call answers false. A combo of 3 plays "combo-1", and 10 or more play
    // "combo-8".
    const int index = std::clamp(comboCount - 2, 1, 8);
    char name[16];
    std::snprintf(name, sizeof name, "combo-%d", index);
    if (game_work.soundPool != nullptr)
    {
        game_work.soundPool->Play(name, 0.25f, 1.0f);
    }
}

void MissControl::Finish()
{
    // Called while active is still set, so AcquireSlot counts this entry as busy during the
    // callback. closing stays clear, which leaves the entry in the list for its next use.
    onClosed.Call(this);
    active = 0;
}

// --- Drawing

void MissControl::RenderFront(const float[3], uint32_t)
{
    switch (style)
    {
    case StyleBadge:
        DrawBadge();
        break;
    case StyleShockwave:
        DrawShockwave();
        break;
    case StyleEdgeExplosion:
        DrawEdgeExplosion();
        break;
    default:
        break;
    }
}

void MissControl::DrawBadge()
{
    float jitter[2] = {0.0f, 0.0f};
    if (shakeFrames >= 1)
    {
        Pelvane::RandomGenerator& random = Pelvane::RandomGenerator::Global();
        const uint32_t a = random.Next();
        const uint32_t b = random.Next();
        // The top three bits give 0 to 7, so the shake runs from -4 to 3 units. It is counted down
        // by draws, not by time.
        jitter[0] = static_cast<float>(static_cast<int>(a >> 29) - 4);
        jitter[1] = static_cast<float>(static_cast<int>(b >> 29) - 4);
        --shakeFrames;
    }
    if (timeLeft > fadeTime)
    {
        return;
    }
    float s = 1.0f;
    if (timeLeft > 0.0f)
    {
        // Six turns over the visible life, counting down: pop in, ease to
        // 0.65, hold, swell back, shrink away.
        const float phase = (timeLeft / fadeTime) * 360.0f * 6.0f * 182.0f;
        const float v = std::fabs(Pelvane::AngleSin(static_cast<Pelvane::BinaryAngle>(static_cast<int>(phase))));
        // The whole life spans 393120 units, and 16380 is a quarter turn, a twenty-fourth of it.
        // The first quarter grows from 0 to full size, the last shrinks back to 0, and the hold
        // lies between the second and the last but one.
        if (phase <= 16380.0f || phase >= 376740.0f)
            s = v;
        else if (phase >= 32760.0f && phase <= 360360.0f)
            s = 0.65f;
        else
            s = std::max(v, 0.65f);
    }
    if (!texture)
    {
        return;
    }
    float position[3];
    GetScreenPosition(position);
    position[0] += jitter[0];
    position[1] += jitter[1];
    const float scale[3] = {size[0] * s, size[1] * s, size[2] * s};
    DrawHudQuad(texture, colour, scale, rotation, position, moving != 0 ? 0.0f : 0.5f, 1.0f, 0.0f, 1.0f);
}

void MissControl::DrawShockwave()
{
    if (timeLeft <= 0.0f || !texture)
    {
        return;
    }
    const float p = (kBurstTime - timeLeft) / kBurstTime;
    // Bursts open, then holds: 0.1 at the start, about 0.6 after 3% of the life, full size from
    // about 59%. The maximum keeps pow from a negative base, which would give no number.
    const float s = std::clamp(std::pow(std::max(p, 0.0f), 0.2f) + 0.1f, 0.0f, 1.0f);
    const float scale[3] = {size[0] * s, size[1] * s, size[2] * s};
    // The offset is the image's corner.
    float position[3];
    GetScreenPosition(position);
    for (int i = 0; i < 3; ++i)
    {
        // Half the full size, not the scaled one, so the picture grows about a fixed centre.
        position[i] += size[i] / 2.0f;
    }
    Pelvane::Colour faded = colour;
    if (timeLeft < kBurstTime)
    {
        // Fades in step with the time left: halfway through, an alpha of 178 is drawn as 89.
        faded.a = static_cast<uint8_t>(static_cast<float>(colour.a) * (timeLeft / kBurstTime));
    }
    DrawHudQuad(texture, faded, scale, 0.0f, position, 0.0f, 1.0f, 0.0f, 1.0f);
}

void MissControl::DrawEdgeExplosion()
{
    if (timeLeft <= 0.0f || !texture)
    {
        return;
    }
    const float p = (kBurstTime - timeLeft) / kBurstTime;
    // The first sine makes one slow half wave over the life and the second a fast flutter of
    // nearly five turns. Together they keep k between 0.25 and 1.
    const float k = 0.5f + 0.25f * (Pelvane::AngleSin(static_cast<Pelvane::BinaryAngle>(static_cast<int>(p * 32768.0f))) +
                                    Pelvane::AngleSin(static_cast<Pelvane::BinaryAngle>(
                                        static_cast<int>((p + 0.2f) * 320000.0f))));
    // Slides along the direction from the screen centre to the edge.
    float nx = offset[0];
    float ny = offset[1];
    const float length = std::sqrt(nx * nx + ny * ny);
    if (length > 0.0f)
    {
        nx /= length;
        ny /= length;
    }
    float position[3];
    GetScreenPosition(position);
    // Pulls the picture from the edge towards the centre by up to half its width. The turn lays
    // that width along this direction, so size[0] serves both axes.
    position[0] -= nx * (k * size[0] / 2.0f);
    position[1] -= ny * (k * size[0] / 2.0f);
    // The rotation is a binary angle here, a whole number of 45 degrees
    // (8190 units) plus 90 (16380), so it turns into degrees exactly.
    DrawHudQuad(texture, colour, size, rotation / 182.0f, position, 0.0f, 1.0f, 0.0f, 1.0f);
}
