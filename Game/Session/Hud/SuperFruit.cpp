/*
 * Ties the super fruit to the session through one static record that holds the map from fruit to
 * running sequence, the shared assets and a few counters. Once Preload has registered the two
 * handlers, a launch gives the fruit its fixed path and a glow control. The first cut creates a
 * SuperFruitControl and enters it in the map, and later cuts find it there and are passed on as
 * hits. CaptureState copies a running control's fields into a state object, which the save
 * functions turn into an XML child and back.
 */
#include "Game/Session/Hud/SuperFruit.h"

#include "Game/Session/Core/GameTexture.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Hud/HudControlList.h"
#include "Game/Session/Hud/SuperFruitControl.h"
#include "Game/Session/Hud/SuperFruitGlowControl.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/FruitRay.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Progress/SaveDocument.h"

#include <tinyxml.h>

#include <charconv>
#include <cstring>
#include <vector>

namespace
{

// The map holds plain pointers and owns neither side, so a control has to be taken out with
// LeaveControl before it dies.
struct Module
{
    // Running sequences by fruit.
    std::map<Fruit*, SuperFruitControl*> sequences;
    Pelvane::SmartPtr<Pelvane::Texture> glowTexture;
    Pelvane::SmartPtr<Pelvane::Texture> ringTexture;
    Pelvane::SmartPtr<Pelvane::Model> jibletModel;
    int32_t hitEffectCounter = 0;
    int32_t rayCounter = 0;
    bool glyphsPrepared = false;
    bool listening = false;
};

Module& GetModule()
{
    // Built on the first call, so the record is ready whichever source file's static objects are
    // set up first.
    static Module module;
    return module;
}

// Register and UnRegister are given these same constants, so that the removal matches what was
// added.
const Fruit::SlicedEvent::DelegateType kSlicedHandler{&SuperFruit::OnFruitSliced};
const Fruit::FruitEvent::DelegateType kThrownHandler{&SuperFruit::OnFruitThrown};

// Goes by the type's scoreless field, not by its name: any fruit type with that field set is
// treated as a super fruit. Null, or a fruit without info, answers false.
bool IsSuperFruit(const Fruit* fruit)
{
    const FruitInfo* info = fruit != nullptr ? fruit->GetInfo() : nullptr;
    return info != nullptr && info->scoreless != 0;
}

void AddToHud(HudControlBase* control, const char* name)
{
    control->Start();
    game_work.hudControls->AddControl(control, 0, name);
}

// --- The save document's seams

void SetNumber(TiXmlElement& element, const char* name, double value)
{
    // to_chars writes no terminator, so one byte is held back for it; the shortest exact form of a
    // double needs at most 24 characters. The text does not depend on the locale, and a float
    // comes back unchanged: 0.1f is written as 0.10000000149011612.
    char text[40];
    const std::to_chars_result result = std::to_chars(text, text + sizeof(text) - 1, value);
    *result.ptr = '\0';
    element.SetAttribute(name, text);
}

// The value is parsed into a local and copied only if the whole text was used. For the integer
// hits, "3" is taken, but "3.0" stops at the dot and leaves out untouched.
template <typename T>
void ReadNumber(const TiXmlElement& element, const char* name, T& out)
{
    const char* text = element.Attribute(name);
    if (text == nullptr)
        return;
    T value{};
    const char* end = text + std::strlen(text);
    const std::from_chars_result result = std::from_chars(text, end, value);
    if (result.ec == std::errc() && result.ptr == end)
        out = value;
}

void WriteSavedState(const SavedSuperFruitState& state, TiXmlElement& entity)
{
    // Only the super fruit makes these states.
    SuperFruit::WriteState(static_cast<const SuperFruitState&>(state), entity);
}

std::unique_ptr<SavedSuperFruitState> ReadSavedState(const TiXmlElement& element)
{
    auto state = std::make_unique<SuperFruitState>();
    SuperFruit::ReadState(*state, element);
    return state;
}

} // namespace

// --- Assets and events

void SuperFruit::Preload()
{
    Module& module = GetModule();
    LoadGameTexture(module.glowTexture, "rays.tex");
    LoadGameTexture(module.ringTexture, "explosion_radius.tex");
    LoadGameTexture(FruitRay::GetFruitRayTexture(), "pomegranate_rays.tex");
    Pelvane::Model::Load(module.jibletModel, Pelvane::ModelCache::GetInstance(), kJibletModel);
    // Without this test a second Preload would register the handlers again, and each throw would
    // then be handled twice and add two glow controls.
    if (!module.listening)
    {
        Fruit::GetShared().launched.Register(kThrownHandler);
        Fruit::GetShared().sliced.Register(kSlicedHandler);
        module.listening = true;
    }
}

void SuperFruit::InstallSaveSeams()
{
    SaveDocumentSeams& seams = GetSaveDocumentSeams();
    seams.writeSuperFruitState = WriteSavedState;
    seams.readSuperFruitState = ReadSavedState;
}

void SuperFruit::Unload()
{
    Module& module = GetModule();
    module.ringTexture = nullptr;
    FruitRay::GetFruitRayTexture() = nullptr;
    module.jibletModel = nullptr;
    if (module.listening)
    {
        Fruit::GetShared().launched.UnRegister(kThrownHandler);
        Fruit::GetShared().sliced.UnRegister(kSlicedHandler);
        module.listening = false;
    }
}

// Replaces the launch the fruit was given. Coordinates have their origin at the screen's centre,
// so both starts lie 100 units outside: below the bottom edge in arcade mode, beyond the left edge
// otherwise.
void SuperFruit::OnFruitThrown(Fruit* fruit)
{
    if (!IsSuperFruit(fruit) || (fruit->flags & GameObject::kFlagRemove) != 0)
        return;
    const float ws = GetVirtualScreenWidth();
    const float hs = GetVirtualScreenHeight();
    fruit->depth = -5.0f;
    if (IsArcadeMode())
    {
        fruit->position = Pelvane::Vector3{-35.0f, -hs / 2.0f - 100.0f, 0.0f};
        fruit->velocity = Pelvane::Vector3{0.5f, 8.5f, 0.0f};
        fruit->gravity = Pelvane::Vector3{0.0f, -7.5f, 0.0f};
    }
    else
    {
        fruit->position = Pelvane::Vector3{-ws / 2.0f - 100.0f, -100.0f, 0.0f};
        fruit->velocity = Pelvane::Vector3{5.0f, 5.0f, 0.0f};
        fruit->gravity = Pelvane::Vector3{0.01f, -4.5f, 0.0f};
    }
    const uint64_t high = GetWaveService().GetGenerator().Next();
    // Scales a 32-bit draw to 0..99; 0 to 50 mirror the path, so 51 cases in 100. A draw of
    // 0x80000000 gives 50 and is mirrored. Start, speed and sideways pull must change sign
    // together, or the fruit would fly away from the screen.
    if (((high * 100u) >> 32) < 51u)
    {
        fruit->position.x = -fruit->position.x;
        fruit->velocity.x = -fruit->velocity.x;
        fruit->gravity.x = -fruit->gravity.x;
    }
    AddSaveCounter(kSpawnedCounter, 1);
    if (game_work.hudControls != nullptr)
        AddToHud(new SuperFruitGlowControl(fruit), "SuperFruitControl.glow");
}

void SuperFruit::OnFruitSliced(Fruit* fruit, int32_t, GameObject* slicer)
{
    if (!IsSuperFruit(fruit))
        return;
    // This must come before the game-over test below, so that a sequence already running still
    // gets its hits.
    if (SuperFruitControl* control = FindControl(fruit))
    {
        control->Hit(slicer);
        return;
    }
    // No sequence starts here. A split timer of 0 lies above -1, the limit over which the burst
    // code takes a fruit as cut.
    if (game_work.gameOver != 0 && IsUntimedMode())
    {
        fruit->splitTimer = 0.0f;
        return;
    }
    if (game_work.hudControls == nullptr)
        return;
    auto* control = new SuperFruitControl(fruit);
    // Entered before AddToHud calls Start, so that FindControl already answers this control while
    // it starts.
    EnterControl(fruit, control);
    AddToHud(control, "SuperFruitControl.control");
}

bool SuperFruit::IsActive()
{
    return !GetModule().sequences.empty();
}

void SuperFruit::EndAll()
{
    // Works on a copy because LeaveControl erases from the map; called from within a Reset, it
    // would invalidate the iterator of a loop over the map itself.
    std::vector<SuperFruitControl*> running;
    for (const auto& entry : GetModule().sequences)
        running.push_back(entry.second);
    for (SuperFruitControl* control : running)
        control->Reset();
}

// --- The arcade finale

bool SuperFruit::CanSpawn()
{
    if (Fruit::CountPowerFruits() > 0)
        return false;
    return GetWaveService().GetTimedPowerFraction(0.0f) >= 2.0f;
}

// The super fruit's delay of 0.1 against 0.01 sends it out after the other two. A spawn that
// yields null, or a type name that is not found, is passed over, and the answer is true all the
// same.
bool SuperFruit::SpawnWave()
{
    WaveService& waves = GetWaveService();
    for (int i = 0; i < 2; ++i)
    {
        if (Fruit* fruit = waves.SpawnFruit(1, -1))
            fruit->SetLaunchDelay(0.01f);
    }
    // The super fruit is counted once, when it is launched.
    const int32_t type = Fruit::FindInfoIndex(kTypeName, 0);
    if (type >= 0)
    {
        if (Fruit* fruit = waves.SpawnFruit(1, type))
            fruit->SetLaunchDelay(0.1f);
    }
    return true;
}

// --- Saved state

std::unique_ptr<SuperFruitState> SuperFruit::CaptureState(const Fruit* fruit)
{
    // The state's sliceTime is the control's window and rot its rotation; the names differ, so
    // keep the pairs matched when adding a field.
    const SuperFruitControl* control = FindControl(fruit);
    if (control == nullptr)
        return nullptr;
    auto state = std::make_unique<SuperFruitState>();
    state->time = control->elapsed;
    state->sliceTime = control->window;
    state->hits = control->hits;
    state->rot = control->rotation;
    return state;
}

void SuperFruit::WriteState(const Fruit* fruit, TiXmlElement& entity)
{
    if (std::unique_ptr<SuperFruitState> state = CaptureState(fruit))
        WriteState(*state, entity);
}

void SuperFruit::WriteState(const SuperFruitState& state, TiXmlElement& entity)
{
    TiXmlElement child("superFruitState");
    SetNumber(child, "time", state.time);
    SetNumber(child, "sliceTime", state.sliceTime);
    // The longest int32_t, -2147483648, takes 11 characters, so the conversion fits with room for
    // the terminator.
    char hits[16];
    *std::to_chars(hits, hits + sizeof(hits) - 1, state.hits).ptr = '\0';
    child.SetAttribute("hits", hits);
    SetNumber(child, "rot", state.rot);
    // InsertEndChild stores a copy, so the local element may go out of scope.
    entity.InsertEndChild(child);
}

void SuperFruit::ReadState(SuperFruitState& state, const TiXmlElement& element)
{
    ReadNumber(element, "time", state.time);
    ReadNumber(element, "sliceTime", state.sliceTime);
    ReadNumber(element, "hits", state.hits);
    ReadNumber(element, "rot", state.rot);
}

// --- The sequence table and the shared assets

SuperFruitControl* SuperFruit::FindControl(const Fruit* fruit)
{
    Module& module = GetModule();
    // The cast only satisfies the map's key type; the pointer is compared, not followed.
    const auto found = module.sequences.find(const_cast<Fruit*>(fruit));
    return found != module.sequences.end() ? found->second : nullptr;
}

void SuperFruit::EnterControl(Fruit* fruit, SuperFruitControl* control)
{
    // A second control entered for the same fruit replaces the first, so a fruit has at most one.
    GetModule().sequences[fruit] = control;
}

// Searches by value, since the map is keyed by fruit. erase returns the next valid iterator, which
// keeps the loop sound while entries go.
void SuperFruit::LeaveControl(SuperFruitControl* control)
{
    std::map<Fruit*, SuperFruitControl*>& sequences = GetModule().sequences;
    for (auto it = sequences.begin(); it != sequences.end();)
        it = it->second == control ? sequences.erase(it) : std::next(it);
}

size_t SuperFruit::GetSequenceCount()
{
    return GetModule().sequences.size();
}

const Pelvane::SmartPtr<Pelvane::Texture>& SuperFruit::GetGlowTexture()
{
    return GetModule().glowTexture;
}

const Pelvane::SmartPtr<Pelvane::Texture>& SuperFruit::GetRingTexture()
{
    return GetModule().ringTexture;
}

const Pelvane::SmartPtr<Pelvane::Model>& SuperFruit::GetJibletModel()
{
    return GetModule().jibletModel;
}

bool SuperFruit::CountHitEffect()
{
    Module& module = GetModule();
    // The counter runs 1, 0, 1, 0, so from a cleared state hits 2, 4 and 6 answer true. It is
    // shared by all sequences and carries over from one to the next.
    module.hitEffectCounter = (module.hitEffectCounter + 1) % 2;
    return module.hitEffectCounter == 0;
}

int32_t SuperFruit::NextRay()
{
    return ++GetModule().rayCounter;
}

// Answers the old flag and then sets it: false on the first call, true afterwards, until
// ResetModule clears it.
bool SuperFruit::TakeGlyphWarmUp()
{
    Module& module = GetModule();
    const bool done = module.glyphsPrepared;
    module.glyphsPrepared = true;
    return done;
}

void SuperFruit::ResetModule()
{
    // Unload goes first so that the handlers are unregistered; clearing the map afterwards drops
    // the pointers without deleting the controls.
    Unload();
    Module& module = GetModule();
    module.sequences.clear();
    module.glowTexture = nullptr;
    module.hitEffectCounter = 0;
    module.rayCounter = 0;
    module.glyphsPrepared = false;
}
