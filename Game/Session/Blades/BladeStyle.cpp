// The blade style's values and the operations the item manager and the
// blades use on them.
#include "Game/Session/Blades/BladeStyle.h"

#include "Core/Log.h"
#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameTexture.h"
#include "Game/Session/Effects/ParticleManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace BladeStyle
{

namespace
{

Values style;
// Stays null until SetRefreshBlades installs a function, so SetColours tests it before calling.
RefreshBladesFunction refreshBlades = nullptr;

// Zero stands for "no name" throughout the style, so null and empty names share it and never reach
// the hash function.
uint32_t NameHash(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return 0;
    return Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
}

// The hash of a named effect, or 0 when the particle system does not know it.
uint32_t KnownEffect(const char* name)
{
    const uint32_t hash = NameHash(name);
    if (hash == 0 || !ParticleManager::GetInstance().HasEffect(hash))
        return 0;
    return hash;
}

// Linear blend of one colour channel, with the fraction cut off: 0 to 255 at t 0.5 gives 127.5,
// stored as 127. The caller keeps t within 0 to 1, so the result lies between a and b and fits a
// byte.
uint8_t Channel(uint8_t a, uint8_t b, float t)
{
    const float value = static_cast<float>(a) + t * (static_cast<float>(b) - static_cast<float>(a));
    return static_cast<uint8_t>(std::trunc(value));
}

} // namespace

Values& Get()
{
    return style;
}

void ResetToDefaults()
{
    // Assigning a fresh record also releases both textures held by the smart pointers. The
    // installed refresh function lives outside the record and stays.
    style = Values{};
}

void SetRefreshBlades(RefreshBladesFunction refresh)
{
    refreshBlades = refresh;
}

int32_t ParseColourMode(const char* name)
{
    const uint32_t hash = NameHash(name);
    if (hash == 0)
        return kColourNone;
    static const struct
    {
        const char* name;
        int32_t mode;
    } modes[] = {{"NONE", kColourNone}, {"LERP", kColourLerp}, {"PER_SLASH", kColourPerSlash},
                 {"CONTINUOUS", kColourContinuous}};
    // Names are compared by hash, so the table must go through the same NameHash as the input.
    for (const auto& entry : modes)
    {
        if (NameHash(entry.name) == hash)
            return entry.mode;
    }
    return kColourNone;
}

void SetColours(const Pelvane::Colour* colours, int32_t count, int32_t mode, float speed, const char* particles,
                const char* texture, bool directional, const char* contactParticles, const char* releaseParticles)
{
    // A null list counts as empty, whatever count says, and ends up as one white colour.
    if (colours == nullptr)
        count = 0;
    if (count > kPaletteSize)
    {
        PELVANE_LOG_WARNING("Blade style: %d colours given, the palette keeps the first %d", count, kPaletteSize);
        count = kPaletteSize;
    }
    if (count < 1)
    {
        // A palette needs a colour to cycle through.
        count = 1;
        style.palette[0] = Pelvane::Colour::White;
    }
    else
    {
        for (int32_t i = 0; i < count; ++i)
            style.palette[i] = colours[i];
    }
    style.colourCount = count;
    style.colourMode = mode;
    style.colourSpeed = speed;

    // The current colour is the first palette entry even when the phase below starts elsewhere. It
    // follows the phase only once AdvanceColour is called with non-zero steps.
    style.currentColour = style.palette[0];
    style.colourPhase = 0.0f;
    if (mode == kColourPerSlash)
    {
        // Each equip starts the cycle at a random colour.
        style.colourPhase = static_cast<float>(Pelvane::RandomGenerator::Global().Below(static_cast<uint32_t>(count)));
    }

    // Cleared before anything is looked up, so a name that is missing, too long or unknown leaves
    // no trace of the previous blade's effects or trail texture.
    style.particleMode = kParticlesOff;
    style.particleEffect = 0;
    style.contactEffect = 0;
    style.releaseEffect = 0;
    style.trailTexture = nullptr;
    if (texture != nullptr && texture[0] != '\0')
    {
        char fileName[256];
        const int written = std::snprintf(fileName, sizeof(fileName), "%s.tex", texture);
        // snprintf returns the length the full name needs, so a result of 256 or more means it was
        // cut. With ".tex" added, a base name of 251 characters still fits and one of 252 does
        // not.
        if (written > 0 && static_cast<size_t>(written) < sizeof(fileName))
            LoadGameTexture(style.trailTexture, fileName);
        else
            PELVANE_LOG_WARNING("Blade style: trail texture name too long");
    }
    style.particleEffect = NameHash(particles);
    // Unlike the contact and release effects, the hash is stored even when the effect is unknown;
    // particleMode then stays off, so check the mode and not the hash.
    if (style.particleEffect != 0 && ParticleManager::GetInstance().HasEffect(style.particleEffect))
        style.particleMode = directional ? kParticlesDirectional : kParticlesOn;
    style.contactEffect = KnownEffect(contactParticles);
    style.releaseEffect = KnownEffect(releaseParticles);

    // Runs last in this function, so the blades are refreshed from the finished palette, effects
    // and trail texture.
    if (refreshBlades != nullptr)
        refreshBlades();
}

void SetTrailParameters(float length, float startThickness, float endThickness, float pointScale,
                        uint8_t flashOnCut, uint8_t flip, float uvLength)
{
    style.trailLength = length;
    style.startThickness = startThickness;
    style.endThickness = endThickness;
    style.pointScale = pointScale;
    style.flashOnCut = flashOnCut;
    style.flipForUpsideDown = flip;
    style.uvLength = uvLength;
}

void SetHead(const char* texture, float width, float height, float tween)
{
    LoadGameTexture(style.headTexture, texture);
    style.headWidth = width;
    style.headHeight = height;
    style.headTween = tween;
}

void SetWave(uint8_t enabled, float speed, float strength)
{
    style.waveEnabled = enabled;
    style.waveSpeed = speed;
    style.waveStrength = strength;
}

void SetSwipeSpeed(float speed)
{
    // A speed of 1, the item's default, gives 16, the same threshold the style starts with.
    style.swipeThreshold = speed * 16.0f;
}

void SetSlowStop(uint8_t enabled, float decay, float minSpeed, float maxSpeed, float fade, float fadePerSpeed)
{
    style.slowStop = enabled;
    style.slowStopDecay = decay;
    style.slowStopMinSpeed = minSpeed;
    style.slowStopMaxSpeed = maxSpeed;
    style.slowStopFade = fade;
    style.slowStopFadePerSpeed = fadePerSpeed;
}

// Only colours, effects and the trail texture are reset. Head, wave, trail shape, swipe threshold
// and slow stop keep their values, and currentColour stays until the next AdvanceColour with
// non-zero steps.
void Reset()
{
    style.particleMode = kParticlesOff;
    style.particleEffect = 0;
    style.contactEffect = 0;
    style.releaseEffect = 0;
    style.colourCount = 1;
    style.colourPhase = 0.0f;
    style.colourMode = kColourNone;
    style.trailTexture = nullptr;
    for (Pelvane::Colour& colour : style.palette)
        colour = Pelvane::Colour::White;
}

void AdvanceColour(Pelvane::Colour* out, float steps)
{
    if (steps != 0.0f)
    {
        // Get() hands out a writable record, so the count is checked again here: zero would make
        // the modulo below divide by zero.
        const int32_t count = style.colourCount > 0 ? style.colourCount : 1;
        if (count == 1)
        {
            style.currentColour = style.palette[0];
        }
        else
        {
            const float size = static_cast<float>(count);
            float phase = style.colourPhase + style.colourSpeed * steps;
            // The phase is stored for the next call, so one infinite or NaN value would spoil all
            // later steps, and it could not be converted to an index.
            if (!std::isfinite(phase))
                phase = 0.0f;
            // Large jumps wrap in one step (to 0 .. count, as the loop
            // would); the loops then only mend rounding.
            if (phase > size)
                phase -= size * (std::ceil(phase / size) - 1.0f);
            while (phase > size)
                phase -= size;
            if (phase < 0.0f)
            {
                // Only mode NONE may run backwards through the palette: with 4 colours, -0.5 wraps
                // to 3.5, halfway between the last and the first colour. In the other modes a
                // negative phase restarts the cycle at 0.
                if (style.colourMode == kColourNone)
                {
                    phase -= size * std::floor(phase / size);
                    while (phase < 0.0f)
                        phase += size;
                }
                else
                {
                    phase = 0.0f;
                }
            }
            style.colourPhase = phase;

            const int32_t nearest = static_cast<int32_t>(phase + 0.5f);
            // Close to a whole step the palette colour is taken as it is, so rounding errors in
            // the phase do not tint it. At phase 2.995 this picks entry 2.995 + 0.5, cut to 3.
            if (std::fabs(phase - static_cast<float>(nearest)) < 0.01f)
            {
                style.currentColour = style.palette[nearest % count];
            }
            else
            {
                const int32_t j = static_cast<int32_t>(phase);
                const float t = phase - static_cast<float>(j);
                const Pelvane::Colour& a = style.palette[j % count];
                // The modulo joins the last colour to the first, so the cycle closes without a
                // jump.
                const Pelvane::Colour& b = style.palette[(j + 1) % count];
                // Colour's members are initialised in the order blue, green, red, alpha; swapping
                // them here would exchange channels.
                style.currentColour = Pelvane::Colour{Channel(a.b, b.b, t), Channel(a.g, b.g, t),
                                                      Channel(a.r, b.r, t), Channel(a.a, b.a, t)};
            }
        }
    }
    // Reached with zero steps too, which makes such a call a plain read of the current colour.
    if (out != nullptr)
        *out = style.currentColour;
}

} // namespace BladeStyle
