// The cut of a fruit: the critical roll, the slice sounds and effects, the
// score and the statistics (OnSlice), then the split into two halves with
// the juice splats and the halves' tumbling (Split, SetHalfSpin).
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/FruitInternal.h"

#include "Core/Math/BinaryAngle.h"
#include "Core/Math/Matrix3.h"
#include "Core/Math/RandomGenerator.h"
#include "Core/Math/Vector2.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Hud/HudPopups.h"
#include "Game/Session/Hud/MissControl.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Progress/AchievementService.h"
#include "Game/Session/Progress/SaveData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using Pelvane::Quaternion;
using Pelvane::Vector3;
using namespace FruitInternal;

namespace
{

// Handles a cut in two stages that are joined by fields of the fruit. OnSlice accepts the cut,
// fixes critical, cutAngle, cutStrength and splitTimer, starts the effects and, when the cut
// counts, scores it and tells the listeners. Split must come later, because it reads those fields
// to throw the juice, send the two halves apart and set them spinning, and then marks the fruit as
// sliced. The state behind GetShared outlives the single fruit: it carries the chain of equal
// fruit types and the search for the first double from one cut to the next.
uint32_t Hash(const char* text)
{
    return Pelvane::HashString(text, static_cast<unsigned>(std::strlen(text)));
}

// Adds one to a counter and does nothing without save data. The hash must belong to the same name;
// callers that already hold it pass it in, the others use the overload below.
void AddStat(const char* name, uint32_t hash, bool lifetime)
{
    if (game_work.saveData != nullptr)
        game_work.saveData->AddValue(name, hash, 1, lifetime, true);
}

void AddStat(const std::string& name, bool lifetime)
{
    AddStat(name.c_str(), Hash(name.c_str()), lifetime);
}

// Limits m to the range from least to 8: with a least of 4, 3 becomes 4, 5 stays and 12 becomes 8.
float StrengthOf(float m, float least)
{
    return m <= least ? least : std::min(m, 8.0f);
}

// The colour of the popups that mark the opponent's cuts in online versus.
constexpr Pelvane::Colour kOpponentTint{10, 10, 255, 120};

// Returns null when no popup slot could be had, so callers must check before touching the result.
MissControl* Popup(const Vector3& at, int32_t player, const Pelvane::SmartPtr<Pelvane::Texture>* texture)
{
    MissControl* popup = HudPopups::AcquireSlot();
    if (popup != nullptr)
    {
        const float pos[3] = {at.x, at.y, at.z};
        popup->ShowTexture(pos, player, texture);
    }
    return popup;
}

void TintedPopup(const Vector3& at, int32_t player, const Pelvane::SmartPtr<Pelvane::Texture>* texture)
{
    if (MissControl* popup = Popup(at, player, texture))
        popup->colour = kOpponentTint;
}

} // namespace

// Returns 1 when the cut is refused and 0 when it is taken, even if a taken cut goes on to score
// nothing. Everything up to KillTrailEffects happens for each taken cut; the returns after it drop
// effects, score and statistics step by step.
int Fruit::OnSlice(GameObject* cutter, uint32_t, uint32_t, const Vector3* bladeVelocity)
{
    // The timer test refuses a second cut while the first still waits for Split, as sliced is set
    // only there. An uncut fruit must therefore hold a timer of -1 or less.
    if (sliced != 0 || splitTimer > -1.0f)
        return 1;
    const FruitInfo* info = GetInfo();
    if (info == nullptr)
        return 1;
    Shared& shared = GetShared();
    GameAppServices& app = GetGameAppServices();
    // Without a blade velocity the zero vector gives m = 0, and the strength falls back to its
    // lower limit.
    const Vector3 v = bladeVelocity != nullptr ? *bladeVelocity : Vector3{};

    sliceKind = 0;
    // Other cutters leave an earlier slicer in place.
    if (cutter != nullptr && cutter->type == kObjectSlash)
        slicer = cutter;
    // Read before ScoreCut adds this cut, so the double check and the critical roll both see the
    // score from before it.
    const int32_t ownerScore = app.GetScore(owner);
    // A menu button's fruit (never thrown) is cut like any other but scores
    // nothing, rolls no critical and keeps no statistics, whatever the game
    // state.
    const bool menuFruit = inFlight == 0;
    if (!menuFruit && !info->scoreless)
        GetWaveService().OnFruitSliced(this, cutter);

    // Until two counted cuts in a row have the same type, each cut overwrites the saved score. The
    // cut that completes the double still saves the score it started from, and after it the value
    // stands.
    if (shared.doubleSeen == 0 && isExtra == 0 && !menuFruit)
    {
        if (game_work.saveData != nullptr)
            game_work.saveData->SetValue("score_without_double", ownerScore, false, true);
        if (shared.lastScoredType == typeIndex)
            shared.doubleSeen = 1;
        else
            shared.lastScoredType = typeIndex;
    }

    if (info->scoreless)
    {
        critical = 0;
    }
    else
    {
        // The && keeps RollCritical from running for a menu fruit, which would otherwise use up
        // one step of the critical odds.
        critical = !menuFruit && RollCritical(ownerScore, *info, cutter) ? 1 : 0;
        const bool hidden = game_work.startTransition != 0 && IsOffscreen();
        const bool over = game_work.gameOver != 0 && isExtra == 0;
        if (!hidden && !over)
        {
            if (critical != 0)
                PlaySound("Critical", 0.25f, 1.0f);
            // The blade's own sound is tried first, even on a critical. The fruit's impact sounds
            // step in only when it reports false and the cut is not critical.
            if (!GetMenuServices().PlayBladeSliceSound(1.0f, 0.5f) && critical == 0)
            {
                for (const FruitImpactSound& sound : info->impactSounds)
                    PlaySound(sound.sound.CStr(), 0.5f, 1.0f);
            }
        }
    }

    slicePosition = position;
    // The base of 0.03 becomes 0.075 for a critical and 0.015 for a 50-point or scoreless fruit.
    splitTimer = 0.03f;
    // A tenth of the blade's speed: v = (30, 40, 0) has length 50, so m = 5. That gives a strength
    // of 5 for a plain cut, but 6 for a critical, whose lower limit is higher.
    const float m = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * 0.1f;
    float strength = StrengthOf(m, 4.0f);
    if (critical != 0)
    {
        strength = StrengthOf(m, 6.0f);
        splitTimer *= 2.5f;
        StartFlash(position, GetCriticalSettings().colour);
    }
    else if ((info->score == 50 || info->scoreless) && game_work.gameOver == 0)
    {
        strength = StrengthOf(m, 6.0f);
        splitTimer *= 0.5f;
        StartFlash(position, Pelvane::Colour{255, 255, 255, 128});
        if (info->score == 50)
        {
            if (MissControl* popup = HudPopups::AcquireSlot())
            {
                const float pos[3] = {position.x, position.y, position.z};
                popup->ShowUltraRare(pos);
                popup->ApplyPlayerOrientation(owner);
            }
        }
    }
    // Angles are 16-bit with 65536 units to the turn, so about 182 units make a degree; the
    // divisions by 182 below turn them into degrees.
    cutAngle = static_cast<uint16_t>(Pelvane::VectorToAngle(v.x, v.y));
    cutStrength = strength;
    // Must come before StartCutEffects, which hands the same trailEffects slots to the new
    // effects.
    KillTrailEffects();

    // The cut stands and its timer runs, but an offscreen fruit in the start transition gets no
    // effects and no score.
    if (game_work.startTransition != 0 && IsOffscreen())
        return 0;
    // A fruit passed as its own cutter stands for the opponent's cut. The kind is set now because
    // StartCutEffects passes it to the flash.
    if (IsOnlineVersusMode() && cutter == this)
        sliceKind = 2;
    if (!info->scoreless)
        StartCutEffects(*info, strength);
    if (game_work.startTransition != 0 || menuFruit)
        return 0;
    GetAchievementService().CheckSpecificOrder(info->nameHash);

    const bool over = game_work.gameOver != 0 && game_work.resultsFlag == 0;
    const bool zenRound = game_work.gameMode == 4 && std::fabs(game_work.introTimer) <= 0.01f;
    // Past this point the cut scores. A cut without a cutter or after the end of the game does
    // not, though a scoreless fruit that has a cutter still tells its listeners, with 0 points.
    if (cutter == nullptr || (over && !zenRound))
    {
        if (info->scoreless && cutter != nullptr)
        {
            shared.sliced.Fire(this, 0, cutter);
            onSliced.Fire(this, 0, cutter);
        }
        return 0;
    }

    const int32_t points = ScoreCut(*info, cutter);
    shared.sliced.Fire(this, points, cutter);
    onSliced.Fire(this, points, cutter);
    AchievementService& achievements = GetAchievementService();
    if (game_work.missedThisGame == 0)
        achievements.CheckScoreUnsullied(app.GetScore(0));
    // ScoreCut has already counted this cut, so the chain is at least 1 here.
    achievements.CheckConsecutive(shared.chainLength, info->nameHash);
    KeepStatistics(*info);
    return 0;
}

// Decides on a critical with odds that improve by one step for each eligible cut and are set back
// by a hit.
bool Fruit::RollCritical(int32_t ownerScore, const FruitInfo& info, GameObject* cutter)
{
    const CriticalSettings& settings = GetCriticalSettings();
    if (ownerScore < 2 || info.mayCrit == 0 || game_work.gameOver != 0 || game_work.explosionTimer > 0.0f ||
        consumableSlot != 4)
        return false;
    // The step is taken before the cutter and factor checks, so a cut that fails those still
    // improves the odds. They stop at one in 2.
    game_work.criticalOdds = std::max(game_work.criticalOdds - 1, 2);
    if (cutter == nullptr)
        return false;
    const float f = GetWaveService().GetCriticalFactor(0);
    // Written as a negated test so that NaN is refused along with zero and negative factors, which
    // also keeps the division below sound.
    if (!(f > 0.0f))
        return false;
    // With odds of 12, a chance of 10 and a factor of 2, q = 10 / 2 = 5, a one in five roll. A
    // quotient of 1 or less leaves n at 1, a certain hit; the upper cap keeps the conversion to 32
    // bits in range.
    const float q = static_cast<float>(std::min(game_work.criticalOdds, settings.chance)) / f;
    uint32_t n = 1;
    if (q > 1.0f)
        n = q >= 4294967294.0f ? 0xFFFFFFFEu : static_cast<uint32_t>(q);
    const bool hit = GameBelow(n) == 0;
    // The increment delays the improvement: with a chance of 10 and an increment of 5 the odds
    // restart at 15, the next five eligible cuts still use 10, and the sixth uses 9.
    if (hit)
        game_work.criticalOdds = settings.chance + settings.chanceInc;
    return hit;
}

void Fruit::StartCutEffects(const FruitInfo& info, float strength)
{
    ParticleManager& particles = ParticleManager::GetInstance();
    if (particles.pushRadius == 0.0f)
    {
        // The cut angle is measured from the y axis, the flash's from the x axis: a cutAngle of
        // 16380 is 90 degrees and gives a flash angle of 0.
        GetFruitEffects().StartSliceFlash(position, 90.0f - static_cast<float>(cutAngle) / 182.0f, strength * 0.4f,
                                          critical != 0 ? 1 : sliceKind, 1.0f);
    }
    const uint32_t hitHash = critical != 0 ? Hash("crit_hit") : info.nameHash;
    if (ParticleEffectInstance* hit = SpawnEffect(hitHash, nullptr, game_work.introTimer < 1.0f))
    {
        hit->position[0] = position.x;
        hit->position[1] = position.y;
        hit->position[2] = position.z + depth;
        hit->sine = Pelvane::AngleSin(cutAngle);
        hit->cosine = Pelvane::AngleCos(cutAngle);
    }
    const uint32_t slicedHash = critical != 0 ? Hash("crit_hit_stars") : info.slicedEffectHash;
    const Vector3* at[2] = {&position, &half1Position};
    // Each half gets its own effect and its own slot; a spawn that returns null is passed over.
    for (int h = 0; h < 2; ++h)
    {
        if (ParticleEffectInstance* effect = SpawnEffect(slicedHash, &trailEffects[h], false))
        {
            effect->position[0] = at[h]->x;
            effect->position[1] = at[h]->y;
            effect->position[2] = at[h]->z + depth;
        }
    }
}

// With turnedToCut false the effect keeps the direction it was spawned with.
void Fruit::StartEffectAtFruit(uint32_t hash, bool turnedToCut)
{
    ParticleEffectInstance* effect = SpawnEffect(hash, nullptr, false);
    if (effect == nullptr)
        return;
    effect->position[0] = position.x;
    effect->position[1] = position.y;
    effect->position[2] = position.z + depth;
    if (turnedToCut)
    {
        effect->sine = Pelvane::AngleSin(cutAngle);
        effect->cosine = Pelvane::AngleCos(cutAngle);
    }
}

// Works out the points, updates the chain, applies the versus rules and books the score. The value
// returned is the one after the versus rules, and it is what OnSlice passes to the listeners.
int32_t Fruit::ScoreCut(const FruitInfo& info, GameObject* cutter)
{
    Shared& shared = GetShared();
    const FruitSharedResources& art = GetSharedResources();

    if (info.powers != nullptr && info.powers->GetCount() > 0)
    {
        const std::vector<FruitPowerChance>& powers = info.powers->powers;
        // The entries hold running totals, so the first total above r wins: with totals 30 and
        // 100, r = 45 picks the second. The first entry stands in when none matches.
        const uint32_t r = GameBelow(static_cast<uint32_t>(std::max(powers.back().cumulativeChance, 0)));
        uint32_t chosen = powers.front().powerHash;
        for (const FruitPowerChance& power : powers)
        {
            if (static_cast<int32_t>(r) < power.cumulativeChance)
            {
                chosen = power.powerHash;
                break;
            }
        }
        GetWaveService().ActivatePower(chosen, position.x, position.y);
    }

    int32_t points = info.score + (critical != 0 ? GetCriticalSettings().score : 0);

    const bool casino = game_work.gameMode == 1;
    const FruitInfo* last = GetInfoByIndex(shared.lastSlicedType);
    // A scoreless fruit breaks the chain even when its own type repeats.
    if (shared.lastSlicedType != typeIndex || (last != nullptr && last->scoreless))
    {
        shared.lastSlicedType = typeIndex;
        // The cut that ends a chain earns its bonus: a chain of 3 adds 8 - 2 = 6. The limit of 30
        // keeps the shift within 32 bits.
        if (casino && shared.chainLength >= 2 && shared.chainLength < 31)
            points += (1 << shared.chainLength) - 2;
        shared.chainLength = 0;
    }
    else if (casino && shared.chainLength >= 1)
    {
        char name[32];
        // The sound uses the length before this cut is counted, so the second equal fruit plays
        // combo-1.
        std::snprintf(name, sizeof(name), "combo-%i", static_cast<int>(shared.chainLength));
        PlaySound(name, 1.0f, 1.0f);
    }
    ++shared.chainLength;

    int32_t player = owner;
    if (IsOnlineVersusMode())
    {
        // In versus, a cut by anything but the fruit itself is a local one. Owners 3 and 2 replace
        // the points with 3 or -3, which discards critical and chain bonuses, and book them to
        // player 1.
        if (cutter != this)
        {
            player = std::max(owner, 1);
            if (owner == 3)
            {
                StartFlash(position, Pelvane::Colour{0, 0, 255, 100});
                Popup(position, 0, &art.plus3Blue);
                StartEffectAtFruit(Hash("plus_3"), true);
                points = 3;
                player = 1;
            }
            else if (owner == 2)
            {
                StartFlash(position, Pelvane::Colour{0, 0, 255, 100});
                Popup(position, 0, &art.minus3Red);
                PlaySound("gank", 1.0f, 1.0f);
                if (game_work.camera != nullptr)
                {
                    const Pelvane::Vector2 at{position.x, position.y};
                    game_work.camera->Shake(&at, 0.25f, 1.65f);
                }
                points = -3;
                player = 1;
            }
            // Sent after the replacement so that the message carries the final points. The branch
            // for the opponent's cut sends nothing, so a received cut is not echoed.
            GetWaveService().SendVersusSlice(networkHandle, cutAngle, cutStrength, points);
        }
        else
        {
            sliceKind = 2;
            if (owner == 3)
            {
                TintedPopup(position, 0, &art.plus3Red);
                StartEffectAtFruit(Hash("plus_3_red"), false);
                points = 0;
            }
            else if (owner == 1)
            {
                StartFlash(position, Pelvane::Colour{255, 0, 0, 100});
                TintedPopup(position, 0, &art.minus3Red);
            }
            player = 2;
        }
    }

    if (IsArcadeMode())
        GetWaveService().AdvanceBlitz(0, 0.05f);
    if (IsArcadeMode() && game_work.saveData != nullptr)
    {
        SaveData& save = *game_work.saveData;
        // Types are stored plus one, which leaves 0 to mean that no fruit has been recorded yet.
        if (save.GetValue("first_fruit") < 1)
            save.SetValue("first_fruit", typeIndex + 1, false, true);
        save.SetValue("last_fruit", typeIndex + 1, false, true);
    }
    GetGameAppServices().AddScore(points, player, 1, 0, info.consumableItem != 0);
    return points;
}

// Counts the cut under per-fruit and overall names. A substitute's counters go up in addition to
// the fruit's own, not in place of them.
void Fruit::KeepStatistics(const FruitInfo& info)
{
    AddStat("total_fruit", Hash("total_fruit"), false);
    AddStat(info.name.CStr(), info.nameHash, false);
    AddStat(info.totalStatName.CStr(), info.totalStatHash, true);
    if (substituteInfo != nullptr)
    {
        AddStat(substituteInfo->name.CStr(), substituteInfo->nameHash, false);
        AddStat(substituteInfo->totalStatName.CStr(), substituteInfo->totalStatHash, true);
    }
    if (critical != 0)
    {
        AddStat("crit", Hash("crit"), false);
        AddStat("crits_total", Hash("crits_total"), true);
        AddStat(std::string(info.name.CStr()) + "crit", false);
    }
}

// Carries out the cut that OnSlice prepared. The helpers must run in this order: SendHalvesOff may
// turn cutAngle by half a turn, and SetHalfSpin builds its axes from the result.
void Fruit::Split()
{
    const FruitInfo* info = GetInfo();
    if (info == nullptr)
        return;
    if (inFlight != 0)
        GetWaveService().OnFruitCut(this);
    const CriticalSettings& settings = GetCriticalSettings();
    // Kept because SendHalvesOff overwrites velocity but still blends in the old motion.
    savedVelocity = velocity;
    splitTimer = 0.0f;
    timeSinceSlice = 0.0f;
    float s = cutStrength;

    bool flip = info->scoreless;
    if (!info->scoreless)
    {
        Pelvane::Matrix3 m{};
        Pelvane::Matrix3::FromQuaternion(m, orientation[0]);
        const float ax = m.At(2, 0);
        const float ay = m.At(2, 1);
        // When the axis has no x or y part there is no angle to compare, and flip stays false.
        if (std::fabs(ax) + std::fabs(ay) > 0.0f)
        {
            // Adding 49156 takes off a quarter turn and adding 32776 takes off half a turn, both
            // without going negative.
            const float a1 = static_cast<float>((Pelvane::VectorToAngle(ax, ay) + 49156u) % 65536u) / 182.0f;
            const float a2 = static_cast<float>((cutAngle + 32776u) % 65536u) / 182.0f;
            // The difference is brought into -180 to 180 and its sign picks the side. With a1 = 30
            // and a2 = 40, d starts at 290, becomes -70, and flip is set.
            float d = 360.0f - a1 - a2;
            if (std::fabs(d) > 180.0f)
            {
                if (360.0f - a1 > a2)
                    d -= 360.0f;
                else
                    d = 360.0f - a1 + 360.0f - a2;
            }
            flip = d < 0.0f;
        }
    }

    // A critical rolled before the game ended keeps its points but loses its popup, extra splats
    // and stronger throw.
    if (game_work.gameOver != 0)
        critical = 0;
    int32_t count = (Pelvane::RandomGenerator::Global().Next() & 0x80000000u) != 0 ? 3 : 2;
    if (critical != 0)
    {
        const bool online = IsOnlineVersusMode();
        // The popup is for owners below 2 in online versus and up to 2 elsewhere.
        if (!(online && owner >= 2) && !(!online && owner > 2))
        {
            if (MissControl* popup = HudPopups::AcquireSlot())
            {
                const float pos[3] = {position.x, position.y, position.z};
                popup->ShowCritical(pos, owner);
            }
        }
        s *= 1.5f;
        const float base = static_cast<float>(cutAngle) / 182.0f;
        // Two more flashes cross the one from OnSlice. With s already raised by half, the 0.7
        // makes them 1.05 times its size.
        GetFruitEffects().StartSliceFlash(position, 60.0f - base, s * 0.4f * 0.7f, 1, 1.0f);
        GetFruitEffects().StartSliceFlash(position, -60.0f - base, s * 0.4f * 0.7f, 1, 1.0f);
        count = settings.splats;
    }
    if (info->noSplats)
        count = 0;
    const bool special = info->score == 50 || info->scoreless;
    // Comes after the noSplats test, so these fruits splat regardless of it. On a critical the two
    // factors combine: a strength of 6 grows to 9 and then 13.5.
    if (special || consumableSlot == 1)
    {
        s *= 1.5f;
        count = settings.splats;
    }
    // Stands last so that it overrides each count chosen above.
    if (game_work.startTransition != 0 && owner >= 2 && IsOffscreen())
        count = 0;

    ThrowSplats(*info, s, count);
    if (count >= 1)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "Clean-Slice-%d", static_cast<int>(1 + GameBelow(3)));
        PlaySound(name, 1.0f, 1.0f);
    }
    SendHalvesOff(*info, s, flip, critical != 0 || special);
    sliced = 1;
    SetHalfSpin(info->scoreless, flip);
}

// Throws count splats in random directions, each a little faster than the last; a count of 0
// throws none.
void Fruit::ThrowSplats(const FruitInfo& info, float strength, int32_t count)
{
    const CriticalSettings& settings = GetCriticalSettings();
    for (int32_t i = 0; i < count; ++i)
    {
        const uint32_t direction = GameBelow(65520);
        const float f = GameFraction();
        // For i = 2, strength 4 and f = 0.5 the speed is 5.4 * 4 * 1.25 = 27.
        const float speed = (5.0f + 0.2f * static_cast<float>(i)) * strength * (1.0f + 0.5f * f);
        FruitSplatThrow splat;
        splat.position = position;
        splat.velocity = Vector3{speed * Pelvane::AngleSin(direction), speed * Pelvane::AngleCos(direction), 0.0f};
        // Critical juice types follow the ordinary ones, shifted by the number of fruit infos.
        splat.juiceType = typeIndex + (critical != 0 ? GetInfoCount() : 0);
        splat.silent = info.scoreless != 0;
        // The first three splats get 1; later ones fall off towards 0.3. With a count of 10, i = 5
        // gives 1 - 3 / 10 = 0.7.
        splat.zVelocityFactor =
            std::clamp(1.0f - static_cast<float>(i - 2) / static_cast<float>(count), 0.3f, 1.0f);
        if (i >= 3)
        {
            splat.velocity.x *= settings.spread;
            splat.velocity.y *= settings.spread;
            splat.sizeFactor = settings.scale;
        }
        GetFruitEffects().ThrowSplat(splat);
    }
}

// Gives both halves their velocity. hitInfluence weighs the blade's push against the old motion:
// at 1 the halves follow the cut exactly, and lower values keep more of the old path and spread
// the halves wider.
void Fruit::SendHalvesOff(const FruitInfo& info, float s, bool flip, bool special)
{
    const float h = info.hitInfluence;
    auto offset = [&]() {
        uint32_t value = GameBelow(21840);
        // A low first roll gives exactly 10920, which is 60 degrees; otherwise a second roll
        // decides. With h = 0.75 the factor (1 - h) * 4 is 1, so the 60 degrees stay as they are.
        value = value < 10921 ? 10920 : GameBelow(21840);
        return static_cast<int32_t>((1.0f - h) * static_cast<float>(value) * 4.0f);
    };
    // Two separate statements keep the order of the random draws fixed.
    const int32_t o1 = offset();
    const int32_t o2 = offset();
    uint32_t a0 = 0;
    uint32_t a1 = 0;
    if (flip)
    {
        // cutAngle stays turned for SetHalfSpin. The second half turn below brings the directions
        // back to nearly the original cut, so the lasting effect on them is that the halves swap
        // sides.
        cutAngle = static_cast<uint16_t>(cutAngle + 32760u);
        a1 = static_cast<uint32_t>(cutAngle - o2 + 32760) & 0xFFFFu;
        a0 = static_cast<uint32_t>(cutAngle + o1 + 32760) & 0xFFFFu;
    }
    else
    {
        a1 = static_cast<uint32_t>(cutAngle + o2) & 0xFFFFu;
        a0 = static_cast<uint32_t>(cutAngle - o1) & 0xFFFFu;
    }
    const Vector3 before = savedVelocity;
    // With h = 0.75 and s = 4 a half gets a push of 3 along its angle plus a quarter of the old
    // velocity.
    auto away = [&](uint32_t a) {
        return Vector3{h * s * Pelvane::AngleSin(a) + (1.0f - h) * before.x,
                       h * s * Pelvane::AngleCos(a) + (1.0f - h) * before.y, (1.0f - h) * before.z};
    };
    half1Velocity = away(a1);
    velocity = away(a0);

    // Replaces the blend: the halves fly a quarter turn to either side of the cut with no old
    // motion and no z. Truncation comes before the factor, so 9.6 becomes 9 * 1.75 = 15.75.
    if (special)
    {
        auto straight = [&](uint32_t a) {
            return Vector3{std::trunc(s * Pelvane::AngleSin(a)) * 1.75f, std::trunc(s * Pelvane::AngleCos(a)) * 1.75f,
                           0.0f};
        };
        half1Velocity = straight(cutAngle + 16380u);
        velocity = straight(cutAngle + 49156u);
    }
    else if (isExtra == 0)
    {
        HalfDepth(depth);
    }
}

void Fruit::SetHalfSpin(bool superFruit, bool flip)
{
    auto& random = Pelvane::RandomGenerator::Global();
    for (int h = 0; h < 2; ++h)
    {
        // Taken before spin[h] is overwritten below. A spin of (100, -50, 50) sums to 200, giving
        // 400 on a critical and 100 otherwise.
        const float S = (std::fabs(spin[h].x) + std::fabs(spin[h].y) + std::fabs(spin[h].z)) *
                        (critical != 0 ? 2.0f : 0.5f);
        if (superFruit)
        {
            // The subtraction may wrap below zero, and the mask brings it back into one turn. Axis
            // 0 then lies along the cut and axis 2 across it; the sign turns axes 0 and 1 round
            // for the second half.
            const uint32_t across = (16380u - cutAngle) & 0xFFFFu;
            const uint32_t side = ((h == 0 ? 0u : 32760u) - cutAngle) & 0xFFFFu;
            const float sign = h == 0 ? 1.0f : -1.0f;
            spinAxes[h][0] = Vector3{sign * Pelvane::AngleCos(across), sign * Pelvane::AngleSin(across), 0.0f};
            spinAxes[h][1] = Vector3{0.0f, 0.0f, sign * (flip ? 1.0f : -1.0f)};
            spinAxes[h][2] = Vector3{sign * Pelvane::AngleCos(side), sign * Pelvane::AngleSin(side), 0.0f};
            float a = static_cast<float>(static_cast<int32_t>(S * (0.75f + 0.5f * GameFraction())));
            const float b = static_cast<float>(static_cast<int32_t>(S * (0.75f + 0.5f * GameFraction())));
            const float c = static_cast<float>(static_cast<int32_t>(-S * (0.75f + 0.5f * GameFraction())));
            if (random.Below(100) < 2)
                a = -a;
            // One time in three the spin about axis 1 stays strong and that about axis 2 drops to
            // a fifth; otherwise it is the other way round.
            if (random.Below(3) == 0)
                spin[h] = Vector3{a, b, static_cast<float>(static_cast<int32_t>(0.2f * c))};
            else
                spin[h] = Vector3{a, static_cast<float>(static_cast<int32_t>(0.2f * b)), c};
        }
        else
        {
            spinAxes[h][0] = Vector3{1.0f, 0.0f, 0.0f};
            spinAxes[h][1] = Vector3{0.0f, 1.0f, 0.0f};
            spinAxes[h][2] = Vector3{0.0f, 0.0f, 1.0f};
            float a = static_cast<float>(static_cast<int32_t>(S * (0.75f + 0.5f * GameFraction())));
            float b = static_cast<float>(static_cast<int32_t>(S * (0.75f + 0.5f * GameFraction())));
            // Rolled anew for each half. Values of 2 and up come three times in five, so the sign
            // of a is biased, and the tests on h give the two halves opposite biases.
            const uint32_t n = random.Below(5);
            if (flip)
            {
                if (n >= 2)
                    a = -a;
                if (h == 1)
                    a = -a;
                if (h == 0)
                    b = -b;
            }
            else
            {
                if (n <= 1)
                    a = -a;
                if (h == 0)
                    a = -a;
                if (h == 1)
                    b = -b;
            }
            // One time in three the half tumbles about x at 1.5 times a, with no y spin. Otherwise
            // x gets just -0.1 to 0.2 of S and a goes to y.
            if (random.Below(3) == 0)
                spin[h] = Vector3{std::fabs(1.5f * a), 0.0f, -b};
            else
                spin[h] = Vector3{S * (0.3f * GameFraction() - 0.1f), a, -b};
        }
        // Both halves start from the same orientation, lined up with the cut. The order of the
        // products matters, since rotations about different axes do not commute.
        baseOrientation[h] = Multiply(Multiply(Rotation(Vector3{0.0f, 0.0f, 1.0f}, 16380),
                                               Rotation(Vector3{0.0f, 1.0f, 0.0f}, 16380)),
                                      Rotation(Vector3{0.0f, 0.0f, 1.0f}, cutAngle));
    }
}
