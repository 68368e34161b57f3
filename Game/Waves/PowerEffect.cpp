// The power effects.
//
// Sections, in order:
//   1. Copying and reading
//   2. Activate, Update, Deactivate
#include "Game/Waves/PowerEffect.h"

#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/TextHelpers.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Hud/HudControlList.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Game/Waves/NumberText.h"
#include "Game/Waves/PowerUpManager.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>

namespace
{

// Hashes the characters without the terminating zero. strlen needs a real string, so callers test
// an attribute for null before they pass it here.
uint32_t Hash(const char* text)
{
    return Pelvane::HashString(text, static_cast<unsigned>(std::strlen(text)));
}

// Assigns only when the attribute is present; otherwise out keeps what it held, which is an empty
// string for the fields of a new EffectScreenAnim.
void ReadText(const TiXmlElement& element, const char* name, Pelvane::AsciiString& out)
{
    if (const char* text = element.Attribute(name))
        out = text;
}

} // namespace

// ---------------------------------------------------------------------------
// 1. Copying and reading
// ---------------------------------------------------------------------------

PowerEffect::PowerEffect(const PowerEffect& other)
    : emitters(other.emitters), tints(other.tints), sounds(other.sounds), screenAnims(other.screenAnims),
      name(other.name), nameHash(other.nameHash), power(nullptr), remaining(other.remaining), length(other.length)
{
    // The lists were copied whole, handles included. Unless these are cleared, two objects would
    // hold the same running effect or channel, and the destructor of one would kill what the other
    // still plays.
    for (EffectEmitter& emitter : emitters)
        emitter.effect = nullptr;
    for (EffectSound& sound : sounds)
        sound.channel = nullptr;
}

// Stops what runs without playing a screen animation. After Deactivate the lists are empty and
// there is nothing left to do.
PowerEffect::~PowerEffect()
{
    KillEmitters();
    StopSounds();
}

void PowerEffect::Read(const TiXmlElement& element)
{
    if (const char* text = element.Attribute("name"))
        name = text;
    // Taken after the name is read, so an element without a "name" attribute gets the hash of the
    // default name, "void".
    nameHash = Hash(name.c_str());
    NumberText::ReadFloat(element, "length", length);
    // A positive value gives the effect its own clock in Update. With 0 it follows the times of
    // the owning power, so a negative length must not get through.
    remaining = length > 0.0f ? length : 0.0f;

    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        const char* kind = child->Value();
        // The element names are compared exactly, so only this spelling is recognised. Elements of
        // any other kind are skipped.
        if (std::strcmp(kind, "emmiter") == 0)
        {
            EffectEmitter emitter;
            if (const char* particle = child->Attribute("particle"))
                emitter.particleHash = Hash(particle);
            ParseVector3(emitter.pos, child->Attribute("pos"));
            ParseVector3(emitter.anchor, child->Attribute("anchor"));
            emitters.push_back(emitter);
        }
        else if (std::strcmp(kind, "tint") == 0)
        {
            EffectTint tint;
            NumberText::ReadFloat(*child, "timeStart", tint.timeStart);
            NumberText::ReadFloat(*child, "timeEnd", tint.timeEnd);
            NumberText::ReadFloat(*child, "transitionTime", tint.transitionTime);
            // "tint" fills both colours first. The two narrower attributes are read after it, so
            // that each can replace its own half.
            if (const char* both = child->Attribute("tint"))
            {
                ParseFloatList(both, tint.backgroundTint, 3);
                ParseFloatList(both, tint.hudTint, 3);
            }
            ParseFloatList(child->Attribute("backTint"), tint.backgroundTint, 3);
            ParseFloatList(child->Attribute("hudTint"), tint.hudTint, 3);
            tints.push_back(tint);
        }
        else if (std::strcmp(kind, "sound") == 0)
        {
            EffectSound sound;
            if (const char* soundName = child->Attribute("name"))
                sound.name = soundName;
            NumberText::ReadFloat(*child, "timeStart", sound.timeStart);
            NumberText::ReadFloat(*child, "timeEnd", sound.timeEnd);
            sounds.push_back(std::move(sound));
        }
        else if (std::strcmp(kind, "KestUI") == 0)
        {
            EffectScreenAnim anim;
            ReadText(*child, "screenName", anim.screenName);
            ReadText(*child, "activateAnim", anim.activateAnim);
            ReadText(*child, "deactivateAnim", anim.deactivateAnim);
            ReadText(*child, "instantDismissAnim", anim.instantDismissAnim);
            screenAnims.push_back(std::move(anim));
        }
    }
}

// ---------------------------------------------------------------------------
// 2. Activate, Update, Deactivate
// ---------------------------------------------------------------------------

void PowerEffect::Activate()
{
    ParticleManager& particles = ParticleManager::GetInstance();
    for (EffectEmitter& emitter : emitters)
    {
        // An emitter without a "particle" attribute has hash 0. It is skipped, as is one whose
        // effect the particle manager does not have, and its handle stays null.
        if (emitter.particleHash == 0 || !particles.HasEffect(emitter.particleHash))
            continue;
        // The handle lives in the emitter, which stays where it is: the
        // lists are not changed while the effect runs.
        ParticleEffectInstance* effect = particles.SpawnEffect(emitter.particleHash, &emitter.effect, false);
        if (effect == nullptr)
            continue;
        emitter.effect = effect;
        // The anchor is a fraction of the virtual screen and pos an offset from it: on a screen
        // 800 wide, anchor.x 0.5 and pos.x 10 give 410. Depth has no anchor part.
        effect->position[0] = emitter.pos.x + emitter.anchor.x * GetVirtualScreenWidth();
        effect->position[1] = emitter.pos.y + emitter.anchor.y * GetVirtualScreenHeight();
        effect->position[2] = emitter.pos.z;
    }
    const PowerUpLinks& links = PowerUpManager::GetInstance().links;
    for (const EffectScreenAnim& anim : screenAnims)
    {
        // The animation player is an optional link, so it is tested for null before each call.
        if (!anim.screenName.IsEmpty() && !anim.activateAnim.IsEmpty() && links.playScreenAnimation != nullptr)
            links.playScreenAnimation(anim.screenName.CStr(), anim.activateAnim.CStr());
    }
}

// Time counts down here: t is what is left and span the whole, so a timeStart of 1 is the
// beginning and a timeEnd of 0 the end.
void PowerEffect::Update(float dt, float powerRemaining, float total)
{
    float t = powerRemaining;
    float span = total;
    // Tested before the subtraction, so in the last frame of its own clock t may be slightly
    // negative: 0.01 left and a dt of 0.03 give -0.02.
    if (remaining > 0.0f)
    {
        remaining -= dt;
        t = remaining;
        span = length;
    }

    HudControlList* hud = game_work.hudControls;
    for (EffectTint& tint : tints)
    {
        // Testing for zero first keeps the divisions below valid. With a span of 10, the default
        // start and end, and a transition of 2, the weight climbs by dt / 2 from the start, holds
        // at 1, and falls with t over the last 2 seconds: at t = 1 it is 0.5.
        if (tint.transitionTime <= 0.0f)
            tint.weight = 1.0f;
        else if (t > span * tint.timeStart)
            tint.weight = 0.0f;
        else if (t > span * tint.timeEnd + tint.transitionTime)
            tint.weight = std::min(1.0f, tint.weight + dt / tint.transitionTime);
        else
            tint.weight = std::clamp((t - span * tint.timeEnd) / tint.transitionTime, 0.0f, 1.0f);
        if (hud == nullptr)
            continue;
        for (int i = 0; i < 3; ++i)
        {
            // The weight blends from 1 (no change) to the tint: 0.4 at weight 0.5 gives 0.7. The
            // clamp means a tint can darken but not brighten, and multiplying lets several tints
            // combine.
            hud->backgroundTint[i] *= std::clamp(tint.weight * (tint.backgroundTint[i] - 1.0f) + 1.0f, 0.0f, 1.0f);
            hud->sharedTint[i] *= std::clamp(tint.weight * (tint.hudTint[i] - 1.0f) + 1.0f, 0.0f, 1.0f);
        }
    }

    // The emitters are switched off shortly before the end, but the handles are kept so that
    // KillEmitters can still remove the effects.
    if (t < 0.8f)
    {
        for (EffectEmitter& emitter : emitters)
        {
            if (emitter.effect != nullptr)
                emitter.effect->active = 0;
        }
    }

    // The index moves on only when the entry stays; after an erase the next sound already sits at
    // i.
    for (size_t i = 0; i < sounds.size();)
    {
        EffectSound& sound = sounds[i];
        if (t > span * sound.timeStart)
        {
            ++i;
            continue;
        }
        const float end = span * sound.timeEnd;
        // A negative end, the default, marks a sound that is played once and not stopped. No
        // channel is kept, and erasing the entry stops it from playing again next frame.
        if (end < 0.0f)
        {
            if (game_work.soundPool != nullptr)
                game_work.soundPool->Play(sound.name.c_str(), 1.0f, 1.0f);
            sounds.erase(sounds.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Keeps the start test passed from now on, even if the power gains time and t rises above
        // the old start. With a span of 10, a start of 0.5 and an end of 0.2, the sound starts at
        // t = 5 and stops once t is below 2.
        sound.timeStart = 100.0f;
        if (sound.channel == nullptr && game_work.soundPool != nullptr)
            sound.channel = game_work.soundPool->Play(sound.name.c_str(), 0.66f, 1.0f);
        if (t < end)
        {
            // The entry holds the only handle to the channel, so the stop must come before the
            // erase.
            StopSound(sound);
            sounds.erase(sounds.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

// Ends the effect for good: the emitters, tints and sounds are cleared, so another run needs a
// fresh copy. Handles are released before their lists are cleared, since they live in the entries.
void PowerEffect::Deactivate(bool instant)
{
    KillEmitters();
    const PowerUpLinks& links = PowerUpManager::GetInstance().links;
    for (const EffectScreenAnim& anim : screenAnims)
    {
        if (anim.screenName.IsEmpty() || anim.deactivateAnim.IsEmpty() || links.playScreenAnimation == nullptr)
            continue;
        // The instant animation only replaces deactivateAnim, which must be set in both cases.
        const Pelvane::AsciiString& played =
            instant && !anim.instantDismissAnim.IsEmpty() ? anim.instantDismissAnim : anim.deactivateAnim;
        links.playScreenAnimation(anim.screenName.CStr(), played.CStr());
    }
    tints.clear();
    emitters.clear();
    StopSounds();
    sounds.clear();
}

void PowerEffect::KillEmitters()
{
    for (EffectEmitter& emitter : emitters)
    {
        if (emitter.effect != nullptr)
        {
            ParticleManager::GetInstance().KillEffect(emitter.effect);
            // Clearing the handle makes a second call, such as the destructor's after Deactivate,
            // pass over this emitter.
            emitter.effect = nullptr;
        }
    }
}

void PowerEffect::StopSound(EffectSound& sound)
{
    if (sound.channel != nullptr && game_work.soundPool != nullptr)
        game_work.soundPool->Stop(sound.channel, sound.name.c_str());
    // Cleared even without a sound pool, so the handle is not used again.
    sound.channel = nullptr;
}

void PowerEffect::StopSounds()
{
    for (EffectSound& sound : sounds)
        StopSound(sound);
}
