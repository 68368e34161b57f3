// The super fruit's hit counter over the fruit ("SLICE!", "1 HIT", "%i
// HITS") and the points it awards ("+%i"): styled lines in the HUD's face
// whose colours move from gold to violet as the hits add up.
#include "Game/Session/Hud/SuperFruitControl.h"

#include "Core/Math/Colour.h"
#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/TextHelpers.h"
#include "Game/Session/Hud/SuperFruit.h"
#include "Text/FontFace.h"
#include "Text/FontManager.h"
#include "Text/StyledTextLine.h"
#include "Text/TextBlock.h"

#include <algorithm>
#include <cstdint>

using Pelvane::Colour;

namespace
{

// The HUD screens' face.
constexpr const char* kCounterFont = "Fonts/Sansation_Bold.ttf";
constexpr float kCounterSize = 50.0f;
constexpr float kCounterStroke = 3.0f;
// Every glyph the counter shows.
constexpr const char* kCounterGlyphs = "0123456789HITSLICE";
// Draw flags: centred both ways, every layer.
constexpr uint32_t kCounterDrawFlags = 15;

// Colours as red, green, blue and alpha.
constexpr Colour Rgb(uint8_t r, uint8_t g, uint8_t b)
{
    // Colour's members are listed blue first, so Rgb(255, 218, 46) becomes Colour{46, 218, 255,
    // 255}; keep the swap here and the tables below can stay in red, green, blue order.
    return Colour{b, g, r, 255};
}

// Three-colour ramps over t = hits / 35: the fill (and its stop at 0), the
// stroke, and the fill's stops at 0.55 and 0.5.
constexpr Colour kFillRamp[3] = {Rgb(255, 218, 46), Rgb(255, 119, 54), Rgb(137, 46, 255)};
constexpr Colour kStrokeRamp[3] = {Rgb(170, 120, 0), Rgb(170, 35, 0), Rgb(55, 0, 170)};
constexpr Colour kLightRamp[3] = {Rgb(255, 244, 196), Rgb(255, 213, 194), Rgb(220, 194, 255)};
constexpr Colour kMiddleRamp[3] = {Rgb(217, 166, 46), Rgb(240, 86, 64), Rgb(109, 46, 239)};

// The count passed on is fixed at 3, so ramp must point to three colours.
Colour Sample(const Colour* ramp, float t)
{
    Colour out = ramp[0];
    SampleColourRamp(out, t, ramp, 3);
    return out;
}

// Answers null both for a face the manager lacks and for one not loaded yet, so callers need one
// test.
Pelvane::FontFace* CounterFace()
{
    Pelvane::FontFace* face = Pelvane::FontManager::GetInstance().GetFont(kCounterFont);
    return face != nullptr && face->IsLoaded() ? face : nullptr;
}

} // namespace

Pelvane::StyledTextLine* SuperFruitControl::MakeCounterText(const char* text) const
{
    return MakeSuperFruitCounterText(text, hits);
}

// The caller owns the returned line and must delete it; null means the face is not ready.
Pelvane::StyledTextLine* MakeSuperFruitCounterText(const char* text, int32_t hits)
{
    Pelvane::FontFace* face = CounterFace();
    if (face == nullptr)
        return nullptr;
    // Counts past kColourHits keep the last colours of the ramps. At 35 hits for the full ramp, 7
    // hits give t = 0.2 and 50 hits give 1.
    const float t = std::clamp(static_cast<float>(hits) / SuperFruitControl::kColourHits, 0.0f, 1.0f);
    Pelvane::StyledTextStyle style;
    style.fillColour = Sample(kFillRamp, t);
    style.strokeSize = kCounterStroke;
    style.strokeColour = Sample(kStrokeRamp, t);
    // The face is checked before this, so a counter asked for too early returns without taking the
    // warm-up, which is left for a later one.
    if (!SuperFruit::TakeGlyphWarmUp())
    {
        // The first counter renders every glyph it will need at once.
        Pelvane::StyledTextLine warmUp(face, kCounterGlyphs, kCounterSize, style);
        // Building the layers is the whole purpose; the line is never drawn and goes at the end of
        // this block.
        warmUp.BuildLayers();
    }
    auto* line = new Pelvane::StyledTextLine(face, text, kCounterSize, style);
    if (Pelvane::TextBlock* fill = line->GetFill())
    {
        // The light and middle stops lie only 0.05 apart, which makes a narrow band between them;
        // the rest, from 0.5 down to 0, runs to the fill colour.
        fill->AddColourStop(Sample(kLightRamp, t), 0.55f);
        fill->AddColourStop(Sample(kMiddleRamp, t), 0.5f);
        fill->AddColourStop(style.fillColour, 0.0f);
    }
    return line;
}

void SuperFruitControl::SetHitsText(const char* text, bool pop)
{
    // The control owns its lines. The new one may be null when the face is not loaded, and
    // DrawFront then skips it.
    delete hitsText;
    hitsText = MakeCounterText(text);
    if (pop)
        textPop = 0.0f;
}

void SuperFruitControl::SetBonusText(const char* text)
{
    delete bonusText;
    bonusText = MakeCounterText(text);
}

void SuperFruitControl::DeleteTexts()
{
    // Clearing each pointer after its delete lets this run twice, and lets the setters delete
    // again without harm.
    delete hitsText;
    hitsText = nullptr;
    delete bonusText;
    bonusText = nullptr;
}

void SuperFruitControl::DrawFront(const float[3], uint32_t mask)
{
    const float e = elapsed;
    const float w = window;
    const float t = EndHold();
    // Both fades shrink the text and leave its alpha alone. The input here falls from 1 to 0 over
    // the last 0.15 s: with w = 3 and t = 0 it starts at e = 5.3 and reaches 0 at 5.45. The
    // fade-in rises from e = -2 to -1.85.
    const float fadeOut = SinEase(std::clamp((w + 2.45f + t - e) / 0.15f, 0.0f, 1.0f), 115.0f);
    const float fadeIn = SinEase(std::clamp((e + 2.0f) / 0.15f, 0.0f, 1.0f), 115.0f);
    const float s = fadeOut * fadeIn;
    const float blend = game_work.camera != nullptr ? game_work.camera->blend : 0.0f;
    if ((mask & (1u | 128u)) != 0)
    {
        if (hitsText != nullptr)
        {
            float position[3];
            GetScreenPosition(position);
            float scale = size[0] * (1.0f + 0.25f * DampedWobble(textPop, 3.0f)) * s;
            // Before time 0 the text pulses; the max drops the wave's lower half, so it only
            // swells.
            if (e < 0.0f)
                scale *= 1.0f + std::max(0.0f, 0.125f * SinWave(e, 8.0f));
            if (e > w)
            {
                // With blend 0 the whole way from burstPos to textTarget is added, with blend 1
                // nothing. For burstPos 100, textTarget 20 and blend 0.25 the shift is -60; a text
                // at 100 lands on 40, the very point the bonus formula below gives.
                for (int i = 0; i < 3; ++i)
                    position[i] += (textTarget[i] - burstPos[i]) * (1.0f - blend);
            }
            const float scales[2] = {scale, scale};
            hitsText->Draw(position, scales, rotation, kCounterDrawFlags);
        }
        if (bonusText != nullptr)
        {
            // The points grow in from 1.5 to 1.75 s after the window closes and end at twice the
            // control's size.
            const float f = SinEase(std::clamp((e - w - 1.5f) / 0.25f, 0.0f, 1.0f), 115.0f);
            float position[3];
            for (int i = 0; i < 3; ++i)
                position[i] = textTarget[i] + (burstPos[i] - textTarget[i]) * blend;
            const float scale = 2.0f * s * f * size[0];
            const float scales[2] = {scale, scale};
            bonusText->Draw(position, scales, rotation, kCounterDrawFlags);
        }
    }
    if ((mask & 512u) != 0)
        DrawRings();
}
