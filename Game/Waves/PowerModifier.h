// The modifiers of a power: one per "wave_mod", "time_mod", "score_mod" or
// "fruitType_mod" child of a "power" element of "Config/poweruplist.xml".
//
// A modifier has a length and may wait for a point of the game clock (the
// arcade countdown) before it starts. While it runs it changes, once a
// frame, the values the power-up manager rebuilds every frame (game speed,
// clock, score factors, the wave manager's frame modifiers), or acts on the
// game directly (a wave jump, fruit conversion, clock time, banked points).
// Definitions hold modifiers as read; running powers hold clones.
//
// Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Game/Waves/WaveList.h"

#include <cstdint>
#include <memory>
#include <vector>

class PowerInfo;
class TiXmlElement;

class PowerModifier
{
public:
    // The kind numbers GetKind answers.
    static constexpr int32_t kTimeKind = 0;
    static constexpr int32_t kScoreKind = 2;
    static constexpr int32_t kWaveKind = 3;
    static constexpr int32_t kFruitTypeKind = 8;

    virtual ~PowerModifier() = default;

    virtual void ResetValues() = 0;
    // The frame step: the wait for the start time, the clock, then the
    // kind's own work. True when the modifier is done.
    bool Update(float dt);
    virtual bool UpdateEffect(float dt) = 0;
    // Sets the remaining time (added to a running clock), synchronised to
    // *syncTime when given and extend is set, and held to what the game
    // clock allows.
    virtual void Start(bool restoring, float* syncTime);
    virtual void End() {}
    virtual int32_t GetKind() const { return -1; }
    virtual void ReadXml(const TiXmlElement& element) = 0;
    virtual std::unique_ptr<PowerModifier> Clone() const = 0;

    // "length" and "waitUntilTime", then the kind's ReadXml.
    void Read(const TiXmlElement& element);
    // The modifier of an element's name; null for any other element.
    static std::unique_ptr<PowerModifier> Create(const char* elementName);

    float length = 0.0f;
    float remaining = 0.0f;
    float waitUntilTime = -1.0f;
    bool waiting = false;
    bool extend = true;
    // The running instance that owns the clone; null in definitions.
    PowerInfo* power = nullptr;
};

class TimeModifier : public PowerModifier
{
public:
    void ResetValues() override { currentSpeed = 0.0f; }
    bool UpdateEffect(float dt) override;
    int32_t GetKind() const override { return kTimeKind; }
    void ReadXml(const TiXmlElement& element) override;
    std::unique_ptr<PowerModifier> Clone() const override { return std::make_unique<TimeModifier>(*this); }

    float dtTarget = 1.0f;
    float transitionTime = 0.0f;
    float currentSpeed = 1.0f;
    bool stopClock = false;
    float slowClock = 1.0f;
    float addClock = 0.0f;
    // 1 while addClock is still to be added to the countdown.
    int32_t clockAdditionPending = 0;
};

class ScoreModifier : public PowerModifier
{
public:
    void ResetValues() override;
    bool UpdateEffect(float dt) override;
    void Start(bool restoring, float* syncTime) override;
    void End() override;
    int32_t GetKind() const override { return kScoreKind; }
    void ReadXml(const TiXmlElement& element) override;
    std::unique_ptr<PowerModifier> Clone() const override { return std::make_unique<ScoreModifier>(*this); }

    // The score filter of a deferring modifier: the points go to the power's
    // bank and the multiplier board; none reach the score now.
    int OnScore(int points);

    int32_t gainAdd = 0;
    int32_t gainMultiply = 1;
    int32_t lossAdd = 0;
    int32_t lossMultiply = 1;
    int32_t starts = 0;
    bool deferPoints = false;
    int32_t deferredTotal = 0;
};

class WaveModifier : public PowerModifier
{
public:
    void ResetValues() override {}
    bool UpdateEffect(float dt) override;
    void Start(bool restoring, float* syncTime) override;
    void End() override;
    int32_t GetKind() const override { return kWaveKind; }
    void ReadXml(const TiXmlElement& element) override;
    std::unique_ptr<PowerModifier> Clone() const override { return std::make_unique<WaveModifier>(*this); }

    // No wave jump above this.
    static constexpr int32_t kNoWaveJump = 9999;

    int32_t overrideCount = 0;
    std::vector<OverideProbability> overrides;
    float bombMultiplyer = 1.0f;
    float bombScale = 1.0f;
    float fruitMultiplyer = 1.0f;
    float powerUpDtMod = 1.0f;
    int32_t waveOveride = 10000;
    float criticalChance = 1.0f;
};

class FruitTypeModifier : public PowerModifier
{
public:
    void ResetValues() override {}
    bool UpdateEffect(float dt) override;
    int32_t GetKind() const override { return kFruitTypeKind; }
    void ReadXml(const TiXmlElement& element) override;
    std::unique_ptr<PowerModifier> Clone() const override { return std::make_unique<FruitTypeModifier>(*this); }

    int32_t fruitTypeIndex = -1;
    float scale = 1.0f;
    Pelvane::AsciiString typeName;
    std::vector<Pelvane::AsciiString> exemptNames;
    int32_t exemptCount = 0;
};
