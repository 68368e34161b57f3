/*
 * Runs the two turns of the toy versus game as a small state machine on top of the wave manager.
 * In each unpaused frame, Update lets the current phase choose the wave halt and the target speed,
 * ramps conveyorSpeed towards that target, then moves the belt at the new speed. The record that
 * supplies speed and spawn spacing is looked up by wave count, and the score thresholds double as
 * wave numbers when the belt speeds up. LoadProperties has to run first so that there are records
 * to look up. SelectSide keeps the toy side and the belt side opposite, which the belt's ownership
 * test depends on.
 */
#include "Game/Toy/ConveyorBeltMode.h"

#include "Core/Log.h"
#include "Core/Strings/AsciiString.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Effects/Splat.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Toy/ComponentConveyorBelt.h"
#include "Game/Toy/KobbletonToy.h"
#include "Game/Toy/ToyHost.h"
#include "Game/Waves/WaveManager.h"
#include "IO/Documents/XmlFile.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Definitions/ComponentType.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using Pelvane::AsciiString;

namespace
{

void PlayOn(KestUI::Component* component, const char* animation)
{
    if (component != nullptr)
        component->PlayAnimation(AsciiString(animation), true);
}

void PlayHud(const char* animation)
{
    PlayOn(GetToyHost().GetIngameHudScreen(), animation);
}

// A missing HUD counts as not playing, so a phase that waits for an animation to end is not held
// up by it.
bool HudPlays(KestUI::Component* hud, const char* animation)
{
    return hud != nullptr && hud->IsAnimationPlaying(AsciiString(animation), true);
}

void TracePhase(int32_t phase)
{
    char line[32];
    std::snprintf(line, sizeof(line), "belt-phase %d", phase);
    TraceSessionLine(line);
}

// Reads a float attribute into value; a missing one leaves it alone.
void ReadFloat(const TiXmlElement& element, const char* name, float& value)
{
    double read = 0.0;
    if (element.QueryDoubleAttribute(name, &read) == TIXML_SUCCESS)
        value = static_cast<float>(read);
}

// Text that cannot be read as a number is treated like a missing attribute, so the caller's value
// must already hold the default.
void ReadInt(const TiXmlElement& element, const char* name, int32_t& value)
{
    int read = 0;
    if (element.QueryIntAttribute(name, &read) == TIXML_SUCCESS)
        value = read;
}

// A record of zeros, for the moment before the records are read.
const ConveyorBeltProperties kNoProperties{};

} // namespace

ConveyorBeltMode::ConveyorBeltMode()
{
    nextWaveScore.Init(AsciiString("nextWaveScore"), 0);
    conveyorSpeed.Init(AsciiString("conveyorSpeed"), 0.0f);
    // The registered default of 0 would let UpdateRunning start a speed-up at a score of 0; the
    // first one belongs at kScoreStep.
    nextWaveScore.Set(kScoreStep);
}

ConveyorBeltMode::~ConveyorBeltMode()
{
    // The delegate holds this, so it has to leave the event before the object goes. A task that
    // never ran LoadProperties has nothing to unregister.
    if (listening)
        Fruit::GetShared().launched.UnRegister(Fruit::FruitEvent::DelegateType(this, &ConveyorBeltMode::OnFruitLaunched));
    nextWaveScore.Destroy();
    conveyorSpeed.Destroy();
    if (game_work.modeTask == this)
        game_work.modeTask = nullptr;
}

ConveyorBeltMode* GetConveyorBeltMode()
{
    // The cast is unchecked: modeTask must be null or a ConveyorBeltMode.
    return static_cast<ConveyorBeltMode*>(game_work.modeTask);
}

ComponentConveyorBelt* ConveyorBeltMode::GetBelt() const
{
    // The cast relies on the type check in AttachBelt, the one place that stores a non-null
    // component.
    return static_cast<ComponentConveyorBelt*>(belt.Get());
}

void ConveyorBeltMode::LoadProperties(const char* path)
{
    // A reload replaces the old records. References handed out by GetCurrentProperties do not
    // survive this.
    properties.clear();
    TiXmlDocument document;
    if (Pelvane::XmlFile::Load(document, path))
    {
        if (const TiXmlElement* root = document.RootElement(); root != nullptr && std::strcmp(root->Value(), "waveManagerFile") == 0)
            ReadProperties(*root);
    }
    if (properties.empty())
    {
        PELVANE_LOG_ERROR("Belt records of %s: none found; the belt stands still and spawns nothing", path);
        // With a speed of 0 the ramp settles at 0 and spawnCountdown stops falling, so no spawn
        // point comes up.
        properties.emplace_back();
    }

    const Fruit::FruitEvent::DelegateType launched(this, &ConveyorBeltMode::OnFruitLaunched);
    Fruit::Shared& shared = Fruit::GetShared();
    // Being registered twice would run the handler twice for a fruit and scale it by 1.2 * 1.2 =
    // 1.44.
    if (!shared.launched.IsRegistered(launched))
        shared.launched.Register(launched);
    listening = true;
    targetSpeed = GetCurrentProperties().speed;
}

void ConveyorBeltMode::ReadProperties(const TiXmlElement& root)
{
    const TiXmlElement* belt = root.FirstChildElement("ConveyorBeltProperties");
    if (belt == nullptr)
        return;
    ReadInt(*belt, "scoreBeforeDragonFruit", scoreBeforeDragonFruit);
    ReadInt(*belt, "minFruitBeforeNextDragonFruit", minFruitBeforeNextDragonFruit);
    ReadInt(*belt, "maxFruitBeforeNextDragonFruit", maxFruitBeforeNextDragonFruit);

    // A missing attribute keeps the previous element's value (0 in the
    // first).
    ConveyorBeltProperties working;
    for (const TiXmlElement* element = belt->FirstChildElement("properties"); element != nullptr;
         element = element->NextSiblingElement("properties"))
    {
        ReadInt(*element, "wave", working.wave);
        ReadFloat(*element, "speed", working.speed);
        ReadFloat(*element, "minDistance", working.minDistance);
        ReadFloat(*element, "maxDistance", working.maxDistance);
        ReadFloat(*element, "bombChance", working.skipChance);
        ReadFloat(*element, "bombChance", working.bombChance);
        if (!properties.empty())
        {
            working.throwGravity = properties.back().throwGravity;
            working.throwVelocity = properties.back().throwVelocity;
        }
        ReadFloat(*element, "throwGravity", working.throwGravity);
        ReadFloat(*element, "throwVelocity", working.throwVelocity);
        properties.push_back(working);
    }
}

// Returns the record before the first one whose wave lies above the count, so the file must list
// them in ascending order. With waves 0, 50 and 100 and a count of 70, the third is the first
// above it and the second is returned. A count below the first wave still gets the first record.
const ConveyorBeltProperties& ConveyorBeltMode::GetCurrentProperties() const
{
    if (properties.empty())
        return kNoProperties;
    const int32_t wave = WaveManager::GetInstance().GetWaveCount(0);
    for (size_t i = 0; i < properties.size(); ++i)
    {
        if (properties[i].wave > wave)
            return properties[i == 0 ? 0 : i - 1];
    }
    return properties.back();
}

void ConveyorBeltMode::SetDragonBounds(int32_t scoreBefore, int32_t minFruit, int32_t maxFruit)
{
    scoreBeforeDragonFruit = scoreBefore;
    minFruitBeforeNextDragonFruit = minFruit;
    maxFruitBeforeNextDragonFruit = maxFruit;
}

void ConveyorBeltMode::SetBeltGeometry(const Pelvane::Vector3& centre, float radius, float halfWidth)
{
    beltCentre = centre;
    beltRadius = radius;
    beltHalfWidth = halfWidth;
}

void ConveyorBeltMode::SetPhase(int32_t value)
{
    if (value != phase)
        TracePhase(value);
    phase = value;
}

void ConveyorBeltMode::AttachBelt(KestUI::Component* component)
{
    if (component != nullptr && KestUI::IsOfType(component->GetComponentType(), KestUI::ComponentTypeIdConveyorBelt))
        belt.Set(component);
}

void ConveyorBeltMode::SetHalt(uint8_t value)
{
    WaveManager::GetInstance().halt = value;
}

int32_t ConveyorBeltMode::ToySideScore() const
{
    return GetGameAppServices().GetScore(game_work.toyVersusState);
}

bool ConveyorBeltMode::IsSpeedUpPlaying() const
{
    ComponentConveyorBelt* component = GetBelt();
    if (component == nullptr)
        return false;
    return HudPlays(component->GetParentScreen(), "speedUp");
}

bool ConveyorBeltMode::Update(float dt)
{
    // The task stays listed for the rest of the run; outside the toy game it
    // leaves the waves and the objects to the mode being played.
    if (game_work.paused != 0 || game_work.gameMode != kToyMode)
        return true;

    // The handlers run before the ramp, so a target they set already counts in this frame.
    switch (phase)
    {
    case ConveyorBeltPhaseStarting:
        // No handler leaves this phase; it lasts until SetPhase is called from outside Update. The
        // waves are held, but the belt already ramps up.
        SetHalt(1);
        targetSpeed = GetCurrentProperties().speed;
        break;
    case ConveyorBeltPhaseRunning:
        UpdateRunning(dt);
        break;
    case ConveyorBeltPhaseSpeedingUp:
        UpdateSpeedingUp();
        break;
    case ConveyorBeltPhaseTurnOver:
        UpdateTurnOver();
        break;
    default:
        break;
    }

    float speed = conveyorSpeed.Get();
    // The min and max below land exactly on the target instead of swinging around it, and
    // UpdateSpeedingUp waits for that. Going from 0.2 to 0.5 takes 3 seconds at any frame rate.
    const float step = kRamp * dt;
    if (targetSpeed - speed > 0.0f)
        speed = std::min(speed + step, targetSpeed);
    else
        speed = std::max(speed - step, targetSpeed);
    conveyorSpeed.Set(speed);

    UpdateBelt(dt);
    return true;
}

void ConveyorBeltMode::UpdateRunning(float dt)
{
    SetHalt(0);
    targetSpeed = GetCurrentProperties().speed;
    // The threshold rises by one step, and not before the speed-up is over. A score that leaps
    // from 49 to 160 therefore brings three speed-ups in a row, for 50, 100 and 150.
    if (ToySideScore() >= nextWaveScore.Get())
    {
        WaveManager::GetInstance().JumpToWave(nextWaveScore.Get(), 2.5f, 0);
        if (ComponentConveyorBelt* component = GetBelt())
            PlayOn(component->GetParentScreen(), "speedUp");
        SetPhase(ConveyorBeltPhaseSpeedingUp);
        return;
    }
    // The countdown measures belt travel, not time, so a faster belt keeps the same spacing. At
    // 0.5 turns a second it loses 10 units a second.
    spawnCountdown -= conveyorSpeed.Get() * dt * 20.0f;
    if (spawnCountdown < 0.0f)
    {
        SpawnOnBelt();
        const ConveyorBeltProperties& record = GetCurrentProperties();
        const uint32_t h = Pelvane::RandomGenerator::Global().Next();
        const double f = static_cast<double>((static_cast<uint64_t>(h) * 0x7FFFFu) >> 32) / 524287.0;
        // The overshoot below zero is dropped, and one frame spawns at most once. Distances of 10
        // and 30 with f = 0.25 give 15.
        spawnCountdown = record.minDistance + (record.maxDistance - record.minDistance) * static_cast<float>(f);
    }
}

// Works in two stages: the belt accelerates while "speedUp" plays, then ramps to the speed of the
// new record, and play resumes once it is no faster than that. From rest, kFastSpeed would take 60
// seconds to reach, so the length of the animation decides the peak. Without a belt component the
// first stage is skipped.
void ConveyorBeltMode::UpdateSpeedingUp()
{
    SetHalt(1);
    if (IsSpeedUpPlaying())
    {
        targetSpeed = kFastSpeed;
        return;
    }
    targetSpeed = GetCurrentProperties().speed;
    if (conveyorSpeed.Get() <= targetSpeed)
    {
        SetPhase(ConveyorBeltPhaseRunning);
        nextWaveScore.Set(nextWaveScore.Get() + kScoreStep);
    }
}

void ConveyorBeltMode::UpdateTurnOver()
{
    SetHalt(1);
    for (int32_t i = 0; i < Splat::GetPoolCount(); ++i)
    {
        Splat* splat = Splat::GetRecord(i);
        if (splat != nullptr && splat->active != 0)
            splat->fadeRate = 3.0f;
    }
    ToyHost& host = GetToyHost();
    KestUI::Component* hud = host.GetIngameHudScreen();
    // UpdateBelt keeps running in this phase and carries the belt's fruit to the far edge, where
    // they are removed. beltSide must not change before they are gone, because IsOnBelt compares
    // it with their owner.
    if (HudPlays(hud, "hideGameOver") || HudPlays(hud, "showGameOver") ||
        ObjectManager::GetInstance().CountObjects(0) != 0)
        return;

    // toyVersusState still names the side that has just played. Side 1 hands over to side 2;
    // otherwise both turns are done and the end screen comes up.
    if (game_work.toyVersusState != 1)
    {
        if (KestUI::Component* end = host.FindOrLoadScreen("multiLocalEnd", true))
        {
            end->SetEnabled(true);
            PlayOn(end, "animateIn_Kobbleton");
        }
        SetPhase(ConveyorBeltPhaseStarting);
        nextWaveScore.Set(kScoreStep);
        return;
    }

    SetPhase(ConveyorBeltPhaseStarting);
    WaveManager& waves = WaveManager::GetInstance();
    waves.ClearPendingObjects();
    waves.JumpToWave(0, 1.0f, 0);
    nextWaveScore.Set(kScoreStep);
    SelectSide(2);
    PlayHud("blueClassic");
    if (IsKobbletonFingerUnlock())
    {
        PlayHud("animateIn");
        PlayHud("animateInConveyorBeltRed");
    }
    else
    {
        PlayHud("useRedSenseiAnimateIn");
    }
    targetSpeed = GetCurrentProperties().speed;
    // Set without a ramp: slowing from 3.0 to 0.5 at kRamp would take 25 seconds of the next turn.
    conveyorSpeed.Set(targetSpeed);
}

// ThrowFruit takes a fruit off the belt by giving it to toyVersusState, which works because that
// side and beltSide differ here. Values other than 1 are handled as side 2.
void ConveyorBeltMode::SelectSide(int32_t toySide)
{
    game_work.toyVersusState = toySide;
    char line[32];
    std::snprintf(line, sizeof(line), "turn %d", toySide);
    TraceSessionLine(line);
    if (toySide == 1)
    {
        PlayHud("redClassic");
        beltSide = 2;
    }
    else
    {
        PlayHud("blueClassic");
        beltSide = 1;
    }
}

void ConveyorBeltMode::PlayEntryAnimations()
{
    // Tested first, so a finger unlock bypasses both the unlock value check and the paused reset
    // below.
    if (IsKobbletonFingerUnlock())
    {
        PlayHud("animateIn");
        PlayHud("fingerInput");
        PlayHud("animateInConveyorBeltBlue");
        return;
    }
    // A first toy unlock plays "kobbletonUnlocked" from the game start.
    if (GetKobbletonUnlockValue() == 1)
        return;
    if (game_work.paused != 0)
    {
        SetPhase(ConveyorBeltPhaseStarting);
        PlayHud("animateOut");
        SelectSide(1);
        PlayHud(beltSide != 1 ? "animateOutConveyorBeltBlue" : "animateOutConveyorBeltRed");
    }
    PlayHud("useBlueSenseiAnimateIn");
}

void ConveyorBeltMode::OnGameOver(int32_t player)
{
    // A further game over during the change of turns, or one before play starts, must not end the
    // turn again.
    if (phase != ConveyorBeltPhaseRunning && phase != ConveyorBeltPhaseSpeedingUp)
        return;
    PlayHud("showGameOver");
    PlayHud("animateOut");
    targetSpeed = kFastSpeed;

    ObjectManager& objects = ObjectManager::GetInstance();
    ObjectManager::Cursor cursor;
    // This walk includes bombs already thrown, whose disarmed flag ThrowBomb had cleared.
    for (GameObject* object = objects.GetFirstObject(1, cursor); object != nullptr;
         object = objects.GetNextObject(1, cursor))
        static_cast<Bomb*>(object)->disarmed = 1;

    SetHalt(1);
    WaveManager::GetInstance().ClearPendingObjects();
    SetPhase(ConveyorBeltPhaseTurnOver);
    PlayHud(player == 1 ? "animateOutConveyorBeltBlue" : "animateOutConveyorBeltRed");
}

void ConveyorBeltMode::OnFruitLaunched(Fruit* fruit)
{
    // The task outlives the toy game: the fruit of the other modes, and the
    // menus', keep their size.
    if (fruit != nullptr && game_work.gameMode == kToyMode)
    {
        fruit->scale.x *= 1.2f;
        fruit->scale.y *= 1.2f;
        fruit->scale.z *= 1.2f;
    }
}
