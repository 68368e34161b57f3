// The super fruit: a fruit type without a score of its own that drifts
// slowly across the screen with rays of light behind it. Its first cut does
// not split it but starts a sequence (SuperFruitControl) in which the waves
// pause, the camera closes in and every blade stroke across it counts a hit,
// until it bursts and the hits are scored. While it flies uncut a
// SuperFruitGlowControl shows its rays and plays its loop.
//
// This file is the module: its assets, the table of running sequences keyed
// by fruit, the fruit events it listens to, the arcade finale that throws
// the fruit, and the sequence's state in the save document. Main thread
// only; Preload once at start-up, Unload at shutdown.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Game/Session/Progress/SaveData.h"
#include "Render/Device/Texture.h"
#include "Render/Models/Model.h"

#include <cstdint>
#include <map>
#include <memory>

class Fruit;
class GameObject;
class SuperFruitControl;
class TiXmlElement;

// A running sequence as the save document keeps it, inside its fruit's
// "ent" element.
class SuperFruitState : public SavedSuperFruitState
{
public:
    std::unique_ptr<SavedSuperFruitState> Clone() const override
    {
        return std::make_unique<SuperFruitState>(*this);
    }

    float time = 0.0f;
    int32_t hits = 0;
    float sliceTime = 0.0f;
    float rot = 0.0f;
};

class SuperFruit
{
public:
    // The type the finale throws.
    static constexpr const char* kTypeName = "super_pomegranate";
    // The statistic of super fruit thrown.
    static constexpr const char* kSpawnedCounter = "super_pomegranates_spawned";
    static constexpr const char* kJibletModel = "models/fruit/pomegranate_jiblet.mmd";

    // Loads the glow, ring and ray textures and the jiblet model and
    // listens to every fruit's launch and cut.
    static void Preload();
    // Installs the save document's reader and writer of the sequence's
    // state; before the save is read, so a saved sequence comes back.
    static void InstallSaveSeams();
    // Releases the ring and ray textures and the jiblet model (the glow
    // texture stays) and stops listening.
    static void Unload();

    // A fruit was thrown / cut (the fruit's global events).
    static void OnFruitThrown(Fruit* fruit);
    static void OnFruitSliced(Fruit* fruit, int32_t points, GameObject* slicer);

    // A sequence runs: fruit falling unsliced count no miss and the game
    // timer stands still.
    static bool IsActive();
    // Resets every running sequence (a new game's start, the end of a match).
    static void EndAll();

    // The arcade finale: whether it may be thrown now (no power fruit in
    // play, no timed power-up running), and the throw itself: two random
    // fruit, then the super fruit.
    static bool CanSpawn();
    static bool SpawnWave();

    // The state of the fruit's sequence, or null when it has none.
    static std::unique_ptr<SuperFruitState> CaptureState(const Fruit* fruit);
    // Appends the "superFruitState" child when the fruit has a sequence.
    static void WriteState(const Fruit* fruit, TiXmlElement& entity);
    static void WriteState(const SuperFruitState& state, TiXmlElement& entity);
    // Reads "time", "sliceTime", "hits" and "rot"; a missing or malformed
    // attribute leaves its field as it is.
    static void ReadState(SuperFruitState& state, const TiXmlElement& element);

    // --- For the controls

    // The sequence of the fruit, or null.
    static SuperFruitControl* FindControl(const Fruit* fruit);
    static void EnterControl(Fruit* fruit, SuperFruitControl* control);
    // Takes the control out of the table (nothing when it is not there).
    static void LeaveControl(SuperFruitControl* control);
    static size_t GetSequenceCount();

    static const Pelvane::SmartPtr<Pelvane::Texture>& GetGlowTexture();
    static const Pelvane::SmartPtr<Pelvane::Texture>& GetRingTexture();
    static const Pelvane::SmartPtr<Pelvane::Model>& GetJibletModel();

    // Counts a hit and answers whether it is a second one (the effect plays).
    static bool CountHitEffect();
    // Advances the ray counter and answers it.
    static int32_t NextRay();
    // Whether the counter's glyphs were rendered once; marks them so.
    static bool TakeGlyphWarmUp();

    // Back to program start (tests): no sequences, counters cleared, no
    // assets, not listening.
    static void ResetModule();
};
