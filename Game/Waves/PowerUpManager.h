// The arcade mode's powers. Slicing a fruit whose type carries a power list
// starts one power, which for a few seconds changes the game through its
// modifiers (PowerModifier.h) and shows itself through its effect
// (PowerEffect.h) and a HUD meter. Powers and named effects are defined in
// "Config/poweruplist.xml".
//
// The manager holds the definitions, starts powers, runs them every frame,
// keeps the per-frame values the rest of the game reads (game speed, the
// countdown's speed and held time, the four score factors, the HUD tints),
// ends them, and writes and restores the running ones with the saved game.
//
// The application layer is reached through the pointers it installs in
// links (the countdown, the score board, the meters, the screens); a null
// pointer does nothing, except the meters', whose calls are then recorded
// in meterLog.
//
// Main thread only.
#pragma once

#include "Core/Delegate.h"
#include "Core/Math/Colour.h"
#include "Core/Math/Vector3.h"
#include "Core/Memory/SmartPtr.h"
#include "Game/Waves/PowerEffect.h"
#include "Game/Waves/PowerModifier.h"
#include "Render/Device/Texture.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TiXmlElement;

// A power: a definition read from a "power" element, or a running instance
// copied from one.
class PowerInfo
{
public:
    PowerInfo() = default;
    PowerInfo(const PowerInfo&) = delete;
    PowerInfo& operator=(const PowerInfo&) = delete;
    virtual ~PowerInfo();

    // The frame step; true once the modifiers ended and the fade is out.
    virtual bool Update(float dt);

    void Read(const TiXmlElement& element);
    std::unique_ptr<PowerInfo> CreateInstance() const;
    void Start(bool first, bool silent, const Pelvane::Vector3& position, float* syncTime);
    void Stop(bool force);
    // The largest modifier length; -1 without modifiers.
    float GetMaxLength() const;
    // The bank starts at 0 the first time.
    void AddDeferredPoints(int32_t points);
    // A restored power's total: the fade follows the time already run and
    // the effect is advanced to it.
    void SetTotalTime(float seconds);
    bool IsTimed() const { return total > 0.0f; }

    std::vector<std::unique_ptr<PowerModifier>> modifiers;
    uint32_t nameHash = 0;
    std::string name;
    bool single = false;
    bool automatic = false;
    bool instance = false;
    float remaining = 0.0f;
    float total = 0.0f;
    Pelvane::Colour colour{255, 255, 255, 255};
    // "osa" in the saved state.
    float fade = 0.0f;
    Pelvane::SmartPtr<Pelvane::Texture> barTexture;
    Pelvane::SmartPtr<Pelvane::Texture> popupTexture;
    std::unique_ptr<PowerEffect> effect;
    // -1 while the power defers no points.
    int32_t deferredPoints = -1;
};

// What the application layer installs for the manager.
struct PowerUpLinks
{
    // The countdown starts afresh (a counted game start).
    void (*resetCountdown)() = nullptr;
    // Seconds added to the countdown.
    void (*addCountdownTime)(float seconds) = nullptr;
    // The score board's filter; an empty one puts its default back.
    void (*setScoreFilter)(const Pelvane::Delegate1<int, int>& filter) = nullptr;
    // Points added to player 0's score at once (a restored bank).
    void (*addScore)(int32_t points) = nullptr;
    // The arcade HUD meter of a timed power appears and goes.
    void (*powerStarted)(uint32_t nameHash) = nullptr;
    void (*powerEnded)(uint32_t nameHash) = nullptr;
    // A screen (loaded when need be) plays an animation, recursively.
    void (*playScreenAnimation)(const char* screen, const char* animation) = nullptr;
};

class PowerUpManager
{
public:
    static constexpr const char* kListPath = "Config/poweruplist.xml";

    static PowerUpManager& GetInstance();

    PowerUpManager() = default;
    PowerUpManager(const PowerUpManager&) = delete;
    PowerUpManager& operator=(const PowerUpManager&) = delete;
    ~PowerUpManager();

    // Reads the list (the definitions are dropped first). False, with a log
    // line, when the file is missing or has no "powerInfoFile" root.
    bool LoadPowerList(const char* path = kListPath);
    // Reads the definitions and named effects of a parsed root element.
    void ReadPowerList(const TiXmlElement& root);
    // Drops every definition and named effect (after a full reset).
    void UnloadPowerList();

    PowerInfo* ActivatePower(uint32_t hash, const Pelvane::Vector3& position, float* restoreTime);
    PowerInfo* FindRunningSingle(uint32_t hash) const;
    int32_t CountRunningPowers() const;
    // Whether a power of that name hash runs (single or not).
    bool IsPowerRunning(uint32_t hash) const;
    float GetTimedPowerFraction(float lookAhead) const;
    void Update(float dt);
    void ResetFrameModifiers();
    void Reset(int32_t full);
    void EndTimedPowers();
    bool StartNamedEffect(uint32_t hash);
    bool RehookScoreFilter();
    void AddStopClockTime(float seconds) { stoppedClockTime += seconds; }
    void Render() {}

    void SaveRunningPowers(TiXmlElement& powers) const;
    void RestoreRunningPowers(const TiXmlElement& powers, int32_t savedMode);
    // The saved-document entries: a "powers" element appended to root, and
    // one read back.
    static void WritePowersElement(TiXmlElement& root);
    static void ReadPowersElement(const TiXmlElement& element, int32_t savedMode);

    // The score factor of a change: gain multiply x gain add for 1 or more,
    // loss multiply x loss add otherwise; held to the 32-bit range.
    int64_t GetScoreFactor(int32_t points) const;

    // The score board's filter, through the links.
    void SetScoreFilter(const Pelvane::Delegate1<int, int>& filter);
    // The countdown's AddTime, through the links.
    void AddCountdownTime(float seconds);

    const std::map<uint32_t, std::unique_ptr<PowerInfo>>& GetDefinitions() const { return definitions; }
    // The definition of a name hash, or null.
    const PowerInfo* FindDefinition(uint32_t hash) const;
    const std::vector<std::unique_ptr<PowerInfo>>& GetRunningPowers() const { return running; }
    const std::vector<std::unique_ptr<PowerEffect>>& GetRunningNamedEffects() const { return runningEffects; }

    // The meter calls while no meter is linked, as "OnPowerStarted(hash)"
    // and "OnPowerEnded(hash)", oldest first (at most kMeterLogSize).
    static constexpr size_t kMeterLogSize = 256;
    void NotifyMeter(bool started, uint32_t hash);
    std::vector<std::string> meterLog;

    PowerUpLinks links;

    // Frame values, neutral at the start of every update.
    float gameSpeed = 1.0f;
    float stoppedClockTime = 0.0f;
    float clockSpeed = 1.0f;
    float powerTimeFactor = 1.0f;
    int32_t gainMultiply = 1;
    int32_t gainAdd = 1;
    int32_t lossMultiply = 1;
    int32_t lossAdd = 1;
    // The power time factor at the end of the last update.
    float committedPowerTimeFactor = 1.0f;
    // The game speed of the wave trace's last speed line.
    float tracedGameSpeed = 1.0f;

private:
    void DropRunning(size_t index, bool force);
    void ForgetSingle(const PowerInfo& power);

    std::map<uint32_t, std::unique_ptr<PowerInfo>> definitions;
    std::vector<std::unique_ptr<PowerInfo>> running;
    std::map<uint32_t, PowerInfo*> runningSingles;
    std::map<uint32_t, std::unique_ptr<PowerEffect>> namedEffects;
    std::vector<std::unique_ptr<PowerEffect>> runningEffects;
};
