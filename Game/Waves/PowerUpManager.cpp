// The powers and their manager.
//
// Sections, in order:
//   1. PowerInfo: reading, instances, start, frame step, stop
//   2. The manager: the list, activation, the frame, resets
//   3. The score filter, the countdown and the meters
//   4. The saved state
#include "Game/Waves/PowerUpManager.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/TextHelpers.h"
#include "Game/Session/Hud/HudControlList.h"
#include "Game/Session/Hud/HudPopups.h"
#include "Game/Session/Hud/MissControl.h"
#include "Game/Waves/NumberText.h"
#include "Game/Waves/WaveManager.h"
#include "Game/Waves/WaveTrace.h"
#include "IO/Documents/XmlFile.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace
{

// Reset starts the automatic powers in this game mode alone, and a saved timed or automatic power
// comes back only if the document was saved in it.
constexpr int32_t kArcadeMode = 2;

// The definitions are keyed by this hash of the name attribute, and a saved power is found again
// by hashing its saved name the same way, so both must keep using one function.
uint32_t Hash(const char* text)
{
    return Pelvane::HashString(text, static_cast<unsigned>(std::strlen(text)));
}

std::string HashText(uint32_t hash)
{
    return std::to_string(hash);
}

// The most time any of the power's modifiers has left.
float LargestRemaining(const PowerInfo& power)
{
    // Starts at 0, so a power that has no modifiers left counts as having no time left.
    float largest = 0.0f;
    for (const std::unique_ptr<PowerModifier>& modifier : power.modifiers)
        largest = std::max(largest, modifier->remaining);
    return largest;
}

// The wave trace's and the session trace's lines of a power's start or end.
void TracePower(const PowerInfo& power, bool started)
{
    // The wave trace may be absent and is then skipped; the session trace line is written either
    // way and carries only the name hash.
    if (WaveTrace* trace = WaveTrace::Get())
        trace->Power(WaveManager::GetInstance().stepCount, power.name.c_str(), started, LargestRemaining(power));
    TraceSession(started ? "power-start" : "power-end", static_cast<int32_t>(power.nameHash));
}

} // namespace

// ---------------------------------------------------------------------------
// 1. PowerInfo
// ---------------------------------------------------------------------------

PowerInfo::~PowerInfo() = default;

// Child elements may come in any order, so the longest modifier length is gathered in one pass and
// compared in a second. A child kind for which Create returns nothing is passed over.
void PowerInfo::Read(const TiXmlElement& element)
{
    if (const char* text = element.Attribute("name"))
        name = text;
    nameHash = Hash(name.c_str());
    single = NumberText::ReadTrue(element, "single");
    automatic = NumberText::ReadTrue(element, "automatic");
    ParseColour(colour, element.Attribute("colour"));
    if (const char* bar = element.Attribute("bar"))
        LoadTextureByBaseName(barTexture, bar);
    if (const char* popup = element.Attribute("popup"))
        LoadTextureByBaseName(popupTexture, popup);

    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        const char* kind = child->Value();
        if (std::strcmp(kind, "purchase_info") == 0)
        {
            // A purchase_info child makes the power single even when the attribute does not;
            // nothing inside the child is read here.
            single = true;
        }
        else if (std::strcmp(kind, "effect") == 0)
        {
            // Only the first effect child counts; later ones are ignored.
            if (effect == nullptr)
            {
                effect = std::make_unique<PowerEffect>();
                effect->Read(*child);
            }
        }
        else if (std::unique_ptr<PowerModifier> modifier = PowerModifier::Create(kind))
        {
            modifier->Read(*child);
            // In a definition, total ends up as the longest modifier length, and a total above 0
            // is what makes a power timed.
            total = std::max(total, modifier->length);
            modifiers.push_back(std::move(modifier));
        }
    }
    for (std::unique_ptr<PowerModifier>& modifier : modifiers)
    {
        // A modifier clearly shorter than the longest loses its extend flag, with 0.1 seconds of
        // tolerance. With lengths 10, 9.95 and 5 the limit is 9.9: the first two keep the flag as
        // read and the third has it cleared.
        if (modifier->length < total - 0.1f)
            modifier->extend = false;
    }
}

// A running power needs modifiers and an effect of its own, since its Update erases modifiers and
// its Stop destroys the effect, while the definition must stay whole for the next activation. The
// fields remaining, fade and deferredPoints are not copied and begin at 0, 0 and -1.
std::unique_ptr<PowerInfo> PowerInfo::CreateInstance() const
{
    auto copy = std::make_unique<PowerInfo>();
    copy->name = name;
    copy->nameHash = nameHash;
    copy->colour = colour;
    copy->single = single;
    copy->automatic = automatic;
    copy->barTexture = barTexture;
    copy->popupTexture = popupTexture;
    copy->total = total;
    copy->instance = true;
    if (effect != nullptr)
    {
        copy->effect = std::make_unique<PowerEffect>(*effect);
        // The copied effect and the cloned modifiers must point at the new instance, not at the
        // definition they were copied from.
        copy->effect->power = copy.get();
    }
    for (const std::unique_ptr<PowerModifier>& modifier : modifiers)
    {
        std::unique_ptr<PowerModifier> clone = modifier->Clone();
        clone->power = copy.get();
        copy->modifiers.push_back(std::move(clone));
    }
    return copy;
}

// first is true for a new instance and false when a running one is started again, which then gets
// no second popup, effect activation or meter call. silent suppresses the popup and is passed on
// to the modifiers. syncTime goes to each modifier started here and may be null.
void PowerInfo::Start(bool first, bool silent, const Pelvane::Vector3& position, float* syncTime)
{
    if (first && !silent && popupTexture != nullptr)
    {
        // Without a popup slot the power starts all the same, only with no popup.
        if (MissControl* popup = HudPopups::AcquireSlot())
        {
            const float pos[3] = {position.x, position.y, position.z};
            popup->ShowTexture(pos, 0, &popupTexture);
            for (float& side : popup->size)
                side *= 0.5f;
        }
    }
    for (std::unique_ptr<PowerModifier>& modifier : modifiers)
    {
        // A waiting modifier is not started here, and an unforced Stop does not call its End
        // either.
        if (!modifier->waiting)
            modifier->Start(silent, syncTime);
    }
    if (first && effect != nullptr)
        effect->Activate();
    // Stop makes the matching call under the same test on total and automatic, so a change to one
    // test must be made to the other.
    if (first && total > 0.0f && !automatic)
        PowerUpManager::GetInstance().NotifyMeter(true, nameHash);
}

// Ending takes two stages: the modifiers run out first, then the fade runs down, and the first
// frame that finds the fade at 0 returns true. The manager's Update then drops the power.
bool PowerInfo::Update(float dt)
{
    remaining = 0.0f;
    int32_t live = 0;
    for (size_t i = 0; i < modifiers.size();)
    {
        PowerModifier& modifier = *modifiers[i];
        if (modifier.Update(dt))
        {
            // End is called while the modifier is still in the list. After the erase i stays put,
            // because the next modifier has moved into this place.
            modifier.End();
            modifiers.erase(modifiers.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++live;
        if (modifier.remaining > remaining)
        {
            remaining = modifier.remaining;
            // A modifier can come to have more time left than the power's total; raising the total
            // keeps remaining / total at 1 or less.
            total = std::max(total, remaining);
        }
        ++i;
    }
    if (effect != nullptr)
        effect->Update(dt, remaining, total);
    // The fade rises by 4 a second, from 0 to 1 in a quarter of a second, and only while some
    // modifier has time left.
    if (remaining > 0.0f)
        fade = std::min(1.0f, fade + 4.0f * dt);
    // A live modifier with no time left holds the power open without changing the fade.
    if (live > 0)
        return false;
    if (fade <= 0.0f)
        return true;
    // Falling by 12 a second, a full fade is gone in about 0.08 seconds. With a dt of 0.05 it goes
    // 1, 0.4, 0, and the update after that returns true.
    fade = std::max(0.0f, fade - 12.0f * dt);
    return false;
}

// force also calls End on the modifiers that are still waiting; without it they are destroyed with
// no End call. The modifiers go before the effect, and the meter call comes last.
void PowerInfo::Stop(bool force)
{
    for (std::unique_ptr<PowerModifier>& modifier : modifiers)
    {
        if (force || !modifier->waiting)
            modifier->End();
    }
    modifiers.clear();
    if (effect != nullptr)
    {
        effect->Deactivate(force);
        effect.reset();
    }
    if (total > 0.0f && !automatic)
        PowerUpManager::GetInstance().NotifyMeter(false, nameHash);
}

// Update erases ended modifiers, so for a running power this covers only those left, and it gives
// their length, not the time they have remaining.
float PowerInfo::GetMaxLength() const
{
    float longest = -1.0f;
    for (const std::unique_ptr<PowerModifier>& modifier : modifiers)
        longest = std::max(longest, modifier->length);
    return longest;
}

void PowerInfo::AddDeferredPoints(int32_t points)
{
    // -1 marks a power with no bank and is counted as 0: a first call with 10 gives 10, not 9. The
    // sum is made in 64 bits, so a large bank is held at the 32-bit limit and cannot wrap round.
    const int64_t banked = static_cast<int64_t>(std::max(deferredPoints, 0)) + points;
    deferredPoints = static_cast<int32_t>(std::clamp<int64_t>(banked, INT32_MIN, INT32_MAX));
}

// remaining must be set before this call, since the time already run is total - remaining. With
// 9.9 seconds left of 10 the fade is 0.1 x 4 = 0.4, which is what Update reaches in that time.
void PowerInfo::SetTotalTime(float seconds)
{
    total = seconds;
    // A saved total below the time left would make the fade negative.
    fade = std::clamp((total - remaining) * 4.0f, 0.0f, 1.0f);
    if (effect != nullptr)
        effect->Update(total - remaining, remaining, total);
}

// ---------------------------------------------------------------------------
// 2. The manager
// ---------------------------------------------------------------------------

PowerUpManager& PowerUpManager::GetInstance()
{
    static PowerUpManager instance;
    return instance;
}

PowerUpManager::~PowerUpManager() = default;

bool PowerUpManager::LoadPowerList(const char* path)
{
    // Dropped before the file is opened, so a failed load leaves no definitions at all. Running
    // powers are copies and go on.
    definitions.clear();
    TiXmlDocument document;
    if (path == nullptr || !Pelvane::XmlFile::Load(document, path))
    {
        PELVANE_LOG_ERROR("Power list %s could not be read; no power will start", path != nullptr ? path : "(none)");
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || std::strcmp(root->Value(), "powerInfoFile") != 0)
    {
        PELVANE_LOG_ERROR("Power list %s: the root element is not \"powerInfoFile\"; no power will start", path);
        return false;
    }
    ReadPowerList(*root);
    return true;
}

// A later power or named effect replaces an earlier one with the same name hash. Named effects are
// added to those already held; only UnloadPowerList empties them.
void PowerUpManager::ReadPowerList(const TiXmlElement& root)
{
    definitions.clear();
    for (const TiXmlElement* child = root.FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
    {
        if (std::strcmp(child->Value(), "power") == 0)
        {
            auto power = std::make_unique<PowerInfo>();
            power->Read(*child);
            const uint32_t hash = power->nameHash;
            definitions[hash] = std::move(power);
        }
        else if (std::strcmp(child->Value(), "effect") == 0 && child->Attribute("name") != nullptr)
        {
            auto effect = std::make_unique<PowerEffect>();
            effect->Read(*child);
            const uint32_t hash = effect->nameHash;
            namedEffects[hash] = std::move(effect);
        }
    }
}

void PowerUpManager::UnloadPowerList()
{
    // The argument 0 matters: with 1, an arcade game would start its automatic powers again just
    // before their definitions go.
    Reset(0);
    definitions.clear();
    namedEffects.clear();
}

// Returns null for an unknown hash. Otherwise the power returned belongs to the running list, and
// the pointer is good until DropRunning takes the power out. A restoreTime makes the start silent:
// a new instance then keeps its own time instead of sharing one with the timed powers.
PowerInfo* PowerUpManager::ActivatePower(uint32_t hash, const Pelvane::Vector3& position, float* restoreTime)
{
    const auto found = definitions.find(hash);
    if (found == definitions.end())
        return nullptr;
    const bool silent = restoreTime != nullptr;

    // A single power that already runs is started again in place, with its own longest modifier
    // length as the time. restoreTime is not used here, and no trace line is written.
    if (PowerInfo* runningSingle = FindRunningSingle(hash))
    {
        float t = runningSingle->GetMaxLength();
        runningSingle->Start(false, silent, position, &t);
        return runningSingle;
    }

    running.push_back(found->second->CreateInstance());
    // The list may move its unique_ptrs as it grows, but the power itself stays where it is, so
    // this pointer and the one in runningSingles hold until the power is dropped.
    PowerInfo* power = running.back().get();
    // Counted after the insertion, so a timed power that is not automatic counts itself and takes
    // the branch below even when it runs alone; t is then its own longest length.
    const int32_t timedCount = CountRunningPowers();

    if (timedCount > 0 && !power->automatic && !silent)
    {
        // The timers of the timed powers run together: each is held to the
        // shortest of them.
        float t = power->GetMaxLength();
        // With a 10-second power running and a 6-second one starting, t becomes 6 and both are
        // started with it. Automatic powers neither shorten the others nor are started again.
        for (const std::unique_ptr<PowerInfo>& other : running)
        {
            if (other->IsTimed() && !other->automatic)
                t = std::min(t, other->GetMaxLength());
        }
        const Pelvane::Vector3 zero{};
        for (const std::unique_ptr<PowerInfo>& other : running)
        {
            if (other.get() != power && other->IsTimed() && !other->automatic)
                other->Start(false, false, zero, &t);
        }
        power->Start(true, false, position, &t);
    }
    else
    {
        power->Start(true, silent, position, restoreTime);
    }
    if (power->single)
        runningSingles[hash] = power;
    TracePower(*power, true);
    return power;
}

const PowerInfo* PowerUpManager::FindDefinition(uint32_t hash) const
{
    const auto found = definitions.find(hash);
    return found != definitions.end() ? found->second.get() : nullptr;
}

// The map does not own what it points to; ForgetSingle takes the entry out before the power is
// destroyed.
PowerInfo* PowerUpManager::FindRunningSingle(uint32_t hash) const
{
    const auto found = runningSingles.find(hash);
    return found != runningSingles.end() ? found->second : nullptr;
}

// Automatic powers and those with a total of 0 are left out, so this can be less than the length
// of the running list.
int32_t PowerUpManager::CountRunningPowers() const
{
    int32_t count = 0;
    for (const std::unique_ptr<PowerInfo>& power : running)
    {
        if (power->IsTimed() && !power->automatic)
            ++count;
    }
    return count;
}

// A power that is only fading out still counts, as it stays in the list until its fade is gone.
bool PowerUpManager::IsPowerRunning(uint32_t hash) const
{
    return std::any_of(running.begin(), running.end(),
                       [hash](const std::unique_ptr<PowerInfo>& power) { return power->nameHash == hash; });
}

// Measures the timed power started last, automatic ones aside. With 4 of 8 seconds left and a
// lookAhead of 2 the result is 0.25; a lookAhead beyond the time left gives a negative value.
// Without such a power the result is 2, above the 1 of a full one.
float PowerUpManager::GetTimedPowerFraction(float lookAhead) const
{
    const PowerInfo* last = nullptr;
    for (const std::unique_ptr<PowerInfo>& power : running)
    {
        if (power->IsTimed() && !power->automatic)
            last = power.get();
    }
    if (last == nullptr)
        return 2.0f;
    if (last->total <= 0.0f)
        return 0.0f;
    const float left = lookAhead > 0.0f ? last->remaining - lookAhead : last->remaining;
    return left / last->total;
}

void PowerUpManager::Update(float dt)
{
    // This must come before the powers run: they build the frame values up from neutral, and what
    // an ended power had set does not carry over.
    ResetFrameModifiers();
    for (size_t i = 0; i < running.size();)
    {
        if (running[i]->Update(dt))
        {
            DropRunning(i, false);
            continue;
        }
        ++i;
    }

    // A time scale of 0 (a halted game) leaves dt as it is.
    const float timeScale = WaveManager::GetInstance().timeScale;
    // Dividing takes the time scale back out of dt for the named effects: at a scale of 0.5, a dt
    // of 0.01 becomes 0.02.
    const float effectDt = timeScale != 0.0f && std::isfinite(timeScale) ? dt / timeScale : dt;
    for (size_t i = 0; i < runningEffects.size();)
    {
        PowerEffect& effect = *runningEffects[i];
        // A named effect runs without a power, so the power's time left and total are passed as 0;
        // the effect's own remaining decides when it ends.
        effect.Update(effectDt, 0.0f, 0.0f);
        if (effect.remaining <= 0.0f)
        {
            effect.Deactivate(false);
            runningEffects.erase(runningEffects.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
    // powerTimeFactor goes back to 1 at the start of the next update; this copy keeps the finished
    // value while the next one is being built up.
    committedPowerTimeFactor = powerTimeFactor;

    if (gameSpeed != tracedGameSpeed)
    {
        tracedGameSpeed = gameSpeed;
        if (WaveTrace* trace = WaveTrace::Get())
            trace->Speed(WaveManager::GetInstance().stepCount, gameSpeed);
    }
}

void PowerUpManager::ResetFrameModifiers()
{
    gameSpeed = 1.0f;
    stoppedClockTime = 0.0f;
    clockSpeed = 1.0f;
    powerTimeFactor = 1.0f;
    gainMultiply = gainAdd = lossMultiply = lossAdd = 1;
    if (HudControlList* hud = game_work.hudControls)
    {
        std::fill(std::begin(hud->backgroundTint), std::end(hud->backgroundTint), 1.0f);
        std::fill(std::begin(hud->sharedTint), std::end(hud->sharedTint), 1.0f);
    }
}

// With full at 1 the countdown is reset too and, in arcade mode, the automatic powers start again;
// other values only end what runs. Everything is stopped with force, so waiting modifiers get
// their End as well.
void PowerUpManager::Reset(int32_t full)
{
    ResetFrameModifiers();
    committedPowerTimeFactor = 1.0f;
    if (full == 1 && links.resetCountdown != nullptr)
        links.resetCountdown();

    while (!running.empty())
        DropRunning(running.size() - 1, true);
    runningSingles.clear();
    for (std::unique_ptr<PowerEffect>& effect : runningEffects)
        effect->Deactivate(true);
    runningEffects.clear();

    if (game_work.gameMode == kArcadeMode && full == 1)
    {
        // The map is ordered by name hash.
        std::vector<uint32_t> automaticHashes;
        // The hashes are collected first, so that no power is activated during the walk over the
        // definitions.
        for (const auto& [hash, definition] : definitions)
        {
            if (definition->automatic)
                automaticHashes.push_back(hash);
        }
        for (const uint32_t hash : automaticHashes)
            ActivatePower(hash, Pelvane::Vector3{}, nullptr);
    }
}

// Automatic powers that have a total end here too. The drop is immediate, without the fade that
// Update gives a power that runs out.
void PowerUpManager::EndTimedPowers()
{
    for (size_t i = 0; i < running.size();)
    {
        if (running[i]->IsTimed())
        {
            DropRunning(i, false);
            continue;
        }
        ++i;
    }
}

bool PowerUpManager::StartNamedEffect(uint32_t hash)
{
    const auto found = namedEffects.find(hash);
    if (found == namedEffects.end())
        return false;
    // Each start runs a fresh copy, so one effect can run several times at once and its definition
    // keeps the state it was read with.
    runningEffects.push_back(std::make_unique<PowerEffect>(*found->second));
    runningEffects.back()->Activate();
    return true;
}

void PowerUpManager::DropRunning(size_t index, bool force)
{
    // Out of the list first: what Stop calls back sees the power gone.
    std::unique_ptr<PowerInfo> power = std::move(running[index]);
    running.erase(running.begin() + static_cast<std::ptrdiff_t>(index));
    ForgetSingle(*power);
    // Traced before Stop, which clears the modifiers: afterwards the longest time left would read
    // as 0.
    TracePower(*power, false);
    power->Stop(force);
}

void PowerUpManager::ForgetSingle(const PowerInfo& power)
{
    const auto found = runningSingles.find(power.nameHash);
    // Compared by address, so an entry that belongs to another instance of the same name stays.
    if (found != runningSingles.end() && found->second == &power)
        runningSingles.erase(found);
}

// ---------------------------------------------------------------------------
// 3. The score filter, the countdown and the meters
// ---------------------------------------------------------------------------

bool PowerUpManager::RehookScoreFilter()
{
    // The first deferring score modifier in starting order gets the filter; the others are not
    // hooked. With none, an empty filter is set and the result is false.
    for (const std::unique_ptr<PowerInfo>& power : running)
    {
        for (const std::unique_ptr<PowerModifier>& modifier : power->modifiers)
        {
            if (modifier->GetKind() != PowerModifier::kScoreKind)
                continue;
            auto* score = static_cast<ScoreModifier*>(modifier.get());
            if (!score->deferPoints)
                continue;
            // The delegate is bound to this very modifier, so the filter has to be set anew once
            // the modifier is gone.
            SetScoreFilter(Pelvane::Delegate1<int, int>(score, &ScoreModifier::OnScore));
            return true;
        }
    }
    SetScoreFilter(Pelvane::Delegate1<int, int>());
    return false;
}

int64_t PowerUpManager::GetScoreFactor(int32_t points) const
{
    // The product is made in 64 bits: 100000 x 100000 is 10000000000, which is then held to
    // 2147483647. A change of 0 uses the loss pair.
    const int64_t factor = points >= 1 ? static_cast<int64_t>(gainMultiply) * gainAdd
                                       : static_cast<int64_t>(lossMultiply) * lossAdd;
    return std::clamp<int64_t>(factor, INT32_MIN, INT32_MAX);
}

void PowerUpManager::SetScoreFilter(const Pelvane::Delegate1<int, int>& filter)
{
    if (links.setScoreFilter != nullptr)
        links.setScoreFilter(filter);
}

void PowerUpManager::AddCountdownTime(float seconds)
{
    if (links.addCountdownTime != nullptr)
        links.addCountdownTime(seconds);
}

void PowerUpManager::NotifyMeter(bool started, uint32_t hash)
{
    void (*link)(uint32_t) = started ? links.powerStarted : links.powerEnded;
    if (link != nullptr)
    {
        link(hash);
        return;
    }
    // Once the log is full, further calls are not recorded; the oldest entries are the ones kept.
    if (meterLog.size() < kMeterLogSize)
        meterLog.push_back((started ? "OnPowerStarted(" : "OnPowerEnded(") + HashText(hash) + ")");
}

// ---------------------------------------------------------------------------
// 4. The saved state
// ---------------------------------------------------------------------------

void PowerUpManager::SaveRunningPowers(TiXmlElement& powers) const
{
    // RestoreRunningPowers reads these attributes by the same spellings, "deferedPoints" included,
    // so a name must be changed in both places. A bank of 0 is written, while -1 leaves the
    // attribute out.
    for (const std::unique_ptr<PowerInfo>& power : running)
    {
        TiXmlElement child("power");
        child.SetAttribute("name", power->name.c_str());
        child.SetAttribute("time", NumberText::FormatFixed(power->remaining).c_str());
        child.SetAttribute("totalTime", NumberText::FormatFixed(power->total).c_str());
        child.SetAttribute("osa", NumberText::FormatFixed(power->fade).c_str());
        if (power->deferredPoints >= 0)
            child.SetAttribute("deferedPoints", static_cast<int>(power->deferredPoints));
        powers.InsertEndChild(child);
    }
}

void PowerUpManager::RestoreRunningPowers(const TiXmlElement& powers, int32_t savedMode)
{
    // One instance per definition: a document naming a power twice starts
    // it once.
    std::set<uint32_t> restored;
    for (const TiXmlElement* child = powers.FirstChildElement("power"); child != nullptr;
         child = child->NextSiblingElement("power"))
    {
        const char* name = child->Attribute("name");
        if (name == nullptr)
            continue;
        const uint32_t hash = Hash(name);
        const auto found = definitions.find(hash);
        if (found == definitions.end() || restored.count(hash) != 0)
            continue;
        const PowerInfo& definition = *found->second;
        // Outside an arcade save only powers that are neither automatic nor timed are restored.
        if ((definition.automatic || definition.IsTimed()) && savedMode != kArcadeMode)
            continue;

        float time = 0.0f;
        if (child->Attribute("time") != nullptr)
        {
            const auto parsed = NumberText::ParseFloat(child->Attribute("time"));
            // A missing time counts as 0, but one that is unreadable, negative or not finite drops
            // the whole power. A bad totalTime is milder: the time left stands in for it.
            if (!parsed || !std::isfinite(*parsed) || *parsed < 0.0f)
            {
                PELVANE_LOG_WARNING("Saved power %s has no usable time; it is not restored", name);
                continue;
            }
            time = *parsed;
        }
        float total = time;
        if (const auto parsed = NumberText::ParseFloat(child->Attribute("totalTime"));
            parsed && std::isfinite(*parsed) && *parsed >= 0.0f)
            total = *parsed;

        PowerInfo* instance = ActivatePower(hash, Pelvane::Vector3{}, &time);
        if (instance == nullptr)
            continue;
        restored.insert(hash);
        // remaining goes in before SetTotalTime, which works from the difference. A saved time of
        // 3 with a totalTime of 5 means 2 seconds already run, so the fade is held to 1.
        instance->remaining = time;
        instance->SetTotalTime(total);
        // Without "osa" the fade is the one SetTotalTime worked out.
        if (const auto fade = NumberText::ParseFloat(child->Attribute("osa")); fade && std::isfinite(*fade))
            instance->fade = std::clamp(*fade, 0.0f, 1.0f);

        // The saved bank is paid out to the score straight away; it is not put back into the
        // restored power's deferredPoints.
        const auto points = NumberText::ParseInt(child->Attribute("deferedPoints"));
        if (points && *points >= 0 && links.addScore != nullptr)
            links.addScore(*points);
    }
}

void PowerUpManager::WritePowersElement(TiXmlElement& root)
{
    TiXmlElement powers("powers");
    GetInstance().SaveRunningPowers(powers);
    // TinyXML inserts a copy, so the local element may go out of scope.
    root.InsertEndChild(powers);
}

void PowerUpManager::ReadPowersElement(const TiXmlElement& element, int32_t savedMode)
{
    GetInstance().RestoreRunningPowers(element, savedMode);
}
